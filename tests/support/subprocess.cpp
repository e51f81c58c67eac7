// The child process behind runProgram and CoProcess: fork, its standard streams, its limits, and
// the threads that read what it writes.
#include "tests/support/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace test_support {
namespace {

// How long a test waits for an answer before it counts the child as hung: far beyond any run.
constexpr int kPatienceMs = 20000;

// A temporary file that is removed when it goes out of scope.
class TempFile {
 public:
  TempFile() {
    char name[] = "/tmp/factors-test-XXXXXX";
    fd_ = mkstemp(name);
    if (fd_ < 0) throw std::runtime_error("mkstemp failed");
    path_ = name;
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string contents() const { return readFile(path_); }

 private:
  int fd_;
  std::string path_;
};

void closeOnExec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

// A pseudo-terminal in raw mode: no echo, no line editing, no "\n" to "\r\n".
std::pair<int, int> openRawTerminal() {
  int master = -1, slave = -1;
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  closeOnExec(master);
  closeOnExec(slave);
  return {master, slave};
}

// The parent's and the child's end of a pipe that the child writes.
std::pair<int, int> openPipeFromChild() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {ends[0], ends[1]};
}

// One output stream of the child: a file, or a pipe or terminal read by a thread of its own while
// the child runs.
class Capture {
 public:
  explicit Capture(Sink sink) : sink_(sink) {
    if (sink == Sink::kFile) {
      file_.emplace();
      child_ = file_->fd();
      return;
    }
    std::tie(parent_, child_) = sink == Sink::kPipe ? openPipeFromChild() : openRawTerminal();
  }
  ~Capture() {
    if (reader_.joinable()) reader_.join();
    if (parent_ >= 0) close(parent_);
    if (sink_ != Sink::kFile && child_ >= 0) close(child_);
  }
  int childFd() const { return child_; }

  // After the fork: the parent lets go of the child's end and starts reading its own.
  void start() {
    if (sink_ == Sink::kFile) return;
    close(child_);
    child_ = -1;
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = read(parent_, buffer, sizeof buffer);
        if (n > 0) {
          text_.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          // The end of a pipe; for a terminal, EIO once the child's side is shut.
          return;
        }
      }
    });
  }
  std::string text() {
    if (file_) return file_->contents();
    if (reader_.joinable()) reader_.join();
    return text_;
  }

 private:
  Sink sink_;
  std::optional<TempFile> file_;
  int parent_ = -1;
  int child_ = -1;
  std::thread reader_;
  std::string text_;
};

struct Limits {
  std::size_t dataBytes = 0;
  std::size_t addressSpaceBytes = 0;
  std::size_t stackBytes = 0;
};

void setLimit(int resource, std::size_t bytes) {
  if (bytes == 0) return;
  const rlimit limit{bytes, bytes};
  setrlimit(resource, &limit);
}

// Starts `program` with the given descriptors as its standard streams (`in` < 0: none).
pid_t spawn(std::string program, const std::vector<std::string>& args,
            const std::vector<std::string>& environment, int in, int out, int err,
            const Limits& limits = {}) {
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env(environment);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (in >= 0) {
      dup2(in, 0);
    } else {
      close(0);
    }
    dup2(out, 1);
    dup2(err, 2);
    setLimit(RLIMIT_DATA, limits.dataBytes);
    setLimit(RLIMIT_AS, limits.addressSpaceBytes);
    setLimit(RLIMIT_STACK, limits.stackBytes);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

void writeInput(int fd, const RunOptions& options) {
  if (!writeAll(fd, options.input)) return;
  for (std::size_t k = 0; k < options.fillerRepeat; ++k) {
    if (!writeAll(fd, options.filler)) return;
  }
  writeAll(fd, options.tail);
}

// The state letter of a process in /proc ('R' running, 'S' asleep, ...), or 0.
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end = line.rfind(')');  // the name in parentheses may hold spaces
  return end != std::string::npos && end + 2 < line.size() ? line[end + 2] : 0;
}

// Waits until the child has taken every byte written to the terminal it reads and sleeps in its
// next read: a hang-up then fails that read, as it fails a program waiting for its user.
void waitUntilWaitingForInput(pid_t pid, int slave) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  int left = 0;
  while (std::chrono::steady_clock::now() < deadline &&
         (ioctl(slave, TIOCINQ, &left) != 0 || left > 0 || processState(pid) != 'S')) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  // A child that stops reading early must not end the test by a broken pipe.
  std::signal(SIGPIPE, SIG_IGN);
  Capture out(options.outSink), err(options.errSink);
  int outFd = out.childFd();
  if (!options.outputPath.empty()) {
    outFd = open(options.outputPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (outFd < 0) throw std::runtime_error("cannot open " + options.outputPath);
  }

  int parentIn = -1, childIn = -1;
  switch (options.inputKind) {
    case Input::kPipe: {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
      childIn = ends[0];
      parentIn = ends[1];
      break;
    }
    case Input::kClosed:
      break;
    case Input::kDirectory:
      childIn = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      break;
    case Input::kWriteOnly:
      childIn = open("/dev/null", O_WRONLY | O_CLOEXEC);
      break;
    case Input::kTerminalHangUp:
      std::tie(parentIn, childIn) = openRawTerminal();
      break;
  }

  const pid_t pid = spawn(program, args, options.environment, childIn, outFd, err.childFd(),
                          {.dataBytes = options.dataLimitBytes,
                           .addressSpaceBytes = options.addressSpaceLimitBytes,
                           .stackBytes = options.stackLimitBytes});
  if (!options.outputPath.empty()) close(outFd);
  out.start();
  err.start();
  const bool hangUp = options.inputKind == Input::kTerminalHangUp;
  // The parent keeps its copy of a terminal's child end to see what the child has not yet read;
  // a pipe's must go first, or a child that ends early would leave a write blocked for good.
  if (childIn >= 0 && !hangUp) close(childIn);
  if (parentIn >= 0) {
    writeInput(parentIn, options);
    if (hangUp) waitUntilWaitingForInput(pid, childIn);
    close(parentIn);  // for a terminal, the hang-up
  }
  if (hangUp) close(childIn);

  RunResult r;
  int wstatus = 0;
  if (options.timeoutSeconds > 0) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        r.timedOut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } else {
    waitpid(pid, &wstatus, 0);
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  r.out = out.text();
  r.err = err.text();
  return r;
}

CoProcess::CoProcess(const std::string& program, const std::vector<std::string>& args,
                     Sink outSink) {
  std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const auto [parentOut, childOut] =
      outSink == Sink::kTerminal ? openRawTerminal() : openPipeFromChild();
  pid_ = spawn(program, args, {"LC_ALL=C"}, ends[0], childOut, 2);
  close(ends[0]);
  close(childOut);
  in_ = ends[1];
  out_ = parentOut;
}

CoProcess::~CoProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    finish();
  }
  if (out_ >= 0) close(out_);
}

std::string CoProcess::exchange(const std::string& line) {
  if (!writeAll(in_, line)) return "<no answer>";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string answer = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return answer;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{out_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      return "<no answer>";
    }
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return "<no answer>";
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

int CoProcess::finish() {
  if (in_ >= 0) {
    close(in_);
    in_ = -1;
  }
  if (pid_ <= 0) return -1;
  int wstatus = 0;
  waitpid(pid_, &wstatus, 0);
  pid_ = -1;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

}  // namespace test_support
