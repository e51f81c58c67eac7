#include "vcl/application.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/locale.h"
#include "calc/short_string.h"
#include "resources/mainicon.xpm"
#include "vcl/edit.h"
#include "vcl/form.h"
#include "vcl/guard.h"
#include "vcl/hint.h"
#include "vcl/message_box.h"
#include "vcl/stack_check.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

std::string hex4(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

QString executablePath() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

std::string executableName() { return QFileInfo(executablePath()).fileName().toStdString(); }

// What the boxes need to know of a caught error.
struct ErrorReport {
  std::string className;
  std::string message;
  const void* address = nullptr;
};

ErrorReport reportOf(const calc::Exception& e) { return {e.className(), e.message(), e.address()}; }

ErrorReport describe(std::exception_ptr error) noexcept {
  try {
    try {
      // An exhausted heap is reported by the pre-made object, made when nothing had run out yet.
      std::rethrow_exception(calc::mapAllocationFailure(error));
    } catch (const calc::Exception& e) {
      return reportOf(e);
    } catch (const std::exception& e) {
      return {"Exception", calc::shortString(e.what()), nullptr};
    } catch (...) {
      return {"Exception", {}, nullptr};
    }
  } catch (...) {
  }
  return {"Exception", {}, nullptr};
}

QString applicationCaption() {
  return Application != nullptr ? cutToChars(Application->Title(), kMaxCaption) : QString();
}

// The program's top-level windows that are visible and enabled, made disabled; the error box
// gives them back.
std::vector<QPointer<QWidget>> disableTopLevelWindows() {
  std::vector<QPointer<QWidget>> disabled;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->isEnabled()) {
      disabled.emplace_back(w);
      w->setEnabled(false);
    }
  }
  return disabled;
}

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

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (isThreadStartFailure(text)) failWith("Out of system resources.", kExitFatal);
  if (type == QtFatalMsg) displayFailure();
  startupMessages->held.push_back({type, QByteArray(context.category), text});
}

QtMessageHandler toolkitMessages = nullptr;

void watchToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (isThreadStartFailure(text)) failWith("Out of system resources.", kExitFatal);
  toolkitMessages(type, context, text);
}

// A display connection that neither opens nor fails within this time is given up: the toolkit
// can wait for ever on a connection that broke while it was being made.
constexpr unsigned kDisplaySeconds = 10;

}  // namespace

QString applicationTitle(const QString& path) {
  QString name = cutToChars(path, kMaxExePath);
  name = name.mid(name.lastIndexOf(u'/') + 1);
  if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) name.truncate(dot);
  const QString first = cutToChars(name, 1);
  return first + name.mid(first.size()).toLower();
}

std::string codeAddressText(const void* address) {
  if (address == nullptr) return "FFFF:FFFF";
  Dl_info info{};
  std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(address);
  if (dladdr(address, &info) != 0 && info.dli_fbase != nullptr) {
    offset -= reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  }
  const auto segment = static_cast<unsigned>(1 + offset / 0x10000);
  return hex4(segment) + ":" + hex4(static_cast<unsigned>(offset % 0x10000));
}

std::string moduleName(const void* address) {
  Dl_info info{};
  if (address != nullptr && dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
      info.dli_fname[0] != '\0') {
    const std::string_view path = info.dli_fname;
    return std::string(path.substr(path.rfind('/') + 1));
  }
  return executableName();
}

std::string fatalErrorText(std::string_view className, std::string_view module,
                           std::string_view address, std::string_view message) {
  const bool dot = !message.empty() && message.back() != '.';
  std::string text = "Exception ";
  text.append(calc::cutToChars(className, kMaxClassName));
  text.append(" in\nmodule ").append(module);
  text.append(" at ").append(address).append(".\n");
  text.append(message).append(dot ? "." : "").append("\n");
  return text;
}

std::string runtimeErrorText(int code, std::string_view address) {
  const int low = code & 0xFF;
  std::string digits = std::to_string(low);
  digits.insert(0, 3 - digits.size(), '0');
  return "Runtime error " + digits + " at " + std::string(address) + ".";
}

