// The real text parse: a value or EConvertError quoting the whole text; the sign it reads; the
// nearest extended value for every plain decimal short enough to be exact on the way.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "calc/parse.h"
#include "calc/short_string.h"
#include "fuzz/exact.h"
#include "fuzz/fuzz_support.h"

namespace {

// The value of [spaces][sign]digits[separator digits][spaces] with at most 19 digits in all, as an
// exact rational with its sign; nullopt for any other text. The parse must give the extended
// value nearest to it, because every step before the final scaling is exact for such a text.
struct Plain {
  mpq_class value;
  bool negative;
};
std::optional<Plain> plainDecimal(std::string_view s, std::string_view sep) {
  s = s.substr(0, calc::cutToChars(s, calc::kRealParseWindow).size());
  std::size_t k = 0;
  while (k < s.size() && s[k] == ' ') ++k;
  bool negative = false;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
  std::string digits;
  int fraction = 0;
  bool seenSep = false;
  for (; k < s.size(); ++k) {
    if (s[k] >= '0' && s[k] <= '9') {
      digits += s[k];
      if (seenSep) ++fraction;
    } else if (!seenSep && s.substr(k, sep.size()) == sep) {
      seenSep = true;
      k += sep.size() - 1;
    } else {
      break;
    }
  }
  while (k < s.size() && s[k] == ' ') ++k;
  if (k != s.size() || digits.empty() || digits.size() > 19) return std::nullopt;
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(fraction));
  mpq_class value(mpz_class(digits, 10), scale);
  value.canonicalize();
  return Plain{value, negative};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.byte();
  const std::string_view sep = fuzz::separator(in.byte());
  const std::string text(in.rest());
  std::optional<calc::Extended> got;
  try {
    fuzz::keepsFpState(flags, fuzz::Inexact::kKept, [&] { got = calc::parseReal(text, sep); });
  } catch (const calc::EConvertError& e) {
    const std::string expected =
        calc::shortString(fuzz::quoted("'", text, "' is not a valid floating point value"));
    fuzz::check(e.message() == expected, "real parse message does not quote the whole text", text);
  }
  const auto plain = plainDecimal(text, sep);
  if (plain) fuzz::check(got.has_value(), "real parse rejects a plain decimal", text);
  if (!got) return 0;
  fuzz::check(std::isfinite(*got), "real parse gives an infinity or a NaN", text);
  if (plain) {
    fuzz::check(std::signbit(*got) == plain->negative, "real parse loses the sign", text);
    const mpq_class nearest = reference::roundToExtended(plain->value).exact();
    fuzz::check(fuzz::exactValue(std::fabs(*got)) == nearest,
                "real parse does not give the nearest extended value", text);
  }
  return 0;
}
