// Making control characters visible as backslash escapes for a terminal.
#include "cli/escape.h"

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

}  // namespace

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = calc::charLength(text, pos);
    const auto first = static_cast<unsigned char>(text[pos]);
    // A C1 control is either a lone byte or the pair 0xC2 and 0x80 to 0x9F; 0xC2 0xA0, the next
    // character, stays.
    const bool control = length == 1 ? isC0OrDel(first) || (first >= 0x80 && first <= 0x9F)
                                     : length == 2 && first == 0xC2 &&
                                           static_cast<unsigned char>(text[pos + 1]) <= 0x9F;
    for (std::size_t k = 0; k < length; ++k) {
      if (control) {
        appendEscape(out, static_cast<unsigned char>(text[pos + k]));
      } else {
        out += text[pos + k];
      }
    }
    pos += length;
  }
  return out;
}

}  // namespace cli
