#include "calc/factors.h"

namespace calc {

FactorSet computeFactors(std::int16_t n, Real48 rate) {
  const Extended I = load(rate);
  const Extended N = n;

  const Real48 R = store(divide(I, 100) + 1);

  // The loop keeps its two values as the Extended values of six-byte reals (storeValue is the
  // store followed by the exact load), and loads R once: a load is exact, so every step still
  // multiplies by the rounded R.
  const Extended r = load(R);
  Extended fpValue = 1;
  Extended pfValue = 1;
  // Every step divides by the same R, so its zero test is made once, where the first step's
  // division would make it (the first F/P store, of 0 x 1, cannot fail).
  if (n >= 1) (void)divide(1, r);
  for (int k = 1; k <= n; ++k) {
    fpValue = storeValue(r * fpValue);
    pfValue = storeValue(pfValue / r);
  }
  const Real48 fp = store(fpValue);
  const Real48 pf = store(pfValue);

  // The rate fraction comes from I afresh, not from R - 1: the two differ in their last places.
  const Real48 i = store(divide(I, 100));

  // The steps run in this order, which decides the error when several would fail.
  FactorSet f;
  f[Factor::kFP] = fp;
  f[Factor::kPF] = pf;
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
