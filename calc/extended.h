// The extended type, in which all of the calculator's arithmetic runs, and the division step.
//
// Extended is the x87 80-bit format: a 15-bit exponent and a 64-bit significand with an explicit
// integer bit. On x86 it is the compiler's long double, unless the build sets
// FACTORS_SOFT_EXTENDED; elsewhere it is SoftExtended, which gives the x87's results and flags bit
// for bit. Arithmetic runs under the default floating-point environment (round to nearest, ties to
// even; every exception masked). Failures are found by explicit checks at the step where they
// arise, never by trapping.
#pragma once

#include <cfenv>
#include <cmath>
#include <limits>

#include "calc/errors.h"
#include "calc/soft_extended.h"

#if !defined(FACTORS_SOFT_EXTENDED) && !defined(__x86_64__) && !defined(__i386__)
#define FACTORS_SOFT_EXTENDED 1
#endif

namespace calc {

#if FACTORS_SOFT_EXTENDED

using Extended = SoftExtended;
inline constexpr bool kSoftExtended = true;

#else

using Extended = long double;
inline constexpr bool kSoftExtended = false;

static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384,
              "the hardware extended type needs long double to be the x87 80-bit format");

// The <cmath> functions under the names the software type gives them, so that the core calls the
// same ones on both types.
inline Extended fabs(Extended x) { return __builtin_fabsl(x); }
inline bool signbit(Extended x) { return std::signbit(x); }
inline bool isnan(Extended x) { return std::isnan(x); }
inline bool isinf(Extended x) { return std::isinf(x); }
inline bool isfinite(Extended x) { return std::isfinite(x); }
inline Extended rint(Extended x) { return __builtin_rintl(x); }
inline Extended ldexp(Extended x, int n) { return std::ldexp(x, n); }
inline int ilogb(Extended x) { return std::ilogb(x); }

#endif

// Puts the floating-point environment into its default state. Start-up calls it once.
inline void initFloatingPoint() {
  std::fesetenv(FE_DFL_ENV);
  setSoftFlags(0);
}

// The division step: the only way the calculator divides. A nonzero value divided by zero raises
// RunError::kZeroDivide, zero divided by zero RunError::kInvalidOp.
//
// Early Pentium processors had a flawed divide instruction that needed a software check; no
// x86-64 processor has that flaw, so the quotient of the hardware divide is used as it is.
[[gnu::always_inline]] inline Extended divide(Extended dividend, Extended divisor) {
  if (divisor == 0) [[unlikely]] {
    raiseRunError(dividend == 0 ? RunError::kInvalidOp : RunError::kZeroDivide,
                  CALC_CALLER_ADDRESS());
  }
  return dividend / divisor;
}

// Completes the computation of v before the exception flags are read: the hardware type's value
// could otherwise be computed after the test. The software type's flags are ordinary memory, which
// the compiler keeps in order by itself.
inline void settle([[maybe_unused]] Extended& v) {
#if !FACTORS_SOFT_EXTENDED
  asm volatile("" : "+t"(v));
#endif
}

// Code that must not report runs under a guard: on entry it saves the caller's floating-point
// environment and puts the default one in force with clear exception flags; on every exit it puts
// the saved one back.
class FpEnvGuard {
 public:
#if FACTORS_SOFT_EXTENDED
  // The software type has only the default environment; its state is the thread's flags.
  FpEnvGuard() : saved_(softFlags()) { setSoftFlags(0); }
  ~FpEnvGuard() { setSoftFlags(saved_); }
  static bool overflowed() { return (softFlags() & kFlagOverflow) != 0; }
#else
  FpEnvGuard() {
    std::feholdexcept(&saved_);
    std::fesetenv(FE_DFL_ENV);
  }
  ~FpEnvGuard() { std::fesetenv(&saved_); }
  // True when an overflow has occurred since the guard was made.
  static bool overflowed() { return std::fetestexcept(FE_OVERFLOW) != 0; }
#endif
  FpEnvGuard(const FpEnvGuard&) = delete;
  FpEnvGuard& operator=(const FpEnvGuard&) = delete;

 private:
#if FACTORS_SOFT_EXTENDED
  unsigned saved_;
#else
  std::fenv_t saved_;
#endif
};

}  // namespace calc
