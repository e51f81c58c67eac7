// factors-cli end to end: the real binary, its standard streams and its exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "run_cli.h"
#include "tests/support/case_name.h"
#include "tests/support/numeric_locale.h"

namespace cli_test {
namespace {

using namespace std::string_literals;

// The status tells which stage failed. 2 means that the command line itself was refused, and 1
// that it was accepted but an input, the computation or the input and output streams failed. A bad
// rate text is therefore a 1, and a missing rate a 2.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Returns the line at a zero-based index, without its newline. In "a\nb", index 1 starts at 2; no
// newline follows, so the count is huge and substr clamps it to the rest, "b". When the text ends
// with a newline, the index just past the last line gives "". The index must not exceed the number
// of newlines in the text.
std::string lineOf(const std::string& text, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t k = 0; k < index; ++k) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// A failing case of the tables below is printed by its name.
template <class Case>
requires requires(const Case& c) { c.name; }
// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// the case types. The constraint limits it to types with a name member; without a printer, gtest
// would dump a case as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The helpers below fill this struct by position, so a change in the order of its members has to
// be made in each of them too.
struct OutcomeCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;  // a file of golden/ when it starts with "@"
  std::string err;
};

// A command line that runs: its output, and nothing on standard error.
OutcomeCase succeeded(const char* name, std::vector<std::string> args, std::string out) {
  // The empty string for err is compared like any other text, so a stray warning on standard error
  // fails a case that otherwise succeeds.
  return {name, std::move(args), kOk, std::move(out), ""};
}

// A command line that fails with status 1: nothing on standard output, and the message.
OutcomeCase failed(const char* name, std::vector<std::string> args, std::string err) {
  return {name, std::move(args), kFailed, "", std::move(err)};
}

// A command line refused with status 2: nothing on standard output, and on standard error the
// reason, then the usage.
OutcomeCase usageError(const char* name, std::vector<std::string> args, const std::string& reason) {
  // The whole usage text is part of the expected error, so these cases check the exact reason and
  // also that nothing stands between it and the usage or after it.
  return {name, std::move(args), kUsage, "", "factors-cli: " + reason + "\n" + golden("usage.txt")};
}

// One fixture serves several instantiations. Their prefix becomes part of the test name, which is
// why RateTooLarge can occur in Single, Table and SolveWithoutAnswer; within one instantiation a
// name has to be unique.
class Outcome : public ::testing::TestWithParam<OutcomeCase> {};

// Status, standard output and standard error are separate EXPECTs, so one run reports each of them
// that differs.
TEST_P(Outcome, StatusAndStreams) {
  const auto& c = GetParam();
  const RunResult r = runCli(c.args);
  EXPECT_EQ(r.status, c.status);
  // The "@" is cut off to get the file name: "@table_10.csv" compares with golden("table_10.csv").
  // A literal expected output can therefore not begin with "@".
  EXPECT_EQ(r.out, c.out.starts_with("@") ? golden(c.out.substr(1)) : c.out);
  EXPECT_EQ(r.err, c.err);
}

// BothBad has two unreadable texts and expects the message for the first, which fixes that N is
// read before the rate. PercentSignIsNoFormat would show garbage if an input text were ever used
// as a printf format. Case names become part of gtest's test names, so they hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Single, Outcome,
    ::testing::Values(
        succeeded("TenAndTen", {"10", "10"}, "@single_10_10.txt"),
        succeeded("EmptyTexts", {"", ""}, "@single_empty.txt"),
        succeeded("ZeroRateShownAsTyped", {"10", "0"}, "@single_10_0.txt"),
        failed("ZeroPeriods", {"0", "10"}, "Floating point division by zero.\n"),
        failed("NegativePeriodsAreAnInput", {"-1", "10"}, "Floating point division by zero.\n"),
        failed("BothBad", {"abc", "xyz"}, "'abc' is not a valid integer value.\n"),
        failed("RateTooLarge", {"10", "1e39"}, "Floating point overflow.\n"),
        failed("InvalidOperation", {"10", "2.9e-37"}, "Invalid floating point operation.\n"),
        failed("PercentSignIsNoFormat", {"%s%n", "10"}, "'%s%n' is not a valid integer value.\n"),
        // Only "--" starts an option, so a short dash is an input like any other text.
        failed("ShortDashIsAnInput", {"10", "-h"}, "'-h' is not a valid floating point value.\n"),
        failed("DoubleDashEndsOptions", {"--", "--5", "10"},
               "'--5' is not a valid integer value.\n")),
    [](const auto& info) { return std::string(info.param.name); });

// Aligned and Csv give the same range in the two spellings, "--periods -1..12" and
// "--periods=-1..12". In the first, the value starts with a single dash and must still be taken as
// a value. An unreadable rate ends with status 1, not 2, because the form of the command line is
// right.
INSTANTIATE_TEST_SUITE_P(
    Table, Outcome,
    ::testing::Values(
        succeeded("Aligned", {"--table", "--rate", "10", "--periods", "-1..12"}, "@table_10.txt"),
        succeeded("Csv", {"--table", "--csv", "--rate=10", "--periods=-1..12"}, "@table_10.csv"),
        failed("RateThatCannotBeRead", {"--table", "--rate", "ten", "--periods", "1..5"},
               "'ten' is not a valid floating point value.\n"),
        failed("RateTooLarge", {"--table", "--rate", "1e39", "--periods", "1..5"},
               "Floating point overflow.\n")),
    [](const auto& info) { return std::string(info.param.name); });

