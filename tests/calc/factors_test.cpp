// The factor computation: known values, the failing steps at the boundaries, the compounding walk.
#include "calc/factors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <typeinfo>

#include "tests/support/case_name.h"
#include "tests/support/failure_boundaries.h"
#include "tests/support/published_factors.h"

namespace calc {
namespace {

// The six-byte real nearest to a decimal text. Fifteen significant digits fix a six-byte real
// exactly, so this names a result without room for doubt.
Real48 r48(const char* decimal) { return store(std::strtold(decimal, nullptr)); }

using test_support::PublishedFactors;

class ValuesTest : public ::testing::TestWithParam<PublishedFactors> {};

TEST_P(ValuesTest, AllNineToFifteenDigits) {
  const auto& c = GetParam();
  const FactorSet f = computeFactors(c.n, r48(c.rate));
  for (std::size_t k = 0; k < kFactorCount; ++k) {
    EXPECT_EQ(f.values()[k], r48(c.values[k]))
        << kFactorNames[k] << " = " << static_cast<double>(load(f.values()[k]));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ValuesTest, ::testing::ValuesIn(test_support::kPublishedFactors),
                         [](const auto& info) {
                           return test_support::caseName("N", info.param.n, "I", info.param.rate);
                         });

TEST(Values, GradientFactorsForOnePeriodAreNotZero) {
  const FactorSet f = computeFactors(1, r48("10"));
  EXPECT_FALSE(f[Factor::kPG].isZero());
  EXPECT_FALSE(f[Factor::kAG].isZero());
  EXPECT_FALSE(f[Factor::kFG].isZero());
}

using test_support::FactorOutcome;
using test_support::FailureBoundary;

class BoundaryTest : public ::testing::TestWithParam<FailureBoundary> {};

TEST_P(BoundaryTest, FirstFailingStepDecides) {
  const auto& c = GetParam();
  std::optional<FactorSet> result;
  try {
    result = computeFactors(c.n, r48(c.rate));
  } catch (const EZeroDivide& e) {
    EXPECT_EQ(c.outcome, FactorOutcome::kZeroDivide);
    EXPECT_EQ(e.message(), "Floating point division by zero");
    return;
  } catch (const EInvalidOp& e) {
    EXPECT_EQ(c.outcome, FactorOutcome::kInvalidOp);
    EXPECT_EQ(e.message(), "Invalid floating point operation");
    return;
  } catch (const EOverflow& e) {
    EXPECT_EQ(c.outcome, FactorOutcome::kOverflow);
    EXPECT_EQ(e.message(), "Floating point overflow");
    return;
  }
  EXPECT_EQ(c.outcome, FactorOutcome::kResults);
}

INSTANTIATE_TEST_SUITE_P(Table, BoundaryTest, ::testing::ValuesIn(test_support::kFailureBoundaries),
                         [](const auto& info) {
                           return test_support::caseName(info.index, info.param);
                         });

}  // namespace
}  // namespace calc

namespace calc {
namespace {

// What one N gives: its nine values, or the kind and message of its error.
struct RowOutcome {
  std::string error;  // kind and message; empty with results
  std::array<Real48, kFactorCount> values{};
  friend bool operator==(const RowOutcome&, const RowOutcome&) = default;
};

template <class Fn>
RowOutcome outcomeOf(Fn&& compute) {
  RowOutcome out;
  try {
    out.values = compute().values();
  } catch (const Exception& e) {
    out.error = std::string(typeid(e).name()) + ": " + e.message();
  }
  return out;
}

struct WalkCase {
  const char* rate;
  std::int16_t from, to;
};

std::ostream& operator<<(std::ostream& os, const WalkCase& c) {
  return os << "I=" << c.rate << " N=" << c.from << ".." << c.to;
}

class CompoundingWalk : public ::testing::TestWithParam<WalkCase> {};

// Walking N upward, one loop carried from row to row, gives at every N what the computation of
// that N alone gives, bit for bit and error for error, across the places where the first failure
// changes: N <= 0, the steps after the loop, and the loop's own overflow.
TEST_P(CompoundingWalk, EveryRowIsTheSingleComputation) {
  const auto& c = GetParam();
  const Real48 rate = r48(c.rate);
  Compounding loop(rate);
  for (int n = c.from; n <= c.to; ++n) {
    const auto periods = static_cast<std::int16_t>(n);
    const RowOutcome walked = outcomeOf([&] {
      loop.advanceTo(periods);
      return loop.factors();
    });
    const RowOutcome alone = outcomeOf([&] { return computeFactors(periods, rate); });
    ASSERT_EQ(walked, alone) << "N=" << n << ": walked '" << walked.error << "', alone '"
                             << alone.error << "'";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompoundingWalk,
    ::testing::Values(WalkCase{"10", -3, 5},            // no periods, then results
                      WalkCase{"10", 874, 930},         // F/G, then F/A, then F/P overflows
                      WalkCase{"-50", 117, 130},        // P/G, then P/A, then P/F overflows
                      WalkCase{"-200", -1, 6},          // F/P = (-1)^N
                      WalkCase{"-100", -1, 3},          // R = 0: the first step divides by zero
                      WalkCase{"1e36", 0, 4},           // F/P overflows at the second step
                      WalkCase{"9e-11", -2, 3},         // R = 1
                      WalkCase{"2.9e-37", -2, 3},       // i = 0
                      WalkCase{"0.001", 32700, 32767},  // the top of the range
                      WalkCase{"-0.001", 1, 40},        // a small negative rate
                      WalkCase{"-0.001", -32768, -32760}),
    [](const auto& info) { return test_support::caseName(info.param); });

TEST(CompoundingWalk, TheTopOfTheRangeGivesResults) {
  Compounding loop(r48("0.001"));
  loop.advanceTo(32767);
  EXPECT_EQ(loop.factors().values(), computeFactors(32767, r48("0.001")).values());
}

}  // namespace
}  // namespace calc
