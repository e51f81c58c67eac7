// The main window: the class TForm1, built from its form description Unit1.ui, and its one
// instance Form1.
//
// The user types N into Edit1 and the rate in percent into Edit2; every change of either runs the
// recalculation, which writes the nine results and their tooltips into Edit3 to Edit11:
//
//   Application->CreateForm(Form1, decimalSeparator);   // designed texts, no factor computed yet
#pragma once

#include <memory>
#include <string>

#include "vcl/edit.h"
#include "vcl/form.h"
#include "vcl/label.h"

namespace Ui {
class TForm1;
}

class TForm1 : public vcl::TForm {
  Q_OBJECT

 public:
  // Builds the window from its description; `decimalSeparator` is the one that start-up read.
  explicit TForm1(std::string decimalSeparator);
  ~TForm1() override;

  // The controls, in the order of the form's declaration.
  vcl::TLabel* Label1;
  vcl::TLabel* Label2;
  vcl::TEdit* Edit1;
  vcl::TLabel* Label3;
  vcl::TLabel* Label4;
  vcl::TEdit* Edit2;
  vcl::TLabel* Label5;
  vcl::TLabel* Label6;
  vcl::TLabel* Label7;
  vcl::TLabel* Label8;
  vcl::TEdit* Edit3;
  vcl::TEdit* Edit4;
  vcl::TEdit* Edit5;
  vcl::TEdit* Edit6;
  vcl::TEdit* Edit7;
  vcl::TEdit* Edit8;
  vcl::TEdit* Edit9;
  vcl::TEdit* Edit10;
  vcl::TLabel* Label9;
  vcl::TLabel* Label10;
  vcl::TLabel* Label11;
  vcl::TLabel* Label12;
  vcl::TEdit* Edit11;
  vcl::TLabel* Label13;
  vcl::TLabel* Label14;
  vcl::TLabel* Label15;
  vcl::TLabel* Label16;
  vcl::TLabel* Label17;
  vcl::TLabel* Label18;
  vcl::TLabel* Label19;
  vcl::TLabel* Label20;
  vcl::TLabel* Label21;

  // The change handlers of Edit1 and Edit2: each runs the recalculation and nothing else.
  void Edit1Change(QObject* Sender);
  void Edit2Change(QObject* Sender);

 private:
  void recalculate();

  std::unique_ptr<Ui::TForm1> ui_;
  std::string decimalSeparator_;
};

// The main window, set while it exists.
extern TForm1* Form1;
