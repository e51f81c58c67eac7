// The fixed-point format of any six bytes, at any precision and number of digits: the text has
// the documented shape and length and lies within its last digit of the value; at the window's
// precision 6 and digits 5 a fixed text is the exact value rounded half away from zero.
#include <algorithm>
#include <cstdint>
#include <string>

#include "calc/format.h"
#include "calc/real48.h"
#include "fuzz/exact.h"
#include "fuzz/fuzz_support.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitRun(std::string_view s, std::size_t from) {
  std::size_t k = from;
  while (k < s.size() && isDigit(s[k])) ++k;
  return k - from;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  calc::Real48::Bytes bytes;
  for (auto& b : bytes) b = in.byte();
  const auto precisionIn = static_cast<std::int16_t>(in.byte() | in.byte() << 8);
  const auto digitsIn = static_cast<std::int16_t>(in.byte() | in.byte() << 8);
  // A digit as separator would make the text unreadable, for us as for anyone.
  std::string_view sep = fuzz::separator(in.byte());
  if (isDigit(sep.front())) sep = ".";
  const std::uint8_t flags = in.byte();

  const calc::Extended v = calc::load(calc::Real48::fromBytes(bytes));
  std::string text;
  fuzz::keepsFpState(flags, fuzz::Inexact::kKept,
                     [&] { text = calc::formatFixed(v, precisionIn, digitsIn, sep); });

  const int p = std::clamp<int>(precisionIn, 2, 18);
  const int d = std::clamp<int>(digitsIn, 0, 18);
  const std::string detail = text + " P=" + std::to_string(precisionIn) +
                             " D=" + std::to_string(digitsIn) + " sep=" + std::string(sep);

  std::string_view s = text;
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  fuzz::check(!negative || v < 0, "minus sign on a value that is not negative", detail);
  const std::size_t lead = digitRun(s, 0);
  fuzz::check(lead >= 1, "text does not start with a digit", detail);
  const bool scientific = s.find('E') != std::string_view::npos;
  if (scientific) {
    // d[sep ddd]E<exponent>: one digit before the separator, at most P - 1 after, never a
    // trailing zero; the exponent is at least P, without sign or leading zeros.
    fuzz::check(lead == 1 && s[0] != '0', "scientific text does not start with one digit", detail);
    std::size_t k = 1;
    if (s.substr(k, sep.size()) == sep && s.substr(k, 1) != "E") {
      k += sep.size();
      const std::size_t frac = digitRun(s, k);
      fuzz::check(frac >= 1 && static_cast<int>(frac) <= p - 1 && s[k + frac - 1] != '0',
                  "scientific fraction has a bad length or a trailing zero", detail);
      k += frac;
    }
    fuzz::check(s.substr(k, 1) == "E", "scientific text lacks its E", detail);
    ++k;
    const std::size_t exp = digitRun(s, k);
    fuzz::check(exp >= 1 && k + exp == s.size() && (s[k] != '0' || exp == 1),
                "scientific exponent is not a plain number", detail);
    fuzz::check(std::stoi(std::string(s.substr(k))) >= p, "scientific exponent below precision",
                detail);
  } else {
    // [-]integer[sep exactly D digits]: at most P integer digits, no leading zero.
    fuzz::check(static_cast<int>(lead) <= p, "fixed text has more integer digits than P", detail);
    fuzz::check(lead == 1 || s[0] != '0', "fixed text has a leading zero", detail);
    if (d > 0) {
      fuzz::check(s.substr(lead, sep.size()) == sep, "fixed text lacks its separator", detail);
      const std::size_t frac = digitRun(s, lead + sep.size());
      fuzz::check(static_cast<int>(frac) == d && lead + sep.size() + frac == s.size(),
                  "fixed text has not exactly D decimals", detail);
    } else {
      fuzz::check(lead == s.size(), "fixed text with no decimals has more", detail);
    }
  }

  fuzz::check(!negative || fuzz::exactDecimal(text, sep) != 0, "minus sign on a zero text", detail);

  // Within half a unit of the last digit kept, with room for the 18-digit intermediate, which is
  // itself rounded (to within a unit of its last digit, at most |v| x 10^-17).
  const mpq_class exact = fuzz::exactValue(v);
  const mpq_class shown = fuzz::exactDecimal(text, sep);
  mpq_class unit = 1;
  if (scientific) {
    // K = P digits are kept; the last has the place 10^(E - P), with E - 1 the exponent written.
    const long exponent = std::stol(text.substr(text.find('E') + 1)) + 1 - p;
    for (long k = 0; k < exponent; ++k) unit *= 10;
  } else {
    // K = min(E + D, P) digits are kept, the last at 10^max(-D, E - P); E is the count of integer
    // digits, or at most 0 when the integer part is "0".
    const long e = lead == 1 && s[0] == '0' ? 0 : static_cast<long>(lead);
    const long place = std::max<long>(-d, e - p);
    for (long k = 0; k < place; ++k) unit *= 10;
    for (long k = place; k < 0; ++k) unit /= 10;
  }
  mpq_class slack = abs(exact);
  for (int k = 0; k < 17; ++k) slack /= 10;
  fuzz::check(abs(shown - exact) <= unit / 2 + slack,
              "text is further from the value than its last digit allows", detail);

  if (p == 6 && d == 5 && !scientific && exact != 0) {
    // The window's case: the exact value rounded half away from zero at the last digit kept,
    // 10^max(-5, E - 6) for the decimal exponent E of the value (10^(E-1) <= |v| < 10^E).
    long e = 0;
    mpq_class power = 1;  // 10^e
    const mpq_class magnitude = abs(exact);
    while (magnitude >= power) power *= 10, ++e;
    while (magnitude < power / 10) power /= 10, --e;
    const long place = std::max<long>(-5, e - 6);
    mpq_class step = 1;
    for (long k = 0; k < place; ++k) step *= 10;
    for (long k = place; k < 0; ++k) step /= 10;
    const mpq_class scaled = magnitude / step + mpq_class(1, 2);
    const mpz_class rounded = scaled.get_num() / scaled.get_den();
    mpq_class want = mpq_class(rounded) * step;
    if (exact < 0) want = -want;
    fuzz::check(shown == want, "window text is not the value rounded half away from zero", detail);
  }
  return 0;
}
