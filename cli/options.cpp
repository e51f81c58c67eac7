// Parsing factors-cli's command line into its options, with the usage text.
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "calc/short_string.h"

namespace cli {
namespace {

// Printed to standard error after the message of a UsageError. The forms listed here are the ones
// that parseCommandLine tells apart, so a new option has to be added in both places and in kHelp.
constexpr std::string_view kUsage =
    "usage: factors-cli N RATE\n"
    "       factors-cli --batch [--line-buffered]\n"
    "       factors-cli --table --rate RATE --periods FROM..TO [--csv]\n"
    "       factors-cli --solve FACTOR VALUE --periods N\n"
    "       factors-cli --solve FACTOR VALUE --rate RATE\n"
    "       factors-cli --flows FILE [--rate R] [--err E | --mirr F R] [--decimals D] [--csv]\n"
    "       factors-cli --help | --version\n";

// One literal joined from adjacent pieces, so each line needs its own "\n". The figures in it are
// plain text that nothing ties to the code: the range -32768 to 32767 has to follow parsePeriods,
// and the 2 decimals by default kDefaultMoneyDecimals.
constexpr std::string_view kHelp =
    "factors-cli: the nine end-of-period compound-interest factors for a number of periods N and\n"
    "a rate in percent per period, with the calculator's own parsing, arithmetic and texts.\n"
    "\n"
    "  factors-cli N RATE\n"
    "      Prints the nine tooltip texts, one a line, such as \"(F/P,10%,10) = 2.59374\".\n"
    "      An empty N is 1; an empty RATE, \".\" or a zero rate is 1 %. On an error prints the\n"
    "      message to standard error and exits with status 1.\n"
    "\n"
    "  factors-cli --batch [--line-buffered]\n"
    "      Reads lines N<TAB>RATE from standard input (a line without a tab is an N with an\n"
    "      empty RATE; a CR before the line end is dropped, and so is a UTF-8 byte-order mark\n"
    "      at the start of the input) and writes one line for each:\n"
    "      \"ok\" and the nine values, or \"error\", the error kind and its message, all\n"
    "      tab-separated; a tab or CR inside a message is written as a space. A failing line\n"
    "      does not stop the run; input that cannot be read ends it with status 1, after the\n"
    "      lines computed so far. Each line is written at once when standard output is a\n"
    "      terminal, or with --line-buffered (for a program that waits for each answer).\n"
    "\n"
    "  factors-cli --table --rate RATE --periods FROM..TO [--csv]\n"
    "      Prints one row per N from FROM to TO with the nine values under the factor names,\n"
    "      aligned, or as CSV with --csv. FROM and TO are decimal integers from -32768 to 32767\n"
    "      (N is a 16-bit count) with FROM <= TO, so a table has at most 65536 rows. A row whose\n"
    "      computation fails shows the error message instead of the values; a RATE that cannot\n"
    "      be read fails the whole table with status 1.\n"
    "\n"
    "  factors-cli --solve FACTOR VALUE --periods N\n"
    "      Prints the rate at which FACTOR (F/P, P/F, A/P, P/A, A/F, F/A, P/G, A/G or F/G) at N\n"
    "      periods comes nearest VALUE, as the shortest text that the rate field reads as that\n"
    "      rate, then the tooltip text at that rate. The rates searched are those above -100 at\n"
    "      which the computation gives results and which the six-byte growth factor\n"
    "      1 + rate/100 resolves: at least 0.0001 % from zero (nearer zero it steps by more\n"
    "      than two millionths of the rate) and, for P/G, A/G and F/G, at least\n"
    "      0.1349 % / sqrt(N - 1) from zero (nearer zero its rounding moves them by more than a\n"
    "      millionth). Among them the answer is the rate whose factor comes nearest VALUE, ties\n"
    "      to the smaller rate. A last line \"not unique\" says that more than a millionth of the\n"
    "      rate away from the answer another rate comes as near VALUE, or the factor steps\n"
    "      across VALUE between two neighbouring rates; then only the rates within a millionth\n"
    "      of the answer are sure to come no nearer. \"not unique\" also marks the answer for a\n"
    "      factor that does not depend on the rate at that N (F/A and A/F at N = 1, P/G and A/G\n"
    "      at N = 1, F/G at N = 1 and 2) and for a search that ended at its limit of\n"
    "      computations (where the rounding scatters the factor: near zero, and for the\n"
    "      gradient factors at small N); that answer is the nearest rate found. \"No rate gives\"\n"
    "      says that no rate searched comes within the six-byte rounding of VALUE and the\n"
    "      factor steps across VALUE between no two neighbouring ones; the message adds \"only\n"
    "      rates nearer zero than ... would\" when VALUE lies between the factor's limit at rate\n"
    "      0 and its values at the rates searched nearest zero.\n"
    "      \"factors-cli --solve P/A 6 --periods 10\" prints\n"
    "      10.5579816049 and \"(P/A,10.5579816049%,10) = 6.00000\".\n"
    "\n"
    "  factors-cli --solve FACTOR VALUE --rate RATE\n"
    "      Prints the smallest N from 1 to 32767 at which FACTOR at RATE reaches VALUE, then the\n"
    "      tooltip texts of the N before it and of N. \"factors-cli --solve F/P 2 --rate 10\"\n"
    "      prints 8, \"(F/P,10%,7) = 1.94872\" and \"(F/P,10%,8) = 2.14359\".\n"
    "      N, RATE and VALUE are read as the calculator reads its inputs. When no rate or N\n"
    "      gives VALUE, a line on standard error says so and the status is 1.\n"
    "\n"
    "  factors-cli --flows FILE [--rate R] [--err E | --mirr F R] [--decimals D] [--csv]\n"
    "      Judges a list of cash flows read from FILE (\"-\" for standard input): one entry a\n"
    "      line, the amounts at the ends of periods 0, 1, 2, ...; \"AMOUNT*COUNT\" is COUNT equal\n"
    "      amounts in a row; empty lines and lines that begin with \"#\" are skipped. The last\n"
    "      period is at most 32767. With --rate, prints PW, FW and AW at R as the textbook\n"
    "      writes them: the factors in their notation, their values as the window shows them,\n"
    "      the result, money with D decimals (2 by default). Then the IRRs: how many there are,\n"
    "      whether that count is proven (by Descartes' rule of signs, or by an exact isolation of\n"
    "      the roots) and each rate with the sign of PW on either side. With --err E, the\n"
    "      external rate of return at E (with --mirr F R, negatives at F and positives at R),\n"
    "      found as --solve F/P finds a rate. Last the payback period, and with --rate the\n"
    "      discounted one. With --csv, the rows PW, FW, AW, \"IRR count,K,proven\" (or \"not\n"
    "      proven\"), one IRR row per rate (\"IRR,R,double\" for a root of even multiplicity,\n"
    "      \"IRR,beyond,R\" for one beyond the computable rates), ERR, payback and discounted\n"
    "      payback, each figure as the shortest text that reads back to the same value.\n"
    "      The list -10000, 3000*5, 2000 at 10 % prints \"PW(10%) = -10000 + 3000\n"
    "      (P/A,10%,5) + 2000 (P/F,10%,6)\", its values and \"= 2501.31\". A bad entry names\n"
    "      its line; it, a COUNT or a last period outside 1 to 32767 (however the text would\n"
    "      wrap), an empty list and a failing computation end with status 1.\n"
    "\n"
    "Every N and RATE text counts as the calculator's input field would: only its first 255\n"
    "characters are read. N is the calculator's 16-bit count, so in the N RATE and batch\n"
    "forms it wraps: \"factors-cli 65546 10\" prints the values of N = 10, labelled\n"
    "\"(F/P,10%,65546) = 2.59374\"; --solve refuses an N outside 1 to 32767 (status 1).\n"
    "The decimal separator is that of the LC_NUMERIC locale. Arguments that begin with \"--\"\n"
    "are options; put \"--\" before an N that begins with \"--\".\n"
    "On a terminal, control characters of an input quoted in a message or a tooltip are\n"
    "written as backslash escapes, such as \\033 for ESC, and the characters that show as\n"
    "nothing or reorder the text (zero-width, direction and other format characters) by their\n"
    "code points, such as \\u{FEFF} for a byte-order mark; into a pipe or a file they stay as\n"
    "they are.\n"
    "\n"
    "Exit status: 0 on success, 1 when the computation, the input or the output fails, 2 on a\n"
    "bad command line.\n"
    "\n"
    "Options:\n"
    "  --help       print this text\n"
    "  --version    print the version\n";

// Splits at the first "..", and parsePeriods judges both halves. "-3..4" gives -3 and 4; "1...5"
// leaves ".5" as the second half and is refused, as are "1.." and "..5" with their empty halves.
PeriodRange parseRange(std::string_view text) {
  const std::size_t dots = text.find("..");
  if (dots == std::string_view::npos) {
    throw UsageError("--periods needs FROM..TO, such as 1..30");
  }
  const auto from = parsePeriods(text.substr(0, dots));
  const auto to = parsePeriods(text.substr(dots + 2));
  if (!from || !to) {
    throw UsageError("--periods FROM..TO needs decimal integers from -32768 to 32767");
  }
  // Equal ends pass and make a table of one row. The range returned never has its start after its
  // end.
  if (*from > *to) throw UsageError("--periods FROM..TO needs FROM <= TO");
  return {*from, *to};
}

// The solve forms: --periods N asks for the rate, --rate RATE for the number of periods.
Command solveCommand(std::string_view factor, std::string_view value,
                     const std::optional<std::string>& rate,
                     const std::optional<std::string_view>& periods, bool csv,
                     const std::vector<std::string_view>& inputs) {
  // The scan accepts --csv and loose arguments in any form, so each form has to refuse what it
  // does not take.
  if (csv || !inputs.empty()) throw UsageError("--solve takes only --periods N or --rate RATE");
  // Equal means that both were given or neither was; exactly one of them decides what is solved
  // for.
  if (rate.has_value() == periods.has_value()) {
    throw UsageError("--solve needs either --periods N or --rate RATE");
  }
  Command cmd;
  // The name must match exactly, so "f/p" is refused.
  const auto* name = std::find(calc::kFactorNames.begin(), calc::kFactorNames.end(), factor);
  if (name == calc::kFactorNames.end()) {
    throw UsageError("--solve needs a FACTOR of F/P, P/F, A/P, P/A, A/F, F/A, P/G, A/G, F/G");
  }
  // The position in the name table becomes the enumerator, which holds only while both are in the
  // same order.
  cmd.factor = static_cast<calc::Factor>(name - calc::kFactorNames.begin());
  cmd.valueText = calc::cutToChars(value, calc::kMaxShortString);
  if (periods) {
    cmd.kind = Command::Kind::kSolveRate;
    // N and VALUE stay texts here. They are not checked as integers at this point, because the
    // solve form reads them by the calculator's own rules and reports their errors itself, as
    // failures of the computation and not of the command line.
    cmd.nText = calc::cutToChars(*periods, calc::kMaxShortString);
  } else {
    cmd.kind = Command::Kind::kSolvePeriods;
    // Already cut to the field's length when the option was scanned.
    cmd.rateText = *rate;
  }
  return cmd;
}

}  // namespace

// Stricter than the calculator's own reading of N: it takes an optional minus sign and decimal
// digits and nothing else. std::from_chars skips no spaces and accepts no plus sign, so " 5" and
// "+5" are refused. The --decimals option uses it too and narrows the range further.
std::optional<std::int16_t> parsePeriods(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Refuses an empty text, a number too large for int (through `ec`) and leftover characters, as
  // in "5x", where `ptr` stops before the end.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  // Parsing into the wider int first lets 32768 be recognised and refused; a direct conversion to
  // 16 bits would wrap it to -32768.
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(value);
}

std::string_view usageText() { return kUsage; }
std::string_view helpText() { return kHelp; }

// Works in two passes. The loop only collects flags, values and loose arguments, in any order; the
// checks after it pick the form and refuse what does not belong to it. Hence an error in the scan,
// such as an unknown option, is reported before any error of combination. `args` does not include
// the program's name.
Command parseCommandLine(std::span<const std::string_view> args) {
  Command cmd;
  // Unlike the options with a value, these may be repeated without an error, since setting a flag
  // twice changes nothing.
  bool help = false, version = false, batch = false, table = false, csv = false,
       lineBuffered = false;
  std::optional<std::string> rate;
  // Kept as typed, because its meaning is known only once the form is.
  std::optional<std::string_view> periods;  // FROM..TO for --table, N for --solve
  std::optional<std::string_view> solveFactor, solveValue;
  std::optional<std::string_view> flows, err, mirrFinance, mirrReinvest, decimals;
  // The arguments that are neither options nor their values, in order; the plain form takes them
  // as N and RATE.
  std::vector<std::string_view> inputs;

  // The value of an option given as "--name=VALUE" or as "--name VALUE". A next argument that is
  // an option is no value: "--rate --csv" lacks its rate.
  auto valueOf = [&](std::size_t& k, std::string_view name) -> std::string_view {
    // The argument at `k` must begin with `name`, which isOption has checked. "--rate=10" yields
    // "10" and "--rate=" an empty value, which is not the same as a missing one.
    const std::string_view arg = args[k];
    if (arg.size() > name.size() && arg[name.size()] == '=') return arg.substr(name.size() + 1);
    // Only a double dash marks an option, so "--rate -5" reads -5 as the rate. A value that itself
    // begins with "--" can still be given after "=".
    if (k + 1 >= args.size() || args[k + 1].starts_with("--")) {
      throw UsageError(std::string(name) + " needs a value");
    }
    // Moves the caller's index onto the value, so the loop does not meet it again as a loose
    // argument.
    return args[++k];
  };
  auto isOption = [](std::string_view arg, std::string_view name) {
    // A bare prefix is not enough: "--rates" is not --rate and ends as an unknown option.
    return arg == name ||
           (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
  };

  // A valued option may be given once.
  auto onceValueOf = [&](std::size_t& k, bool given, std::string_view name) {
    // `given` is evaluated by the caller before the new value is stored, so it tells of an earlier
    // occurrence.
    if (given) throw UsageError(std::string(name) + " given twice");
    return valueOf(k, name);
  };
  // The argument after an option's value, for the options that take two.
  auto secondValueOf = [&](std::size_t& k, const char* missing) {
    // Takes only a separate argument, starting from where valueOf left `k`. Both "--solve F/P 2"
    // and "--solve=F/P 2" therefore find the 2.
    if (k + 1 >= args.size() || args[k + 1].starts_with("--")) throw UsageError(missing);
    return args[++k];
  };
  // The flag an option without a value sets, or null for any other argument.
  auto flagNamed = [&](std::string_view arg) -> bool* {
    // The pointers lead to the local flags above, so the loop sets them through the returned
    // pointer. Names are compared whole: "--csv=1" is no flag and is refused as unknown.
    const std::pair<std::string_view, bool*> flags[] = {
        {"--help", &help},   {"--version", &version}, {"--batch", &batch},
        {"--table", &table}, {"--csv", &csv},         {"--line-buffered", &lineBuffered}};
    for (const auto& [name, flag] : flags) {
      if (arg == name) return flag;
    }
    return nullptr;
  };

  bool optionsEnded = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    // A single dash does not make an option, so -5 is a loose argument and a lone "-" is one as
    // well. After "--" everything lands here, even a second "--".
    if (optionsEnded || !arg.starts_with("--")) {
      inputs.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (bool* flag = flagNamed(arg)) {
      *flag = true;
    } else if (isOption(arg, "--rate")) {
      rate = std::string(
          calc::cutToChars(onceValueOf(k, rate.has_value(), "--rate"), calc::kMaxShortString));
    } else if (isOption(arg, "--periods")) {
      periods = onceValueOf(k, periods.has_value(), "--periods");
    } else if (isOption(arg, "--solve")) {
      // The order matters: the first call moves `k` to FACTOR, and the second reads the argument
      // after it. Since a missing VALUE throws, `solveValue` is set whenever `solveFactor` is, and
      // later code tests only the latter.
      solveFactor = onceValueOf(k, solveFactor.has_value(), "--solve");
      solveValue = secondValueOf(k, "--solve needs FACTOR and VALUE");
    } else if (isOption(arg, "--flows")) {
      flows = onceValueOf(k, flows.has_value(), "--flows");
    } else if (isOption(arg, "--err")) {
      err = onceValueOf(k, err.has_value(), "--err");
    } else if (isOption(arg, "--decimals")) {
      decimals = onceValueOf(k, decimals.has_value(), "--decimals");
    } else if (isOption(arg, "--mirr")) {
      mirrFinance = onceValueOf(k, mirrFinance.has_value(), "--mirr");
      // Paired in the same way: a set `mirrFinance` implies a set `mirrReinvest`.
      mirrReinvest = secondValueOf(k, "--mirr needs F and R");
    } else {
      // Cut to 40 characters to keep the message to a short line whatever was typed.
      throw UsageError("unknown option " + std::string(calc::cutToChars(arg, 40)));
    }
  }

  // Help wins over --version and over any combination of forms, because it is tested first and
  // returns before the checks below.
  if (help) {
    cmd.kind = Command::Kind::kHelp;
    return cmd;
  }
  if (version) {
    cmd.kind = Command::Kind::kVersion;
    return cmd;
  }
  if (flows) {
    // --rate and --csv are absent from this test as they are shared with this form. Each other
    // form's own options have to be listed here, or they would be silently ignored.
    if (batch || table || solveFactor || periods || lineBuffered || !inputs.empty()) {
      throw UsageError(
          "--flows takes only --rate R, --err E or --mirr F R, --decimals D and --csv");
    }
    if (err && mirrFinance) throw UsageError("--err and --mirr are two forms of one rate");
    cmd.kind = Command::Kind::kFlows;
    cmd.flowsFile = std::string(*flows);
    cmd.flows.csv = csv;
    // The same cut that --rate received during the scan, for the rates that were kept as typed.
    auto text = [](std::string_view v) {
      return std::string(calc::cutToChars(v, calc::kMaxShortString));
    };
    // Only the options given are copied; an optional left empty tells writeFlows to skip that part
    // of the analysis.
    if (rate) cmd.flows.rateText = *rate;
    if (err) cmd.flows.errText = text(*err);
    if (mirrFinance) {
      cmd.flows.financeText = text(*mirrFinance);
      cmd.flows.reinvestText = text(*mirrReinvest);
    }
    if (decimals) {
      // Borrows the strict integer parser, then narrows its range: "18" passes, while "19", "-1"
      // and "2.5" are refused. Without the option the default in FlowOptions stays. The 18 in the
      // message is typed out and has to follow kMaxMoneyDecimals.
      const auto d = parsePeriods(*decimals);
      if (!d || *d < 0 || *d > kMaxMoneyDecimals) {
        throw UsageError("--decimals needs a decimal integer from 0 to 18");
      }
      cmd.flows.decimals = *d;
    }
    return cmd;
  }
  // The --flows form has returned by now, so one test covers all the forms that follow.
  if (err || mirrFinance || decimals) {
    throw UsageError("--err, --mirr and --decimals belong to --flows");
  }
  if (batch) {
    if (table || csv || rate || periods || solveFactor || !inputs.empty()) {
      throw UsageError("--batch takes no other option or argument than --line-buffered");
    }
    cmd.kind = Command::Kind::kBatch;
    cmd.lineBuffered = lineBuffered;
    return cmd;
  }
  // Likewise placed after the form that owns the option: a run that gets here is not a batch.
  if (lineBuffered) throw UsageError("--line-buffered belongs to --batch");
  if (table) {
    if (!inputs.empty()) throw UsageError("--table takes no N or RATE argument");
    if (solveFactor) throw UsageError("--table and --solve are two forms");
    // Tested before the values are used, since both optionals are dereferenced below.
    if (!rate) throw UsageError("--table needs --rate RATE");
    if (!periods) throw UsageError("--table needs --periods FROM..TO");
    cmd.kind = Command::Kind::kTable;
    cmd.rateText = *rate;
    // The range is parsed while the command line is read, so a bad one ends with the usage text,
    // whereas the rate text is only stored and is judged when the command runs.
    cmd.periods = parseRange(*periods);
    cmd.style = csv ? TableStyle::kCsv : TableStyle::kAligned;
    return cmd;
  }
  // Passes everything that was collected, as solveCommand does its own checks of what may stand
  // beside --solve.
  if (solveFactor) return solveCommand(*solveFactor, *solveValue, rate, periods, csv, inputs);
  // No form is left but the plain one, which takes no options.
  if (csv || rate || periods) throw UsageError("--csv, --rate and --periods belong to --table");
  // An empty argument counts as given, so an empty N beside a RATE passes. A command line without
  // arguments fails here.
  if (inputs.size() != 2) throw UsageError("expected N and RATE");
  cmd.kind = Command::Kind::kSingle;
  // Stored as text without a range check, unlike the ends of a table: the calculator reads it and
  // wraps it to 16 bits, so 65546 counts as 65546 - 65536 = 10.
  cmd.nText = calc::cutToChars(inputs[0], calc::kMaxShortString);
  cmd.rateText = calc::cutToChars(inputs[1], calc::kMaxShortString);
  return cmd;
}

}  // namespace cli
