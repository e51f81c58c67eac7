// Polynomials with exact integer coefficients, for counting and isolating the real roots of a
// cash-flow sum. Header-only and in portable C++, so that every build (x87, the software type,
// arm64, WebAssembly) counts the same roots.
//
//   ExactPoly p({{-1, 0}, {2, 0}, {-1, 0}});  // -1 + 2x - x^2, each coefficient m x 2^shift
//   p.signVariations()                        -> 2
//   p.taylorShiftOne(); p.coefficientSign(0)  -> -1 + 2(x+1) - (x+1)^2 = -x^2: sign 0
//
// Every coefficient is a two's complement integer of the same width (a whole number of 32-bit
// limbs), so that the Taylor shift, the inner loop of the root isolation, is plain additions with
// carry. An operation that can make a coefficient longer widens the polynomial first.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace calc {

class ExactPoly {
 public:
  // A coefficient mantissa x 2^shift (shift >= 0), lowest degree first.
  struct Term {
    std::int64_t mantissa;
    int shift;
  };

  ExactPoly() = default;
  explicit ExactPoly(const std::vector<Term>& coefficients) {
    int bits = 1;
    for (const Term& t : coefficients) bits = std::max(bits, t.shift + 65);
    count_ = coefficients.size();
    width_ = limbsFor(bits);
    limbs_.assign(count_ * width_, 0);
    for (std::size_t k = 0; k < count_; ++k) {
      std::uint32_t* c = row(k);
      const auto m = static_cast<std::uint64_t>(coefficients[k].mantissa);
      const std::uint32_t fill = coefficients[k].mantissa < 0 ? ~0u : 0u;
      // The mantissa, sign-extended, then shifted into place.
      c[0] = static_cast<std::uint32_t>(m);
      if (width_ > 1) c[1] = static_cast<std::uint32_t>(m >> 32);
      for (std::size_t j = 2; j < width_; ++j) c[j] = fill;
      shiftLeft(c, coefficients[k].shift);
    }
  }

  // The number of coefficients (degree + 1).
  std::size_t size() const { return count_; }
  std::size_t width() const { return width_; }

  // -1, 0 or +1.
  int coefficientSign(std::size_t k) const { return signOf(row(k)); }

  // The sign changes in the coefficient sequence, zeros skipped: Descartes' bound on the number of
  // positive roots.
  int signVariations() const {
    int changes = 0, last = 0;
    for (std::size_t k = 0; k < count_; ++k) {
      const int s = coefficientSign(k);
      if (s == 0) continue;
      if (last != 0 && s != last) ++changes;
      last = s;
    }
    return changes;
  }

  // Drops zero coefficients of the highest degrees, and divides by x while the lowest is zero
  // (x = 0 is no root that counts). Returns how many times x was divided out.
  int trim() {
    while (count_ > 0 && coefficientSign(count_ - 1) == 0) --count_;
    std::size_t low = 0;
    while (low < count_ && coefficientSign(low) == 0) ++low;
    if (low > 0) {
      std::copy(limbs_.begin() + static_cast<std::ptrdiff_t>(low * width_),
                limbs_.begin() + static_cast<std::ptrdiff_t>(count_ * width_), limbs_.begin());
      count_ -= low;
    }
    limbs_.resize(count_ * width_);
    return static_cast<int>(low);
  }

  // p(x) -> x^d p(1/x): the roots in (1, inf) to (0, 1).
  void reverse() {
    for (std::size_t a = 0, b = count_ ? count_ - 1 : 0; a < b; ++a, --b) {
      std::swap_ranges(row(a), row(a) + width_, row(b));
    }
  }

  // What taylorShiftOne() would cost in limb operations, at most: a caller with a budget asks
  // before it starts.
  std::uint64_t taylorShiftCost() const {
    if (count_ < 2) return 0;
    const std::uint64_t d = count_ - 1;
    return d * (d + 1) / 2 * (width_ + limbsFor(static_cast<int>(count_) + 1));
  }

