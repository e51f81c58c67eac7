// The power-of-ten scaling, bit for bit: the order of its products and its table entries.
#include "calc/pow10.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "extended_bits.h"
#include "tests/support/case_name.h"

namespace calc {
namespace {

// Checks scalePow10 by comparing the bits of its results, so a product that rounds differently in
// the last place fails even though it prints the same. The parameterized cases write each expected
// value as the chain of products or quotients whose rounding must be reproduced, while the second
// test holds single powers to fixed bit patterns.
struct ScaleCase {
  const char* what;
  Extended v;
  // A negative n divides by the positive powers instead of multiplying by rounded reciprocals.
  int n;
  Extended expected;
};

class ScalePow10Test : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScalePow10Test, MultipliesTheTableEntriesInIncreasingOrder) {
  const auto& c = GetParam();
  EXPECT_EQ(bitsOf(scalePow10(c.v, c.n)), bitsOf(c.expected)) << c.what;
}

// The exponent splits into a part below 8 and powers of two: 300 = 4 + 8 + 32 + 256. 4096 is
// applied to the value first and on its own, so 8191 becomes v * 1e4096 * 10^4095; starting from
// 1e-4000 keeps that finite, near 1e4191.
INSTANTIATE_TEST_SUITE_P(
    Table, ScalePow10Test,
    ::testing::Values(
        ScaleCase{"n = 0", 1.25L, 0, 1.25L}, ScaleCase{"15e-1", 15, -1, Extended{15} / 10},
        ScaleCase{"1e20", 1, 20, 1e20L}, ScaleCase{"1e-20", 1, -20, Extended{1} / 1e20L},
        ScaleCase{"1e27", 1, 27, 1e27L},
        ScaleCase{"10^300", 1, 300, Extended{10000} * 1e8L * 1e32L * 1e256L},
        ScaleCase{"10^-300", 3, -300, Extended{3} / (Extended{10000} * 1e8L * 1e32L * 1e256L)},
        ScaleCase{"10^4100", 1e-4000L, 4100, Extended{1e-4000L} * 1e4096L * 10000},
        ScaleCase{"10^-4100", 1e4000L, -4100, Extended{1e4000L} / 1e4096L / 10000},
        // Multiplying by the rounded 10^-4096 would give the neighbour.
        ScaleCase{"5e-4100", 5, -4100, Extended{5} / 1e4096L / 10000},
        ScaleCase{"10^8191", 1e-4000L, 8191,
                  Extended{1e-4000L} * 1e4096L *
                      (Extended{10000000} * 1e8L * 1e16L * 1e32L * 1e64L * 1e128L * 1e256L *
                       1e512L * 1e1024L * 1e2048L)},
        ScaleCase{"overflow", 1, 4933, std::numeric_limits<Extended>::infinity()},
        ScaleCase{"underflow to zero", 1, -4999, 0.0L},
        ScaleCase{"beyond the tables", 1, 1 << 20, std::numeric_limits<Extended>::infinity()},
        ScaleCase{"far below the tables", 1, -(1 << 20), 0.0L}),
    [](const auto& info) { return test_support::caseName(info.param.what); });

TEST(ScalePow10, LargeEntriesAreTheNearestExtendedValues) {
  // The nearest extended values as the C library's correctly rounding conversion gives them on
  // x86, written out so that every target is held to the same bits.
  struct Entry {
    int n;
    // Sign in the top bit, then the exponent biased by 0x3fff: 10^8 lies in [2^26, 2^27), which
    // gives 0x4019.
    std::uint16_t signExponent;
    // The integer bit is explicit, so the top bit is set in each entry.
    std::uint64_t significand;
  };
  const Entry entries[] = {{8, 0x4019, 0xbebc200000000000},    {16, 0x4034, 0x8e1bc9bf04000000},
                           {32, 0x4069, 0x9dc5ada82b70b59e},   {64, 0x40d3, 0xc2781f49ffcfa6d5},
                           {128, 0x41a8, 0x93ba47c980e98ce0},  {256, 0x4351, 0xaa7eebfb9df9de8e},
                           {512, 0x46a3, 0xe319a0aea60e91c7},  {1024, 0x4d48, 0xc976758681750c17},
                           {2048, 0x5a92, 0x9e8b3b5dc53d5de5}, {4096, 0x7525, 0xc46052028a20979b}};
  for (const Entry& e : entries) {
    const std::string text = "1e" + std::to_string(e.n);
    // Holds 4 + 16 hex digits and the terminator, 21 bytes.
    char expected[24];
    std::snprintf(expected, sizeof expected, "%04x%016llx", e.signExponent,
                  static_cast<unsigned long long>(e.significand));
    // Scaling 1 by a power-of-two exponent adds no rounding, exposing the entry itself.
    EXPECT_EQ(bitsOf(scalePow10(1, e.n)), expected) << text;
    // Only a 64-bit significand makes strtold round to the same format as the table.
    if constexpr (std::numeric_limits<long double>::digits == 64) {
      EXPECT_EQ(bitsOf(scalePow10(1, e.n)), bitsOf(std::strtold(text.c_str(), nullptr))) << text;
    }
  }
}

}  // namespace
}  // namespace calc
