// Root isolation by Descartes' rule of signs on subintervals, with exact integer arithmetic.
#include "calc/root_isolation.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace calc {
namespace {

// Descartes' rule on subintervals: the positive roots of p split at x = 1 (rate 0) into those of
// p in (0, 1), the positive rates with x = 1 / (1 + i), and those of x^d p(1/x) in (0, 1), the
// negative rates with x = 1 + i. Each side is bisected (Collins and Akritas) until every interval
// has no sign variation or one. Fails (nullopt) when the work passes a budget or an interval
// narrows past 2^-62 without settling, which a root of even multiplicity off the dyadic points
// does.
class Isolation {
 public:
  static constexpr std::uint64_t kBudget = 400'000'000;  // limb additions
  static constexpr int kMaxDepth = 62;
  // Intervals narrower than 2^-kRationalDepth that stay unsettled are tried for a rational root
  // of even multiplicity, in lists of at most kMaxRationalDegree coefficients.
  static constexpr int kRationalDepth = 24;
  static constexpr std::size_t kMaxRationalDegree = 400;
  static constexpr int kNarrowBits = 30;
  static constexpr std::size_t kMaxNarrowDegree = 400;

  std::optional<std::vector<IsolatedRoot>> run(const ExactPoly& p) {
    ExactPoly positive = p;
    ExactPoly negative = p;
    negative.reverse();
    if (!side(std::move(positive), false) || !side(std::move(negative), true)) return std::nullopt;
    std::sort(roots_.begin(), roots_.end(),
              [](const IsolatedRoot& a, const IsolatedRoot& b) { return a.lo < b.lo; });
    return roots_;
  }

 private:
  struct Node {
    ExactPoly q;
    std::uint64_t c;
    int k;
  };

  // The rate of x = c / 2^k on a side.
  static Extended rateOf(Extended x, bool negative) {
    return negative ? (x - 1) * 100 : (divide(1, x) - 1) * 100;
  }
  static Extended xOf(std::uint64_t c, int k) { return ldexp(static_cast<Extended>(c), -k); }

  // Narrows a one-root interval (c / 2^k, (c + 1) / 2^k) of the side's polynomial to a width
  // of 2^-kNarrowBits by exact signs at dyadic points, so that a root beyond the computable rates
  // is named near where it lies and the search starts close to it.
  void narrow(std::uint64_t& c, int& k) const {
    if (base_ == nullptr || base_->size() > kMaxNarrowDegree || k >= kNarrowBits) return;
    std::uint64_t lo = c << (kNarrowBits - k), hi = (c + 1) << (kNarrowBits - k);
    const int sLo = base_->signAtDyadic(static_cast<std::uint32_t>(lo), kNarrowBits);
    const int sHi = base_->signAtDyadic(static_cast<std::uint32_t>(hi), kNarrowBits);
    if (sLo == 0 || sHi == 0 || sLo == sHi) return;
    while (hi - lo > 1) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      const int s = base_->signAtDyadic(static_cast<std::uint32_t>(mid), kNarrowBits);
      if (s == 0) break;  // a dyadic root: the interval around it stays
      (s == sLo ? lo : hi) = mid;
    }
    if (hi - lo == 1) c = lo, k = kNarrowBits;
  }

  void add(std::uint64_t c, int k, bool negative, bool exact, int multiplicity) {
    if (!exact) narrow(c, k);
    IsolatedRoot r;
    r.exact = exact;
    r.multiplicity = multiplicity;
    if (exact) {
      r.lo = r.hi = rateOf(xOf(c, k), negative);
    } else if (negative) {
      r.lo = rateOf(xOf(c, k), true);
      r.hi = rateOf(xOf(c + 1, k), true);
    } else {
      r.lo = rateOf(xOf(c + 1, k), false);
      r.hi = c == 0 ? std::numeric_limits<Extended>::infinity() : rateOf(xOf(c, k), false);
    }
    roots_.push_back(r);
  }

