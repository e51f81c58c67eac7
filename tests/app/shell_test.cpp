// The application shell: the title, the error box, the fatal error box, the run-time error box
// and the exit codes.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Unit1.h"
#include "app_fixture.h"
#include "calc/errors.h"
#include "calc/short_string.h"
#include "qt_print.h"
#include "shown_box.h"
#include "stderr_boxes.h"
#include "test_measures.h"
#include "tests/support/case_name.h"
#include "vcl/application.h"
#include "vcl/display.h"
#include "vcl/edit.h"
#include "vcl/error_boxes.h"
#include "vcl/guard.h"
#include "vcl/message_box.h"
#include "vcl/resource_errors.h"
#include "vcl/stack_check.h"

namespace {

using app_test::BoxRecorder;

// Shows a small top-level window and waits until it is on the screen.
bool shownExposed(QWidget& window) {
  window.setGeometry(50, 50, 200, 100);
  window.show();
  return QTest::qWaitForWindowExposed(&window);
}

// A POSIX extended regular expression that matches `text` literally.
std::string literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".[]{}()*+?^$|\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The one line that the boxes' test hook writes for a box.
std::string boxLine(const vcl::MessageBoxRequest& r) {
  return vcl::describeMessageBox(r).toStdString();
}

// ---------------------------------------------------------------------------------------------
// The title rule, seen where it shows: the error box's caption.

struct TitleCase {
  const char* path;
  const char* title;
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, ErrorBoxCaptionIsTheTitleCutTo63Characters) {
  app_test::application();
  const vcl::TApplication titled(QString::fromUtf8(GetParam().path));
  EXPECT_EQ(titled.Title(), QString::fromUtf8(GetParam().title));

  BoxRecorder recorder;
  vcl::guarded([] { throw calc::EZeroDivide("Floating point division by zero"); });
  ASSERT_EQ(recorder.boxes.size(), 1u);
  ASSERT_TRUE(recorder.boxes[0].caption.has_value());
  EXPECT_EQ(*recorder.boxes[0].caption, vcl::cutToChars(QString::fromUtf8(GetParam().title), 63));
}

const std::string kLongPath = "/usr/bin/" + std::string(80, 'L');
const std::string kLongTitle = "L" + std::string(79, 'l');
const std::string kDeepPath = "/" + std::string(250, 'd') + "/FACTORS.EXE";  // cut to 255 first

INSTANTIATE_TEST_SUITE_P(
    Table, TitleTest,
    ::testing::Values(TitleCase{"/usr/bin/FACTORS.EXE", "Factors"},
                      TitleCase{"/home/me/MY.CALC.EXE", "My"}, TitleCase{"/opt/calc.exe", "calc"},
                      TitleCase{"/usr/bin/factors", "factors"}, TitleCase{"/tmp/MY.CALC", "My"},
                      TitleCase{"/srv/v1.2/TOOL", "Tool"},
                      TitleCase{"/x/\xC3\x89\x43OLE.BIN", "\xC3\x89\x63ole"},
                      TitleCase{"/x/\xF0\x9F\x98\x80X.BIN", "\xF0\x9F\x98\x80x"},
                      TitleCase{kLongPath.c_str(), kLongTitle.c_str()},
                      TitleCase{kDeepPath.c_str(), "Fac"}),
    [](const auto& info) { return test_support::caseName(info.param.path); });

TEST(Title, ComesFromTheRunningExecutablesFileName) {
  app_test::application();
  const vcl::TApplication running;
  EXPECT_EQ(running.Title(), QStringLiteral("app_tests"));
}

// ---------------------------------------------------------------------------------------------
// The error box, for errors that escape a change handler of a plain window.

struct EscapingError {
  const char* name;
  std::exception_ptr error;
  const char* text;
};

void PrintTo(const EscapingError& e, std::ostream* os) { *os << e.name; }

class ErrorBoxTest : public ::testing::TestWithParam<EscapingError> {
 protected:
  void SetUp() override {
    app_test::application();
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(50, 50, 300, 100);
    edit_ = new vcl::TEdit(window_.get());
    edit_->setGeometry(10, 10, 120, 25);
    edit_->OnChange = [this](QObject*) {
      ++changes_;
      std::rethrow_exception(GetParam().error);
    };
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    edit_->setFocus();
  }

