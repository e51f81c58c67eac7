// The extended type, in which all of the calculator's arithmetic runs, and the division step.
//
// Extended is the x87 80-bit format: a 15-bit exponent and a 64-bit significand with an explicit
// integer bit. Arithmetic runs under the default floating-point environment (round to nearest,
// ties to even; every exception masked). Failures are found by explicit checks at the step where
// they arise, never by trapping.
#pragma once

#include <cfenv>
#include <limits>

#include "calc/errors.h"

namespace calc {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384,
              "factors needs long double to be the x87 80-bit extended format (x86 or x86-64)");

// Puts the floating-point environment into its default state. Start-up calls it once.
inline void initFloatingPoint() { std::fesetenv(FE_DFL_ENV); }

// The division step: the only way the calculator divides. A nonzero value divided by zero raises
// RunError::kZeroDivide, zero divided by zero RunError::kInvalidOp.
//
// Early Pentium processors had a flawed divide instruction that needed a software check; no
// x86-64 processor has that flaw, so the quotient of the hardware divide is used as it is.
[[gnu::always_inline]] inline Extended divide(Extended dividend, Extended divisor) {
  if (divisor == 0) [[unlikely]] {
    raiseRunError(dividend == 0 ? RunError::kInvalidOp : RunError::kZeroDivide,
                  __builtin_return_address(0));
  }
  return dividend / divisor;
}

// Keeps the caller's floating-point environment for code that must not report: on entry it saves
// the environment and clears the exception flags; on every exit it puts the saved one back.
class FpEnvGuard {
 public:
  FpEnvGuard() { std::feholdexcept(&saved_); }
  ~FpEnvGuard() { std::fesetenv(&saved_); }
  FpEnvGuard(const FpEnvGuard&) = delete;
  FpEnvGuard& operator=(const FpEnvGuard&) = delete;

  // True when an overflow has occurred since the guard was made.
  static bool overflowed() { return std::fetestexcept(FE_OVERFLOW) != 0; }

 private:
  std::fenv_t saved_;
};

}  // namespace calc
