// TEdit: the change events, the short-string read, the focus and selection rules, undo and the
// frame.
#include "vcl/edit.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "box_recorder.h"
#include "qt_print.h"

namespace {

using vcl::TEdit;

// A shown, active window with two edits, the second one read-only like a result field.
class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(100, 100, 300, 100);
    input_ = new TEdit(window_.get());
    input_->setGeometry(10, 10, 120, 25);
    result_ = new TEdit(window_.get());
    result_->setGeometry(140, 10, 120, 25);
    result_->setReadOnly(true);
    input_->OnChange = [this](QObject* sender) {
      EXPECT_EQ(sender, input_);
      seen_.push_back(input_->text());
    };
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  std::unique_ptr<QWidget> window_;
  TEdit* input_ = nullptr;
  TEdit* result_ = nullptr;
  std::vector<QString> seen_;    // the input's text at each change event
  app_test::BoxRecorder boxes_;  // the error boxes that the guard shows
};

struct UserChange {
  const char* name;
  const char* before;
  int selStart, selLength;  // the selection before the action (length 0: caret at selStart)
  std::function<void(TEdit*)> action;
  const char* after;
};

void key(TEdit* e, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QTest::keyClick(e, k, m);
}

class UserChangeTest : public EditTest, public ::testing::WithParamInterface<UserChange> {};

// Every change that the user makes raises exactly one change event, with the new text in place.
TEST_P(UserChangeTest, RaisesOneChangeEventAfterTheNewText) {
  const UserChange& c = GetParam();
  input_->setFocus(Qt::OtherFocusReason);
  input_->setText(QString::fromUtf8(c.before));
  input_->setCursorPosition(c.selStart);
  if (c.selLength > 0) input_->setSelection(c.selStart, c.selLength);
  QApplication::clipboard()->setText(QStringLiteral("77"));
  seen_.clear();

  c.action(input_);

  EXPECT_EQ(input_->text(), QString::fromUtf8(c.after));
  ASSERT_EQ(seen_.size(), 1u) << c.name;
  EXPECT_EQ(seen_[0], QString::fromUtf8(c.after)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, UserChangeTest,
    ::testing::Values(
        UserChange{"type", "1", 1, 0, [](TEdit* e) { QTest::keyClicks(e, "2"); }, "12"},
        UserChange{"typeOverSelection", "10", 0, 2, [](TEdit* e) { QTest::keyClicks(e, "5"); },
                   "5"},
        UserChange{"backspace", "12", 2, 0, [](TEdit* e) { key(e, Qt::Key_Backspace); }, "1"},
        UserChange{"delete", "12", 0, 0, [](TEdit* e) { key(e, Qt::Key_Delete); }, "2"},
        UserChange{"cut", "123", 1, 1, [](TEdit* e) { QTest::keySequence(e, QKeySequence::Cut); },
                   "13"},
        UserChange{"paste", "1", 1, 0, [](TEdit* e) { QTest::keySequence(e, QKeySequence::Paste); },
                   "177"}),
    [](const auto& info) { return std::string(info.param.name); });

// Undo and redo are separate commands of the field; each raises one change event of its own.
TEST_F(EditTest, UndoAndRedoEachRaiseOneChangeEvent) {
  input_->setFocus(Qt::OtherFocusReason);
  input_->setText(QStringLiteral("1"));
  input_->setCursorPosition(1);
  QTest::keyClicks(input_, "2");
  seen_.clear();

  QTest::keySequence(input_, QKeySequence::Undo);
  ASSERT_EQ(seen_, std::vector<QString>{QStringLiteral("1")});

  QTest::keySequence(input_, QKeySequence::Redo);
  EXPECT_EQ(seen_, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("12")}));
}

// Writes by the program raise nothing: the designed text, SetText and the toolkit's setText.
TEST_F(EditTest, ProgramWritesRaiseNoChangeEvent) {
  int events = 0;
  auto edit = std::make_unique<TEdit>(window_.get());
  edit->setText(QStringLiteral("10"));  // as the form description does, before the handler
  edit->OnChange = [&](QObject*) { ++events; };
  edit->SetText(QStringLiteral("2.59374"));
  edit->setText(QStringLiteral("3"));
  edit->show();
  EXPECT_EQ(edit->text(), QStringLiteral("3"));
  EXPECT_EQ(events, 0);
}

