// Cash-flow analysis: PW, FW and AW of a 32767-period list beside the compounding walk to
// N = 32767 that gives every factor they use (goal: at most 1.5 times), and the IRR count with
// every IRR of non-conventional series of 100 and 1000 periods (goals: 50 ms and 1 s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "bench/baseline.h"
#include "calc/flows.h"

namespace {

// Period 0 and 32767 single amounts after it, so that every period takes its own P/F.
calc::FlowList longList() {
  std::string text = "-1000000\n";
  for (int k = 1; k <= 32767; ++k) text += std::to_string(100 + k % 7) + "\n";
  return calc::readFlowList(text, ".");
}

// An investment, returns with two later outlays (a relining, a removal at the end): the amounts
// change sign four times, and the isolation must settle every interval.
calc::FlowList nonConventional(int periods) {
  std::mt19937_64 g(static_cast<std::uint64_t>(periods));
  std::uniform_int_distribution<int> wobble(-150, 150);
  std::string text = "-10000\n";
  for (int k = 1; k <= periods; ++k) {
    int a = 900 + wobble(g);
    if (k == periods / 2) a = -6000;
    if (k == periods) a = -4000;
    text += std::to_string(a) + "\n";
  }
  return calc::readFlowList(text, ".");
}

const calc::Real48 kRate = bench::kBaselineRate;

void BM_Worths32767(benchmark::State& state) {
  const calc::FlowList list = longList();
  for (auto _ : state) benchmark::DoNotOptimize(calc::worths(list, kRate));
}
BENCHMARK(BM_Worths32767)->Unit(benchmark::kMicrosecond);

void BM_InternalRates(benchmark::State& state) {
  const calc::FlowList list = nonConventional(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(calc::internalRates(list));
}
BENCHMARK(BM_InternalRates)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

using bench::BM_ComputeFactors;
BENCHMARK(BM_ComputeFactors)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::runRegistered(&argc, argv);

  const calc::FlowList list = longList();
  const double walk = bench::bestSeconds(bench::computeLongest, 50);
  const double worths =
      bench::bestSeconds([&] { benchmark::DoNotOptimize(calc::worths(list, kRate)); }, 50);
  std::printf(
      "PW, FW and AW of 32767 periods: %.0f us, the walk to N = 32767: %.0f us, ratio %.2f "
      "(goal <= 1.5)\n",
      worths * 1e6, walk * 1e6, worths / walk);
  for (const auto& [periods, goal] : {std::pair{100, 50.0}, std::pair{1000, 1000.0}}) {
    const calc::FlowList series = nonConventional(periods);
    calc::InternalRates r;
    const double t = bench::bestSeconds([&] { r = calc::internalRates(series); }, 3);
    std::printf("IRR count and every IRR of %d periods: %zu rates, %s, %.1f ms (goal <= %.0f ms)\n",
                periods, r.rates.size(),
                r.proof == calc::InternalRates::Proof::kNotProven ? "not proven" : "proven",
                t * 1e3, goal);
  }
  return 0;
}
