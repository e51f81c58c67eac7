// The main window: the class TForm1, built from its form description Unit1.ui, and its one
// instance Form1.
//
// The user types N into Edit1 and the rate in percent into Edit2; every change of either runs the
// recalculation, which writes the nine results and their tooltips into Edit3 to Edit11:
//
//   Application->CreateForm(Form1, decimalSeparator);   // designed texts, no factor computed yet
#pragma once

#include <array>
#include <string>

#include "calc/factors.h"
#include "ui_Unit1.h"
#include "vcl/edit.h"
#include "vcl/form.h"
#include "vcl/label.h"

// The controls (Label1 to Label21, Edit1 to Edit11) are the members of the form description's
// class, declared once by Unit1.ui and made by its setupUi.
class TForm1 : public vcl::TForm, public Ui::TForm1 {
  Q_OBJECT

 public:
  // Builds the window from its description; `decimalSeparator` is the one that start-up read.
  explicit TForm1(std::string decimalSeparator);

  // The nine result fields, Edit3 to Edit11, in factor order.
  std::array<vcl::TEdit*, calc::kFactorCount> resultEdits() const;

  // The change handlers of Edit1 and Edit2: each runs the recalculation and nothing else.
  void Edit1Change(QObject* Sender);
  void Edit2Change(QObject* Sender);

 private:
  void recalculate();

  std::string decimalSeparator_;
};

// The main window, set while it exists.
extern TForm1* Form1;
