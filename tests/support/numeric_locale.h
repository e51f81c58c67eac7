// Locales of a test's own, compiled by localedef into a directory of the test's: so that a test
// needs no locale installed on the machine, and can have decimal points that no installed locale
// has.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

// Runs localedef with `args`, its output kept out of the log (the warnings of a locale with
// categories left undefined on purpose are expected), and waits for it.
inline void runLocaledef(std::vector<std::string> args) {
  args.insert(args.begin(), "localedef");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&quiet, 1, 2);
  pid_t pid;
  if (posix_spawnp(&pid, "localedef", &quiet, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&quiet);
}

// Compiles the system's locale source `source` (such as "de_DE") into `dir` as
// "<source>.UTF-8". False when localedef or the source is missing.
inline bool compileLocale(const std::filesystem::path& dir, const std::string& source) {
  const std::string out = (dir / (source + ".UTF-8")).string();
  runLocaledef({"-i", source, "-f", "UTF-8", out});
  return std::filesystem::exists(std::filesystem::path(out) / "LC_NUMERIC");
}

// The system's locale `source` (such as "de_DE") compiled as "<source>.UTF-8" in dir(): in the
// directory that the suite's ctest fixture compiled it into once for the whole run
// (FACTORS_TEST_LOCALES, tests/support/compiled_locales.cmake), or, when the suite runs without
// the fixture or the fixture lacks this source, in a directory of this object's own, compiled now
// and removed with it.
class SystemLocale {
 public:
  explicit SystemLocale(const std::string& source) {
    if (const char* shared = std::getenv("FACTORS_TEST_LOCALES")) {
      const std::filesystem::path dir(shared);
      if (std::filesystem::exists(dir / (source + ".UTF-8") / "LC_NUMERIC")) {
        dir_ = dir;
        compiled_ = true;
        return;
      }
    }
    char pattern[] = "/tmp/factors-locale-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    own_ = true;
    compiled_ = compileLocale(dir_, source);
  }
  ~SystemLocale() {
    if (own_) std::filesystem::remove_all(dir_);
  }
  SystemLocale(const SystemLocale&) = delete;
  SystemLocale& operator=(const SystemLocale&) = delete;

  // False when the locale could not be compiled (localedef or the source is missing).
  bool compiled() const { return compiled_; }
  // The directory for LOCPATH.
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  bool own_ = false;
  bool compiled_ = false;
};

// Compiles the locale "point.UTF-8" into `dir` with `symbol` (such as "<U0009>") as its decimal
// point and LC_NUMERIC its only category. False when localedef is missing.
inline bool compileDecimalPointLocale(const std::filesystem::path& dir, const std::string& symbol) {
  const std::string source = (dir / "point.src").string();
  std::ofstream(source) << "LC_NUMERIC\ndecimal_point \"" << symbol
                        << "\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
  const std::string out = (dir / "point.UTF-8").string();
  // -c: the other categories are left undefined on purpose; only LC_NUMERIC is read.
  runLocaledef({"-c", "-i", source, "-f", "UTF-8", out});
  return std::filesystem::exists(std::filesystem::path(out) / "LC_NUMERIC");
}

}  // namespace test_support
