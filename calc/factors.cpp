// The factor computation and the compounding loop it shares with tables and the period search.
#include "calc/factors.h"

namespace calc {
namespace {

// Keeps the loop's values after each step.
struct Trail {
  LoopValue* fp;
  LoopValue* pf;
  void operator()(int k, Extended fpValue, Extended pfValue) const {
    fp[k] = static_cast<LoopValue>(fpValue);
    pf[k] = static_cast<LoopValue>(pfValue);
  }
};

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
  advance(n, [&](int from) {
    detail::NoVisit none;
    detail::runSteps(growth_, fp_, pf_, fpStore_, pfStore_, from, n, steps_, none);
  });
}

void Compounding::advanceTo(std::int16_t n, LoopValue* fp, LoopValue* pf) {
  Trail trail{fp, pf};
  advanceTo(n, trail);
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
