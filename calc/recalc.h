// The recalculation: the two input texts to the nine display texts and the nine tooltip texts.
//
//   recalculate("10", "10", ".").texts[Factor::kFP]  -> "2.59374"
//   recalculate("10", "10", ".").hints[Factor::kFP]  -> "(F/P,10%,10) = 2.59374"
//   recalculate("", "", ".")                         -> the results of N = 1 at 1 %
//   recalculate("65536", "10", ".")                  -> throws EZeroDivide (N is 0)
//
// It reads, parses and computes everything before it produces anything: when a step fails, the
// error is raised and no text at all comes out, so a window that applies the result only after the
// call keeps its previous texts. It keeps no state between calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "calc/factors.h"
#include "calc/real48.h"

namespace calc {

// What the window shows, in Factor order.
struct Recalculation {
  std::array<std::string, kFactorCount> texts;  // display texts
  std::array<std::string, kFactorCount> hints;  // tooltip texts
};

// The fixed-point format's settings for every display text: six significant digits, five
// decimals.
inline constexpr int kDisplayPrecision = 6;
inline constexpr int kDisplayDigits = 5;

// The rate text that counts as no rate, compared as it stands whatever the decimal separator.
inline constexpr std::string_view kNoRateText = ".";

// The period count of an N text: 1 when it is empty, otherwise the integer parse cut to its low 16
// bits taken as signed ("65537" -> 1, "40000" -> -25536). Raises EConvertError.
std::int16_t periodsFromText(std::string_view nText);

// The rate of a rate text as a six-byte real: 1 when the text is empty or ".", otherwise the
// stored real parse, and 1 again when that is zero (which takes in every magnitude below the
// six-byte range). Raises EConvertError, or EOverflow when the value is too large to store.
Real48 rateFromText(std::string_view rateText, std::string_view decimalSeparator);

// The display texts of a factor set, in Factor order.
std::array<std::string, kFactorCount> displayTexts(const FactorSet& factors,
                                                   std::string_view decimalSeparator);

// The tooltip of one factor: prefix, rate text, "%,", N text, ") = ", display text, joined left to
// right with every join cut to 255 characters.
std::string factorTooltip(Factor f, std::string_view nText, std::string_view rateText,
                          std::string_view displayText);

// The whole recalculation. nText and rateText are the texts as read from the two inputs (at most
// 255 characters each); the tooltips show them as they stand. N is parsed before the rate, so a bad
// N text is the error reported when both are bad. Raises the error kinds of the parses and of the
// factor computation.
Recalculation recalculate(std::string_view nText, std::string_view rateText,
                          std::string_view decimalSeparator);

}  // namespace calc
