// Runs the real factors-cli binary as a child process, through the test suites' one runner.
#pragma once

#include <string>
#include <vector>

#include "tests/support/subprocess.h"

namespace cli_test {

using test_support::Input;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::Sink;

// Runs factors-cli with `args` (under the C locale unless options say otherwise) and waits for it.
inline RunResult runCli(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return test_support::runProgram(FACTORS_CLI, args, options);
}

// factors-cli as a co-process: a pipe to its standard input, and its standard output a pipe or a
// terminal, read line by line while it runs.
class CoProcess : public test_support::CoProcess {
 public:
  CoProcess(const std::vector<std::string>& args, Sink outSink)
      : test_support::CoProcess(FACTORS_CLI, args, outSink) {}
};

// The contents of a file of tests/cli/golden.
inline std::string golden(const std::string& name) {
  return test_support::readFile(std::string(GOLDEN_DIR) + "/" + name);
}

}  // namespace cli_test