// Setting the text a field already has leaves it alone, selection and caret included.
TEST_F(EditTest, SetTextWithTheSameTextKeepsTheSelection) {
  result_->setFocus(Qt::OtherFocusReason);
  result_->setText(QStringLiteral(" 2.594"));
  result_->setSelection(1, 3);

  result_->SetText(QStringLiteral(" 2.594"));
  EXPECT_EQ(result_->selectedText(), QStringLiteral("2.5"));

  // A new text: the caret before its first character, as after every write of the program's.
  result_->SetText(QStringLiteral("2.59374"));
  EXPECT_EQ(result_->text(), QStringLiteral("2.59374"));
  EXPECT_FALSE(result_->hasSelectedText());
  EXPECT_EQ(result_->cursorPosition(), 0);
}

// The short form of a text too wide for its room: as many leading characters as fit before the
// ellipsis, the kept part ending in a digit and never shorter than the whole part, a scientific
// text's exponent always whole; the shortest form when even that does not fit, so that a mark is
// always there.
TEST(ShortForm, KeepsTheLeadingDigitsAndTheExponent) {
  QFont font(QStringLiteral("DejaVu Sans Condensed"));
  font.setPixelSize(13);
  const QFontMetrics fm(font);
  const auto width = [&](const char* text) {
    return fm.horizontalAdvance(QString::fromUtf8(text));
  };
  struct Case {
    const char* text;
    int room;
    const char* shown;
  } cases[] = {
      {"2.59374", width("2.59374"), "2.59374"},
      {"1.65424E36", width("1.65424E36"), "1.65424E36"},
      // The mark is wider than a digit: one pixel short of the whole text leaves out two digits.
      {"1.65424E36", width("1.65424E36") - 1, "1.654…E36"},
      {"1.65424E36", width("1.6…E36"), "1.6…E36"},
      // Room for "1.…E36" but not for "1.6…E36": the separator is not left before the mark.
      {"1.65424E36", width("1.6…E36") - 1, "1…E36"},
      {"-1.70141E38", width("-1…E38"), "-1…E38"},
      {"-1.70141E38", 1, "-1…E38"},
      {"27939.80000", width("27939.8…"), "27939.8…"},
      {"-123457.00000", width("-123457.0…"), "-123457.0…"},
      // The whole part is never cut: too wide as it is, it is the form to draw smaller.
      {"-123457.00000", width("-1234…"), "-123457…"},
      {"27939.80000", width("2793…"), "27939…"},
      {"-1.00000", width("-1.0…"), "-1.0…"},
      {"-1.00000", width("-1.0…") - 1, "-1…"},
      {"6.0E-5", width("6.0E-5") - 1, "6…E-5"},
      // The room of a result field in the window's font.
      {"1.65424E36", 50, "1…E36"},
      {"27939.80000", 50, "27939…"},
      {"-123457.00000", 50, "-123457…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vcl::shortForm(QString::fromUtf8(c.text), fm, c.room), QString::fromUtf8(c.shown))
        << c.text << " in " << c.room;
  }
}

// A form too wide at the field's size is drawn at the largest pixel size at which it fits, and
// never below 8 pixels.
TEST(FittingFont, TheLargestSizeThatFits) {
  QFont font(QStringLiteral("DejaVu Sans Condensed"));
  font.setPixelSize(13);
  const QString text = QString::fromUtf8("-123457…");
  const int room = QFontMetrics(font).horizontalAdvance(text) * 4 / 5;
  const QFont fitting = vcl::fittingFont(font, text, room);
  EXPECT_LE(QFontMetrics(fitting).horizontalAdvance(text), room);
  QFont larger = fitting;
  larger.setPixelSize(fitting.pixelSize() + 1);
  EXPECT_GT(QFontMetrics(larger).horizontalAdvance(text), room);
  EXPECT_EQ(vcl::fittingFont(font, text, 1).pixelSize(), 8);
}

TEST(CutToChars, CountsCodePointsAndNeverSplitsAPair) {
  const QString clef = QString::fromUcs4(U"\U0001D11E");  // one character, two UTF-16 units
  const QChar lone(static_cast<char16_t>(0xD800));
  struct Case {
    QString text;
    qsizetype max;
    QString expected;
  } cases[] = {
      {QStringLiteral("abc"), 2, QStringLiteral("ab")},
      {QStringLiteral("abc"), 5, QStringLiteral("abc")},
      {QStringLiteral("a") + clef + QStringLiteral("b"), 2, QStringLiteral("a") + clef},
      {clef + clef, 1, clef},
      {QString(lone) + QStringLiteral("xy"), 2, QString(lone) + QStringLiteral("x")},
      {QString(), 3, QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vcl::cutToChars(c.text, c.max), c.expected) << c.text.toStdString();
  }
}

// A paste longer than the field's limit is cut at the limit, and Text() gives at most 255
// characters of what the field holds.
TEST_F(EditTest, HugePasteIsCutAtTheLimitAndReadAsAShortString) {
  const QString clef = QString::fromUcs4(U"\U0001D11E");
  QString pasted = QString(254, QLatin1Char('7')) + clef + QString(10000000, QLatin1Char('8'));
  QApplication::clipboard()->setText(pasted);
  input_->setFocus(Qt::OtherFocusReason);
  input_->clear();
  seen_.clear();

  QTest::keySequence(input_, QKeySequence::Paste);

  EXPECT_EQ(seen_.size(), 1u);
  EXPECT_EQ(input_->text(), pasted.left(vcl::kMaxEditLength));
  EXPECT_EQ(input_->Text(), QString(254, QLatin1Char('7')) + clef);
  // Typing at the limit adds nothing; a key still edits.
  QTest::keyClick(input_, Qt::Key_9);
  EXPECT_EQ(input_->text().size(), vcl::kMaxEditLength);
  QTest::keyClick(input_, Qt::Key_Backspace);
  EXPECT_EQ(input_->text().size(), vcl::kMaxEditLength - 1);
}

// A read-only result field takes the focus and copies, but typing changes nothing.
TEST_F(EditTest, ReadOnlyFieldCopiesAndIgnoresTyping) {
  int events = 0;
  result_->OnChange = [&](QObject*) { ++events; };
  result_->setText(QStringLiteral("15.937"));
  QTest::keyClick(input_, Qt::Key_Tab);
  ASSERT_TRUE(result_->hasFocus());
  result_->setSelection(0, 2);

  QTest::keyClicks(result_, "9");
  key(result_, Qt::Key_Backspace);
  QTest::keySequence(result_, QKeySequence::Paste);
  QTest::keySequence(result_, QKeySequence::Cut);
  EXPECT_EQ(result_->text(), QStringLiteral("15.937"));
  EXPECT_EQ(events, 0);

  QApplication::clipboard()->clear();
  result_->setSelection(0, 2);
  key(result_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("15"));
}

// The field's context menu works on the selection it was opened on: opening the menu takes the
// focus from the field, and the selection must survive that for Copy to copy it.
TEST_F(EditTest, ContextMenuCopiesTheSelection) {
  result_->setText(QStringLiteral("15.937"));
  QTest::keyClick(input_, Qt::Key_Tab);
  ASSERT_TRUE(result_->hasFocus());
  result_->setSelection(0, 2);
  QApplication::clipboard()->clear();

  bool menuSeen = false;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    menuSeen = true;
    for (QAction* action : menu->actions()) {
      if (action->text().remove(u'&').startsWith(QStringLiteral("Copy"))) action->trigger();
    }
    menu->close();
  });
  const QPoint at(5, 5);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, result_->mapToGlobal(at));
  QApplication::sendEvent(result_, &event);  // the menu pops up and the event loop runs it

  ASSERT_TRUE(QTest::qWaitFor([&] { return menuSeen; }));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("15"));
}

