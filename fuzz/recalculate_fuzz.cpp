// The recalculation of two arbitrary texts: nine window texts and nine tooltips of at most 255
// characters, each tooltip the join of its parts; or one of the error kinds with its own message.
#include <cstdint>
#include <string>

#include "calc/recalc.h"
#include "calc/short_string.h"
#include "fuzz/fuzz_support.h"

namespace {

bool allDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isWindowText(std::string_view t, std::string_view sep) {
  // "[-]ddd<sep>ddddd" (read from its end, so that any separator will do) or "[-]d[<sep>d...]E<n>";
  // thirteen characters at most.
  if (calc::charCount(t) > 13 || t.empty()) return false;
  if (t.front() == '-') t.remove_prefix(1);
  if (const auto e = t.rfind('E'); e != std::string_view::npos) {
    return allDigits(t.substr(e + 1)) && e >= 1 && allDigits(t.substr(0, 1));
  }
  if (t.size() < 5 + sep.size() + 1) return false;
  const std::size_t fracAt = t.size() - 5;
  return allDigits(t.substr(fracAt)) && t.substr(fracAt - sep.size(), sep.size()) == sep &&
         allDigits(t.substr(0, fracAt - sep.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.byte();
  const std::string_view sep = fuzz::separator(in.byte());
  const std::string nText(in.field(300));
  const std::string rateText(in.field(300));
  const std::string detail = "N [" + nText + "] rate [" + rateText + "]";

  calc::Recalculation r;
  try {
    fuzz::keepsFpState(flags, fuzz::Inexact::kMayBeRaised,
                       [&] { r = calc::recalculate(nText, rateText, sep); });
  } catch (const calc::EConvertError& e) {
    // The N text is read first; either message quotes its text as read (at most 255 characters).
    const std::string forN = calc::shortString(
        fuzz::quoted("'", calc::cutToChars(nText, 255), "' is not a valid integer value"));
    const std::string forRate = calc::shortString(fuzz::quoted(
        "'", calc::cutToChars(rateText, 255), "' is not a valid floating point value"));
    fuzz::check(e.message() == forN || e.message() == forRate,
                "conversion error does not quote an input", detail + " -> " + e.message());
    return 0;
  } catch (const calc::EZeroDivide& e) {
    fuzz::check(e.message() == "Floating point division by zero", "EZeroDivide message", detail);
    return 0;
  } catch (const calc::EInvalidOp& e) {
    fuzz::check(e.message() == "Invalid floating point operation", "EInvalidOp message", detail);
    return 0;
  } catch (const calc::EOverflow& e) {
    fuzz::check(e.message() == "Floating point overflow", "EOverflow message", detail);
    return 0;
  }
  for (std::size_t k = 0; k < calc::kFactorCount; ++k) {
    const std::string& text = r.texts[k];
    const std::string& hint = r.hints[k];
    fuzz::check(isWindowText(text, sep), "window text has the wrong shape", detail + " -> " + text);
    fuzz::check(calc::charCount(hint) <= calc::kMaxShortString, "tooltip longer than 255", detail);
    std::string whole = "(" + std::string(calc::kFactorNames[k]) + ",";
    whole.append(calc::cutToChars(rateText, 255)).append("%,");
    whole.append(calc::cutToChars(nText, 255)).append(") = ").append(text);
    fuzz::check(hint == calc::shortString(whole), "tooltip is not the join of its parts",
                detail + " -> " + hint);
  }
  return 0;
}
