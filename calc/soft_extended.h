// The x87 80-bit extended format in software, for targets whose long double is another format and
// for x86 builds that ask for it.
//
//   SoftExtended(1) / 3     -> 0x3FFD AAAAAAAAAAAAAAAB, and the precision flag is raised
//   SoftExtended(1) / 0     -> +infinity, and the zero-divide flag is raised
//
// Every operation gives the x87's result and status flags bit for bit in its default control word
// (64-bit significand, round to nearest with ties to even, every exception masked): gradual
// underflow, infinities, the x87's NaN propagation and its default NaN (the "real indefinite") on
// an invalid operation. The memory layout is the x87's: the significand with its explicit integer
// bit in the low eight bytes, then sign and 15-bit exponent.
//
// The flags are sticky, like the x87 status word, and belong to the calling thread.
#pragma once

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace calc {

// The exception flags, at the bits the x87 status word gives them.
inline constexpr unsigned kFlagInvalid = 0x01;
inline constexpr unsigned kFlagDenormal = 0x02;
inline constexpr unsigned kFlagZeroDivide = 0x04;
inline constexpr unsigned kFlagOverflow = 0x08;
inline constexpr unsigned kFlagUnderflow = 0x10;
inline constexpr unsigned kFlagPrecision = 0x20;
inline constexpr unsigned kAllFlags = 0x3F;

namespace soft_detail {
// The calling thread's flags: one word per thread, as the x87 keeps one status word per thread.
inline thread_local unsigned threadFlags = 0;

// The reciprocal of the last divisor significand the thread divided by: a divide step divides by
// the same value many times over, and with its reciprocal a quotient takes two multiplications
// instead of a hardware divide (the 2-by-1 division of Moeller and Granlund).
inline thread_local std::uint64_t cachedDivisor = 0;
inline thread_local std::uint64_t cachedReciprocal = 0;

// n / d and n % d for a d with its top bit set and a quotient below 2^64.
inline void divideBySignificand(unsigned __int128 n, std::uint64_t d, std::uint64_t& q,
                                std::uint64_t& r) {
  if (d != cachedDivisor) {
    // floor((2^128 - 1) / d) - 2^64, which fits in 64 bits.
    const unsigned __int128 all = ~static_cast<unsigned __int128>(0);
    cachedReciprocal = static_cast<std::uint64_t>(all / d);
    cachedDivisor = d;
  }
  const auto n1 = static_cast<std::uint64_t>(n >> 64);
  const auto n0 = static_cast<std::uint64_t>(n);
  unsigned __int128 estimate = static_cast<unsigned __int128>(cachedReciprocal) * n1;
  estimate += static_cast<unsigned __int128>(n1 + 1) << 64 | n0;
  std::uint64_t q1 = static_cast<std::uint64_t>(estimate >> 64);
  const auto q0 = static_cast<std::uint64_t>(estimate);
  std::uint64_t rest = n0 - q1 * d;
  // This correction depends on the operands' low bits: a mask, not a branch that mispredicts.
  const std::uint64_t high = 0 - static_cast<std::uint64_t>(rest > q0);
  q1 += high;
  rest += d & high;
  if (rest >= d) [[unlikely]] {
    ++q1;
    rest -= d;
  }
  q = q1;
  r = rest;
}
}  // namespace soft_detail

// The calling thread's sticky flags, and their replacement.
inline unsigned softFlags() { return soft_detail::threadFlags; }
inline void setSoftFlags(unsigned flags) { soft_detail::threadFlags = flags; }

class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0

  // Every integer converts exactly.
  template <std::integral T>
  constexpr SoftExtended(T v) {  // NOLINT: converts like the built-in types
    bool negative = false;
    std::uint64_t magnitude = static_cast<std::uint64_t>(v);
    if constexpr (std::is_signed_v<T>) {
      negative = v < 0;
      if (negative) magnitude = 0 - magnitude;
    }
    if (magnitude != 0) {
      const int shift = std::countl_zero(magnitude);
      m_ = magnitude << shift;
      se_ = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (kBias + 63 - shift));
    }
  }

  // A constant of the compiler's floating types: exact from an x87 long double or a double; a
  // wider long double is rounded to nearest, ties to even. No flag is raised.
  template <std::floating_point T>
  constexpr SoftExtended(T v)  // NOLINT: the constants of the core are written as literals
      : SoftExtended(fromLongDouble(static_cast<long double>(v))) {}

  static constexpr SoftExtended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
    SoftExtended x;
    x.se_ = signExponent;
    x.m_ = significand;
    return x;
  }
  constexpr std::uint16_t signExponent() const { return se_; }
  constexpr std::uint64_t significand() const { return m_; }

  // The value as the compiler's long double: exact unless long double is narrower.
  explicit operator long double() const;
  explicit operator double() const { return static_cast<double>(static_cast<long double>(*this)); }

  // Toward zero, as a conversion of the built-in types; the value must fit.
  template <std::integral T>
  explicit constexpr operator T() const {
    const int e = (se_ & 0x7FFF) - kBias;
    if (e < 0) return 0;
    const std::uint64_t magnitude = e >= 63 ? m_ : m_ >> (63 - e);
    return static_cast<T>((se_ & 0x8000) ? 0 - magnitude : magnitude);
  }

  friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
    return addOrSub(a, b, false);
  }
  friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
    return addOrSub(a, b, true);
  }
  friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b);
  constexpr SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  constexpr SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  constexpr SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  constexpr SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }
  // Sign changes are exact and raise nothing, as the x87's FCHS and FABS.
  constexpr SoftExtended operator-() const { return fromBits(se_ ^ 0x8000, m_); }
  constexpr SoftExtended operator+() const { return *this; }

  // == and != are quiet (invalid only for a signalling NaN), the order comparisons signal on
  // every NaN: the x87's FUCOMI and FCOMI, as compilers use them.
  friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
    return compare(a, b, false) == kEqual;
  }
  friend constexpr bool operator<(SoftExtended a, SoftExtended b) {
    return compare(a, b, true) == kLess;
  }
  friend constexpr bool operator>(SoftExtended a, SoftExtended b) {
    return compare(a, b, true) == kGreater;
  }
  friend constexpr bool operator<=(SoftExtended a, SoftExtended b) {
    const int c = compare(a, b, true);
    return c == kLess || c == kEqual;
  }
  friend constexpr bool operator>=(SoftExtended a, SoftExtended b) {
    const int c = compare(a, b, true);
    return c == kGreater || c == kEqual;
  }

  // The results of the x87's compare: less, equal, greater or unordered.
  static constexpr int kLess = -1, kEqual = 0, kGreater = 1, kUnordered = 2;
  static constexpr int compare(SoftExtended a, SoftExtended b, bool signaling);

  // The x87's FRNDINT: to an integer, ties to even.
  static constexpr SoftExtended roundToInteger(SoftExtended x);
  // The x87's FSCALE by an integer: x x 2^n, rounded once.
  static constexpr SoftExtended scale(SoftExtended x, int n);

  static constexpr int kBias = 16383;

 private:
  enum class Kind : std::uint8_t {
    kZero,
    kFinite,
    kInfinity,
    kQuietNaN,
    kSignalingNaN,
    kUnsupported
  };

  // An operand taken apart: a finite nonzero value is significand x 2^(exponent - 63) with the
  // significand's top bit set.
  struct Operand {
    Kind kind;
    bool negative;
    bool denormal;
    int exponent;
    std::uint64_t significand;
  };

  static constexpr Operand classify(SoftExtended x) {
    const int e = x.se_ & 0x7FFF;
    const bool negative = (x.se_ & 0x8000) != 0;
    const bool integerBit = (x.m_ >> 63) != 0;
    if (e == 0) {
      if (x.m_ == 0) return {Kind::kZero, negative, false, 0, 0};
      // A denormal, or a pseudo-denormal with its integer bit set: both have the exponent of the
      // smallest normal.
      const int shift = std::countl_zero(x.m_);
      return {Kind::kFinite, negative, true, 1 - kBias - shift, x.m_ << shift};
    }
    if (!integerBit) return {Kind::kUnsupported, negative, false, 0, 0};  // unnormal, pseudo-NaN
    if (e == 0x7FFF) {
      if ((x.m_ << 1) == 0) return {Kind::kInfinity, negative, false, 0, 0};
      return {(x.m_ >> 62) & 1 ? Kind::kQuietNaN : Kind::kSignalingNaN, negative, false, 0, 0};
    }
    return {Kind::kFinite, negative, false, e - kBias, x.m_};
  }

  static constexpr bool isNaNKind(Kind k) {
    return k == Kind::kQuietNaN || k == Kind::kSignalingNaN;
  }

  static constexpr void raise(unsigned flags) {
    if (!std::is_constant_evaluated() && flags != 0) soft_detail::threadFlags |= flags;
  }

  static constexpr SoftExtended defaultNaN() { return fromBits(0xFFFF, 0xC000000000000000); }
  static constexpr SoftExtended infinity(bool negative) {
    return fromBits(negative ? 0xFFFF : 0x7FFF, std::uint64_t{1} << 63);
  }
  static constexpr SoftExtended zero(bool negative) { return fromBits(negative ? 0x8000 : 0, 0); }
  static constexpr SoftExtended quiet(SoftExtended x) {
    return fromBits(x.se_, x.m_ | (std::uint64_t{1} << 62));
  }

  // The NaN or invalid result of an operation on a and b when either is a NaN or not a valid
  // operand; nothing when neither is.
  static constexpr std::optional<SoftExtended> nanResult(SoftExtended a, const Operand& x,
                                                         SoftExtended b, const Operand& y) {
    if (x.kind == Kind::kUnsupported || y.kind == Kind::kUnsupported) {
      raise(kFlagInvalid);
      return defaultNaN();
    }
    const bool aNaN = isNaNKind(x.kind), bNaN = isNaNKind(y.kind);
    if (!aNaN && !bNaN) return std::nullopt;
    if (x.kind == Kind::kSignalingNaN || y.kind == Kind::kSignalingNaN) raise(kFlagInvalid);
    if (aNaN && bNaN) {
      // Two NaNs of the same kind give the one with the larger significand; a quiet and a
      // signalling one give the quiet one.
      if (x.kind != y.kind) return x.kind == Kind::kQuietNaN ? a : b;
      const SoftExtended qa = quiet(a), qb = quiet(b);
      if (qa.m_ != qb.m_) return qa.m_ > qb.m_ ? qa : qb;
      return (qa.se_ & 0x8000) ? qb : qa;
    }
    return quiet(aNaN ? a : b);
  }

  // The exact value significand x 2^(exponent - 127), with the significand's top bit set and
  // anything below bit 0 folded into bit 0, rounded to the format; adds its flags to *flags.
  // The edges of the range go out of line, which leaves the common case short enough to inline.
  static constexpr SoftExtended roundPack(bool negative, int exponent, unsigned __int128 sig,
                                          unsigned* flags) {
    int biased = exponent + kBias;
    if (biased > 0 && biased < 0x7FFE) [[likely]] {
      // Inside the range, where even a carry out of the rounding cannot overflow.
      std::uint64_t hi = static_cast<std::uint64_t>(sig >> 64);
      const auto lo = static_cast<std::uint64_t>(sig);
      if (lo != 0) {
        *flags |= kFlagPrecision;
        const std::uint64_t half = std::uint64_t{1} << 63;
        // Without branches: which way the comparison goes depends on the low bits.
        hi += static_cast<std::uint64_t>(lo > half) |
              (static_cast<std::uint64_t>(lo == half) & hi & 1);
        if (hi == 0) {
          hi = half;
          ++biased;
        }
      }
      return fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), hi);
    }
    return roundPackEdge(negative, biased, sig, flags);
  }

  // roundPack below and at the top of the range, by the biased exponent.
  [[gnu::cold, gnu::noinline]] static constexpr SoftExtended roundPackEdge(bool negative,
                                                                           int biased,
                                                                           unsigned __int128 sig,
                                                                           unsigned* flags) {
    if (biased <= 0) {
      // Below the normal range: denormalise to the exponent of the smallest normal and round
      // there. The x87 counts a result as tiny only when it would stay below the normal range
      // even rounded with an unbounded exponent.
      const auto top = static_cast<std::uint64_t>(sig >> 64);
      const auto rest = static_cast<std::uint64_t>(sig);
      const bool reachesNormal =
          biased == 0 && top == ~std::uint64_t{0} && rest >= (std::uint64_t{1} << 63);
      const int shift = 1 - biased;
      if (shift >= 128) {
        sig = sig != 0;
      } else {
        const bool lost = (sig << (128 - shift)) != 0;
        sig = (sig >> shift) | lost;
      }
      std::uint64_t hi = static_cast<std::uint64_t>(sig >> 64);
      const std::uint64_t lo = static_cast<std::uint64_t>(sig);
      if (lo != 0) *flags |= reachesNormal ? kFlagPrecision : kFlagUnderflow | kFlagPrecision;
      if (lo > (std::uint64_t{1} << 63) || (lo == (std::uint64_t{1} << 63) && (hi & 1))) ++hi;
      // Rounding up into the integer bit gives the smallest normal.
      return fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (hi >> 63)), hi);
    }
    std::uint64_t hi = static_cast<std::uint64_t>(sig >> 64);
    const std::uint64_t lo = static_cast<std::uint64_t>(sig);
    if (lo != 0) {
      *flags |= kFlagPrecision;
      if (lo > (std::uint64_t{1} << 63) || (lo == (std::uint64_t{1} << 63) && (hi & 1))) {
        if (++hi == 0) {
          hi = std::uint64_t{1} << 63;
          ++biased;
        }
      }
    }
    if (biased >= 0x7FFF) {
      *flags |= kFlagOverflow | kFlagPrecision;
      return infinity(negative);
    }
    return fromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), hi);
  }

  // The value of a nonzero 128-bit significand at exponent, normalised first.
  static constexpr SoftExtended normalizePack(bool negative, int exponent, unsigned __int128 sig,
                                              unsigned* flags) {
    const auto high = static_cast<std::uint64_t>(sig >> 64);
    const int shift =
        high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(sig));
    return roundPack(negative, exponent - shift, sig << shift, flags);
  }

  static constexpr bool isPlainNormal(SoftExtended x) {
    return static_cast<unsigned>((x.se_ & 0x7FFF) - 1) < 0x7FFEu && (x.m_ >> 63) != 0;
  }

  // The quotient of two significands with their top bits set, scaled by 2^exponent and rounded.
  static constexpr SoftExtended quotient(bool negative, int exponent, std::uint64_t dividend,
                                         std::uint64_t divisor, unsigned* flags) {
    // Scaled so that the quotient has exactly 64 bits; its remainder decides the rounding: below,
    // at or above half a unit.
    const bool shifted = dividend < divisor;
    const unsigned __int128 numerator = static_cast<unsigned __int128>(dividend)
                                        << (shifted ? 64 : 63);
    std::uint64_t q, rem;
    if (std::is_constant_evaluated()) {
      q = static_cast<std::uint64_t>(numerator / divisor);
      rem = static_cast<std::uint64_t>(numerator - static_cast<unsigned __int128>(q) * divisor);
    } else {
      soft_detail::divideBySignificand(numerator, divisor, q, rem);
    }
    std::uint64_t below = 0;
    if (rem != 0) {
      const std::uint64_t half = std::uint64_t{1} << 63;
      const std::uint64_t rest = divisor - rem;
      below = rem == rest ? half : (rem > rest ? half | 1 : 1);
    }
    return roundPack(negative, exponent - (shifted ? 1 : 0),
                     static_cast<unsigned __int128>(q) << 64 | below, flags);
  }

  [[gnu::cold]] static constexpr SoftExtended multiplyOther(SoftExtended a, SoftExtended b);
  [[gnu::cold]] static constexpr SoftExtended divideOther(SoftExtended a, SoftExtended b);

  static constexpr SoftExtended addOrSub(SoftExtended a, SoftExtended b, bool subtract);

  static constexpr SoftExtended fromLongDouble(long double v);

  std::uint64_t m_ = 0;
  std::uint16_t se_ = 0;
};

