// Runs the real factors-cli binary as a child process.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cli_test {

struct RunResult {
  int status = -1;  // the exit status, or -1 when the child did not exit normally
  std::string out;
  std::string err;
};

struct RunOptions {
  // The child's standard input: `input`, then `filler` `fillerRepeat` times, then `tail`.
  std::string input{};
  std::string filler{};
  std::size_t fillerRepeat = 0;
  std::string tail{};
  std::size_t dataLimitBytes = 0;                    // the child's data size limit; 0 for none
  std::vector<std::string> environment{"LC_ALL=C"};  // the child's whole environment
  std::string outputPath{};  // a file to take the child's standard output instead of a capture
};

// Runs factors-cli with `args` (under the C locale unless options say otherwise) and waits for it.
RunResult runCli(const std::vector<std::string>& args, const RunOptions& options = {});

// The contents of a file of tests/cli/golden.
std::string golden(const std::string& name);

}  // namespace cli_test
