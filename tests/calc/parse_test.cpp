// The integer and real parses, bit for bit.
#include "calc/parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "calc/errors.h"
#include "calc/short_string.h"
#include "extended_bits.h"
#include "fp_env.h"
#include "tests/support/case_name.h"

namespace calc {
namespace {

// ---- integer text parse ----

struct IntegerCase {
  std::string text;
  std::optional<std::int32_t> value;  // empty: the parse fails
};

// The Accepted and Rejected tables below both run through this one suite, so a row's value alone
// decides which branch of the test body it takes.
class IntegerParseTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerParseTest, GivesTheValueOrQuotesTheText) {
  const auto& c = GetParam();
  if (c.value) {
    EXPECT_EQ(parseInteger(c.text), *c.value) << '"' << c.text << '"';
    return;
  }
  // A return from the parse is recorded as a failure together with the value it gave. An exception
  // of another type is not caught here, so it fails the test as well.
  try {
    const std::int32_t v = parseInteger(c.text);
    ADD_FAILURE() << '"' << c.text << "\" gave " << v;
  } catch (const EConvertError& e) {
    // The expected text goes through shortString because some rows, such as the one with 300
    // sevens, make a message longer than the limit.
    EXPECT_EQ(e.message(), shortString("'" + c.text + "' is not a valid integer value"));
  }
}

// Hexadecimal digits fill 32 bits that are then read as signed: $FFFFFFFF is -1, so -$FFFFFFFF is
// 1, and negating $80000000 gives the same minimum again. Leading zeros do not count towards any
// digit limit, in either base.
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

// The decimal rows lie just past the signed range. 2684354559 is 268435455 x 10 + 9, which still
// fits 32 unsigned bits, so a check for lost high bits alone would let it through. Leading spaces
// are skipped, but a tab, a trailing space or a space after the sign is refused. The rows with
// percent signs must come back in the message literally, not as format directives.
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
  // Text rather than a single char, because a separator may take several bytes.
  const char* separator;
  std::string text;
  std::optional<Extended> value;  // empty: the parse fails
};

class RealParseTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealParseTest, GivesTheExtendedValueOrQuotesTheWholeText) {
  const auto& c = GetParam();
  if (c.value) {
    // Comparing bits keeps -0 apart from 0, which == would treat as equal, and shows a difference
    // in the last place of the significand.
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

// After a "1", these 62 spaces fill 63 characters, so whatever follows is the 64th and is not
// looked at. With one space fewer the "x" is the 63rd character and the parse fails.
const std::string k62Spaces(62, ' ');

// An exponent without digits counts as 0, and a separator alone is zero, yet "e5" with neither
// digit nor separator fails. Exponents up to 4999 are read: 1e-4999 underflows to 0 and 0e4999
// stays 0, while 1e4999 overflows and fails. 1e-5000 is refused outright instead of becoming 0.
// The row of 300 spaces before "1" fails because the digit lies beyond the characters that are
// read.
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

// The separator given replaces the point instead of joining it, so "1.5" fails here just as "1,5"
// fails in the table above.
INSTANTIATE_TEST_SUITE_P(
    Comma, RealParseTest,
    ::testing::Values(RealCase{",", "1,5", 1.5L}, RealCase{",", "2,5e1", 25.0L},
                      RealCase{",", ",", 0.0L}, RealCase{",", "-,", -0.0L},
                      RealCase{",", "  -2,5  ", -2.5L}, RealCase{",", "1.5", {}},
                      RealCase{",", "1,5,", {}}, RealCase{",", "e5", {}},
                      RealCase{",", "1" + k62Spaces + "x", 1.0L}),
    [](const auto& info) { return test_support::caseName(info.index, info.param.text); });

// The literals are split after \xAB because a hex escape takes in every hex digit that follows,
// and "5" is one. The first byte of the separator alone does not count as a separator. In the last
// row the "x" is the 64th character and is ignored.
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
  // The "2" is the 62nd character, within the part that is read, and a digit after blanks makes
  // the parse fail. The message must still quote all 70 characters.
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
    // The opening quote takes one character and one byte, which leaves kMaxShortString - 1
    // characters of two bytes each. The closing quote and the rest of the sentence are cut off.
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
  // The quotient is taken before the conversion because 10^500 is beyond the range of a double.
  // The tolerance is smaller than the spacing of doubles near 1, so the converted quotient has to
  // be exactly 1.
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
  // Decimals count towards the power: 123.456e-20 is 123456 x 10^-23. Powers up to 10^27 are exact
  // because 5^27 fits a 64-bit significand, so only the final multiplication or division rounds.
  for (const char* t : texts) {
    EXPECT_EQ(bitsOf(parseReal(t, ".")), bitsOf(std::strtold(t, nullptr))) << t;
  }
}

// ---- floating-point environment ----

class ParseEnvironmentTest : public FpEnvFixture {};

TEST_F(ParseEnvironmentTest, ASucceedingParseLeavesTheCallersEnvironment) {
  // Taken after the fixture's SetUp, so it holds the unusual rounding mode and the exceptions
  // already recorded, and equality at the end covers both.
  const auto before = readFpState();
  // Chopping and a 53-bit significand would give a different value if the parse used them.
  EXPECT_EQ(bitsOf(parseReal("0.1", ".")), bitsOf(0.1L));
  EXPECT_EQ(bitsOf(parseReal("1e-4999", ".")), bitsOf(0.0L));
  EXPECT_EQ(readFpState(), before);
}

// Here the parse is left by an exception, so the environment has to be restored during unwinding
// too. Overflow and a syntax error are checked separately, as the first failure arises from the
// arithmetic and the second from the text.
TEST_F(ParseEnvironmentTest, AFailingParseLeavesTheCallersEnvironment) {
  const auto before = readFpState();
  EXPECT_THROW((void)parseReal("1e4999", "."), EConvertError);
  EXPECT_EQ(readFpState(), before);
  EXPECT_THROW((void)parseReal("2.5x", "."), EConvertError);
  EXPECT_EQ(readFpState(), before);
}

TEST(ParseEnvironment, AnOverflowBeforeTheParseIsNotTakenForItsOwn) {
  clearExtendedFlags();
  // Exception flags stay set until cleared. A parse that read this one as its own overflow would
  // refuse "2.5", and one that merely cleared it first would lose the caller's record, which the
  // check after the parse rules out.
  raiseExtendedOverflow();
  EXPECT_EQ(bitsOf(parseReal("2.5", ".")), bitsOf(2.5L));
  EXPECT_TRUE(extendedOverflowRaised());
  // Leaves no raised flag behind for tests that run later in the same process.
  clearExtendedFlags();
}

}  // namespace
}  // namespace calc
