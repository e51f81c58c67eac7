// The integer and real parses and the power-of-ten scaling, bit for bit.
#include "calc/parse.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "calc/errors.h"
#include "calc/pow10.h"
#include "calc/short_string.h"
#include "fp_env.h"
#include "tests/support/case_name.h"

namespace calc {
namespace {

// The 80 bits of an extended value, so that results compare exactly, sign of zero included.
std::string bitsOf(Extended v) {
  unsigned char raw[10];
  std::memcpy(raw, &v, sizeof raw);
  std::string s;
  char buf[3];
  for (int k = 9; k >= 0; --k) {
    std::snprintf(buf, sizeof buf, "%02x", raw[k]);
    s += buf;
  }
  return s;
}

// ---- integer text parse ----

struct IntegerCase {
  std::string text;
  std::optional<std::int32_t> value;  // empty: the parse fails
};

class IntegerParseTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerParseTest, GivesTheValueOrQuotesTheText) {
  const auto& c = GetParam();
  if (c.value) {
    EXPECT_EQ(parseInteger(c.text), *c.value) << '"' << c.text << '"';
    return;
  }
  try {
    const std::int32_t v = parseInteger(c.text);
    ADD_FAILURE() << '"' << c.text << "\" gave " << v;
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.message(), shortString("'" + c.text + "' is not a valid integer value"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, IntegerParseTest,
    ::testing::Values(IntegerCase{"10", 10}, IntegerCase{" 10", 10}, IntegerCase{"+7", 7},
                      IntegerCase{"-0", 0}, IntegerCase{"00", 0},
                      IntegerCase{"0000000000000000012", 12}, IntegerCase{"70000", 70000},
                      IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"-2147483648", std::numeric_limits<std::int32_t>::min()},
                      IntegerCase{"$ff", 255}, IntegerCase{"$FFFFFFFF", -1},
                      IntegerCase{"-$FFFFFFFF", 1}, IntegerCase{"+$10", 16},
                      IntegerCase{"$000000001", 1},
                      IntegerCase{"$80000000", std::numeric_limits<std::int32_t>::min()},
                      IntegerCase{"-$80000000", std::numeric_limits<std::int32_t>::min()},
                      IntegerCase{"  -$aB", -171}, IntegerCase{"268435455", 268435455}),
    [](const auto& info) { return test_support::caseName(info.index, info.param.text); });

INSTANTIATE_TEST_SUITE_P(
    Rejected, IntegerParseTest,
    ::testing::Values(IntegerCase{"2147483648", {}}, IntegerCase{"-2147483649", {}},
                      IntegerCase{"99999999999999999999", {}}, IntegerCase{"2684354559", {}},
                      IntegerCase{"$100000000", {}}, IntegerCase{"$", {}}, IntegerCase{"-$", {}},
                      IntegerCase{"$1g", {}}, IntegerCase{"10 ", {}}, IntegerCase{"", {}},
                      IntegerCase{"   ", {}}, IntegerCase{"-", {}}, IntegerCase{"- 5", {}},
                      IntegerCase{"1.0", {}}, IntegerCase{"1e3", {}}, IntegerCase{"1,000", {}},
                      IntegerCase{"\t10", {}}, IntegerCase{"+-1", {}}, IntegerCase{"$ 1", {}},
                      IntegerCase{"%s%n%x", {}}, IntegerCase{"1%s", {}},
                      IntegerCase{"\xC3\xA9", {}}, IntegerCase{std::string(300, '7') + "x", {}},
                      IntegerCase{std::string(100000, ' ') + "1x", {}}),
    [](const auto& info) { return test_support::caseName(info.index, info.param.text); });

// ---- real text parse ----

struct RealCase {
  const char* separator;
  std::string text;
  std::optional<Extended> value;  // empty: the parse fails
};

class RealParseTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealParseTest, GivesTheExtendedValueOrQuotesTheWholeText) {
  const auto& c = GetParam();
  if (c.value) {
    EXPECT_EQ(bitsOf(parseReal(c.text, c.separator)), bitsOf(*c.value))
        << '"' << c.text << "\" with \"" << c.separator << '"';
    return;
  }
  try {
    const Extended v = parseReal(c.text, c.separator);
    ADD_FAILURE() << '"' << c.text << "\" gave " << static_cast<double>(v);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.message(), shortString("'" + c.text + "' is not a valid floating point value"));
  }
}

const std::string k62Spaces(62, ' ');

