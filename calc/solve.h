// Solving a factor for the rate or the number of periods, with the calculator's own arithmetic.
//
//   solveRate(Factor::kPA, 10, 6)       -> a rate of about 10.558 % whose P/A at N = 10 is the
//                                          six-byte value nearest 6
//   solvePeriods(Factor::kFP, store(10), 2)  -> N = 8: F/P is 1.94872 at 7 and 2.14359 at 8
//
// Every factor value is the one computeFactors gives, so an answer can be checked in the window.
// The searches always end: the rate search bisects the six-byte rates, in fifty to ninety factor
// computations; the period search walks N upward once on the compounding loop.
#pragma once

#include <cstdint>
#include <exception>

#include "calc/extended.h"
#include "calc/factors.h"
#include "calc/real48.h"

namespace calc {

// How a search ended.
enum class SolveOutcome {
  kFound,
  kNotReached,       // no rate (no N) takes the factor to the value
  kOnlyAtZero,       // only the limit at rate 0 is the value, and a zero rate counts as 1 %
  kFailsEverywhere,  // the computation fails at every rate (every N) it tried
};

struct RateSolution {
  SolveOutcome outcome = SolveOutcome::kNotReached;
  Real48 rate;         // kFound: the rate in percent, never zero
  Real48 value;        // kFound: the factor at that rate
  bool unique = true;  // kFound: false when the rounding, not the factor, settles the answer
  std::exception_ptr failure;  // kFailsEverywhere: the computation's error
};

// The rate, among the six-byte rates above -100 at which the computation for n periods gives
// results, whose factor f comes nearest `value` (ties to the smaller rate). The rates split at
// zero: on either side each factor moves one way with the rate, towards its limit at rate 0, so
// the side is chosen by that limit and one bisection on the stored rate, with a failing
// computation counted as beyond the side's outer end, finds the value. Because R = 1 + I/100 and
// i = I/100 are rounded apart, the factor is a fine saw rather than a curve: the answer is the
// nearest value of the bisection's last two rates, of the rates with their growth factors next to
// them, and of every rate it tried. kNotReached when the value lies beyond all that the factor
// takes on that side, kOnlyAtZero when it is the limit itself.
//
// The answer is unique when it is the factor's and not the rounding's to six digits: f depends on
// the rate at n, and the rates one part in a million below and above the answer have growth
// factors of their own and values beyond `value` by more than the saw's jump.
RateSolution solveRate(Factor f, std::int16_t n, Extended value);

struct PeriodSolution {
  SolveOutcome outcome = SolveOutcome::kNotReached;
  std::int16_t n = 0;          // kFound: the answer, 1 to 32767
  std::int16_t previousN = 0;  // kFound with n > 1: the last N below n that has results
  Real48 value;                // kFound: the factor at n
  Real48 previousValue;        // kFound with n > 1: the factor at previousN
  // kNotReached and kFailsEverywhere: the N from which on the computation fails, when it does
  // while the factor still comes nearer the value (0 otherwise), and its error.
  std::int16_t failingFrom = 0;
  std::exception_ptr failure;
};

// The smallest N from 1 to 32767 at which the factor f at `rate` percent reaches `value`: the
// value lies between the factor at N and at the N before (at N = 0 the factor's own start: 1 for
// F/P and P/F, 0 for the sums P/A, F/A, P/G, A/G and F/G, and infinity for A/P and A/F), so it
// is reached whichever way the factor moves. One walk on the compounding loop: an N whose
// computation fails is passed over, and a failing loop step ends the walk.
PeriodSolution solvePeriods(Factor f, Real48 rate, Extended value);

}  // namespace calc
