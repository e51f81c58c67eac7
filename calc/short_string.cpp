// Counting and cutting UTF-8 texts by characters (code points) for the short-string limits.
#include "calc/short_string.h"

namespace calc {

std::size_t charLength(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t need;
  unsigned char min2 = 0x80, max2 = 0xBF;  // allowed range of the second byte
  if (lead < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, so they drop to the final else.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) min2 = 0xA0;  // overlong
    if (lead == 0xED) max2 = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) min2 = 0x90;  // overlong
    if (lead == 0xF4) max2 = 0x8F;  // above U+10FFFF
  } else {
    return 1;
  }
  // A sequence cut off by the end of the text counts byte by byte: E2 82 alone is two characters.
  if (pos + need > text.size()) return 1;
  for (std::size_t k = 1; k < need; ++k) {
    const auto c = static_cast<unsigned char>(text[pos + k]);
    const unsigned char lo = k == 1 ? min2 : 0x80, hi = k == 1 ? max2 : 0xBF;
    // Only the lead is consumed, so in E2 41 the 41 is still read as its own character.
    if (c < lo || c > hi) return 1;
  }
  return need;
}

std::size_t charCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += charLength(text, pos)) ++count;
  return count;
}

std::string_view cutToChars(std::string_view text, std::size_t maxChars) {
  std::size_t pos = 0;
  // charLength never reaches past the end, so pos stays a valid cut point.
  for (std::size_t n = 0; n < maxChars && pos < text.size(); ++n) pos += charLength(text, pos);
  return text.substr(0, pos);
}

std::string joinShort(std::string_view a, std::string_view b) {
  std::string joined;
  joined.reserve(a.size() + b.size());
  joined.append(a).append(b);
  // Characters are counted over the joined bytes, so a lead byte ending a can pair with a
  // continuation byte opening b. The view points into the local joined, hence the copy.
  return std::string(cutToChars(joined, kMaxShortString));
}

}  // namespace calc
