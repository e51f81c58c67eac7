// Cash-flow analysis: a list of amounts at the ends of periods 0, 1, 2, ... judged as the
// textbook does, with the calculator's own factors and arithmetic.
//
//   readFlowList("-10000\n3000*5\n2000\n", ".")  -> terms -10000 at 0, 3000 at 1..5, 2000 at 6
//   presentWorth(list, store(10))                 -> 2501.31... (the six-byte value)
//   internalRates(list)                           -> one rate, proven by one sign change
//   payback(list)                                 -> 4
//
// The list, the worths, the rates of return and the paybacks are defined to the last bit: every
// factor is the one the window shows for its N and rate, every step one rounded Extended operation,
// every kept value a six-byte real. No I/O here; the command line and the page write the results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/extended.h"
#include "calc/real48.h"
#include "calc/solve.h"

namespace calc {

// The last period a list may reach, and the largest COUNT of a run.
inline constexpr int kMaxFlowPeriod = 32767;

// A longer line is refused, so that a reader of a stream needs only this much memory for a line.
inline constexpr std::size_t kMaxFlowLineBytes = std::size_t{1} << 24;

// A term of the list: a single amount at period `start` (count 1), or a run of `count` >= 2 equal
// amounts at periods start .. start + count - 1.
struct FlowTerm {
  Real48 amount;
  std::string text;  // the amount as the list writes it, blanks around it left out
  int start = 0;
  int count = 1;
};

struct FlowList {
  std::vector<FlowTerm> terms;
  int lastPeriod = 0;  // N, the period of the last amount
};

// Reads a list line by line. Each line is one entry: "AMOUNT" or "AMOUNT*COUNT" with blanks
// (space, tab, CR) around it; an empty line and one whose first non-blank character is "#" are
// skipped, and a UTF-8 byte-order mark at the very start of the list is passed over. AMOUNT is
// the real text parse of the rate field, stored; COUNT the integer parse, 1 to 32767.
//
//   addLine("3000*5")  -> a run of five, or a single amount at 0 and a run of four after it
//   addLine("abc")     -> throws EConvertError("line 1: 'abc' is not a valid floating point value")
class FlowListReader {
 public:
  explicit FlowListReader(std::string_view decimalSeparator);

  // One line without its line end. Raises EConvertError (or EOverflow for an amount too large to
  // store) naming the line; after an error the reader is of no further use.
  void addLine(std::string_view line);

  // The list read. Raises EConvertError when it holds no entry.
  FlowList finish();

 private:
  std::string separator_;
  FlowList list_;
  std::size_t line_ = 0;
  int next_ = 0;  // the period of the next amount
  bool any_ = false;
};

// A whole list given as text: lines end at "\n".
FlowList readFlowList(std::string_view text, std::string_view decimalSeparator);

// The message of a COUNT or a period outside 1 to 32767, the same for every text of that value.
std::string periodRangeMessage(std::string_view what);

// PW at `rate` percent (not zero): S := +0, then S := S + each term's value in list order (A, A x
// P/F(t), or (A x P/A(c)) x P/F(s - 1)), then store(S). Raises the error of the first factor
// computation that fails, in that order, or of the store. Only the terms whose amounts have the
// sign `only` (-1 or +1; 0 for every term) count, for the external rate's two sums.
Real48 presentWorth(const FlowList& list, Real48 rate, int only = 0);

struct Worths {
  Real48 pw, fw, aw;
};

// PW, then FW = store(load(PW) x F/P(N)) and AW = store(load(PW) x A/P(N)). Raises
// EConvertError when the list ends at period 0 (FW and AW are not defined there), or the first
// error of the computation.
Worths worths(const FlowList& list, Real48 rate);

// The first period at which the running sum of the amounts is zero or more after having been
// below zero; none when that never happens. The discounted form adds each amount x P/F(t) (the
// amount itself at period 0) and raises the error of a factor computation that fails on the way.
std::optional<int> payback(const FlowList& list);
std::optional<int> discountedPayback(const FlowList& list, Real48 rate);

// One rate of return.
struct InternalRate {
  enum class Kind {
    kCrossing,          // PW changes sign there
    kEvenMultiplicity,  // PW touches zero without changing sign
    kBeyondRange,       // at a rate where the computation gives no PW
  };
  Kind kind = Kind::kCrossing;
  Real48 rate;  // the answer; for kBeyondRange the six-byte rate nearest the root
  // The six-byte rates next below and above the answer with their PW, where it is computed: for
  // a crossing one of them has the other sign than the answer's PW (or the answer's PW is 0).
  Real48 below, above;
  std::optional<Real48> pwAt, pwBelow, pwAbove;
};

struct InternalRates {
  enum class Proof {
    kSignChanges,  // no sign change or one: Descartes' rule settles the count
    kIsolation,    // the exact root isolation
    kNotProven,    // the isolation was too costly or could not settle a root: the scan's rates
  };
  int signChanges = 0;  // of the amounts, zeros skipped
  Proof proof = Proof::kSignChanges;
  std::vector<InternalRate> rates;  // ascending
};

// Every rate above -100 % at which PW is zero, counted on the amounts' exact values.
InternalRates internalRates(const FlowList& list);

// The external rate of return: negatives discounted at financeRate, positives carried to N at
// reinvestRate (ERR when the two are one rate, MIRR otherwise). The rate at which F/P over N
// periods is FWpos / |PWneg|, found as the rate solver finds it.
struct ExternalRate {
  Real48 pwNegative, fwPositive;
  Extended ratio = 0;
  RateSolution solution;
};

// Raises EConvertError when the list ends at period 0 or has no negative amount, or the first
// error of the two sums.
ExternalRate externalRate(const FlowList& list, Real48 financeRate, Real48 reinvestRate);

}  // namespace calc
