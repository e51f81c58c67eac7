// The solve forms of factors-cli: the rate or the number of periods at which a factor takes a
// value.
//
//   writeRate(out, Factor::kPA, "6", "10", ".") writes
//     10.5579816049
//     (P/A,10.5579816049%,10) = 6.00000
//   writePeriods(out, Factor::kFP, "2", "10", ".") writes
//     8
//     (F/P,10%,7) = 1.94872
//     (F/P,10%,8) = 2.14359
#pragma once

#include <iosfwd>
#include <string_view>

#include "calc/errors.h"
#include "calc/factors.h"

namespace cli {

// No rate or number of periods gives the value; the message says why.
class NoSolution : public calc::Exception {
 public:
  using calc::Exception::Exception;
  const char* className() const noexcept override { return "NoSolution"; }
};

// The rate at which f at the N of nText comes nearest the value of valueText, as calc::solveRate
// promises it: its shortest rate text, then the tooltip text at that rate, then "not unique" when
// the answer is not unique.
// Raises the parses' errors, or NoSolution. The tooltips repeat an input text as typed; with
// forTerminal their control characters are written as escapes.
void writeRate(std::ostream& out, calc::Factor f, std::string_view valueText,
               std::string_view nText, std::string_view decimalSeparator, bool forTerminal);

// The smallest N at which f at the rate of rateText reaches the value of valueText: N, then the
// tooltip texts of the N before it (when there is one with results) and of N. Raises the parses'
// errors, or NoSolution.
void writePeriods(std::ostream& out, calc::Factor f, std::string_view valueText,
                  std::string_view rateText, std::string_view decimalSeparator, bool forTerminal);

}  // namespace cli
