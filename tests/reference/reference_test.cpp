// The reference model against the published values: if the model agreed with the core but not
// with these, the sweep would prove nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/reference/exact_decimal.h"
#include "tests/reference/reference_factors.h"
#include "tests/support/failure_boundaries.h"
#include "tests/support/published_factors.h"
#include "tests/support/store_bytes.h"

namespace reference {
namespace {

// The six-byte real that a decimal text names (fifteen digits fix one exactly).
Bytes six(const std::string& text) { return *store(roundToExtended(exactDecimal(text))); }

mpq_class pow2(long k) {
  mpq_class v = 1;
  for (; k > 0; --k) v *= 2;
  for (; k < 0; ++k) v /= 2;
  return v;
}

TEST(ReferenceStore, MatchesTheFormatTable) {
  for (const auto& c : test_support::kStoreBytes) {
    mpq_class value{mpz_class(std::to_string(c.significand), 10)};
    value *= pow2(c.exponent);
    if (c.negative) value = -value;
    const Extended x = roundToExtended(value);
    ASSERT_EQ(x.exact(), value) << c.what << " is not an extended value";
    const auto r = store(x);
    if (c.bytes) {
      ASSERT_TRUE(r.has_value()) << c.what;
      EXPECT_EQ(hex(*r), c.bytes) << c.what;
    } else {
      EXPECT_FALSE(r.has_value()) << c.what;
    }
  }
}

TEST(ReferenceRounding, TiesGoToEvenAtSixtyFourBits) {
  // 1 + 2^-64 lies halfway between 1 and 1 + 2^-63: even is 1.
  EXPECT_EQ(roundToExtended(1 + pow2(-64)).exact(), 1);
  // 1 + 3 x 2^-64 lies halfway between 1 + 2^-63 and 1 + 2^-62: even is the upper one.
  EXPECT_EQ(roundToExtended(1 + 3 * pow2(-64)).exact(), 1 + pow2(-62));
  // 2 - 2^-65 rounds up into the next binade.
  EXPECT_EQ(roundToExtended(2 - pow2(-65)).exact(), 2);
  EXPECT_EQ(roundToExtended(mpq_class(-1, 3)).exact(), -roundToExtended(mpq_class(1, 3)).exact());
}

// The integer operations with their sticky remainder against rounding the exact rational: two
// ways to the same rounding, on random operands whose sums cancel, carry and run far apart.
TEST(ReferenceRounding, OperationsAgreeWithRoundingTheExactRational) {
  std::mt19937_64 rng(7);
  auto operand = [&] {
    Extended x;
    std::uint64_t s = rng() | (std::uint64_t{1} << 63);
    // The shift is at most 63, so the top bit survives and the significand stays in [2^63, 2^64);
    // no operand is zero, which div requires.
    if (rng() % 2) s &= ~std::uint64_t{0} << (rng() % 64);  // short significands make exact ties
    x.significand = mpz_class(std::to_string(s), 10);
    // Exponents run from -100 to 99, so two operands can lie up to 199 binades apart, far beyond
    // the 64 bits kept.
    x.exponent = static_cast<long>(rng() % 200) - 100;
    x.negative = rng() % 2;
    return x;
  };
  for (int k = 0; k < 20000; ++k) {
    const Extended a = operand();
    Extended b = operand();
    if (k % 4 == 0) b.exponent = a.exponent;  // cancellation and carries
    const mpq_class x = a.exact(), y = b.exact();
    ASSERT_EQ(add(a, b).exact(), roundToExtended(x + y).exact()) << k;
    ASSERT_EQ(sub(a, b).exact(), roundToExtended(x - y).exact()) << k;
    ASSERT_EQ(mul(a, b).exact(), roundToExtended(x * y).exact()) << k;
    ASSERT_EQ(div(a, b).exact(), roundToExtended(x / y).exact()) << k;
  }
}

TEST(ReferenceFactors, GivesThePublishedValues) {
  for (const auto& c : test_support::kPublishedFactors) {
    const Outcome o = referenceFactors(c.n, six(c.rate));
    ASSERT_EQ(o.failure, Failure::kNone) << "N=" << c.n;
    for (std::size_t k = 0; k < 9; ++k) {
      EXPECT_EQ(hex(o.factors[k]), hex(six(c.values[k]))) << "N=" << c.n << " factor " << k;
    }
  }
}

// The model's failure for a table outcome.
Failure failureOf(test_support::FactorOutcome outcome) {
  switch (outcome) {
    case test_support::FactorOutcome::kResults:
      return Failure::kNone;
    case test_support::FactorOutcome::kZeroDivide:
      return Failure::kZeroDivide;
    case test_support::FactorOutcome::kInvalidOp:
      return Failure::kInvalidOp;
    case test_support::FactorOutcome::kOverflow:
      return Failure::kOverflow;
  }
  return Failure::kNone;
}

TEST(ReferenceFactors, FailsAtThePublishedSteps) {
  for (const auto& c : test_support::kFailureBoundaries) {
    EXPECT_EQ(failureName(referenceFactors(c.n, six(c.rate)).failure),
              failureName(failureOf(c.outcome)))
        << c;
  }
}

}  // namespace
}  // namespace reference