// The focus from the keyboard selects the whole text; a click places the caret instead.
TEST_F(EditTest, KeyboardFocusSelectsAllAndAClickDoesNot) {
  input_->setText(QStringLiteral("10"));
  result_->setText(QStringLiteral(" 2.594"));
  input_->setFocus(Qt::OtherFocusReason);

  QTest::keyClick(input_, Qt::Key_Tab);
  ASSERT_TRUE(result_->hasFocus());
  EXPECT_EQ(result_->selectedText(), QStringLiteral(" 2.594"));

  QTest::keyClick(result_, Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(input_->hasFocus());
  EXPECT_EQ(input_->selectedText(), QStringLiteral("10"));

  QTest::mouseClick(result_, Qt::LeftButton, Qt::NoModifier, QPoint(3, 12));
  ASSERT_TRUE(result_->hasFocus());
  EXPECT_FALSE(result_->hasSelectedText());
}

// An error out of the change handler goes to the error box and the field goes on.
TEST_F(EditTest, AnErrorInTheHandlerGoesToTheErrorBox) {
  input_->OnChange = [](QObject*) {
    throw std::runtime_error("'1x' is not a valid integer value");
  };
  input_->setFocus(Qt::OtherFocusReason);
  input_->setText(QStringLiteral("1"));
  input_->setCursorPosition(1);

  QTest::keyClicks(input_, "x");

  EXPECT_EQ(input_->text(), QStringLiteral("1x"));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("'1x' is not a valid integer value."));
}

}  // namespace

