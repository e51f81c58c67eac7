// The integer and real text parses.
//
//   parseInteger("$FFFFFFFF")     -> -1
//   parseInteger("10 ")           -> throws EConvertError("'10 ' is not a valid integer value")
//   parseReal("  -2.5e1  ", ".")  -> -25
//   parseReal("1,5", ".")         -> throws EConvertError("'1,5' is not a valid floating point value")
//
// Both parses follow fixed rules rather than the C library's, because their results (the value,
// and which texts fail) are part of the calculator's behaviour: the real parse gathers digits into
// an extended mantissa, one rounded step per digit, and scales it by scalePow10 (calc/pow10.h).
// Only space (code 32) is skipped, no thousands separator is accepted, and the decimal separator is
// a parameter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calc/extended.h"

namespace calc {

// The real parse reads only the first 63 characters of its text; the rest is never looked at.
inline constexpr std::size_t kRealParseWindow = 63;

// The exponent of a real text is read until it reaches this value, so at most "4999" is read and
// a further digit is left over and fails.
inline constexpr int kExponentReadLimit = 500;

// Spaces, one "+" or "-", then decimal digits to the end, or "$" and hexadecimal digits to the end.
// A decimal value must fit in 32 signed bits; a hexadecimal one in 32 bits, read as two's
// complement ("$80000000" -> -2147483648, "-$FFFFFFFF" -> 1). Raises EConvertError quoting the
// text as passed in.
std::int32_t parseInteger(std::string_view text);

// Spaces, one "+" or "-", digits, optionally the decimal separator and digits (at least one digit
// or the separator), optionally "E" or "e" with a sign and digits, then spaces to the end of the
// first kRealParseWindow characters. "-." is a negative zero, "1e" is 1, and a value below the
// extended range becomes a denormal or zero. Raises EConvertError quoting the whole text when the
// syntax breaks or the value overflows. The caller's floating-point environment (control word,
// rounding, flags) is the same after the call as before it, whether the parse succeeds or not.
//
// decimalSeparator is one UTF-8 character; an empty separator matches nothing.
Extended parseReal(std::string_view text, std::string_view decimalSeparator);

}  // namespace calc
