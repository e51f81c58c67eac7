// The main window: its form description, its start-up state, its change handlers, its look and
// size.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <array>
#include <memory>
#include <string>

#include "Unit1.h"
#include "app_fixture.h"
#include "calc/recalc.h"
#include "qt_print.h"
#include "test_measures.h"
#include "vcl/application.h"
#include "vcl/hint.h"

namespace {

using app_test::BoxRecorder;

// The shared main-window fixture, and typing into a field as a user does.
class MainWindowTest : public app_test::MainWindowTest {
 protected:
  // Replaces the text of `edit` by typing `text` into it, key by key.
  static void typeInto(vcl::TEdit* edit, const QString& text) {
    edit->setFocus(Qt::TabFocusReason);  // selects the whole text
    // Each key is a separate edit, so the change handler runs on each intermediate text too:
    // typing "1x" over a selected "10" gives "1" and then "1x".
    QTest::keyClicks(edit, text);
  }
};

// The designed result texts carry a leading blank or fewer digits than the calculation writes: "
// 2.594" stands where a recalculation for N 10 and 10 % gives 2.59374. A recalculation during
// start-up would therefore show up here as a changed text.
TEST_F(MainWindowTest, StartsWithTheDesignedTextsAndComputesNothing) {
  const std::array<const char*, 9> designed = {" 2.594", " .3855",  " .1627", " 6.145", ".0627",
                                               "15.937", " 22.891", "3.725",  "59.374"};
  // Pending events are delivered first, so that a recalculation queued during creation would have
  // happened before the texts are compared.
  QApplication::processEvents();
  EXPECT_EQ(Form1->windowTitle(), QStringLiteral("End-of-Period Compound Interest Factors"));
  EXPECT_EQ(Form1->windowIconText(), QStringLiteral("factors"));
  EXPECT_EQ(Form1->Edit1->Text(), QStringLiteral("10"));
  EXPECT_EQ(Form1->Edit2->Text(), QStringLiteral("10"));
  for (vcl::TEdit* input : {Form1->Edit1, Form1->Edit2}) {
    EXPECT_FALSE(input->isReadOnly());
    EXPECT_FALSE(input->ShowHint());
    EXPECT_EQ(input->Hint(), QString());
  }
  const auto fields = Form1->resultEdits();
  for (std::size_t i = 0; i < designed.size(); ++i) {
    SCOPED_TRACE(fields[i]->objectName().toStdString());
    EXPECT_EQ(fields[i]->Text(), QString::fromUtf8(designed[i]));
    EXPECT_TRUE(fields[i]->isReadOnly());
    EXPECT_TRUE(fields[i]->ShowHint());
    // The first result field alone has a tooltip text at the start. The others have ShowHint set
    // but an empty hint until a recalculation fills it.
    EXPECT_EQ(fields[i]->Hint(), i == 0 ? QStringLiteral("F/P") : QString());
  }
  EXPECT_EQ(QApplication::focusWidget(), Form1->Edit1);
  EXPECT_EQ(Form1->Edit1->selectedText(), QStringLiteral("10"));
}

TEST_F(MainWindowTest, FieldsAreDeclaredInTheFormsOrderAndMadeInTheDescriptionsOrder) {
  // The members are listed in the order of the form's declaration, which mixes labels and edits.
  // The parallel list of names shows that each pointer is bound to the control of the same name
  // and not to a neighbour.
  const std::array<QWidget*, 32> declared = {
      Form1->Label1,  Form1->Label2,  Form1->Edit1,   Form1->Label3,  Form1->Label4,
      Form1->Edit2,   Form1->Label5,  Form1->Label6,  Form1->Label7,  Form1->Label8,
      Form1->Edit3,   Form1->Edit4,   Form1->Edit5,   Form1->Edit6,   Form1->Edit7,
      Form1->Edit8,   Form1->Edit9,   Form1->Edit10,  Form1->Label9,  Form1->Label10,
      Form1->Label11, Form1->Label12, Form1->Edit11,  Form1->Label13, Form1->Label14,
      Form1->Label15, Form1->Label16, Form1->Label17, Form1->Label18, Form1->Label19,
      Form1->Label20, Form1->Label21};
  const std::array<const char*, 32> names = {
      "Label1",  "Label2",  "Edit1",   "Label3",  "Label4",  "Edit2",   "Label5",  "Label6",
      "Label7",  "Label8",  "Edit3",   "Edit4",   "Edit5",   "Edit6",   "Edit7",   "Edit8",
      "Edit9",   "Edit10",  "Label9",  "Label10", "Label11", "Label12", "Edit11",  "Label13",
      "Label14", "Label15", "Label16", "Label17", "Label18", "Label19", "Label20", "Label21"};
  for (std::size_t i = 0; i < declared.size(); ++i) {
    ASSERT_NE(declared[i], nullptr) << names[i];
    EXPECT_EQ(declared[i]->objectName(), QString::fromLatin1(names[i]));
  }

  // Creation order is painting order: Label1 to Label21, then Edit1 to Edit11.
  QStringList made;
  // Qt keeps children() in creation order as long as no child is raised or lowered, since either
  // call moves the child within the list. Objects that are not widgets are left out of the
  // comparison.
  for (QObject* child : Form1->client()->children()) {
    if (child->isWidgetType()) made << child->objectName();
  }
  QStringList expected;
  for (int i = 1; i <= 21; ++i) expected << QStringLiteral("Label%1").arg(i);
  for (int i = 1; i <= 11; ++i) expected << QStringLiteral("Edit%1").arg(i);
  EXPECT_EQ(made, expected);

  // Tab order: Edit1 to Edit11 and round again.
  QWidget* w = Form1->Edit1;
  // Twelve steps are named but Edit1 is the starting point, so i = 12 stands for the step from
  // Edit11 back to Edit1 and proves that the chain closes.
  for (int i = 2; i <= 12; ++i) {
    // The focus chain also holds labels and containers, so widgets that do not take focus by Tab
    // are skipped. Any other widget that did accept Tab would stop the walk and fail the name
    // check. The skipping ends because the chain is circular and comes back to an edit.
    w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
    EXPECT_EQ(w->objectName(), QStringLiteral("Edit%1").arg(i <= 11 ? i : 1));
  }
}

TEST_F(MainWindowTest, LabelsHoldTheirCaptions) {
  struct Caption {
    vcl::TLabel* label;
    const char* text;
  };
  // Label13 and Label14 are missing on purpose of this table: their long texts are checked by key
  // words in the next test. The other captions must match exactly, including the trailing blanks
  // of Label15 and Label19.
  const std::array<Caption, 19> captions = {{
      {Form1->Label1, "F/P"},
      {Form1->Label2, "P/F"},
      {Form1->Label3, "N"},
      {Form1->Label4, "i%"},
      {Form1->Label5, "A/P"},
      {Form1->Label6, "P/A"},
      {Form1->Label7, "A/F"},
      {Form1->Label8, "F/A"},
      {Form1->Label9, "P/G"},
      {Form1->Label10, "A/G"},
      {Form1->Label11, "%"},
      {Form1->Label12, "F/G"},
      {Form1->Label15, "(F/P,I,N) = (1+I)^N (P/F,I,N) = 1/(F/P,I,N) "},
      {Form1->Label16, "(P/A,I,N) = [(F/P,I,N) - 1]/[I*(F/P,I,N)] (A/P,I,N) = 1/(P/A,I,N)"},
      {Form1->Label17, "(F/A,I,N) = [(F/P,I,N) - 1]/I"},
      {Form1->Label18,
       "(P/G,I,N) = [(F/P,I,N) -I*N -1]/[(F/P,I,N)*I^2] (A/G,I,N) = [(F/P,I,N) -I*N "
       "-1]/[(F/P,I,N)*I "
       "- I] (F/G,I,N) = [(F/P,I,N) - 1]/I^2 - N/I"},
      {Form1->Label19, "(A/F,I,N) = 1/(F/A,I,N) "},
      {Form1->Label20,
       "To use the tool, just type in the Interest Rate (I%) and the number of periods (N). As "
       "soon "
       "as you type in either field, the row of calculated values will update. The program divides "
       "I by 100 before calculating, so type 5 (not .05) if you mean 5%."},
      {Form1->Label21,
       "NOTE: use the tab key to move between the output fields. Use Ctrl-C to copy a highlighted "
       "value and Ctrl-V to paste the value into another application."},
  }};
  for (const Caption& c : captions) {
    EXPECT_EQ(c.label->Caption(), QString::fromUtf8(c.text)) << c.label->objectName().toStdString();
  }
  // Wrapping is required of the long texts, Label13 to Label21; the short headings above the
  // fields are not checked for it.
  for (vcl::TLabel* label :
       {Form1->Label13, Form1->Label14, Form1->Label15, Form1->Label16, Form1->Label17,
        Form1->Label18, Form1->Label19, Form1->Label20, Form1->Label21}) {
    EXPECT_TRUE(label->WordWrap()) << label->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, NoticeAndCitationTakeThreeLinesWithinTheirLabels) {
  struct Paragraph {
    vcl::TLabel* label;
    std::vector<const char*> words;
  };
  const std::array<Paragraph, 2> paragraphs = {{
      {Form1->Label13, {"free", "copy", "share", "anyone", "no warranty of any kind"}},
      {Form1->Label14,
       {"Engineering Economy", "7th edition", "Leland Blank", "Anthony Tarquin", "McGraw-Hill",
        "2012", "ISBN 978-0-07-337630-1"}},
  }};
  for (const Paragraph& p : paragraphs) {
    SCOPED_TRACE(p.label->objectName().toStdString());
    const QFontMetrics metrics(p.label->font());
    // The lines are broken with the label's present font and width, both of which depend on the
    // font found on this machine, so the count of three is a check of the real layout and not of
    // the description.
    const QStringList lines =
        vcl::TLabel::breakLines(p.label->Caption(), metrics, p.label->width());
    EXPECT_EQ(lines.size(), 3) << lines.join(u'|').toStdString();
    // The designed height of 48 leaves room for exactly three lines of 16, so a fourth line or a
    // taller font would be cut off at the bottom.
    EXPECT_LE(lines.size() * metrics.height(), p.label->height());
    for (const char* word : p.words)
      EXPECT_TRUE(p.label->Caption().contains(QString::fromUtf8(word)));
  }
}

// The places and sizes of the description, on a display where the font measures what the
// description says (no scaling) and on this one.
struct Place {
  const char* name;
  int left, top, width, height;
};

// Positions and sizes are in the description's own pixels, for a text height of 16, and relative
// to the client area. The test scales them before comparing, so a change of the form's description
// must be repeated here unscaled.
const std::array<Place, 32> kPlaces = {{
    {"Label1", 40, 64, 21, 16},     {"Label2", 96, 64, 21, 16},    {"Label3", 184, 24, 10, 16},
    {"Label4", 304, 24, 15, 16},    {"Label5", 168, 64, 21, 16},   {"Label6", 224, 64, 21, 16},
    {"Label7", 287, 64, 20, 16},    {"Label8", 352, 64, 20, 16},   {"Label9", 416, 64, 23, 16},
    {"Label10", 472, 64, 22, 16},   {"Label11", 408, 24, 11, 16},  {"Label12", 528, 64, 22, 16},
    {"Label13", 24, 240, 553, 48},  {"Label14", 24, 296, 517, 48}, {"Label15", 32, 352, 134, 32},
    {"Label16", 32, 384, 233, 41},  {"Label17", 32, 416, 153, 16}, {"Label18", 288, 368, 265, 57},
    {"Label19", 288, 352, 209, 17}, {"Label20", 24, 128, 538, 48}, {"Label21", 24, 184, 506, 32},
    {"Edit1", 200, 24, 41, 25},     {"Edit2", 328, 24, 73, 24},    {"Edit3", 24, 88, 57, 25},
    {"Edit4", 80, 88, 57, 25},      {"Edit5", 152, 88, 57, 25},    {"Edit6", 208, 88, 57, 25},
    {"Edit7", 272, 88, 57, 25},     {"Edit8", 336, 88, 57, 25},    {"Edit9", 400, 88, 57, 25},
    {"Edit10", 456, 88, 57, 25},    {"Edit11", 512, 88, 57, 25},
}};

// Computes a * m / d rounded to nearest, halves upwards, by adding half of d before dividing. For
// 24 at height 15 it is (720 + 16) / 32 = 23, where the exact value is 22.5. The product is formed
// in 64 bits so it cannot overflow, and the rounding holds for the non-negative values used here.
int mulDiv(int a, int m, int d) { return static_cast<int>((2LL * a * m + d) / (2LL * d)); }

class LayoutTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The text height has to be set before CreateForm, because the form is scaled while it is
    // made. Setting it back to 0 right afterwards restores real measuring, so that the choice does
    // not reach later tests.
    app_test::setTextHeight(GetParam());
    app_test::application().CreateForm(Form1, std::string("."));
    app_test::setTextHeight(0);
    Form1->show();
    // The outer frame compared at the end of the test is reliable once the window system has
    // exposed the window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
  }
  void TearDown() override {
    delete Form1;
    // Form1 is a global shared by the tests, so it must not keep pointing to the deleted form.
    Form1 = nullptr;
  }
};