namespace {

bool showsHighlight(QWidget* w) {
  const QImage image = w->grab().toImage();
  const QColor active = w->palette().color(QPalette::Active, QPalette::Highlight);
  const QColor inactive = w->palette().color(QPalette::Inactive, QPalette::Highlight);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (const QColor c = image.pixelColor(x, y); c == active || c == inactive) return true;
  return false;
}

// The first focus at the window's first activation selects the first field's text; the
// selection is not drawn while the window is inactive and is back as it was on reactivation.
TEST(EditActivation, FirstFocusSelectsAndReactivationKeepsTheSelection) {
  QWidget window;
  window.setGeometry(100, 100, 200, 60);
  auto* first = new TEdit(&window);
  first->setGeometry(10, 10, 80, 25);
  first->setText(QStringLiteral("10"));
  auto* second = new TEdit(&window);
  second->setGeometry(100, 10, 80, 25);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(first->hasFocus());
  EXPECT_EQ(first->selectedText(), QStringLiteral("10"));

  first->setSelection(2, -1);  // the caret before the "0", the "1" left of it unselected
  ASSERT_TRUE(showsHighlight(first));

  QWidget other;
  other.setGeometry(400, 300, 50, 50);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(showsHighlight(first));

  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(first->hasFocus());
  EXPECT_EQ(first->selectedText(), QStringLiteral("0"));
  EXPECT_EQ(first->cursorPosition(), 1);
  EXPECT_TRUE(showsHighlight(first));
}

// The sunken look: shadow above and left of the black one-pixel border, highlight below and
// right of it, the field's colour inside.
TEST(EditLook, PaintsTheSunkenFrame) {
  QWidget window;
  auto* edit = new TEdit(&window);
  edit->setGeometry(0, 0, 57, 25);
  window.show();
  const QImage image = edit->grab().toImage();
  const int w = image.width(), h = image.height();
  const QColor shadow(128, 128, 128), highlight(255, 255, 255), frame(0, 0, 0);
  struct Pixel {
    int x, y;
    QColor color;
  } pixels[] = {
      {w / 2, 0, shadow},
      {0, h / 2, shadow},
      {0, 0, shadow},
      {w / 2, h - 1, highlight},
      {w - 1, h / 2, highlight},
      {w - 1, h - 1, highlight},
      {w / 2, 1, frame},
      {1, h / 2, frame},
      {w / 2, h - 2, frame},
      {w - 2, h / 2, frame},
      {w / 2, 2, edit->palette().color(QPalette::Base)},
  };
  for (const Pixel& p : pixels) {
    EXPECT_EQ(image.pixelColor(p.x, p.y), p.color) << p.x << "," << p.y;
  }
}

}  // namespace

namespace {

struct ScrollProbe : TEdit {
  using QLineEdit::cursorRect;
};

// A text longer than the field scrolls sideways so that the caret stays inside the frame.
TEST(EditLook, ScrollsSidewaysToKeepTheCaretInside) {
  QWidget window;
  auto* edit = new ScrollProbe;
  edit->setParent(&window);
  edit->setGeometry(0, 0, 57, 25);
  window.show();
  edit->setFocus();
  edit->setText(QStringLiteral("123456789012345678901234567890"));
  for (int pos : {0, 15, 30}) {
    edit->setCursorPosition(pos);
    (void)edit->grab();  // the field scrolls as it paints
    const int caret = edit->cursorRect().center().x();
    EXPECT_GE(caret, 2) << pos;
    EXPECT_LE(caret, edit->width() - 3) << pos;
  }
}

}  // namespace

