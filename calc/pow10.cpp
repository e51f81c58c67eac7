// The power-of-ten scaling: its two tables and the order of its multiplications.
#include "calc/pow10.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace calc {
namespace {

// 10^0 to 10^7, each exact.
constexpr std::array<std::int32_t, 8> kSmallPowers = {1,     10,     100,     1000,
                                                      10000, 100000, 1000000, 10000000};

// Entry k is 10^(8 x 2^k). The compiler converts each literal to the extended value nearest the
// exact power; the first two are exact.
constexpr std::array<Extended, 10> kLargePowers = {1e8L,   1e16L,  1e32L,   1e64L,   1e128L,
                                                   1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};
constexpr int kLargestPower = 4096;

}  // namespace

Extended scalePow10(Extended v, int n) {
  if (n > kMaxPow10) n = kMaxPow10;
  if (n < -kMaxPow10) n = -kMaxPow10;
  if (n > kLargestPower) {
    v = v * kLargePowers.back();
    n -= kLargestPower;
  } else if (n < -kLargestPower) {
    v = divide(v, kLargePowers.back());
    n += kLargestPower;
  }
  if (n == 0) return v;

  const unsigned m = static_cast<unsigned>(n < 0 ? -n : n);
  Extended power = static_cast<Extended>(kSmallPowers[m % 8]);
  unsigned bits = m / 8;
  for (std::size_t k = 0; bits != 0; ++k, bits >>= 1) {
    if (bits & 1) power = power * kLargePowers[k];
  }
  return n > 0 ? v * power : divide(v, power);
}

}  // namespace calc
