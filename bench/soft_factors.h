// The factor computation on a copy of the core built on the software extended type, for measuring
// it beside the hardware's in one run. Declared without the core's headers, whose namespace the
// copy renames.
#pragma once

#include <cstdint>

namespace bench_soft {

// computeFactors(n, 0.001 %) on the software type; the first factor's six bytes.
std::uint64_t computeFactors(std::int16_t n);

}  // namespace bench_soft
