// The decimal separator of the user's locale, read once at start-up.
//
//   LC_ALL=de_DE.UTF-8  readDecimalSeparator() -> ","
//   LC_ALL=C            readDecimalSeparator() -> "."
//
// The value is handed to the parse and the format as a parameter; nothing here is kept.
#pragma once

#include <string>
#include <string_view>

namespace calc {

// The separator used when the locale gives none or cannot be opened.
inline constexpr char kDefaultDecimalSeparator[] = ".";

// The separator that a locale's decimal point gives: its first character, or "." when it is
// empty, its first character is not a UTF-8 character, or it is a control character (C0, DEL,
// C1), U+2028 or U+2029, which would break a line of text.
//
//   separatorOfDecimalPoint(",")          -> ","
//   separatorOfDecimalPoint("\xD9\xAB")   -> "\xD9\xAB"   (U+066B)
//   separatorOfDecimalPoint("\t")         -> "."
std::string separatorOfDecimalPoint(std::string_view decimalPoint);

// The separator of the LC_NUMERIC decimal point of the locale that the environment names
// (LC_ALL, LC_NUMERIC, LANG), or "." when that locale cannot be opened. Opens the locale on its
// own, so the process's global locale stays as it is. The desktop program and factors-cli call it
// once at start-up.
std::string readDecimalSeparator();

}  // namespace calc
