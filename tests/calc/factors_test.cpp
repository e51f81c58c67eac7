#include "calc/factors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace calc {
namespace {

// The six-byte real nearest to a decimal text. Fifteen significant digits fix a six-byte real
// exactly, so this names a result without room for doubt.
Real48 r48(const char* decimal) { return store(std::strtold(decimal, nullptr)); }

struct ValuesCase {
  std::int16_t n;
  const char* rate;
  std::array<const char*, kFactorCount> expected;  // in Factor order
};

class ValuesTest : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(ValuesTest, AllNineToFifteenDigits) {
  const auto& c = GetParam();
  const FactorSet f = computeFactors(c.n, r48(c.rate));
  for (std::size_t k = 0; k < kFactorCount; ++k) {
    EXPECT_EQ(f.values()[k], r48(c.expected[k]))
        << kFactorNames[k] << " = " << static_cast<double>(load(f.values()[k]));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValuesTest,
    ::testing::Values(
        ValuesCase{10,
                   "10",
                   {"2.59374246011066", "0.385543289428824", "0.162745394881995",
                    "6.14456710572267", "0.0627453948820857", "15.9374246010993",
                    "22.8913421143952", "3.72546051178870", "59.3742460110225"}},
        ValuesCase{1,
                   "10",
                   {"1.10000000000036", "0.909090909090992", "1.09999999999673",
                    "0.909090909093720", "0.999999999996362", "1.00000000000364",
                    "3.10055011967803e-11", "3.41060513163789e-11", "3.41060513164848e-11"}}));

TEST(Values, GradientFactorsForOnePeriodAreNotZero) {
  const FactorSet f = computeFactors(1, r48("10"));
  EXPECT_FALSE(f[Factor::kPG].isZero());
  EXPECT_FALSE(f[Factor::kAG].isZero());
  EXPECT_FALSE(f[Factor::kFG].isZero());
}

enum class Outcome { kResults, kZeroDivide, kInvalidOp, kOverflow };

struct BoundaryCase {
  std::int16_t n;
  const char* rate;
  Outcome outcome;
};

std::ostream& operator<<(std::ostream& os, const BoundaryCase& c) {
  return os << "N=" << c.n << " I=" << c.rate;
}

class BoundaryTest : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(BoundaryTest, FirstFailingStepDecides) {
  const auto& c = GetParam();
  std::optional<FactorSet> result;
  try {
    result = computeFactors(c.n, r48(c.rate));
  } catch (const EZeroDivide& e) {
    EXPECT_EQ(c.outcome, Outcome::kZeroDivide);
    EXPECT_EQ(e.message(), "Floating point division by zero");
    return;
  } catch (const EInvalidOp& e) {
    EXPECT_EQ(c.outcome, Outcome::kInvalidOp);
    EXPECT_EQ(e.message(), "Invalid floating point operation");
    return;
  } catch (const EOverflow& e) {
    EXPECT_EQ(c.outcome, Outcome::kOverflow);
    EXPECT_EQ(e.message(), "Floating point overflow");
    return;
  }
  EXPECT_EQ(c.outcome, Outcome::kResults);
}

using O = Outcome;
INSTANTIATE_TEST_SUITE_P(
    Table, BoundaryTest,
    ::testing::Values(
        // no periods: F/P = 1, P/A = 0, A/P = 1/0
        BoundaryCase{0, "10", O::kZeroDivide}, BoundaryCase{-1, "10", O::kZeroDivide},
        BoundaryCase{-32768, "10", O::kZeroDivide},
        // R = 0
        BoundaryCase{1, "-100", O::kZeroDivide}, BoundaryCase{0, "-100", O::kZeroDivide},
        // R = -1: F/P = (-1)^N
        BoundaryCase{1, "-200", O::kResults}, BoundaryCase{3, "-200", O::kResults},
        BoundaryCase{2, "-200", O::kZeroDivide}, BoundaryCase{4, "-200", O::kZeroDivide},
        // R rounds to exactly 1
        BoundaryCase{10, "9e-11", O::kZeroDivide}, BoundaryCase{10, "9.1e-11", O::kResults},
        BoundaryCase{10, "-4.5e-11", O::kZeroDivide}, BoundaryCase{10, "-4.6e-11", O::kResults},
        // i is stored as zero: P/A = 0/0
        BoundaryCase{10, "2.9e-37", O::kInvalidOp}, BoundaryCase{10, "3e-37", O::kZeroDivide},
        BoundaryCase{0, "2.9e-37", O::kInvalidOp}, BoundaryCase{10, "-2.9e-37", O::kInvalidOp},
        // growth: F/G, then F/A, then F/P itself overflow
        BoundaryCase{875, "10", O::kResults}, BoundaryCase{876, "10", O::kOverflow},
        BoundaryCase{899, "10", O::kOverflow}, BoundaryCase{900, "10", O::kOverflow},
        BoundaryCase{923, "10", O::kOverflow}, BoundaryCase{924, "10", O::kOverflow},
        // decay: P/G, then P/A, then P/F itself overflow
        BoundaryCase{119, "-50", O::kResults}, BoundaryCase{120, "-50", O::kOverflow},
        BoundaryCase{125, "-50", O::kOverflow}, BoundaryCase{126, "-50", O::kOverflow},
        BoundaryCase{127, "-50", O::kOverflow},
        BoundaryCase{1, "1e36", O::kResults}, BoundaryCase{2, "1e36", O::kOverflow},
        BoundaryCase{32767, "0.001", O::kResults}));

}  // namespace
}  // namespace calc
