// The factor computation at the longest loop (N = 32767) beside a bare loop of the same extended
// multiplications and divisions without any store; the ratio shows what the six-byte stores and
// loads cost. Goal: at most 2.5. On x86 the same computation on the software extended type runs
// beside the hardware's: goal at most 3 times its time.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/baseline.h"
#include "calc/factors.h"
#if FACTORS_BENCH_SOFT_COPY
#include "bench/soft_factors.h"
#endif

namespace {

constexpr std::int16_t kN = bench::kLongestN;

using bench::BM_ComputeFactors;
BENCHMARK(BM_ComputeFactors)->Unit(benchmark::kMicrosecond);

#if FACTORS_BENCH_SOFT_COPY
void BM_ComputeFactorsSoftware(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bench_soft::computeFactors(kN));
}
BENCHMARK(BM_ComputeFactorsSoftware)->Unit(benchmark::kMicrosecond);
#endif

calc::Extended bareLoop(calc::Extended r) {
  calc::Extended fp = 1, pf = 1;
  for (int k = 1; k <= kN; ++k) {
    fp = r * fp;
    pf = pf / r;
  }
  return fp + pf;
}

void BM_BareLoop(benchmark::State& state) {
  calc::Extended r = 1.00001L;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r);
    auto v = bareLoop(r);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::runRegistered(&argc, argv);

  calc::Extended r = 1.00001L;
  const auto loop = [&] {
    benchmark::DoNotOptimize(r);
    auto v = bareLoop(r);
    benchmark::DoNotOptimize(v);
  };
  // Best of several rounds of each, alternated, so that both see the same machine.
  double factors = 1e9, bare = 1e9, software = 1e9;
  for (int pass = 0; pass < 5; ++pass) {
    factors = std::min(factors, bench::bestSeconds(bench::computeLongest, 200));
    bare = std::min(bare, bench::bestSeconds(loop, 200));
#if FACTORS_BENCH_SOFT_COPY
    software = std::min(
        software,
        bench::bestSeconds([&] { benchmark::DoNotOptimize(bench_soft::computeFactors(kN)); }, 200));
#endif
  }
  std::printf("factor computation N=32767: %.1f us, bare loop: %.1f us, ratio %.2f (goal <= 2.5)\n",
              factors * 1e6, bare * 1e6, factors / bare);
#if FACTORS_BENCH_SOFT_COPY
  std::printf(
      "factor computation N=32767 on the software type: %.1f us, %.2f times the hardware's (goal "
      "<= 3)\n",
      software * 1e6, software / factors);
#endif
  (void)software;
  return 0;
}