TEST_P(LayoutTest, ControlsStandAtTheirPlacesScaledByMeasuredToDesignedHeight) {
  const int m = Form1->measuredTextHeight();
  // With the parameter 0 the height depends on the installed font, so there is no fixed value to
  // expect and the measured one is used for the rest of the test.
  if (GetParam() != 0) {
    EXPECT_EQ(m, GetParam());
  }
  // The equation numerator / denominator = m / 16 is cross-multiplied, which avoids integer
  // division and accepts the fraction reduced or not.
  EXPECT_EQ(Form1->scaleNumerator() * 16, Form1->scaleDenominator() * m);
  for (const Place& p : kPlaces) {
    // findChild searches all levels, which is needed because the controls are children of the
    // scrolled client widget and not of the form itself.
    const auto* control = Form1->findChild<QWidget*>(QString::fromLatin1(p.name));
    ASSERT_NE(control, nullptr) << p.name;
    // Left, top, width and height are each rounded on their own. A scaled right edge may thus
    // differ by a pixel from left plus width scaled as one number.
    EXPECT_EQ(control->geometry(), QRect(mulDiv(p.left, m, 16), mulDiv(p.top, m, 16),
                                         mulDiv(p.width, m, 16), mulDiv(p.height, m, 16)))
        << p.name;
  }
  // The extent is set by two controls: Label13 ends furthest right, at 24 + 553 = 577, and Label17
  // lowest, at 416 + 16 = 432.
  EXPECT_EQ(Form1->controlsExtent(), QSize(mulDiv(577, m, 16), mulDiv(432, m, 16)));
  // The window itself is never scaled: designed place and outer size, whatever the screen.
  EXPECT_EQ(Form1->frameGeometry(), QRect(332, 138, 606, 534));
}