// A solved rate is followed by the factor computed at it, which must show the wanted value again.
// A solved N is the first that reaches the value, shown with its predecessor: at 10%, N = 7 gives
// 1.94872, still below 2, and N = 8 gives 2.14359. At N = 1, A/F is 1 whatever the rate, hence
// "not unique". The rate text "0" is computed as 1%: 1.01^4 = 1.04060 is below 1.05, and 1.01^5 =
// 1.05101 is above it.
INSTANTIATE_TEST_SUITE_P(
    Solve, Outcome,
    ::testing::Values(succeeded("Rate", {"--solve", "P/A", "6", "--periods", "10"},
                                "10.5579816049\n(P/A,10.5579816049%,10) = 6.00000\n"),
                      succeeded("RateBelowZero", {"--solve=P/A", "12", "--periods=10"},
                                "-3.18463463186\n(P/A,-3.18463463186%,10) = 12.00000\n"),
                      succeeded("RateAtTheLastPeriod",
                                {"--solve", "F/P", "2", "--periods", "32767"},
                                "0.002115404186043\n(F/P,0.002115404186043%,32767) = 2.00000\n"),
                      succeeded("RateNotUnique", {"--solve", "A/F", "1", "--periods", "1"},
                                "51.5216078826\n(A/F,51.5216078826%,1) = 1.00000\nnot unique\n"),
                      succeeded("Periods", {"--rate", "10", "--solve", "F/P", "2"},
                                "8\n(F/P,10%,7) = 1.94872\n(F/P,10%,8) = 2.14359\n"),
                      // The tooltips show the rate text as typed, as the window's do.
                      succeeded("PeriodsAtZeroRate", {"--solve", "F/P", "1.05", "--rate", "0"},
                                "5\n(F/P,0%,4) = 1.04060\n(F/P,0%,5) = 1.05101\n"),
                      succeeded("FirstPeriodHasNoneBefore",
                                {"--solve", "F/P", "1.05", "--rate", "10"},
                                "1\n(F/P,10%,1) = 1.10000\n")),
    [](const auto& info) { return std::string(info.param.name); });

// The messages repeat VALUE, N and the rate as typed, so "1e37" and "$1000A" come back unchanged.
// P/A at N = 10 tends to 10 as the rate nears zero, hence the message of its own for that limit.
// At -5%, F/P shrinks with N and cannot reach 2. At 10%, F/P is only about 1.7e36 at N = 875, so
// the search for 1e37 is stopped by the failure at 876. A VALUE that cannot be read is reported
// even when N is beyond 16 bits.
INSTANTIATE_TEST_SUITE_P(
    SolveWithoutAnswer, Outcome,
    ::testing::Values(
        failed("NegativeFP", {"--solve", "F/P", "-1", "--periods", "10"},
               "No rate gives F/P = -1 at N = 10.\n"),
        failed("AFAboveOne", {"--solve", "A/F", "1.5", "--periods", "10"},
               "No rate gives A/F = 1.5 at N = 10.\n"),
        failed("TheLimitAtZero", {"--solve", "P/A", "10", "--periods", "10"},
               "No rate gives P/A = 10 at N = 10: only rates nearer zero than 1E-4%, which the "
               "search leaves out, would.\n"),
        failed("RateFailsEverywhere", {"--solve", "P/A", "5", "--periods", "0"},
               "No rate gives results at N = 0: Floating point division by zero.\n"),
        failed("RateBelowOnePeriod", {"--solve", "F/P", "2", "--periods", "-1"},
               "No rate gives results at N = -1: Floating point division by zero.\n"),
        // A count beyond 16 bits is refused as one at the top of them is, wherever it would wrap
        // to: 65546 to 10, 65537 to 1, $1000A (hexadecimal) to 10, -65526 to 10.
        failed("RateOneAboveSixteenBits", {"--solve", "F/P", "2", "--periods", "32768"},
               "No rate gives results at N = 32768: Floating point division by zero.\n"),
        failed("RatePeriodsThatWrapToTen", {"--solve", "F/P", "2", "--periods", "65546"},
               "No rate gives results at N = 65546: Floating point division by zero.\n"),
        failed("RatePeriodsThatWrapToOne", {"--solve", "A/F", "1", "--periods", "65537"},
               "No rate gives results at N = 65537: Floating point division by zero.\n"),
        failed("RateHexadecimalPeriodsThatWrap", {"--solve", "F/P", "2", "--periods", "$1000A"},
               "No rate gives results at N = $1000A: Floating point division by zero.\n"),
        failed("RateNegativePeriodsThatWrap", {"--solve", "F/P", "2", "--periods", "-65526"},
               "No rate gives results at N = -65526: Floating point division by zero.\n"),
        failed("RateLargestPeriods", {"--solve", "F/P", "2", "--periods", "2147483647"},
               "No rate gives results at N = 2147483647: Floating point division by zero.\n"),
        failed("RateBadValueBeyondSixteenBits", {"--solve", "F/P", "two", "--periods", "65546"},
               "'two' is not a valid floating point value.\n"),
        failed("Shrinking", {"--solve", "F/P", "2", "--rate", "-5"},
               "No N from 1 to 32767 gives F/P = 2 at -5%.\n"),
        failed("FailsOnTheWay", {"--solve", "F/P", "1e37", "--rate", "10"},
               "No N from 1 to 32767 gives F/P = 1e37 at 10%: from N = 876 the computation "
               "fails (Floating point overflow).\n"),
        failed("PeriodsFailEverywhere", {"--solve", "F/P", "2", "--rate", "9e-11"},
               "No N from 1 to 32767 gives results at 9e-11%: Floating point division by "
               "zero.\n"),
        // The inputs are read by the calculator's parses, N before VALUE.
        failed("BadValue", {"--solve", "F/P", "two", "--rate", "10"},
               "'two' is not a valid floating point value.\n"),
        failed("BadPeriods", {"--solve", "F/P", "two", "--periods", "1.5"},
               "'1.5' is not a valid integer value.\n"),
        failed("RateTooLarge", {"--solve", "F/P", "2", "--rate", "1e39"},
               "Floating point overflow.\n")),
    [](const auto& info) { return std::string(info.param.name); });

