// The shortest decimal text that reads back to a six-byte real.
#include <string>

#include "calc/format.h"
#include "calc/parse.h"
#include "calc/pow10.h"

namespace calc {
namespace {

// A decimal text for digits d1d2... with the value 0.d1d2... x 10^exponent.
std::string decimalText(bool negative, const std::string& digits, int exponent,
                        std::string_view separator) {
  std::string fixed;
  if (exponent <= 0) {
    fixed.append("0").append(separator).append(static_cast<std::size_t>(-exponent), '0');
    fixed += digits;
  } else if (static_cast<std::size_t>(exponent) < digits.size()) {
    fixed.append(digits, 0, static_cast<std::size_t>(exponent)).append(separator);
    fixed.append(digits, static_cast<std::size_t>(exponent));
  } else {
    fixed = digits;
    fixed.append(static_cast<std::size_t>(exponent) - digits.size(), '0');
  }
  std::string scientific(1, digits.front());
  if (digits.size() > 1) scientific.append(separator).append(digits, 1);
  scientific.append("E").append(std::to_string(exponent - 1));
  return (negative ? "-" : "") + (scientific.size() < fixed.size() ? scientific : fixed);
}

}  // namespace

std::string shortestText(Real48 value, std::string_view decimalSeparator) {
  // The decimal form of zero has no digits to count; one digit is its shortest text.
  if (value.isZero()) return "0";
  const Extended x = load(value);
  const DecimalForm all = toDecimal(x, kConversionDigits, kMaxPow10);
  auto readsAs = [&](const std::string& text) {
    try {
      return store(parseReal(text, decimalSeparator)) == value;
    } catch (const EOverflow&) {
      return false;  // a last digit rounded up beyond the largest six-byte real
    }
  };
  for (std::size_t p = 1; p <= all.digits.size(); ++p) {
    // The p-digit decimals on either side of the value: the digits cut after p, and one more in
    // the last place. The nearer one that reads back wins.
    std::string down = all.digits.substr(0, p);
    std::string up = down;
    int upExponent = all.exponent;
    addOneInLastPlace(up, upExponent);
    while (down.back() == '0') down.pop_back();
    const bool roundsUp = p < all.digits.size() && all.digits[p] >= '5';
    const std::string first = roundsUp
                                  ? decimalText(all.negative, up, upExponent, decimalSeparator)
                                  : decimalText(all.negative, down, all.exponent, decimalSeparator);
    const std::string second = roundsUp
                                   ? decimalText(all.negative, down, all.exponent, decimalSeparator)
                                   : decimalText(all.negative, up, upExponent, decimalSeparator);
    if (readsAs(first)) return first;
    if (p < all.digits.size() && readsAs(second)) return second;
  }
  // Eighteen digits always read back; the loop has returned by then.
  return decimalText(all.negative, all.digits, all.exponent, decimalSeparator);
}

}  // namespace calc
