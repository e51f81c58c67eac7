#include "calc/real48.h"

namespace calc::detail {

Extended storeValueRare(Extended x) { return loadBits(storeBits(x)); }

}  // namespace calc::detail
