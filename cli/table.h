// The table form of factors-cli: the nine display texts for a run of period counts at one rate.
//
//   writeTable(out, "10", {10, 10}, TableStyle::kCsv, ".") writes
//     N,F/P,P/F,A/P,P/A,A/F,F/A,P/G,A/G,F/G
//     10,2.59374,0.38554,0.16275,6.14457,0.06275,15.93740,22.89130,3.72546,59.37420
//   and the row of N = 0, whose recalculation fails, is
//     0,Floating point division by zero,,,,,,,,
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace cli {

enum class TableStyle {
  kAligned,  // columns padded with spaces, for reading
  kCsv,      // comma-separated, fields quoted where they need it
};

// Period counts from `from` to `to`, both included (from <= to). N is a 16-bit count, so a range
// has at most 65536 rows.
struct PeriodRange {
  std::int16_t from;
  std::int16_t to;
};

// Writes a header of the factor names and one row per N: N and its nine display texts, or, for an
// N whose recalculation fails, N and the error message in place of the values. Every row is what
// the recalculation of its N text and the rate text gives. The rate text is read first: when it
// cannot be read, its error is raised before anything is written. Stops at the first row after a
// write to `out` has failed; the caller sees the stream's state.
void writeTable(std::ostream& out, std::string_view rateText, PeriodRange periods, TableStyle style,
                std::string_view decimalSeparator);

}  // namespace cli
