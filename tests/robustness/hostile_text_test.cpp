// Texts a user can type or paste that look like something else: format directives, and pastes far
// longer than a control read keeps. Each is handled as text: quoted literally, cut after 255
// characters (never inside one), and the real parse reads no more than its window.
#include <gtest/gtest.h>

#include <string>

#include "calc/parse.h"
#include "calc/recalc.h"
#include "calc/short_string.h"
#include "tests/support/case_name.h"
#include "tests/support/repeat.h"

namespace calc {
namespace {

using test_support::repeat;

struct HostileCase {
  const char* name;
  std::string nPaste;  // what was typed or pasted; the window reads its first 255 characters
  std::string ratePaste;
  std::string message;  // empty: the nine results of `sameAs`
  const char* sameAsRate = "";
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileTextTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTextTest, IsReadAsTextAndQuotedLiterally) {
  const auto& c = GetParam();
  const std::string nText = shortString(c.nPaste);
  const std::string rateText = shortString(c.ratePaste);
  if (!c.message.empty()) {
    try {
      recalculate(nText, rateText, ".");
      FAIL() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.message(), c.message);
      EXPECT_LE(charCount(e.message()), kMaxShortString);
    }
    return;
  }
  const Recalculation got = recalculate(nText, rateText, ".");
  EXPECT_EQ(got.texts, recalculate(nText, c.sameAsRate, ".").texts);
  for (const auto& hint : got.hints) EXPECT_EQ(charCount(hint), kMaxShortString);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileTextTest,
    ::testing::Values(
        HostileCase{"DirectivesAsN", "%s%n%x", "10", "'%s%n%x' is not a valid integer value"},
        HostileCase{"DirectivesAsRate", "10", "%s%n%x",
                    "'%s%n%x' is not a valid floating point value"},
        HostileCase{"DirectivesInBoth", "%n%n%n%n", "%s%s%s%s",
                    "'%n%n%n%n' is not a valid integer value"},
        // The message keeps the quote and the first 254 characters of the read text.
        HostileCase{"HugePasteAsN", repeat("7", 100000), "10", "'" + repeat("7", 254)},
        HostileCase{"HugePasteOfTwoByteCharacters", "10", repeat("\xC3\xA9", 100000),
                    "'" + repeat("\xC3\xA9", 254)},
        HostileCase{"HugePasteOfDirectives", "10", repeat("%s", 50000), "'" + repeat("%s", 127)},
        // Only the first 63 characters are parsed: a valid start followed by blanks is a rate.
        HostileCase{"HugePasteParsedWithinItsWindow", "10", "2.5" + repeat(" ", 99997), "", "2.5"}),
    [](const auto& info) { return test_support::caseName(info.param.name); });

TEST(HostileText, RealParseOfAHugeTextQuotesItsFirstCharacters) {
  const std::string text = "x" + repeat("9", 100000);
  try {
    parseReal(text, ".");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.message(), "'x" + repeat("9", 253));
  }
}

}  // namespace
}  // namespace calc
