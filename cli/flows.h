// The cash-flow form of factors-cli: worths, rates of return and paybacks of a list of amounts,
// written as the textbook writes them, or as CSV rows for scripts.
//
//   writeFlows(out, "-10000\n3000*5\n2000\n", {.rateText = "10"}, ".") writes, first,
//     PW(10%) = -10000 + 3000 (P/A,10%,5) + 2000 (P/F,10%,6)
//             = -10000 + 3000 x 3.79079 + 2000 x 0.56447
//             = 2501.31
//   and with .csv = true the rows "PW,2501.3068...", "FW,...", ..., "payback,4", ...
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "calc/flows.h"

namespace cli {

// Money in the fixed-point format with this precision, and the decimals of --decimals with their
// range.
inline constexpr int kMoneyPrecision = 12;
inline constexpr int kDefaultMoneyDecimals = 2;
inline constexpr int kMaxMoneyDecimals = 18;

struct FlowOptions {
  std::optional<std::string> rateText;      // --rate R: the worths and the discounted payback
  std::optional<std::string> errText;       // --err E
  std::optional<std::string> financeText;   // --mirr F R: the finance rate
  std::optional<std::string> reinvestText;  // --mirr F R: the reinvestment rate
  int decimals = kDefaultMoneyDecimals;     // 0 to kMaxMoneyDecimals
  bool csv = false;
};

// The whole output of --flows for a list given as text, every figure computed before anything is
// written. Raises the errors that factors-cli reports, with the same messages: a bad entry (its
// line named), a bad rate text, an empty list, a failing computation. With forTerminal, control
// characters of the texts it repeats are written as escapes.
void writeFlows(std::ostream& out, std::string_view listText, const FlowOptions& options,
                std::string_view decimalSeparator, bool forTerminal = false);

// The same for a list read from a stream, line by line, in memory bounded by the longest line
// the reader accepts. A failed read raises InputError (cli/batch.h).
void writeFlows(std::ostream& out, std::istream& list, const FlowOptions& options,
                std::string_view decimalSeparator, bool forTerminal = false);

// The rates of the options read as the rate field reads them, then the analysis written.
void writeFlows(std::ostream& out, const calc::FlowList& list, const FlowOptions& options,
                std::string_view decimalSeparator, bool forTerminal = false);

}  // namespace cli
