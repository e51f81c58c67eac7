// The solve forms of factors-cli: the search's answer written as text.
#include "cli/solve.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "calc/format.h"
#include "calc/parse.h"
#include "calc/recalc.h"
#include "calc/solve.h"
#include "cli/escape.h"

namespace cli {
namespace {

// Runs a search for a rate or a number of periods and writes its answer as lines of text.
// writeRate and writePeriods parse their texts, call the solver, and turn an outcome without an
// answer into a NoSolution exception before anything is written, so a failed search leaves the
// output empty. The tooltip lines are built from the values the solver returns, with no second
// computation.
std::string nameOf(calc::Factor f) {
  return std::string(calc::kFactorNames[static_cast<std::size_t>(f)]);
}

std::string displayText(calc::Real48 value, std::string_view separator) {
  return calc::formatFixed(calc::load(value), calc::kDisplayPrecision, calc::kDisplayDigits,
                           separator);
}

// The tooltip of f for the two input texts and a value, as one output line.
std::string hintLine(calc::Factor f, std::string_view nText, std::string_view rateText,
                     calc::Real48 value, std::string_view separator, bool escape) {
  const std::string hint = calc::factorTooltip(f, nText, rateText, displayText(value, separator));
  return (escape ? escapeControls(hint) : hint) + '\n';
}

// The message of a computation's error, for a no-solution message that names it.
std::string messageOf(const std::exception_ptr& failure) {
  // Rethrowing is how the stored error's text is reached. The pointer must hold an exception; one
  // that is not a calc::Exception passes on to the caller.
  try {
    std::rethrow_exception(failure);
  } catch (const calc::Exception& e) {
    return e.message();
  }
}

}  // namespace

void writeRate(std::ostream& out, calc::Factor f, std::string_view valueText,
               std::string_view nText, std::string_view decimalSeparator, bool forTerminal) {
  // N before VALUE, as the window reads N before the rate.
  const std::int32_t count = nText.empty() ? 1 : calc::parseInteger(nText);
  const calc::Extended value = calc::parseReal(valueText, decimalSeparator);
  // The window keeps N in 16 bits, so a text such as 65546 would be searched at N = 10 under its
  // own label: a count beyond those the search covers is refused as every count below 1 is.
  if (count < 1 || count > std::numeric_limits<std::int16_t>::max()) {
    throw NoSolution("No rate gives results at N = " + std::string(nText) + ": " +
                     std::string(calc::loadStr(calc::Msg::kZeroDivide)));
  }
  const auto n = static_cast<std::int16_t>(count);
  const calc::RateSolution s = calc::solveRate(f, n, value);
  const std::string question =
      nameOf(f) + " = " + std::string(valueText) + " at N = " + std::string(nText);
  switch (s.outcome) {
    case calc::SolveOutcome::kFound:
      break;
    case calc::SolveOutcome::kNotReached:
      throw NoSolution("No rate gives " + question);
    case calc::SolveOutcome::kOnlyNearZero:
      throw NoSolution("No rate gives " + question + ": only rates nearer zero than " +
                       calc::shortestText(s.resolvedFrom, decimalSeparator) +
                       "%, which the search leaves out, would");
    case calc::SolveOutcome::kFailsEverywhere:
      throw NoSolution("No rate gives results at N = " + std::string(nText) + ": " +
                       messageOf(s.failure));
  }
  const std::string rateText = calc::shortestText(s.rate, decimalSeparator);
  out << rateText << '\n' << hintLine(f, nText, rateText, s.value, decimalSeparator, forTerminal);
  if (!s.unique) out << "not unique\n";
}

void writePeriods(std::ostream& out, calc::Factor f, std::string_view valueText,
                  std::string_view rateText, std::string_view decimalSeparator, bool forTerminal) {
  // The rate is read before VALUE, so when both are unreadable the error is the rate's.
  const calc::Real48 rate = calc::rateFromText(rateText, decimalSeparator);
  const calc::Extended value = calc::parseReal(valueText, decimalSeparator);
  const calc::PeriodSolution s = calc::solvePeriods(f, rate, value);
  const std::string range = "No N from 1 to 32767 gives ";
  const std::string at = " at " + std::string(rateText) + "%";
  switch (s.outcome) {
    case calc::SolveOutcome::kFound:
      break;
    case calc::SolveOutcome::kFailsEverywhere:
      throw NoSolution(range + "results" + at + ": " + messageOf(s.failure));
    default: {
      std::string message = range + nameOf(f) + " = " + std::string(valueText) + at;
      // A failingFrom of 0 means there is no failure to name; otherwise the message gains its
      // first N and the error's text.
      if (s.failingFrom != 0) {
        message += ": from N = " + std::to_string(s.failingFrom) + " the computation fails (" +
                   messageOf(s.failure) + ")";
      }
      throw NoSolution(message);
    }
  }
  out << s.n << '\n';
  // A previousN of 0 means there is no N before the answer to show, and the output is then two
  // lines instead of three.
  if (s.previousN != 0) {
    out << hintLine(f, std::to_string(s.previousN), rateText, s.previousValue, decimalSeparator,
                    forTerminal);
  }
  out << hintLine(f, std::to_string(s.n), rateText, s.value, decimalSeparator, forTerminal);
}

}  // namespace cli
