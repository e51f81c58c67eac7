// The decimal separator of the user's locale, read once at start-up.
//
//   LC_ALL=de_DE.UTF-8  readDecimalSeparator() -> ","
//   LC_ALL=C            readDecimalSeparator() -> "."
//
// The value is handed to the parse and the format as a parameter; nothing here is kept.
#pragma once

#include <string>

namespace calc {

// The separator used when the locale gives none or cannot be opened.
inline constexpr char kDefaultDecimalSeparator[] = ".";

// The first character of the LC_NUMERIC decimal point of the locale that the environment names
// (LC_ALL, LC_NUMERIC, LANG), or "." when there is none, it is not a UTF-8 character, or it is a
// control character (C0, DEL, C1), U+2028 or U+2029, which would break a line of text. Opens the
// locale on its own, so the process's global locale stays as it is. The desktop program and
// factors-cli call it once at start-up.
std::string readDecimalSeparator();

}  // namespace calc
