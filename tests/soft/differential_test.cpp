// The software extended type against the x87 itself, bit for bit in results and flags, on operands
// of every class (see operands.h). FACTORS_SOFT_PAIRS in the environment sets the number of
// operand pairs per operation; CI runs ten million.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/soft/operands.h"
#include "tests/soft/x87.h"

namespace soft_test {
namespace {

// Runs eight operations side by side, each on its own thread with its own record and its own
// seeded operand source. For every operand set, the software flags are cleared, the software
// operation runs, its flags are read, and the x87's answer to the same operands is compared with
// it. Differences are stored as text in the run's record, and the test turns them into failures
// only after all the threads have been joined.
std::uint64_t pairsPerOperation() {
  const char* v = std::getenv("FACTORS_SOFT_PAIRS");
  return v && *v ? std::strtoull(v, nullptr, 10) : 1000000;
}

// Sign and exponent, then significand, as raw bits: 1.0 prints as 3fff:8000000000000000.
std::string hex(SoftExtended x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04x:%016" PRIx64, x.signExponent(), x.significand());
  return buf;
}

// Compares encodings rather than values: a NaN matches itself if its payload agrees, while +0 and
// -0 differ.
bool same(SoftExtended a, SoftExtended b) {
  return a.signExponent() == b.signExponent() && a.significand() == b.significand();
}

// One operation over its pairs on a thread of its own: the flags are the thread's, so the
// operations running side by side also show that they do not share them.
struct OperationRun {
  // '+', '-', '*' and '/' are binary; 'c' compares, 'r' rounds to an integer, 's' scales and 'i'
  // converts from an integer.
  char op;
  std::uint64_t seed;
  std::vector<std::string> mismatches;
  std::uint64_t count = 0;
};

// Keeps the first 20 texts and drops later ones, so a broad disagreement cannot flood the log. No
// lock is needed, since each run is written by one thread.
void note(OperationRun& run, const std::string& text) {
  if (run.mismatches.size() < 20) run.mismatches.push_back(text);
}

void runBinary(OperationRun& run, std::uint64_t pairs) {
  // The control word belongs to the thread, so each worker sets it for itself.
  x87::useDefaultControlWord();
  Operands source(run.seed);
  const x87::Op op = run.op == '+'   ? x87::Op::kAdd
                     : run.op == '-' ? x87::Op::kSub
                     : run.op == '*' ? x87::Op::kMul
                                     : x87::Op::kDiv;
  for (std::uint64_t k = 0; k < pairs; ++k) {
    const auto [a, b] = source.pair(run.op);
    // Cleared only after the draw, because drawing a '/' pair may multiply two software values and
    // leave flags behind.
    calc::setSoftFlags(0);
    const SoftExtended soft = op == x87::Op::kAdd   ? a + b
                              : op == x87::Op::kSub ? a - b
                              : op == x87::Op::kMul ? a * b
                                                    : a / b;
    const unsigned flags = calc::softFlags();
    const x87::Result hard = x87::binary(op, a, b);
    ++run.count;
    // Both sides use the status word's bit order: an inexact quotient such as 1/3 gives flags 20.
    if (!same(soft, hard.value) || flags != hard.flags) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "%s %c %s: soft %s flags %02x, x87 %s flags %02x",
                    hex(a).c_str(), run.op, hex(b).c_str(), hex(soft).c_str(), flags,
                    hex(hard.value).c_str(), hard.flags);
      note(run, buf);
    }
  }
}

void runCompare(OperationRun& run, std::uint64_t pairs) {
  x87::useDefaultControlWord();
  Operands source(run.seed);
  const char ops[] = {'+', '-', '*', '/'};
  for (std::uint64_t k = 0; k < pairs; ++k) {
    // Rotates through the four pair shapes, so comparisons also meet near-equal and far-apart
    // operands.
    auto [a, b] = source.pair(ops[k % 4]);
    if (k % 16 == 0) b = a;  // equal operands
    // The two forms differ on quiet NaNs: the signalling one raises invalid, the quiet one does
    // not.
    for (bool signaling : {false, true}) {
      calc::setSoftFlags(0);
      const int soft = SoftExtended::compare(a, b, signaling);
      const unsigned flags = calc::softFlags();
      unsigned hardFlags = 0;
      const int hard = x87::compare(a, b, signaling, &hardFlags);
      if (soft != hard || flags != hardFlags) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s %s %s: soft %d flags %02x, x87 %d flags %02x",
                      signaling ? "fcomi" : "fucomi", hex(a).c_str(), hex(b).c_str(), soft, flags,
                      hard, hardFlags);
        note(run, buf);
      }
    }
    // The operators as the core writes them.
    calc::setSoftFlags(0);
    const bool lt = a<b, le = a <= b, gt = a> b, ge = a >= b, eq = a == b, ne = a != b;
    const long double x = x87::toHardware(a), y = x87::toHardware(b);
    // Only truth values are checked here. With a NaN operand, != must be true and the other five
    // false.
    if (lt != (x < y) || le != (x <= y) || gt != (x > y) || ge != (x >= y) || eq != (x == y) ||
        ne != (x != y)) {
      note(run, "operators on " + hex(a) + ", " + hex(b));
    }
    ++run.count;
  }
}

