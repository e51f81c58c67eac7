// The decimal conversion and the fixed-point format: tables, a sweep of every exponent, and the
// floating-point environment.
#include "calc/format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "calc/parse.h"
#include "calc/pow10.h"
#include "calc/real48.h"
#include "fp_env.h"
#include "tests/support/case_name.h"

namespace calc {
namespace {

// The six-byte real nearest to a decimal number.
Extended nearest(const char* decimal) { return load(store(std::strtold(decimal, nullptr))); }
Extended sixByte(Extended v) { return load(store(v)); }
Extended pow2(int k) { return ldexp(Extended{1}, k); }

// The six-byte real next above a six-byte value.
Extended nextAbove(Extended v) { return load(realOfOrderKey(orderKey(store(v)) + 1)); }

struct FixedCase {
  const char* what;
  Extended value;
  const char* text;
};

class FixedFormatTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedFormatTest, SixSignificantDigitsAndFiveDecimals) {
  const auto& c = GetParam();
  EXPECT_EQ(formatFixed(c.value, 6, 5, "."), c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FixedFormatTest,
    ::testing::Values(
        FixedCase{"0", 0, "0.00000"}, FixedCase{"1", 1, "1.00000"},
        FixedCase{"0.5", 0.5L, "0.50000"}, FixedCase{"2.5", 2.5L, "2.50000"},
        FixedCase{"10", 10, "10.00000"}, FixedCase{"100", 100, "100.00000"},
        FixedCase{"1/3", sixByte(Extended{1} / 3), "0.33333"},
        FixedCase{"2/3", sixByte(Extended{2} / 3), "0.66667"},
        FixedCase{"-2/3", sixByte(Extended{-2} / 3), "-0.66667"},
        FixedCase{"F/P", nearest("2.59374246011"), "2.59374"},
        FixedCase{"-F/P", nearest("-2.59374246011"), "-2.59374"},
        FixedCase{"P/F", nearest("0.385543289429"), "0.38554"},
        FixedCase{"A/P", nearest("0.162745394882"), "0.16275"},
        FixedCase{"P/A", nearest("6.14456710572"), "6.14457"},
        FixedCase{"A/F", nearest("0.0627453948821"), "0.06275"},
        FixedCase{"F/A", nearest("15.9374246011"), "15.93740"},
        FixedCase{"P/G", nearest("22.8913421144"), "22.89130"},
        FixedCase{"A/G", nearest("3.72546051179"), "3.72546"},
        FixedCase{"F/G", nearest("59.374246011"), "59.37420"},
        FixedCase{"1/64", 1.0L / 64, "0.01563"}, FixedCase{"-1/64", -1.0L / 64, "-0.01563"},
        FixedCase{"65/64", 65.0L / 64, "1.01563"}, FixedCase{"395/32", 395.0L / 32, "12.34380"},
        FixedCase{"2^-16", pow2(-16), "0.00002"}, FixedCase{"2^-17", pow2(-17), "0.00001"},
        FixedCase{"0.000006", nearest("0.000006"), "0.00001"},
        FixedCase{"-0.000006", nearest("-0.000006"), "-0.00001"},
        FixedCase{"0.000005", nearest("0.000005"), "0.00000"},
        FixedCase{"next above 0.000005", nextAbove(nearest("0.000005")), "0.00001"},
        FixedCase{"0.0000049", nearest("0.0000049"), "0.00000"},
        FixedCase{"2^-18", pow2(-18), "0.00000"}, FixedCase{"-2^-18", -pow2(-18), "0.00000"},
        FixedCase{"10^-10", nearest("1e-10"), "0.00000"},
        FixedCase{"-10^-10", nearest("-1e-10"), "0.00000"},
        FixedCase{"2^-128", pow2(-128), "0.00000"},
        FixedCase{"10 - 2^-19", 10 - pow2(-19), "10.00000"},
        FixedCase{"99.999995", nearest("99.999995"), "100.00000"},
        FixedCase{"100000", 100000, "100000.00000"},
        FixedCase{"123456.789", nearest("123456.789"), "123457.00000"},
        FixedCase{"999999", 999999, "999999.00000"},
        FixedCase{"999999.4", nearest("999999.4"), "999999.00000"},
        FixedCase{"999999.5", nearest("999999.5"), "1E6"}, FixedCase{"1000000", 1000000, "1E6"},
        FixedCase{"1234567.89", nearest("1234567.89"), "1.23457E6"},
        FixedCase{"-1234567.89", nearest("-1234567.89"), "-1.23457E6"},
        FixedCase{"12345678", 12345678, "1.23457E7"}, FixedCase{"16777216", 16777216, "1.67772E7"},
        FixedCase{"10^38", nearest("1e38"), "1E38"},
        FixedCase{"largest", (2 - pow2(-39)) * pow2(126), "1.70141E38"},
        FixedCase{"-largest", -(2 - pow2(-39)) * pow2(126), "-1.70141E38"},
        // Exactly 12533549999999999982610152856343281664, just below a halfway point: the
        // 18-digit integer rounds up to ...500000 and the six digits then round up as well.
        FixedCase{"647969347904 x 2^84", ldexp(Extended{647969347904}, 84), "1.25336E37"}),
    [](const auto& info) { return test_support::caseName(info.param.what); });

TEST(FixedFormat, TheDecimalSeparatorIsAParameter) {
  EXPECT_EQ(formatFixed(nearest("2.59374246011"), 6, 5, ","), "2,59374");
  EXPECT_EQ(formatFixed(nearest("0.0627453948821"), 6, 5, ","), "0,06275");
  EXPECT_EQ(formatFixed(nearest("1234567.89"), 6, 5, ","), "1,23457E6");
  EXPECT_EQ(formatFixed(1000000, 6, 5, ","), "1E6");
  EXPECT_EQ(formatFixed(2.5L, 6, 2, "\xD9\xAB"),
            "2\xD9\xAB"
            "50");
}

struct AnyCase {
  Extended value;
  int precision;
  int digits;
  const char* text;
};

class AnyPrecisionTest : public ::testing::TestWithParam<AnyCase> {};

TEST_P(AnyPrecisionTest, RoundsToThePrecisionAndTheDigitsAsked) {
  const auto& c = GetParam();
  EXPECT_EQ(formatFixed(c.value, c.precision, c.digits, "."), c.text)
      << static_cast<double>(c.value) << ", " << c.precision << ", " << c.digits;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnyPrecisionTest,
    ::testing::Values(AnyCase{0.5L, 6, 0, "1"}, AnyCase{2.5L, 6, 0, "3"},
                      AnyCase{-2.5L, 6, 0, "-3"}, AnyCase{0.25L, 6, 1, "0.3"},
                      AnyCase{-0.04L, 6, 1, "0.0"}, AnyCase{0.4L, 6, 0, "0"},
                      AnyCase{99.5L, 2, 0, "1E2"}, AnyCase{99.4L, 2, 3, "99.000"},
                      AnyCase{123, 1, 2, "1.2E2"},  // a precision below 2 counts as 2
                      AnyCase{1, 30, 30, "1.000000000000000000"},  // above 18 as 18
                      AnyCase{1, 6, -3, "1"},                      // digits below 0 as 0
                      AnyCase{0.1L, 18, 18, "0.100000000000000000"},
                      AnyCase{sixByte(0.1L), 18, 18, "0.100000000000022737"},
                      AnyCase{pow2(60), 18, 0, "1.15292150460684698E18"},
                      // Exact ties at the 18th digit go to the even one, in the first rounding
                      // (...562.5 down, ...687.5 up) and after the division by ten that follows
                      // an estimate one too low (...312.5 down, ...937.5 up).
                      AnyCase{ldexp(Extended{262145}, -18), 18, 18, "1.000003814697265620"},
                      AnyCase{ldexp(Extended{262147}, -18), 18, 18, "1.000011444091796880"},
                      AnyCase{ldexp(Extended{52429}, -19), 18, 18, "0.100000381469726562"},
                      AnyCase{ldexp(Extended{1310721}, -17), 18, 18, "10.000007629394531200"},
                      AnyCase{ldexp(Extended{1310723}, -17), 18, 18, "10.000022888183593800"},
                      // One scaling by 10^(18 - E): scaling by 10^-E and then by 10^18 rounds
                      // twice and moves the 18th digit of these.
                      AnyCase{loadBits(0x7abe0be92a96), 18, 18, "4108162.977699279780000000"},
                      AnyCase{loadBits(0x7c96b3952ddc), 18, 18, "4.88577558770806525E27"},
                      AnyCase{loadBits(0x59b5eba580eb), 18, 0, "1.37990503451938297E32"},
                      AnyCase{pow2(60), 18, 4, "1.15292150460684698E18"},
                      AnyCase{12345.678L, 3, 2, "1.23E4"}, AnyCase{123.456L, 3, 2, "123.00"},
                      AnyCase{0.000123456L, 3, 8, "0.00012300"},
                      AnyCase{0.000123456L, 18, 3, "0.000"}, AnyCase{0.000523456L, 18, 3, "0.001"},
                      AnyCase{std::numeric_limits<Extended>::max(), 6, 5, "1.18973E4932"},
                      AnyCase{std::numeric_limits<Extended>::infinity(), 6, 5, "Inf"},
                      AnyCase{-std::numeric_limits<Extended>::infinity(), 6, 5, "-Inf"},
                      AnyCase{std::numeric_limits<Extended>::quiet_NaN(), 6, 5, "NaN"},
                      AnyCase{-0.0L, 6, 5, "0.00000"}),
    [](const auto& info) {
      return test_support::caseName(info.index, static_cast<double>(info.param.value), "precision",
                                    info.param.precision, "digits", info.param.digits);
    });

TEST(AddOneInLastPlace, CarriesLeftAndDropsTheDigitsThatBecomeTen) {
  std::string digits = "129";
  int exponent = 2;
  addOneInLastPlace(digits, exponent);
  EXPECT_EQ(digits, "13");
  EXPECT_EQ(exponent, 2);
  digits = "1";
  addOneInLastPlace(digits, exponent);
  EXPECT_EQ(digits, "2");
  digits = "999";
  addOneInLastPlace(digits, exponent);
  EXPECT_EQ(digits, "1");
  EXPECT_EQ(exponent, 3);
}

struct FormCase {
  Extended value;
  int precision;
  int decimals;
  DecimalForm form;
};

class DecimalFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(DecimalFormTest, GivesExponentSignAndDigits) {
  const auto& c = GetParam();
  const DecimalForm f = toDecimal(c.value, c.precision, c.decimals);
  EXPECT_EQ(f.exponent, c.form.exponent) << static_cast<double>(c.value);
  EXPECT_EQ(f.negative, c.form.negative) << static_cast<double>(c.value);
  EXPECT_EQ(f.digits, c.form.digits) << static_cast<double>(c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecimalFormTest,
    ::testing::Values(
        FormCase{0, 6, 5, {0, false, ""}}, FormCase{-0.0L, 6, 5, {0, false, ""}},
        FormCase{1.015625L, 6, 5, {1, false, "101563"}}, FormCase{-1e-10L, 6, 5, {0, false, ""}},
        FormCase{10, 6, 5, {2, false, "1"}},          // the estimate was one too low
        FormCase{0.000006L, 6, 5, {-4, false, "1"}},  // carry past the first digit
        FormCase{-9.9999996L, 6, 5, {2, true, "1"}},
        FormCase{123456789, 18, 0, {9, false, "123456789"}},
        FormCase{1e17L, 18, 0, {18, false, "1"}},
        FormCase{std::numeric_limits<Extended>::denorm_min(), 6, 4960, {-4950, false, "36452"}},
        FormCase{
            std::numeric_limits<Extended>::min(), 15, 5000, {-4931, false, "336210314311209"}}),
    [](const auto& info) {
      return test_support::caseName(info.index, static_cast<double>(info.param.value), "precision",
                                    info.param.precision, "decimals", info.param.decimals);
    });

// Every exponent of the six-byte format, random fractions, both signs. A fixed text is the exact
// value rounded half away from zero to six significant digits or five decimals, whichever is
// fewer (checked against the C library's exact decimal expansion), and it parses back to within
// half a unit of its last kept decimal. A scientific text parses back to within half a unit of its
// sixth digit, plus the one unit of the 18th digit that its first rounding may add.
class SweepTest : public ::testing::TestWithParam<int> {};

struct Reference {
  std::string text;
  int kept;  // decimals kept before the text is filled with "0"
};

// The fixed text of the exact value, from its complete decimal expansion.
Reference referenceFixed(Extended v) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.200Lf", static_cast<long double>(fabs(v)));
  const std::string s(buf);
  const std::size_t point = s.find('.');
  const int integerDigits = s[0] == '0' ? 0 : static_cast<int>(point);
  const int kept = integerDigits == 0 ? 5 : std::min(5, 6 - integerDigits);
  std::string digits = s.substr(0, point) + s.substr(point + 1, kept);
  if (s[point + 1 + kept] >= '5') {
    std::size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[k - 1];
    }
  }
  digits.append(5 - kept, '0');
  std::string text = digits.substr(0, digits.size() - 5) + "." + digits.substr(digits.size() - 5);
  if (v < 0 && text.find_first_not_of("0.") != std::string::npos) text.insert(0, "-");
  return {text, kept};
}

TEST_P(SweepTest, TextsParseBackWithinHalfAUnit) {
  const int e = GetParam();
  std::mt19937_64 random(static_cast<std::uint64_t>(e) * 7919);
  for (int k = 0; k < 400; ++k) {
    const std::uint64_t fraction = random() & ((std::uint64_t{1} << 39) - 1);
    const std::uint64_t sign = (k & 1) ? std::uint64_t{1} << 47 : 0;
    const Extended v = loadBits(static_cast<std::uint64_t>(e) | fraction << 8 | sign);
    const std::string text = formatFixed(v, 6, 5, ".");
    const Extended back = parseReal(text, ".");
    const Extended slack = fabs(v) * pow2(-62);
    if (text.find('E') == std::string::npos) {
      const Reference ref = referenceFixed(v);
      ASSERT_EQ(text, ref.text) << "exponent byte " << e;
      ASSERT_LE(fabs(back - v), scalePow10(0.5L, -ref.kept) + slack) << text;
    } else {
      const int decimalExponent = std::stoi(text.substr(text.find('E') + 1));
      const Extended unit = scalePow10(1, decimalExponent - 5);
      const Extended firstRounding = scalePow10(1, decimalExponent - 17);
      ASSERT_LE(fabs(back - v), unit / 2 + firstRounding + slack) << text;
      ASSERT_GE(decimalExponent, 6) << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryExponent, SweepTest, ::testing::Range(1, 256), [](const auto& info) {
  return test_support::caseName("exponentByte", info.param);
});

class FormatEnvironmentTest : public FpEnvFixture {};

TEST_F(FormatEnvironmentTest, TheCallersEnvironmentIsNeitherUsedNorChanged) {
  const auto before = readFpState();
  // Chopping in the scaling would turn ...499999.98 into a text that rounds down.
  EXPECT_EQ(formatFixed(ldexp(Extended{647969347904}, 84), 6, 5, "."), "1.25336E37");
  EXPECT_EQ(formatFixed(nearest("2.59374246011"), 6, 5, "."), "2.59374");
  EXPECT_EQ(readFpState(), before);
}

}  // namespace
}  // namespace calc
