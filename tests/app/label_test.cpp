// TLabel: where its caption breaks into lines.
#include "vcl/label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <memory>

#include "qt_print.h"

namespace {

using vcl::TLabel;

// Checks how captions are laid out at three levels: the static line-breaking function over a table
// of captions, the pixels that shown labels paint, and the size a label takes when its caption
// changes. Text widths are measured from font metrics at run time, so the cases follow whatever
// font is in use. Widgets and metrics need a QApplication, which must exist before these tests
// run.
struct BreakCase {
  const char* name;
  const char* caption;
  const char* widthOf;  // the label is as wide as this text, minus `less` pixels
  int less;
  QStringList lines;
};

class LabelBreakTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LabelBreakTest, BreaksAtBlanksWhereTheCaptionIsWiderThanTheLabel) {
  const BreakCase& c = GetParam();
  const QFontMetrics fm(QApplication::font());
  // The fit is inclusive: at exactly the width of "aaa aaa" two words share the first line, while
  // one pixel less puts each of the three words on its own line.
  const int width = fm.horizontalAdvance(QString::fromUtf8(c.widthOf)) - c.less;
  EXPECT_EQ(TLabel::breakLines(QString::fromUtf8(c.caption), fm, width), c.lines);
}

// Blanks vanish only where a line breaks: "ab    cd" loses all four, but leading blanks and the
// one ending twoFormulas stay, the latter without counting as too wide. An overlong word overflows
// rather than being split, and an empty caption still gives one empty line.
INSTANTIATE_TEST_SUITE_P(
    Captions, LabelBreakTest,
    ::testing::Values(BreakCase{"fits", "F/P", "F/P", 0, {"F/P"}},
                      BreakCase{"twoFormulas",
                                "(F/P,I,N) = (1+I)^N (P/F,I,N) = 1/(F/P,I,N) ",
                                "(P/F,I,N) = 1/(F/P,I,N)",
                                0,
                                {"(F/P,I,N) = (1+I)^N", "(P/F,I,N) = 1/(F/P,I,N) "}},
                      BreakCase{"exactWidthFits", "aaa aaa aaa", "aaa aaa", 0, {"aaa aaa", "aaa"}},
                      BreakCase{"onePixelLess", "aaa aaa aaa", "aaa aaa", 1, {"aaa", "aaa", "aaa"}},
                      BreakCase{"longWordAlone", "abcdefgh xy", "abc", 0, {"abcdefgh", "xy"}},
                      BreakCase{"blanksAtBreakDropped", "ab    cd", "ab", 0, {"ab", "cd"}},
                      BreakCase{"leadingBlanksKept", "  ab", "  ab", 0, {"  ab"}},
                      BreakCase{"lineFeed", "a\nb", "a b", 0, {"a", "b"}},
                      BreakCase{"empty", "", "a", 0, {""}}),
    [](const auto& info) { return std::string(info.param.name); });

// The area must lie inside the image, because a pixel outside it reads as an invalid colour and
// would count as ink.
bool hasInk(const QImage& image, QRect area, QColor background) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y) != background) return true;
  return false;
}

// The caption is painted from the top-left on the label's colour, breaking where it is too wide,
// also without WordWrap.
TEST(LabelPaint, PaintsBrokenLinesOnItsColour) {
  const QColor face(192, 192, 192);
  QWidget window;
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, face);
  pal.setColor(QPalette::WindowText, Qt::black);
  window.setPalette(pal);
  auto* label = new TLabel(&window);
  const QFontMetrics fm(label->font());
  const int lineHeight = fm.height();
  // Wide enough for one "WWW" but not for both, and one line taller than needed, so the third
  // strip must stay blank.
  label->setGeometry(0, 0, fm.horizontalAdvance("WWW") + 2, 3 * lineHeight);
  label->SetCaption(QStringLiteral("WWW WWW"));
  window.resize(200, 200);
  window.show();

  const QImage image = label->grab().toImage();
  EXPECT_TRUE(hasInk(image, QRect(0, 0, label->width(), lineHeight), face));
  EXPECT_TRUE(hasInk(image, QRect(0, lineHeight, label->width(), lineHeight), face));
  EXPECT_FALSE(hasInk(image, QRect(0, 2 * lineHeight, label->width(), lineHeight), face));
  EXPECT_EQ(label->geometry(), QRect(0, 0, fm.horizontalAdvance("WWW") + 2, 3 * lineHeight));
}

// Labels made later cover earlier ones where they overlap, each with its own background.
TEST(LabelPaint, ALaterLabelCoversAnEarlierOne) {
  QWidget window;
  window.resize(100, 100);
  auto* first = new TLabel(&window);
  first->setGeometry(0, 0, 50, 40);
  auto* second = new TLabel(&window);
  // The labels share rows 30 to 39, so the samples at y 20, 35 and 65 hit the first alone, the
  // overlap and the second alone.
  second->setGeometry(0, 30, 50, 40);
  QPalette red, blue;
  red.setColor(QPalette::Window, Qt::red);
  blue.setColor(QPalette::Window, Qt::blue);
  first->setPalette(red);
  second->setPalette(blue);
  window.show();

  const QImage image = window.grab().toImage();
  EXPECT_EQ(image.pixelColor(45, 20), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(45, 35), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(45, 65), QColor(Qt::blue));
}

// The designed bounds stand while the window is built; later caption changes size the label.
TEST(LabelAutoSize, SizesToTheCaptionOnceBuilt) {
  QWidget window;
  window.resize(400, 200);
  auto* plain = new TLabel(&window);
  plain->setGeometry(10, 10, 21, 16);
  plain->SetCaption(QStringLiteral("a much longer caption"));
  auto* wrapped = new TLabel(&window);
  wrapped->setGeometry(10, 50, 60, 5);
  wrapped->SetWordWrap(true);
  wrapped->SetCaption(QStringLiteral("one two three"));
  EXPECT_EQ(plain->size(), QSize(21, 16));
  EXPECT_EQ(wrapped->size(), QSize(60, 5));
  window.show();

  // Serves both labels, since neither is given a font of its own.
  const QFontMetrics fm(plain->font());
  plain->SetCaption(QStringLiteral("F/P"));
  EXPECT_EQ(plain->size(), QSize(fm.horizontalAdvance("F/P"), fm.height()));
  wrapped->SetCaption(QStringLiteral("one two three four"));
  EXPECT_EQ(wrapped->width(), 60);
  EXPECT_EQ(wrapped->height(), TLabel::breakLines(wrapped->Caption(), fm, 60).size() * fm.height());
  // Proves that the caption really wrapped; the line above would also hold for a single line.
  EXPECT_GT(wrapped->height(), fm.height());
}

}  // namespace
