// factors-cli: the calculator's results for scripts. See --help.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/locale.h"
#include "calc/recalc.h"
#include "cli/batch.h"
#include "cli/options.h"
#include "cli/solve.h"
#include "cli/table.h"

namespace {

constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;

// The text of the window's error box: the message and a full stop.
int reportError(const calc::Exception& e) {
  std::cerr << e.message() << ".\n";
  return kStatusFailed;
}

// A run whose output did not reach its destination must not end as a success.
int finish(int status) {
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "factors-cli: cannot write the output\n";
    return kStatusFailed;
  }
  return status;
}

int run(const cli::Command& cmd, const std::string& separator) {
  switch (cmd.kind) {
    case cli::Command::Kind::kHelp:
      std::cout << cli::helpText();
      return finish(0);
    case cli::Command::Kind::kVersion:
      std::cout << "factors-cli " FACTORS_VERSION "\n";
      return finish(0);
    case cli::Command::Kind::kSingle: {
      const calc::Recalculation r = calc::recalculate(cmd.nText, cmd.rateText, separator);
      for (const std::string& hint : r.hints) std::cout << hint << '\n';
      return finish(0);
    }
    case cli::Command::Kind::kBatch:
      cli::runBatch(std::cin, std::cout, separator);
      return finish(0);
    case cli::Command::Kind::kTable:
      // A rate that cannot be read would fail every row alike; it fails the command instead.
      (void)calc::rateFromText(cmd.rateText, separator);
      cli::writeTable(std::cout, cmd.rateText, cmd.periods, cmd.style, separator);
      return finish(0);
    case cli::Command::Kind::kSolveRate:
      cli::writeRate(std::cout, cmd.factor, cmd.valueText, cmd.nText, separator);
      return finish(0);
    case cli::Command::Kind::kSolvePeriods:
      cli::writePeriods(std::cout, cmd.factor, cmd.valueText, cmd.rateText, separator);
      return finish(0);
  }
  return kStatusUsage;
}

}  // namespace

int main(int argc, char** argv) {
  calc::initFloatingPoint();
  calc::installErrorMapping();
  std::ios::sync_with_stdio(false);

  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cli::Command cmd;
  try {
    cmd = cli::parseCommandLine(args);
  } catch (const cli::UsageError& e) {
    std::cerr << "factors-cli: " << e.what() << '\n' << cli::usageText();
    return kStatusUsage;
  }

  try {
    const std::string separator = calc::readDecimalSeparator();
    return run(cmd, separator);
  } catch (...) {
    try {
      std::rethrow_exception(calc::mapAllocationFailure(std::current_exception()));
    } catch (const calc::Exception& e) {
      return reportError(e);
    }
  }
}