  // p(x) -> p(x + 1). Returns the limb operations it cost.
  std::uint64_t taylorShiftOne() {
    if (count_ < 2) return 0;
    widen(static_cast<int>(count_));
    const std::size_t d = count_ - 1;
    for (std::size_t i = 0; i < d; ++i) {
      for (std::size_t j = d - 1;; --j) {
        addInto(row(j), row(j + 1));
        if (j == i) break;
      }
    }
    return static_cast<std::uint64_t>(d) * (d + 1) / 2 * width_;
  }

  // p(x) -> 2^d p(x / 2): the roots in (0, 1/2) to (0, 1).
  void scaleHalf() {
    if (count_ < 2) return;
    widen(static_cast<int>(count_));
    const std::size_t d = count_ - 1;
    for (std::size_t k = 0; k < d; ++k) shiftLeft(row(k), static_cast<int>(d - k));
  }

  // The sign of p(1), the sum of the coefficients.
  int signAtOne() const {
    ExactPoly wide = *this;
    wide.widen(1 + static_cast<int>(std::bit_width(count_)));
    std::vector<std::uint32_t> sum(wide.width_, 0);
    for (std::size_t k = 0; k < count_; ++k) wide.addIntoWidth(sum.data(), wide.row(k));
    return wide.signOf(sum.data());
  }