// 16: a font that measures what the description says; 0: the stand-in font as measured here.
INSTANTIATE_TEST_SUITE_P(Heights, LayoutTest, ::testing::Values(16, 0), [](const auto& info) {
  return info.param == 16 ? std::string("Designed") : std::string("Measured");
});

TEST_F(MainWindowTest, LooksAsDesigned) {
  EXPECT_EQ(QFontInfo(Form1->font()).family(), QStringLiteral("DejaVu Sans Condensed"));
  EXPECT_EQ(Form1->Edit1->font(), Form1->font());
  EXPECT_EQ(Form1->palette().color(QPalette::Window), vcl::clBtnFace);
  EXPECT_EQ(Form1->Label13->palette().color(QPalette::Window), vcl::clBtnFace);
  EXPECT_EQ(Form1->Edit3->palette().color(QPalette::Base), vcl::clWindow);
  const QImage picture = Form1->grab().toImage();
  // No control begins nearer than 24 designed pixels to the left or top edge, so this pixel shows
  // bare background. It checks that the colour is really painted, where the palette checks above
  // show just the setting.
  EXPECT_EQ(picture.pixelColor(3, 3), vcl::clBtnFace);
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  // value(0) gives an invalid size for an empty list, so an icon without pictures fails the
  // comparison instead of reading out of range.
  EXPECT_EQ(QApplication::windowIcon().availableSizes().value(0), QSize(32, 32));
}

