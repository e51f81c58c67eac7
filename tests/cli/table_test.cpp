// The table form against the batch form, row by row: a table carries one compounding loop from
// each N to the next, and every row must still be what the recalculation of its N alone gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "run_cli.h"
#include "tests/support/case_name.h"

namespace cli_test {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1) {
    fields.push_back(line.substr(start, at - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

struct RangeCase {
  const char* rate;
  int from, to;
};

std::ostream& operator<<(std::ostream& os, const RangeCase& c) {
  return os << "I=" << c.rate << " N=" << c.from << ".." << c.to;
}

class TableRows : public ::testing::TestWithParam<RangeCase> {};

TEST_P(TableRows, EqualTheBatchLinesOfTheirN) {
  const auto& c = GetParam();
  const std::string range = std::to_string(c.from) + ".." + std::to_string(c.to);
  const RunResult table = runCli({"--table", "--csv", "--rate", c.rate, "--periods", range});
  ASSERT_EQ(table.status, 0) << table.err;
  std::string input;
  for (int n = c.from; n <= c.to; ++n) input += std::to_string(n) + "\t" + c.rate + "\n";
  const RunResult batch = runCli({"--batch"}, {.input = input});
  ASSERT_EQ(batch.status, 0) << batch.err;

  const std::vector<std::string> rows = linesOf(table.out);
  const std::vector<std::string> lines = linesOf(batch.out);
  ASSERT_EQ(rows.size(), lines.size() + 1);  // and the header
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::vector<std::string> row = split(rows[k + 1], ',');
    const std::vector<std::string> line = split(lines[k], '\t');
    ASSERT_EQ(row.size(), 10u) << rows[k + 1];
    ASSERT_EQ(row[0], std::to_string(c.from + static_cast<int>(k)));
    if (line[0] == "ok") {
      EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.end()),
                std::vector<std::string>(line.begin() + 1, line.end()))
          << "N=" << row[0];
    } else {
      ASSERT_EQ(line.size(), 3u) << lines[k];
      EXPECT_EQ(row[1], line[2]) << "N=" << row[0];
      EXPECT_EQ(rows[k + 1], row[0] + "," + line[2] + ",,,,,,,,") << "N=" << row[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TableRows,
                         ::testing::Values(RangeCase{"10", -3, 3},            // across N = 0
                                           RangeCase{"10", 920, 930},         // F/A, then F/P
                                           RangeCase{"-50", 118, 130},        // P/G, P/A, P/F
                                           RangeCase{"0.001", 32700, 32767},  // the top
                                           RangeCase{"-200", -1, 5},          // F/P = (-1)^N
                                           RangeCase{"9e-11", -1, 3},         // R = 1
                                           RangeCase{"2.9e-37", -1, 3}),
                         [](const auto& info) {
                           return test_support::caseName(info.param);
                         });  // i = 0

// A table whose output fails stops and says so: on /dev/full, over the whole 16-bit range.
TEST(TableOutput, FailedWriteEndsTheRunWithStatusOne) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  RunOptions options;
  options.outputPath = "/dev/full";
  const RunResult r = runCli({"--table", "--rate", "0.001", "--periods", "-32768..32767"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "factors-cli: cannot write the output\n");
}

}  // namespace
}  // namespace cli_test
