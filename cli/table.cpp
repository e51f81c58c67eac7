// The table form: one row of nine display texts per period count, aligned or as CSV.
#include "cli/table.h"

#include <ostream>
#include <string>
#include <vector>

#include "calc/errors.h"
#include "calc/factors.h"
#include "calc/recalc.h"
#include "calc/short_string.h"

namespace cli {
namespace {

// Wide enough for every display text ("-123457.00000") and for "-32768".
constexpr std::size_t kValueWidth = 13;
constexpr std::size_t kPeriodsWidth = 6;
constexpr std::string_view kColumnGap = " ";

void writePadded(std::ostream& out, std::string_view text, std::size_t width) {
  const std::size_t chars = calc::charCount(text);
  for (std::size_t k = chars; k < width; ++k) out << ' ';
  out << text;
}

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break
// (a display text holds a comma when that is the decimal separator).
void writeCsvField(std::ostream& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out << text;
    return;
  }
  out << '"';
  for (char c : text) {
    if (c == '"') out << '"';
    out << c;
  }
  out << '"';
}

void writeRow(std::ostream& out, TableStyle style, std::string_view periods,
              const std::vector<std::string_view>& cells) {
  if (style == TableStyle::kCsv) {
    writeCsvField(out, periods);
    for (std::string_view cell : cells) {
      out << ',';
      writeCsvField(out, cell);
    }
  } else {
    writePadded(out, periods, kPeriodsWidth);
    for (std::string_view cell : cells) {
      out << kColumnGap;
      writePadded(out, cell, kValueWidth);
    }
  }
  out << '\n';
}

}  // namespace

void writeTable(std::ostream& out, std::string_view rateText, PeriodRange periods, TableStyle style,
                std::string_view decimalSeparator) {
  const calc::Real48 rate = calc::rateFromText(rateText, decimalSeparator);
  // The rows walk N upward and carry the compounding loop from each N to the next: the loop's
  // values after N steps are those after N - 1 steps and one step more, so every row is still the
  // single computation of its N, and the table costs its largest N in steps, not the sum of all.
  calc::Compounding loop(rate);
  writeRow(out, style, "N", {calc::kFactorNames.begin(), calc::kFactorNames.end()});
  // Output that can no longer be written ends the table.
  for (int n = periods.from; n <= periods.to && out; ++n) {
    const std::string nText = std::to_string(n);
    try {
      loop.advanceTo(static_cast<std::int16_t>(n));
      const auto texts = calc::displayTexts(loop.factors(), decimalSeparator);
      writeRow(out, style, nText, {texts.begin(), texts.end()});
    } catch (const calc::Exception& e) {
      if (style == TableStyle::kCsv) {
        // The message stands in the first value column; the row keeps its ten columns.
        writeRow(out, style, nText, {e.message(), "", "", "", "", "", "", "", ""});
      } else {
        writePadded(out, nText, kPeriodsWidth);
        out << kColumnGap << e.message() << '\n';
      }
    }
  }
}

}  // namespace cli
