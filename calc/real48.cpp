// The six-byte real's out-of-line part: the loop's store outside its current binade.
#include "calc/real48.h"

#include <bit>

namespace calc {
namespace {

// 2^k as a double, for k from -1022 to 1023, made from its bits (a library call costs more than the
// rest of the rare store).
double powerOfTwo(int k) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

}  // namespace

Extended StoreLoad::storeRare(Extended x) {
  // A loop whose values grow or shrink crosses into the binade next to the last one: that one is
  // tried first, without the trip of x through memory.
  if (binade_.high != 0) {
    const double f = (x < 0 ? -x : x) >= Extended(binade_.high) ? 2.0 : 0.5;
    const detail::StoreBinade next{binade_.magic * f, binade_.magic41 * f, binade_.low * f,
                                   binade_.high * f};
    Extended hi;
    if (next.low >= 0x1p-128 && next.high <= 0x1p126 && detail::roundInBinade(x, hi, next)) {
      binade_ = next;
      return hi;
    }
  }
  const std::uint64_t bits = storeBits(x);
  // The binade of the result: its exponent byte e gives [2^(e-129), 2^(e-128)). Zero and the top
  // binade, whose rounding may carry into overflow, have none.
  const int k = static_cast<int>(bits & 0xFF) - detail::kExponentBias;
  if (bits == 0 || k > 125) {
    binade_ = {};
  } else {
    binade_ = {powerOfTwo(k + 24) * 1.5, powerOfTwo(k + 23) * 1.5, powerOfTwo(k),
               powerOfTwo(k + 1)};
  }
  return loadBits(bits);
}

}  // namespace calc
