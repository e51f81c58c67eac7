// The close hook of the test build: with FACTORS_TEST_CLOSE_MS=N in its environment the program
// closes its main window N milliseconds after the window was first shown, through the window's
// own close path, and says on standard error when, on the system's monotonic clock, so that a
// test on a display without input (a headless compositor) can time the end of the program.
#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "vcl/application.h"

namespace app_test {
namespace {

class CloseAfterShown : public QObject {
 public:
  explicit CloseAfterShown(int ms) : ms_(ms) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!armed_ && event->type() == QEvent::Show && vcl::Application != nullptr &&
        watched == vcl::Application->MainForm()) {
      armed_ = true;
      QTimer::singleShot(ms_, this, [] {
        QWidget* main = vcl::Application != nullptr ? vcl::Application->MainForm() : nullptr;
        if (main == nullptr) return;
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        std::fprintf(stderr, "closing at %lld ms\n",
                     static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
        std::fflush(stderr);
        main->close();
      });
    }
    return false;
  }

 private:
  int ms_;
  bool armed_ = false;
};

void installCloseHook() {
  const char* value = std::getenv("FACTORS_TEST_CLOSE_MS");
  if (value == nullptr) return;
  QCoreApplication::instance()->installEventFilter(new CloseAfterShown(std::atoi(value)));
}

Q_COREAPP_STARTUP_FUNCTION(installCloseHook)

}  // namespace
}  // namespace app_test
