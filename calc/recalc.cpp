// The recalculation: N read as a 16-bit count (1 when empty) and the rate as a stored six-byte real
// (1 % when empty, "." or zero), the factors computed, the nine display and tooltip texts built.
#include "calc/recalc.h"

#include "calc/format.h"
#include "calc/parse.h"
#include "calc/short_string.h"

namespace calc {

std::int16_t periodsFromText(std::string_view nText) {
  if (nText.empty()) return 1;
  // The count is a 16-bit integer: the parse's 32-bit value wraps modulo 65536.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(parseInteger(nText)));
}

Real48 rateFromText(std::string_view rateText, std::string_view decimalSeparator) {
  if (rateText.empty() || rateText == kNoRateText) return kReal48One;
  const Real48 rate = store(parseReal(rateText, decimalSeparator));
  // The factor computation needs a nonzero rate; a zero one counts as 1 %.
  return rate.isZero() ? kReal48One : rate;
}

std::array<std::string, kFactorCount> displayTexts(const FactorSet& factors,
                                                   std::string_view decimalSeparator) {
  std::array<std::string, kFactorCount> texts;
  for (std::size_t k = 0; k < kFactorCount; ++k) {
    texts[k] =
        formatFixed(load(factors.values()[k]), kDisplayPrecision, kDisplayDigits, decimalSeparator);
  }
  return texts;
}

std::string factorTooltip(Factor f, std::string_view nText, std::string_view rateText,
                          std::string_view displayText) {
  const std::string_view name = kFactorNames[static_cast<std::size_t>(f)];
  const std::array<std::string_view, 8> pieces = {"(",  name,  ",",    rateText,
                                                  "%,", nText, ") = ", displayText};
  std::size_t bytes = 0;
  for (std::string_view piece : pieces) bytes += piece.size();
  std::string hint;
  if (bytes <= kMaxShortString) {
    // No join can reach 255 characters when all of them hold no more bytes: none cuts.
    hint.reserve(bytes);
    for (std::string_view piece : pieces) hint.append(piece);
    return hint;
  }
  // Past the limit every join is cut on its own. That is not the same as one cut at the end: a
  // text cut after a stray lead byte can take a continuation byte from a later piece into its last
  // character.
  for (std::string_view piece : pieces) hint = joinShort(hint, piece);
  return hint;
}

Recalculation recalculate(std::string_view nText, std::string_view rateText,
                          std::string_view decimalSeparator) {
  const std::int16_t n = periodsFromText(nText);
  const Real48 rate = rateFromText(rateText, decimalSeparator);
  const FactorSet factors = computeFactors(n, rate);

  Recalculation r;
  r.texts = displayTexts(factors, decimalSeparator);
  for (std::size_t k = 0; k < kFactorCount; ++k) {
    r.hints[k] = factorTooltip(static_cast<Factor>(k), nText, rateText, r.texts[k]);
  }
  return r;
}

}  // namespace calc
