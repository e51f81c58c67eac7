// The error boxes of the window layer: the error box, the fatal error box and the run-time error
// box, their texts and the halt that ends the program.
#include "vcl/error_boxes.h"

#include <dlfcn.h>

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "calc/errors.h"
#include "calc/short_string.h"
#include "vcl/guard.h"
#include "vcl/message_box.h"
#include "vcl/short_text.h"

namespace vcl {
namespace {

// The error box's caption, as the application object handed it down.
QString errorCaption;

std::string hex4(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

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

}  // namespace

QString executablePath() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

void setErrorBoxCaption(const QString& caption) { errorCaption = caption; }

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
  return QFileInfo(executablePath()).fileName().toStdString();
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
    box.caption = cutToChars(errorCaption, kMaxCaption);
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

}  // namespace vcl
