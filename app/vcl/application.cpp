#include "vcl/application.h"

#include <dlfcn.h>

#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/locale.h"
#include "calc/short_string.h"
#include "vcl/edit.h"
#include "vcl/form.h"
#include "vcl/guard.h"
#include "vcl/hint.h"
#include "vcl/message_box.h"
#include "vcl/stack_check.h"

#include "resources/mainicon.xpm"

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
  QString programName;
};
StartupMessages* startupMessages = nullptr;

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const QByteArray line =
        (startupMessages->programName + QStringLiteral(": cannot open the display\n")).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
    std::_Exit(kExitNoDisplay);
  }
  startupMessages->held.push_back({type, QByteArray(context.category), text});
}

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
    messageBox(box);
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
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
  messages.programName = QFileInfo(QString::fromLocal8Bit(toolkitArguments.name)).fileName();
  startupMessages = &messages;
  messages.previous = qInstallMessageHandler(holdStartupMessage);
  return toolkitArguments.argc;
}

DisplayConnection::DisplayConnection(int argc, char** argv)
    : QApplication(holdStartupMessages(argc, argv), toolkitArguments.argv) {
  qInstallMessageHandler(startupMessages->previous);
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
  checkStack(kStartupLocals);
  // Start-up, step by step as this platform does it:
  //  1. Task start: connecting to the display (the toolkit's application object). No display:
  //     exit code 255, one line on standard error, no window.
  //  2. The floating-point environment to its default (round to nearest, all masked).
  //  3. The error mapping with the pre-made out-of-memory object; the unhandled-error procedure
  //     (std::terminate's handler, which shows the fatal box); from here on every error that
  //     escapes start-up ends in the fatal box with exit code 1. Of the processor faults only
  //     a stack fault is intercepted (exit code 202); the program's own operations cause none.
  //  4. The locale read: the decimal separator, once for the whole run.
  //  5. The application object: the title from the executable's file name, the application's
  //     icon and the tooltips switched on.
  //  6. The main window: Form1 refers to its object before the construction runs and is empty
  //     again when the construction fails.
  //  7. Show the main window and run the event loop until it is closed.
  //  8. Destroy the forms (the shutdown steps) and end with exit code 0.
  DisplayConnection display(argc, argv);
  calc::initFloatingPoint();
  calc::installErrorMapping();
  installStackFaultHandler();
  std::set_terminate([] {
    if (std::exception_ptr error = std::current_exception()) fatalException(error);
    halt(kExitFatal);
  });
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
