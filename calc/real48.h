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
#if FACTORS_SOFT_EXTENDED
  // The software type is built from its fields directly.
  return Extended::fromBits(
      static_cast<std::uint16_t>(((w >> 47) & 1) << 15 |
                                 (e + detail::kExtendedBias - detail::kExponentBias)),
      std::uint64_t{1} << 63 | ((w >> 8) & detail::kFractionMask) << 24);
#endif
  std::int64_t significand =
      static_cast<std::int64_t>(((w >> 8) & detail::kFractionMask) | (detail::kFractionMask + 1));
  if ((w >> 47) & 1) significand = -significand;
  return static_cast<Extended>(significand) * detail::kLoadScale[e];
}

namespace detail {

// The store's rounding on the fields of an extended value: the exponent byte e and the 40-bit
// significand top with its leading bit, both 0 for a magnitude below 2^-128. Inlined whole,
// so that RunError::kOverflow reports the return address of the function the store runs in.
struct Rounded {
  int e;
  std::uint64_t top;
};
[[gnu::always_inline]] inline Rounded roundForStore(std::uint16_t signExp, std::uint64_t m) {
  int e = (signExp & 0x7FFF) - (kExtendedBias - kExponentBias);
  if (e <= 0) [[unlikely]]
    return {0, 0};
  std::uint64_t top = (m >> 24) + ((m >> 23) & 1);  // 40 bits, rounded
  if (top >> 40) [[unlikely]] {                     // carry out: 1.000... one binade up
    top >>= 1;
    ++e;
  }
  if (e >= 256) [[unlikely]]
    raiseRunError(RunError::kOverflow, CALC_CALLER_ADDRESS());
  return {e, top};
}

}  // namespace detail

// Store to six-byte real: magnitudes below 2^-128 (tested before rounding) become zero; the 64-bit
// significand is cut to 40 bits and rounded up when the next bit is set (ties away from zero);
// magnitudes that then reach 2^127, infinities and NaNs raise RunError::kOverflow. Yields the six
// bytes as the low 48 bits of a word.
inline std::uint64_t storeBits(Extended x) {
#if FACTORS_SOFT_EXTENDED
  const std::uint64_t m = x.significand();
  const std::uint16_t signExp = x.signExponent();
#else
  static_assert(sizeof(Extended) >= 10);
  unsigned char raw[sizeof(Extended)];
  std::memcpy(raw, &x, sizeof raw);
  std::uint64_t m;
  std::uint16_t signExp;
  std::memcpy(&m, raw, 8);
  std::memcpy(&signExp, raw + 8, 2);
#endif

  const detail::Rounded r = detail::roundForStore(signExp, m);
  if (r.e == 0) return 0;
  return static_cast<std::uint64_t>(r.e) | (r.top & detail::kFractionMask) << 8 |
         static_cast<std::uint64_t>(signExp >> 15) << 47;
}

namespace detail {

// A binade of the loop's store, the magnitudes [low, high) = [2^k, 2^(k+1)) for k from -128 to 125,
// and the constants that round its values to 40 and to 41 bits. All are exact as doubles, so the
// x87 code below takes them as memory operands, which cost none of its eight registers. The empty
// binade (all zero) holds no value.
struct StoreBinade {
  double magic = 0;    // 1.5 x 2^(k+24): x + magic has its last bit at 2^(k-39)
  double magic41 = 0;  // 1.5 x 2^(k+23): one bit finer
  double low = 0;
  double high = 0;
};

// load(store(x)) into hi, and true, where two additions give it: x in the binade b and not halfway
// between two six-byte reals. False otherwise, hi then undefined.
//
// Adding 1.5 x 2^(k+24) to an x of the binade 2^k gives a sum whose last bit is the last of x's 40
// bits, so the addition rounds x to 40 bits (to nearest) and subtracting the constant again is
// exact. That is the store's rounding except where x lies exactly halfway (the store rounds away
// from zero); x is halfway when its 41-bit rounding is x itself but its 40-bit one is not. In the
// binades of 2^-128 to 2^126 the store neither flushes nor overflows.
template <class T>
inline bool roundInBinade(T x, T& hi, const StoreBinade& b) {
  hi = (x + T(b.magic)) - T(b.magic);
  const T head41 = (x + T(b.magic41)) - T(b.magic41);
  const T magnitude = x < 0 ? -x : x;
  return magnitude >= T(b.low) && magnitude < T(b.high) && (head41 != x || hi == x);
}

#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
// The same operations on the x87 register stack in one block. The compiler's own code for them
// keeps x and the loop's values in memory, and that trip lies on the compounding loop's critical
// path (it cost as much as the loop's arithmetic). Clang refuses the clobbers that reserve the
// block's room on the stack, so it compiles the portable form.
inline bool roundInBinade(long double x, long double& hi, const StoreBinade& b) {
  unsigned char ok, t;
  asm("fld %%st(0)\n\t"
      "faddl %[magic]\n\t"
      "fsubl %[magic]\n\t"  // hi, x
      "fld %%st(1)\n\t"
      "faddl %[magic41]\n\t"
      "fsubl %[magic41]\n\t"       // head41, hi, x
      "fucomip %%st(2), %%st\n\t"  // head41 != x
      "setne %b[ok]\n\t"
      "fucomi %%st(1), %%st\n\t"  // or hi == x
      "sete %b[t]\n\t"
      "orb %b[t], %b[ok]\n\t"
      "fxch %%st(1)\n\t"
      "fabs\n\t"  // |x|, hi
      "fldl %[high]\n\t"
      "fcomip %%st(1), %%st\n\t"  // and |x| < high (false for a NaN)
      "seta %b[t]\n\t"
      "andb %b[t], %b[ok]\n\t"
      "fldl %[low]\n\t"
      "fcomip %%st(1), %%st\n\t"  // and low <= |x|
      "setbe %b[t]\n\t"
      "andb %b[t], %b[ok]\n\t"
      "fstp %%st(0)\n\t"  // hi
      : "=t"(hi), [ok] "=&q"(ok), [t] "=&q"(t)
      : "0"(x), [magic] "m"(b.magic), [magic41] "m"(b.magic41), [high] "m"(b.high), [low] "m"(b.low)
      // Two registers of room for the block's own values.
      : "cc", "st(7)", "st(6)");
  return ok;
}
#endif

}  // namespace detail

