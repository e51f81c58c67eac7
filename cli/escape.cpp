// Making control and invisible format characters visible as backslash escapes for a terminal.
#include "cli/escape.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "calc/short_string.h"

namespace cli {
namespace {

// Walks a text one character at a time, as calc::charLength splits it, and writes the bytes of a
// control character as backslash escapes while other characters pass unchanged.
bool isC0OrDel(unsigned char b) { return b < 0x20 || b == 0x7F; }

void appendEscape(std::string& out, unsigned char b) {
  constexpr std::string_view kNamed = "abtnvfr";  // the escapes of the bytes 7 to 13
  out += '\\';
  if (b >= 7 && b <= 13) {
    out += kNamed[b - 7];
  } else {
    // Three digits even for small values, so a digit that follows in the text cannot join the
    // escape: byte 1 before "7" gives \0017.
    out += static_cast<char>('0' + (b >> 6));
    out += static_cast<char>('0' + ((b >> 3) & 7));
    out += static_cast<char>('0' + (b & 7));
  }
}

struct CodeRange {
  char32_t first, last;
};

// The format characters that have no glyph of their own (those that show as nothing, join or
// break words unseen, or set the direction of the text around them), in order, with the line and
// paragraph separators. The format characters left out (the Arabic, Syriac and Kaithi number
// signs and their kin) are drawn as visible marks.
constexpr std::array kInvisible{
    CodeRange{0x00AD, 0x00AD},    // soft hyphen
    CodeRange{0x061C, 0x061C},    // Arabic letter mark
    CodeRange{0x180E, 0x180E},    // Mongolian vowel separator
    CodeRange{0x200B, 0x200F},    // zero-width space, non-joiner, joiner; direction marks
    CodeRange{0x2028, 0x202E},    // line and paragraph separators; embeddings and overrides
    CodeRange{0x2060, 0x206F},    // word joiner, invisible operators, isolates, deprecated ones
    CodeRange{0xFEFF, 0xFEFF},    // zero-width no-break space, the byte-order mark
    CodeRange{0xFFF9, 0xFFFB},    // interlinear annotation
    CodeRange{0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    CodeRange{0x1BCA0, 0x1BCA3},  // shorthand format controls
    CodeRange{0x1D173, 0x1D17A},  // musical symbol format controls
    CodeRange{0xE0001, 0xE0001},  // language tag
    CodeRange{0xE0020, 0xE007F},  // tag characters
};

bool isInvisible(char32_t c) {
  const auto* range = std::lower_bound(kInvisible.begin(), kInvisible.end(), c,
                                       [](const CodeRange& r, char32_t v) { return r.last < v; });
  return range != kInvisible.end() && range->first <= c;
}

// The code point of the well-formed UTF-8 sequence of `length` bytes at the start of `bytes`.
char32_t codePointOf(std::string_view bytes, std::size_t length) {
  constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<unsigned char>(bytes[0]) & kLeadMask[length];
  for (std::size_t k = 1; k < length; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
  }
  return c;
}

void appendCodePointEscape(std::string& out, char32_t c) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  out += "\\u{";
  // Four hexadecimal digits at least, as in the U+ notation.
  const int digits = c > 0xFFFFF ? 6 : c > 0xFFFF ? 5 : 4;
  for (int k = digits - 1; k >= 0; --k) out += kHex[(c >> (4 * k)) & 0xF];
  out += '}';
}

}  // namespace

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = calc::charLength(text, pos);
    const auto first = static_cast<unsigned char>(text[pos]);
    const bool control = length == 1 ? isC0OrDel(first) || (first >= 0x80 && first <= 0x9F)
                                     : length == 2 && first == 0xC2 &&
                                           static_cast<unsigned char>(text[pos + 1]) <= 0x9F;
    if (control) {
      for (std::size_t k = 0; k < length; ++k) {
        appendEscape(out, static_cast<unsigned char>(text[pos + k]));
      }
    } else if (const char32_t c = length > 1 ? codePointOf(text.substr(pos), length) : 0;
               isInvisible(c)) {
      appendCodePointEscape(out, c);
    } else {
      out.append(text, pos, length);
    }
    pos += length;
  }
  return out;
}

}  // namespace cli
