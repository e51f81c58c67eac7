// The integer text parse against a model of its rules: same value or same rejection, with the
// text quoted literally in the message.
#include <cstdint>
#include <optional>
#include <string>

#include "calc/parse.h"
#include "calc/short_string.h"
#include "fuzz/fuzz_support.h"

namespace {

// Optional spaces, one optional sign, then decimal digits or "$" and hexadecimal digits to the
// end; decimal in the signed 32-bit range, hexadecimal in 32 bits taken as two's complement.
std::optional<std::int32_t> model(std::string_view s) {
  std::size_t k = 0;
  while (k < s.size() && s[k] == ' ') ++k;
  if (k == s.size()) return std::nullopt;
  bool negative = false;
  if (s[k] == '+' || s[k] == '-') negative = s[k++] == '-';
  if (k == s.size()) return std::nullopt;
  std::uint64_t v = 0;
  if (s[k] == '$') {
    if (++k == s.size()) return std::nullopt;
    for (; k < s.size(); ++k) {
      const char c = s[k];
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return std::nullopt;
      v = v * 16 + static_cast<std::uint64_t>(d);
      if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - v : v);
    return static_cast<std::int32_t>(bits);
  }
  for (; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(s[k] - '0');
    if (v > 2147483648u) return std::nullopt;
  }
  if (!negative && v > 2147483647u) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(v)
                                            : static_cast<std::int64_t>(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.byte();
  const std::string text(in.rest());
  const std::optional<std::int32_t> want = model(text);
  std::optional<std::int32_t> got;
  try {
    fuzz::keepsFpState(flags, fuzz::Inexact::kKept, [&] { got = calc::parseInteger(text); });
  } catch (const calc::EConvertError& e) {
    const std::string expected =
        calc::shortString(fuzz::quoted("'", text, "' is not a valid integer value"));
    fuzz::check(e.message() == expected, "integer parse message does not quote the text", text);
    fuzz::check(calc::charCount(e.message()) <= calc::kMaxShortString, "message too long", text);
  }
  fuzz::check(got.has_value() == want.has_value(),
              "integer parse accepts what the rules reject "
              "or the other way round",
              text);
  if (got) fuzz::check(*got == *want, "integer parse gives another value", text);
  return 0;
}
