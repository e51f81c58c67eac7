// Writing a recalculation's result into a window's result fields.
#include "result_fields.h"

#include <cstddef>

namespace app {

void apply(const calc::Recalculation& r, ResultFields& fields) {
  for (std::size_t k = 0; k < calc::kFactorCount; ++k) {
    const auto f = static_cast<calc::Factor>(k);
    fields.setText(f, r.texts[k]);
    fields.setHint(f, r.hints[k]);
  }
}

}  // namespace app