INSTANTIATE_TEST_SUITE_P(
    Point, RealParseTest,
    ::testing::Values(
        RealCase{".", "10", 10.0L}, RealCase{".", "10.5", 10.5L}, RealCase{".", "  -2.5  ", -2.5L},
        RealCase{".", "1.5e2", 150.0L}, RealCase{".", "1E+2", 100.0L},
        RealCase{".", "1e0000000001", 10.0L}, RealCase{".", "1e", 1.0L}, RealCase{".", "1e+", 1.0L},
        RealCase{".", "1e-", 1.0L}, RealCase{".", ".", 0.0L}, RealCase{".", "-.", -0.0L},
        RealCase{".", "-0", -0.0L}, RealCase{".", ".e5", 0.0L}, RealCase{".", "0e4999", 0.0L},
        RealCase{".", "1e-4999", 0.0L}, RealCase{".", "0.1", 0.1L}, RealCase{".", "+.5", 0.5L},
        RealCase{".", "5.", 5.0L}, RealCase{".", "1.5E-1", 0.15L},
        RealCase{".", "123456789012345678.9", 123456789012345678.9L},
        RealCase{".", "1" + k62Spaces + "x", 1.0L},
        RealCase{".", "1" + k62Spaces + "\xC3\xA9", 1.0L}, RealCase{".", "", {}},
        RealCase{".", "+", {}}, RealCase{".", "- 5", {}}, RealCase{".", "e5", {}},
        RealCase{".", "1,5", {}}, RealCase{".", "1.5.", {}}, RealCase{".", "2.5x", {}},
        RealCase{".", "1 e5", {}}, RealCase{".", "1.5 5", {}}, RealCase{".", "1e4999", {}},
        RealCase{".", "1e5000", {}}, RealCase{".", "1e-5000", {}}, RealCase{".", "-1e4999", {}},
        RealCase{".", "   ", {}}, RealCase{".", "\t1", {}}, RealCase{".", "1e+-2", {}},
        RealCase{".", "--1", {}}, RealCase{".", "1" + k62Spaces.substr(1) + "x", {}},
        RealCase{".", "%s%n%x", {}}, RealCase{".", "1%n", {}},
        RealCase{".", "1" + std::string(68, ' ') + "x", 1.0L},
        RealCase{".", "12345678901234567890x" + std::string(49, '9'), {}},
        RealCase{".", std::string(300, 'x'), {}}, RealCase{".", std::string(300, ' ') + "1", {}}),
    [](const auto& info) { return test_support::caseName(info.index, info.param.text); });

INSTANTIATE_TEST_SUITE_P(
    Comma, RealParseTest,
    ::testing::Values(RealCase{",", "1,5", 1.5L}, RealCase{",", "2,5e1", 25.0L},
                      RealCase{",", ",", 0.0L}, RealCase{",", "-,", -0.0L},
                      RealCase{",", "  -2,5  ", -2.5L}, RealCase{",", "1.5", {}},
                      RealCase{",", "1,5,", {}}, RealCase{",", "e5", {}},
                      RealCase{",", "1" + k62Spaces + "x", 1.0L}),
    [](const auto& info) { return test_support::caseName(info.index, info.param.text); });

INSTANTIATE_TEST_SUITE_P(
    TwoByteSeparator, RealParseTest,  // U+066B
    ::testing::Values(RealCase{"\xD9\xAB",
                               "1\xD9\xAB"
                               "5",
                               1.5L},
                      RealCase{"\xD9\xAB", "\xD9\xAB", 0.0L}, RealCase{"\xD9\xAB", "1.5", {}},
                      RealCase{"\xD9\xAB", "1\xD9", {}},
                      // The "x" is the 63rd character although it is the 64th byte.
                      RealCase{"\xD9\xAB", "1\xD9\xAB" + std::string(60, '0') + "x", {}},
                      RealCase{"\xD9\xAB", "1\xD9\xAB" + std::string(61, '0') + "x", 1.0L}),
    [](const auto& info) { return test_support::caseName(info.index, info.param.text); });

TEST(RealParse, AFailingLongTextIsQuotedWhole) {
  const std::string text = "1" + std::string(60, ' ') + "2" + std::string(8, 'y');
  ASSERT_EQ(text.size(), 70u);
  try {
    (void)parseReal(text, ".");
    FAIL() << "parsed";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.message(), "'" + text + "' is not a valid floating point value");
  }
}

TEST(RealParse, AMessageIsCutAfterItsCharacterLimitWithoutSplittingOne) {
  std::string text;
  for (int k = 0; k < 300; ++k) text += "\xC3\xA9";  // 300 two-byte characters
  try {
    (void)parseReal(text, ".");
    FAIL() << "parsed";
  } catch (const EConvertError& e) {
    EXPECT_EQ(charCount(e.message()), kMaxShortString);
    EXPECT_EQ(e.message().size(), 1 + 2 * (kMaxShortString - 1));
    EXPECT_EQ(e.message(), "'" + text.substr(0, e.message().size() - 1));
  }
}