static_assert(std::is_trivially_copyable_v<SoftExtended>);

constexpr SoftExtended SoftExtended::addOrSub(SoftExtended a, SoftExtended b, bool subtract) {
  Operand x = classify(a);
  Operand y = classify(b);
  if (subtract) y.negative = !y.negative;
  unsigned flags = 0;
  if (!isPlainNormal(a) || !isPlainNormal(b)) [[unlikely]] {
    if (const auto nan = nanResult(a, x, b, y)) return *nan;
    if (x.kind == Kind::kInfinity || y.kind == Kind::kInfinity) {
      if (x.kind == Kind::kInfinity && y.kind == Kind::kInfinity && x.negative != y.negative) {
        raise(kFlagInvalid);
        return defaultNaN();
      }
      if (x.denormal || y.denormal) raise(kFlagDenormal);
      return infinity(x.kind == Kind::kInfinity ? x.negative : y.negative);
    }
    if (x.denormal || y.denormal) flags |= kFlagDenormal;
    if (x.kind == Kind::kZero || y.kind == Kind::kZero) {
      raise(flags);
      if (x.kind == Kind::kZero && y.kind == Kind::kZero) return zero(x.negative && y.negative);
      // x + 0 is x itself, but a denormal stays denormal and a pseudo-denormal becomes normal.
      const Operand& v = x.kind == Kind::kZero ? y : x;
      unsigned ignored = 0;
      return roundPack(v.negative, v.exponent, static_cast<unsigned __int128>(v.significand) << 64,
                       &ignored);
    }
  }
  // Both finite and nonzero. The larger magnitude comes first; the significands sit at bits
  // 126..63, leaving one bit for a carry and 63 below the last place.
  if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand)) {
    const Operand t = x;
    x = y;
    y = t;
  }
  const unsigned __int128 big = static_cast<unsigned __int128>(x.significand) << 63;
  unsigned __int128 small = static_cast<unsigned __int128>(y.significand) << 63;
  const int distance = x.exponent - y.exponent;
  if (distance >= 127) {
    small = 1;
  } else if (distance > 0) {
    const bool lost = (small << (128 - distance)) != 0;
    small = (small >> distance) | lost;
  }
  SoftExtended r;
  if (x.negative == y.negative) {
    r = normalizePack(x.negative, x.exponent + 1, big + small, &flags);
  } else {
    const unsigned __int128 difference = big - small;
    // An exact zero difference is +0 when rounding to nearest.
    r = difference == 0 ? zero(false)
                        : normalizePack(x.negative, x.exponent + 1, difference, &flags);
  }
  raise(flags);
  return r;
}