TEST_F(MainWindowTest, SmallerClientAreaScrollsAllControlsTogether) {
  Form1->resize(400, 300);
  // The scroll bars appear when the resize and layout events are handled, so those must run before
  // the bars are looked at.
  QApplication::processEvents();
  QScrollArea* area = Form1->scrollArea();
  ASSERT_TRUE(area->horizontalScrollBar()->isVisible());
  ASSERT_TRUE(area->verticalScrollBar()->isVisible());
  const QPoint edit1 = Form1->Edit1->mapTo(Form1, QPoint());
  const QPoint label17 = Form1->Label17->mapTo(Form1, QPoint());
  area->horizontalScrollBar()->setValue(40);
  area->verticalScrollBar()->setValue(30);
  // Content moves against the scroll value: bars at 40 and 30 put each control 40 pixels further
  // left and 30 higher. Testing controls from the top and the bottom of the form shows that they
  // move together.
  EXPECT_EQ(Form1->Edit1->mapTo(Form1, QPoint()), edit1 - QPoint(40, 30));
  EXPECT_EQ(Form1->Label17->mapTo(Form1, QPoint()), label17 - QPoint(40, 30));
  // The far edge of the controls can be reached.
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  // Label17 is the lowest control, so with its bottom edge inside the viewport at the maximum,
  // nothing below remains out of reach.
  EXPECT_LE(Form1->Label17->mapTo(area->viewport(), QPoint(0, Form1->Label17->height())).y(),
            area->viewport()->height());

  Form1->resize(800, 600);
  QApplication::processEvents();
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}

