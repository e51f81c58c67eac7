// The real main window driven through its controls: focus, typing, the clipboard and tooltips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Unit1.h"
#include "app_fixture.h"
#include "calc/recalc.h"
#include "manual_timer.h"
#include "qt_print.h"
#include "vcl/hint.h"

namespace {

using app_test::ManualClock;
using app_test::ManualTimer;

// Form1 made as start-up makes it, shown and active; every recalculation is counted with the
// text of Edit1 at its start.
class WindowTest : public app_test::MainWindowTest {
 protected:
  void SetUp() override {
    app_test::MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    for (vcl::TEdit* input : {Form1->Edit1, Form1->Edit2}) {
      input->OnChange = [this, handler = input->OnChange](QObject* sender) {
        runs_.push_back(Form1->Edit1->text());
        handler(sender);
      };
    }
    controller_ = app_test::application().findChild<vcl::THintController*>();
    ASSERT_NE(controller_, nullptr);
    controller_->setTimer(std::make_unique<ManualTimer>(clock_));
  }

  void TearDown() override {
    if (controller_ != nullptr) controller_->setTimer(nullptr);
    app_test::MainWindowTest::TearDown();
  }

  // The nine texts and hints must be what the recalculation gives for these inputs.
  void expectResultsOf(const char* n, const char* rate) const {
    const calc::Recalculation r = calc::recalculate(n, rate, ".");
    const auto fields = Form1->resultEdits();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i]->text().toStdString(), r.texts[i]) << "field " << i + 3;
      EXPECT_EQ(fields[i]->Hint().toStdString(), r.hints[i]) << "field " << i + 3;
    }
  }

  void type(QWidget* w, const char* keys) { QTest::keyClicks(w, keys); }

  // The results of 10 and 10 in a window made `size`, and the pointer resting on `field` until
  // its tooltip shows.
  void smallWindowTooltip(QSize size, vcl::TEdit* field) {
    type(Form1->Edit1, "10");
    Form1->resize(size);
    QApplication::processEvents();
    QTest::mouseMove(field);
    clock_.advance(vcl::THintController::kHintPause);
    ASSERT_NE(controller_->shownHint(), nullptr);
  }

  static void tabTo(QWidget* field) {
    while (!field->hasFocus()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }

  std::vector<QString> runs_;
  ManualClock clock_;
  vcl::THintController* controller_ = nullptr;
  app_test::BoxRecorder boxes_;
};

TEST_F(WindowTest, StartsWithTheFocusInEdit1AndItsTextSelected) {
  EXPECT_TRUE(Form1->Edit1->hasFocus());
  EXPECT_EQ(Form1->Edit1->selectedText(), QStringLiteral("10"));
  EXPECT_TRUE(runs_.empty());
}

TEST_F(WindowTest, TypingFiveReplacesTheSelectionAndShowsTheResultsOfFive) {
  type(Form1->Edit1, "5");
  EXPECT_EQ(Form1->Edit1->text(), QStringLiteral("5"));
  EXPECT_EQ(runs_, std::vector<QString>{QStringLiteral("5")});
  expectResultsOf("5", "10");
  EXPECT_EQ(Form1->Edit3->Hint(), QStringLiteral("(F/P,10%,5) = 1.61051"));
}

// Each keystroke runs one recalculation with the text as it then stands, the empty text too.
TEST_F(WindowTest, EveryKeystrokeRunsOneRecalculation) {
  QTest::keyClick(Form1->Edit1, Qt::Key_Delete);
  ASSERT_EQ(Form1->Edit1->text(), QString());
  runs_.clear();

  type(Form1->Edit1, "12");
  EXPECT_EQ(runs_, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("12")}));
  expectResultsOf("12", "10");

  QTest::keyClick(Form1->Edit1, Qt::Key_Backspace);
  QTest::keyClick(Form1->Edit1, Qt::Key_Backspace);
  EXPECT_EQ(runs_, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("12"),
                                         QStringLiteral("1"), QString()}));
  expectResultsOf("", "10");
  EXPECT_TRUE(Form1->Edit3->Hint().startsWith(QStringLiteral("(F/P,10%,) = ")));
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(WindowTest, TabFromTheLastFieldSelectsEdit1AndAClickIntoEdit2DoesNot) {
  QTest::mouseClick(Form1->Edit11, Qt::LeftButton);
  ASSERT_TRUE(Form1->Edit11->hasFocus());
  QTest::keyClick(Form1->Edit11, Qt::Key_Tab);
  ASSERT_TRUE(Form1->Edit1->hasFocus());
  EXPECT_EQ(Form1->Edit1->selectedText(), QStringLiteral("10"));

  QTest::mouseClick(Form1->Edit2, Qt::LeftButton, Qt::NoModifier, QPoint(4, 12));
  ASSERT_TRUE(Form1->Edit2->hasFocus());
  EXPECT_FALSE(Form1->Edit2->hasSelectedText());
}

