// What a very long text costs while it stays in an input of the real window, on the offscreen
// platform: pastes it into N with the focus there, then lets the event loop run with nothing
// typed, and prints the time of one repaint of the field, the processor time used per second of
// the wait and the resident size at its end.
//
//   long_paste [MEGABYTES] [SECONDS]      default 50 MB, 10 s
#include <time.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "real_window.h"
#include "vcl/message_box.h"

namespace {

long residentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 50;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  soak::RealWindow window;
  if (!window.active()) {
    std::fprintf(stderr, "long_paste: the window did not become active\n");
    return 1;
  }
  long boxes = 0;  // a text this long is no valid N; its error box is answered here
  vcl::ScopedMessageBoxHook hook([&](const vcl::MessageBoxRequest&) { ++boxes; });

  QTest::qWait(500);
  const long before = residentKiB();
  QApplication::clipboard()->setText(
      QString(static_cast<qsizetype>(megabytes * 1e6), QLatin1Char('7')));
  Form1->Edit1->setFocus();
  QTest::keySequence(Form1->Edit1, QKeySequence::Paste);
  QTest::qWait(1000);  // the paste's own work and its first paints

  QElapsedTimer paint;
  paint.start();
  Form1->Edit1->repaint();
  const double paintMs = static_cast<double>(paint.nsecsElapsed()) / 1e6;

  const double cpu0 = cpuSeconds();
  QElapsedTimer wall;
  wall.start();
  QTest::qWait(seconds * 1000);
  const double cpu = cpuSeconds() - cpu0;
  const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
  std::printf("text %g MB, %ld error boxes; before the paste %ld KiB resident\n", megabytes, boxes,
              before);
  std::printf("one repaint of the field: %.1f ms\n", paintMs);
  std::printf("while it stays (%.1f s): processor %.1f %%, resident %ld KiB\n", elapsed,
              100.0 * cpu / elapsed, residentKiB());
  return 0;
}