// Several of these lines break more than one rule, and the expected reason fixes which is
// reported. WithBatch also lacks a rate and a number of periods, yet the complaint is about
// --batch. OptionInPlaceOfValue shows that "--rate" is not taken as VALUE, whereas "-1", with its
// single dash, is a value in NegativeFP above. Factor names are case-sensitive: "f/p" is unknown.
INSTANTIATE_TEST_SUITE_P(
    SolveCommandLines, Outcome,
    ::testing::Values(
        usageError("NeitherPeriodsNorRate", {"--solve", "F/P", "2"},
                   "--solve needs either --periods N or --rate RATE"),
        usageError("BothPeriodsAndRate", {"--solve", "F/P", "2", "--rate", "10", "--periods", "10"},
                   "--solve needs either --periods N or --rate RATE"),
        usageError("UnknownFactor", {"--solve", "f/p", "2", "--rate", "10"},
                   "--solve needs a FACTOR of F/P, P/F, A/P, P/A, A/F, F/A, P/G, A/G, F/G"),
        usageError("MissingValue", {"--rate", "10", "--solve", "F/P"},
                   "--solve needs FACTOR and VALUE"),
        usageError("OptionInPlaceOfValue", {"--solve", "F/P", "--rate", "10"},
                   "--solve needs FACTOR and VALUE"),
        usageError("WithAnInput", {"--solve", "F/P", "2", "--rate", "10", "10"},
                   "--solve takes only --periods N or --rate RATE"),
        usageError("WithCsv", {"--solve", "F/P", "2", "--rate", "10", "--csv"},
                   "--solve takes only --periods N or --rate RATE"),
        usageError("WithTable",
                   {"--table", "--solve", "F/P", "2", "--rate", "10", "--periods", "1..2"},
                   "--table and --solve are two forms"),
        usageError("WithBatch", {"--batch", "--solve", "F/P", "2"},
                   "--batch takes no other option or argument than --line-buffered"),
        usageError("Twice", {"--solve", "F/P", "2", "--solve", "P/F", "2", "--rate", "10"},
                   "--solve given twice")),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Single, ArgumentsAreCutLikeAControlRead) {
  // "10" and 298 spaces: only the first 255 characters count, and the tooltip is the prefix and
  // the first 250 of them.
  const std::string rate = "10" + std::string(298, ' ');
  // The rate is 300 characters long. The prefix "(F/P," takes 5 of the 255 that a tooltip can
  // hold, which leaves 250 for the rate and none for the "%,10) = " part. That is why the lines
  // compared below end inside the rate.
  const RunResult r = runCli({"10", rate});
  ASSERT_EQ(r.status, kOk) << r.err;
  EXPECT_EQ(lineOf(r.out, 0), "(F/P," + rate.substr(0, 250));
  // Index 8 is the last of the nine factors, so the cut is checked at both ends of the output.
  EXPECT_EQ(lineOf(r.out, 8), "(F/G," + rate.substr(0, 250));
}

// 32767 is the largest signed 16-bit value. A loop that counted N in 16 bits and stepped once more
// would wrap to -32768 instead of ending.
TEST(Table, SpansTheTopOfTheSixteenBitRange) {
  const RunResult r = runCli({"--table", "--csv", "--rate", "0.001", "--periods", "32766..32767"});
  ASSERT_EQ(r.status, kOk) << r.err;
  // Index 0 is the header row. Six characters cover N and its comma, so the factor values are not
  // checked here.
  EXPECT_EQ(lineOf(r.out, 1).substr(0, 6), "32766,");
  EXPECT_EQ(lineOf(r.out, 2).substr(0, 6), "32767,");
  // The empty line here means that the output ends right after the row for 32767.
  EXPECT_EQ(lineOf(r.out, 3), "");
}

TEST(Batch, Golden) {
  // Lines that fail are part of the output and do not change the exit status, so a batch with
  // errors in it still ends with 0 and an empty standard error.
  const RunResult r = runCli({"--batch"}, {.input = golden("batch.in")});
  EXPECT_EQ(r.status, kOk);
  EXPECT_EQ(r.err, "");
  // Line by line, so that a difference names its input line.
  const std::string in = golden("batch.in");
  const std::string expected = golden("batch.out");
  std::size_t lines = 0;
  // Counts newlines, so a last input line without one is not compared in the loop. The comparison
  // of the whole texts after it covers that line.
  for (char c : in) lines += c == '\n';
  for (std::size_t k = 0; k < lines; ++k) {
    EXPECT_EQ(lineOf(r.out, k), lineOf(expected, k))
        << "input line " << k + 1 << ": " << lineOf(in, k);
  }
  // Also catches what the loop cannot see, such as surplus lines after the last expected one or a
  // missing final newline.
  EXPECT_EQ(r.out, expected);
}

// There is no status here because each of these batches ends with 0, whatever its lines hold. The
// texts are std::string, not const char*, so that an input can contain a NUL byte.
struct BatchCase {
  const char* name;
  std::string input;
  std::string out;
};

class BatchShapes : public ::testing::TestWithParam<BatchCase> {};

// A failure is reported in place, as a line beginning with "error", so that output line k answers
// input line k. Standard error stays empty for that reason.
TEST_P(BatchShapes, OneOutputLinePerInputLine) {
  const auto& c = GetParam();
  const RunResult r = runCli({"--batch"}, {.input = c.input});
  EXPECT_EQ(r.status, kOk);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
}

const std::string kTenTen =
    "ok\t2.59374\t0.38554\t0.16275\t6.14457\t0.06275\t15.93740\t22.89130\t3.72546\t59.37420\n";
// A batch error has three fields: "error", the class of the error and its message. The message
// lacks the final full stop that the single form prints.
const std::string kZeroDivide = "error\tEZeroDivide\tFloating point division by zero\n";
// An empty line: N = 1 at 1 %.
const std::string kEmptyLine =
    "ok\t1.01000\t0.99010\t1.01000\t0.99010\t1.00000\t1.00000\t0.00000\t0.00000\t0.00000\n";

// The mark is written as a literal of its own because a hex escape takes every hex digit that
// follows: "\xBF10" would be one oversized escape. The s suffix in NulByte keeps the bytes after
// the NUL, which a plain literal would lose on conversion to std::string.
// FailureBetweenTwoGoodLines checks that an error leaves nothing behind for the next line. In
// ByteOrderMarkAtTheStart, lines that end in "\r\n" get the same answers as those ending in "\n".
INSTANTIATE_TEST_SUITE_P(
    Lines, BatchShapes,
    ::testing::Values(
        BatchCase{"EmptyInput", "", ""},
        BatchCase{"LastLineWithoutNewline", "10\t10\n0\t10", kTenTen + kZeroDivide},
        BatchCase{"FailureBetweenTwoGoodLines", "10\t10\n0\t10\n10\t10\n",
                  kTenTen + kZeroDivide + kTenTen},
        BatchCase{"NulByte", "1\0\t10\n10\t10\n"s,
                  "error\tEConvertError\t'1\0' is not a valid integer value\n"s + kTenTen},
        // A byte-order mark is skipped at the very start of the input only.
        BatchCase{"ByteOrderMarkAtTheStart",
                  "\xEF\xBB\xBF"
                  "10\t10\r\n0\t10\r\n",
                  kTenTen + kZeroDivide},
        BatchCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", ""},
        BatchCase{"ByteOrderMarkBeforeAnEmptyLine", "\xEF\xBB\xBF\n10\t10\n", kEmptyLine + kTenTen},
        BatchCase{"ByteOrderMarkOnASecondLine",
                  "\xEF\xBB\xBF"
                  "10\t10\n\xEF\xBB\xBF"
                  "10\t10\n",
                  kTenTen + "error\tEConvertError\t'\xEF\xBB\xBF"
                            "10' is not a valid "
                            "integer value\n"},
        BatchCase{"ByteOrderMarkBeforeTheRate",
                  "10\t\xEF\xBB\xBF"
                  "10\n",
                  "error\tEConvertError\t'\xEF\xBB\xBF"
                  "10' is not a valid "
                  "floating point value\n"},
        BatchCase{"TwoThirdsOfAMark",
                  "\xEF\xBB"
                  "10\t10\n",
                  "error\tEConvertError\t'\xEF\xBB"
                  "10' is not a valid integer "
                  "value\n"},
        BatchCase{"AMarkCutByTheLineEnd", "\xEF\xBB\n10\t10\n",
                  "error\tEConvertError\t'\xEF\xBB' is not a valid integer "
                  "value\n" +
                      kTenTen},
        // The first bytes, read to look for the mark, still make the first line.
        BatchCase{"AOneByteFirstLine", "0\n10\t10\n", kZeroDivide + kTenTen},
        BatchCase{"AnEmptyFirstLine", "\n10\t10\n", kEmptyLine + kTenTen}),
    [](const auto& info) { return std::string(info.param.name); });

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer by a predefined macro, Clang by __has_feature. Both are folded
// into one name, because two tests below limit the child's memory and have to be skipped under it.
#define FACTORS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test stands in an #if of its own: a preprocessor without __has_feature cannot parse
// the call, even behind a defined() in the same condition.
#define FACTORS_SANITIZED 1
#endif
#endif