// Inlined whole: the common case is short, and the compounding loop runs on it.
[[gnu::always_inline]] constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
  using S = SoftExtended;
  if (S::isPlainNormal(a) && S::isPlainNormal(b)) [[likely]] {
    // Two normal operands, the loops' case, straight from their fields.
    unsigned flags = 0;
    // The product of two significands with their top bits set has its top bit at 127 or 126.
    const unsigned __int128 product = static_cast<unsigned __int128>(a.m_) * b.m_;
    const bool top = (product >> 127) != 0;
    const S r = S::roundPack((a.se_ ^ b.se_) >> 15 != 0,
                             (a.se_ & 0x7FFF) + (b.se_ & 0x7FFF) - 2 * S::kBias + top,
                             top ? product : product << 1, &flags);
    S::raise(flags);
    return r;
  }
  return S::multiplyOther(a, b);
}

// Zeros, denormals, infinities, NaNs and invalid operands, out of line.
constexpr SoftExtended SoftExtended::multiplyOther(SoftExtended a, SoftExtended b) {
  const Operand x = classify(a), y = classify(b);
  if (const auto nan = nanResult(a, x, b, y)) return *nan;
  const bool negative = x.negative != y.negative;
  const bool zeroOperand = x.kind == Kind::kZero || y.kind == Kind::kZero;
  if (x.kind == Kind::kInfinity || y.kind == Kind::kInfinity) {
    if (zeroOperand) {
      raise(kFlagInvalid);
      return defaultNaN();
    }
    if (x.denormal || y.denormal) raise(kFlagDenormal);
    return infinity(negative);
  }
  unsigned flags = x.denormal || y.denormal ? kFlagDenormal : 0;
  if (zeroOperand) {
    raise(flags);
    return zero(negative);
  }
  const unsigned __int128 product = static_cast<unsigned __int128>(x.significand) * y.significand;
  const SoftExtended r = normalizePack(negative, x.exponent + y.exponent + 1, product, &flags);
  raise(flags);
  return r;
}

