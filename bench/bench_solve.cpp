// The rate search at the longest loop, N = 32767, for every factor and values from across the
// rates the computation survives there (about -0.2 % to 0.2 % for every factor), near zero, at the
// limit and beyond the largest rate; and the period search that walks all 32767 periods. After the
// benchmarks it prints the slowest rate search, in milliseconds and in computations of N = 32767
// measured in the same run. Goal: under 50 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "calc/factors.h"
#include "calc/solve.h"

namespace {

constexpr std::int16_t kN = bench::kLongestN;

struct Case {
  std::string name;
  calc::Factor f;
  calc::Extended value;
};

std::vector<Case> rateCases() {
  std::vector<Case> cases;
  for (std::size_t k = 0; k < calc::kFactorCount; ++k) {
    const auto f = static_cast<calc::Factor>(k);
    const std::string name(calc::kFactorNames[k]);
    for (const char* rate : {"0.2", "0.1", "0.01", "1e-5", "-0.01", "-0.1", "-0.2"}) {
      const auto factors = calc::computeFactors(kN, calc::store(std::strtold(rate, nullptr)));
      cases.push_back({name + " at " + rate + " %", f, calc::load(factors[f])});
    }
  }
  cases.push_back({"P/A at its limit, 32767", calc::Factor::kPA, kN});
  cases.push_back({"P/A 5, beyond the largest rate", calc::Factor::kPA, 5});
  cases.push_back({"F/P -1, no rate", calc::Factor::kFP, -1});
  return cases;
}

void BM_SolveRate(benchmark::State& state, Case c) {
  for (auto _ : state) {
    auto s = calc::solveRate(c.f, kN, c.value);
    benchmark::DoNotOptimize(s);
  }
}

void BM_SolvePeriodsWholeRange(benchmark::State& state) {
  // F/P at 0.001 % stays below 2 up to N = 32767: the walk runs every step.
  const calc::Real48 rate = calc::store(0.001L);
  for (auto _ : state) {
    auto s = calc::solvePeriods(calc::Factor::kFP, rate, 2);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_SolvePeriodsWholeRange)->Unit(benchmark::kMillisecond);

using bench::BM_ComputeFactors;
BENCHMARK(BM_ComputeFactors)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Case> cases = rateCases();
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(("BM_SolveRate/" + c.name).c_str(), BM_SolveRate, c)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Best of a few rounds of each case, beside one computation of N = 32767 in the same run.
  const double one = bench::bestSeconds(bench::computeLongest, 50);
  const Case* slowest = nullptr;
  double slowestSeconds = 0;
  for (const Case& c : cases) {
    const double t =
        bench::bestSeconds([&] { benchmark::DoNotOptimize(calc::solveRate(c.f, kN, c.value)); }, 5);
    if (t > slowestSeconds) slowestSeconds = t, slowest = &c;
  }
  std::printf("slowest rate search at N = %d: %s, %.1f ms = %.0f computations of %.0f us\n", kN,
              slowest->name.c_str(), slowestSeconds * 1e3, slowestSeconds / one, one * 1e6);
  return 0;
}
