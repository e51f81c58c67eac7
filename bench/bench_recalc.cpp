// The in-process cost of one recalculation at small N, and of the batch reader on the same lines:
// the baseline against which bench/batch_throughput.sh sets the lines per second of factors-cli.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "calc/recalc.h"
#include "cli/batch.h"

namespace {

// Small period counts and everyday rates, as a script that fills a report would send them.
std::string smallLines(int count) {
  static constexpr const char* kRates[] = {"5", "7.5", "10", "12", "0.5", "3.25"};
  std::string lines;
  for (int k = 0; k < count; ++k) {
    lines += std::to_string(1 + k % 30) + '\t' + kRates[k % 6] + '\n';
  }
  return lines;
}

void BM_Recalculate(benchmark::State& state) {
  const std::string n = std::to_string(state.range(0));
  for (auto _ : state) {
    auto r = calc::recalculate(n, "10", ".");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Recalculate)->Arg(1)->Arg(10)->Arg(30);

void BM_BatchInProcess(benchmark::State& state) {
  constexpr int kLines = 10000;
  const std::string input = smallLines(kLines);
  for (auto _ : state) {
    std::istringstream in(input);
    std::ostringstream out;
    benchmark::DoNotOptimize(cli::runBatch(in, out, "."));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BatchInProcess)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