[[gnu::always_inline]] constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) {
  using S = SoftExtended;
  if (S::isPlainNormal(a) && S::isPlainNormal(b)) [[likely]] {
    unsigned flags = 0;
    const S r = S::quotient((a.se_ ^ b.se_) >> 15 != 0, (a.se_ & 0x7FFF) - (b.se_ & 0x7FFF), a.m_,
                            b.m_, &flags);
    S::raise(flags);
    return r;
  }
  return S::divideOther(a, b);
}

// Zeros, denormals, infinities, NaNs and invalid operands, out of line.
constexpr SoftExtended SoftExtended::divideOther(SoftExtended a, SoftExtended b) {
  const Operand x = classify(a), y = classify(b);
  if (const auto nan = nanResult(a, x, b, y)) return *nan;
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::kInfinity) {
    if (y.kind == Kind::kInfinity) {
      raise(kFlagInvalid);
      return defaultNaN();
    }
    if (y.denormal) raise(kFlagDenormal);
    return infinity(negative);
  }
  if (y.kind == Kind::kInfinity) {
    if (x.denormal) raise(kFlagDenormal);
    return zero(negative);
  }
  if (y.kind == Kind::kZero) {
    if (x.kind == Kind::kZero) {
      raise(kFlagInvalid);
      return defaultNaN();
    }
    // Division by zero outranks a denormal dividend.
    raise(kFlagZeroDivide);
    return infinity(negative);
  }
  unsigned flags = x.denormal || y.denormal ? kFlagDenormal : 0;
  if (x.kind == Kind::kZero) {
    raise(flags);
    return zero(negative);
  }
  const SoftExtended r =
      quotient(negative, x.exponent - y.exponent, x.significand, y.significand, &flags);
  raise(flags);
  return r;
}

