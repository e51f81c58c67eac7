// What the shell's and the main window's tests share: one display connection and application
// object on the offscreen platform, the main window made as start-up makes it, a recorder of the
// message boxes, and a way to run a program in a subprocess.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Unit1.h"
#include "tests/support/subprocess.h"
#include "vcl/application.h"
#include "vcl/message_box.h"

extern char** environ;

namespace app_test {

// Makes, once, the display connection and an application object titled by "/usr/bin/factors".
// Tests that run a whole start-up in a death test must not call it before.
inline vcl::TApplication& application() {
  static vcl::TApplication* made = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "factors";
    static char* argv[] = {name, nullptr};
    new vcl::DisplayConnection(argc, argv);  // lives as long as the test program
    return new vcl::TApplication(QStringLiteral("/usr/bin/factors"));
  }();
  return *made;
}

// Makes Form1 as start-up does (with the separator ".") and shows it active; destroys the forms
// afterwards.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application().CreateForm(Form1, std::string("."));
    Form1->show();
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  }
  void TearDown() override { vcl::Application->DestroyForms(); }
};

// Records every box instead of showing it; `whileShown` runs while the box would be on view.
class BoxRecorder {
 public:
  explicit BoxRecorder(std::function<void(const vcl::MessageBoxRequest&)> whileShown = {})
      : hook_([this, whileShown](const vcl::MessageBoxRequest& r) {
          boxes.push_back(r);
          if (whileShown) whileShown(r);
        }) {}

  std::vector<vcl::MessageBoxRequest> boxes;

 private:
  vcl::ScopedMessageBoxHook hook_;
};

struct ProcessResult {
  bool exited = false;  // false: ended by a signal
  int code = -1;        // the exit code, or the signal
  std::string err;      // what it wrote on standard error
};

// Runs `path` with `args` in an environment that is the test's own with `set` put in and the
// names in `unset` taken out.
inline ProcessResult runProcess(const std::string& path, const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& set,
                                const std::vector<std::string>& unset) {
  test_support::RunOptions options;
  options.environment.clear();
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool drop = set.count(name) != 0;
    for (const std::string& u : unset) drop = drop || u == name;
    if (!drop) options.environment.push_back(entry);
  }
  for (const auto& [name, value] : set) options.environment.push_back(name + "=" + value);
  const test_support::RunResult r = test_support::runProgram(path, args, options);
  const bool exited = r.signal == 0 && r.status >= 0;
  return {exited, exited ? r.status : r.signal, r.err};
}

}  // namespace app_test
