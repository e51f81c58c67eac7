// The real text parse and the fixed-point format, one call per iteration over a few thousand
// inputs of the kinds the window sees, so that a change to either shows its cost per call.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "calc/format.h"
#include "calc/parse.h"
#include "calc/real48.h"

namespace {

constexpr std::size_t kInputs = 4096;

// Rates as a user types them: short decimals, some with an exponent or spaces.
std::vector<std::string> rateTexts() {
  std::mt19937_64 random(1);
  std::vector<std::string> texts;
  const char* shapes[] = {"%d", "%d.%d", " %d.%de-%d ", "-%d.%dE%d", "0.%d"};
  for (std::size_t k = 0; k < kInputs; ++k) {
    char buf[64];
    const int a = static_cast<int>(random() % 1000), b = static_cast<int>(random() % 100000);
    const int e = static_cast<int>(random() % 30);
    std::snprintf(buf, sizeof buf, shapes[k % 5], a, b, e);
    texts.emplace_back(buf);
  }
  return texts;
}

// Six-byte values across the whole range, so that fixed and scientific texts both occur.
std::vector<calc::Extended> sixByteValues() {
  std::mt19937_64 random(2);
  std::vector<calc::Extended> values;
  for (std::size_t k = 0; k < kInputs; ++k) {
    const std::uint64_t e = 1 + random() % 255;
    const std::uint64_t fraction = random() & ((std::uint64_t{1} << 39) - 1);
    values.push_back(calc::loadBits(e | fraction << 8 | (random() & 1) << 47));
  }
  return values;
}

void BM_ParseReal(benchmark::State& state) {
  const auto texts = rateTexts();
  std::size_t k = 0;
  for (auto _ : state) {
    auto v = calc::parseReal(texts[k], ".");
    benchmark::DoNotOptimize(v);
    k = (k + 1) % kInputs;
  }
}
BENCHMARK(BM_ParseReal);

void BM_FormatFixed(benchmark::State& state) {
  const auto values = sixByteValues();
  std::size_t k = 0;
  for (auto _ : state) {
    auto text = calc::formatFixed(values[k], 6, 5, ".");
    benchmark::DoNotOptimize(text);
    k = (k + 1) % kInputs;
  }
}
BENCHMARK(BM_FormatFixed);

}  // namespace

BENCHMARK_MAIN();