TEST_F(MainWindowTest, TypingIntoEdit1ShowsTheResultsOfTheNewN) {
  typeInto(Form1->Edit1, QStringLiteral("5"));
  EXPECT_EQ(Form1->Edit1->Text(), QStringLiteral("5"));
  // The expected values come from the same calculation that the form is meant to use, so the loop
  // checks that each text and hint reaches its own field. The literal after it pins one value
  // independently: 1.1^5 = 1.61051.
  const calc::Recalculation expected = calc::recalculate("5", "10", ".");
  const auto fields = Form1->resultEdits();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i]->Text().toStdString(), expected.texts[i]);
    EXPECT_EQ(fields[i]->Hint().toStdString(), expected.hints[i]);
  }
  EXPECT_EQ(Form1->Edit3->Hint(), QStringLiteral("(F/P,10%,5) = 1.61051"));
}

// A screen reader announces each field by its factor, and a result with its tooltip's text.
TEST_F(MainWindowTest, FieldsHaveAccessibleNamesAndResultsDescribeThemselvesByTheirTooltips) {
  const std::array<std::pair<vcl::TEdit*, const char*>, 11> names = {{
      {Form1->Edit1, "N, number of periods"},
      {Form1->Edit2, "i%, interest rate in percent per period"},
      {Form1->Edit3, "F/P, single-payment compound amount"},
      {Form1->Edit4, "P/F, single-payment present worth"},
      {Form1->Edit5, "A/P, capital recovery"},
      {Form1->Edit6, "P/A, uniform-series present worth"},
      {Form1->Edit7, "A/F, sinking fund"},
      {Form1->Edit8, "F/A, uniform-series compound amount"},
      {Form1->Edit9, "P/G, arithmetic-gradient present worth"},
      {Form1->Edit10, "A/G, arithmetic-gradient uniform series"},
      {Form1->Edit11, "F/G, arithmetic-gradient future worth"},
  }};
  for (const auto& [edit, name] : names) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(access, nullptr) << name;
    EXPECT_EQ(access->text(QAccessible::Name), QString::fromUtf8(name));
  }
  // Before any typing the description is the designed hint. The second half of the test types a
  // new N and expects the descriptions to follow the new hints.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Form1->Edit3)->text(QAccessible::Description),
            QStringLiteral("F/P"));

  typeInto(Form1->Edit1, QStringLiteral("5"));
  const calc::Recalculation expected = calc::recalculate("5", "10", ".");
  const auto fields = Form1->resultEdits();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(QAccessible::queryAccessibleInterface(fields[i])
                  ->text(QAccessible::Description)
                  .toStdString(),
              expected.hints[i]);
  }
}

// What the user types, key by key, into an input whose whole text is selected first; the last
// key fails the recalculation.
struct FailingInput {
  const char* name;
  bool intoRate;      // Edit2 instead of Edit1
  const char* typed;  // all keys but the last succeed
  const char* message;
};

// GoogleTest finds this function by its name and argument type and prints the case's name in
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const FailingInput& f, std::ostream* os) { *os << f.name; }

class FailingInputTest : public MainWindowTest,
                         public ::testing::WithParamInterface<FailingInput> {};

TEST_P(FailingInputTest, ShowsTheErrorBoxAndKeepsThePreviousResults) {
  const FailingInput& c = GetParam();
  vcl::TEdit* input = c.intoRate ? Form1->Edit2 : Form1->Edit1;
  const QString typed = QString::fromUtf8(c.typed);
  BoxRecorder recorder;
  // All keys but the last are typed first. For "1x" that leaves "1" in the field; for "0" nothing
  // is typed, the old text stays selected, and the last key then replaces it.
  typeInto(input, typed.chopped(1));
  ASSERT_TRUE(recorder.boxes.empty()) << recorder.boxes[0].text.toStdString();
  std::vector<QString> before;
  // Text and hint are joined into one string, so that a failed recalculation that changed either
  // of them, in any field, is noticed.
  for (vcl::TEdit* e : Form1->resultEdits()) before.push_back(e->Text() + u'|' + e->Hint());

  QTest::keyClicks(input, typed.right(1));

  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].caption, QStringLiteral("factors"));
  EXPECT_EQ(recorder.boxes[0].text, QString::fromUtf8(c.message));
  EXPECT_EQ(recorder.boxes[0].icon, vcl::BoxIcon::kCritical);
  // The rejected text stays in the field for the user to correct, although the results still
  // belong to the last valid input.
  EXPECT_EQ(input->Text(), typed);
  std::vector<QString> after;
  for (vcl::TEdit* e : Form1->resultEdits()) after.push_back(e->Text() + u'|' + e->Hint());
  EXPECT_EQ(after, before);
  EXPECT_TRUE(QTest::qWaitForWindowActive(Form1));
  EXPECT_EQ(QApplication::focusWidget(), input);
}

