// The decimal conversion (a value to 18 digits, then rounded) and the fixed-point text.
#include "calc/format.h"

#include <algorithm>
#include <cstdint>

#include "calc/pow10.h"

namespace calc {
namespace {

constexpr Extended kTen17 = 1e17L;
constexpr Extended kTen18 = 1e18L;

DecimalForm zeroForm() { return {0, false, {}}; }

// The first estimate of the decimal exponent of a value whose binary exponent is e:
// floor(e x 19728 / 65536) + 1, where 19728 / 65536 lies just below log10(2).
constexpr int estimateExponent(int e) { return ((e * 19728) >> 16) + 1; }

static_assert(estimateExponent(0) == 1 && estimateExponent(3) == 1 && estimateExponent(4) == 2);
static_assert(estimateExponent(-1) == 0 && estimateExponent(-128) == -38);

}  // namespace

void addOneInLastPlace(std::string& digits, int& exponent) {
  while (!digits.empty() && digits.back() == '9') digits.pop_back();
  if (digits.empty()) {
    digits.assign(1, '1');
    ++exponent;
  } else {
    ++digits.back();
  }
}

DecimalForm toDecimal(Extended v, int precision, int decimals) {
  if (v == 0) return zeroForm();
  const Extended magnitude = fabs(v);
  int exponent = estimateExponent(ilogb(magnitude));

  std::uint64_t scaled;
  {
    // Ties to even on a 64-bit significand decide the last digit of some texts, so the scaling
    // and the integer rounding run in the default environment, whatever the caller's is.
    FpEnvGuard guard;
    Extended n = rint(scalePow10(magnitude, kConversionDigits - exponent));
    // The estimate is never too high for a six-byte value; for far smaller extended values it
    // can be, and one more step down gives them 18 digits as well.
    if (n < kTen17) {
      --exponent;
      n = rint(scalePow10(magnitude, kConversionDigits - exponent));
    }
    if (n >= kTen18) {  // the estimate was one too low
      n = rint(divide(n, 10));
      ++exponent;
    }
    // Only an extended value within a few units of its 19th digit below a power of ten rounds up
    // to it here; its 18 digits are then those of that power.
    if (n >= kTen18) {
      n = kTen17;
      ++exponent;
    }
    scaled = static_cast<std::uint64_t>(n);
  }

  char all[kConversionDigits];
  for (int k = kConversionDigits - 1; k >= 0; --k, scaled /= 10) {
    all[k] = static_cast<char>('0' + scaled % 10);
  }

  precision = std::clamp(precision, kMinPrecision, kMaxPrecision);
  int keep = exponent + decimals;
  if (keep < 0) return zeroForm();
  keep = std::min(keep, precision);

  std::string digits(all, static_cast<std::size_t>(keep));
  if (keep < kConversionDigits && all[keep] >= '5') {
    addOneInLastPlace(digits, exponent);
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return zeroForm();
  return {static_cast<std::int16_t>(exponent), v < 0, std::move(digits)};
}

std::string formatFixed(Extended v, int precision, int digits, std::string_view decimalSeparator) {
  if (isnan(v)) return "NaN";
  if (isinf(v)) return v < 0 ? "-Inf" : "Inf";
  precision = std::clamp(precision, kMinPrecision, kMaxPrecision);
  digits = std::clamp(digits, 0, kMaxFixedDigits);
  const DecimalForm form = toDecimal(v, precision, digits);
  const int exponent = form.exponent;
  const std::string_view d = form.digits;

  std::string text;
  if (form.negative) text += '-';
  if (exponent > precision) {
    text += d.front();
    if (d.size() > 1) text.append(decimalSeparator).append(d.substr(1));
    text += 'E';
    text += std::to_string(exponent - 1);
    return text;
  }

  std::size_t next = 0;  // the next digit of d to write
  auto digitOrZero = [&] { return next < d.size() ? d[next++] : '0'; };
  if (exponent <= 0) {
    text += '0';
  } else {
    for (int k = 0; k < exponent; ++k) text += digitOrZero();
  }
  if (digits > 0) {
    text.append(decimalSeparator);
    const int leadingZeros = exponent < 0 ? std::min(-exponent, digits) : 0;
    text.append(static_cast<std::size_t>(leadingZeros), '0');
    for (int k = leadingZeros; k < digits; ++k) text += digitOrZero();
  }
  return text;
}

}  // namespace calc