constexpr int SoftExtended::compare(SoftExtended a, SoftExtended b, bool signaling) {
  const Operand x = classify(a);
  const Operand y = classify(b);
  if (x.kind >= Kind::kQuietNaN || y.kind >= Kind::kQuietNaN) {
    if (signaling || x.kind >= Kind::kSignalingNaN || y.kind >= Kind::kSignalingNaN) {
      raise(kFlagInvalid);
    }
    return kUnordered;
  }
  if (x.denormal || y.denormal) raise(kFlagDenormal);
  // Magnitudes as keys that order like the values; zeros of either sign are equal.
  auto key = [](const Operand& v) -> unsigned __int128 {
    if (v.kind == Kind::kZero) return 0;
    if (v.kind == Kind::kInfinity) return ~static_cast<unsigned __int128>(0);
    return static_cast<unsigned __int128>(v.exponent + 2 * kBias) << 64 | v.significand;
  };
  const unsigned __int128 kx = key(x), ky = key(y);
  if (kx == 0 && ky == 0) return kEqual;
  const bool xNegative = x.negative && kx != 0, yNegative = y.negative && ky != 0;
  if (xNegative != yNegative) return xNegative ? kLess : kGreater;
  if (kx == ky) return kEqual;
  return (kx < ky) != xNegative ? kLess : kGreater;
}

