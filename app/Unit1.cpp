#include "Unit1.h"

#include "calc/factors.h"
#include "calc/recalc.h"
#include "ui_Unit1.h"
#include "vcl/stack_check.h"

TForm1* Form1 = nullptr;

namespace {

// The result fields as the recalculation sees them: Edit3 to Edit11 in factor order.
class ResultEdits final : public calc::ResultFields {
 public:
  explicit ResultEdits(const TForm1& form)
      : edits_{form.Edit3, form.Edit4, form.Edit5,  form.Edit6, form.Edit7,
               form.Edit8, form.Edit9, form.Edit10, form.Edit11} {}

  std::string text(calc::Factor f) const override { return edit(f)->Text().toStdString(); }
  void setText(calc::Factor f, const std::string& text) override {
    edit(f)->SetText(QString::fromStdString(text));
  }
  void setHint(calc::Factor f, const std::string& hint) override {
    edit(f)->SetHint(QString::fromStdString(hint));
  }

 private:
  vcl::TEdit* edit(calc::Factor f) const { return edits_[static_cast<std::size_t>(f)]; }

  std::array<vcl::TEdit*, calc::kFactorCount> edits_;
};

// A handler's locals: the recalculation's result and the view of the result fields.
constexpr std::size_t kHandlerLocals = sizeof(calc::Recalculation) + sizeof(ResultEdits);

}  // namespace

TForm1::TForm1(std::string decimalSeparator)
    : ui_(std::make_unique<Ui::TForm1>()), decimalSeparator_(std::move(decimalSeparator)) {
  ui_->setupUi(this);
  Label1 = ui_->Label1;
  Label2 = ui_->Label2;
  Edit1 = ui_->Edit1;
  Label3 = ui_->Label3;
  Label4 = ui_->Label4;
  Edit2 = ui_->Edit2;
  Label5 = ui_->Label5;
  Label6 = ui_->Label6;
  Label7 = ui_->Label7;
  Label8 = ui_->Label8;
  Edit3 = ui_->Edit3;
  Edit4 = ui_->Edit4;
  Edit5 = ui_->Edit5;
  Edit6 = ui_->Edit6;
  Edit7 = ui_->Edit7;
  Edit8 = ui_->Edit8;
  Edit9 = ui_->Edit9;
  Edit10 = ui_->Edit10;
  Label9 = ui_->Label9;
  Label10 = ui_->Label10;
  Label11 = ui_->Label11;
  Label12 = ui_->Label12;
  Edit11 = ui_->Edit11;
  Label13 = ui_->Label13;
  Label14 = ui_->Label14;
  Label15 = ui_->Label15;
  Label16 = ui_->Label16;
  Label17 = ui_->Label17;
  Label18 = ui_->Label18;
  Label19 = ui_->Label19;
  Label20 = ui_->Label20;
  Label21 = ui_->Label21;
  Loaded();
  // Attached last, after the designed texts are in place: building the window runs nothing.
  Edit1->OnChange = [this](QObject* sender) { Edit1Change(sender); };
  Edit2->OnChange = [this](QObject* sender) { Edit2Change(sender); };
}

TForm1::~TForm1() = default;

void TForm1::Edit1Change(QObject* /*Sender*/) {
  vcl::checkStack(kHandlerLocals);
  recalculate();
}

void TForm1::Edit2Change(QObject* /*Sender*/) {
  vcl::checkStack(kHandlerLocals);
  recalculate();
}

void TForm1::recalculate() {
  const calc::Recalculation result = calc::recalculate(
      Edit1->Text().toStdString(), Edit2->Text().toStdString(), decimalSeparator_);
  ResultEdits fields(*this);
  calc::apply(result, fields);
}