TEST(RealParse, ExtendedRangeIsAcceptedBeyondTheSixByteRange) {
  const Extended v = parseReal("1E500", ".");
  // 10^500 = 10^4 x 10^16 x 10^32 x 10^64 x 10^128 x 10^256, each product rounded.
  const Extended expected = Extended{10000} * 1e16L * 1e32L * 1e64L * 1e128L * 1e256L;
  EXPECT_EQ(bitsOf(v), bitsOf(expected));
  EXPECT_NEAR(static_cast<double>(v / 1e500L), 1.0, 1e-17);
}

TEST(RealParse, ShortMantissasWithSmallPowersAreTheNearestExtendedValue) {
  // Up to 19 digits and a power within 27 every step is exact, so the result is the correctly
  // rounded value that the C library's own conversion gives.
  const char* texts[] = {"0.1",
                         "0.3",
                         "2.59374246011",
                         "123.456e-20",
                         "9999999999999999999",
                         "1.2345678901234567e10",
                         "7e-27",
                         "31415926535.8979323e-10",
                         "0.000005"};
  for (const char* t : texts) {
    EXPECT_EQ(bitsOf(parseReal(t, ".")), bitsOf(std::strtold(t, nullptr))) << t;
  }
}

// ---- power-of-ten scaling ----

struct ScaleCase {
  const char* what;
  Extended v;
  int n;
  Extended expected;
};

class ScalePow10Test : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScalePow10Test, MultipliesTheTableEntriesInIncreasingOrder) {
  const auto& c = GetParam();
  EXPECT_EQ(bitsOf(scalePow10(c.v, c.n)), bitsOf(c.expected)) << c.what;
}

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
    std::uint16_t signExponent;
    std::uint64_t significand;
  };
  const Entry entries[] = {{8, 0x4019, 0xbebc200000000000},    {16, 0x4034, 0x8e1bc9bf04000000},
                           {32, 0x4069, 0x9dc5ada82b70b59e},   {64, 0x40d3, 0xc2781f49ffcfa6d5},
                           {128, 0x41a8, 0x93ba47c980e98ce0},  {256, 0x4351, 0xaa7eebfb9df9de8e},
                           {512, 0x46a3, 0xe319a0aea60e91c7},  {1024, 0x4d48, 0xc976758681750c17},
                           {2048, 0x5a92, 0x9e8b3b5dc53d5de5}, {4096, 0x7525, 0xc46052028a20979b}};
  for (const Entry& e : entries) {
    const std::string text = "1e" + std::to_string(e.n);
    char expected[24];
    std::snprintf(expected, sizeof expected, "%04x%016llx", e.signExponent,
                  static_cast<unsigned long long>(e.significand));
    EXPECT_EQ(bitsOf(scalePow10(1, e.n)), expected) << text;
    if constexpr (std::numeric_limits<long double>::digits == 64) {
      EXPECT_EQ(bitsOf(scalePow10(1, e.n)), bitsOf(std::strtold(text.c_str(), nullptr))) << text;
    }
  }
}

// ---- floating-point environment ----

class ParseEnvironmentTest : public FpEnvFixture {};

TEST_F(ParseEnvironmentTest, ASucceedingParseLeavesTheCallersEnvironment) {
  const auto before = readFpState();
  // Chopping and a 53-bit significand would give a different value if the parse used them.
  EXPECT_EQ(bitsOf(parseReal("0.1", ".")), bitsOf(0.1L));
  EXPECT_EQ(bitsOf(parseReal("1e-4999", ".")), bitsOf(0.0L));
  EXPECT_EQ(readFpState(), before);
}

TEST_F(ParseEnvironmentTest, AFailingParseLeavesTheCallersEnvironment) {
  const auto before = readFpState();
  EXPECT_THROW((void)parseReal("1e4999", "."), EConvertError);
  EXPECT_EQ(readFpState(), before);
  EXPECT_THROW((void)parseReal("2.5x", "."), EConvertError);
  EXPECT_EQ(readFpState(), before);
}

TEST(ParseEnvironment, AnOverflowBeforeTheParseIsNotTakenForItsOwn) {
  clearExtendedFlags();
  raiseExtendedOverflow();
  EXPECT_EQ(bitsOf(parseReal("2.5", ".")), bitsOf(2.5L));
  EXPECT_TRUE(extendedOverflowRaised());
  clearExtendedFlags();
}

}  // namespace
}  // namespace calc
