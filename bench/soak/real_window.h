// The real main window for the programs that run it by hand: start-up as the program does it, on
// the offscreen platform unless QT_QPA_PLATFORM names another, with Form1 shown and active.
//
//   soak::RealWindow window;
//   if (!window.active()) return 1;   // Form1 is ready for keys
#pragma once

#include <QString>
#include <QTest>
#include <cstdlib>
#include <string>

#include "Unit1.h"
#include "calc/errors.h"
#include "calc/extended.h"
#include "vcl/application.h"
#include "vcl/display.h"

namespace soak {

class RealWindow {
 public:
  RealWindow() : display_(argc_, argv_), application_(QStringLiteral("/usr/bin/factors")) {
    application_.CreateForm(Form1, std::string("."));
    Form1->show();
    Form1->activateWindow();
    active_ = QTest::qWaitForWindowActive(Form1);
  }

  ~RealWindow() { application_.DestroyForms(); }

  bool active() const { return active_; }

 private:
  // What start-up does before the display connection.
  struct Prepared {
    Prepared() {
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
      calc::initFloatingPoint();
      calc::premakeOutOfMemory();
    }
  };

  Prepared prepared_;
  int argc_ = 1;
  char name_[8] = "factors";
  char* argv_[2] = {name_, nullptr};
  vcl::DisplayConnection display_;
  vcl::TApplication application_;
  bool active_ = false;
};

}  // namespace soak
