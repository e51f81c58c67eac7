// The tooltips: the delay, the text, the placement and every input that hides them.
#include "vcl/hint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontInfo>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <optional>

#include "calc/errors.h"
#include "manual_timer.h"
#include "qt_print.h"
#include "stderr_boxes.h"
#include "vcl/edit.h"
#include "vcl/label.h"

namespace {

using app_test::ManualClock;
using app_test::ManualTimer;
using std::chrono::milliseconds;
using vcl::TEdit;
using vcl::THintController;

// A window with two result fields side by side, an input without tooltips and a label.
class HintTest : public ::testing::Test {
 public:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(100, 100, 400, 200);
    label_ = new vcl::TLabel(window_.get());
    label_->setGeometry(10, 100, 100, 16);
    label_->SetCaption(QStringLiteral("F/P"));
    input_ = makeEdit(10, 10, false, QStringLiteral("input"));
    fp_ = makeEdit(24, 50, true, QStringLiteral("(F/P,10%,10) = 2.59374"));
    pf_ = makeEdit(80, 50, true, QStringLiteral("(P/F,10%,10) = 0.385543"));
    controller_ = std::make_unique<THintController>(nullptr, std::make_unique<ManualTimer>(clock_));
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    input_->setFocus();
    moveTo(window_.get(), QPoint(300, 150));
  }

  void TearDown() override {
    controller_.reset();
    other_.reset();
    window_.reset();
  }

  TEdit* makeEdit(int left, int top, bool showHint, const QString& hint) {
    auto* e = new TEdit(window_.get());
    e->setGeometry(left, top, 57, 25);
    e->setReadOnly(showHint);
    e->SetShowHint(showHint);
    e->SetHint(hint);
    return e;
  }

  void moveTo(QWidget* w, QPoint pos = QPoint()) { QTest::mouseMove(w, pos); }

  QString shown() const {
    const vcl::THintWindow* h = controller_->shownHint();
    return h != nullptr && h->isVisible() ? h->text() : QString();
  }

  // Rests the pointer on w and waits out the delay.
  void restOn(QWidget* w) {
    moveTo(w);
    clock_.advance(THintController::kHintPause);
  }

  ManualClock clock_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<QWidget> other_;  // another window of the program
  std::unique_ptr<THintController> controller_;
  vcl::TLabel* label_ = nullptr;
  TEdit* input_ = nullptr;
  TEdit* fp_ = nullptr;
  TEdit* pf_ = nullptr;
};

TEST_F(HintTest, ShownAfterThePointerRestsForThePauseJustBelowTheField) {
  moveTo(fp_);
  clock_.advance(milliseconds(799));
  EXPECT_EQ(shown(), QString());
  clock_.advance(milliseconds(1));
  ASSERT_EQ(shown(), QStringLiteral("(F/P,10%,10) = 2.59374"));

  vcl::THintWindow* hint = controller_->shownHint();
  EXPECT_EQ(hint->pos(), fp_->mapToGlobal(QPoint(0, fp_->height())));
  const QImage image = hint->grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(image.width() - 2, 1), QColor(255, 255, 128));

  EXPECT_EQ(QFontInfo(hint->font()).pointSize(), 8);

  // No time-out: it stays however long the pointer rests.
  clock_.advance(milliseconds(60000));
  EXPECT_EQ(shown(), QStringLiteral("(F/P,10%,10) = 2.59374"));
}

TEST_F(HintTest, MovingStraightOntoAnotherFieldShowsItsTooltipAtOnce) {
  restOn(fp_);
  moveTo(pf_);
  EXPECT_EQ(shown(), QStringLiteral("(P/F,10%,10) = 0.385543"));

  moveTo(label_);
  EXPECT_EQ(shown(), QString());
  clock_.advance(milliseconds(5000));
  EXPECT_EQ(shown(), QString());

  // Back from a place without a tooltip: the full delay again.
  moveTo(fp_);
  EXPECT_EQ(shown(), QString());
  clock_.advance(THintController::kHintPause);
  EXPECT_EQ(shown(), QStringLiteral("(F/P,10%,10) = 2.59374"));
}

TEST_F(HintTest, FieldsWithoutShowHintAndPlainWindowAreaShowNothing) {
  restOn(input_);
  EXPECT_EQ(shown(), QString());
  restOn(fp_);
  moveTo(window_.get(), QPoint(300, 150));
  EXPECT_EQ(shown(), QString());
  moveTo(input_);
  clock_.advance(milliseconds(5000));
  EXPECT_EQ(shown(), QString());
}

// The pointer leaving the program's windows altogether, for another program's window or the
// desktop, takes the tooltip with it and starts no new delay.
TEST_F(HintTest, LeavingTheWindowHidesTheTooltip) {
  restOn(fp_);
  ASSERT_FALSE(shown().isEmpty());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(window_->windowHandle(), &leave);
  EXPECT_EQ(controller_->shownHint(), nullptr);
  clock_.advance(milliseconds(5000));
  EXPECT_EQ(controller_->shownHint(), nullptr);
}