  // The sign of p at a / 2^m, exactly: the sign of 2^(m d) p(a / 2^m) by Horner's rule on
  // integers, each step on as many limbs as its value can need (it grows by at most m + 2 bits a
  // step), so that a point costs half the limb operations of steps on the full width.
  int signAtDyadic(std::uint32_t a, int m) const {
    if (count_ == 0) return 0;
    const std::size_t d = count_ - 1;
    int bits = 2;
    for (std::size_t k = 0; k < count_; ++k) bits = std::max(bits, significantBits(row(k)) + 1);
    const auto limbsAfter = [&](std::size_t steps) {
      return limbsFor(bits + static_cast<int>(steps) * (m + 2) + 4);
    };
    const auto fillOf = [](std::uint32_t top) { return top >> 31 ? ~0u : 0u; };
    std::vector<std::uint32_t> value(limbsAfter(d));
    const std::uint32_t* lead = row(d);
    std::size_t active = std::min(value.size(), width_);
    std::copy(lead, lead + active, value.begin());
    for (std::size_t steps = 1; steps <= d; ++steps) {
      // The value sign-extended to the limbs this step can need, then x a and + c_t x 2^(m steps),
      // both modulo those limbs, which hold the exact result.
      const std::size_t next = std::min(value.size(), limbsAfter(steps));
      const std::uint32_t extension = fillOf(value[active - 1]);
      for (std::size_t j = active; j < next; ++j) value[j] = extension;
      active = next;
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < active; ++j) {
        const std::uint64_t p = static_cast<std::uint64_t>(value[j]) * a + carry;
        value[j] = static_cast<std::uint32_t>(p);
        carry = p >> 32;
      }
      const std::uint32_t* c = row(d - steps);
      const std::uint32_t fill = fillOf(c[width_ - 1]);
      const auto word = [&](std::size_t k) { return k < width_ ? c[k] : fill; };
      const std::size_t shift = static_cast<std::size_t>(m) * steps;
      const std::size_t skip = shift / 32;
      const unsigned bit = static_cast<unsigned>(shift % 32);
      carry = 0;
      for (std::size_t j = skip; j < active; ++j) {
        const std::size_t k = j - skip;
        const std::uint32_t shifted =
            bit == 0 ? word(k) : (word(k) << bit) | (k == 0 ? 0u : word(k - 1) >> (32 - bit));
        const std::uint64_t s = static_cast<std::uint64_t>(value[j]) + shifted + carry;
        value[j] = static_cast<std::uint32_t>(s);
        carry = s >> 32;
      }
    }
    if (value[active - 1] >> 31) return -1;
    for (std::size_t j = 0; j < active; ++j) {
      if (value[j] != 0) return 1;
    }
    return 0;
  }

  // The sign of the j-th derivative of p at a / b (b > 0), exactly: the sign of
  // b^(d-j) p^(j)(a / b), by Horner's rule on integers wide enough for every step.
  int signAt(std::uint32_t a, std::uint32_t b, int derivative = 0) const {
    if (count_ <= static_cast<std::size_t>(derivative)) return 0;
    const std::size_t degree = count_ - 1 - static_cast<std::size_t>(derivative);
    ExactPoly wide;
    wide.count_ = degree + 3;  // the coefficients, then the running value and b's power
    int bits = 2;
    for (std::size_t k = 0; k < count_; ++k) bits = std::max(bits, significantBits(row(k)) + 1);
    wide.width_ = limbsFor(bits + 32 * (static_cast<int>(degree) + derivative + 2));
    wide.limbs_.assign(wide.count_ * wide.width_, 0);
    for (std::size_t t = 0; t <= degree; ++t) {
      const std::size_t from = t + static_cast<std::size_t>(derivative);
      const std::uint32_t* c = row(from);
      std::uint32_t* to = wide.row(t);
      const std::uint32_t fill = c[width_ - 1] >> 31 ? ~0u : 0u;
      for (std::size_t j = 0; j < wide.width_; ++j) to[j] = j < width_ ? c[j] : fill;
      // The derivative's factor from! / t!, one small factor at a time.
      for (std::size_t f = from; f > t; --f) wide.multiplySmall(to, static_cast<std::uint32_t>(f));
    }
    std::uint32_t* value = wide.row(degree + 1);
    std::uint32_t* power = wide.row(degree + 2);
    std::copy(wide.row(degree), wide.row(degree) + wide.width_, value);
    power[0] = 1;
    std::vector<std::uint32_t> term(wide.width_);
    for (std::size_t t = degree; t-- > 0;) {
      wide.multiplySmall(value, a);
      wide.multiplySmall(power, b);
      std::copy(wide.row(t), wide.row(t) + wide.width_, term.begin());
      wide.multiplyBy(term.data(), power);
      wide.addIntoWidth(value, term.data());
    }
    return wide.signOf(value);
  }

  // Divides every coefficient by their common power of two and drops the limbs no coefficient
  // needs, so that the isolation's transforms work on the shortest integers.
  void normalize() {
    if (count_ == 0) return;
    int common = -1;
    int bits = 1;
    for (std::size_t k = 0; k < count_; ++k) {
      const std::uint32_t* c = row(k);
      if (signOf(c) == 0) continue;
      const int tz = trailingZeros(c);
      common = common < 0 ? tz : std::min(common, tz);
      bits = std::max(bits, significantBits(c));
    }
    if (common > 0) {
      for (std::size_t k = 0; k < count_; ++k) shiftRight(row(k), common);
      bits -= common;
    }
    const std::size_t w = limbsFor(bits + 1);
    if (w < width_) relayout(w);
  }

 private:
  static std::size_t limbsFor(int bits) { return (static_cast<std::size_t>(bits) + 31) / 32; }

  std::uint32_t* row(std::size_t k) { return limbs_.data() + k * width_; }
  const std::uint32_t* row(std::size_t k) const { return limbs_.data() + k * width_; }

  int signOf(const std::uint32_t* c) const {
    if (c[width_ - 1] >> 31) return -1;
    for (std::size_t j = 0; j < width_; ++j) {
      if (c[j] != 0) return 1;
    }
    return 0;
  }

  // The bits a coefficient needs besides its sign.
  int significantBits(const std::uint32_t* c) const {
    const std::uint32_t fill = c[width_ - 1] >> 31 ? ~0u : 0u;
    for (std::size_t j = width_; j-- > 0;) {
      if (c[j] != fill) {
        return static_cast<int>(j * 32) + std::bit_width(c[j] ^ fill);
      }
    }
    return 0;
  }

  int trailingZeros(const std::uint32_t* c) const {
    for (std::size_t j = 0; j < width_; ++j) {
      if (c[j] != 0) return static_cast<int>(j * 32) + std::countr_zero(c[j]);
    }
    return static_cast<int>(width_ * 32);
  }

  // Makes room for every coefficient to grow by `bits` bits.
  void widen(int bits) {
    int need = 1;
    for (std::size_t k = 0; k < count_; ++k) need = std::max(need, significantBits(row(k)));
    const std::size_t w = limbsFor(need + bits + 1);
    if (w > width_) relayout(w);
  }

  void relayout(std::size_t w) {
    std::vector<std::uint32_t> next(count_ * w);
    for (std::size_t k = 0; k < count_; ++k) {
      const std::uint32_t* c = row(k);
      const std::uint32_t fill = c[width_ - 1] >> 31 ? ~0u : 0u;
      for (std::size_t j = 0; j < w; ++j) next[k * w + j] = j < width_ ? c[j] : fill;
    }
    limbs_ = std::move(next);
    width_ = w;
  }

  void addInto(std::uint32_t* to, const std::uint32_t* from) const { addIntoWidth(to, from); }
  void addIntoWidth(std::uint32_t* to, const std::uint32_t* from) const {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < width_; ++j) {
      const std::uint64_t s = std::uint64_t{to[j]} + from[j] + carry;
      to[j] = static_cast<std::uint32_t>(s);
      carry = s >> 32;
    }
  }

  // c x m, modulo the width (a two's complement value times a small one).
  void multiplySmall(std::uint32_t* c, std::uint32_t m) const {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < width_; ++j) {
      const std::uint64_t p = std::uint64_t{c[j]} * m + carry;
      c[j] = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
  }

  // c x m for a nonnegative m, modulo the width, schoolbook.
  void multiplyBy(std::uint32_t* c, const std::uint32_t* m) const {
    std::size_t used = width_;
    while (used > 0 && m[used - 1] == 0) --used;
    std::vector<std::uint32_t> product(width_, 0);
    for (std::size_t i = 0; i < width_; ++i) {
      if (c[i] == 0) continue;
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < used && i + j < width_; ++j) {
        const std::uint64_t p = std::uint64_t{c[i]} * m[j] + product[i + j] + carry;
        product[i + j] = static_cast<std::uint32_t>(p);
        carry = p >> 32;
      }
      for (std::size_t j = i + used; carry != 0 && j < width_; ++j) {
        const std::uint64_t p = std::uint64_t{product[j]} + carry;
        product[j] = static_cast<std::uint32_t>(p);
        carry = p >> 32;
      }
    }
    std::copy(product.begin(), product.end(), c);
  }

  void shiftLeft(std::uint32_t* c, int bits) const {
    const auto limbs = static_cast<std::size_t>(bits / 32);
    const int rest = bits % 32;
    for (std::size_t j = width_; j-- > 0;) {
      std::uint32_t v = 0;
      if (j >= limbs) {
        v = c[j - limbs] << rest;
        if (rest != 0 && j > limbs) v |= c[j - limbs - 1] >> (32 - rest);
      }
      c[j] = v;
    }
  }

  // An arithmetic shift right (the bits shifted out are zero).
  void shiftRight(std::uint32_t* c, int bits) const {
    const std::uint32_t fill = c[width_ - 1] >> 31 ? ~0u : 0u;
    const auto limbs = static_cast<std::size_t>(bits / 32);
    const int rest = bits % 32;
    for (std::size_t j = 0; j < width_; ++j) {
      const std::uint32_t lo = j + limbs < width_ ? c[j + limbs] : fill;
      const std::uint32_t hi = j + limbs + 1 < width_ ? c[j + limbs + 1] : fill;
      c[j] = rest == 0 ? lo : (lo >> rest) | (hi << (32 - rest));
    }
  }

  std::size_t count_ = 0;
  std::size_t width_ = 1;
  std::vector<std::uint32_t> limbs_;
};

}  // namespace calc
