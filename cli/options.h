// The command line of factors-cli.
//
//   {"10", "10"}                                          -> kSingle, N text "10", rate text "10"
//   {"--batch"}                                           -> kBatch
//   {"--batch", "--line-buffered"}                        -> kBatch, each line flushed
//   {"--table", "--rate", "10", "--periods", "1..30"}     -> kTable, periods 1 to 30, aligned
//   {"--periods=1..30", "--table", "--rate=10", "--csv"}  -> the same as CSV
//   {"--solve", "P/A", "6", "--periods", "10"}            -> kSolveRate, P/A = 6 at N = 10
//   {"--solve", "F/P", "2", "--rate", "10"}               -> kSolvePeriods, F/P = 2 at 10 %
//   {"--flows", "list.txt", "--rate", "10"}               -> kFlows, the list's worths at 10 %
//   {"--frobnicate"}                                      -> throws UsageError
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "calc/factors.h"
#include "cli/flows.h"
#include "cli/table.h"

namespace cli {

struct Command {
  enum class Kind { kSingle, kBatch, kTable, kSolveRate, kSolvePeriods, kFlows, kHelp, kVersion };
  Kind kind = Kind::kHelp;
  std::string nText;                        // kSingle and kSolveRate
  std::string rateText;                     // kSingle, kTable and kSolvePeriods
  calc::Factor factor = calc::Factor::kFP;  // kSolveRate and kSolvePeriods
  std::string valueText;                    // kSolveRate and kSolvePeriods
  PeriodRange periods{1, 1};
  TableStyle style = TableStyle::kAligned;
  bool lineBuffered = false;  // kBatch
  std::string flowsFile;      // kFlows: a path, or "-" for standard input
  FlowOptions flows;          // kFlows
};

// A command line that names no valid form; what() says what is wrong with it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The command from the arguments after the program name. Arguments that begin with "--" are
// options ("--" itself ends them), so an option value that begins with "--" is a missing value;
// every other argument, "-5" included, is an input text. Input
// texts are cut to 255 characters, as a read of a control would cut them.
Command parseCommandLine(std::span<const std::string_view> args);

// A period count as the command line reads it (FROM and TO of a range, --decimals): a whole
// decimal number from -32768 to 32767 and nothing else, or nothing.
//   parsePeriods("30") -> 30    parsePeriods("32768") -> nullopt    parsePeriods("1e2") -> nullopt
std::optional<std::int16_t> parsePeriods(std::string_view text);

// The short synopsis printed with a usage error.
std::string_view usageText();

// The full text of --help.
std::string_view helpText();

}  // namespace cli
