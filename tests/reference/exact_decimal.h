// The exact rational value of a decimal text, for the tests and fuzz targets that hold results to
// exact arithmetic:
//
//   exactDecimal("-2.5e-11")    -> -1/40000000000
//   exactDecimal("1,5E7", ",")  -> 15000000
#pragma once

#include <gmpxx.h>

#include <string>
#include <string_view>

namespace reference {

// The text is an optional sign, digits, the separator and more digits, then an optional exponent
// after "e" or "E", read in that order, so that a separator such as "e" or "-" reads as one; the
// callers' texts are of that form, so a bad one is not reported.
inline mpq_class exactDecimal(std::string_view text, std::string_view separator = ".") {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const auto digitRun = [&text] {
    std::size_t k = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
    std::string run(text.substr(0, k));
    text.remove_prefix(k);
    return run;
  };
  std::string digits = digitRun();
  long exponent = 0;
  if (text.substr(0, separator.size()) == separator) {
    text.remove_prefix(separator.size());
    const std::string fraction = digitRun();
    digits += fraction;
    exponent = -static_cast<long>(fraction.size());
  }
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    exponent += std::stol(std::string(text.substr(1)));
  }
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10,
                static_cast<unsigned long>(exponent < 0 ? -exponent : exponent));
  mpq_class v{mpz_class(digits, 10)};
  v = exponent < 0 ? mpq_class(v / scale) : mpq_class(v * scale);
  return negative ? mpq_class(-v) : v;
}

}  // namespace reference
