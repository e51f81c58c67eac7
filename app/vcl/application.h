// The application object, the connection to the display, the error boxes and the start-up.
//
//   applicationTitle("/usr/bin/FACTORS.EXE")   -> "Factors"
//   applicationTitle("/home/me/MY.CALC")       -> "My"
//   fatalErrorText("EOverflow", "factors", "0001:0A3C", "Floating point overflow")
//       -> "Exception EOverflow in\nmodule factors at 0001:0A3C.\nFloating point overflow.\n"
//   runtimeErrorText(202, "0001:0A3C")         -> "Runtime error 202 at 0001:0A3C."
#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcl/form.h"

namespace vcl {

inline constexpr qsizetype kMaxExePath = 255;     // characters of the executable's path used
inline constexpr qsizetype kMaxCaption = 63;      // characters of a box caption
inline constexpr std::size_t kMaxClassName = 31;  // characters of a kind's name in the fatal box
inline constexpr int kExitFatal = 1;
inline constexpr int kExitNoDisplay = 255;

// The fatal error box's caption.
inline constexpr std::string_view kApplicationErrorCaption = "Application Error";

// The title rule: the executable's file name without its path (of its path's first 255
// characters), cut at its first full stop, every character after the first lower-cased.
QString applicationTitle(const QString& executablePath);

// The code address of the boxes, "SSSS:OOOO" in upper-case hexadecimal. There are no segments
// here: the module that holds the address is counted in pieces of 64 KiB from 1, so the segment
// is 1 + offset / 0x10000 and the offset the rest, with the offset measured from the module's
// load address. An unknown address (nullptr) is "FFFF:FFFF".
std::string codeAddressText(const void* address);

// The file name without its path of the module (executable or shared library) that holds the
// code at `address`; the executable's name when no module holds it.
std::string moduleName(const void* address);

// The fatal error box's text. Built by concatenation: none of the parts is read as a format.
std::string fatalErrorText(std::string_view className, std::string_view module,
                           std::string_view address, std::string_view message);

// The run-time error box's text for exit code `code` (its low 8 bits) at `address`.
std::string runtimeErrorText(int code, std::string_view address);

// Ends the program at once with run-time error `code` raised at `address`: the windows go, the
// run-time error box is shown with the platform's default caption, and the exit code is `code`.
[[noreturn]] void runtimeErrorHalt(int code, const void* address);

// Ends the program with `code` without running the destructors of static objects, which must not
// run while the display connection and the windows still exist on the stack of main().
[[noreturn]] void halt(int code);

// The connection to the display. When no display can be opened (or the connection stalls) the
// program ends with exit code 255 and one line on standard error, never with the toolkit's abort;
// when memory runs out meanwhile, or a thread of the toolkit cannot be started (then or later),
// with exit code 1 and a line that says so. Its event delivery is the error guard's last net.
class DisplayConnection : public QApplication {
  Q_OBJECT
 public:
  // Of the command line only the program's name is used.
  DisplayConnection(int argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The application object. Its creation derives the title from the executable's file name and
// switches the tooltips on; it owns the forms made through it, the first of which is the main
// window.
class TApplication : public QObject {
  Q_OBJECT
 public:
  TApplication();
  // Takes the title from `executablePath` instead of the running executable's path.
  explicit TApplication(const QString& executablePath);
  ~TApplication() override;

  const QString& Title() const { return title_; }
  TForm* MainForm() const { return mainForm_; }

  // Makes a form owned by the application. `reference` refers to the new object before its
  // construction runs, and is set back to nullptr when the construction fails (the error goes on
  // to the caller) and when the application destroys the form; it must outlive the application.
  // The first form made becomes the main window.
  template <class Form, class... Args>
  void CreateForm(Form*& reference, Args&&... args);

  // Destroys every form the application owns, the last made first.
  void DestroyForms();

 private:
  void adopt(TForm* form, std::function<void()> forget);

  QString title_;
  TApplication* previous_;  // given back on destruction; tests make short-lived ones
  QPointer<TForm> mainForm_;
  struct OwnedForm {
    QPointer<TForm> form;
    std::function<void()> forget;  // empties the reference to the form
  };
  std::vector<OwnedForm> forms_;
};

// The one application object, set while it exists.
extern TApplication* Application;

template <class Form, class... Args>
void TApplication::CreateForm(Form*& reference, Args&&... args) {
  void* storage = ::operator new(sizeof(Form));
  reference = static_cast<Form*>(storage);
  try {
    ::new (storage) Form(std::forward<Args>(args)...);
  } catch (...) {
    reference = nullptr;
    ::operator delete(storage);
    throw;
  }
  adopt(reference, [&reference] { reference = nullptr; });
}

// Makes the program's forms once the application object exists; gets the decimal separator that
// start-up read from the locale.
using FormMaker = std::function<void(TApplication& application, const std::string& separator)>;

// Starts the program, runs it until its main window is closed and gives the exit code.
int runApplication(int argc, char** argv, const FormMaker& makeForms);

}  // namespace vcl
