// The subprocess runner of the app tests (limits, a time-out, standard error captured) and the
// virtual X display they start for the real window system.
#include "app_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace app_test {
namespace {

// Everything a child needs is made before the fork: between fork and exec only system calls run.
struct Command {
  std::vector<std::string> words;
  std::vector<std::string> env;
  std::vector<char*> argv;
  std::vector<char*> envp;

  Command(const std::string& path, const std::vector<std::string>& args,
          const std::map<std::string, std::string>& set, const std::vector<std::string>& unset) {
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool drop = set.count(name) != 0;
      for (const std::string& u : unset) drop = drop || u == name;
      if (!drop) env.push_back(entry);
    }
    for (const auto& [name, value] : set) env.push_back(name + "=" + value);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    words = {path};
    words.insert(words.end(), args.begin(), args.end());
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
  }
};

void setLimit(int resource, const std::optional<std::uint64_t>& bytes) {
  if (!bytes) return;
  const rlimit limit{static_cast<rlim_t>(*bytes), static_cast<rlim_t>(*bytes)};
  setrlimit(resource, &limit);
}

// Starts the command with `output` as the descriptor `target` (standard error, or the one that
// Xvfb writes its display number to); -1 when it cannot be started.
pid_t start(const Command& command, int output, int target, const ProcessLimits& limits) {
  const pid_t pid = fork();
  if (pid == 0) {
    setLimit(RLIMIT_AS, limits.addressSpace);
    setLimit(RLIMIT_STACK, limits.stack);
    if (output == target) {
      fcntl(output, F_SETFD, 0);
    } else {
      dup2(output, target);
    }
    execve(command.argv[0], command.argv.data(), command.envp.data());
    _exit(127);
  }
  return pid;
}

long long nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

ProcessResult runProcess(const std::string& path, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& set,
                         const std::vector<std::string>& unset, const ProcessLimits& limits) {
  const Command command(path, args, set, unset);
  int pipeFds[2];
  ProcessResult result;
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  const pid_t pid = start(command, pipeFds[1], STDERR_FILENO, limits);
  close(pipeFds[1]);
  if (pid > 0) {
    const long long deadline = nowMs() + limits.timeoutSeconds * 1000LL;
    for (;;) {
      pollfd p{pipeFds[0], POLLIN, 0};
      const long long left = deadline - nowMs();
      if (limits.timeoutSeconds > 0 && left <= 0) {
        result.timedOut = true;
        kill(pid, SIGKILL);
        break;
      }
      if (poll(&p, 1, limits.timeoutSeconds > 0 ? static_cast<int>(left) : -1) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      result.err.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exited = WIFEXITED(status);
    result.code = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  }
  close(pipeFds[0]);
  return result;
}

VirtualDisplay::VirtualDisplay() {
  const Command command("/usr/bin/Xvfb",
                        {"-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
                        {});
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  pid_ = start(command, pipeFds[1], 3, {});
  close(pipeFds[1]);
  // The server writes its display number once it accepts connections.
  std::string number;
  const long long deadline = nowMs() + 20000;
  while (pid_ > 0 && nowMs() < deadline) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    if (read(pipeFds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(pipeFds[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace app_test
