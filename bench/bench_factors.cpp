// The factor computation at the longest loop (N = 32767) beside a bare loop of the same extended
// multiplications and divisions without any store; the ratio shows what the six-byte stores and
// loads cost. Goal: at most 2.5.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/baseline.h"
#include "calc/factors.h"

namespace {

constexpr std::int16_t kN = bench::kLongestN;

using bench::BM_ComputeFactors;
BENCHMARK(BM_ComputeFactors)->Unit(benchmark::kMicrosecond);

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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  volatile calc::Extended r = 1.00001L;
  const auto loop = [&] {
    auto v = bareLoop(r);
    benchmark::DoNotOptimize(v);
  };
  // Best of several rounds of each, alternated, so that both see the same machine.
  double factors = 1e9, bare = 1e9;
  for (int pass = 0; pass < 5; ++pass) {
    factors = std::min(factors, bench::bestSeconds(bench::computeLongest, 200));
    bare = std::min(bare, bench::bestSeconds(loop, 200));
  }
  std::printf("factor computation N=32767: %.1f us, bare loop: %.1f us, ratio %.2f (goal <= 2.5)\n",
              factors * 1e6, bare * 1e6, factors / bare);
  return 0;
}
