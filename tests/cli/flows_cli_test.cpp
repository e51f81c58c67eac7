// factors-cli --flows end to end: the shown work, the CSV rows, the errors and their statuses, and
// hostile lists (a byte-order mark, NUL bytes, a huge line, a million entries).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "calc/errors.h"
#include "cli/flows.h"
#include "run_cli.h"

namespace cli_test {
namespace {

// Runs factors-cli as a child process with a cash-flow list on its standard input and compares
// exit status, standard output and standard error with the expected ones. Most lists are rows of
// one table, where a text starting with "@" is replaced by a golden file before it is used. Inputs
// too large to write out are built from a repeated filler in tests of their own. The last test
// calls cli::writeFlows directly, with no process, and holds it to the same golden output as the
// command.
constexpr int kOk = 0;
constexpr int kFailed = 1;
// With this status standard error holds the reason and then the whole usage text; rows with
// kFailed expect the message alone.
constexpr int kUsage = 2;

// The list goes through goldenOrText as well, so "@name" reads a golden file there too. For
// statuses 0 and 1 err is the complete standard error, newline included; for status 2 it leaves
// out the "factors-cli: " prefix and the newline, which the test adds.
struct FlowsCase {
  const char* name;
  std::string list;  // standard input, read as "-"
  // Follows the fixed "--flows -", so {"--csv"} runs factors-cli --flows - --csv.
  std::vector<std::string> args;
  int status;
  std::string out;  // a file of golden/ when it starts with "@"
  std::string err;  // for status 2, the reason before the usage
};

// The constraint limits this printer to types with a name member. It has to stay in the namespace
// of the case types, where GoogleTest's argument-dependent lookup finds it.
template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Only the first character decides: "@flows_example.csv" reads that golden file, and an empty
// string comes back empty. A literal text that itself begins with "@" can't be expressed in a row.
std::string goldenOrText(const std::string& s) {
  return s.starts_with("@") ? golden(s.substr(1)) : s;
}

class Flows : public ::testing::TestWithParam<FlowsCase> {};

TEST_P(Flows, StatusAndStreams) {
  const FlowsCase& c = GetParam();
  std::vector<std::string> args = {"--flows", "-"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunOptions o;
  o.input = goldenOrText(c.list);
  o.timeoutSeconds = 60;
  const RunResult r = runCli(args, o);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, goldenOrText(c.out));
  if (c.status == kUsage) {
    // Comparing the whole stream, not a part of it, also catches a second message or a changed
    // usage text.
    EXPECT_EQ(r.err, "factors-cli: " + c.err + "\n" + golden("usage.txt"));
  } else {
    // A successful row has an empty err, so stray output on standard error fails it too.
    EXPECT_EQ(r.err, c.err);
  }
}

const std::string kExample = "@flows_example.in";

// The small lists can be checked by hand. In WithoutRate, -1000x² + 2200x - 1210 is -1000(x -
// 1.1)², hence one double rate of 10, and the running sum turns positive at 1200 in period 1. In
// NoRateProven the discriminant is 300² - 4 x 100 x 250 = -10000, so no rate exists. In
// CountThatWouldWrap, 65546 - 65536 = 10, a count that would look valid if it were cut to 16 bits
// before the range check. NulBytes passes a length because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Lists, Flows,
    ::testing::Values(
        FlowsCase{
            "ShownWork", kExample, {"--rate", "10", "--err", "10"}, kOk, "@flows_example.txt", ""},
        FlowsCase{"CsvRows",
                  kExample,
                  {"--rate", "10", "--err", "10", "--csv"},
                  kOk,
                  "@flows_example.csv",
                  ""},
        FlowsCase{"TwoRatesOfReturn",
                  "@flows_two_irrs.in",
                  {"--rate", "15", "--mirr", "10", "12"},
                  kOk,
                  "@flows_two_irrs.txt",
                  ""},
        FlowsCase{"TwoRatesOfReturnCsv",
                  "@flows_two_irrs.in",
                  {"--rate", "15", "--mirr", "10", "12", "--csv"},
                  kOk,
                  "@flows_two_irrs.csv",
                  ""},
        FlowsCase{"WithoutRate",
                  "-1000\n2200\n-1210\n",
                  {"--csv"},
                  kOk,
                  "IRR count,1,proven\nIRR,10,double\npayback,1\n",
                  ""},
        FlowsCase{"NoRateProven",
                  "100\n-300\n250\n",
                  {"--csv"},
                  kOk,
                  "IRR count,0,proven\npayback,2\n",
                  ""},
        FlowsCase{"RateZeroIsBeyond",
                  "-100\n50\n50\n",
                  {"--csv"},
                  kOk,
                  "IRR count,1,proven\nIRR,beyond,0\npayback,2\n",
                  ""},
        FlowsCase{"Decimals",
                  "-100\n110\n",
                  {"--rate", "10", "--decimals", "4"},
                  kOk,
                  "PW(10%) = -100 + 110 (P/F,10%,1)\n        = -100 + 110 x 0.90909\n"
                  "        = 0.0000\nFW(10%) = PW (F/P,10%,1)\n        = 0.0000 x 1.10000\n"
                  "        = 0.0000\nAW(10%) = PW (A/P,10%,1)\n        = 0.0000 x 1.10000\n"
                  "        = 0.0000\nIRR: 1, proven: one sign change\n"
                  "  10.00000000012%  (PW > 0 at 10.0000000001%, PW > 0 at 10.00000000012%, "
                  "PW < 0 at 10.00000000013%)\npayback: period 1\n"
                  "discounted payback at 10%: period 1\n",
                  ""},
        FlowsCase{"ByteOrderMark",
                  "\xEF\xBB\xBF-100\n110\n",
                  {"--csv"},
                  kOk,
                  "IRR count,1,proven\nIRR,10.00000000012\npayback,1\n",
                  ""},
        FlowsCase{"CrLfLines",
                  "-100\r\n110\r\n",
                  {"--csv"},
                  kOk,
                  "IRR count,1,proven\nIRR,10.00000000012\npayback,1\n",
                  ""},
        FlowsCase{"BadEntry",
                  "-100\n# fine\nabc\n",
                  {},
                  kFailed,
                  "",
                  "line 3: 'abc' is not a valid floating point value.\n"},
        FlowsCase{"ZeroCount",
                  "-100\n5*0\n",
                  {},
                  kFailed,
                  "",
                  "line 2: the count '0' is not from 1 to 32767.\n"},
        FlowsCase{"CountThatWouldWrap",
                  "-100\n5*65546\n",
                  {},
                  kFailed,
                  "",
                  "line 2: the count '65546' is not from 1 to 32767.\n"},
        FlowsCase{"EmptyList", "\n# nothing\n", {}, kFailed, "", "The list holds no cash flow.\n"},
        FlowsCase{"WorthsOfPeriodZero",
                  "100\n",
                  {"--rate", "10"},
                  kFailed,
                  "",
                  "FW and AW need a list that reaches period 1 or later.\n"},
        FlowsCase{"FailingFactors",
                  "-1\n1*900\n",
                  {"--rate", "10"},
                  kFailed,
                  "",
                  "Floating point overflow.\n"},
        FlowsCase{"BadRate",
                  kExample,
                  {"--rate", "ten"},
                  kFailed,
                  "",
                  "'ten' is not a valid floating point value.\n"},
        FlowsCase{"NulBytes",
                  std::string("-100\n1\0\n", 9),
                  {},
                  kFailed,
                  "",
                  "line 2: '1" + std::string(1, '\0') + "' is not a valid floating point value.\n"},
        FlowsCase{"ErrAndMirr",
                  kExample,
                  {"--err", "5", "--mirr", "5", "6"},
                  kUsage,
                  "",
                  "--err and --mirr are two forms of one rate"},
        FlowsCase{"DecimalsOutOfRange",
                  kExample,
                  {"--decimals", "19"},
                  kUsage,
                  "",
                  "--decimals needs a decimal integer from 0 to 18"},
        FlowsCase{"WithBatch",
                  kExample,
                  {"--batch"},
                  kUsage,
                  "",
                  "--flows takes only --rate R, --err E or --mirr F R, --decimals D and --csv"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the errors in a list's lines, a failed open carries the "factors-cli: " prefix. The
// system's reason is matched word for word, which relies on the child running under the C locale.
TEST(FlowsInput, AMissingFileFailsWithStatusOne) {
  const RunResult r = runCli({"--flows", "/nonexistent/list.txt"});
  EXPECT_EQ(r.status, kFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "factors-cli: cannot open /nonexistent/list.txt: No such file or directory\n");
}

// The factor form, with two plain numbers, must refuse --err as a usage error; only the status is
// checked here, not the wording.
TEST(FlowsInput, ErrBelongsToFlows) {
  const RunResult r = runCli({"10", "10", "--err", "5"});
  EXPECT_EQ(r.status, kUsage);
}

// Hostile lists end quickly with a clear line: the reader keeps at most one line, and stops at
// the first entry past period 32767.
TEST(FlowsInput, AMillionEntriesStopAtThePeriodLimit) {
  RunOptions o;
  o.filler = "1\n";
  o.fillerRepeat = 1'000'000;
  o.timeoutSeconds = 60;
  const RunResult r = runCli({"--flows", "-"}, o);
  EXPECT_EQ(r.status, kFailed);
  EXPECT_EQ(r.err, "line 32769: the period 32768 is not from 1 to 32767.\n");
}

TEST(FlowsInput, AHugeLineIsRefusedByItsLength) {
  RunOptions o;
  // One repeat is 1048576 bytes and the limit is 16 of them, so the 17th goes past it. No newline
  // is ever sent, so the refusal can't depend on finding the end of the line.
  o.filler = std::string(1 << 20, '1');
  o.fillerRepeat = 40;  // 40 MiB on one line
  o.timeoutSeconds = 60;
  const RunResult r = runCli({"--flows", "-"}, o);
  EXPECT_EQ(r.status, kFailed);
  EXPECT_EQ(r.err, "line 1: longer than 16777216 bytes.\n");
}

TEST(FlowsInput, ALongLineBelowTheLimitGetsTheParsesMessage) {
  RunOptions o;
  o.input = "-1\n";
  o.filler = std::string(1 << 20, 'x');
  o.fillerRepeat = 2;
  o.tail = "\n";
  o.timeoutSeconds = 60;
  const RunResult r = runCli({"--flows", "-"}, o);
  EXPECT_EQ(r.status, kFailed);
  // The message quotes the text and is cut to 255 characters, as every message is.
  EXPECT_EQ(r.err, "line 2: '" + std::string(246, 'x') + ".\n");
}

// The page's entry: the same output for the list as text, and with a decimal comma every field
// that holds one is quoted.
TEST(FlowsLibrary, TheTextFormIsTheCommandsOutput) {
  std::ostringstream out;
  // Same list, rates and CSV form as the CsvRows row, so both ways in are held to one golden file.
  cli::writeFlows(
      out, golden("flows_example.in"),
      cli::FlowOptions{
          .rateText = "10", .errText = "10", .financeText = {}, .reinvestText = {}, .csv = true},
      ".");
  EXPECT_EQ(out.str(), golden("flows_example.csv"));

  std::ostringstream comma;
  // The separator applies to reading and writing alike: 110,5 is read as 110.5, and -100 + 110.5 /
  // 1.1 gives the PW of 0,4545... Fields without a comma, such as the counts and periods, stay
  // unquoted.
  cli::writeFlows(
      comma, "-100\n110,5\n",
      cli::FlowOptions{
          .rateText = "10", .errText = {}, .financeText = {}, .reinvestText = {}, .csv = true},
      ",");
  EXPECT_EQ(comma.str(),
            "PW,\"0,4545454545546\"\nFW,\"0,50000000001\"\nAW,\"0,500000000008\"\n"
            "IRR count,1,proven\nIRR,\"10,50000000004\"\npayback,1\ndiscounted payback,1\n");
  // A bad entry reaches a library caller as an exception, where the command ends with status 1.
  // Reusing out is harmless, as its contents were compared above.
  EXPECT_THROW(cli::writeFlows(out, "-100\nx\n", {}, "."), calc::EConvertError);
}

}  // namespace
}  // namespace cli_test
