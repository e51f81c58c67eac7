// A caller's floating-point environment unlike the default one, for tests that show that the
// parse and the format neither use nor change it.
#pragma once

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <tuple>

#include "calc/extended.h"

namespace calc {

// What a caller can observe of the environment: the hardware's control settings (on x86 the x87
// control word and the SSE control and status register; elsewhere the control register), the
// recorded exceptions of the hardware, and those of the software extended type.
struct FpState {
  std::uint64_t control;
  std::uint64_t sseControl;
  int flags;
  unsigned softFlags;
  friend bool operator==(const FpState&, const FpState&) = default;
};

inline FpState readFpState() {
  std::fenv_t env;
  std::fegetenv(&env);
#if defined(__x86_64__) || defined(__i386__)
  const std::uint64_t control = env.__control_word, sse = env.__mxcsr;
#elif defined(__aarch64__)
  const std::uint64_t control = env.__fpcr, sse = 0;
#else
  const std::uint64_t control = 0, sse = 0;
#endif
  return {control, sse, std::fetestexcept(FE_ALL_EXCEPT), softFlags()};
}

inline void PrintTo(const FpState& s, std::ostream* os) {
  *os << "{control " << std::hex << s.control << ", sse " << s.sseControl << ", flags " << s.flags
      << ", soft flags " << s.softFlags << std::dec << "}";
}

// The extended type's own overflow flag: raised, read and cleared.
inline void raiseExtendedOverflow() {
  if constexpr (kSoftExtended) {
    setSoftFlags(softFlags() | kFlagOverflow);
  } else {
    std::feraiseexcept(FE_OVERFLOW);
  }
}
inline bool extendedOverflowRaised() {
  if constexpr (kSoftExtended) return (softFlags() & kFlagOverflow) != 0;
  return std::fetestexcept(FE_OVERFLOW) != 0;
}
inline void clearExtendedFlags() {
  std::feclearexcept(FE_ALL_EXCEPT);
  setSoftFlags(0);
}

// Rounding toward zero, on x86 a 53-bit significand, and some recorded exceptions.
class FpEnvFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fesetround(FE_TOWARDZERO);
#if defined(__x86_64__) || defined(__i386__)
    std::fenv_t env;
    std::fegetenv(&env);
    env.__control_word = static_cast<std::uint16_t>((env.__control_word & ~0x300u) | 0x200u);
    std::fesetenv(&env);
#endif
    std::feraiseexcept(FE_INEXACT | FE_UNDERFLOW);
    setSoftFlags(kFlagPrecision | kFlagUnderflow);
  }
  void TearDown() override {
    std::fesetenv(FE_DFL_ENV);
    setSoftFlags(0);
  }
};

}  // namespace calc
