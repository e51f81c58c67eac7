// Solving a factor for the rate or the number of periods, with the calculator's own arithmetic.
//
//   solveRate(Factor::kPA, 10, 6)       -> a rate of about 10.558 % whose P/A at N = 10 is the
//                                          six-byte value nearest 6
//   solvePeriods(Factor::kFP, store(10), 2)  -> N = 8: F/P is 1.94872 at 7 and 2.14359 at 8
//
// Every factor value is the one computeFactors gives, so an answer can be checked in the window.
// The searches always end: the rate search bisects the six-byte rates and then searches the runs of
// rates around the crossing; the period search walks N upward once on the compounding loop.
#pragma once

#include <cstdint>
#include <exception>

#include "calc/extended.h"
#include "calc/factors.h"
#include "calc/real48.h"

namespace calc {

// The smallest magnitude of a rate the rate search takes, in percent: from here on the steps of
// the six-byte growth factor 1 + rate/100 (2^-39 above 1, 2^-40 below) are at most two
// millionths of the rate.
inline constexpr Extended kMinResolvedRate = 0.0001L;

// How a search ended.
enum class SolveOutcome {
  kFound,
  kNotReached,       // no rate (no N) takes the factor to the value
  kOnlyNearZero,     // only rates nearer zero than the resolved ones could give the value
  kFailsEverywhere,  // the computation fails at every rate (every N) it tried
};

struct RateSolution {
  SolveOutcome outcome = SolveOutcome::kNotReached;
  Real48 rate;                 // kFound: the rate in percent, never zero
  Real48 value;                // kFound: the factor at that rate
  bool unique = true;          // kFound: false when the value is reached again further away
  bool complete = true;        // kFound: false when the search ended at its limit (never unique)
  Real48 resolvedFrom;         // the smallest magnitude of a resolved rate for this question
  std::exception_ptr failure;  // kFailsEverywhere: the computation's error
};

// The rate at which the factor f at n periods comes nearest `value` (VALUE), its promise as --help
// and the manual page state it: The rates searched are those above -100 at which the computation
// gives results and which the six-byte growth factor 1 + rate/100 resolves: at least 0.0001 % from
// zero (nearer zero it steps by more than two millionths of the rate) and, for P/G, A/G and F/G, at
// least 0.1349 % / sqrt(N - 1) from zero (nearer zero its rounding moves them by more than a
// millionth). Among them the answer is the rate whose factor comes nearest VALUE, ties to the
// smaller rate. A last line "not unique" says that more than a millionth of the rate away from the
// answer another rate comes as near VALUE, or the factor steps across VALUE between two
// neighbouring rates; then only the rates within a millionth of the answer are sure to come no
// nearer. "not unique" also marks the answer for a factor that does not depend on the rate at that
// N (F/A and A/F at N = 1, P/G and A/G at N = 1, F/G at N = 1 and 2) and for a search that ended at
// its limit of computations (where the rounding scatters the factor: near zero, and for the
// gradient factors at small N); that answer is the nearest rate found. "No rate gives" says that no
// rate searched comes within the six-byte rounding of VALUE and the factor steps across VALUE
// between no two neighbouring ones; the message adds "only rates nearer zero than ... would" when
// VALUE lies between the factor's limit at rate 0 and its values at the rates searched nearest
// zero.
//
// kNotReached and kOnlyNearZero are the two "No rate gives" answers.
//
// The search: the computed factor is a saw, not a curve. R and i are rounded apart, so within a
// run of rates with one growth factor the factor moves one way with i alone, and at each step of
// R it jumps; the runs' values overlap, and the rounding of F/P in the loop scatters them about
// their course, but they move with the rate. One bisection on the side of zero where the value
// lies (beyond the factor's limit at zero) finds where the factor crosses it; the runs on either
// side are then searched one by one, while they reach as near as the best so far, until a run
// lies beyond the value by more than the scatter, or wholly more than a millionth away. The other
// side is searched too where its values nearest zero come as near.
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
