// The application object and the start-up.
//
//   applicationTitle("/usr/bin/FACTORS.EXE")   -> "Factors"
//   applicationTitle("/home/me/MY.CALC")       -> "My"
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "vcl/form.h"

namespace vcl {

inline constexpr qsizetype kMaxExePath = 255;  // characters of the executable's path used

// The title rule: the executable's file name without its path (of its path's first 255
// characters), cut at its first full stop, every character after the first lower-cased.
QString applicationTitle(const QString& executablePath);

// The application object. Its creation derives the title from the executable's file name, hands
// it down as the error box's caption and switches the tooltips on; it owns the forms made through
// it, the first of which is the main window.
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

// Starts the program, runs it until its main window is closed, destroys the forms and gives the
// exit code, for the caller to end the process with halt(). The connection to the display stays
// open until the process ends: the toolkit's own teardown of a Wayland connection can wait for
// ever for one of its event threads (one of them left a read prepared when it was stopped, and the
// other then waits in the Wayland library for that read), and the system closes the connection
// with the process anyway.
int runApplication(int argc, char** argv, const FormMaker& makeForms);

}  // namespace vcl
