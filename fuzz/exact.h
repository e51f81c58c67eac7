// Exact values of extended numbers and of decimal texts, for the targets that hold results to exact
// arithmetic.
#pragma once

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "calc/extended.h"
#include "tests/reference/exact_decimal.h"
#include "tests/reference/reference_factors.h"

namespace fuzz {

using reference::exactDecimal;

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

}  // namespace fuzz
