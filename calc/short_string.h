// Short strings: texts of at most 255 characters.
//
// Texts are UTF-8. A character is a code point; a byte that does not start a well-formed sequence
// counts as one character of its own, so any byte string can be measured and cut.
//
//   cutToChars("abc", 2)            -> "ab"
//   cutToChars("\xC3\xA9t\xC3\xA9", 2) -> "\xC3\xA9t"   (never splits a character)
//   joinShort(a, b)                 -> a + b, cut after its 255th character
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calc {

// The longest text that a control read, a message or a tooltip may hold.
inline constexpr std::size_t kMaxShortString = 255;

// Byte length of the character that starts at text[pos] (pos < text.size()).
std::size_t charLength(std::string_view text, std::size_t pos);

// Number of characters in text.
std::size_t charCount(std::string_view text);

// The first maxChars characters of text (all of it when it is shorter).
std::string_view cutToChars(std::string_view text, std::size_t maxChars);

// text cut to a short string.
inline std::string shortString(std::string_view text) {
  return std::string(cutToChars(text, kMaxShortString));
}

// a + b, cut after the 255th character of the result.
std::string joinShort(std::string_view a, std::string_view b);

}  // namespace calc