void halt(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

void runtimeErrorHalt(int code, const void* address) {
  // The shutdown steps come first: the windows go before the box.
  for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  MessageBoxRequest box;
  box.text = QString::fromStdString(runtimeErrorText(code, codeAddressText(address)));
  box.systemModal = true;
  messageBox(box);
  halt(code);
}

void showException(std::exception_ptr error) noexcept {
  try {
    const ErrorReport report = describe(error);
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (QWidget* grabber = QWidget::keyboardGrabber()) grabber->releaseKeyboard();

    MessageBoxRequest box;
    box.caption = applicationCaption();
    // The full stop is appended whatever the message's last character.
    box.text = QString::fromStdString(report.message) + u'.';

    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = active ? active->focusWidget() : nullptr;
    const std::vector<QPointer<QWidget>> disabled = disableTopLevelWindows();
    messageBox(box);
    for (const QPointer<QWidget>& w : disabled) {
      if (w) w->setEnabled(true);
    }
    if (active) {
      active->activateWindow();
      // Disabling the window took the focus from its control; it gets it back.
      if (focus) focus->setFocus(Qt::ActiveWindowFocusReason);
    }
  } catch (...) {
    // Nothing is left to report with; the program goes on.
  }
}

void fatalException(std::exception_ptr error) noexcept {
  try {
    const ErrorReport report = describe(error);
    MessageBoxRequest box;
    box.caption = QString::fromUtf8(kApplicationErrorCaption.data(),
                                    static_cast<qsizetype>(kApplicationErrorCaption.size()));
    box.text =
        QString::fromStdString(fatalErrorText(report.className, moduleName(report.address),
                                              codeAddressText(report.address), report.message));
    box.systemModal = true;
    // Raised on one of the toolkit's threads, the error goes to standard error and the windows
    // are left to the window's thread: they go with the program.
    messageBox(box);
    if (onWindowThread()) {
      for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    }
  } catch (...) {
  }
  halt(kExitFatal);
}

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

TApplication::TApplication() : TApplication(executablePath()) {}

TApplication::TApplication(const QString& path)
    : title_(applicationTitle(path)), previous_(Application) {
  Application = this;
  // The stand-ins for the fonts that the window and the tooltips are designed in.
  QFont::insertSubstitution(QStringLiteral("System"), QStringLiteral("DejaVu Sans Condensed"));
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
  // MAINICON, the program's icon, is compiled in: loading it through the resource system first
  // asks every icon plugin about it, which costs a noticeable part of the start-up.
  QApplication::setWindowIcon(QIcon(QPixmap(mainicon)));
  new THintController(this);
}

TApplication::~TApplication() {
  DestroyForms();
  if (Application == this) Application = previous_;
}

void TApplication::adopt(TForm* form, std::function<void()> forget) {
  forms_.push_back({form, std::move(forget)});
  if (!mainForm_) {
    mainForm_ = form;
    // Minimised, the program is labelled with the application title.
    form->setWindowIconText(title_);
  }
}

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    OwnedForm owned = std::move(forms_.back());
    forms_.pop_back();
    if (owned.form) {
      delete owned.form.data();
      owned.forget();
    }
  }
}

namespace {

// Start-up locals: the separator and the guard's bookkeeping; the reserve covers the rest.
constexpr std::size_t kStartupLocals = sizeof(std::string) * 2 + sizeof(void*) * 8;

}  // namespace

int runApplication(int argc, char** argv, const FormMaker& makeForms) {
  // Start-up, step by step as this platform does it:
  //  1. The handler of a stack fault (exit code 202), first of all: the toolkit's start-up can use
  //     much stack. Of the processor faults only a stack fault is intercepted; the program's own
  //     operations cause none. Then this routine's stack check.
  //  2. The floating-point environment to its default (round to nearest, all masked).
  //  3. The error mapping with the pre-made out-of-memory object; the unhandled-error procedure
  //     (std::terminate's handler, which shows the fatal box, or writes its text on standard
  //     error where no box can be made); from here on every error that escapes start-up ends
  //     with exit code 1. These come before the display connection so that a failure while it
  //     is made is reported as what it is.
  //  4. Task start: connecting to the display (the toolkit's application object). No display:
  //     exit code 255, one line on standard error, no window. Too little memory, or a thread of
  //     the toolkit that cannot be started: exit code 1 and one line that says so. A connection
  //     that stalls is given up after kDisplaySeconds.
  //  5. The locale read: the decimal separator, once for the whole run.
  //  6. The application object: the title from the executable's file name, the application's
  //     icon and the tooltips switched on.
  //  7. The main window: Form1 refers to its object before the construction runs and is empty
  //     again when the construction fails.
  //  8. Show the main window and run the event loop until it is closed.
  //  9. Destroy the forms (the shutdown steps) and end with exit code 0.
  installStackFaultHandler();
  checkStack(kStartupLocals);
  calc::initFloatingPoint();
  calc::installErrorMapping();
  std::set_terminate([] {
    if (std::exception_ptr error = std::current_exception()) fatalException(error);
    halt(kExitFatal);
  });
  DisplayConnection display(argc, argv);
  int code = 0;
  unguarded([&] {
    const std::string separator = calc::readDecimalSeparator();
    TApplication application;
    makeForms(application, separator);
    if (TForm* main = application.MainForm()) main->show();
    code = QApplication::exec();
    application.DestroyForms();
  });
  removeStackFaultHandler();
  return code;
}

}  // namespace vcl

// The meta-object code stays with the classes it belongs to.
#include "moc_application.cpp"