// Rounding to an integer, scaling by a power of two and the conversion from 64-bit integers.
void runUnary(OperationRun& run, std::uint64_t count) {
  x87::useDefaultControlWord();
  Operands source(run.seed);
  for (std::uint64_t k = 0; k < count; ++k) {
    SoftExtended a = source.any();
    if (k % 3 == 0) {
      // Near an integer: halves, and one unit either side of them.
      const std::uint64_t m = (source.bits() | (std::uint64_t{1} << 63));
      // The value is m x 2^(e - 63): e = -2 gives 0.25 up to 0.5, at e = 62 the lowest bit is
      // worth a half, and from e = 63 the value is already an integer.
      const int e = source.uniform(-2, 64);
      a = make(source.coin(), e, m);
    }
    calc::setSoftFlags(0);
    SoftExtended soft;
    x87::Result hard;
    const char* what;
    int n = 0;
    if (run.op == 'r') {
      what = "rint";
      soft = calc::rint(a);
      hard = x87::roundToInteger(a);
    } else if (run.op == 's') {
      what = "scale";
      // The wide range exceeds the format's whole span, about 32,830 powers of two from smallest
      // denormal to largest finite, so either end can be pushed past the other.
      n = source.coin() ? source.uniform(-200, 200) : source.uniform(-33000, 33000);
      soft = calc::ldexp(a, n);
      hard = x87::scale(a, n);
    } else {
      what = "from integer";
      // The varying shift spreads the magnitudes: a shift of 63 leaves 0 or 1, and only a shift of
      // 0 can give a negative number.
      const auto v = static_cast<std::int64_t>(source.bits() >> source.uniform(0, 63));
      soft = SoftExtended(v);
      // Every 64-bit integer fits the 64-bit significand exactly, so no flag is expected.
      hard = {x87::fromHardware(static_cast<long double>(v)), 0};
      a = SoftExtended(v);
    }
    const unsigned flags = calc::softFlags();
    ++run.count;
    if (!same(soft, hard.value) || flags != hard.flags) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "%s %s, %d: soft %s flags %02x, x87 %s flags %02x", what,
                    hex(a).c_str(), n, hex(soft).c_str(), flags, hex(hard.value).c_str(),
                    hard.flags);
      note(run, buf);
    }
  }
}

TEST(SoftExtended, AgreesWithTheX87BitForBit) {
  const std::uint64_t pairs = pairsPerOperation();
  std::vector<OperationRun> runs;
  std::uint64_t seed = 80;
  // The vector is filled before any thread starts, since growing it would move the records the
  // threads refer to.
  for (char op : {'+', '-', '*', '/', 'c', 'r', 's', 'i'}) runs.push_back({op, seed++, {}});
  std::vector<std::thread> threads;
  for (OperationRun& run : runs) {
    threads.emplace_back([&run, pairs] {
      if (run.op == 'c') {
        runCompare(run, pairs);
      } else if (run.op == 'r' || run.op == 's' || run.op == 'i') {
        runUnary(run, pairs);
      } else {
        runBinary(run, pairs);
      }
    });
  }
  // Counts and mismatches may be read only once their writers have ended.
  for (auto& t : threads) t.join();
  for (const OperationRun& run : runs) {
    std::printf("operation %c: %" PRIu64 " operand sets compared\n", run.op, run.count);
    EXPECT_EQ(run.count, pairs);
    for (const auto& m : run.mismatches) ADD_FAILURE() << m;
  }
}

}  // namespace
}  // namespace soft_test