TEST_F(WindowTest, KeysTypedIntoAResultFieldChangeNothing) {
  QTest::keyClick(Form1->Edit1, Qt::Key_Tab);
  QTest::keyClick(Form1->Edit2, Qt::Key_Tab);
  ASSERT_TRUE(Form1->Edit3->hasFocus());
  QApplication::clipboard()->setText(QStringLiteral("7"));

  type(Form1->Edit3, "9");
  QTest::keyClick(Form1->Edit3, Qt::Key_Backspace);
  QTest::keyClick(Form1->Edit3, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(Form1->Edit3, Qt::Key_X, Qt::ControlModifier);

  EXPECT_EQ(Form1->Edit3->text(), QStringLiteral(" 2.594"));
  EXPECT_EQ(Form1->Edit3->Hint(), QStringLiteral("F/P"));
  EXPECT_TRUE(runs_.empty());
}

// The clipboard and undo work on the inputs as typing does: each runs the recalculation.
TEST_F(WindowTest, PasteAndUndoInAnInputRecalculate) {
  QApplication::clipboard()->setText(QStringLiteral("7"));
  QTest::keyClick(Form1->Edit1, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Form1->Edit1->text(), QStringLiteral("7"));
  EXPECT_EQ(runs_, std::vector<QString>{QStringLiteral("7")});
  expectResultsOf("7", "10");

  QTest::keyClick(Form1->Edit1, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Form1->Edit1->text(), QStringLiteral("10"));
  EXPECT_EQ(runs_, (std::vector<QString>{QStringLiteral("7"), QStringLiteral("10")}));
  expectResultsOf("10", "10");
}

// A rate that overflows the store fails the recalculation: the error box shows its message and the
// nine fields keep the texts and tooltips of the last inputs that had a result.
TEST_F(WindowTest, AFailingRecalculationLeavesTheFieldsAsTheyWere) {
  type(Form1->Edit1, "5");
  expectResultsOf("5", "10");
  const auto fields = Form1->resultEdits();
  std::vector<std::pair<QString, QString>> before;
  for (const vcl::TEdit* field : fields) before.emplace_back(field->text(), field->Hint());

  Form1->Edit2->selectAll();
  QApplication::clipboard()->setText(QStringLiteral("1e39"));
  QTest::keyClick(Form1->Edit2, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(Form1->Edit2->text(), QStringLiteral("1e39"));
  ASSERT_EQ(runs_.size(), 2u);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("Floating point overflow."));

  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i]->text(), before[i].first) << "field " << i + 3;
    EXPECT_EQ(fields[i]->Hint(), before[i].second) << "field " << i + 3;
  }
}

// After 10 and 10 each field's tooltip names its factor with the inputs as typed and shows the
// field's text, a value that the textbook formula confirms.
TEST_F(WindowTest, TooltipTextsAfterTenAndTen) {
  type(Form1->Edit1, "10");
  const double i = 0.1, n = 10, fp = std::pow(1.1, 10);
  struct Row {
    vcl::TEdit* field;
    const char* prefix;
    double value;
  } rows[] = {
      {Form1->Edit3, "(F/P,10%,10) = ", fp},
      {Form1->Edit4, "(P/F,10%,10) = ", 1 / fp},
      {Form1->Edit5, "(A/P,10%,10) = ", i * fp / (fp - 1)},
      {Form1->Edit6, "(P/A,10%,10) = ", (fp - 1) / (i * fp)},
      {Form1->Edit7, "(A/F,10%,10) = ", i / (fp - 1)},
      {Form1->Edit8, "(F/A,10%,10) = ", (fp - 1) / i},
      {Form1->Edit9, "(P/G,10%,10) = ", (fp - i * n - 1) / (i * i * fp)},
      {Form1->Edit10, "(A/G,10%,10) = ", (fp - i * n - 1) / (i * fp - i)},
      {Form1->Edit11, "(F/G,10%,10) = ", (fp - 1) / (i * i) - n / i},
  };
  for (const Row& r : rows) {
    const QString hint = vcl::tooltipOfHint(r.field->Hint());
    ASSERT_TRUE(hint.startsWith(QString::fromUtf8(r.prefix))) << hint.toStdString();
    const QString shown = hint.mid(static_cast<qsizetype>(std::strlen(r.prefix)));
    EXPECT_EQ(shown, r.field->text()) << r.prefix;
    // Six significant digits, at most five decimals.
    EXPECT_NEAR(shown.toDouble(), r.value, std::max(r.value * 5e-6, 5e-6)) << r.prefix;
  }
  EXPECT_EQ(Form1->Edit3->Hint(), QStringLiteral("(F/P,10%,10) = 2.59374"));

  // And the application's own tooltips show them: A/P after the pause, P/A at once next to it.
  QTest::mouseMove(Form1->Edit5);
  clock_.advance(vcl::THintController::kHintPause);
  ASSERT_NE(controller_->shownHint(), nullptr);
  EXPECT_EQ(controller_->shownHint()->text(), vcl::tooltipOfHint(Form1->Edit5->Hint()));
  EXPECT_EQ(controller_->shownHint()->pos(),
            Form1->Edit5->mapToGlobal(QPoint(0, Form1->Edit5->height())));
  QTest::mouseMove(Form1->Edit6);
  ASSERT_NE(controller_->shownHint(), nullptr);
  EXPECT_EQ(controller_->shownHint()->text(), vcl::tooltipOfHint(Form1->Edit6->Hint()));
  QTest::mouseMove(Form1->Label20);
  EXPECT_EQ(controller_->shownHint(), nullptr);
}

