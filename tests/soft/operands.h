// Operands for holding the software extended type to the x87: every class of value, drawn so that
// results land on the edges where rounding, underflow and overflow decide.
#pragma once

#include <cstdint>
#include <random>
#include <utility>

#include "calc/soft_extended.h"

namespace soft_test {

using calc::SoftExtended;

inline constexpr int kBias = 16383;

// (-1)^negative x significand x 2^(exponent - 63) for a significand with its top bit set; below the
// normal range the significand is shifted into a denormal (bits lost), above it the largest finite.
inline SoftExtended make(bool negative, int exponent, std::uint64_t significand) {
  const std::uint16_t sign = negative ? 0x8000 : 0;
  int biased = exponent + kBias;
  if (biased >= 0x7FFF) return SoftExtended::fromBits(sign | 0x7FFE, ~std::uint64_t{0});
  if (biased <= 0) {
    const int shift = 1 - biased;
    return SoftExtended::fromBits(sign, shift >= 64 ? 0 : significand >> shift);
  }
  return SoftExtended::fromBits(static_cast<std::uint16_t>(sign | biased), significand);
}

class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t bits() { return rng_(); }
  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool coin() { return (rng_() & 1) != 0; }

  // A significand with its top bit set: random, or with only its top 33 bits random (products of
  // two such land on ties at the 64th bit and one unit either side of them), or near all ones.
  std::uint64_t significand() {
    const std::uint64_t top = std::uint64_t{1} << 63;
    switch (uniform(0, 5)) {
      case 0:
        return top | (bits() & ~(~std::uint64_t{0} >> 33));
      case 1:
        return ~std::uint64_t{0} - (bits() & 0xFF);
      case 2:
        return top | (bits() & 0xFF);
      default:
        return top | bits();
    }
  }

  // One operand of any class.
  SoftExtended any() {
    const bool negative = coin();
    const std::uint16_t sign = negative ? 0x8000 : 0;
    const int pick = uniform(0, 99);
    if (pick < 5) return SoftExtended::fromBits(sign, 0);  // zero
    if (pick < 12) {  // denormal, from the smallest to the largest
      const std::uint64_t m = bits() >> uniform(1, 63);
      return SoftExtended::fromBits(sign, m == 0 ? 1 : m);
    }
    if (pick < 16) return SoftExtended::fromBits(sign | 1, significand());       // smallest normals
    if (pick < 20) return SoftExtended::fromBits(sign | 0x7FFE, significand());  // largest normals
    if (pick < 23) return SoftExtended::fromBits(sign | 0x7FFF, std::uint64_t{1} << 63);  // inf
    if (pick < 26) {  // quiet NaN, the default one among them
      const std::uint64_t payload = coin() ? 0 : bits() >> 2;
      return SoftExtended::fromBits(sign | 0x7FFF, (std::uint64_t{3} << 62) | payload);
    }
    if (pick < 28) {  // signalling NaN
      const std::uint64_t payload = (bits() >> 2) | 1;
      return SoftExtended::fromBits(sign | 0x7FFF, (std::uint64_t{1} << 63) | payload);
    }
    if (pick < 29) return SoftExtended::fromBits(sign, significand());  // pseudo-denormal
    if (pick < 30) {  // unnormal or pseudo-infinity: not a valid operand
      const std::uint16_t e = coin() ? 0x7FFF : static_cast<std::uint16_t>(uniform(1, 0x7FFE));
      return SoftExtended::fromBits(sign | e, bits() >> 1);
    }
    if (pick < 60) return make(negative, uniform(-70, 70), significand());  // everyday magnitudes
    return make(negative, uniform(1 - kBias, kBias), significand());        // any normal
  }

  // A pair for an operation: independent operands, or a second one placed against the first so
  // that the result is a tie at the 64th bit, one unit either side of it, a cancellation, or lands
  // at the edge of overflow or underflow.
  std::pair<SoftExtended, SoftExtended> pair(char op) {
    const SoftExtended a = any();
    if (uniform(0, 9) < 3 || !isFiniteNonzero(a)) return {a, any()};
    const bool negative = coin();
    const int ea = exponentOf(a);
    switch (op) {
      case '+':
      case '-': {
        switch (uniform(0, 3)) {
          case 0: {  // half a unit of a's last place, or one unit of the next place either side
            const int k = uniform(0, 2);
            const std::uint64_t half = std::uint64_t{1} << 63;
            const std::uint64_t m = k == 0 ? half : (k == 1 ? half + 1 : ~std::uint64_t{0});
            return {a, make(negative, ea - 64 - (k == 2 ? 1 : 0), m)};
          }
          case 1:  // nearly equal: cancellation
            return {a, SoftExtended::fromBits(a.signExponent() ^ (negative ? 0x8000 : 0),
                                              a.significand() ^ (bits() & 0xFFFF))};
          case 2:
            return {a, make(negative, ea - uniform(0, 130), significand())};
          default:
            return {a, make(negative, ea + uniform(-3, 3), significand())};
        }
      }
      case '*': {
        const int target = edge();
        return {a, make(negative, target - ea + uniform(-2, 2), significand())};
      }
      default: {  // '/'
        if (coin()) {
          // a = b x c rounded: a / b is c or a neighbour, within a rounding of a tie.
          const SoftExtended b = make(negative, uniform(-70, 70), significand());
          const SoftExtended c = make(coin(), uniform(-70, 70), significand());
          return {b * c, b};
        }
        const int target = edge();
        return {a, make(negative, ea - target + uniform(-2, 2), significand())};
      }
    }
  }

 private:
  static bool isFiniteNonzero(SoftExtended x) {
    const int e = x.signExponent() & 0x7FFF;
    return e != 0 && e != 0x7FFF && (x.significand() >> 63) != 0;
  }
  static int exponentOf(SoftExtended x) { return (x.signExponent() & 0x7FFF) - kBias; }

  // The exponent of a result at an edge of the range, or anywhere in it.
  int edge() {
    switch (uniform(0, 5)) {
      case 0:
        return kBias;  // overflow
      case 1:
        return 1 - kBias;  // the smallest normal
      case 2:
        return 1 - kBias - 63;  // the smallest denormal
      case 3:
        return 1 - kBias - uniform(1, 62);
      case 4:
        return 1 - kBias - 64;  // below every denormal
      default:
        return uniform(-200, 200);
    }
  }

  std::mt19937_64 rng_;
};

}  // namespace soft_test