struct HidingInput {
  const char* name;
  std::function<void(HintTest&)> act;
};

class HintHidingTest : public HintTest, public ::testing::WithParamInterface<HidingInput> {};

// Every key and mouse-button event and every change of activation hides the tooltip; with the
// pointer still on the field it comes back after a new full delay.
TEST_P(HintHidingTest, HidesAndStartsANewDelay) {
  restOn(fp_);
  ASSERT_FALSE(shown().isEmpty());
  fp_->SetHint(QStringLiteral("(F/P,10%,1) = 1.1"));

  GetParam().act(*this);

  EXPECT_EQ(shown(), QString());
  clock_.advance(milliseconds(799));
  EXPECT_EQ(shown(), QString());
  clock_.advance(milliseconds(1));
  EXPECT_EQ(shown(), QStringLiteral("(F/P,10%,1) = 1.1"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HintHidingTest,
    ::testing::Values(
        HidingInput{"keyPress",
                    [](HintTest&) { QTest::keyPress(QApplication::focusWidget(), Qt::Key_5); }},
        HidingInput{"keyRelease",
                    [](HintTest&) { QTest::keyRelease(QApplication::focusWidget(), Qt::Key_5); }},
        HidingInput{"mousePress", [](HintTest& t) { QTest::mousePress(t.fp_, Qt::LeftButton); }},
        HidingInput{"rightButtonRelease",
                    [](HintTest& t) { QTest::mouseRelease(t.fp_, Qt::RightButton); }},
        HidingInput{"wheel",
                    [](HintTest& t) {
                      const QPointF at(t.fp_->width() / 2, t.fp_->height() / 2);
                      QWheelEvent wheel(at, t.fp_->mapToGlobal(at), QPoint(), QPoint(0, -120),
                                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                      QApplication::sendEvent(t.fp_, &wheel);
                    }},
        HidingInput{"titleBarPress",
                    [](HintTest& t) {
                      QMouseEvent press(QEvent::NonClientAreaMouseButtonPress, QPointF(5, -5),
                                        t.window_->mapToGlobal(QPointF(5, -5)), Qt::LeftButton,
                                        Qt::LeftButton, Qt::NoModifier);
                      QApplication::sendEvent(t.window_.get(), &press);
                    }},
        HidingInput{"deactivation",
                    [](HintTest& t) {
                      t.other_ = std::make_unique<QWidget>();
                      t.other_->setGeometry(600, 400, 50, 50);
                      t.other_->show();
                      t.other_->activateWindow();
                      ASSERT_TRUE(QTest::qWaitForWindowActive(t.other_.get()));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Typing while the pointer rests: the tooltip comes back the pause after the last key, with the
// text in force then.
TEST_F(HintTest, TypingDelaysTheTooltipUntilThePauseAfterTheLastKey) {
  restOn(fp_);
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(input_, Qt::Key_1);
    clock_.advance(milliseconds(500));
    EXPECT_EQ(shown(), QString());
  }
  fp_->SetHint(QStringLiteral("(F/P,10%,111) = 39.3"));
  clock_.advance(milliseconds(300));
  EXPECT_EQ(shown(), QStringLiteral("(F/P,10%,111) = 39.3"));
}

TEST_F(HintTest, AHintSetWhileShownChangesOnlyTheNextTooltip) {
  restOn(fp_);
  fp_->SetHint(QStringLiteral("(F/P,5%,10) = 1.62889"));
  EXPECT_EQ(shown(), QStringLiteral("(F/P,10%,10) = 2.59374"));
  moveTo(pf_);
  moveTo(fp_);
  EXPECT_EQ(shown(), QStringLiteral("(F/P,5%,10) = 1.62889"));
}

TEST_F(HintTest, NoTooltipWhileNoWindowOfTheProgramIsActive) {
  moveTo(fp_);
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  clock_.advance(milliseconds(5000));
  EXPECT_EQ(shown(), QString());

  QApplication::setActiveWindow(window_.get());
  ASSERT_EQ(QApplication::activeWindow(), window_.get());
  clock_.advance(THintController::kHintPause);
  EXPECT_EQ(shown(), QStringLiteral("(F/P,10%,10) = 2.59374"));
}

TEST_F(HintTest, ShownTextIsThePartBeforeTheFirstBarCutTo255Characters) {
  struct Case {
    QString hint;
    QString shown;
  } cases[] = {
      {QStringLiteral("(A/P,10%,10) = 0.162745|more|rest"),
       QStringLiteral("(A/P,10%,10) = 0.162745")},
      {QString(300, QLatin1Char('7')), QString(255, QLatin1Char('7'))},
      {QString(254, QLatin1Char('7')) + QString::fromUcs4(U"\U0001D11E") + QStringLiteral("9"),
       QString(254, QLatin1Char('7')) + QString::fromUcs4(U"\U0001D11E")},
      {QStringLiteral("|(A/P,10%,10) = 0.162745"), QString()},
      {QString(), QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vcl::tooltipOfHint(c.hint), c.shown);
    moveTo(window_.get(), QPoint(300, 150));
    fp_->SetHint(c.hint);
    restOn(fp_);
    EXPECT_EQ(shown(), c.shown);
    // Nothing to show is no tooltip at all, not an empty one.
    EXPECT_EQ(controller_->shownHint() != nullptr, !c.shown.isEmpty());
  }
}

// Near the screen's edge the tooltip moves so that all of it stays on the screen.
TEST_F(HintTest, KeptOnTheScreen) {
  const QRect screen = window_->screen()->geometry();
  window_->move(screen.right() - 450, screen.bottom() - 210);
  fp_->move(340, 180);  // its right edge 53 pixels and its bottom edge 5 pixels from the screen's
  fp_->raise();
  fp_->SetHint(QString(60, QLatin1Char('W')));
  restOn(fp_);
  ASSERT_FALSE(shown().isEmpty());
  const QRect hint = controller_->shownHint()->geometry();
  EXPECT_TRUE(screen.contains(hint)) << hint.x() << "," << hint.y() << " " << hint.width();
  EXPECT_LE(hint.bottom(), fp_->mapToGlobal(QPoint(0, 0)).y());
}

// A field that is destroyed or hidden while its tooltip is on view takes the tooltip with it.
TEST_F(HintTest, TheTooltipGoesWithItsField) {
  restOn(fp_);
  ASSERT_FALSE(shown().isEmpty());
  fp_->hide();
  EXPECT_EQ(shown(), QString());

  restOn(pf_);
  ASSERT_FALSE(shown().isEmpty());
  delete pf_;
  pf_ = nullptr;
  QApplication::processEvents();
  EXPECT_EQ(controller_->shownHint(), nullptr);
}

// Notes, on the event loop's clock, when the tooltip window is shown.
class ShowStopwatch final : public QObject {
 public:
  ShowStopwatch() {
    qApp->installEventFilter(this);
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, &loop_, &QEventLoop::quit);
  }
  ~ShowStopwatch() override { qApp->removeEventFilter(this); }

  // Starts the clock and waits until a tooltip is shown or `limit` has passed; returns the time
  // from the start to the showing, if it came.
  std::optional<std::chrono::nanoseconds> timeToShow(const std::function<void()>& start,
                                                     milliseconds limit) {
    shownAt_.reset();
    limit_.start(limit);
    clock_.start();
    start();
    if (!shownAt_) loop_.exec();
    limit_.stop();
    return shownAt_;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<vcl::THintWindow*>(watched) != nullptr &&
        !shownAt_) {
      shownAt_ = std::chrono::nanoseconds(clock_.nsecsElapsed());
      loop_.quit();
    }
    return false;
  }

 private:
  QElapsedTimer clock_;
  QEventLoop loop_;
  QTimer limit_;
  std::optional<std::chrono::nanoseconds> shownAt_;
};

// The delay on the event loop's own timer, against the loop's real clock: never shorter than the
// pause (a coarse timer fires up to 5 % early, about every second time). How much longer it is
// depends on the machine's load, which is not the program's to decide, so the wait for it is
// bounded only to keep a broken timer from hanging the suite. A few rests, since an early timer is
// not early every time.
TEST_F(HintTest, TheLoopsTimerNeverShowsTheTooltipBeforeThePause) {
  controller_ = std::make_unique<THintController>(nullptr);  // the event loop's own timer
  const milliseconds tolerance(30000);
  ShowStopwatch stopwatch;
  for (int rest = 0; rest < 4; ++rest) {
    moveTo(window_.get(), QPoint(300, 150));
    const auto shownAfter =
        stopwatch.timeToShow([this] { moveTo(fp_); }, THintController::kHintPause + tolerance);
    ASSERT_TRUE(shownAfter.has_value()) << "no tooltip within the tolerance, rest " << rest;
    EXPECT_GE(*shownAfter, THintController::kHintPause) << "rest " << rest;
    EXPECT_EQ(shown(), QStringLiteral("(F/P,10%,10) = 2.59374"));
  }
}

using HintDeathTest = HintTest;

// Without a timer for the delay the program cannot go on: the fatal error box.
TEST_F(HintDeathTest, ATimerThatCannotBeStartedIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  clock_.noTimersLeft = true;
  EXPECT_EXIT(
      {
        app_test::reportBoxesOnStderr();
        moveTo(fp_);
      },
      ::testing::ExitedWithCode(1), "Exception EOutOfResources in.*Not enough timers available");
}

}  // namespace
