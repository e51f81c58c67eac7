// Counting and cutting texts by characters, invalid UTF-8 included.
#include "calc/short_string.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace calc {
namespace {

// How many characters a text holds and what its first two are. A well-formed UTF-8 sequence is one
// character; every byte of a sequence that is cut short, overlong, a surrogate or beyond U+10FFFF
// counts as a character of its own.
struct CharCase {
  const char* what;
  std::string text;
  std::size_t chars;
  std::string firstTwo;
};

class CharCountTest : public ::testing::TestWithParam<CharCase> {};

TEST_P(CharCountTest, CountsCodePointsAndCutsBetweenThem) {
  const auto& c = GetParam();
  EXPECT_EQ(charCount(c.text), c.chars) << c.what;
  EXPECT_EQ(cutToChars(c.text, 2), c.firstTwo) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CharCountTest,
    ::testing::Values(CharCase{"empty", "", 0, ""}, CharCase{"ASCII", "abc", 3, "ab"},
                      CharCase{"two-byte", "\xC3\xA9t\xC3\xA9", 3, "\xC3\xA9t"},
                      CharCase{"three-byte", "\xE2\x82\xAC\xE2\x82\xAC", 2,
                               "\xE2\x82\xAC\xE2\x82\xAC"},
                      CharCase{"four-byte", "\xF0\x9F\x98\x80!", 2, "\xF0\x9F\x98\x80!"},
                      CharCase{"smallest three-byte", "\xE0\xA0\x80x", 2, "\xE0\xA0\x80x"},
                      CharCase{"last before the surrogates", "\xED\x9F\xBFx", 2, "\xED\x9F\xBFx"},
                      CharCase{"smallest four-byte", "\xF0\x90\x80\x80x", 2, "\xF0\x90\x80\x80x"},
                      CharCase{"largest code point", "\xF4\x8F\xBF\xBFx", 2, "\xF4\x8F\xBF\xBFx"},
                      CharCase{"lone continuation", "\x80\xBF", 2, "\x80\xBF"},
                      CharCase{"lead cut at the end", "a\xC3", 2, "a\xC3"},
                      CharCase{"three-byte cut short", "\xE2\x82", 2, "\xE2\x82"},
                      CharCase{"three-byte broken",
                               "\xE2\x82"
                               "A",
                               3, "\xE2\x82"},
                      CharCase{"overlong two-byte", "\xC0\xAF", 2, "\xC0\xAF"},
                      CharCase{"overlong three-byte", "\xE0\x80\x80", 3, "\xE0\x80"},
                      CharCase{"surrogate", "\xED\xA0\x80", 3, "\xED\xA0"},
                      CharCase{"overlong four-byte", "\xF0\x80\x80\x80", 4, "\xF0\x80"},
                      CharCase{"beyond U+10FFFF", "\xF4\x90\x80\x80", 4, "\xF4\x90"},
                      CharCase{"no such lead", "\xF5\x80\xFF", 3, "\xF5\x80"}),
    [](const auto& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

TEST(JoinShort, CutsTheJoinedTextAfterItsCharacterLimit) {
  EXPECT_EQ(joinShort("ab", "cd"), "abcd");
  EXPECT_EQ(joinShort(std::string(200, 'a'), std::string(100, 'b')),
            std::string(200, 'a') + std::string(55, 'b'));
  // A lead byte at the end of the first text and a continuation byte at the start of the second
  // make one character together.
  EXPECT_EQ(joinShort(std::string(254, 'a') + "\xC3", "\xA9z"), std::string(254, 'a') + "\xC3\xA9");
}

}  // namespace
}  // namespace calc
