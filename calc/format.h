// The decimal conversion, the fixed-point format and the shortest text.
//
//   formatFixed(2.59374246011L, 6, 5, ".")  -> "2.59374"
//   formatFixed(1234567.89L, 6, 5, ",")     -> "1,23457E6"
//   shortestText(store(10.5L), ".")          -> "10.5"
//
// The conversion scales the value by a power of ten to an 18-digit integer, rounded to nearest
// with ties to even, and then rounds those digits half away from zero to the digits wanted. The
// text is fixed notation with exactly `digits` decimals, or scientific notation once the value has
// more integer digits than the precision allows. No thousands separator is written; the decimal
// separator is a parameter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calc/extended.h"
#include "calc/real48.h"

namespace calc {

// The decimal conversion works with this many significant digits before it rounds.
inline constexpr int kConversionDigits = 18;

// The precision (the most significant digits a text carries) is held in this range.
inline constexpr int kMinPrecision = 2;
inline constexpr int kMaxPrecision = 18;

// The fixed text has from 0 to this many decimals.
inline constexpr int kMaxFixedDigits = 18;

// A value as 0.d1d2d3... x 10^exponent. digits has at most kConversionDigits characters "0" to
// "9" and never ends in "0"; zero is {0, false, ""}, whatever the sign it had.
struct DecimalForm {
  std::int16_t exponent;
  bool negative;
  std::string digits;

  friend bool operator==(const DecimalForm&, const DecimalForm&) = default;
};

// The digits 0.d1d2...dk x 10^exponent one unit up in their last place; a digit that becomes ten
// is dropped, as it would be as a trailing zero:
//
//   digits "129", exponent 2  -> "13", 2
//   digits "99", exponent 2   -> "1", 3
void addOneInLastPlace(std::string& digits, int& exponent);

// The finite value v with its digits rounded half away from zero after `decimals` places behind
// the point, and to at most `precision` significant digits (held to kMinPrecision..kMaxPrecision).
//
//   toDecimal(1.015625L, 6, 5)  -> {1, false, "101563"}
//   toDecimal(-1e-10L, 6, 5)    -> {0, false, ""}
//
// Runs in the default floating-point environment; the caller's is the same afterwards. v must be
// finite.
DecimalForm toDecimal(Extended v, int precision, int decimals);

// v as text: fixed notation with exactly `digits` decimals (held to 0..kMaxFixedDigits) while the
// value has at most `precision` integer digits, else scientific notation with "E" and the decimal
// exponent, such as "1.70141E38". Never fails; an infinity is written "Inf" or "-Inf" and a
// not-a-number "NaN".
std::string formatFixed(Extended v, int precision, int digits, std::string_view decimalSeparator);

// The shortest decimal text, with the decimal separator, that the real text parse reads back to
// `value` once stored: the fewest significant digits (of two texts with as few, the one nearer the
// value), in fixed notation or, when that is shorter, with "E" and the exponent as the fixed-point
// format writes it. Fourteen digits always suffice for 40 bits.
//
//   shortestText(store(0.1L), ".")    -> "0.1"
//   shortestText(store(1e-10L), ",")  -> "1E-10"
//   shortestText(Real48{}, ".")       -> "0"
std::string shortestText(Real48 value, std::string_view decimalSeparator);

}  // namespace calc
