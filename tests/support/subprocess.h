// Runs a program of the build (factors, factors-cli) as a child process, the one runner of the
// test suites: its standard streams a pipe, a file or a terminal, its environment and limits
// chosen by the test.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

struct RunResult {
  int status = -1;        // the exit status, or -1 when the child did not exit normally
  int signal = 0;         // the signal that ended the child, or 0
  bool timedOut = false;  // still running at the time-out, and killed then
  std::string out;
  std::string err;
};

// What the child's standard input is.
enum class Input {
  kPipe,            // a pipe that carries the input text, then ends
  kClosed,          // no descriptor 0 at all
  kDirectory,       // a directory opened for reading
  kWriteOnly,       // a descriptor opened for writing only
  kTerminalHangUp,  // a terminal that carries the input text, then hangs up
};

// Where one of the child's output streams goes.
enum class Sink {
  kFile,      // a regular file
  kPipe,      // a pipe
  kTerminal,  // a pseudo-terminal in raw mode, so that its bytes arrive as written
};

struct RunOptions {
  // The child's standard input: `input`, then `filler` `fillerRepeat` times, then `tail`.
  std::string input{};
  std::string filler{};
  std::size_t fillerRepeat = 0;
  std::string tail{};
  Input inputKind = Input::kPipe;
  Sink outSink = Sink::kFile;
  Sink errSink = Sink::kFile;
  std::size_t dataLimitBytes = 0;                    // the child's data size limit; 0 for none
  std::size_t addressSpaceLimitBytes = 0;            // the child's address space; 0 for no limit
  std::size_t stackLimitBytes = 0;                   // its main thread's stack; 0 for no limit
  int timeoutSeconds = 0;                            // 0: waits as long as the child runs
  std::vector<std::string> environment{"LC_ALL=C"};  // the child's whole environment
  std::string outputPath{};  // a file to take the child's standard output instead of a capture
};

// Runs `program` with `args` (under the C locale unless options say otherwise) and waits for it.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// A program as a co-process: a pipe to its standard input, and its standard output a pipe or a
// terminal, read line by line while it runs.
class CoProcess {
 public:
  CoProcess(const std::string& program, const std::vector<std::string>& args, Sink outSink);
  ~CoProcess();
  CoProcess(const CoProcess&) = delete;
  CoProcess& operator=(const CoProcess&) = delete;

  // Writes `line` and returns the next line of output (without its "\n"), or "<no answer>" when
  // none arrives within the time that a hung child is given.
  std::string exchange(const std::string& line);

  // Ends the input and waits for the child's exit status (-1 when it did not exit normally).
  int finish();

 private:
  pid_t pid_ = -1;
  int in_ = -1;   // writes the child's standard input
  int out_ = -1;  // reads the child's standard output
  std::string pending_;
};

// The contents of the file at `path`; throws when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace test_support
