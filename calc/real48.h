// The six-byte real: the storage format of every number the calculator keeps.
//
// Byte 0 is the exponent biased by 129 (0 means zero); bytes 1..5 hold a 39-bit fraction under a
// hidden leading 1, least significant byte first; bit 7 of byte 5 is the sign. The range is 2^-128
// to (2 - 2^-39) x 2^126, about 1.7 x 10^38, with 40 significant bits.
//
//   store(1.0L)  -> 81 00 00 00 00 00
//   store(-10.0L) -> 84 00 00 00 00 a0
//   load(store(x)) is x rounded to 40 bits, ties away from zero; tiny values become zero.
//
// No arithmetic runs in this format: values are loaded into Extended, worked on there and stored
// back, and the store is the one place where a value is rounded.
#pragma once

#include <array>
#include <cstdint>
#include <bit>
#include <cstring>
#include <type_traits>

#include "calc/errors.h"
#include "calc/extended.h"

namespace calc {

class Real48 {
 public:
  using Bytes = std::array<std::uint8_t, 6>;

  constexpr Real48() = default;  // zero, six zero bytes

  static constexpr Real48 fromBytes(const Bytes& bytes) {
    Real48 r;
    r.b_ = bytes;
    return r;
  }
  constexpr const Bytes& bytes() const { return b_; }

  // The six bytes as the low 48 bits of a word, byte 0 lowest.
  constexpr std::uint64_t bits() const {
    std::uint64_t w = 0;
    if (std::is_constant_evaluated()) {
      for (int k = 5; k >= 0; --k) w = (w << 8) | b_[k];
    } else {
      std::memcpy(&w, b_.data(), 6);
    }
    return w;
  }
  static constexpr Real48 fromBits(std::uint64_t w) {
    Real48 r;
    if (std::is_constant_evaluated()) {
      for (int k = 0; k < 6; ++k) r.b_[k] = static_cast<std::uint8_t>(w >> (8 * k));
    } else {
      std::memcpy(r.b_.data(), &w, 6);
    }
    return r;
  }

  constexpr bool isZero() const { return b_[0] == 0; }

  friend constexpr bool operator==(const Real48&, const Real48&) = default;

 private:
  Bytes b_{};
};

static_assert(sizeof(Real48) == 6);
static_assert(std::endian::native == std::endian::little);

// One: exponent 129, zero fraction. Written directly wherever a value is set to one.
inline constexpr Real48 kReal48One = Real48::fromBytes({0x81, 0, 0, 0, 0, 0});

namespace detail {

inline constexpr int kFractionBits = 39;
inline constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;
inline constexpr int kExponentBias = 129;
inline constexpr int kExtendedBias = 16383;

// kLoadScale[e] = 2^(e - 129 - 39): turns the 40-bit significand, read as an integer, into the
// value of a six-byte real with exponent byte e. Every entry is exact in Extended.
inline constexpr std::array<Extended, 256> kLoadScale = [] {
  std::array<Extended, 256> t{};
  for (int e = 0; e < 256; ++e) {
    Extended p = 1;
    for (int k = e - kExponentBias - kFractionBits; k > 0; --k) p *= 2;
    for (int k = e - kExponentBias - kFractionBits; k < 0; ++k) p /= 2;
    t[e] = p;
  }
  return t;
}();

}  // namespace detail

// Load from six-byte real: exact, never fails. Built from an integer conversion and an exact
// power-of-two scaling, so that the value never passes through memory in a form the processor
// cannot forward. Works on the six bytes held as the low 48 bits of a word.
inline Extended loadBits(std::uint64_t w) {
  const unsigned e = w & 0xFF;
  if (e == 0) return 0;
#if FACTORS_SOFT_EXTENDED
  // The software type is built from its fields directly.
  return Extended::fromBits(
      static_cast<std::uint16_t>((w >> 47) << 15 |
                                 (e + detail::kExtendedBias - detail::kExponentBias)),
      std::uint64_t{1} << 63 | ((w >> 8) & detail::kFractionMask) << 24);
#endif
  std::int64_t significand =
      static_cast<std::int64_t>(((w >> 8) & detail::kFractionMask) | (detail::kFractionMask + 1));
  if ((w >> 47) & 1) significand = -significand;
  return static_cast<Extended>(significand) * detail::kLoadScale[e];
}

// Store to six-byte real: magnitudes below 2^-128 (tested before rounding) become zero; the 64-bit
// significand is cut to 40 bits and rounded up when the next bit is set (ties away from zero);
// magnitudes that then reach 2^127, infinities and NaNs raise run-time error 8. Yields the six
// bytes as the low 48 bits of a word.
inline std::uint64_t storeBits(Extended x) {
  static_assert(sizeof(Extended) >= 10);
  unsigned char raw[sizeof(Extended)];
  std::memcpy(raw, &x, sizeof raw);
  std::uint64_t m;
  std::uint16_t signExp;
  std::memcpy(&m, raw, 8);
  std::memcpy(&signExp, raw + 8, 2);

  int e = (signExp & 0x7FFF) - (detail::kExtendedBias - detail::kExponentBias);
  if (e <= 0) return 0;
  std::uint64_t top = (m >> 24) + ((m >> 23) & 1);  // 40 bits, rounded
  if (top >> 40) {                                   // carry out: 1.000... one binade up
    top >>= 1;
    ++e;
  }
  if (e >= 256) [[unlikely]] raiseRunError(8, __builtin_return_address(0));
  return static_cast<std::uint64_t>(e) | (top & detail::kFractionMask) << 8 |
         static_cast<std::uint64_t>(signExp >> 15) << 47;
}

namespace detail {
// The cases the split cannot take, out of line so that the loop keeps its values in registers.
[[gnu::cold, gnu::noinline]] Extended storeValueRare(Extended x);
}  // namespace detail

// load(store(x)): the compounding loop's store, which keeps its values in Extended.
//
// Veltkamp's split with 2^24 + 1 gives x rounded to nearest on 64 - 24 = 40 bits in three
// floating-point operations, and x - hi is then exact. That rounding is the store's own except
// where x lies halfway between two six-byte reals (the store rounds away from zero) and outside
// the binades where the store neither flushes nor overflows; both are told apart by comparisons,
// so that the value never travels through memory into integer registers and back, which would
// cost more than the arithmetic of the loop itself.
inline Extended storeValue(Extended x) {
#if FACTORS_SOFT_EXTENDED
  // The software type's fields are at hand, so the store itself is the cheapest way.
  return loadBits(storeBits(x));
#endif
  constexpr Extended kSplitter = 16777217.0L;
  constexpr Extended kSmallest = 0x1p-128L;  // below this the store gives zero
  constexpr Extended kTooLarge = 0x1p126L;   // from here the rounding may carry into overflow
  const Extended g = kSplitter * x;
  const Extended hi = g + (x - g);
  const Extended lo = x - hi;
  // Halfway when the neighbour on the far side of x is itself a 40-bit value.
  const Extended other = x + lo;
  const Extended g2 = kSplitter * other;
  const Extended magnitude = fabs(x);
  if (magnitude >= kSmallest && magnitude < kTooLarge && (lo == 0 || g2 + (other - g2) != other))
      [[likely]] {
    return hi;
  }
  return detail::storeValueRare(x);
}

inline Extended load(Real48 r) { return loadBits(r.bits()); }
inline Real48 store(Extended x) { return Real48::fromBits(storeBits(x)); }

}  // namespace calc