// Zero periods fail by the formulas themselves: (F/P) is 1, so (P/A) and (F/A) are 0, and their
// reciprocals (A/P) and (A/F) divide by zero. The two letter cases show the different messages for
// a whole number and for a rate.
INSTANTIATE_TEST_SUITE_P(
    Inputs, FailingInputTest,
    ::testing::Values(FailingInput{"LetterInN", false, "1x", "'1x' is not a valid integer value."},
                      FailingInput{"ZeroPeriods", false, "0", "Floating point division by zero."},
                      FailingInput{"LetterInRate", true, "7q",
                                   "'7q' is not a valid floating point value."}),
    [](const auto& info) { return std::string(info.param.name); });

// The handlers parse the rate with the separator that start-up read.
class SeparatorTest : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override {
    delete Form1;
    Form1 = nullptr;
  }
};

TEST_P(SeparatorTest, TheRateIsReadWithTheSeparatorGivenAtCreation) {
  const std::string separator = GetParam();
  // The separator is passed at creation, so each case needs a form of its own and cannot use the
  // fixture that makes the shared one.
  app_test::application().CreateForm(Form1, separator);
  Form1->show();
  Form1->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  BoxRecorder recorder;
  Form1->Edit2->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(Form1->Edit2, QString::fromStdString("7" + separator + "5"));
  // No box may appear for the intermediate texts either, so "7" followed by a bare separator has
  // to be accepted as a rate on the way to 7.5.
  EXPECT_TRUE(recorder.boxes.empty());
  // The results and tooltips are written with it too: "2.06103" or "2,06103".
  const calc::Recalculation expected = calc::recalculate("10", "7" + separator + "5", separator);
  EXPECT_EQ(Form1->Edit3->Text().toStdString(), expected.texts[0]);
  // This literal does not depend on the calculation code: 1.075^10 is 2.06103 to five decimals,
  // written with the separator under test.
  EXPECT_EQ(Form1->Edit3->Text(), QString::fromStdString("2" + separator + "06103"));
}

INSTANTIATE_TEST_SUITE_P(Separators, SeparatorTest, ::testing::Values(".", ","),
                         [](const auto& info) {
                           // Test names may hold letters and digits but no punctuation, so the
                           // separators are spelled out.
                           return std::string(info.param[0] == '.' ? "Point" : "Comma");
                         });

// The suite has its own name because GoogleTest runs suites ending in DeathTest before the others.
class MainWindowDeathTest : public MainWindowTest {};

// Each of the two handlers checks its stack room on entry.
TEST_F(MainWindowDeathTest, AHandlerWithoutStackRoomEndsWithRuntimeError202) {
  // In this style the child process starts the program anew and runs this test from its beginning,
  // which avoids forking a process in which Qt may have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (vcl::TEdit* input : {Form1->Edit1, Form1->Edit2}) {
    SCOPED_TRACE(input->objectName().toStdString());
    // The statement runs in the child, so the new hook and the stack limit do not affect the other
    // tests. The limit is the address of a local variable: with a stack growing downwards, the
    // handler called from here lies beyond it and its check on entry fails.
    EXPECT_EXIT(
        {
          vcl::setMessageBoxHook([](const vcl::MessageBoxRequest& r) {
            // The box is written to stderr because that is the stream GoogleTest matches against
            // the pattern below.
            std::fprintf(stderr, "%s\n", vcl::describeMessageBox(r).toUtf8().constData());
          });
          int here = 0;
          app_test::setStackLimit(&here);
          QTest::keyClick(input, Qt::Key_5);
        },
        ::testing::ExitedWithCode(202),
        "message box: caption=\\(default\\) icon=critical buttons=ok system-modal "
        "text=\"Runtime error 202 at [0-9A-F]{4}:[0-9A-F]{4}\\.\"");
  }
}

}  // namespace
