#include "calc/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

#include "calc/short_string.h"

namespace calc {

std::string readDecimalSeparator() {
  const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t{});
  if (numeric == locale_t{}) return kDefaultDecimalSeparator;
  const char* point = nl_langinfo_l(RADIXCHAR, numeric);
  std::string separator;
  if (point != nullptr && *point != '\0') {
    const std::string_view text(point);
    const std::size_t length = charLength(text, 0);
    // A lone byte above 127 belongs to a locale that is not UTF-8; texts here are UTF-8, so it
    // could never be typed or matched.
    if (length > 1 || static_cast<unsigned char>(text[0]) < 0x80)
      separator = text.substr(0, length);
  }
  freelocale(numeric);
  return separator.empty() ? std::string(kDefaultDecimalSeparator) : separator;
}

}  // namespace calc