// With the window made small, the wheel over a result field hides its tooltip and scrolls the
// field away under the resting pointer; no tooltip comes back for a field out of view.
TEST_F(WindowTest, TheWheelHidesTheTooltipOfAFieldItScrollsAway) {
  ASSERT_NO_FATAL_FAILURE(smallWindowTooltip(QSize(300, 150), Form1->Edit5));

  // The field takes no wheel; the toolkit passes it on to the scrolling client area, where a
  // test's own event has to be sent.
  QWidget* viewport = Form1->scrollArea()->viewport();
  const QPoint global = Form1->Edit5->mapToGlobal(Form1->Edit5->rect().center());
  QWheelEvent wheel(viewport->mapFromGlobal(global), global, QPoint(), QPoint(0, -5 * 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  EXPECT_EQ(controller_->shownHint(), nullptr);
  ASSERT_TRUE(Form1->Edit5->visibleRegion().isEmpty()) << "the wheel did not scroll the field away";
  clock_.advance(std::chrono::milliseconds(5000));
  EXPECT_EQ(controller_->shownHint(), nullptr);
}

// Tab through the fields of a narrow window scrolls the one under the resting pointer out of
// view: the new delay after the keys ends with no tooltip.
TEST_F(WindowTest, AResultFieldScrolledOutOfViewShowsNoTooltip) {
  ASSERT_NO_FATAL_FAILURE(smallWindowTooltip(QSize(200, 300), Form1->Edit3));

  tabTo(Form1->Edit11);
  ASSERT_TRUE(Form1->Edit3->visibleRegion().isEmpty()) << "Tab did not scroll the field away";
  clock_.advance(std::chrono::milliseconds(5000));
  EXPECT_EQ(controller_->shownHint(), nullptr);

  // Scrolled back into view under the pointer, it shows its tooltip again once the pointer moves.
  tabTo(Form1->Edit3);
  QTest::mouseMove(Form1->Edit3);
  clock_.advance(vcl::THintController::kHintPause);
  ASSERT_NE(controller_->shownHint(), nullptr);
  EXPECT_EQ(controller_->shownHint()->text(), vcl::tooltipOfHint(Form1->Edit3->Hint()));
}

// Where the caret of `field` is drawn, in the field's coordinates, as the field paints now.
int caretX(vcl::TEdit* field) {
  (void)field->grab();  // the field scrolls its text as it paints
  return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
}

// Where the left edge of the field's first glyph is drawn, wherever the caret is.
int textLeft(vcl::TEdit* field) {
  const QString before = field->text().left(field->cursorPosition());
  return caretX(field) - field->fontMetrics().horizontalAdvance(before);
}

// Every result text, however long, reads from its first character after a recalculation: the
// caret at the start, nothing selected, the first glyph inside the frame. End still scrolls the
// last character into view, and Home back.
TEST_F(WindowTest, EveryResultReadsFromItsFirstCharacter) {
  struct Case {
    const char* n;
    const char* rate;
    const char* shows;  // one of the texts it gives
  } cases[] = {
      {"12", "7.5", "18.42370"}, {"1", "-200", "-1.00000"}, {"875", "10", "1.65424E36"},
      {"1", "-90", "10.00000"},  {"10", "10", "2.59374"},
  };
  // The frame takes two pixels on each side; the text is drawn inside them.
  const int inside = 2;
  int longer = 0;  // texts that had to scroll to show their end
  for (const Case& c : cases) {
    for (auto [input, text] : {std::pair{Form1->Edit1, c.n}, std::pair{Form1->Edit2, c.rate}}) {
      QApplication::clipboard()->setText(QString::fromUtf8(text));
      QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    }
    expectResultsOf(c.n, c.rate);
    const auto fields = Form1->resultEdits();
    EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [&](vcl::TEdit* f) {
      return f->text() == QLatin1String(c.shows);
    })) << c.shows;
    for (vcl::TEdit* field : fields) {
      const std::string what = std::string(c.n) + " " + c.rate + ": " + field->text().toStdString();
      EXPECT_EQ(field->cursorPosition(), 0) << what;
      EXPECT_FALSE(field->hasSelectedText()) << what;
      EXPECT_GE(textLeft(field), inside) << what;

      QTest::keyClick(field, Qt::Key_End);
      EXPECT_EQ(field->cursorPosition(), field->text().size()) << what;
      EXPECT_LE(caretX(field), field->width() - 1 - inside) << what;
      if (textLeft(field) < inside) ++longer;
      QTest::keyClick(field, Qt::Key_Home);
      EXPECT_GE(textLeft(field), inside) << what;
    }
  }
  EXPECT_GT(longer, 0) << "no text was longer than its field";
  EXPECT_TRUE(boxes_.boxes.empty());
}

