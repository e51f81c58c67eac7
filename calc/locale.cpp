// Reading the decimal separator from the user's LC_NUMERIC locale without touching the
// process's own locale.
#include "calc/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

#include "calc/short_string.h"

namespace calc {
namespace {

// A control character (C0, DEL, C1) or a line or paragraph separator: as the separator it would
// split a number over two lines or fields of a one-line-per-input, tab-separated text.
bool breaksALine(std::string_view c) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(c[k]); };
  if (c.size() == 1) return b(0) < 0x20 || b(0) == 0x7F;
  if (c.size() == 2) return b(0) == 0xC2 && b(1) <= 0x9F;  // U+0080 to U+009F
  return c.size() == 3 && b(0) == 0xE2 && b(1) == 0x80 && (b(2) == 0xA8 || b(2) == 0xA9);
}

}  // namespace

std::string separatorOfDecimalPoint(std::string_view decimalPoint) {
  if (decimalPoint.empty()) return kDefaultDecimalSeparator;
  const std::size_t length = charLength(decimalPoint, 0);
  // A lone byte above 127 belongs to a locale that is not UTF-8; texts here are UTF-8, so it
  // could never be typed or matched.
  const std::string_view first = decimalPoint.substr(0, length);
  if ((length == 1 && static_cast<unsigned char>(first[0]) >= 0x80) || breaksALine(first)) {
    return kDefaultDecimalSeparator;
  }
  return std::string(first);
}

std::string readDecimalSeparator() {
  const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t{});
  if (numeric == locale_t{}) return kDefaultDecimalSeparator;
  const char* point = nl_langinfo_l(RADIXCHAR, numeric);
  std::string separator = separatorOfDecimalPoint(point != nullptr ? point : "");
  freelocale(numeric);
  return separator;
}

}  // namespace calc
