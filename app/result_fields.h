// The result fields of the main window, as the recalculation's result is written into them:
//
//   app::apply(calc::recalculate("10", "10", "."), fields);   // F/P's text, then its tooltip, ...
#pragma once

#include <string>

#include "calc/factors.h"
#include "calc/recalc.h"

namespace app {

// The nine result fields of a window, addressed by factor.
class ResultFields {
 public:
  virtual ~ResultFields() = default;
  // Writing the text that a field already shows leaves the field, and the selection in it, alone.
  virtual void setText(calc::Factor f, const std::string& text) = 0;
  virtual void setHint(calc::Factor f, const std::string& hint) = 0;
};

// Writes r into the fields, factor by factor in Factor order: the text, then the tooltip.
void apply(const calc::Recalculation& r, ResultFields& fields);

}  // namespace app
