// The searches of --solve, each question within 50 ms. The rate search at the longest loop,
// N = 32767, for every factor and values from across the rates the computation survives there
// (about -0.2 % to 0.2 %), near zero, at the limit and beyond the largest rate; the named worst
// cases: the questions whose answers lie among rates the growth factor cannot resolve, and those
// whose factor the rounding scatters over many runs (small N, near zero and the gradient factors);
// the period search over all 32767 periods, and where every N fails. After the benchmarks it
// prints the slowest question of each form, in milliseconds, against the goal of 50 ms, and one
// computation of N = 32767 measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "calc/factors.h"
#include "calc/solve.h"

namespace {

constexpr std::int16_t kN = bench::kLongestN;
constexpr double kGoalSeconds = 0.050;

struct RateCase {
  std::string name;
  calc::Factor f;
  std::int16_t n;
  calc::Extended value;
};

struct PeriodCase {
  std::string name;
  calc::Factor f;
  calc::Real48 rate;
  calc::Extended value;
};

calc::Extended ext(const char* text) { return std::strtold(text, nullptr); }

std::vector<RateCase> rateCases() {
  std::vector<RateCase> cases;
  for (std::size_t k = 0; k < calc::kFactorCount; ++k) {
    const auto f = static_cast<calc::Factor>(k);
    const std::string name(calc::kFactorNames[k]);
    for (const char* rate : {"0.2", "0.1", "0.01", "1e-5", "-0.01", "-0.1", "-0.2"}) {
      const auto factors = calc::computeFactors(kN, calc::store(ext(rate)));
      cases.push_back({name + " at " + rate + " %", f, kN, calc::load(factors[f])});
    }
  }
  cases.push_back({"P/A at its limit, 32767", calc::Factor::kPA, kN, kN});
  cases.push_back({"P/A 5, beyond the largest rate", calc::Factor::kPA, kN, 5});
  cases.push_back({"F/P -1, no rate", calc::Factor::kFP, kN, -1});
  // The named worst cases.
  cases.push_back({"worst: F/P 0.99999999 at 32767", calc::Factor::kFP, kN, ext("0.99999999")});
  cases.push_back(
      {"worst: P/F 1.00000000000001 at 32767", calc::Factor::kPF, kN, ext("1.00000000000001")});
  cases.push_back({"worst: A/G 0.99 at 3", calc::Factor::kAG, 3, ext("0.99")});
  cases.push_back({"worst: A/F 0.1 at 10", calc::Factor::kAF, 10, ext("0.1")});
  cases.push_back({"worst: P/A 9.99 at 10", calc::Factor::kPA, 10, ext("9.99")});
  cases.push_back({"worst: P/G 45.0001 at 10", calc::Factor::kPG, 10, ext("45.0001")});
  cases.push_back({"worst: P/A 13200.00000000132 at 13200", calc::Factor::kPA, 13200,
                   ext("13200.00000000132")});
  return cases;
}

std::vector<PeriodCase> periodCases() {
  return {
      // F/P at 0.001 % stays below 2 up to N = 32767: the walk runs every step.
      {"F/P 2 at 0.001 %, every N", calc::Factor::kFP, calc::store(0.001L), 2},
      // R = 1: every N fails.
      {"worst: F/P 2 at 1e-11 %", calc::Factor::kFP, calc::store(1e-11L), 2},
      {"worst: F/P 2 at 3e-37 %", calc::Factor::kFP, calc::store(3e-37L), 2},
      {"worst: F/P 2 at -4e-11 %", calc::Factor::kFP, calc::store(-4e-11L), 2},
  };
}

void BM_SolveRate(benchmark::State& state, RateCase c) {
  for (auto _ : state) {
    auto s = calc::solveRate(c.f, c.n, c.value);
    benchmark::DoNotOptimize(s);
  }
}

void BM_SolvePeriods(benchmark::State& state, PeriodCase c) {
  for (auto _ : state) {
    auto s = calc::solvePeriods(c.f, c.rate, c.value);
    benchmark::DoNotOptimize(s);
  }
}

using bench::BM_ComputeFactors;
BENCHMARK(BM_ComputeFactors)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::vector<RateCase> rates = rateCases();
  const std::vector<PeriodCase> periods = periodCases();
  for (const RateCase& c : rates) {
    benchmark::RegisterBenchmark(("BM_SolveRate/" + c.name).c_str(), BM_SolveRate, c)
        ->Unit(benchmark::kMillisecond);
  }
  for (const PeriodCase& c : periods) {
    benchmark::RegisterBenchmark(("BM_SolvePeriods/" + c.name).c_str(), BM_SolvePeriods, c)
        ->Unit(benchmark::kMillisecond);
  }
  bench::runRegistered(&argc, argv);

  // Best of a few rounds of each question, beside one computation of N = 32767 in the same run.
  const double one = bench::bestSeconds(bench::computeLongest, 50);
  auto report = [&](const char* form, const std::string& name, double seconds) {
    std::printf(
        "slowest %s search: %s, %.1f ms (goal: under %.0f ms, %s) = %.0f computations of "
        "%.0f us\n",
        form, name.c_str(), seconds * 1e3, kGoalSeconds * 1e3,
        seconds < kGoalSeconds ? "met" : "MISSED", seconds / one, one * 1e6);
  };
  std::string slowest;
  double slowestSeconds = 0;
  for (const RateCase& c : rates) {
    const double t = bench::bestSeconds(
        [&] { benchmark::DoNotOptimize(calc::solveRate(c.f, c.n, c.value)); }, 5);
    if (t > slowestSeconds) slowestSeconds = t, slowest = c.name;
  }
  report("rate", slowest, slowestSeconds);
  slowestSeconds = 0;
  for (const PeriodCase& c : periods) {
    const double t = bench::bestSeconds(
        [&] { benchmark::DoNotOptimize(calc::solvePeriods(c.f, c.rate, c.value)); }, 5);
    if (t > slowestSeconds) slowestSeconds = t, slowest = c.name;
  }
  report("period", slowest, slowestSeconds);
  return 0;
}
