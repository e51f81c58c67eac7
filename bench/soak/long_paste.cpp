// What a huge paste costs in an input of the real window, on the offscreen platform: pastes a
// text of MEGABYTES into N with the focus there, then presses each of a few keys and prints the
// processor time each took with its repaint (against a frame's 16 ms), the field's length, the
// resident size before, after and at its peak, and the processor time used while the window then
// waits with nothing typed.
//
//   long_paste [MEGABYTES] [SECONDS]      default 10 MB, 5 s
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

// A field of /proc/self/status in KiB: VmRSS (resident now) or VmHWM (resident at its peak).
long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return 0;
}

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 10;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
  soak::RealWindow window;
  if (!window.active()) {
    std::fprintf(stderr, "long_paste: the window did not become active\n");
    return 1;
  }
  long boxes = 0;  // a text this long is no valid N; its error box is answered here
  vcl::ScopedMessageBoxHook hook([&](const vcl::MessageBoxRequest&) { ++boxes; });
  vcl::TEdit* field = Form1->Edit1;

  QTest::qWait(500);
  const long before = statusKiB("VmRSS");
  {
    QApplication::clipboard()->setText(
        QString(static_cast<qsizetype>(megabytes * 1e6), QLatin1Char('7')));
    field->setFocus();
    const double start = cpuMs();
    QTest::keySequence(field, QKeySequence::Paste);
    field->repaint();
    std::printf("text %g MB pasted: %.2f ms of processor time, the field holds %lld characters\n",
                megabytes, cpuMs() - start, static_cast<long long>(field->text().size()));
    QApplication::clipboard()->clear();
  }
  QTest::qWait(500);

  struct Key {
    const char* name;
    Qt::Key key;
  } keys[] = {{"End", Qt::Key_End},
              {"Home", Qt::Key_Home},
              {"Backspace", Qt::Key_Backspace},
              {"7", Qt::Key_7}};
  double worst = 0;
  for (const Key& k : keys) {
    if (k.key == Qt::Key_Backspace)
      field->setCursorPosition(static_cast<int>(field->text().size()));
    const double start = cpuMs();
    QTest::keyClick(field, k.key);
    field->repaint();
    const double used = cpuMs() - start;
    worst = std::max(worst, used);
    std::printf("key %-9s %.3f ms of processor time with its repaint\n", k.name, used);
  }
  std::printf("worst key: %.3f ms against a frame's 16 ms: %s\n", worst,
              worst < 16 ? "within" : "OVER");

  const double cpu0 = cpuMs();
  QElapsedTimer wall;
  wall.start();
  QTest::qWait(seconds * 1000);
  const double cpu = cpuMs() - cpu0;
  const double elapsed = static_cast<double>(wall.elapsed());
  std::printf("%ld error boxes; resident %ld KiB before the paste, %ld KiB after, peak %ld KiB\n",
              boxes, before, statusKiB("VmRSS"), statusKiB("VmHWM"));
  std::printf("while it stays (%.1f s): processor %.1f %%\n", elapsed / 1000,
              100.0 * cpu / elapsed);
  return 0;
}