  std::unique_ptr<QWidget> window_;
  vcl::TEdit* edit_ = nullptr;
  int changes_ = 0;
};

TEST_P(ErrorBoxTest, ShowsMessageWithOneFullStopThenTheProgramGoesOn) {
  bool disabledWhileShown = false;
  QString textWhileShown;
  BoxRecorder recorder([&](const vcl::MessageBoxRequest&) {
    disabledWhileShown = !window_->isEnabled();
    QTest::keyClick(edit_, Qt::Key_Z);  // input must not reach the window now
    textWhileShown = edit_->text();
  });

  QTest::keyClick(edit_, Qt::Key_1);

  ASSERT_EQ(recorder.boxes.size(), 1u);
  const vcl::MessageBoxRequest& box = recorder.boxes[0];
  EXPECT_EQ(box.caption, QStringLiteral("factors"));
  EXPECT_EQ(box.text, QString::fromUtf8(GetParam().text));
  EXPECT_EQ(box.icon, vcl::BoxIcon::kCritical);
  EXPECT_EQ(box.buttons, vcl::BoxButtons::kOk);
  EXPECT_FALSE(box.systemModal);
  EXPECT_TRUE(disabledWhileShown);
  EXPECT_EQ(textWhileShown, QStringLiteral("1"));

  // Afterwards the window is usable and active again, and the next key runs the handler again.
  EXPECT_TRUE(window_->isEnabled());
  EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  EXPECT_EQ(QApplication::focusWidget(), edit_);
  QTest::keyClick(edit_, Qt::Key_2);
  EXPECT_EQ(edit_->text(), QStringLiteral("12"));
  EXPECT_EQ(changes_, 2);
  EXPECT_EQ(recorder.boxes.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorBoxTest,
    ::testing::Values(
        EscapingError{
            "ConvertError",
            std::make_exception_ptr(calc::EConvertError("'1x' is not a valid integer value")),
            "'1x' is not a valid integer value."},
        EscapingError{"Overflow",
                      std::make_exception_ptr(calc::EOverflow("Floating point overflow")),
                      "Floating point overflow."},
        // The full stop is appended without looking at the message's end.
        EscapingError{"MessageEndingInAFullStop",
                      std::make_exception_ptr(calc::EInvalidOp("Ends in a full stop.")),
                      "Ends in a full stop.."},
        EscapingError{"BadAlloc", std::make_exception_ptr(std::bad_alloc()), "Out of memory."},
        EscapingError{
            "PercentSigns",
            std::make_exception_ptr(calc::EConvertError("'%s%n%p' is not a valid integer value")),
            "'%s%n%p' is not a valid integer value."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorBox, ReleasesAHeldMouseGrabFirst) {
  app_test::application();
  QWidget window;
  ASSERT_TRUE(shownExposed(window));
  window.grabMouse();
  ASSERT_EQ(QWidget::mouseGrabber(), &window);

  QWidget* grabberWhileShown = &window;
  BoxRecorder recorder(
      [&](const vcl::MessageBoxRequest&) { grabberWhileShown = QWidget::mouseGrabber(); });
  vcl::guarded([] { throw calc::EOverflow("Floating point overflow"); });
  EXPECT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(grabberWhileShown, nullptr);
}

// The box takes the activation as a real one does; when it is closed, the window that was active
// is active again, its field has the focus back and the selection that it had: here an undo that
// brings back, selected, a text that does not parse.
TEST(ErrorBox, GivesBackTheActivationTheFocusAndTheSelection) {
  app_test::application();
  QWidget window;
  window.setGeometry(50, 50, 300, 100);
  auto* edit = new vcl::TEdit(&window);
  edit->setGeometry(10, 10, 120, 25);
  edit->OnChange = [edit](QObject*) {
    if (edit->text() != QStringLiteral("5")) {
      throw calc::EConvertError("'" + edit->text().toStdString() +
                                "' is not a valid integer value");
    }
  };
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  edit->setText(QStringLiteral("abc"));
  edit->selectAll();

  bool boxWasActive = false;
  BoxRecorder recorder([&](const vcl::MessageBoxRequest&) {
    QWidget box;
    box.setGeometry(100, 100, 200, 80);
    box.show();
    box.activateWindow();
    boxWasActive = QTest::qWaitForWindowActive(&box);
  });
  QTest::keyClick(edit, Qt::Key_5);
  ASSERT_TRUE(recorder.boxes.empty());
  QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("'abc' is not a valid integer value."));
  ASSERT_TRUE(boxWasActive);

  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(edit->text(), QStringLiteral("abc"));
  EXPECT_EQ(edit->selectedText(), QStringLiteral("abc"));
}

// An event handler of our own that lets an error out: the event delivery is the last net.
class ThrowingWidget : public QWidget {
 protected:
  void keyPressEvent(QKeyEvent*) override {
    throw calc::EInvalidOp("Invalid floating point operation");
  }
};

TEST(ErrorBox, CatchesWhatEscapesAnEventHandlerAtTheEventDelivery) {
  app_test::application();
  ThrowingWidget window;
  ASSERT_TRUE(shownExposed(window));
  BoxRecorder recorder;
  QTest::keyClick(&window, Qt::Key_A);
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("Invalid floating point operation."));
  QTest::keyClick(&window, Qt::Key_B);
  EXPECT_EQ(recorder.boxes.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// The real box on the offscreen screen, looked at once it is shown and then answered.

struct ShownBox {
  QRect frame;      // the box on the screen
  QRect screen;     // the screen's available area
  QString text;     // the text of the box's label
  QRect textRoom;   // the label's contents
  QRect textShown;  // where the label's text goes, laid out as the label paints it
};

ShownBox showRealBox(const vcl::MessageBoxRequest& request) {
  ShownBox seen;
  app_test::lookAtShownBox(
      [&] { vcl::messageBox(request); },
      [&](QMessageBox& box) {
        seen.frame = box.frameGeometry();
        seen.screen = box.screen()->availableGeometry();
        const auto* label = box.findChild<const QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label == nullptr) return;
        seen.text = label->text();
        seen.textRoom = label->contentsRect();
        seen.textShown = label->fontMetrics().boundingRect(
            seen.textRoom, static_cast<int>(label->alignment()) | Qt::TextWordWrap, label->text());
      });
  return seen;
}

constexpr QChar kZeroWidthSpace(0x200B);

struct WrapCase {
  const char* name;
  QString text;
  bool breaksAdded;  // false: the text goes to the label as it is, wrapping at its blanks
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class BoxWrapTest : public ::testing::TestWithParam<WrapCase> {};

// Every line of the text stays inside the box and the box inside the screen, so the whole text
// shows to its full stop; a run without blanks too long for a line wraps at any character.
TEST_P(BoxWrapTest, ShowsTheWholeTextInsideTheBoxOnTheScreen) {
  app_test::application();
  const ShownBox box = showRealBox({QStringLiteral("factors"), GetParam().text});
  ASSERT_FALSE(box.textRoom.isEmpty());
  EXPECT_TRUE(box.screen.contains(box.frame)) << box.frame.width() << " x " << box.frame.height()
                                              << " at " << box.frame.x() << "," << box.frame.y();
  EXPECT_LE(box.textShown.width(), box.textRoom.width());
  EXPECT_LE(box.textShown.height(), box.textRoom.height());
  EXPECT_EQ(QString(box.text).remove(kZeroWidthSpace), GetParam().text);
  EXPECT_EQ(box.text.contains(kZeroWidthSpace), GetParam().breaksAdded) << box.text.toStdString();
}

QString words(int count) {
  QStringList list;
  for (int i = 0; i < count; ++i) list << QStringLiteral("word%1").arg(i);
  return list.join(u' ');
}

// The text of the box for 300 "x" typed into N: the message cut to 255 characters, a full stop.
const QString kLongRunText = QString::fromStdString(calc::shortString(
                                 "'" + std::string(300, 'x') + "' is not a valid integer value")) +
                             u'.';

INSTANTIATE_TEST_SUITE_P(
    Table, BoxWrapTest,
    ::testing::Values(
        WrapCase{"NoBlankAt256Characters", kLongRunText, true},
        WrapCase{"NoBlankAtAll", QString(200, QLatin1Char('7')) + u'.', true},
        WrapCase{"LongRunAmongWords",
                 words(8) + u' ' + QString(150, QLatin1Char('y')) + u' ' + words(8) + u'.', true},
        WrapCase{"ManyWords", words(40) + u'.', false},
        WrapCase{"Short", QStringLiteral("Floating point overflow."), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The texts of the fatal error box and the run-time error box.

struct FatalTextCase {
  const char* className;
  const char* message;
  const char* text;
};

class FatalTextTest : public ::testing::TestWithParam<FatalTextCase> {};

TEST_P(FatalTextTest, FillsTheFormatByConcatenation) {
  EXPECT_EQ(vcl::fatalErrorText(GetParam().className, "factors", "0001:0A3C", GetParam().message),
            GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FatalTextTest,
    ::testing::Values(
        FatalTextCase{"EOutOfResources", "Not enough timers available",
                      "Exception EOutOfResources in\nmodule factors at 0001:0A3C.\n"
                      "Not enough timers available.\n"},
        FatalTextCase{"EConvertError", "Already ends in a full stop.",
                      "Exception EConvertError in\nmodule factors at 0001:0A3C.\n"
                      "Already ends in a full stop.\n"},
        FatalTextCase{"Exception", "", "Exception Exception in\nmodule factors at 0001:0A3C.\n\n"},
        FatalTextCase{"EAVeryLongKindNameThatGoesOnAndOnBeyondLimits", "x",
                      "Exception EAVeryLongKindNameThatGoesOnAnd in\nmodule factors at 0001:0A3C.\n"
                      "x.\n"},
        FatalTextCase{"EConvertError", "'%s%p%n' is not a valid integer value",
                      "Exception EConvertError in\nmodule factors at 0001:0A3C.\n"
                      "'%s%p%n' is not a valid integer value.\n"}),
    [](const auto& info) {
      return test_support::caseName(info.param.className, info.param.message);
    });

struct RuntimeTextCase {
  int code;
  const char* text;
};

class RuntimeTextTest : public ::testing::TestWithParam<RuntimeTextCase> {};

TEST_P(RuntimeTextTest, WritesTheCodeIntoTheThreeDigitField) {
  EXPECT_EQ(vcl::runtimeErrorText(GetParam().code, "0001:0A3C"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RuntimeTextTest,
    ::testing::Values(RuntimeTextCase{202, "Runtime error 202 at 0001:0A3C."},
                      RuntimeTextCase{2, "Runtime error 002 at 0001:0A3C."},
                      RuntimeTextCase{40, "Runtime error 040 at 0001:0A3C."},
                      RuntimeTextCase{255 + 3, "Runtime error 002 at 0001:0A3C."}),
    [](const auto& info) { return test_support::caseName("code", info.param.code); });

[[gnu::noinline]] int codeInThisProgram(int x) { return x * 3 + 1; }

TEST(CodeAddress, IsTheOffsetInTheModuleIn64KiBSegmentsCountedFromOne) {
  const auto* address = reinterpret_cast<const void*>(&codeInThisProgram);
  Dl_info info{};
  ASSERT_NE(dladdr(address, &info), 0);
  const auto offset =
      reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%04X:%04X", static_cast<unsigned>(1 + offset / 0x10000),
                static_cast<unsigned>(offset % 0x10000));
  EXPECT_EQ(vcl::codeAddressText(address), expected);
  EXPECT_EQ(vcl::codeAddressText(nullptr), "FFFF:FFFF");
  EXPECT_EQ(vcl::moduleName(address), "app_tests");
  EXPECT_EQ(vcl::moduleName(reinterpret_cast<const void*>(&qVersion)), "libQt6Core.so.6");
  EXPECT_EQ(vcl::moduleName(nullptr), "app_tests");
}

// ---------------------------------------------------------------------------------------------
// Whole runs of the program, each in a subprocess of its own.

class ShellDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  // Runs the start-up with `makeForms` and exits with its exit code; every box goes to
  // standard error through the boxes' test hook.
  [[noreturn]] static void run(const vcl::FormMaker& makeForms) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_test::reportBoxesOnStderr();
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    const int code = vcl::runApplication(argc, argv, makeForms);
    std::fprintf(stderr, "run ended with %d, Form1 %s\n", code, Form1 != nullptr ? "set" : "empty");
    vcl::halt(code);
  }

  // The same on `platform` with the real boxes.
  [[noreturn]] static void runWithRealBoxes(const char* platform, const vcl::FormMaker& makeForms) {
    setenv("QT_QPA_PLATFORM", platform, 1);
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    const int code = vcl::runApplication(1, argv, makeForms);
    std::fprintf(stderr, "run ended with %d\n", code);
    vcl::halt(code);
  }
};

// A form whose construction fails, and what it saw of the reference to it.
class FailingForm : public vcl::TForm {
 public:
  FailingForm();
};
FailingForm* failingForm = nullptr;

FailingForm::FailingForm() {
  std::fprintf(stderr, "reference during construction: %s\n",
               failingForm == this ? "this form" : "something else");
  throw calc::EOutOfResources(vcl::kErrorCreatingWindow);
}

TEST_F(ShellDeathTest, FailingMainWindowConstructionShowsTheFatalBoxAndEndsWithCode1) {
  const std::string box = boxLine({QStringLiteral("Application Error"),
                                   QStringLiteral("Exception EOutOfResources in\nmodule app_tests "
                                                  "at FFFF:FFFF.\nError creating window.\n"),
                                   vcl::BoxIcon::kCritical, vcl::BoxButtons::kOk, true});
  EXPECT_EXIT(run([](vcl::TApplication& application, const std::string&) {
                // The box's hook shows what there is at the moment of the box.
                vcl::setMessageBoxHook([](const vcl::MessageBoxRequest& r) {
                  int visible = 0;
                  for (QWidget* w : QApplication::topLevelWidgets()) visible += w->isVisible();
                  std::fprintf(stderr, "%s\nreference after: %s, visible windows: %d\n",
                               vcl::describeMessageBox(r).toUtf8().constData(),
                               failingForm == nullptr ? "empty" : "set", visible);
                });
                application.CreateForm(failingForm);
                std::fprintf(stderr, "went on after a failed construction\n");
              }),
              ::testing::ExitedWithCode(1),
              "reference during construction: this form\n" + literal(box) +
                  "\nreference after: empty, visible windows: 0\n");
}

TEST_F(ShellDeathTest, AnErrorOutsideEveryGuardShowsTheFatalBoxWithModuleAndAddress) {
  const void* address = reinterpret_cast<const void*>(&codeInThisProgram);
  const std::string box = boxLine(
      {QStringLiteral("Application Error"),
       QString::fromStdString("Exception EOutOfResources in\nmodule app_tests at " +
                              vcl::codeAddressText(address) + ".\nNot enough timers available.\n"),
       vcl::BoxIcon::kCritical, vcl::BoxButtons::kOk, true});
  EXPECT_EXIT(
      {
        app_test::application();
        app_test::reportBoxesOnStderr();
        vcl::fatalOnThrow([address] {
          throw calc::EOutOfResources(std::string(vcl::kNotEnoughTimers), address);
        });
        std::fprintf(stderr, "went on\n");
      },
      ::testing::ExitedWithCode(1), literal(box) + "\n$");
}

TEST_F(ShellDeathTest, ClosingTheMainWindowEndsWithCode0) {
  EXPECT_EXIT(
      run([](vcl::TApplication& application, const std::string& separator) {
        application.CreateForm(Form1, separator);
        QTimer::singleShot(0, [] {
          std::fprintf(stderr, "main window %s\n", Form1->isVisible() ? "visible" : "not visible");
          Form1->close();
        });
      }),
      ::testing::ExitedWithCode(0), "main window visible\n(.*\n)*run ended with 0, Form1 empty\n");
}

// The main window's close ends the program also while another window of the program is open.
TEST_F(ShellDeathTest, ClosingTheMainWindowEndsWithCode0WhileAnotherWindowIsOpen) {
  EXPECT_EXIT(run([](vcl::TApplication& application, const std::string& separator) {
                application.CreateForm(Form1, separator);
                static vcl::TForm* other = nullptr;
                application.CreateForm(other);
                other->show();
                QTimer::singleShot(0, [] { Form1->close(); });
                // Still running by then: the close did not end the program.
                QTimer::singleShot(3000, [] { std::_Exit(9); });
              }),
              ::testing::ExitedWithCode(0), "run ended with 0, Form1 empty\n");
}

TEST_F(ShellDeathTest, StartUpWithoutStackRoomEndsWithRuntimeError202) {
  const std::string box =
      literal("message box: caption=(default) icon=critical buttons=ok system-modal ") +
      "text=\"Runtime error 202 at [0-9A-F]{4}:[0-9A-F]{4}\\.\"";
  EXPECT_EXIT(
      {
        int here = 0;
        app_test::setStackLimit(&here);
        run([](vcl::TApplication&, const std::string&) { std::fprintf(stderr, "started\n"); });
      },
      ::testing::ExitedWithCode(202), box + "\n");
}

// The check keeps a reserve of 1024 bytes beyond the routine's locals: 900 bytes left halt the
// program, several pages let it go on.
TEST_F(ShellDeathTest, TheStackCheckKeepsAReserveOf1024Bytes) {
  struct Case {
    std::ptrdiff_t room;
    int code;
    const char* err;
  } cases[] = {{900, 202, "Runtime error 202 at "}, {8192, 0, "went on"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    EXPECT_EXIT(
        {
          const char* frame = static_cast<const char*>(__builtin_frame_address(0));
          app_test::setStackLimit(frame - c.room);
          vcl::checkStack(0);
          std::fprintf(stderr, "went on\n");
          std::exit(0);
        },
        ::testing::ExitedWithCode(c.code), c.err);
  }
}

volatile int deepestFrame = -1;  // never reached: the recursion ends only by exhausting the stack

[[gnu::noinline]] int deepen(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == deepestFrame) return 0;
  return deepen(depth + 1) + frame[0];
}

TEST_F(ShellDeathTest, AStackExhaustedWhereNoCheckLookedEndsWithRuntimeError202) {
  EXPECT_EXIT(
      {
        vcl::installStackFaultHandler();
        std::fprintf(stderr, "%d\n", deepen(0));
      },
      ::testing::ExitedWithCode(202), "^Runtime error 202 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$");
}

volatile std::uintptr_t wildAddress = 64;  // far from any stack

// The handler that was there before: it says so and ends the program with exit code 3.
void previousFaultHandler(int) {
  static constexpr char kText[] = "previous handler\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
  _exit(3);
}

TEST_F(ShellDeathTest, OtherFaultsStillReachThePreviousHandler) {
  EXPECT_EXIT(
      {
        std::signal(SIGSEGV, previousFaultHandler);
        vcl::installStackFaultHandler();
        *reinterpret_cast<volatile int*>(wildAddress) = 1;
      },
      ::testing::ExitedWithCode(3), "^previous handler\n$");
  EXPECT_EXIT(
      {
        std::signal(SIGSEGV, previousFaultHandler);
        vcl::installStackFaultHandler();
        std::raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(3), "^previous handler\n$");
}

// An error raised on one of the toolkit's threads (as the session bus's thread did when memory ran
// out) is written on standard error, with no box built on that thread, and ends the program.
TEST_F(ShellDeathTest, AnErrorOnAnotherThreadIsWrittenOnStandardErrorWithoutABox) {
  EXPECT_EXIT(runWithRealBoxes("offscreen",
                               [](vcl::TApplication& application, const std::string& separator) {
                                 application.CreateForm(Form1, separator);
                                 QThread* thread = QThread::create(
                                     [] { throw calc::EOverflow("Floating point overflow"); });
                                 thread->start();
                                 thread->wait();
                               }),
              ::testing::ExitedWithCode(1),
              literal("app_tests: Exception EOverflow in\nmodule app_tests at FFFF:FFFF.\n"
                      "Floating point overflow.\n") +
                  "$");
}

// The address space of the process from now on: what it has mapped and `more` bytes.
void limitAddressSpaceTo(std::size_t more) {
  std::ifstream status("/proc/self/status");
  std::size_t kiB = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) kiB = std::stoul(line.substr(7));
  }
  const rlimit limit{kiB * 1024 + more, kiB * 1024 + more};
  setrlimit(RLIMIT_AS, &limit);
}

// A thread that the toolkit cannot start is reported at once: the toolkit only warns and then
// waits for that thread for ever, as the session bus does.
TEST_F(ShellDeathTest, AThreadThatCannotStartEndsTheProgramWithCode1) {
  EXPECT_EXIT(
      {
        app_test::application();
        limitAddressSpaceTo(std::size_t{1} << 20);  // no room for a thread's stack
        QSemaphore running;
        QThread* thread = QThread::create([&running] { running.release(); });
        thread->start();
        std::fprintf(stderr, "%s\n", running.tryAcquire(1, 5000) ? "ran" : "waited in vain");
        std::exit(9);
      },
      ::testing::ExitedWithCode(1), "(^|\n)app_tests: Out of system resources\\.\n$");
}

// Memory that runs out while the display is opened (here: while its platform plugin is loaded) is
// not reported as a display failure.
TEST_F(ShellDeathTest, TooLittleMemoryToOpenTheDisplaySaysSoWithCode1) {
  EXPECT_EXIT(
      {
        limitAddressSpaceTo(std::size_t{1} << 20);
        runWithRealBoxes("xcb", [](vcl::TApplication&, const std::string&) { std::exit(9); });
      },
      ::testing::ExitedWithCode(1), "Out of memory\\.\n$");
}

// ---------------------------------------------------------------------------------------------
// The real program in a subprocess.

struct NoDisplayCase {
  const char* name;
  std::map<std::string, std::string> set;
  std::vector<std::string> args = {};  // never read: the program takes no command line
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, EndsWithCode255AndAtMostOneLine) {
  const app_test::ProcessResult r = app_test::runProcess(
      FACTORS_EXECUTABLE, GetParam().args, GetParam().set, {"DISPLAY", "WAYLAND_DISPLAY"});
  ASSERT_TRUE(r.exited) << "ended by signal " << r.code;
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.err, "factors: cannot open the display\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoDisplayTest,
    ::testing::Values(NoDisplayCase{"X11WithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}}},
                      NoDisplayCase{"X11WithUnreachableDisplay",
                                    {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4711"}}},
                      NoDisplayCase{"UnknownPlatform", {{"QT_QPA_PLATFORM", "no-such-platform"}}},
                      NoDisplayCase{"ArgumentsNamingAPlatform",
                                    {{"QT_QPA_PLATFORM", "xcb"}},
                                    {"-platform", "offscreen"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The error box's title as the X server holds it: the title rule's text, empty when the
// executable's name begins with a full stop (the toolkit would put the program's name there).
TEST(ErrorBoxOnX, HasTheApplicationTitleInItsTitleBarEvenWhenItIsEmpty) {
  const app_test::VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no virtual display";
  struct Case {
    const char* path;
    const char* seen;
  } cases[] = {
      {"/usr/bin/.hidden", "windowTitle=\"\" _NET_WM_NAME=\"\" WM_NAME=\"\"\n"},
      {"/usr/bin/FACTORS.EXE",
       "windowTitle=\"Factors\" _NET_WM_NAME=\"Factors\" WM_NAME=\"Factors\"\n"},
  };
  app_test::ProcessLimits limits;
  limits.timeoutSeconds = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const app_test::ProcessResult r = app_test::runProcess(
        X11_BOX_PROBE, {c.path}, {{"DISPLAY", display.name()}, {"QT_QPA_PLATFORM", "xcb"}},
        {"WAYLAND_DISPLAY"}, limits);
    EXPECT_TRUE(r.exited && r.code == 0) << r.code;
    EXPECT_TRUE(r.err.ends_with(c.seen)) << r.err;
  }
}

// The stack-fault handler is there before the toolkit starts: with a small stack the program ends
// with the run-time error's text and code 202, not with a bare SIGSEGV. (At 16 KiB and below the
// dynamic loader, mapping the libraries before the program has begun, now and then runs out of
// stack itself, depending on the address layout: 2 starts in 100 here.)
TEST(SmallStack, EndsWithRuntimeError202) {
  for (const std::uint64_t kiB : {20, 32}) {
    SCOPED_TRACE(kiB);
    app_test::ProcessLimits limits;
    limits.stack = kiB * 1024;
    limits.timeoutSeconds = 60;
    const app_test::ProcessResult r = app_test::runProcess(
        FACTORS_EXECUTABLE, {}, {{"QT_QPA_PLATFORM", "offscreen"}}, {}, limits);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.code;
    EXPECT_EQ(r.code, 202);
    EXPECT_TRUE(std::regex_search(
        r.err, std::regex("(^|\n)Runtime error 202 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$")))
        << r.err;
  }
}

// An X server that takes the connection and never answers: the toolkit would wait for ever.
TEST(StalledDisplay, IsGivenUpWithCode255) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(server, 0);
  int display = 60;
  for (; display < 100; ++display) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(6000 + display));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
  }
  ASSERT_LT(display, 100) << "no free port";
  ASSERT_EQ(listen(server, 4), 0);
  app_test::ProcessLimits limits;
  limits.timeoutSeconds = 60;
  const app_test::ProcessResult r = app_test::runProcess(
      FACTORS_EXECUTABLE, {},
      {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", "127.0.0.1:" + std::to_string(display)}},
      {"WAYLAND_DISPLAY"}, limits);
  close(server);
  ASSERT_FALSE(r.timedOut) << "still waiting after 60 s";
  ASSERT_TRUE(r.exited) << "ended by signal " << r.code;
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.err, "factors: cannot open the display\n");
}

// The system's monotonic clock in milliseconds, the clock of the test build's close hook.
long long monotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The moment the test build's close hook closed the main window, from its line on standard error.
std::optional<long long> closedAt(const std::string& err) {
  std::smatch m;
  static const std::regex kLine("closing at ([0-9]+) ms\n");
  if (!std::regex_search(err, m, kLine)) return std::nullopt;
  return std::stoll(m[1]);
}

// On Wayland, closing the main window ends the program with status 0 at once, as on X. The
// toolkit's teardown of its Wayland connection can wait for ever: when one of its two event threads
// is stopped while it waits for the window's thread, the read prepared for it is left behind and
// the other thread waits in the Wayland library for that read. It takes a processor shared by
// several programs for the window's thread to win that race; so 24 runs, 8 at a time on one
// processor (of which a few in ten hung before the teardown was left out).
TEST(Wayland, ClosingTheMainWindowEndsTheProgramWithin1SecondWithStatus0) {
  const app_test::HeadlessCompositor compositor;
  if (compositor.socket().empty()) GTEST_SKIP() << "weston's headless back end did not start";
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed)) ++cpu;
  ASSERT_LT(cpu, CPU_SETSIZE);

  struct Run {
    app_test::ProcessResult result;
    long long ended = 0;
  };
  constexpr int kAtOnce = 8;
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Run> runs(kAtOnce);
    std::vector<std::thread> threads;
    for (Run& run : runs) {
      threads.emplace_back([&run, &compositor, cpu] {
        app_test::ProcessLimits limits;
        limits.timeoutSeconds = 20;
        run.result = app_test::runProcess("/usr/bin/taskset",
                                          {"-c", std::to_string(cpu), FACTORS_TEST_BUILD},
                                          {{"QT_QPA_PLATFORM", "wayland"},
                                           {"WAYLAND_DISPLAY", compositor.socket()},
                                           {"XDG_RUNTIME_DIR", compositor.runtimeDir()},
                                           {"FACTORS_TEST_CLOSE_MS", "200"}},
                                          {"DISPLAY"}, limits);
        run.ended = monotonicMs();
      });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", run " + std::to_string(i));
      const app_test::ProcessResult& r = runs[i].result;
      ASSERT_FALSE(r.timedOut) << "still running 20 s after its start";
      ASSERT_TRUE(r.exited) << "ended by signal " << r.code;
      EXPECT_EQ(r.code, 0);
      const std::optional<long long> closed = closedAt(r.err);
      ASSERT_TRUE(closed.has_value()) << r.err;
      EXPECT_LT(runs[i].ended - *closed, 1000)
          << "ended " << runs[i].ended - *closed << " ms after the close";
      // Nothing but the hook's own line.
      EXPECT_TRUE(std::regex_match(r.err, std::regex("closing at [0-9]+ ms\n"))) << r.err;
    }
  }
}

// In normal use the window writes nothing to standard error: with XDG_RUNTIME_DIR unset, and
// with a locale that is not installed (which has no compose table for the keyboard), through a
// key typed into N and the close.
TEST(QuietWindow, WritesNothingOnStandardErrorInNormalUse) {
  const app_test::VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no virtual display";
  struct Case {
    const char* name;
    std::map<std::string, std::string> set;
  } cases[] = {
      {"no XDG_RUNTIME_DIR", {}},
      {"an unknown LANG", {{"LANG", "xx_YY.UTF-8"}}},
  };
  // The window closes itself 2 s after it is shown; meanwhile a key is typed into N.
  const std::string script =
      std::string("\"$0\" & app=$!\n") +
      "w=$(xdotool search --sync --onlyvisible --name '^End-of-Period Compound Interest "
      "Factors$' | head -n1)\n"
      "xdotool windowfocus --sync \"$w\" && xdotool type 5\n"
      "wait \"$app\"\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> set = c.set;
    set["DISPLAY"] = display.name();
    set["QT_QPA_PLATFORM"] = "xcb";
    set["FACTORS_TEST_CLOSE_MS"] = "2000";
    app_test::ProcessLimits limits;
    limits.timeoutSeconds = 60;
    const app_test::ProcessResult r =
        app_test::runProcess("/bin/sh", {"-c", script, FACTORS_TEST_BUILD}, set,
                             {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "LC_ALL", "LC_CTYPE"}, limits);
    ASSERT_TRUE(r.exited && !r.timedOut) << r.code;
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(std::regex_match(r.err, std::regex("closing at [0-9]+ ms\n"))) << r.err;
  }
}

// The X server going away under the open window ends the program with status 254 and one line.
TEST(LostDisplay, EndsWithStatus254AndOneLine) {
  app_test::VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no virtual display";
  std::thread server([&display] {
    app_test::ProcessLimits wait;
    wait.timeoutSeconds = 30;
    app_test::runProcess("/usr/bin/xdotool",
                         {"search", "--sync", "--onlyvisible", "--name",
                          "^End-of-Period Compound Interest Factors$"},
                         {{"DISPLAY", display.name()}}, {}, wait);
    display.stop();
  });
  app_test::ProcessLimits limits;
  limits.timeoutSeconds = 60;
  const app_test::ProcessResult r = app_test::runProcess(
      FACTORS_EXECUTABLE, {}, {{"DISPLAY", display.name()}, {"QT_QPA_PLATFORM", "xcb"}},
      {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}, limits);
  server.join();
  ASSERT_FALSE(r.timedOut);
  ASSERT_TRUE(r.exited) << "ended by signal " << r.code;
  EXPECT_EQ(r.code, vcl::kExitDisplayLost);
  EXPECT_EQ(r.code, 254);
  EXPECT_EQ(r.err, "factors: the connection to the display was lost\n");
}

// The boxes' test hook is in the test build alone: the shipped program holds no trace of it.
std::string fileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TestHook, IsInTheTestBuildAndNotInTheShippedProgram) {
  const std::string shipped = fileBytes(FACTORS_EXECUTABLE);
  const std::string testBuild = fileBytes(FACTORS_TEST_BUILD);
  ASSERT_GT(shipped.size(), 10000u);
  for (const std::string_view hook : {"FACTORS_TEST_MESSAGE_BOXES", "FACTORS_TEST_CLOSE_MS"}) {
    EXPECT_EQ(shipped.find(hook), std::string::npos) << hook;
    EXPECT_NE(testBuild.find(hook), std::string::npos) << hook;
  }
}

}  // namespace
