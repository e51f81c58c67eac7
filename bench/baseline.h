// What the benchmarks that print a ratio against a baseline share: the baseline, one factor
// computation at the longest loop (N = 32767), and the timing of the best of several rounds, so
// that a noisy neighbour on the machine counts as little as it can.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "calc/factors.h"

namespace bench {

inline constexpr std::int16_t kLongestN = 32767;
inline const calc::Real48 kBaselineRate = calc::store(0.001L);

// The baseline: the nine factors at N = 32767 and a rate of 0.001 %.
inline void computeLongest() {
  auto f = calc::computeFactors(kLongestN, kBaselineRate);
  benchmark::DoNotOptimize(f);
}

// The baseline as a benchmark of its own, which each program registers with BENCHMARK.
inline void BM_ComputeFactors(benchmark::State& state) {
  for (auto _ : state) computeLongest();
}

// Runs the benchmarks registered in the program, with the command line's filters, before the
// program's own ratios and goals are printed.
inline void runRegistered(int* argc, char** argv) {
  benchmark::Initialize(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

// The shortest of `rounds` runs of fn, in seconds.
double bestSeconds(auto&& fn, int rounds) {
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
    if (dt.count() < best) best = dt.count();
  }
  return best;
}

}  // namespace bench
