// The interest table N = 1..32767 at 0.001 % beside a batch of as many rows at N = 1: the table
// carries its compounding loop from row to row, so its rows should cost about what rows of one
// step cost. Prints both times and their ratio. Goal: at most 1.5.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "cli/batch.h"
#include "cli/table.h"

namespace {

constexpr int kRows = 32767;

// Takes every character and keeps none, so that both runs pay for their texts and no more.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

double seconds(auto&& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
  return dt.count();
}

}  // namespace

int main() {
  NullBuffer sink;
  std::ostream out(&sink);
  std::string lines;
  for (int k = 0; k < kRows; ++k) lines += "1\t0.001\n";

  // Best of several rounds of each, alternated, so that both see the same machine.
  double table = 1e9, single = 1e9;
  for (int round = 0; round < 10; ++round) {
    table = std::min(table, seconds([&] {
                       cli::writeTable(out, "0.001", {1, kRows}, cli::TableStyle::kCsv, ".");
                     }));
    single = std::min(single, seconds([&] {
                        std::istringstream in(lines);
                        cli::runBatch(in, out, ".");
                      }));
  }
  std::printf(
      "table N=1..%d at 0.001 %%: %.1f ms, %d rows at N=1: %.1f ms, ratio %.2f (goal <= 1.5)\n",
      kRows, table * 1e3, kRows, single * 1e3, table / single);
  return 0;
}
