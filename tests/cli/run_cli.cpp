/*
 * Starts a program as a child process, feeds its standard input through a pipe, and returns its
 * exit status with both output streams. The streams go to temporary files, not pipes, so the
 * parent can write the whole input before it waits without a full output pipe blocking the child.
 * The files are read back after the child has ended and are removed when the call returns.
 */
#include "run_cli.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cli_test {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A temporary file that is removed when it goes out of scope.
class TempFile {
 public:
  TempFile() {
    char name[] = "/tmp/factors-cli-test-XXXXXX";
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

}  // namespace

std::string golden(const std::string& name) {
  return readFile(std::string(GOLDEN_DIR) + "/" + name);
}

RunResult runCli(const std::vector<std::string>& args, const RunOptions& options) {
  TempFile out, err;
  int input[2];
  if (pipe(input) != 0) throw std::runtime_error("pipe failed");

  std::vector<char*> argv;
  std::string program = FACTORS_CLI;
  argv.push_back(program.data());
  // execve takes writable char pointers, so the copies own the text and must not change size once
  // argv points into them.
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment(options.environment);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(input[0], 0);
    if (options.outputPath.empty()) {
      dup2(out.fd(), 1);
    } else {
      // There is no O_CREAT, so the path must already exist; a failed open ends the child with
      // 126, a failed execve with 127.
      const int fd = open(options.outputPath.c_str(), O_WRONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
      close(fd);
    }
    dup2(err.fd(), 2);
    close(input[0]);
    // If the child kept this write end, it would never see the end of its own input.
    close(input[1]);
    if (options.dataLimitBytes != 0) {
      const rlimit limit{options.dataLimitBytes, options.dataLimitBytes};
      setrlimit(RLIMIT_DATA, &limit);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(input[0]);
  // A child that stops reading early must not end the test by a broken pipe.
  std::signal(SIGPIPE, SIG_IGN);
  auto writeAll = [fd = input[1]](const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t n = write(fd, p, left);
      if (n <= 0) return false;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    return true;
  };
  if (writeAll(options.input)) {
    bool open = true;
    for (std::size_t k = 0; open && k < options.fillerRepeat; ++k) open = writeAll(options.filler);
    if (open) writeAll(options.tail);
  }
  // This must come before waitpid: a child that reads to the end of its input would otherwise
  // never exit.
  close(input[1]);

  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult r;
  // A child ended by a signal has no exit code and reports -1.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = out.contents();
  r.err = err.contents();
  return r;
}

}  // namespace cli_test
