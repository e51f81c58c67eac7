// The main window's behaviour: building it from its description and the change handlers that
// run the recalculation into the result fields.
#include "Unit1.h"

#include "calc/factors.h"
#include "calc/recalc.h"
#include "result_fields.h"
#include "vcl/stack_check.h"

TForm1* Form1 = nullptr;

namespace {

// The result fields as the recalculation sees them: Edit3 to Edit11 in factor order.
class ResultEdits final : public app::ResultFields {
 public:
  explicit ResultEdits(const TForm1& form) : edits_(form.resultEdits()) {}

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

TForm1::TForm1(std::string decimalSeparator) : decimalSeparator_(std::move(decimalSeparator)) {
  setupUi(this);
  Loaded();
  // Attached last, after the designed texts are in place: building the window runs nothing.
  Edit1->OnChange = [this](QObject* sender) { Edit1Change(sender); };
  Edit2->OnChange = [this](QObject* sender) { Edit2Change(sender); };
}

std::array<vcl::TEdit*, calc::kFactorCount> TForm1::resultEdits() const {
  return {Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11};
}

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
  app::apply(result, fields);
}