// The limit is a quarter of the line's length, so a program that gathered the line before parsing
// it would run out of memory and not give the expected answers.
TEST(Batch, AVeryLongLineIsReadInBoundedMemory) {
#ifdef FACTORS_SANITIZED
  GTEST_SKIP() << "the sanitizers' own mappings do not fit a data size limit";
#else
  // 64 MiB of spaces after "10\t10" under a 16 MiB data limit: the line is only read, never kept.
  RunOptions options;
  // There is no newline here, so the filler continues this first line, and the line ends only with
  // the newline that opens the tail.
  options.input = "10\t10";
  // One block of 1 MiB, repeated 64 times, makes the 64 MiB, so the test itself never holds the
  // whole line either.
  options.filler = std::string(1 << 20, ' ');
  options.fillerRepeat = 64;
  // The two lines after the long one show that reading resumes at the right byte: N = 0 must fail
  // and the next line must succeed.
  options.tail = "\n0\t10\n10\t10\n";
  options.dataLimitBytes = 16 << 20;
  const RunResult r = runCli({"--batch"}, options);
  EXPECT_EQ(r.status, kOk) << r.err;
  EXPECT_EQ(r.out, kTenTen + kZeroDivide + kTenTen);
#endif
}

// Output that cannot be written is a failure, not a success: /dev/full refuses every write.
class FullOutput : public ::testing::TestWithParam<std::vector<std::string>> {};

// The check covers each form, since output may be held in a buffer and the refused write may show
// only when it is flushed at the end. Such a late error must still reach the exit status.
TEST_P(FullOutput, FailsWithStatusOne) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  RunOptions options;
  // Only the --batch form needs this line; the other forms take their inputs from the arguments.
  options.input = "10\t10\n";
  options.outputPath = "/dev/full";
  const RunResult r = runCli(GetParam(), options);
  EXPECT_EQ(r.status, kFailed);
  EXPECT_EQ(r.err, "factors-cli: cannot write the output\n");
}

// --help is in the list as well: a text that depends on no input must still report that it could
// not be written.
INSTANTIATE_TEST_SUITE_P(
    EveryForm, FullOutput,
    ::testing::Values(std::vector<std::string>{"10", "10"}, std::vector<std::string>{"--batch"},
                      std::vector<std::string>{"--table", "--rate", "10", "--periods", "1..3"},
                      std::vector<std::string>{"--solve", "P/A", "6", "--periods", "10"},
                      std::vector<std::string>{"--solve", "F/P", "2", "--rate", "10"},
                      std::vector<std::string>{"--help"}),
    [](const auto& info) {
      // The parameter is a bare vector without a name, so the test name is built from its words.
      // Slashes, dots and dashes are not allowed in a gtest name, hence the pass through caseName.
      // The two --solve lines differ in their words and so get different names.
      return test_support::caseName([&] {
        std::string words;
        for (const std::string& w : info.param) words += w + " ";
        return words;
      }());
    });

// There is no expected reason here. The test checks only the shape of the error, and the exact
// texts for --solve are in SolveCommandLines above.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

// Checks the shape that all refusals share: the program's name with a reason, then the complete
// usage, and nothing on standard output.
TEST_P(Usage, GoesToStandardErrorWithStatusTwo) {
  const RunResult r = runCli(GetParam().args);
  EXPECT_EQ(r.status, kUsage);
  EXPECT_EQ(r.out, "");
  ASSERT_TRUE(r.err.starts_with("factors-cli: ")) << r.err;
  EXPECT_TRUE(r.err.ends_with(golden("usage.txt"))) << r.err;
  // Index 1 is the second line. If a reason ran over two lines, the usage would start later and
  // this would fail.
  EXPECT_EQ(lineOf(r.err, 1).substr(0, 6), "usage:") << "one line of reason, then the usage";
}

