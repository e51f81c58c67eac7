// The integer and real text parses: the syntax, the digit gathering and the overflow check.
#include "calc/parse.h"

#include "calc/errors.h"
#include "calc/pow10.h"
#include "calc/short_string.h"

namespace calc {
namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

[[noreturn]] void failInteger(std::string_view text) {
  throw EConvertError(fmtStr(Msg::kInvalidInteger, text));
}

// The syntax and the arithmetic of the real parse, on the already cut window. False when the
// syntax breaks; an overflow is left to the caller to find in the flags.
bool readReal(std::string_view s, std::string_view separator, Extended& result) {
  std::size_t pos = 0;
  const std::size_t end = s.size();
  while (pos < end && s[pos] == ' ') ++pos;

  bool negative = false;
  if (pos < end && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';

  Extended mantissa = 0;
  bool consumed = false;
  while (pos < end && isDigit(s[pos])) {
    mantissa = mantissa * 10 + static_cast<Extended>(s[pos++] - '0');
    consumed = true;
  }
  int fractionDigits = 0;
  if (!separator.empty() && pos < end && charLength(s, pos) == separator.size() &&
      s.compare(pos, separator.size(), separator) == 0) {
    pos += separator.size();
    consumed = true;
    while (pos < end && isDigit(s[pos])) {
      mantissa = mantissa * 10 + static_cast<Extended>(s[pos++] - '0');
      ++fractionDigits;
    }
  }
  if (!consumed) return false;

  int exponent = 0;
  if (pos < end && (s[pos] == 'E' || s[pos] == 'e')) {
    ++pos;
    bool negativeExponent = false;
    if (pos < end && (s[pos] == '+' || s[pos] == '-')) negativeExponent = s[pos++] == '-';
    while (pos < end && isDigit(s[pos]) && exponent < kExponentReadLimit) {
      exponent = exponent * 10 + (s[pos++] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }

  while (pos < end && s[pos] == ' ') ++pos;
  if (pos != end) return false;

  Extended value = scalePow10(mantissa, exponent - fractionDigits);
  if (negative) value = -value;
  settle(value);  // computed before the caller reads the overflow flag
  result = value;
  return true;
}

}  // namespace

std::int32_t parseInteger(std::string_view text) {
  std::size_t pos = 0;
  const std::size_t end = text.size();
  while (pos < end && text[pos] == ' ') ++pos;
  if (pos == end) failInteger(text);

  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') {
    negative = text[pos++] == '-';
    if (pos == end) failInteger(text);
  }

  if (text[pos] == '$') {
    if (++pos == end) failInteger(text);
    std::uint32_t value = 0;
    for (; pos < end; ++pos) {
      const int digit = hexDigit(text[pos]);
      if (digit < 0 || (value >> 28) != 0) failInteger(text);
      value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }

  // The gathering stops at 2^28 before a multiplication, which only texts out of range reach, so
  // the value never leaves 32 unsigned bits.
  std::uint32_t value = 0;
  for (; pos < end; ++pos) {
    if (!isDigit(text[pos]) || value >= (1u << 28)) failInteger(text);
    value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
  }
  if (value > (negative ? 2147483648u : 2147483647u)) failInteger(text);
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

Extended parseReal(std::string_view text, std::string_view decimalSeparator) {
  Extended value = 0;
  bool ok;
  {
    // The parse must neither report through the caller's environment nor depend on it: it runs
    // in the default one (64-bit significand, round to nearest, all exceptions masked) and finds
    // an overflow from the flag at its end.
    FpEnvGuard guard;
    ok = readReal(cutToChars(text, kRealParseWindow), decimalSeparator, value) &&
         !FpEnvGuard::overflowed();
  }
  if (!ok) throw EConvertError(fmtStr(Msg::kInvalidFloat, text));
  return value;
}

}  // namespace calc
