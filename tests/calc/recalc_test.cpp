// The recalculation: the nine texts and tooltips, the defaults, the first failing step and the
// length limits.
#include "calc/recalc.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "calc/errors.h"
#include "calc/short_string.h"
#include "tests/support/repeat.h"

namespace calc {
namespace {

using test_support::repeat;

TEST(Recalculate, TenPeriodsAtTenPercent) {
  const std::array<const char*, kFactorCount> texts = {"2.59374",  "0.38554", "0.16275",
                                                       "6.14457",  "0.06275", "15.93740",
                                                       "22.89130", "3.72546", "59.37420"};
  const std::array<const char*, kFactorCount> hints = {
      "(F/P,10%,10) = 2.59374",  "(P/F,10%,10) = 0.38554", "(A/P,10%,10) = 0.16275",
      "(P/A,10%,10) = 6.14457",  "(A/F,10%,10) = 0.06275", "(F/A,10%,10) = 15.93740",
      "(P/G,10%,10) = 22.89130", "(A/G,10%,10) = 3.72546", "(F/G,10%,10) = 59.37420"};
  const Recalculation r = recalculate("10", "10", ".");
  for (std::size_t k = 0; k < kFactorCount; ++k) {
    EXPECT_EQ(r.texts[k], texts[k]) << kFactorNames[k];
    EXPECT_EQ(r.hints[k], hints[k]) << kFactorNames[k];
  }
}

TEST(Recalculate, DisplayTextsUseTheDecimalSeparator) {
  const Recalculation r = recalculate("10", "10", ",");
  EXPECT_EQ(r.texts[0], "2,59374");
  EXPECT_EQ(r.hints[0], "(F/P,10%,10) = 2,59374");
  EXPECT_EQ(r.texts[5], "15,93740");
}

// Input texts that the recalculation reads as other inputs: the results are those of the
// reference texts, while every tooltip shows the texts as typed.
struct SameResultsCase {
  const char* name;
  std::string nText;
  std::string rateText;
  const char* separator;
  const char* sameAsN;
  const char* sameAsRate;
};

class SameResults : public ::testing::TestWithParam<SameResultsCase> {};

TEST_P(SameResults, AsTheReferenceTextsWithTheTextsAsTypedInTheTooltips) {
  const auto& c = GetParam();
  const Recalculation r = recalculate(c.nText, c.rateText, c.separator);
  const Recalculation reference = recalculate(c.sameAsN, c.sameAsRate, c.separator);
  EXPECT_EQ(r.texts, reference.texts);
  for (std::size_t k = 0; k < kFactorCount; ++k) {
    EXPECT_EQ(r.hints[k], "(" + std::string(kFactorNames[k]) + "," + c.rateText + "%," + c.nText +
                              ") = " + r.texts[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, SameResults,
    ::testing::Values(
        SameResultsCase{"EmptyPeriodsIsOne", "", "10", ".", "1", "10"},
        SameResultsCase{"EmptyRateIsOne", "10", "", ".", "10", "1"},
        SameResultsCase{"EmptyRateIsOneWithComma", "10", "", ",", "10", "1"},
        SameResultsCase{"BothEmpty", "", "", ".", "1", "1"},
        SameResultsCase{"DotRateIsOne", "10", ".", ".", "10", "1"},
        // "." is compared as it stands: with "," as the separator the parse would refuse it.
        SameResultsCase{"DotRateIsOneWithComma", "10", ".", ",", "10", "1"},
        SameResultsCase{"ZeroRateIsOne", "10", "0", ".", "10", "1"},
        SameResultsCase{"NegativeZeroRateIsOne", "10", "-0", ".", "10", "1"},
        SameResultsCase{"RateBelowTheSixByteRangeIsOne", "10", "1e-40", ".", "10", "1"},
        SameResultsCase{"PeriodsWrapToSixteenBits", "65537", "10", ".", "1", "10"},
        SameResultsCase{"HexadecimalPeriods", "$A", "10", ".", "10", "10"},
        // The real parse looks at the first 63 characters only, so the "|" in the 64th place is
        // never read; the tooltip still shows all of the text.
        SameResultsCase{"RateBeyondTheParseWindowIsNotRead", "10", "10" + repeat(" ", 61) + "|",
                        ".", "10", "10"},
        SameResultsCase{"NonAsciiBeyondTheParseWindow", "10",
                        "10" + repeat(" ", 61) + "\xC3\xA9|\xFF", ".", "10", "10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Recalculate, RateJustInsideTheParseWindowIsRead) {
  EXPECT_THROW(recalculate("10", "10" + repeat(" ", 60) + "|", "."), EConvertError);
}

// A failing recalculation yields no texts at all; the kind and message are those of the first
// failing step, and the N text is parsed before the rate text.
struct FailureCase {
  const char* name;
  const char* nText;
  const char* rateText;
  const char* kind;
  const char* message;
};

class Failure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failure, RaisesTheFirstStepsError) {
  const auto& c = GetParam();
  try {
    (void)recalculate(c.nText, c.rateText, ".");
    FAIL() << "no error raised";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.className(), c.kind);
    EXPECT_EQ(e.message(), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Failure,
    ::testing::Values(FailureCase{"RateTooLargeToStore", "10", "1e39", "EOverflow",
                                  "Floating point overflow"},
                      FailureCase{"PeriodsWrapToZero", "65536", "10", "EZeroDivide",
                                  "Floating point division by zero"},
                      FailureCase{"PeriodsWrapNegative", "40000", "10", "EZeroDivide",
                                  "Floating point division by zero"},
                      FailureCase{"PeriodsNotAnInteger", "1.5", "10", "EConvertError",
                                  "'1.5' is not a valid integer value"},
                      FailureCase{"RateNotANumber", "10", "ten", "EConvertError",
                                  "'ten' is not a valid floating point value"},
                      FailureCase{"BothBadPeriodsReported", "abc", "xyz", "EConvertError",
                                  "'abc' is not a valid integer value"},
                      FailureCase{"BadPeriodsBeforeRateOverflow", "abc", "1e39", "EConvertError",
                                  "'abc' is not a valid integer value"},
                      FailureCase{"CommaRateWithDotSeparator", "10", "1,5", "EConvertError",
                                  "'1,5' is not a valid floating point value"},
                      FailureCase{"RateOfMinusHundred", "1", "-100", "EZeroDivide",
                                  "Floating point division by zero"},
                      FailureCase{"RateFractionIsZero", "10", "2.9e-37", "EInvalidOp",
                                  "Invalid floating point operation"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tooltips at the 255-character limit: whatever lies beyond it is cut away, and a cut never splits
// a character.
struct LongHintCase {
  const char* name;
  std::string nText;
  std::string rateText;
  std::string expectedAfterPrefix;  // the F/P tooltip after "(F/P,"
};

class LongHint : public ::testing::TestWithParam<LongHintCase> {};

TEST_P(LongHint, IsCutAfterItsTwoHundredFiftyFifthCharacter) {
  const auto& c = GetParam();
  const Recalculation r = recalculate(c.nText, c.rateText, ".");
  EXPECT_EQ(r.texts[0], "2.59374");
  EXPECT_EQ(r.hints[0], "(F/P," + c.expectedAfterPrefix);
  for (const std::string& hint : r.hints) EXPECT_EQ(charCount(hint), kMaxShortString);
}

// A rate text of `chars` characters that the parse reads as 10: "10" and spaces up to the 63rd
// character, then fillers.
std::string rateOfTen(std::size_t chars, std::string_view filler = " ") {
  return "10" + repeat(" ", 61) + repeat(filler, chars - 63);
}

INSTANTIATE_TEST_SUITE_P(
    Limit, LongHint,
    ::testing::Values(
        // Prefix and rate text are exactly 255 characters: "%,", N, ") = " and the value go.
        LongHintCase{"PrefixAndRateFillIt", "10", rateOfTen(250), rateOfTen(250)},
        // The same in two-byte characters: the limit counts characters, not bytes.
        LongHintCase{"PrefixAndWideRateFillIt", "10", rateOfTen(250, "\xC3\xA9"),
                     rateOfTen(250, "\xC3\xA9")},
        // A rate text beyond the limit is cut inside, between two characters.
        LongHintCase{"RateCutInside", "10", rateOfTen(255, "\xC3\xA9"), rateOfTen(250, "\xC3\xA9")},
        LongHintCase{"PercentCommaIsTheLast", "10", rateOfTen(248), rateOfTen(248) + "%,"},
        LongHintCase{"PeriodsCutInside", "10", rateOfTen(247), rateOfTen(247) + "%,1"},
        LongHintCase{"OneCharacterOfTheJoiner", "10", rateOfTen(245), rateOfTen(245) + "%,10)"},
        LongHintCase{"DisplayTextCutInside", "10", rateOfTen(239), rateOfTen(239) + "%,10) = 2.5"}),
    [](const auto& info) { return std::string(info.param.name); });

// The tooltip against the plain chain of joins, each cut to 255 characters, for input texts of
// random bytes (most of them not UTF-8) and lengths around the limit.
TEST(FactorTooltip, EqualsJoiningLeftToRightWithEveryJoinCut) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> length(0, 300);
  // Bytes that make well-formed, cut and stray sequences of every length, and ASCII.
  static constexpr unsigned char kBytes[] = {'1',  ' ',  '%',  ')',  0x80, 0xBF, 0xC3, 0xA9,
                                             0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0xFF};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kBytes - 1);
  auto text = [&] {
    std::string t(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : t) c = static_cast<char>(kBytes[pick(random)]);
    return t;
  };
  for (int round = 0; round < 2000; ++round) {
    const std::string nText = text(), rateText = text(),
                      display = round % 2 ? "2,59374"
                                          : "\xD9\xAB"
                                            "1";
    for (std::size_t k = 0; k < kFactorCount; ++k) {
      std::string chained = joinShort("(", kFactorNames[k]);
      for (std::string_view piece :
           {std::string_view(","), std::string_view(rateText), std::string_view("%,"),
            std::string_view(nText), std::string_view(") = "), std::string_view(display)}) {
        chained = joinShort(chained, piece);
      }
      ASSERT_EQ(factorTooltip(static_cast<Factor>(k), nText, rateText, display), chained)
          << "round " << round;
    }
  }
}

}  // namespace
}  // namespace calc
