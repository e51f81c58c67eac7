// Exact values of extended numbers, for the targets that hold results to exact arithmetic.
#pragma once

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "calc/extended.h"
#include "tests/reference/reference_factors.h"

namespace fuzz {

// The finite extended value v as an exact rational.
inline mpq_class exactValue(calc::Extended v) {
  if (v == 0) return 0;
  int e;
  const calc::Extended m = std::frexp(v, &e);  // |m| in [0.5, 1)
  const auto significand = static_cast<std::uint64_t>(std::ldexp(std::fabs(m), 64));
  mpq_class q(mpz_class(std::to_string(significand), 10));
  mpz_class p = 1;
  const int shift = e - 64;
  mpz_mul_2exp(p.get_mpz_t(), p.get_mpz_t(), static_cast<mp_bitcnt_t>(shift < 0 ? -shift : shift));
  q = shift < 0 ? mpq_class(q / p) : mpq_class(q * p);
  return m < 0 ? mpq_class(-q) : q;
}

// The value of a decimal text "-123.45" or "1.5E7" written with the separator sep.
inline mpq_class decimalValue(std::string_view text, std::string_view sep) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  long exponent = 0;
  if (const auto at = text.find('E'); at != std::string_view::npos) {
    exponent = std::stol(std::string(text.substr(at + 1)));
    text = text.substr(0, at);
  }
  std::string digits(text);
  if (const auto at = digits.find(sep); at != std::string::npos) {
    exponent -= static_cast<long>(digits.size() - at - sep.size());
    digits.erase(at, sep.size());
  }
  mpq_class v{mpz_class(digits, 10)};
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(exponent < 0 ? -exponent : exponent));
  v = exponent < 0 ? mpq_class(v / p) : mpq_class(v * p);
  return negative ? mpq_class(-v) : v;
}

}  // namespace fuzz
