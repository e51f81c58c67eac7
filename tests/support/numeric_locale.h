// A locale of a test's own whose only category is LC_NUMERIC, for decimal points that no
// installed locale has.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

// Compiles the locale "point.UTF-8" into `dir` with `symbol` (such as "<U0009>") as its decimal
// point. False when localedef is missing.
inline bool compileDecimalPointLocale(const std::filesystem::path& dir, const std::string& symbol) {
  const std::string source = (dir / "point.src").string();
  std::ofstream(source) << "LC_NUMERIC\ndecimal_point \"" << symbol
                        << "\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
  const std::string out = (dir / "point.UTF-8").string();
  // -c: the other categories are left undefined on purpose; only LC_NUMERIC is read. The warnings
  // about them are expected and kept out of the log.
  char arg0[] = "localedef", argC[] = "-c", argI[] = "-i", argF[] = "-f", charmap[] = "UTF-8";
  char* argv[] = {arg0,
                  argC,
                  argI,
                  const_cast<char*>(source.c_str()),
                  argF,
                  charmap,
                  const_cast<char*>(out.c_str()),
                  nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&quiet, 1, 2);
  pid_t pid;
  if (posix_spawnp(&pid, "localedef", &quiet, nullptr, argv, environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&quiet);
  return std::filesystem::exists(std::filesystem::path(out) / "LC_NUMERIC");
}

}  // namespace test_support
