// The page's tools on the command-line library: each call runs one form of factors-cli and hands
// its output back as the program would print it, so the page shows exactly what a script sees.
//
//   factors_tool_table("10", 2, "1", 1, "2", 1, ".", 1, 0)  -> status 0, out
//       "N,F/P,P/F,...\n1,1.10000,...\n2,1.21000,...\n", extra "10" (the rate for a caption)
//   factors_tool_solve(3, "6", 1, "10", 2, 1, ".", 1)  -> status 0, out
//       "10.55798160502\n(P/A,10.55798160502%,10) = 6.00000\n"
//   factors_tool_table("abc", 3, ...)  -> status 1, error "'abc' is not a valid floating point value."
//
// Status 0 is success; 1 is a failure of the computation or the input, whose error text is the
// line factors-cli writes to standard error (the message and a full stop); 2 is a range of N that
// the command line would refuse, with the page's own wording. An answer is read field by field
// and then freed; nothing is kept between calls.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/factors.h"
#include "calc/flows.h"
#include "calc/format.h"
#include "calc/recalc.h"
#include "calc/short_string.h"
#include "cli/flows.h"
#include "cli/options.h"
#include "cli/solve.h"
#include "cli/table.h"

namespace {

constexpr int kStatusOk = 0;
constexpr int kStatusFailed = 1;
constexpr int kStatusRefused = 2;

struct ToolAnswer {
  int status = kStatusOk;
  std::string out;
  std::string error;
  std::string extra;
};

// The answer of an exhausted heap, made at start-up so that reporting it needs no memory.
const ToolAnswer& outOfMemoryAnswer() {
  static const ToolAnswer answer = [] {
    ToolAnswer a;
    a.status = kStatusFailed;
    a.error = std::string(calc::loadStr(calc::Msg::kOutOfMemory)) + ".";
    return a;
  }();
  return answer;
}

// An input text as the command line passes it on: at most its first 255 characters.
std::string_view shortText(const char* text, int bytes) {
  return calc::cutToChars({text, static_cast<std::size_t>(bytes)}, calc::kMaxShortString);
}

std::string_view wholeText(const char* text, int bytes) {
  return {text, static_cast<std::size_t>(bytes)};
}

// Runs `write` into the answer's output, catching what factors-cli reports as a failed run.
template <typename Write>
ToolAnswer* answerOf(Write write) {
  std::unique_ptr<ToolAnswer> answer(new (std::nothrow) ToolAnswer);
  if (!answer) return const_cast<ToolAnswer*>(&outOfMemoryAnswer());
  try {
    try {
      std::ostringstream out;
      write(out, *answer);
      if (answer->status == kStatusOk) answer->out = std::move(out).str();
    } catch (const calc::Exception& e) {
      answer->status = kStatusFailed;
      answer->out.clear();
      answer->error = e.message() + ".";
    }
  } catch (const std::bad_alloc&) {
    return const_cast<ToolAnswer*>(&outOfMemoryAnswer());
  }
  return answer.release();
}

// An option of the cash-flow form: an empty field gives none, as leaving the option out does.
std::optional<std::string> optionOf(const char* text, int bytes) {
  const std::string_view t = shortText(text, bytes);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// A number for the chart's geometry, with the seventeen digits that JavaScript reads back to the
// same double.
std::string numberText(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

double doubleOf(calc::Real48 v) { return static_cast<double>(calc::load(v)); }

// PW at a rate in percent, or nothing where the computation fails there.
std::optional<double> pwAt(const calc::FlowList& list, double rate) {
  try {
    const calc::Real48 r = calc::store(calc::Extended(rate));
    if (doubleOf(r) == 0) return std::nullopt;  // a zero rate would count as 1 %
    return doubleOf(calc::presentWorth(list, r));
  } catch (const calc::Exception&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" {

// Makes what reporting an exhausted heap needs; call it once, after factors_start.
EMSCRIPTEN_KEEPALIVE void factors_tools_start() { (void)outOfMemoryAnswer(); }

// factors-cli --table --rate RATE --periods FROM..TO --csv; extra is the rate as the shortest text
// the rate field reads as it, for the table's caption. With maxRows above 0, only the first
// maxRows rows of the range are written (the rest are what a later call for the whole range adds),
// so that a long table can show its first screen at once.
EMSCRIPTEN_KEEPALIVE ToolAnswer* factors_tool_table(const char* rate, int rateBytes,
                                                    const char* from, int fromBytes, const char* to,
                                                    int toBytes, const char* separator,
                                                    int separatorBytes, int maxRows) {
  return answerOf([&](std::ostream& out, ToolAnswer& answer) {
    const std::string_view sep = wholeText(separator, separatorBytes);
    const auto first = cli::parsePeriods(wholeText(from, fromBytes));
    const auto last = cli::parsePeriods(wholeText(to, toBytes));
    if (!first || !last) {
      answer.status = kStatusRefused;
      answer.error = "From N and To N are whole numbers from -32768 to 32767.";
      return;
    }
    if (*first > *last) {
      answer.status = kStatusRefused;
      answer.error = "From N is at most To N.";
      return;
    }
    const std::string_view rateText = shortText(rate, rateBytes);
    // A rate that cannot be read fails the whole table, before a row is written.
    answer.extra = calc::shortestText(calc::rateFromText(rateText, sep), sep);
    std::int16_t end = *last;
    if (maxRows > 0 && int{*last} - int{*first} >= maxRows) {
      end = static_cast<std::int16_t>(int{*first} + maxRows - 1);
    }
    cli::writeTable(out, rateText, {*first, end}, cli::TableStyle::kCsv, sep);
  });
}

// factors-cli --solve FACTOR VALUE --periods GIVEN (forRate 1) or --rate GIVEN (forRate 0), with
// the factor by its index in the window's order.
EMSCRIPTEN_KEEPALIVE ToolAnswer* factors_tool_solve(int factor, const char* value, int valueBytes,
                                                    const char* given, int givenBytes, int forRate,
                                                    const char* separator, int separatorBytes) {
  return answerOf([&](std::ostream& out, ToolAnswer& answer) {
    if (factor < 0 || factor >= static_cast<int>(calc::kFactorCount)) {
      answer.status = kStatusRefused;
      answer.error = "No such factor.";
      return;
    }
    const auto f = static_cast<calc::Factor>(factor);
    const std::string_view sep = wholeText(separator, separatorBytes);
    if (forRate != 0) {
      cli::writeRate(out, f, shortText(value, valueBytes), shortText(given, givenBytes), sep,
                     false);
    } else {
      cli::writePeriods(out, f, shortText(value, valueBytes), shortText(given, givenBytes), sep,
                        false);
    }
  });
}

// factors-cli --flows FILE [--rate RATE] [--err EXTERNAL] for a list given as its text; an empty
// rate text gives no --rate, an empty external one no --err.
EMSCRIPTEN_KEEPALIVE ToolAnswer* factors_tool_flows(const char* list, int listBytes,
                                                    const char* rate, int rateBytes,
                                                    const char* external, int externalBytes,
                                                    const char* separator, int separatorBytes) {
  return answerOf([&](std::ostream& out, ToolAnswer&) {
    cli::FlowOptions options;
    options.rateText = optionOf(rate, rateBytes);
    options.errText = optionOf(external, externalBytes);
    cli::writeFlows(out, wholeText(list, listBytes), options, wholeText(separator, separatorBytes),
                    false);
  });
}

// The curve of the chart of PW against the rate, one item a line, numbers as JavaScript reads
// them:
//   rate RATE PW TEXT    the chosen rate, its PW ("-" where it has none) and that PW as the shown
//                        work writes money; only with a rate text
//   pw RATE PW           PW, or "-" where the computation fails, at rates evenly from `low` to
//                        `high` percent: `samples` of them, or fewer for a long list, so that
//                        they take about `steps` steps of the compounding loop, but at least 16
// A list or a rate text that cannot be read fails as the cash-flow form does.
EMSCRIPTEN_KEEPALIVE ToolAnswer* factors_tool_flows_curve(const char* list, int listBytes,
                                                          const char* rate, int rateBytes,
                                                          const char* separator, int separatorBytes,
                                                          double low, double high, int samples,
                                                          int steps) {
  return answerOf([&](std::ostream& out, ToolAnswer&) {
    const std::string_view sep = wholeText(separator, separatorBytes);
    const std::optional<std::string> rateText = optionOf(rate, rateBytes);
    const calc::FlowList flows = calc::readFlowList(wholeText(list, listBytes), sep);
    const auto pwText = [](std::optional<double> pw) {
      return pw ? numberText(*pw) : std::string("-");
    };
    if (rateText) {
      const calc::Real48 chosen = calc::rateFromText(*rateText, sep);
      std::optional<calc::Real48> pw;
      try {
        pw = calc::presentWorth(flows, chosen);
      } catch (const calc::Exception&) {
      }
      out << "rate " << numberText(doubleOf(chosen)) << ' '
          << pwText(pw ? std::optional<double>(doubleOf(*pw)) : std::nullopt) << ' '
          << (pw ? calc::formatFixed(calc::load(*pw), cli::kMoneyPrecision,
                                     cli::kDefaultMoneyDecimals, sep)
                 : "-")
          << '\n';
    }
    constexpr int kFewestSamples = 16;
    const int n =
        std::max(kFewestSamples, std::min(samples, steps / std::max(1, flows.lastPeriod)));
    for (int k = 0; k < n; ++k) {
      const double x = low + (high - low) * k / (n - 1);
      out << "pw " << numberText(x) << ' ' << pwText(pwAt(flows, x)) << '\n';
    }
  });
}

EMSCRIPTEN_KEEPALIVE ToolAnswer* factors_tool_out_of_memory() {
  return const_cast<ToolAnswer*>(&outOfMemoryAnswer());
}

EMSCRIPTEN_KEEPALIVE int factors_tool_status(const ToolAnswer* a) { return a->status; }

// Text 0 is the output, 1 the error line, 2 the extra text of the form.
EMSCRIPTEN_KEEPALIVE const char* factors_tool_text(const ToolAnswer* a, int which) {
  return (which == 0 ? a->out : which == 1 ? a->error : a->extra).c_str();
}

EMSCRIPTEN_KEEPALIVE int factors_tool_text_bytes(const ToolAnswer* a, int which) {
  return static_cast<int>((which == 0 ? a->out : which == 1 ? a->error : a->extra).size());
}

EMSCRIPTEN_KEEPALIVE void factors_tool_free(ToolAnswer* a) {
  if (a != &outOfMemoryAnswer()) delete a;
}

}  // extern "C"