// load(store(x)) for the compounding loop, which keeps its values in Extended: each result there
// lies in the binade of the one before it nearly always, and within a binade the store is two
// additions (see roundInBinade). The store remembers the binade of its last result; a value outside
// it, or halfway, or one the store flushes or overflows on, takes the store itself. The value then
// never travels through memory into integer registers and back, except in those cases.
class StoreLoad {
 public:
  Extended operator()(Extended x) {
#if FACTORS_SOFT_EXTENDED
    // The software type's fields are at hand: the store's rounding runs on them directly, without
    // the six bytes between.
    const detail::Rounded r = detail::roundForStore(x.signExponent(), x.significand());
    if (r.e == 0) [[unlikely]]
      return 0;
    return Extended::fromBits(
        static_cast<std::uint16_t>((x.signExponent() & 0x8000) |
                                   (r.e + detail::kExtendedBias - detail::kExponentBias)),
        std::uint64_t{1} << 63 | (r.top & detail::kFractionMask) << 24);
#endif
    Extended hi;
    if (detail::roundInBinade(x, hi, binade_)) [[likely]]
      return hi;
    return storeRare(x);
  }

 private:
  // Out of line, so that the loop keeps its values in registers.
  [[gnu::cold, gnu::noinline]] Extended storeRare(Extended x);

  detail::StoreBinade binade_;  // empty at first
};

inline Extended load(Real48 r) { return loadBits(r.bits()); }
inline Real48 store(Extended x) { return Real48::fromBits(storeBits(x)); }

// The six-byte reals in the order of their values, as consecutive integers: zero is 0, the
// smallest positive value 1, and a negative value the negative of its magnitude's key. Every
// integer from -kMaxOrderKey to kMaxOrderKey is the key of one six-byte real, so a search on keys
// runs over exactly the values a six-byte real can take, and key + 1 is the next one up.
//
//   orderKey(Real48{})                    -> 0
//   realOfOrderKey(orderKey(r) + 1)       -> the six-byte real next above r
//   realOfOrderKey(kMaxOrderKey)          -> the largest, (2 - 2^-39) x 2^126
inline constexpr std::int64_t kMaxOrderKey = std::int64_t{255} << detail::kFractionBits;

constexpr std::int64_t orderKey(Real48 r) {
  const std::uint64_t w = r.bits();
  const std::uint64_t e = w & 0xFF;
  if (e == 0) return 0;
  const auto magnitude = static_cast<std::int64_t>(((e - 1) << detail::kFractionBits) |
                                                   ((w >> 8) & detail::kFractionMask)) +
                         1;
  return (w >> 47) & 1 ? -magnitude : magnitude;
}

// The six-byte real of a key from -kMaxOrderKey to kMaxOrderKey.
constexpr Real48 realOfOrderKey(std::int64_t key) {
  if (key == 0) return Real48{};
  const auto magnitude = static_cast<std::uint64_t>(key < 0 ? -key : key) - 1;
  const std::uint64_t e = (magnitude >> detail::kFractionBits) + 1;
  return Real48::fromBits(e | (magnitude & detail::kFractionMask) << 8 |
                          (key < 0 ? std::uint64_t{1} << 47 : 0));
}

}  // namespace calc
