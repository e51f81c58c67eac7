// Built with the core's namespace renamed, against the copy of the core on the software type.
#include "bench/soft_factors.h"

#include "calc/factors.h"

namespace bench_soft {

std::uint64_t computeFactors(std::int16_t n) {
  static const calc::Real48 rate = calc::store(0.001L);
  return calc::computeFactors(n, rate)[calc::Factor::kFP].bits();
}

}  // namespace bench_soft
