// factors-cli --solve end to end: the answers, the no-solution messages and the bad command lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_cli.h"

namespace cli_test {
namespace {

using namespace std::string_literals;

// A rate that is not unique still counts as success. Status 1 covers a solve without an answer, an
// input that does not parse and output that cannot be written; status 2 is kept for command lines
// of the wrong form.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// For the Solve suite, err is the whole of standard error; for SolveUsage it is only the message,
// without the program's prefix and the usage text that the test adds around it.
struct SolveCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;

  // GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure;
  // without it the struct would be shown as raw bytes.
  friend void PrintTo(const SolveCase& c, std::ostream* os) { *os << c.name; }
};

class Solve : public ::testing::TestWithParam<SolveCase> {};

TEST_P(Solve, StatusAndStreams) {
  const SolveCase& c = GetParam();
  const RunResult r = runCli(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

// The first output line is the answer and the tooltip lines follow. Ten payments are worth 12
// today only at a rate below zero. At N = 1, A/F is 1 at whatever rate, hence "not unique". When N
// is sought, the answer is the first N that reaches the value, shown with the N before it: 1.1^7 =
// 1.94872 falls short of 2 and 1.1^8 = 2.14359 passes it. A zero rate counts as 1%, so 1.01^5 =
// 1.05101 answers 1.05. At 10%, N = 1 already passes 1.05, so there is one tooltip.
INSTANTIATE_TEST_SUITE_P(
    Answers, Solve,
    ::testing::Values(SolveCase{"Rate",
                                {"--solve", "P/A", "6", "--periods", "10"},
                                kOk,
                                "10.55798160502\n(P/A,10.55798160502%,10) = 6.00000\n",
                                ""},
                      SolveCase{"RateBelowZero",
                                {"--solve=P/A", "12", "--periods=10"},
                                kOk,
                                "-3.18463463186\n(P/A,-3.18463463186%,10) = 12.00000\n",
                                ""},
                      SolveCase{"RateNotUnique",
                                {"--solve", "A/F", "1", "--periods", "1"},
                                kOk,
                                "118.7307154152\n(A/F,118.7307154152%,1) = 1.00000\nnot unique\n",
                                ""},
                      SolveCase{"Periods",
                                {"--rate", "10", "--solve", "F/P", "2"},
                                kOk,
                                "8\n(F/P,10%,7) = 1.94872\n(F/P,10%,8) = 2.14359\n",
                                ""},
                      // The tooltips show the rate text as typed, as the window's do.
                      SolveCase{"PeriodsAtZeroRate",
                                {"--solve", "F/P", "1.05", "--rate", "0"},
                                kOk,
                                "5\n(F/P,0%,4) = 1.04060\n(F/P,0%,5) = 1.05101\n",
                                ""},
                      SolveCase{"FirstPeriodHasNoneBefore",
                                {"--solve", "F/P", "1.05", "--rate", "10"},
                                kOk,
                                "1\n(F/P,10%,1) = 1.10000\n",
                                ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Some values are out of reach: a tenth power is not negative, ten payments of 1 sum to 10 only at
// a zero rate, and 0.95^N shrinks away from 2. In FailsOnTheWay 1.1^876 is about 1.8e36, so the
// computation fails before the factor gets to 1e37, and the message names that N. When no N or
// rate can be computed, the message gives the error instead of the value sought. BadPeriods has
// two bad inputs, and only the complaint about N appears, which pins the order of the parses.
INSTANTIATE_TEST_SUITE_P(
    NoSolution, Solve,
    ::testing::Values(
        SolveCase{"NegativeFP",
                  {"--solve", "F/P", "-1", "--periods", "10"},
                  kFailed,
                  "",
                  "No rate gives F/P = -1 at N = 10.\n"},
        SolveCase{"AFAboveOne",
                  {"--solve", "A/F", "1.5", "--periods", "10"},
                  kFailed,
                  "",
                  "No rate gives A/F = 1.5 at N = 10.\n"},
        SolveCase{"TheLimitAtZero",
                  {"--solve", "P/A", "10", "--periods", "10"},
                  kFailed,
                  "",
                  "No rate gives P/A = 10 at N = 10: only a rate of 0 would, and a zero rate "
                  "counts as 1%.\n"},
        SolveCase{"RateFailsEverywhere",
                  {"--solve", "P/A", "5", "--periods", "0"},
                  kFailed,
                  "",
                  "No rate gives results at N = 0: Floating point division by zero.\n"},
        SolveCase{"Shrinking",
                  {"--solve", "F/P", "2", "--rate", "-5"},
                  kFailed,
                  "",
                  "No N from 1 to 32767 gives F/P = 2 at -5%.\n"},
        SolveCase{"FailsOnTheWay",
                  {"--solve", "F/P", "1e37", "--rate", "10"},
                  kFailed,
                  "",
                  "No N from 1 to 32767 gives F/P = 1e37 at 10%: from N = 876 the computation "
                  "fails (Floating point overflow).\n"},
        SolveCase{"PeriodsFailEverywhere",
                  {"--solve", "F/P", "2", "--rate", "9e-11"},
                  kFailed,
                  "",
                  "No N from 1 to 32767 gives results at 9e-11%: Floating point division by "
                  "zero.\n"},
        // The inputs are read by the calculator's parses, N before VALUE.
        SolveCase{"BadValue",
                  {"--solve", "F/P", "two", "--rate", "10"},
                  kFailed,
                  "",
                  "'two' is not a valid floating point value.\n"},
        SolveCase{"BadPeriods",
                  {"--solve", "F/P", "two", "--periods", "1.5"},
                  kFailed,
                  "",
                  "'1.5' is not a valid integer value.\n"},
        SolveCase{"RateTooLarge",
                  {"--solve", "F/P", "2", "--rate", "1e39"},
                  kFailed,
                  "",
                  "Floating point overflow.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A fixture of its own keeps these cases away from the Solve test, which would compare err without
// the prefix and the usage text.
class SolveUsage : public ::testing::TestWithParam<SolveCase> {};

TEST_P(SolveUsage, GoesToStandardErrorWithStatusTwo) {
  const RunResult r = runCli(GetParam().args);
  EXPECT_EQ(r.status, kUsage);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "factors-cli: " + GetParam().err + "\n" + golden("usage.txt"));
}

// Several cases break more than one rule and so pin which message wins: WithTable also gives both
// --rate and --periods, and WithBatch gives neither. Factor names are case-sensitive, so f/p is
// unknown. In OptionInPlaceOfValue, --rate is not taken as the VALUE, although -1 is accepted as
// one in NegativeFP.
INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, SolveUsage,
    ::testing::Values(
        SolveCase{"NeitherPeriodsNorRate",
                  {"--solve", "F/P", "2"},
                  kUsage,
                  "",
                  "--solve needs either --periods N or --rate RATE"},
        SolveCase{"BothPeriodsAndRate",
                  {"--solve", "F/P", "2", "--rate", "10", "--periods", "10"},
                  kUsage,
                  "",
                  "--solve needs either --periods N or --rate RATE"},
        SolveCase{"UnknownFactor",
                  {"--solve", "f/p", "2", "--rate", "10"},
                  kUsage,
                  "",
                  "--solve needs a FACTOR of F/P, P/F, A/P, P/A, A/F, F/A, P/G, A/G, F/G"},
        SolveCase{"MissingValue",
                  {"--rate", "10", "--solve", "F/P"},
                  kUsage,
                  "",
                  "--solve needs FACTOR and VALUE"},
        SolveCase{"OptionInPlaceOfValue",
                  {"--solve", "F/P", "--rate", "10"},
                  kUsage,
                  "",
                  "--solve needs FACTOR and VALUE"},
        SolveCase{"WithAnInput",
                  {"--solve", "F/P", "2", "--rate", "10", "10"},
                  kUsage,
                  "",
                  "--solve takes only --periods N or --rate RATE"},
        SolveCase{"WithCsv",
                  {"--solve", "F/P", "2", "--rate", "10", "--csv"},
                  kUsage,
                  "",
                  "--solve takes only --periods N or --rate RATE"},
        SolveCase{"WithTable",
                  {"--table", "--solve", "F/P", "2", "--rate", "10", "--periods", "1..2"},
                  kUsage,
                  "",
                  "--table and --solve are two forms"},
        SolveCase{"WithBatch",
                  {"--batch", "--solve", "F/P", "2"},
                  kUsage,
                  "",
                  "--batch takes no other option or argument than --line-buffered"},
        SolveCase{"Twice",
                  {"--solve", "F/P", "2", "--solve", "P/F", "2", "--rate", "10"},
                  kUsage,
                  "",
                  "--solve given twice"}),
    [](const auto& info) { return std::string(info.param.name); });

// The tooltips and the messages repeat input texts as typed: beyond the 63 characters the parse
// reads, they can hold anything, and a terminal is shown escapes.
TEST(SolveTerminal, EscapesTheTooltipsAndTheMessages) {
  // The 70 spaces push the control characters past the 63 that are parsed, so the number stays
  // valid while the echoed text carries an escape sequence.
  const std::string tail = std::string(70, ' ') + "\x1B]0;x\a";
  const std::string shown = std::string(70, ' ') + "\\033]0;x\\a";
  const std::vector<std::string> periods = {"--solve", "F/P", "2", "--rate", "10" + tail};
  RunResult r = runCli(periods, {.outSink = Sink::kTerminal});
  EXPECT_EQ(r.status, kOk);
  EXPECT_EQ(r.out, "8\n(F/P,10" + shown + "%,7) = 1.94872\n(F/P,10" + shown + "%,8) = 2.14359\n");
  // A pipe gets the same bytes unescaped, so programs that read the output see the text as typed.
  r = runCli(periods, {.outSink = Sink::kPipe});
  EXPECT_EQ(r.out, "8\n(F/P,10" + tail + "%,7) = 1.94872\n(F/P,10" + tail + "%,8) = 2.14359\n");

  // Here standard error is the terminal, so the escaping is checked for messages as well as for
  // answers.
  r = runCli({"--solve", "F/P", "-1" + tail, "--periods", "10"}, {.errSink = Sink::kTerminal});
  EXPECT_EQ(r.status, kFailed);
  EXPECT_EQ(r.err, "No rate gives F/P = -1" + shown + " at N = 10.\n");
}

// An answer that cannot be written is a failure: /dev/full refuses every write.
TEST(SolveOutput, ThatCannotBeWrittenFailsWithStatusOne) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Both forms are tried, as one prints a rate and the other a number of periods; args[1] names
  // the factor in a failure.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--solve", "P/A", "6", "--periods", "10"},
        std::vector<std::string>{"--solve", "F/P", "2", "--rate", "10"}}) {
    const RunResult r = runCli(args, {.outputPath = "/dev/full"});
    EXPECT_EQ(r.status, kFailed) << args[1];
    EXPECT_EQ(r.err, "factors-cli: cannot write the output\n") << args[1];
  }
}

TEST(SolveHelp, ShowsBothFormsWithTheirExamplesOutput) {
  const RunResult r = runCli({"--help"});
  EXPECT_EQ(r.status, kOk);
  // The help's example is compared with what the program prints now, so a changed answer fails the
  // test until the help follows.
  const std::string rate = runCli({"--solve", "P/A", "6", "--periods", "10"}).out;
  const std::string periods = runCli({"--solve", "F/P", "2", "--rate", "10"}).out;
  // Only the first line of the rate output, 10.55798160502, goes into the needle. The line breaks
  // and indents are part of the match, so rewrapping the help text also fails here.
  for (const std::string& needle :
       {"--solve FACTOR VALUE --periods N"s, "--solve FACTOR VALUE --rate RATE"s,
        "\"factors-cli --solve P/A 6 --periods 10\" prints\n      "s +
            rate.substr(0, rate.find('\n')),
        "\"factors-cli --solve F/P 2 --rate 10\"\n      prints 8,"s}) {
    EXPECT_NE(r.out.find(needle), std::string::npos) << needle;
  }
  // The help needle has its 8 written out, so this ties that number to the program's real output.
  EXPECT_EQ(periods, "8\n(F/P,10%,7) = 1.94872\n(F/P,10%,8) = 2.14359\n");
}

}  // namespace
}  // namespace cli_test