constexpr SoftExtended SoftExtended::roundToInteger(SoftExtended x) {
  const Operand v = classify(x);
  if (const auto nan = nanResult(x, v, x, v)) return *nan;
  if (v.kind != Kind::kFinite) return x;
  unsigned flags = v.denormal ? kFlagDenormal : 0;
  SoftExtended r;
  if (v.exponent >= 63) {
    r = x;
  } else if (v.exponent < -1) {
    // Below one half: a zero of the same sign.
    flags |= kFlagPrecision;
    r = zero(v.negative);
  } else {
    const int fractionBits = 63 - v.exponent;  // 1 to 64
    const unsigned __int128 sig = static_cast<unsigned __int128>(v.significand);
    unsigned __int128 integer = sig >> fractionBits;
    const unsigned __int128 fraction = sig - (integer << fractionBits);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (fractionBits - 1);
    if (fraction != 0) flags |= kFlagPrecision;
    if (fraction > half || (fraction == half && (integer & 1))) ++integer;
    r = SoftExtended(static_cast<std::uint64_t>(integer));
    if (v.negative) r = -r;  // -0 for a negative value that rounds to zero
  }
  raise(flags);
  return r;
}

constexpr SoftExtended SoftExtended::scale(SoftExtended x, int n) {
  const Operand v = classify(x);
  if (const auto nan = nanResult(x, v, x, v)) return *nan;
  if (v.kind != Kind::kFinite) return x;
  unsigned flags = v.denormal ? kFlagDenormal : 0;
  // Far beyond the range every scaling overflows or underflows alike.
  n = n > 100000 ? 100000 : (n < -100000 ? -100000 : n);
  const SoftExtended r = roundPack(v.negative, v.exponent + n,
                                   static_cast<unsigned __int128>(v.significand) << 64, &flags);
  raise(flags);
  return r;
}

