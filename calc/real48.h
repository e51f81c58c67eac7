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
#include <bit>
#include <cstdint>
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
  if (top >> 40) {                                  // carry out: 1.000... one binade up
    top >>= 1;
    ++e;
  }
  if (e >= 256) [[unlikely]]
    raiseRunError(8, __builtin_return_address(0));
  return static_cast<std::uint64_t>(e) | (top & detail::kFractionMask) << 8 |
         static_cast<std::uint64_t>(signExp >> 15) << 47;
}

namespace detail {

// The cases the fast store cannot take, out of line so that the loop keeps its values in registers.
[[gnu::cold, gnu::noinline]] Extended storeValueRare(Extended x);

// The constants of the fast store. Each is exact as a double, so the x87 code below can take them
// as memory operands, which cost no register of its eight.
inline constexpr double kSplitter40 = 16777217.0;   // 2^24 + 1: splits off a 40-bit head
inline constexpr double kSplitter41 = 8388609.0;    // 2^23 + 1: splits off a 41-bit head
inline constexpr double kStoreSmallest = 0x1p-128;  // below this the store gives zero
inline constexpr double kStoreTooLarge = 0x1p126;   // from here the rounding may carry to overflow

// load(store(x)) into hi, and true, where the arithmetic alone gives it: x in [2^-128, 2^126) in
// magnitude and not halfway between two six-byte reals. False otherwise, hi then undefined.
//
// Veltkamp's split with 2^24 + 1 rounds x to nearest on 64 - 24 = 40 bits in three operations.
// That is the store's rounding except where x lies exactly halfway (the store rounds away from
// zero); x is halfway when its 41-bit head is x itself but its 40-bit one is not.
template <class T>
inline bool storeValueFast(T x, T& hi) {
  const T g = T(kSplitter40) * x;
  hi = g + (x - g);
  const T g41 = T(kSplitter41) * x;
  const T head41 = g41 + (x - g41);
  const T magnitude = x < 0 ? -x : x;
  return magnitude >= T(kStoreSmallest) && magnitude < T(kStoreTooLarge) &&
         (head41 != x || hi == x);
}

#if defined(__x86_64__) || defined(__i386__)
// The same operations on the x87 register stack in one block. The compiler's own code for them
// keeps x and the loop's values in memory, and that trip lies on the compounding loop's critical
// path (it cost as much as the loop's arithmetic).
inline bool storeValueFast(long double x, long double& hi) {
  unsigned char ok, t;
  asm("fld %%st(0)\n\t"
      "fmull %[s40]\n\t"  // g, x
      "fld %%st(1)\n\t"
      "fsub %%st(1), %%st\n\t"
      "faddp\n\t"  // hi = g + (x - g), x
      "fld %%st(1)\n\t"
      "fmull %[s41]\n\t"
      "fld %%st(2)\n\t"
      "fsub %%st(1), %%st\n\t"
      "faddp\n\t"                  // head41, hi, x
      "fucomip %%st(2), %%st\n\t"  // head41 != x
      "setne %b[ok]\n\t"
      "fucomi %%st(1), %%st\n\t"  // or hi == x
      "sete %b[t]\n\t"
      "orb %b[t], %b[ok]\n\t"
      "fxch %%st(1)\n\t"
      "fabs\n\t"  // |x|, hi
      "fldl %[large]\n\t"
      "fcomip %%st(1), %%st\n\t"  // and |x| < 2^126 (false for a NaN)
      "seta %b[t]\n\t"
      "andb %b[t], %b[ok]\n\t"
      "fldl %[small]\n\t"
      "fcomip %%st(1), %%st\n\t"  // and 2^-128 <= |x|
      "setbe %b[t]\n\t"
      "andb %b[t], %b[ok]\n\t"
      "fstp %%st(0)\n\t"  // hi
      : "=t"(hi), [ok] "=&q"(ok), [t] "=&q"(t)
      : "0"(x), [s40] "m"(kSplitter40), [s41] "m"(kSplitter41), [large] "m"(kStoreTooLarge),
        [small] "m"(kStoreSmallest)
      // Three registers of room for the block's own values.
      : "cc", "st(7)", "st(6)", "st(5)");
  return ok;
}
#endif

}  // namespace detail

// load(store(x)): the compounding loop's store, which keeps its values in Extended. The value
// never travels through memory into integer registers and back, except in the rare cases.
inline Extended storeValue(Extended x) {
  Extended hi;
  if (detail::storeValueFast(x, hi)) [[likely]]
    return hi;
  return detail::storeValueRare(x);
}

inline Extended load(Real48 r) { return loadBits(r.bits()); }
inline Real48 store(Extended x) { return Real48::fromBits(storeBits(x)); }

}  // namespace calc