  // The simplest fraction a / b in [lo, hi] (0 <= lo < hi, as fractions of 64-bit integers).
  static std::pair<std::uint64_t, std::uint64_t> simplest(std::uint64_t ln, std::uint64_t ld,
                                                          std::uint64_t hn, std::uint64_t hd) {
    const std::uint64_t n = ln / ld;
    if (n * ld == ln) return {n, 1};
    if ((n + 1) <= hn / hd) return {n + 1, 1};
    // The same whole part: the reciprocals of the fractional parts, in the other order.
    const auto [p, q] = simplest(hd, hn - n * hd, ld, ln - n * ld);
    return {n * p + q, p};
  }

  // A root of even multiplicity lies off the dyadic points the bisection tries, and Descartes'
  // rule never settles an interval around it. A rational one is found as the simplest fraction
  // of a narrow interval and proven exactly: the polynomial and its first m - 1 derivatives
  // vanish there, the m-th does not. It settles the interval when its multiplicity is the
  // interval's whole sign-variation count.
  bool settleRational(const ExactPoly& base, const Node& n, int variations, bool negative) {
    if (base.size() > kMaxRationalDegree) return false;
    const std::uint64_t lo = n.c, hi = n.c + 1, den = std::uint64_t{1} << n.k;
    const auto [a, b] =
        lo == 0 ? std::pair<std::uint64_t, std::uint64_t>{0, 1} : simplest(lo, den, hi, den);
    if (a == 0 || a > 0xFFFFFFFFu || b > 0xFFFFFFFFu) return false;
    const auto a32 = static_cast<std::uint32_t>(a), b32 = static_cast<std::uint32_t>(b);
    int m = 0;
    while (m <= variations && base.signAt(a32, b32, m) == 0) ++m;
    if (m != variations) return false;
    IsolatedRoot r;
    r.exact = true;
    r.multiplicity = m;
    const Extended x = static_cast<Extended>(a) / static_cast<Extended>(b);
    r.lo = r.hi = rateOf(x, negative);
    roots_.push_back(r);
    return true;
  }

  bool side(ExactPoly q, bool negative) {
    q.trim();
    q.normalize();
    const ExactPoly base = q;
    base_ = &base;
    std::vector<Node> stack;
    stack.push_back({std::move(q), 0, 0});
    bool top = true;
    while (!stack.empty()) {
      Node n = std::move(stack.back());
      stack.pop_back();
      if (spent_ + n.q.taylorShiftCost() > kBudget) return false;
      ExactPoly t = n.q;
      t.reverse();
      spent_ += t.taylorShiftOne();
      const int atOne = t.trim();
      // x = 1 of the whole reversed polynomial is rate 0: counted once, on the negative side.
      if (top && negative && atOne > 0) add(1, 0, true, true, atOne);
      top = false;
      const int v = t.signVariations();
      if (v == 0) continue;
      if (v == 1) {
        add(n.c, n.k, negative, false, 1);
        continue;
      }
      if (n.k >= kRationalDepth && n.k % 8 == 0 && settleRational(base, n, v, negative)) continue;
      if (n.k >= kMaxDepth) return false;
      ExactPoly left = std::move(n.q);
      left.scaleHalf();
      left.normalize();
      if (spent_ + left.taylorShiftCost() > kBudget) return false;
      ExactPoly right = left;
      spent_ += right.taylorShiftOne();
      const int atMiddle = right.trim();
      if (atMiddle > 0) add(2 * n.c + 1, n.k + 1, negative, true, atMiddle);
      right.normalize();
      stack.push_back({std::move(right), 2 * n.c + 1, n.k + 1});
      stack.push_back({std::move(left), 2 * n.c, n.k + 1});
    }
    base_ = nullptr;
    return true;
  }

  std::uint64_t spent_ = 0;
  std::vector<IsolatedRoot> roots_;
  const ExactPoly* base_ = nullptr;  // the side's polynomial while it is isolated
};

}  // namespace

std::optional<std::vector<IsolatedRoot>> isolatePositiveRoots(const ExactPoly& p) {
  return Isolation().run(p);
}

}  // namespace calc
