// factors-cli: the calculator's results for scripts. See --help.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/locale.h"
#include "calc/recalc.h"
#include "cli/batch.h"
#include "cli/escape.h"
#include "cli/flows.h"
#include "cli/options.h"
#include "cli/solve.h"
#include "cli/table.h"

namespace {

constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;

// Writes a text to standard error as it stands, without the heap: it must work when memory is
// exhausted.
void writeError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A text that may quote an input: on a terminal its control characters are escaped.
void writeErrorLine(std::string_view text, std::string_view end = "\n") {
  if (isatty(STDERR_FILENO)) {
    writeError(cli::escapeControls(text));
  } else {
    writeError(text);
  }
  writeError(end);
}

// Straight from the message table: there may be no memory for the pre-made object.
void writeOutOfMemory() {
  writeError(calc::loadStr(calc::Msg::kOutOfMemory));
  writeError(".\n");
}

// The one line that ends a failed run, for an error of any type: the calculator's errors as the
// text of the window's error box (the message and a full stop), everything else after the
// program's name. Returns the failure status.
int reportFailure(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const calc::EOutOfMemory& e) {
    // Quotes no input, and there may be no memory for an escaped copy.
    writeError(e.message());
    writeError(".\n");
  } catch (const calc::Exception& e) {
    writeErrorLine(e.message(), ".\n");
  } catch (const std::bad_alloc&) {
    writeOutOfMemory();
  } catch (const std::exception& e) {
    writeError("factors-cli: ");
    writeErrorLine(e.what());
  } catch (...) {
    writeError("factors-cli: an unknown error\n");
  }
  return kStatusFailed;
}

// A run whose output did not reach its destination must not end as a success.
int finish(int status) {
  std::cout.flush();
  if (!std::cout) {
    writeError("factors-cli: cannot write the output\n");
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
      // A tooltip repeats the rate text as typed, and the real parse never looks past its 63rd
      // character, so the rest can hold anything.
      const bool terminal = isatty(STDOUT_FILENO) != 0;
      for (const std::string& hint : r.hints) {
        std::cout << (terminal ? cli::escapeControls(hint) : hint) << '\n';
      }
      return finish(0);
    }
    case cli::Command::Kind::kBatch: {
      const bool terminal = isatty(STDOUT_FILENO) != 0;
      cli::runBatch(std::cin, std::cout, separator,
                    {.escapeControls = terminal, .flushEachLine = terminal || cmd.lineBuffered});
      return finish(0);
    }
    case cli::Command::Kind::kTable:
      // A rate that cannot be read would fail every row alike; it fails the command instead.
      (void)calc::rateFromText(cmd.rateText, separator);
      cli::writeTable(std::cout, cmd.rateText, cmd.periods, cmd.style, separator);
      return finish(0);
    case cli::Command::Kind::kSolveRate:
      cli::writeRate(std::cout, cmd.factor, cmd.valueText, cmd.nText, separator,
                     isatty(STDOUT_FILENO) != 0);
      return finish(0);
    case cli::Command::Kind::kSolvePeriods:
      cli::writePeriods(std::cout, cmd.factor, cmd.valueText, cmd.rateText, separator,
                        isatty(STDOUT_FILENO) != 0);
      return finish(0);
    case cli::Command::Kind::kFlows: {
      const bool terminal = isatty(STDOUT_FILENO) != 0;
      if (cmd.flowsFile == "-") {
        cli::writeFlows(std::cout, std::cin, cmd.flows, separator, terminal);
      } else {
        std::ifstream file(cmd.flowsFile, std::ios::binary);
        if (!file) {
          throw cli::InputError("cannot open " + cmd.flowsFile + ": " +
                                std::generic_category().message(errno));
        }
        cli::writeFlows(std::cout, file, cmd.flows, separator, terminal);
      }
      return finish(0);
    }
  }
  return kStatusUsage;
}

int runCommandLine(int argc, char** argv) {
  calc::initFloatingPoint();
  calc::premakeOutOfMemory();
  std::ios::sync_with_stdio(false);

  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cli::Command cmd;
  try {
    cmd = cli::parseCommandLine(args);
  } catch (const cli::UsageError& e) {
    writeError("factors-cli: ");
    writeErrorLine(e.what());
    writeError(cli::usageText());
    return kStatusUsage;
  }
  return run(cmd, calc::readDecimalSeparator());
}

}  // namespace

int main(int argc, char** argv) {
  // The last net, set before anything can fail. The runtime ends the program without an active
  // exception only when it has no memory left for the object of one: with the heap exhausted
  // before start-up, its emergency reserve for exceptions is empty as well.
  std::set_terminate([] {
    std::cout.flush();
    if (std::exception_ptr error = std::current_exception()) {
      reportFailure(error);
    } else {
      writeOutOfMemory();
    }
    _exit(kStatusFailed);
  });
  try {
    return runCommandLine(argc, argv);
  } catch (...) {
    return reportFailure(std::current_exception());
  }
}