// The bounds are tested one step outside the 16-bit range: 32768 is one above the top, and -32769
// one below the bottom. A table range takes decimal numbers only, so "$1..5" is refused here,
// although --solve reads "$1000A" as a number of periods.
INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, Usage,
    ::testing::Values(
        UsageCase{"Nothing", {}}, UsageCase{"OnlyN", {"10"}},
        UsageCase{"ThreeTexts", {"10", "10", "10"}}, UsageCase{"UnknownOption", {"--frobnicate"}},
        UsageCase{"BatchWithTexts", {"--batch", "10"}},
        UsageCase{"TableWithoutPeriods", {"--table", "--rate", "10"}},
        UsageCase{"TableWithoutRate", {"--table", "--periods", "1..2"}},
        UsageCase{"RateWithoutValue", {"--table", "--periods", "1..2", "--rate"}},
        UsageCase{"DescendingRange", {"--table", "--rate", "10", "--periods", "5..1"}},
        UsageCase{"RangeBeyondSixteenBits", {"--table", "--rate", "10", "--periods", "0..32768"}},
        UsageCase{"RangeBelowSixteenBits", {"--table", "--rate", "10", "--periods", "-32769..0"}},
        UsageCase{"RangeWithoutDots", {"--table", "--rate", "10", "--periods", "1-5"}},
        UsageCase{"RangeNotDecimal", {"--table", "--rate", "10", "--periods", "$1..5"}},
        UsageCase{"CsvWithoutTable", {"--csv", "10", "10"}},
        // An option's value that begins with "--" is the next option, so the value is missing.
        UsageCase{"RateTakesNoOption", {"--table", "--rate", "--csv", "--periods", "1..2"}},
        UsageCase{"PeriodsTakeNoOption", {"--table", "--periods", "--rate", "10"}},
        UsageCase{"RateTakesNoDoubleDash", {"--table", "--rate", "--", "--periods", "1..2"}},
        UsageCase{"LineBufferedWithoutBatch", {"--line-buffered", "10", "10"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST may share the name Usage with the fixture, because the parameterized tests run
// under the suite name BadCommandLines/Usage.
TEST(Usage, AnOptionAsAValueIsAMissingValue) {
  const RunResult r = runCli({"--table", "--rate", "--csv", "--periods", "1..2"});
  EXPECT_EQ(r.status, kUsage);
  EXPECT_EQ(lineOf(r.err, 0), "factors-cli: --rate needs a value");
  // Given with "=", the value is the text after it, and a rate "--5" is a bad rate.
  const RunResult joined = runCli({"--table", "--rate=--5", "--periods", "1..2"});
  // Status 1 shows that "--5" got as far as the number parser. Had it been taken for an option,
  // the status would be 2 and the usage would follow.
  EXPECT_EQ(joined.status, kFailed);
  EXPECT_EQ(joined.err, "'--5' is not a valid floating point value.\n");
}

// The help is searched for fragments, so its wording can change as long as these stay. The range
// in it must agree with the bounds that the table form enforces, tested in BadCommandLines.
TEST(Help, ListsEveryFormAndTheRangeBound) {
  const RunResult r = runCli({"--help"});
  EXPECT_EQ(r.status, kOk);
  EXPECT_EQ(r.err, "");
  for (const char* needle : {"factors-cli N RATE", "--batch", "--table --rate RATE --periods",
                             "--csv", "-32768 to 32767", "--version"}) {
    EXPECT_NE(r.out.find(needle), std::string::npos) << needle;
  }
}

// The 16-bit reading of N stays in the N RATE and batch forms, and the help shows it by an
// example that must be what the program prints.
TEST(Help, ShowsTheWrapOfNByWhatTheProgramPrints) {
  const RunResult help = runCli({"--help"});
  // The newline inside the text is where the help breaks its line, so rewrapping that paragraph
  // means changing this string as well.
  EXPECT_NE(help.out.find("\"factors-cli 65546 10\" prints the values of N = 10, labelled\n"
                          "\"(F/P,10%,65546) = 2.59374\"; --solve refuses an N outside 1 to "
                          "32767"),
            std::string::npos)
      << help.out;
  // 65546 is 65536 + 10, so its low 16 bits read as 10. The label keeps the number as typed, and
  // only the computation uses the wrapped one.
  const RunResult wrapped = runCli({"65546", "10"});
  EXPECT_EQ(wrapped.status, kOk);
  EXPECT_EQ(lineOf(wrapped.out, 0), "(F/P,10%,65546) = 2.59374");
  const RunResult ten = runCli({"10", "10"});
  for (std::size_t k = 0; k < 9; ++k) {
    const std::string at10 = lineOf(ten.out, k), at65546 = lineOf(wrapped.out, k);
    // The labels differ in N, so both lines are compared from the first ")" on: " = 2.59374" must
    // be the same in each of the nine.
    EXPECT_EQ(at65546.substr(at65546.find(')')), at10.substr(at10.find(')')));
  }
  // A batch line has no label, so the answer for 65546 must equal the one for 10 in full.
  const RunResult batch = runCli({"--batch"}, {.input = "65546\t10\n"});
  EXPECT_EQ(batch.out, kTenTen);
}

TEST(SolveHelp, ShowsBothFormsWithTheirExamplesOutput) {
  const RunResult r = runCli({"--help"});
  EXPECT_EQ(r.status, kOk);
  // The help's own examples are run, so an example that no longer matches the program fails here.
  const std::string rate = runCli({"--solve", "P/A", "6", "--periods", "10"}).out;
  const std::string periods = runCli({"--solve", "F/P", "2", "--rate", "10"}).out;
  for (const std::string& needle :
       {"--solve FACTOR VALUE --periods N"s, "--solve FACTOR VALUE --rate RATE"s,
        "\"factors-cli --solve P/A 6 --periods 10\" prints\n      "s +
            rate.substr(0, rate.find('\n')),
        "\"factors-cli --solve F/P 2 --rate 10\"\n      prints 8,"s}) {
    EXPECT_NE(r.out.find(needle), std::string::npos) << needle;
  }
  // The help needle has the answer 8 typed in, so this ties that 8 to what the program really
  // prints.
  EXPECT_EQ(periods, "8\n(F/P,10%,7) = 1.94872\n(F/P,10%,8) = 2.14359\n");
}

TEST(Version, NamesTheProgramAndItsVersion) {
  const RunResult r = runCli({"--version"});
  EXPECT_EQ(r.status, kOk);
  // FACTORS_VERSION is joined to its neighbours by literal concatenation, so the build has to
  // define it as a quoted string.
  EXPECT_EQ(r.out, "factors-cli " FACTORS_VERSION "\n");
  EXPECT_EQ(r.err, "");
}

// The project's leak suppressions for a child with an environment of its own: with LOCPATH set,
// the C library keeps an allocation of its own for good, which a sanitized build must not report.
const std::string kLeakSuppressions = "LSAN_OPTIONS=suppressions=" FACTORS_LSAN_SUPPRESSIONS;

// factors-cli under a locale whose decimal separator is ",": compiled from the system's locale
// sources into a directory of the test's own, so that no locale need be installed.
class CommaLocale : public ::testing::Test {
 protected:
  // Compiling a locale is done once for the whole suite, and the tests share the result. The
  // object exists even if the compilation failed, so SetUp can ask it.
  static void SetUpTestSuite() { locale_ = std::make_unique<test_support::SystemLocale>("de_DE"); }
  static void TearDownTestSuite() { locale_.reset(); }
  void SetUp() override {
    // The check stands in SetUp because a skip there keeps the test body from running. Without the
    // compiled locale, the child would fall back to the point and every expectation below would
    // fail.
    if (!locale_->compiled()) GTEST_SKIP() << "localedef or the de_DE locale source is missing";
  }

  // Runs the program with the test's locale directory. LOCPATH tells the C library where to look
  // for it, and LC_ALL overrides any other locale setting.
  static RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
    RunOptions options;
    options.input = input;
    options.environment = {"LOCPATH=" + locale_->dir().string(), "LC_ALL=de_DE.UTF-8",
                           kLeakSuppressions};
    return runCli(args, options);
  }

  // Owns the compiled locale for all tests of the suite. It is released only after the last of
  // them, since each child looks the locale up by its path when it starts.
  static inline std::unique_ptr<test_support::SystemLocale> locale_;
};

TEST_F(CommaLocale, SingleFormWritesAndReadsTheComma) {
  const RunResult r = run({"10", "10,0"});
  EXPECT_EQ(r.status, kOk) << r.err;
  // The rate is repeated as typed, "10,0", so its comma stands beside those that separate the
  // fields of the label. The result uses the comma as its decimal separator too.
  EXPECT_EQ(lineOf(r.out, 0), "(F/P,10,0%,10) = 2,59374");
  EXPECT_EQ(lineOf(r.out, 5), "(F/A,10,0%,10) = 15,93740");
}

TEST_F(CommaLocale, BatchReadsTheCommaAndRefusesThePoint) {
  // A lone "." is accepted although "10.0" is not. It is computed as 1%, the same rate as for an
  // empty text: F/P at N = 10 is 1.01^10 = 1,10462.
  const RunResult r = run({"--batch"}, "10\t10,0\n10\t10.0\n10\t.\n");
  EXPECT_EQ(r.status, kOk) << r.err;
  EXPECT_EQ(r.out,
            "ok\t2,59374\t0,38554\t0,16275\t6,14457\t0,06275\t15,93740\t22,89130\t3,72546\t"
            "59,37420\n"
            "error\tEConvertError\t'10.0' is not a valid floating point value\n"
            "ok\t1,10462\t0,90529\t0,10558\t9,47130\t0,09558\t10,46220\t41,84350\t4,41792\t"
            "46,22130\n");
}

TEST_F(CommaLocale, CsvQuotesTheValues) {
  const RunResult r = run({"--table", "--csv", "--rate", "10", "--periods", "0..1"});
  EXPECT_EQ(r.status, kOk) << r.err;
  // With a decimal comma, an unquoted value would split into two fields. The row for N = 0 needs
  // no quotes: the message takes the first factor's field and eight empty fields follow, so it has
  // ten columns like the header.
  EXPECT_EQ(r.out,
            "N,F/P,P/F,A/P,P/A,A/F,F/A,P/G,A/G,F/G\n"
            "0,Floating point division by zero,,,,,,,,\n"
            "1,\"1,10000\",\"0,90909\",\"1,10000\",\"0,90909\",\"1,00000\",\"1,00000\",\"0,00000\","
            "\"0,00000\",\"0,00000\"\n");
}

// The first line of the output can be given back to the program as a rate, since it is written
// with the separator that the program reads.
TEST_F(CommaLocale, SolveReadsAndWritesTheComma) {
  RunResult r = run({"--solve", "P/A", "6,0", "--periods", "10"});
  EXPECT_EQ(r.status, kOk) << r.err;
  EXPECT_EQ(r.out, "10,5579816049\n(P/A,10,5579816049%,10) = 6,00000\n");
  r = run({"--solve", "F/P", "2,0", "--rate", "10,0"});
  EXPECT_EQ(r.status, kOk) << r.err;
  EXPECT_EQ(r.out, "8\n(F/P,10,0%,7) = 1,94872\n(F/P,10,0%,8) = 2,14359\n");
}

// Input that cannot be read ends the batch with one line on standard error and status 1, after
// every line computed so far.
struct ReadFailureCase {
  const char* name;
  Input input;
  std::string out;
  std::string err;
};

class ReadFailure : public ::testing::TestWithParam<ReadFailureCase> {};

// The status alone would not tell a clean exit from a death by signal. This matters most for the
// terminal case, since a hang-up can raise SIGHUP.
TEST_P(ReadFailure, EndsWithAMessageAndKeepsTheLinesComputed) {
  const auto& c = GetParam();
  const RunResult r = runCli({"--batch"}, {.input = "10\t10\n0\t10\n", .inputKind = c.input});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, kFailed);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

// In the first three cases nothing can be read from the start, so no answer is expected. The
// terminal delivers both lines before it hangs up, so their answers must be in the output although
// the run fails.
INSTANTIATE_TEST_SUITE_P(
    Batch, ReadFailure,
    ::testing::Values(ReadFailureCase{"InputClosed", Input::kClosed, "",
                                      "factors-cli: cannot read the input: Bad file descriptor\n"},
                      ReadFailureCase{"InputADirectory", Input::kDirectory, "",
                                      "factors-cli: cannot read the input: Is a directory\n"},
                      ReadFailureCase{"InputWriteOnly", Input::kWriteOnly, "",
                                      "factors-cli: cannot read the input: Bad file descriptor\n"},
                      ReadFailureCase{"TerminalHangsUp", Input::kTerminalHangUp,
                                      kTenTen + kZeroDivide,
                                      "factors-cli: cannot read the input: Input/output error\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Control characters of a quoted input are escaped on a terminal and kept as they are elsewhere.
// The input holds ESC, BEL, DEL, U+009B (a C1 control), a lone byte 0x9B and U+00E9.
const std::string kHostile = "1\x1B]0;x\a\x7F\xC2\x9B\x9B\xC3\xA9";
// ESC becomes \033, BEL \a and DEL \177. U+009B is escaped byte by byte as \302\233, and the lone
// byte as \233. U+00E9 is printable and stays as its two bytes, which shows that bytes above 0x7F
// are not escaped wholesale.
const std::string kHostileEscaped = "1\\033]0;x\\a\\177\\302\\233\\233\xC3\xA9";

struct TerminalCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  bool onStdout;  // the stream under test: standard output, or else standard error
  Sink sink;
  std::string expected;  // that stream's whole text
};

class Terminal : public ::testing::TestWithParam<TerminalCase> {};

// Only the stream under test is connected to the chosen sink and compared. The status is not
// checked, since the batch cases end with 0 and the others do not.
TEST_P(Terminal, EscapesControlCharactersOnlyThere) {
  const auto& c = GetParam();
  RunOptions options;
  options.input = c.input;
  (c.onStdout ? options.outSink : options.errSink) = c.sink;
  const RunResult r = runCli(c.args, options);
  EXPECT_EQ(c.onStdout ? r.out : r.err, c.expected);
}

// Three lines: a good one, one with the hostile text as N, and one with an empty N and an escape
// sequence as the rate. An empty N is accepted, so the third error is about the rate.
const std::string kBatchHostile = "10\t10\n" + kHostile + "\t10\n\t\x1B[2J\n";

// The same arguments go to a terminal and to a pipe, so the kind of the sink is the only
// difference between the expected texts. In the batch cases the byte-order mark stands on the
// second line, because at the start of the input it would be skipped. In an argument it is not
// skipped and is quoted like any other character.
INSTANTIATE_TEST_SUITE_P(
    Messages, Terminal,
    ::testing::Values(
        TerminalCase{"SingleOnATerminal",
                     {kHostile, "10"},
                     "",
                     false,
                     Sink::kTerminal,
                     "'" + kHostileEscaped + "' is not a valid integer value.\n"},
        TerminalCase{"SingleIntoAPipe",
                     {kHostile, "10"},
                     "",
                     false,
                     Sink::kPipe,
                     "'" + kHostile + "' is not a valid integer value.\n"},
        TerminalCase{"SingleIntoAFile",
                     {kHostile, "10"},
                     "",
                     false,
                     Sink::kFile,
                     "'" + kHostile + "' is not a valid integer value.\n"},
        TerminalCase{"BatchOnATerminal",
                     {"--batch"},
                     kBatchHostile,
                     true,
                     Sink::kTerminal,
                     kTenTen + "error\tEConvertError\t'" + kHostileEscaped +
                         "' is not a valid integer value\n" +
                         "error\tEConvertError\t'\\033[2J' is not a valid floating point value\n"},
        TerminalCase{"BatchIntoAPipe",
                     {"--batch"},
                     kBatchHostile,
                     true,
                     Sink::kPipe,
                     kTenTen + "error\tEConvertError\t'" + kHostile +
                         "' is not a valid integer value\n" +
                         "error\tEConvertError\t'\x1B[2J' is not a valid floating point value\n"},
        // The invisible characters of a quoted input are shown by their code points.
        TerminalCase{"BatchFormatCharactersOnATerminal",
                     {"--batch"},
                     "10\t10\n\xEF\xBB\xBF"
                     "1\xE2\x80\x8B"
                     "0\t10\n10\t\xE2\x80\xAE"
                     "01\n",
                     true,
                     Sink::kTerminal,
                     kTenTen +
                         "error\tEConvertError\t'\\u{FEFF}1\\u{200B}0' is not a valid integer "
                         "value\n"
                         "error\tEConvertError\t'\\u{202E}01' is not a valid floating point "
                         "value\n"},
        TerminalCase{"BatchFormatCharactersIntoAPipe",
                     {"--batch"},
                     "10\t10\n\xEF\xBB\xBF"
                     "1\xE2\x80\x8B"
                     "0\t10\n",
                     true,
                     Sink::kPipe,
                     kTenTen + "error\tEConvertError\t'\xEF\xBB\xBF"
                               "1\xE2\x80\x8B"
                               "0' is not a "
                               "valid integer value\n"},
        TerminalCase{"SingleFormatCharactersOnATerminal",
                     {"\xEF\xBB\xBF"
                      "10",
                      "10"},
                     "",
                     false,
                     Sink::kTerminal,
                     "'\\u{FEFF}10' is not a valid integer value.\n"},
        TerminalCase{"UsageOnATerminal",
                     {"--\x1B]0;x\a"},
                     "",
                     false,
                     Sink::kTerminal,
                     "factors-cli: unknown option --\\033]0;x\\a\n" + golden("usage.txt")},
        TerminalCase{"UsageIntoAPipe",
                     {"--\x1B]0;x\a"},
                     "",
                     false,
                     Sink::kPipe,
                     "factors-cli: unknown option --\x1B]0;x\a\n" + golden("usage.txt")}),
    [](const auto& info) { return std::string(info.param.name); });

// The rate text that a tooltip repeats is read only up to its 63rd character; what follows can
// be anything and is quoted like a message.
TEST(Terminal, EscapesTheTooltipsOfTheSingleForm) {
  // The escape sequence starts after 72 characters, well beyond the 63 that are read, so the rate
  // is still 10 and F/P is 2.59374. The text is also short enough for the tooltip to be printed
  // uncut.
  const std::string rate = "10" + std::string(70, ' ') + "\x1B]0;x\a";
  const std::string shown = "10" + std::string(70, ' ') + "\\033]0;x\\a";
  const RunResult terminal = runCli({"10", rate}, {.outSink = Sink::kTerminal});
  EXPECT_EQ(terminal.status, kOk);
  EXPECT_EQ(lineOf(terminal.out, 0), "(F/P," + shown + "%,10) = 2.59374");
  const RunResult pipe = runCli({"10", rate}, {.outSink = Sink::kPipe});
  EXPECT_EQ(pipe.status, kOk);
  EXPECT_EQ(lineOf(pipe.out, 0), "(F/P," + rate + "%,10) = 2.59374");
}

// The tooltips and the messages repeat input texts as typed: beyond the 63 characters the parse
// reads, they can hold anything, and a terminal is shown escapes.
TEST(SolveTerminal, EscapesTheTooltipsAndTheMessages) {
  const std::string tail = std::string(70, ' ') + "\x1B]0;x\a";
  const std::string shown = std::string(70, ' ') + "\\033]0;x\\a";
  const std::vector<std::string> periods = {"--solve", "F/P", "2", "--rate", "10" + tail};
  // The answer 8 and both tooltips must come out as for a plain "10", so the tail affects only
  // what is shown.
  RunResult r = runCli(periods, {.outSink = Sink::kTerminal});
  EXPECT_EQ(r.status, kOk);
  EXPECT_EQ(r.out, "8\n(F/P,10" + shown + "%,7) = 1.94872\n(F/P,10" + shown + "%,8) = 2.14359\n");
  r = runCli(periods, {.outSink = Sink::kPipe});
  EXPECT_EQ(r.out, "8\n(F/P,10" + tail + "%,7) = 1.94872\n(F/P,10" + tail + "%,8) = 2.14359\n");

  // Here the tail hangs on VALUE, which is still read as -1. The text goes to standard error, so
  // that stream is the one put on a terminal.
  r = runCli({"--solve", "F/P", "-1" + tail, "--periods", "10"}, {.errSink = Sink::kTerminal});
  EXPECT_EQ(r.status, kFailed);
  EXPECT_EQ(r.err, "No rate gives F/P = -1" + shown + " at N = 10.\n");
}

// A co-process writes one line and reads its answer before it writes the next: every answer must
// arrive while the input is still open.
struct CoProcessCase {
  const char* name;
  std::vector<std::string> args;
  Sink out;
};

class LineByLine : public ::testing::TestWithParam<CoProcessCase> {};

// Each exchange returns only when its answer has come, and the next line is not written before
// that. Answers kept in a buffer until the input ends would not arrive in time.
TEST_P(LineByLine, EachAnswerArrivesBeforeTheNextLine) {
  const auto& c = GetParam();
  CoProcess child(c.args, c.out);
  // exchange returns the line without its newline, so one is added to compare it with the
  // constants.
  EXPECT_EQ(child.exchange("10\t10\n") + "\n", kTenTen);
  EXPECT_EQ(child.exchange("0\t10\n") + "\n", kZeroDivide);
  // The third exchange shows that a line with an error does not end the session or shift the
  // answers after it.
  EXPECT_EQ(child.exchange("10\t10\n") + "\n", kTenTen);
  EXPECT_EQ(child.finish(), kOk);
}

// On a terminal, plain --batch must already answer line by line, while a pipe gets this by
// --line-buffered.
INSTANTIATE_TEST_SUITE_P(
    Batch, LineByLine,
    ::testing::Values(CoProcessCase{"OnATerminal", {"--batch"}, Sink::kTerminal},
                      CoProcessCase{
                          "LineBufferedIntoAPipe", {"--batch", "--line-buffered"}, Sink::kPipe}),
    [](const auto& info) { return std::string(info.param.name); });

// Under a limit of the address space that only just lets the program start, it either runs or
// says "Out of memory." with status 1; it never dies of a signal. A sweep over the limits around
// the point where the loader itself fails finds that point whatever the build's size.
TEST(OutOfMemory, EveryAddressSpaceLimitEndsWithAnAnswerOrTheMessage) {
#if defined(FACTORS_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve far more address space than is swept here";
#elif defined(FACTORS_CLI_EMULATED)
  GTEST_SKIP() << "the emulator that runs the program needs far more address space than is swept";
#else
  const std::string single = golden("single_10_10.txt");
  // Both outcomes are counted so that the sweep cannot pass without having tested anything, for
  // instance if the program failed to load at every limit.
  std::size_t outOfMemory = 0, answered = 0;
  // From 4 MiB to 10 MiB in steps of 16 KiB, which makes 385 limits with two runs each. A program
  // that outgrows the upper bound is caught by the check on answered below.
  for (std::size_t kib = 4096; kib <= 10240; kib += 16) {
    for (const bool batch : {false, true}) {
      RunOptions options;
      options.input = "10\t10\n";
      options.addressSpaceLimitBytes = kib << 10;
      const RunResult r = batch ? runCli({"--batch"}, options) : runCli({"10", "10"}, options);
      const std::string where = std::to_string(kib) + " KiB, " + (batch ? "--batch" : "10 10");
      // This is an ASSERT, so the sweep stops at the first crash and names the limit instead of
      // repeating the failure for the limits that follow.
      ASSERT_EQ(r.signal, 0) << where << ": " << r.err;
      if (r.status == 127) continue;  // the loader could not map the program
      if (r.status == kFailed) {
        EXPECT_EQ(r.err, "Out of memory.\n") << where;
        // Running out of memory must not leave a partial result: the output is either complete or
        // empty.
        EXPECT_EQ(r.out, "") << where;
        ++outOfMemory;
      } else {
        ASSERT_EQ(r.status, kOk) << where << ": " << r.err;
        EXPECT_EQ(r.out, batch ? kTenTen : single) << where;
        ++answered;
      }
    }
  }
  EXPECT_GT(outOfMemory, 0u) << "no limit in the sweep reached the program's own start-up";
  EXPECT_GT(answered, 0u) << "no limit in the sweep let the program run";
#endif
}

// factors-cli under locales whose decimal point would break a batch line: each is compiled from
// a source of the test's own that defines only LC_NUMERIC.
class BreakingSeparator : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/factors-cli-locale-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The directory is stored before this step because gtest runs TearDown after a skip as well,
    // and the directory is then removed by that name.
    if (!test_support::compileDecimalPointLocale(dir_, GetParam())) {
      GTEST_SKIP() << "localedef is missing";
    }
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Differs from the run of CommaLocale in not being static: each test has a directory of its own,
  // so the path belongs to the instance.
  RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
    RunOptions options;
    options.input = input;
    options.environment = {"LOCPATH=" + dir_, "LC_ALL=point.UTF-8", kLeakSuppressions};
    return runCli(args, options);
  }

  std::string dir_;
};

// Both directions are checked: "10.5" must be read with the point, and the results must be written
// with it. The first value is 1.105^10 = 2.71408. A tab or a line break as the separator would
// otherwise split a field or a line of the batch output.
TEST_P(BreakingSeparator, FallsBackToThePoint) {
  const RunResult batch = run({"--batch"}, "10\t10.5\n");
  EXPECT_EQ(batch.status, kOk) << batch.err;
  EXPECT_EQ(batch.out,
            "ok\t2.71408\t0.36845\t0.16626\t6.01477\t0.06126\t16.32460\t22.19320\t3.68978\t"
            "60.23410\n");
  const RunResult single = run({"10", "10"});
  EXPECT_EQ(single.status, kOk) << single.err;
  EXPECT_EQ(lineOf(single.out, 0), "(F/P,10%,10) = 2.59374");
}

// The separators are tab, line feed, carriage return and the C1 control "next line", in the
// notation of locale sources. Its angle brackets are not allowed in a gtest name, hence caseName.
INSTANTIATE_TEST_SUITE_P(Locales, BreakingSeparator,
                         ::testing::Values("<U0009>", "<U000A>", "<U000D>", "<U0085>"),
                         [](const auto& info) { return test_support::caseName(info.param); });

}  // namespace
}  // namespace cli_test