constexpr SoftExtended SoftExtended::fromLongDouble(long double v) {
#if LDBL_MANT_DIG == 64
  struct X87 {
    std::uint64_t m;
    std::uint16_t se;
    unsigned char padding[sizeof(long double) - 10];
  };
  const X87 raw = std::bit_cast<X87>(v);
  return fromBits(raw.se, raw.m);
#elif LDBL_MANT_DIG == 113
  const auto raw = std::bit_cast<unsigned __int128>(v);
  const bool negative = (raw >> 127) != 0;
  const int e = static_cast<int>(raw >> 112) & 0x7FFF;
  const unsigned __int128 fraction = raw & ((static_cast<unsigned __int128>(1) << 112) - 1);
  if (e == 0x7FFF) {
    if (fraction == 0) return infinity(negative);
    return fromBits(negative ? 0xFFFF : 0x7FFF,
                    (std::uint64_t{1} << 63) | static_cast<std::uint64_t>(fraction >> 49) | 1);
  }
  if (e == 0 && fraction == 0) return zero(negative);
  // The 113-bit significand at bits 127..15, rounded once to 64 bits.
  unsigned __int128 sig = e == 0 ? fraction : (fraction | static_cast<unsigned __int128>(1) << 112);
  unsigned ignored = 0;
  return normalizePack(negative, (e == 0 ? 1 : e) - 16383 + 15, sig, &ignored);
#else
  // A long double as narrow as a double.
  const auto raw = std::bit_cast<std::uint64_t>(static_cast<double>(v));
  const bool negative = (raw >> 63) != 0;
  const int e = static_cast<int>(raw >> 52) & 0x7FF;
  const std::uint64_t fraction = raw & ((std::uint64_t{1} << 52) - 1);
  if (e == 0x7FF) {
    if (fraction == 0) return infinity(negative);
    return fromBits(negative ? 0xFFFF : 0x7FFF, (std::uint64_t{1} << 63) | fraction << 11 | 1);
  }
  if (e == 0 && fraction == 0) return zero(negative);
  const std::uint64_t sig = e == 0 ? fraction : (fraction | std::uint64_t{1} << 52);
  unsigned ignored = 0;
  return normalizePack(negative, (e == 0 ? 1 : e) - 1023 + 75, sig, &ignored);
#endif
}

