// The factor computation and the compounding loop it shares with tables and the period search.
#include "calc/factors.h"

#include <cassert>

namespace calc {
namespace {

// Steps `from` to `to` of the loop, on values held as the Extended values of six-byte reals (a
// StoreLoad is the store followed by the exact load); r is the loaded R, and a load is exact, so
// every step still multiplies by the rounded R. Out of line: inside the caller's handler the
// compiler keeps the values in memory, which lies on the loop's critical path.
template <bool kKeep>
[[gnu::noinline]] void runSteps(Extended r, Extended& fp, Extended& pf, StoreLoad& fpStore,
                                StoreLoad& pfStore, int from, int to, int& steps,
                                LoopValue* fpTrail = nullptr, LoopValue* pfTrail = nullptr) {
  Extended fpValue = fp;
  Extended pfValue = pf;
  for (int k = from; k <= to; ++k) {
    fpValue = fpStore(r * fpValue);
    pfValue = pfStore(pfValue / r);
    if constexpr (kKeep) {
      // The kept values lie off the loop's critical path; a failing store above leaves steps at
      // the last step that succeeded.
      fpTrail[k] = static_cast<LoopValue>(fpValue);
      pfTrail[k] = static_cast<LoopValue>(pfValue);
      steps = k;
    }
  }
  fp = fpValue;
  pf = pfValue;
  steps = to;
}

}  // namespace

FactorSet computeFactors(std::int16_t n, Real48 rate) {
  Compounding loop(rate);
  loop.advanceTo(n);
  return loop.factors();
}

Compounding::Compounding(Real48 rate)
    : growth_(load(store(divide(load(rate), 100) + 1))),
      // The rate fraction comes from I afresh, not from R - 1: the two differ in their last places.
      // Its store cannot fail, so making it here, before the loop, changes no result.
      fraction_(store(divide(load(rate), 100))) {}

void Compounding::advanceTo(std::int16_t n) {
  assert(n >= n_);
  if (failure_) std::rethrow_exception(failure_);
  n_ = n;
  if (n <= steps_) return;
  try {
    // Every step divides by the same R, so its zero test is made once, where the first step's
    // division would make it (the first F/P store, of 0 x 1, cannot fail).
    if (steps_ == 0) (void)divide(1, growth_);
    runSteps<false>(growth_, fp_, pf_, fpStore_, pfStore_, steps_ + 1, n, steps_);
  } catch (...) {
    failure_ = std::current_exception();
    throw;
  }
}

void Compounding::advanceTo(std::int16_t n, LoopValue* fp, LoopValue* pf) {
  assert(n >= n_);
  if (failure_) std::rethrow_exception(failure_);
  n_ = n;
  if (n <= steps_) return;
  try {
    if (steps_ == 0) (void)divide(1, growth_);
    runSteps<true>(growth_, fp_, pf_, fpStore_, pfStore_, steps_ + 1, n, steps_, fp, pf);
  } catch (...) {
    failure_ = std::current_exception();
    throw;
  }
}

FactorSet Compounding::factors() const {
  if (failure_) std::rethrow_exception(failure_);
  return factorsFromLoop(fp_, pf_, fraction_, n_);
}

FactorSet factorsFromLoop(Extended fpValue, Extended pfValue, Real48 i, std::int16_t n) {
  const Extended N = n;
  const Real48 fp = store(fpValue);

  // The steps run in this order, which decides the error when several would fail.
  FactorSet f;
  f[Factor::kFP] = fp;
  f[Factor::kPF] = store(pfValue);
  f[Factor::kPA] = store(divide(load(fp) - 1, load(fp) * load(i)));
  f[Factor::kAP] = store(divide(1, load(f[Factor::kPA])));
  f[Factor::kFA] = store(divide(load(fp) - 1, load(i)));
  f[Factor::kAF] = store(divide(load(i), load(fp) - 1));
  f[Factor::kAG] = store(divide((load(fp) - load(i) * N) - 1, load(fp) * load(i) - load(i)));
  f[Factor::kPG] = store(divide((load(fp) - load(i) * N) - 1, load(fp) * (load(i) * load(i))));
  f[Factor::kFG] = store(divide(load(fp) - 1, load(i) * load(i)) - divide(N, load(i)));
  return f;
}

}  // namespace calc