// A recalculation that gives a result field the text it has leaves its selection alone.
TEST_F(WindowTest, AResultFieldKeepsItsSelectionWhenItsTextStaysTheSame) {
  type(Form1->Edit1, "10");
  QTest::keyClick(Form1->Edit1, Qt::Key_Tab);
  QTest::keyClick(Form1->Edit2, Qt::Key_Tab);
  ASSERT_TRUE(Form1->Edit3->hasFocus());
  Form1->Edit3->setSelection(1, 3);
  const QString selected = Form1->Edit3->selectedText();

  Form1->Edit2->setText(QStringLiteral("10.0"));  // the same rate: the same nine texts
  Form1->Edit2Change(Form1->Edit2);

  EXPECT_EQ(Form1->Edit3->selectedText(), selected);
  EXPECT_EQ(Form1->Edit3->Hint(), QStringLiteral("(F/P,10.0%,10) = 2.59374"));
}

// ---------------------------------------------------------------------------------------------
// What a result field shows of a text too wide for it, read on the painted pixels.

// How dark a pixel is: 0 for the field's white, 255 for its black text.
int ink(QRgb pixel) { return 255 - qGray(pixel); }

// The field as it paints now.
QImage painted(QWidget* field) {
  return field->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The same text painted whole by the toolkit: a read-only field as wide as the window, in the
// field's font, without the focus.
QImage paintedWhole(vcl::TEdit* field) {
  vcl::TEdit wide;
  wide.setReadOnly(true);
  wide.setFont(field->font());
  wide.resize(400, field->height());
  wide.setText(field->text());
  wide.setCursorPosition(0);
  return painted(&wide);
}

// Ink in columns [from, to) of the rows inside the frame.
int inkIn(const QImage& image, int from, int to) {
  int sum = 0;
  for (int y = 2; y < image.height() - 2; ++y) {
    for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x) {
      sum += ink(image.pixel(x, y));
    }
  }
  return sum;
}

// The smallest mean difference, per pixel, between columns [from, to) of `reference` and the same
// width of `image` at any column, on the rows inside the frame.
double bestMatch(const QImage& image, const QImage& reference, int from, int to) {
  double best = 255;
  const int width = to - from;
  for (int at = 0; at + width <= image.width(); ++at) {
    long diff = 0;
    for (int y = 2; y < image.height() - 2; ++y) {
      for (int x = 0; x < width; ++x) {
        diff += std::abs(ink(image.pixel(at + x, y)) - ink(reference.pixel(from + x, y)));
      }
    }
    best = std::min(best, static_cast<double>(diff) / (width * (image.height() - 4)));
  }
  return best;
}

struct LongTextCase {
  const char* n;
  const char* rate;
  const char* text;  // a result that these inputs give
};

void PrintTo(const LongTextCase& c, std::ostream* os) { *os << c.text; }

