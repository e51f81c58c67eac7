// The reference model against the published values: if the model agreed with the core but not
// with these, the sweep would prove nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/reference/reference_factors.h"

namespace reference {
namespace {

// The exact rational value of a decimal text such as "-2.5e-11".
mpq_class decimal(const std::string& text) {
  std::string digits;
  // Power of ten that the joined digits are multiplied by. For "-2.5e-11" the digits are "25", the
  // one fraction digit makes this -1, the exponent makes it -12, and the result is -25 / 10^12.
  long scale = 0;
  bool fraction = false;
  std::size_t k = 0;
  bool negative = false;
  if (text[k] == '-' || text[k] == '+') negative = text[k++] == '-';
  for (; k < text.size() && text[k] != 'e'; ++k) {
    if (text[k] == '.') {
      fraction = true;
    } else {
      digits += text[k];
      if (fraction) --scale;
    }
  }
  if (k < text.size()) scale += std::stol(text.substr(k + 1));
  // Base 10 must be given: "0.1" leaves the digits "01", and with GMP's default base a leading
  // zero means octal.
  mpq_class v{mpz_class(digits, 10)};
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(scale < 0 ? -scale : scale));
  // The quotient and the product are different expression types in gmpxx, so both branches are
  // converted to mpq_class.
  v = scale < 0 ? mpq_class(v / p) : mpq_class(v * p);
  return negative ? mpq_class(-v) : v;
}

// The six-byte real that a decimal text names (fifteen digits fix one exactly).
Bytes six(const std::string& text) { return *store(roundToExtended(decimal(text))); }

mpq_class pow2(long k) {
  mpq_class v = 1;
  for (; k > 0; --k) v *= 2;
  for (; k < 0; ++k) v /= 2;
  return v;
}

struct StoreCase {
  const char* what;
  mpq_class value;    // exactly representable in 64 bits
  const char* bytes;  // nullptr: overflow
};

TEST(ReferenceStore, MatchesTheFormatTable) {
  // Halfway between the largest six-byte real, (2 - 2^-39) x 2^126, and 2^127. Its upper 40
  // significand bits are all ones and the 41st is set, so store rounds up, carries into the next
  // binade and raises the exponent byte from 255 to 256, which is an overflow. One 64-bit unit
  // less, 2^63 at this exponent, leaves the 41st bit clear.
  const mpq_class bound = (2 - pow2(-40)) * pow2(126);
  const StoreCase cases[] = {
      {"1", 1, "81 00 00 00 00 00"},
      {"10", 10, "84 00 00 00 00 20"},
      {"-10", -10, "84 00 00 00 00 a0"},
      {"0.1", roundToExtended(mpq_class(1, 10)).exact(), "7d cd cc cc cc 4c"},
      {"1.1", roundToExtended(mpq_class(11, 10)).exact(), "81 cd cc cc cc 0c"},
      {"1 + 2^-40", 1 + pow2(-40), "81 01 00 00 00 00"},
      {"-(1 + 2^-40)", -(1 + pow2(-40)), "81 01 00 00 00 80"},
      {"1 + 2^-40 - 2^-63", 1 + pow2(-40) - pow2(-63), "81 00 00 00 00 00"},
      {"2 - 2^-40", 2 - pow2(-40), "82 00 00 00 00 00"},
      {"2^-128", pow2(-128), "01 00 00 00 00 00"},
      {"2^-128 - 2^-192", pow2(-128) - pow2(-192), "00 00 00 00 00 00"},
      {"-2^-130", -pow2(-130), "00 00 00 00 00 00"},
      {"largest", (2 - pow2(-39)) * pow2(126), "ff ff ff ff ff 7f"},
      {"just below the bound", bound - pow2(63), "ff ff ff ff ff 7f"},
      {"the bound", bound, nullptr},
      {"2^127", pow2(127), nullptr},
  };
  for (const auto& c : cases) {
    const Extended x = roundToExtended(c.value);
    // A value that needed rounding here would reach store as a different number, and the row would
    // no longer test the case it names.
    ASSERT_EQ(x.exact(), c.value) << c.what << " is not an extended value";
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

struct ValuesCase {
  std::int16_t n;
  const char* rate;
  std::array<const char*, 9> expected;
};

TEST(ReferenceFactors, GivesThePublishedValues) {
  // At N = 1 exact arithmetic would give zero for P/G, A/G and F/G. The tiny expected values are
  // what rounding leaves: R is stored about 3.6e-13 above 1.1, and i is off by a different amount,
  // so F/P - i x N - 1 does not cancel.
  const ValuesCase cases[] = {
      {10,
       "10",
       {"2.59374246011066", "0.385543289428824", "0.162745394881995", "6.14456710572267",
        "0.0627453948820857", "15.9374246010993", "22.8913421143952", "3.72546051178870",
        "59.3742460110225"}},
      {1,
       "10",
       {"1.10000000000036", "0.909090909090992", "1.09999999999673", "0.909090909093720",
        "0.999999999996362", "1.00000000000364", "3.10055011967803e-11", "3.41060513163789e-11",
        "3.41060513164848e-11"}},
  };
  for (const auto& c : cases) {
    const Outcome o = referenceFactors(c.n, six(c.rate));
    ASSERT_EQ(o.failure, Failure::kNone) << "N=" << c.n;
    for (std::size_t k = 0; k < 9; ++k) {
      EXPECT_EQ(hex(o.factors[k]), hex(six(c.expected[k]))) << "N=" << c.n << " factor " << k;
    }
  }
}

// Neighbouring rows straddle a change of outcome. At 9e-11 %, i is below 2^-40, so R rounds to 1,
// P/A is 0 and A/P divides by it; 9.1e-11 % is just enough to move R. At 2.9e-37 %, i is flushed
// to zero and P/A is 0 / 0. At 10 %, F/G overflows from N = 876 while F/P still fits, and by 924
// F/P itself overflows in the loop.
TEST(ReferenceFactors, FailsAtThePublishedSteps) {
  const struct {
    std::int16_t n;
    const char* rate;
    Failure failure;
  } cases[] = {
      {0, "10", Failure::kZeroDivide},     {-32768, "10", Failure::kZeroDivide},
      {1, "-100", Failure::kZeroDivide},   {3, "-200", Failure::kNone},
      {4, "-200", Failure::kZeroDivide},   {10, "9e-11", Failure::kZeroDivide},
      {10, "9.1e-11", Failure::kNone},     {10, "-4.5e-11", Failure::kZeroDivide},
      {10, "-4.6e-11", Failure::kNone},    {10, "2.9e-37", Failure::kInvalidOp},
      {10, "3e-37", Failure::kZeroDivide}, {875, "10", Failure::kNone},
      {876, "10", Failure::kOverflow},     {924, "10", Failure::kOverflow},
      {119, "-50", Failure::kNone},        {120, "-50", Failure::kOverflow},
      {127, "-50", Failure::kOverflow},    {1, "1e36", Failure::kNone},
      {2, "1e36", Failure::kOverflow},     {32767, "0.001", Failure::kNone},
  };
  for (const auto& c : cases) {
    // Both names point into the same table, so comparing the pointers compares the failures, and a
    // mismatch prints readable names.
    EXPECT_EQ(failureName(referenceFactors(c.n, six(c.rate)).failure), failureName(c.failure))
        << "N=" << c.n << " I=" << c.rate;
  }
}

}  // namespace
}  // namespace reference
