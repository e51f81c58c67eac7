// The factor computation: a period count N and a rate I in percent to the nine end-of-period
// compound-interest factors.
//
//   computeFactors(10, store(10))[Factor::kFP]  -> 2.59374246011066 (as a six-byte real)
//   computeFactors(0, store(10))                -> throws EZeroDivide (at A/P = 1 / 0)
//
// Every value kept is a six-byte real and every step between two kept values runs in Extended, in
// the order the brackets give. F/P and P/F are N successive rounded multiplications and divisions
// by the rounded growth factor: that rounding defines the results, so no power function, closed
// form or cached value may take its place.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <exception>
#include <string_view>
#include <type_traits>

#include "calc/real48.h"

namespace calc {

// The factors in the order the window shows them.
enum class Factor { kFP, kPF, kAP, kPA, kAF, kFA, kPG, kAG, kFG };
inline constexpr std::size_t kFactorCount = 9;

// The factor names as the window and the tooltips write them, in Factor order.
inline constexpr std::array<std::string_view, kFactorCount> kFactorNames = {
    "F/P", "P/F", "A/P", "P/A", "A/F", "F/A", "P/G", "A/G", "F/G"};

class FactorSet {
 public:
  Real48& operator[](Factor f) { return v_[static_cast<std::size_t>(f)]; }
  const Real48& operator[](Factor f) const { return v_[static_cast<std::size_t>(f)]; }
  const std::array<Real48, kFactorCount>& values() const { return v_; }

 private:
  std::array<Real48, kFactorCount> v_{};
};

// The nine factors for n periods at `rate` percent (rate not zero). Raises EZeroDivide,
// EInvalidOp or EOverflow at the first step that fails, and then yields nothing.
FactorSet computeFactors(std::int16_t n, Real48 rate);

// The factor computation's compounding loop, moved on period by period, and the factor set at the
// period count it has reached. The loop's values after N steps are its values after N - 1 steps
// and one step more, so a table or a search that walks N upward pays one step per N and gets, at
// each N, exactly what computeFactors(N, rate) gives, its errors included:
//
//   Compounding loop(store(10));  // N = -32768: no step has run
//   loop.advanceTo(0);            // N = 0: still none; loop.factors() throws EZeroDivide
//   loop.advanceTo(10);           // ten steps; loop.factors() == computeFactors(10, store(10))
//   loop.advanceTo(924);          // the F/P store of step 924 overflows: throws EOverflow, and so
//                                 // does every later advanceTo or factors()
// A loop value as a walk keeps it: every one is a loaded six-byte real, which a double holds
// exactly, and the x87 reads a double faster than its own 80-bit format. The software type keeps
// its own.
using LoopValue = std::conditional_t<kSoftExtended, Extended, double>;

namespace detail {

// The visitor of a walk that keeps nothing.
struct NoVisit {};

// Steps `from` to `to` of the loop, on values held as the Extended values of six-byte reals (a
// StoreLoad is the store followed by the exact load); r is the loaded R, and a load is exact, so
// every step still multiplies by the rounded R. Out of line: inside the caller's handler the
// compiler keeps the values in memory, which lies on the loop's critical path.
template <class Visit>
[[gnu::noinline]] void runSteps(Extended r, Extended& fp, Extended& pf, StoreLoad& fpStore,
                                StoreLoad& pfStore, int from, int to, int& steps, Visit& visit) {
  Extended fpValue = fp;
  Extended pfValue = pf;
  // The visitor works on a copy of its own, which the compiler can keep in registers (a value it
  // carries from step to step would otherwise go through memory on every step); the copy goes
  // back when the walk ends.
  Visit visitor = visit;
  for (int k = from; k <= to; ++k) {
    fpValue = fpStore(r * fpValue);
    pfValue = pfStore(pfValue / r);
    if constexpr (!std::is_same_v<Visit, NoVisit>) {
      // The visitor's work lies off the loop's critical path; a failing store above leaves steps
      // at the last step that succeeded.
      visitor(k, fpValue, pfValue);
      steps = k;
    }
  }
  visit = visitor;
  fp = fpValue;
  pf = pfValue;
  steps = to;
}

}  // namespace detail

class Compounding {
 public:
  explicit Compounding(Real48 rate);  // rate not zero

  // Moves on to N = n, from the current N or a larger one, running the loop's steps up to n (none
  // for n <= 0). A step that fails fails for every larger N too: the error is raised, and raised
  // again by every later call.
  void advanceTo(std::int16_t n);

  std::int16_t periods() const { return n_; }

  // The factor set at the current N, from the loop's two values: the steps after the loop, which
  // raise their own errors (the loop stays usable for the next N), or the loop's error.
  FactorSet factors() const;

  // As advanceTo(n), and the loop's values after each step it runs are kept: F/P and P/F at N = k,
  // as loaded six-byte reals, go to fp[k] and pf[k] (both at least n + 1 long). A cash-flow sum
  // reads the factors of many N from one walk this way. When a step fails, the values before it
  // are kept, the error is raised, and stepsRun() tells how far the loop came.
  void advanceTo(std::int16_t n, LoopValue* fp, LoopValue* pf);

  // As advanceTo(n), and visit(k, fp, pf) is called after each step k it runs with the loop's
  // values F/P and P/F at N = k (loaded six-byte reals), so that a sum over the periods needs no
  // second pass. The visitor is a copy during the walk and is copied back into `visit` when the
  // walk ends; when a step fails, every step before it has been visited, the copy is lost, and
  // stepsRun() tells how far the loop came.
  template <class Visit>
  void advanceTo(std::int16_t n, Visit& visit) {
    advance(n, [&](int from) {
      detail::runSteps(growth_, fp_, pf_, fpStore_, pfStore_, from, n, steps_, visit);
    });
  }

  // The number of loop steps that have succeeded.
  int stepsRun() const { return steps_; }

  // i (the stored I / 100) and R (the rounded 1 + I / 100, loaded), which every factor uses.
  Real48 fraction() const { return fraction_; }
  Extended growth() const { return growth_; }

 private:
  // What every advanceTo shares: the loop's earlier error raised again, N moved on, and the steps
  // after the current one run by run(first step), whose error is kept for every later call.
  template <class Run>
  void advance(std::int16_t n, Run run) {
    assert(n >= n_);
    if (failure_) std::rethrow_exception(failure_);
    n_ = n;
    if (n <= steps_) return;
    try {
      // Every step divides by the same R, so its zero test is made once, where the first step's
      // division would make it (the first F/P store, of 0 x 1, cannot fail).
      if (steps_ == 0) (void)divide(1, growth_);
      run(steps_ + 1);
    } catch (...) {
      failure_ = std::current_exception();
      throw;
    }
  }

  Extended growth_;           // R, the rounded 1 + I / 100, loaded
  Real48 fraction_;           // i, stored from I / 100
  Extended fp_ = 1, pf_ = 1;  // F/P and P/F after steps_ steps, as loaded six-byte reals
  StoreLoad fpStore_, pfStore_;
  int steps_ = 0;
  std::int16_t n_ = -32768;
  std::exception_ptr failure_;  // the error of the step that failed, once one has
};

// The steps after the loop: the nine factors at n periods from the loop's two values fp and pf (as
// loaded six-byte reals) and i. Compounding::factors() is this at its current N; a walk that kept
// the loop's values (Compounding::advanceTo with arrays) gets the same factor set, errors included.
FactorSet factorsFromLoop(Extended fp, Extended pf, Real48 i, std::int16_t n);

}  // namespace calc
