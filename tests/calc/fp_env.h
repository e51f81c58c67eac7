// A caller's floating-point environment unlike the default one, for tests that show that the
// parse and the format neither use nor change it.
#pragma once

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <tuple>

namespace calc {

// What a caller can observe of the environment: the x87 control word (precision, rounding,
// masks), the recorded exceptions of both units, and the SSE control and status register.
struct FpState {
  std::uint16_t x87Control;
  int flags;
  std::uint32_t mxcsr;
  friend bool operator==(const FpState&, const FpState&) = default;
};

inline FpState readFpState() {
  std::fenv_t env;
  std::fegetenv(&env);
  return {env.__control_word, std::fetestexcept(FE_ALL_EXCEPT), env.__mxcsr};
}

inline void PrintTo(const FpState& s, std::ostream* os) {
  *os << "{x87 control " << std::hex << s.x87Control << ", flags " << s.flags << ", mxcsr "
      << s.mxcsr << std::dec << "}";
}

// Rounding toward zero, a 53-bit significand and some recorded exceptions.
class FpEnvFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fesetround(FE_TOWARDZERO);
    std::fenv_t env;
    std::fegetenv(&env);
    env.__control_word = static_cast<std::uint16_t>((env.__control_word & ~0x300u) | 0x200u);
    std::fesetenv(&env);
    std::feraiseexcept(FE_INEXACT | FE_UNDERFLOW);
  }
  void TearDown() override { std::fesetenv(FE_DFL_ENV); }
};

}  // namespace calc