// A screen reader reads a field's description; it says what the field's tooltip says.
TEST_F(EditTest, AccessibleDescriptionFollowsTheTooltipText) {
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(result_);
  ASSERT_NE(access, nullptr);
  result_->SetHint(QStringLiteral("(A/P,10%,10) = 0.16275|shown nowhere"));
  EXPECT_EQ(access->text(QAccessible::Description), QStringLiteral("(A/P,10%,10) = 0.16275"));
  result_->SetHint(QStringLiteral("(A/P,10%,5) = 0.26380"));
  EXPECT_EQ(access->text(QAccessible::Description), QStringLiteral("(A/P,10%,5) = 0.26380"));
  result_->SetHint(QString());
  EXPECT_EQ(access->text(QAccessible::Description), QString());
}

// The field keeps one level of undo, like the edit control it stands for, and no history of the
// toolkit's own: a long session of typing and pasting must not grow without bound.
TEST_F(EditTest, KeepsOneLevelOfUndoAndNoGrowingHistory) {
  input_->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(input_, "12");
  QApplication::clipboard()->setText(QString(3000, u'7'));
  QTest::keyClick(input_, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClicks(input_, "3");
  QCoreApplication::processEvents();
  EXPECT_FALSE(input_->isUndoAvailable());  // nothing kept by the toolkit
  seen_.clear();

  // Undo gives back the text before the last change; a second undo, or redo, the change again.
  const QString all = QStringLiteral("12") + QString(3000, u'7') + QStringLiteral("3");
  QTest::keySequence(input_, QKeySequence::Undo);
  EXPECT_EQ(input_->text(), all.chopped(1));
  QTest::keySequence(input_, QKeySequence::Undo);
  EXPECT_EQ(input_->text(), all);
  QTest::keySequence(input_, QKeySequence::Redo);
  EXPECT_EQ(input_->text(), all.chopped(1));
  EXPECT_EQ(seen_.size(), 3u);
}

// The context menu's Undo is the same single level of undo, and raises the change event.
TEST_F(EditTest, ContextMenuUndoIsTheFieldsOwn) {
  input_->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(input_, "45");
  QCoreApplication::processEvents();
  seen_.clear();

  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                          input_->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(input_, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* undo = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text().startsWith(QLineEdit::tr("&Undo"))) undo = action;
  }
  ASSERT_NE(undo, nullptr);
  EXPECT_TRUE(undo->isEnabled());
  undo->trigger();
  menu->close();
  EXPECT_EQ(input_->text(), QStringLiteral("4"));
  EXPECT_EQ(seen_, std::vector<QString>{QStringLiteral("4")});
}

// Long texts pasted, typed over or deleted are single edits of the field's own: each raises one
// change event and leaves nothing in the toolkit's history, even before the event loop runs.
TEST_F(EditTest, LongEditsAreTheFieldsOwnAndKeepNoHistory) {
  // Longer than the limit: what fits beside the two characters there goes in.
  const QString longText(100000, u'9');
  const QString kept = longText.left(vcl::kMaxEditLength - 2);
  input_->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(input_, "12");
  input_->setCursorPosition(1);
  QApplication::clipboard()->setText(longText);
  seen_.clear();

  QTest::keyClick(input_, Qt::Key_V, Qt::ControlModifier);  // pasted at the caret
  EXPECT_EQ(input_->text(), QStringLiteral("1") + kept + QStringLiteral("2"));
  EXPECT_EQ(input_->cursorPosition(), 1 + kept.size());
  EXPECT_FALSE(input_->isUndoAvailable());

  input_->selectAll();
  QTest::keyClick(input_, Qt::Key_5);  // typed over the long selection
  EXPECT_EQ(input_->text(), QStringLiteral("5"));
  EXPECT_FALSE(input_->isUndoAvailable());

  QTest::keySequence(input_, QKeySequence::Undo);  // one level back: the long text
  EXPECT_EQ(input_->text(), QStringLiteral("1") + kept + QStringLiteral("2"));
  input_->selectAll();
  QTest::keyClick(input_, Qt::Key_Backspace);
  EXPECT_EQ(input_->text(), QString());
  EXPECT_EQ(seen_.size(), 4u);
}