inline SoftExtended::operator long double() const {
#if LDBL_MANT_DIG == 64
  long double v = 0;
  __builtin_memcpy(&v, this, 10);
  return v;
#else
  const int e = se_ & 0x7FFF;
  long double v;
  if (e == 0x7FFF) {
    v = (m_ << 1) == 0 ? std::numeric_limits<long double>::infinity()
                       : std::numeric_limits<long double>::quiet_NaN();
  } else {
    v = std::ldexp(static_cast<long double>(m_), (e == 0 ? 1 : e) - kBias - 63);
  }
  return (se_ & 0x8000) ? -v : v;
#endif
}

// The <cmath> functions that the core and its tests use, for the software type.
constexpr SoftExtended fabs(SoftExtended x) {
  return SoftExtended::fromBits(x.signExponent() & 0x7FFF, x.significand());
}
constexpr bool signbit(SoftExtended x) { return (x.signExponent() & 0x8000) != 0; }
constexpr bool isnan(SoftExtended x) {
  return (x.signExponent() & 0x7FFF) == 0x7FFF && (x.significand() << 1) != 0;
}
constexpr bool isinf(SoftExtended x) {
  return (x.signExponent() & 0x7FFF) == 0x7FFF && (x.significand() << 1) == 0;
}
constexpr bool isfinite(SoftExtended x) { return (x.signExponent() & 0x7FFF) != 0x7FFF; }
constexpr SoftExtended rint(SoftExtended x) { return SoftExtended::roundToInteger(x); }
constexpr SoftExtended ldexp(SoftExtended x, int n) { return SoftExtended::scale(x, n); }
// The binary exponent of a finite nonzero value.
constexpr int ilogb(SoftExtended x) {
  const int e = x.signExponent() & 0x7FFF;
  if (e == 0x7FFF) return isnan(x) ? FP_ILOGBNAN : INT_MAX;
  if (x.significand() == 0) return FP_ILOGB0;
  if (e == 0) return 1 - SoftExtended::kBias - std::countl_zero(x.significand());
  return e - SoftExtended::kBias - std::countl_zero(x.significand());
}

}  // namespace calc

template <>
struct std::numeric_limits<calc::SoftExtended> {
  using T = calc::SoftExtended;

  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool has_signaling_NaN = true;
  static constexpr std::float_denorm_style has_denorm = std::denorm_present;
  static constexpr bool is_iec559 = true;
  static constexpr bool is_bounded = true;
  static constexpr std::float_round_style round_style = std::round_to_nearest;
  static constexpr int radix = 2;
  static constexpr int digits = 64;
  static constexpr int digits10 = 18;
  static constexpr int max_digits10 = 21;
  static constexpr int min_exponent = -16381;
  static constexpr int max_exponent = 16384;
  static constexpr int min_exponent10 = -4931;
  static constexpr int max_exponent10 = 4932;
  static constexpr T min() { return T::fromBits(1, std::uint64_t{1} << 63); }
  static constexpr T max() { return T::fromBits(0x7FFE, ~std::uint64_t{0}); }
  static constexpr T lowest() { return T::fromBits(0xFFFE, ~std::uint64_t{0}); }
  static constexpr T epsilon() { return T::fromBits(16383 - 63, std::uint64_t{1} << 63); }
  static constexpr T infinity() { return T::fromBits(0x7FFF, std::uint64_t{1} << 63); }
  static constexpr T quiet_NaN() { return T::fromBits(0x7FFF, std::uint64_t{3} << 62); }
  static constexpr T signaling_NaN() { return T::fromBits(0x7FFF, (std::uint64_t{1} << 63) | 1); }
  static constexpr T denorm_min() { return T::fromBits(0, 1); }
};
