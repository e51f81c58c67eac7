// What the shell's and the main window's tests share: one display connection and application
// object on the offscreen platform, the main window made as start-up makes it, the recorder of the
// message boxes (box_recorder.h), and a way to run a program in a subprocess.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "box_recorder.h"
#include "vcl/application.h"
#include "vcl/display.h"
#include "vcl/message_box.h"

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

struct ProcessResult {
  bool exited = false;    // false: ended by a signal
  int code = -1;          // the exit code, or the signal
  std::string err;        // what it wrote on standard error
  bool timedOut = false;  // still running at the time-out, and killed then
};

// What a subprocess is given of the machine.
struct ProcessLimits {
  std::optional<std::uint64_t> addressSpace;  // bytes (ulimit -v)
  std::optional<std::uint64_t> stack;         // bytes of the main thread's stack (ulimit -s)
  int timeoutSeconds = 0;                     // 0: none
};

// Runs `path` with `args` in an environment that is the test's own with `set` put in and the
// names in `unset` taken out.
ProcessResult runProcess(const std::string& path, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& set,
                         const std::vector<std::string>& unset, const ProcessLimits& limits = {});

// A virtual X display of its own (Xvfb, 1024 x 768), on a display number that the server chose
// free; it ends with the object. Empty name(): no server could be started.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }  // such as ":3"

  // Ends the server now, as when an X server goes away under its clients.
  void stop();

 private:
  int pid_ = -1;
  std::string name_;
};

// A Wayland compositor of its own (weston's headless back end, drawing in memory) with a runtime
// directory of its own; it ends with the object. Empty socket(): no compositor could be started.
class HeadlessCompositor {
 public:
  HeadlessCompositor();
  ~HeadlessCompositor();
  HeadlessCompositor(const HeadlessCompositor&) = delete;
  HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

  const std::string& socket() const { return socket_; }          // for WAYLAND_DISPLAY
  const std::string& runtimeDir() const { return runtimeDir_; }  // for XDG_RUNTIME_DIR

 private:
  int pid_ = -1;
  std::string runtimeDir_;
  std::string socket_;
};

}  // namespace app_test
