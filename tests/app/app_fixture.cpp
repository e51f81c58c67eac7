// The app tests' way into the test suites' one subprocess runner (tests/support/subprocess.h),
// and the virtual X display that they start for the real window system.
#include "app_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/subprocess.h"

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

// Starts the server with `output` as the descriptor `target` that it writes its display number
// to; -1 when it cannot be started. A server that stays is no run of the subprocess runner's.
pid_t start(const Command& command, int output, int target) {
  const pid_t pid = fork();
  if (pid == 0) {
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
  test_support::RunOptions options;
  options.environment = Command(path, args, set, unset).env;
  options.addressSpaceLimitBytes = limits.addressSpace.value_or(0);
  options.stackLimitBytes = limits.stack.value_or(0);
  options.timeoutSeconds = limits.timeoutSeconds;
  const test_support::RunResult r = test_support::runProgram(path, args, options);
  const bool exited = r.signal == 0 && r.status >= 0;
  return {exited, exited ? r.status : r.signal, r.err, r.timedOut};
}

VirtualDisplay::VirtualDisplay() {
  const Command command("/usr/bin/Xvfb",
                        {"-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
                        {});
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  pid_ = start(command, pipeFds[1], 3);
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

VirtualDisplay::~VirtualDisplay() { stop(); }

void VirtualDisplay::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

HeadlessCompositor::HeadlessCompositor() {
  char dir[] = "/tmp/factors-wayland-XXXXXX";  // made with mode 0700, as the compositor wants
  if (mkdtemp(dir) == nullptr) return;
  runtimeDir_ = dir;
  const std::string name = "wayland-test";
  const Command command(
      "/usr/bin/weston",
      {"--backend=headless-backend.so", "--use-pixman", "--socket=" + name, "--idle-time=0"},
      {{"XDG_RUNTIME_DIR", runtimeDir_}}, {"WAYLAND_DISPLAY", "DISPLAY"});
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) return;
  pid_ = start(command, devNull, STDERR_FILENO);
  close(devNull);
  // The compositor takes clients once its socket is there.
  const std::string path = runtimeDir_ + "/" + name;
  const long long deadline = nowMs() + 20000;
  while (pid_ > 0 && nowMs() < deadline) {
    if (access(path.c_str(), F_OK) == 0) {
      socket_ = name;
      return;
    }
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    usleep(20000);
  }
}

HeadlessCompositor::~HeadlessCompositor() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (runtimeDir_.empty()) return;
  // What the compositor leaves: its socket and the socket's lock file.
  for (const char* left : {"/wayland-test", "/wayland-test.lock"}) {
    unlink((runtimeDir_ + left).c_str());
  }
  rmdir(runtimeDir_.c_str());
}

}  // namespace app_test
