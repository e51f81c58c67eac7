// The connection to the display: the toolkit's application object made with the program's name
// only, its messages held while the display opens, a failed or stalled opening reported in one
// line, and the error guard's last net.
#include "vcl/display.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "vcl/error_boxes.h"
#include "vcl/guard.h"
#include "vcl/message_box.h"

namespace vcl {
namespace {

// Collects what the toolkit says while it opens the display: on success it is passed on as it
// came; on failure it is dropped for the one line of our own.
struct StartupMessages {
  struct Message {
    QtMsgType type;
    QByteArray category;
    QString text;
  };
  QtMessageHandler previous = nullptr;
  QList<Message> held;
};
StartupMessages* startupMessages = nullptr;

// Ends the program with `code` and one line on standard error: the program's name and `reason`.
// Safe in a signal handler.
[[noreturn]] void failWith(std::string_view reason, int code) {
  char line[256];
  const std::string_view name = program_invocation_short_name;
  std::size_t n = 0;
  for (const std::string_view part : {name, std::string_view(": "), reason}) {
    const std::size_t take = std::min(part.size(), sizeof line - 1 - n);
    std::memcpy(line + n, part.data(), take);
    n += take;
  }
  line[n++] = '\n';
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, n);
  _exit(code);
}

// More address space than opening the display takes (its platform plugin, the libraries that
// come with it and the toolkit's threads).
constexpr std::size_t kDisplayHeadroom = std::size_t{64} << 20;

// When opening the display failed or stalled: the cause is memory when the headroom can no longer
// be had, and the display otherwise. Safe in a signal handler.
[[noreturn]] void displayFailure() {
  void* probe = mmap(nullptr, kDisplayHeadroom, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) failWith("Out of memory.", kExitFatal);
  failWith("cannot open the display", kExitNoDisplay);
}

// The toolkit reports a thread that it could not start only by this warning, and then waits for
// that thread for ever (the display connection's event reader, the session bus).
bool isThreadStartFailure(const QString& text) {
  return text.startsWith(QLatin1String("QThread::start: Thread creation error"));
}

// The toolkit warns of two things that normal use brings and that change nothing for the user:
// without XDG_RUNTIME_DIR it makes a directory of its own and uses that, and for a locale without
// a compose table (an unknown LANG among them) it types keys without composing them.
bool isHarmlessWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtWarningMsg) return false;
  if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return true;
  return context.category != nullptr &&
         std::string_view(context.category) == std::string_view("qt.xkb.compose") &&
         text.startsWith(QLatin1String("failed to create compose table"));
}

// The toolkit says that its display connection broke, then ends the program with exit code 1.
bool isLostDisplay(const QString& text) {
  return text.startsWith(QLatin1String("The X11 connection broke")) ||
         text.startsWith(QLatin1String("The Wayland connection broke")) ||
         text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (isThreadStartFailure(text)) failWith("Out of system resources.", kExitFatal);
  if (isHarmlessWarning(type, context, text)) return;
  if (type == QtFatalMsg) displayFailure();
  startupMessages->held.push_back({type, QByteArray(context.category), text});
}

QtMessageHandler toolkitMessages = nullptr;

void watchToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (isThreadStartFailure(text)) failWith("Out of system resources.", kExitFatal);
  if (isLostDisplay(text)) failWith("the connection to the display was lost", kExitDisplayLost);
  if (isHarmlessWarning(type, context, text)) return;
  toolkitMessages(type, context, text);
}

// A display connection that neither opens nor fails within this time is given up: the toolkit
// can wait for ever on a connection that broke while it was being made.
constexpr unsigned kDisplaySeconds = 10;

}  // namespace

// The toolkit is given the program's name and no other argument: the program reads no command
// line, so no argument chooses a platform, a style or a display.
struct ToolkitArguments {
  int argc = 1;
  std::string name;
  char* argv[2] = {nullptr, nullptr};
};
ToolkitArguments toolkitArguments;

// Keeps the program's name for the toolkit and starts holding the toolkit's messages; runs before
// the toolkit opens the display.
static int& holdStartupMessages(int argc, char** argv) {
  toolkitArguments.name = argc > 0 && argv[0] != nullptr ? argv[0] : "factors";
  toolkitArguments.argv[0] = toolkitArguments.name.data();
  toolkitArguments.argc = 1;
  static StartupMessages messages;
  startupMessages = &messages;
  messages.previous = qInstallMessageHandler(holdStartupMessage);
  setWindowThread();
  struct sigaction stalled {};
  stalled.sa_handler = [](int) { displayFailure(); };
  sigemptyset(&stalled.sa_mask);
  sigaction(SIGALRM, &stalled, nullptr);
  alarm(kDisplaySeconds);
  return toolkitArguments.argc;
}

DisplayConnection::DisplayConnection(int argc, char** argv)
    : QApplication(holdStartupMessages(argc, argv), toolkitArguments.argv) {
  alarm(0);
  std::signal(SIGALRM, SIG_DFL);
  toolkitMessages = startupMessages->previous;
  qInstallMessageHandler(watchToolkitMessage);
  for (const StartupMessages::Message& m : startupMessages->held) {
    const QMessageLogContext context(nullptr, 0, nullptr,
                                     m.category.isEmpty() ? nullptr : m.category.constData());
    qt_message_output(m.type, context, m.text);
  }
  startupMessages->held.clear();
  startupMessages = nullptr;
}

bool DisplayConnection::notify(QObject* receiver, QEvent* event) {
  // The last net: every boundary of our own catches first, so this sees only what got past them.
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    showException(std::current_exception());
    return false;
  }
}

}  // namespace vcl

// The meta-object code stays with the class it belongs to.
#include "moc_display.cpp"
