// The application object (the title, the forms it owns, the main window) and the start-up that
// runs the program from main() to its exit code.
#include "vcl/application.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <exception>

#include "calc/errors.h"
#include "calc/extended.h"
#include "calc/locale.h"
#include "resources/mainicon.xpm"
#include "vcl/display.h"
#include "vcl/error_boxes.h"
#include "vcl/guard.h"
#include "vcl/hint.h"
#include "vcl/short_text.h"
#include "vcl/stack_check.h"

namespace vcl {

TApplication* Application = nullptr;

QString applicationTitle(const QString& path) {
  QString name = cutToChars(path, kMaxExePath);
  name = name.mid(name.lastIndexOf(u'/') + 1);
  if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) name.truncate(dot);
  const QString first = cutToChars(name, 1);
  return first + name.mid(first.size()).toLower();
}

TApplication::TApplication() : TApplication(executablePath()) {}

TApplication::TApplication(const QString& path)
    : title_(applicationTitle(path)), previous_(Application) {
  Application = this;
  setErrorBoxCaption(title_);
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
  if (Application == this) {
    Application = previous_;
    setErrorBoxCaption(previous_ != nullptr ? previous_->Title() : QString());
  }
}

void TApplication::adopt(TForm* form, std::function<void()> forget) {
  forms_.push_back({form, std::move(forget)});
  if (!mainForm_) {
    mainForm_ = form;
    form->setMainForm(true);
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
  // Start-up, step by step; the order is the rule, each step relying on those before it:
  //  1. The handler of a stack fault (exit code 202), first of all: the toolkit's start-up can use
  //     much stack. Of the processor faults only a stack fault is intercepted; the program's own
  //     operations cause none. Then this routine's stack check.
  //  2. The floating-point environment to its default (round to nearest, all masked).
  //  3. The pre-made out-of-memory object; the unhandled-error procedure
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
  //  9. Destroy the forms (the shutdown steps) and give exit code 0; the display connection is
  //     left to the end of the process.
  installStackFaultHandler();
  checkStack(kStartupLocals);
  calc::initFloatingPoint();
  calc::premakeOutOfMemory();
  std::set_terminate([] {
    if (std::exception_ptr error = std::current_exception()) fatalException(error);
    halt(kExitFatal);
  });
  new DisplayConnection(argc, argv);  // lives as long as the process, as qApp
  int code = 0;
  fatalOnThrow([&] {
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