class ResultFieldText : public WindowTest, public ::testing::WithParamInterface<LongTextCase> {
 protected:
  // What the field shows without the focus: no glyph cut at its right edge, its first characters
  // those of the text as the toolkit paints them, a scientific text's exponent, and the text
  // whole when it fits.
  static void expectReadable(vcl::TEdit* field, const char* when) {
    SCOPED_TRACE(when);
    ASSERT_FALSE(field->hasFocus());
    const QImage shown = painted(field);
    const QImage whole = paintedWhole(field);
    const QFontMetrics fm = field->fontMetrics();
    const QString text = field->text();
    // The frame takes two pixels on each side, the text's line two more inside it; the toolkit
    // cuts the text at the frame, so a cut glyph leaves ink in the last column inside it.
    const int lineLeft = 4;
    const int lineRight = field->width() - 4;
    const int lastColumn = field->width() - 3;
    EXPECT_EQ(inkIn(shown, lastColumn, lastColumn + 1), 0) << "a glyph cut at the right edge";
    // Where the toolkit would place the glyphs differs by a fraction of a pixel between a field
    // whose text fits and one that scrolls; the pixels are compared with that much leeway.
    const double leeway = 12.0;
    if (lineLeft + fm.horizontalAdvance(text) < lastColumn) {
      EXPECT_LT(bestMatch(shown, whole, 0, lastColumn), leeway) << "a text that fits is not whole";
      return;
    }
    // The first two characters where the toolkit draws them, unless the form is one drawn
    // smaller (its whole part alone too wide), whose glyphs are not the field's.
    const int leading = lineLeft + fm.horizontalAdvance(text.left(2));
    const int room = lastColumn - lineLeft - 1;
    if (fm.horizontalAdvance(vcl::shortForm(text, fm, room)) <= room) {
      EXPECT_LT(bestMatch(shown.copy(0, 0, leading + 1, shown.height()), whole, 0, leading), leeway)
          << "the first characters are not the text's";
    }
    // Hidden characters are marked: something is drawn between the leading characters and the
    // right edge, and it is not the text cut short.
    EXPECT_GT(inkIn(shown, leading, lineRight), 0);
    const qsizetype e = text.indexOf(u'E');
    if (e > 0) {
      const int from = lineLeft + fm.horizontalAdvance(text.left(e));
      const int to = lineLeft + fm.horizontalAdvance(text);
      EXPECT_LT(bestMatch(shown, whole, from, to), leeway)
          << "the exponent " << text.mid(e).toStdString() << " is not on view";
    }
  }
};

TEST_P(ResultFieldText, IsWholeOrMarkedAndCopiedWhole) {
  const LongTextCase& c = GetParam();
  // N first without a recalculation (with the other input's 10 % it may overflow), then the rate
  // pasted.
  Form1->Edit1->setText(QString::fromUtf8(c.n));
  QApplication::clipboard()->setText(QString::fromUtf8(c.rate));
  QTest::keyClick(Form1->Edit2, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(Form1->Edit2, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(boxes_.boxes.empty());
  const auto fields = Form1->resultEdits();
  const auto found = std::find_if(fields.begin(), fields.end(), [&](vcl::TEdit* f) {
    return f->text() == QLatin1String(c.text);
  });
  ASSERT_NE(found, fields.end()) << "no field shows " << c.text;
  vcl::TEdit* field = *found;

  expectReadable(field, "after the recalculation");

  // Through the field with Tab (it selects the whole text and scrolls to its end), Ctrl+C, End,
  // and on.
  tabTo(field);
  QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QLatin1String(c.text));
  QTest::keyClick(field, Qt::Key_End);
  QTest::keyClick(field, Qt::Key_Tab);
  expectReadable(field, "after the focus passed through");

  // Clicked into at its end, and left by a click into an input.
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, field->height() / 2));
  ASSERT_TRUE(field->hasFocus());
  QTest::mouseClick(Form1->Edit1, Qt::LeftButton);
  expectReadable(field, "after a click into it and away");
}

INSTANTIATE_TEST_SUITE_P(Texts, ResultFieldText,
                         ::testing::Values(LongTextCase{"875", "10", "1.65424E36"},
                                           LongTextCase{"3", "-554118500000000", "-1.70141E38"},
                                           LongTextCase{"32767", "0.001", "27939.80000"},
                                           LongTextCase{"1", "-12345800", "-123457.00000"},
                                           LongTextCase{"1", "-90", "10.00000"},
                                           LongTextCase{"1", "-200", "-1.00000"},
                                           LongTextCase{"10", "10", "2.59374"}));

}  // namespace
