// The escapes of a text for a terminal: controls as backslash escapes, the characters that show as
// nothing or reorder the text as \u{...}, everything else as it is.
#include "cli/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace cli {
namespace {

// Holds escapeControls to a table of whole strings: a row gives a text and the exact result
// expected for it, and one parameterized test compares the two. The texts are spelled as UTF-8
// bytes, so a row shows which bytes are read together as one character. The row's name goes along
// into the test's name and into failure messages. The rows share no state, so one can be added or
// removed without touching the others.
struct EscapeCase {
  // Becomes the last part of the test's name, so it must be unique among the rows and hold only
  // letters, digits or underscores.
  const char* name;
  // Built from a plain literal, which ends at its first NUL; a text with a NUL inside would need
  // an explicit length.
  std::string text;
  std::string escaped;

  // GoogleTest finds this by argument-dependent lookup; without it a failure would print the row
  // as raw bytes.
  friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class Escape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escape, ShowsWhatATerminalWouldHide) {
  EXPECT_EQ(escapeControls(GetParam().text), GetParam().escaped);
}

// Each range of invisible characters by its two ends, with the visible neighbours beside it.
INSTANTIATE_TEST_SUITE_P(
    Characters, Escape,
    ::testing::Values(
        EscapeCase{"Escape", "a\x1B[2Jb", "a\\033[2Jb"},
        EscapeCase{"NamedControls", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
        EscapeCase{"C1Control", "\xC2\x9B", "\\302\\233"},
        EscapeCase{"LoneC1Byte", "\x9B", "\\233"},
        EscapeCase{"ByteOrderMark",
                   "\xEF\xBB\xBF"
                   "10",
                   "\\u{FEFF}10"},
        EscapeCase{"SoftHyphen", "\xC2\xAC\xC2\xAD\xC2\xAE", "\xC2\xAC\\u{00AD}\xC2\xAE"},
        EscapeCase{"ArabicLetterMark", "\xD8\x9C", "\\u{061C}"},
        EscapeCase{"ArabicNumberSignIsDrawn", "\xD8\x80", "\xD8\x80"},
        EscapeCase{"MongolianVowelSeparator", "\xE1\xA0\x8E", "\\u{180E}"},
        EscapeCase{"ZeroWidthSpaceToRightToLeftMark",
                   "\xE2\x80\x8A\xE2\x80\x8B\xE2\x80\x8C\xE2\x80\x8D\xE2\x80\x8E\xE2\x80\x8F"
                   "\xE2\x80\x90",
                   "\xE2\x80\x8A\\u{200B}\\u{200C}\\u{200D}\\u{200E}\\u{200F}\xE2\x80\x90"},
        EscapeCase{"LineSeparatorToRightToLeftOverride",
                   "\xE2\x80\xA7\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAA\xE2\x80\xAE\xE2\x80\xAF",
                   "\xE2\x80\xA7\\u{2028}\\u{2029}\\u{202A}\\u{202E}\xE2\x80\xAF"},
        EscapeCase{"WordJoinerToIsolates",
                   "\xE2\x81\x9F\xE2\x81\xA0\xE2\x81\xA4\xE2\x81\xA6\xE2\x81\xA9\xE2\x81\xAF"
                   "\xE2\x81\xB0",
                   "\xE2\x81\x9F\\u{2060}\\u{2064}\\u{2066}\\u{2069}\\u{206F}\xE2\x81\xB0"},
        EscapeCase{"InterlinearAnnotation", "\xEF\xBF\xB8\xEF\xBF\xB9\xEF\xBF\xBB\xEF\xBF\xBC",
                   "\xEF\xBF\xB8\\u{FFF9}\\u{FFFB}\xEF\xBF\xBC"},
        EscapeCase{"HieroglyphFormatControls", "\xF0\x93\x90\xB0\xF0\x93\x90\xBF",
                   "\\u{13430}\\u{1343F}"},
        EscapeCase{"ShorthandFormatControls", "\xF0\x9B\xB2\xA0\xF0\x9B\xB2\xA3",
                   "\\u{1BCA0}\\u{1BCA3}"},
        EscapeCase{"MusicalFormatControls", "\xF0\x9D\x85\xB3\xF0\x9D\x85\xBA",
                   "\\u{1D173}\\u{1D17A}"},
        EscapeCase{"Tags", "\xF3\xA0\x80\x80\xF3\xA0\x80\x81\xF3\xA0\x80\xA0\xF3\xA0\x81\xBF",
                   "\xF3\xA0\x80\x80\\u{E0001}\\u{E0020}\\u{E007F}"},
        // A broken sequence is no character: its bytes stay as they are.
        EscapeCase{"CutByteOrderMark",
                   "\xEF\xBB"
                   "1",
                   "\xEF\xBB"
                   "1"},
        EscapeCase{"OtherCharactersStay", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                   "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli
