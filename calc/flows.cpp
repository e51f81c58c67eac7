// Cash-flow analysis: the list reader, the worths, the paybacks, the rates of return.
#include "calc/flows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "calc/exact_poly.h"
#include "calc/factors.h"
#include "calc/parse.h"
#include "calc/root_isolation.h"

namespace calc {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string linePrefix(std::size_t line) { return "line " + std::to_string(line) + ": "; }

// ---------------------------------------------------------------------------------------------
// The factors of every N at one rate, from one walk of the compounding loop.

// A factor set cannot fail while every factor's magnitude stays below this and P/A above kTiny:
// the store overflows only from 2^127 on, and the bounds below are far coarser than the rounding.
constexpr Extended kHuge = 0x1p126L;
constexpr Extended kTiny = 0x1p-100L;

// The loop values of F/P from low to high give factor sets that cannot fail (at any N up to
// 32767), so that P/F is read there without the factor steps. Outside it the steps run; the range
// is empty where no bound could be shown.
struct SafeRange {
  Extended low = 1, high = 0;
  bool holds(Extended fp) const { return fp >= low && fp <= high; }
};

SafeRange safeRange(const Compounding& loop) {
  const Extended i = load(loop.fraction());
  const Extended r = loop.growth();
  const Extended n = kMaxFlowPeriod;
  if (i == 0 || r == 1) return {};
  if (i > 0) {
    const Extended d = r - 1;
    const bool ok = divide(1, i) <= kHuge && divide(1, i) + divide(n, d) <= kHuge &&
                    divide(1, i * i) + divide(n, i) <= kHuge && divide(r * i, d) <= kHuge &&
                    divide(i, d) <= kHuge && divide(d, r * i) >= kTiny;
    if (!ok) return {};
    return {r, 1 + kHuge * std::min(i, i * i)};
  }
  const Extended j = -i;
  const Extended d = 1 - r;
  const bool ok = divide(r * j, d) <= kHuge && divide(j, d) <= kHuge && divide(1, j) <= kHuge &&
                  divide(1, j) + divide(n, d) <= kHuge && divide(1, j * j) <= kHuge &&
                  divide(n, j) <= kHuge && divide(d, r * j) >= kTiny;
  if (!ok) return {};
  return {std::max(divide(1, kHuge * j), divide(1 + j * n, kHuge * j * j)), r};
}

class FactorWalk {
 public:
  // Walks the loop at `rate` (not zero) to N = n, keeping its values.
  FactorWalk(Real48 rate, int n)
      : loop_(rate),
        // Left uninitialised: the walk writes every value that is read.
        fp_(new LoopValue[static_cast<std::size_t>(n) + 1]),
        pf_(new LoopValue[static_cast<std::size_t>(n) + 1]) {
    if (n >= 1) {
      try {
        loop_.advanceTo(static_cast<std::int16_t>(n), fp_.get(), pf_.get());
      } catch (const EMathError&) {
        failure_ = std::current_exception();
      }
    }
    reached_ = loop_.stepsRun();
    const SafeRange range = safeRange(loop_);
    // F/P moves one way with N (each step multiplies by the same R and rounds to nearest), so the
    // N whose F/P lies in the safe range are 1 to safeN_, found by bisection.
    std::int64_t lo = 0, hi = reached_ + 1;  // inRange(lo) by convention, !inRange(hi)
    auto inRange = [&](std::int64_t n) { return range.holds(Extended(fp_[n])); };
    if (reached_ >= 1 && inRange(1)) {
      lo = 1;
      while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        (inRange(mid) ? lo : hi) = mid;
      }
    }
    safeN_ = static_cast<int>(lo);
  }

  // True when the factor set at n cannot fail, so that P/F(n) is the loop's value as it stands.
  bool safe(int n) const { return n <= safeN_; }
  Extended safePf(int n) const { return Extended(pf_[n]); }

  // P/F(n) and the whole factor set at n >= 1, loaded; raises computeFactors(n, rate)'s error.
  Extended pf(int n) {
    if (safe(n)) return Extended(pf_[n]);
    return load(all(n)[Factor::kPF]);
  }
  FactorSet all(int n) {
    if (n > reached_) std::rethrow_exception(failure_);
    return factorsFromLoop(Extended(fp_[n]), Extended(pf_[n]), loop_.fraction(),
                           static_cast<std::int16_t>(n));
  }

 private:
  Compounding loop_;
  std::unique_ptr<LoopValue[]> fp_, pf_;
  int reached_ = 0;
  int safeN_ = 0;
  std::exception_ptr failure_;
};

// An amount loaded for the sum over single amounts. On the x87 it is built as a double from the
// six bytes with integer steps alone (a double holds every six-byte real exactly), which the
// processor loads in one step; the software type loads it as ever.
inline Extended loadAmount(Real48 r) {
#if FACTORS_SOFT_EXTENDED
  return load(r);
#else
  const std::uint64_t w = r.bits();
  const std::uint64_t e = w & 0xFF;
  if (e == 0) return 0;
  const std::uint64_t bits = ((w >> 47) & 1) << 63 | (e - 129 + 1023) << 52 |
                             ((w >> 8) & ((std::uint64_t{1} << 39) - 1)) << 13;
  return std::bit_cast<double>(bits);
#endif
}

bool counts(Extended a, int only) { return only == 0 || (a != 0 && (a < 0) == (only < 0)); }

// The PW sum over the stretch of single amounts from term k on whose factor sets cannot fail:
// nothing in the loop calls out, so that the running sum stays in a register. Returns the first
// term it leaves.
[[gnu::noinline]] std::size_t addSafeSingles(const std::vector<FlowTerm>& terms, std::size_t k,
                                             const FactorWalk& walk, int only, Extended& s) {
  Extended sum = s;
  for (; k < terms.size(); ++k) {
    const FlowTerm& t = terms[k];
    if (t.count != 1 || t.start == 0 || !walk.safe(t.start)) break;
    const Extended a = loadAmount(t.amount);
    if (counts(a, only)) sum = sum + a * walk.safePf(t.start);
  }
  s = sum;
  return k;
}

// The PW sum of a list of single amounts (term t at period t) run inside the walk to its last
// period, so that each P/F(t) is added as the loop makes it and nothing is kept per period. F/P
// moves one way with N, so when the F/P of periods 1 and N lie in the safe range so do all between
// them, and every P/F(t) added was the factor set's own. Gives the factor set at N beside the sum;
// false when that is not so or the walk fails: the sum on a kept walk then finds the list's first
// error in order.
class SinglesSum {
 public:
  SinglesSum(const FlowTerm* terms, int only, Extended sum)
      : terms_(terms), only_(only), sum_(sum) {}
  void operator()(int k, Extended, Extended pf) {
    const Extended a = loadAmount(terms_[k].amount);
    if (counts(a, only_)) sum_ = sum_ + a * pf;
  }
  Extended sum() const { return sum_; }

 private:
  const FlowTerm* terms_;
  int only_;
  Extended sum_;
};

bool sumInWalk(const FlowList& list, Compounding& loop, int only, Extended& s, FactorSet& f) {
  const std::vector<FlowTerm>& terms = list.terms;
  const int n = list.lastPeriod;
  if (n < 1 || terms.size() != static_cast<std::size_t>(n) + 1) return false;
  const SafeRange range = safeRange(loop);
  // F/P after the first step is R itself: the first store is of R x 1, a loaded six-byte real.
  if (!range.holds(loop.growth())) return false;
  Extended sum = 0;
  const Extended now = load(terms[0].amount);
  if (counts(now, only)) sum = sum + now;
  SinglesSum singles(terms.data(), only, sum);
  try {
    loop.advanceTo(static_cast<std::int16_t>(n), singles);
    f = loop.factors();
  } catch (const EMathError&) {
    return false;
  }
  if (!range.holds(load(f[Factor::kFP]))) return false;
  s = singles.sum();
  return true;
}

// The PW sum on a walk that reaches the list's last period.
Real48 presentWorthOn(const FlowList& list, FactorWalk& walk, int only) {
  Extended s = 0;
  for (std::size_t k = 0; k < list.terms.size(); ++k) {
    k = addSafeSingles(list.terms, k, walk, only, s);
    if (k == list.terms.size()) break;
    const FlowTerm& t = list.terms[k];
    const Extended a = load(t.amount);
    if (!counts(a, only)) continue;
    Extended v;
    if (t.count == 1) {
      v = t.start == 0 ? a : a * walk.pf(t.start);
    } else {
      // P/A(c) is computed before P/F(s - 1): the first that fails gives the error.
      v = a * load(walk.all(t.count)[Factor::kPA]);
      if (t.start > 1) v = v * walk.pf(t.start - 1);
    }
    s = s + v;
  }
  return store(s);
}

// ---------------------------------------------------------------------------------------------
// The rates of return.

// PW at the rate of an ordering key, or nothing where the computation fails.
struct Probe {
  std::int64_t key = 0;
  std::optional<Real48> pw;
  int sign() const {
    if (!pw || pw->isZero()) return 0;
    return load(*pw) < 0 ? -1 : 1;
  }
};

class RootSearch {
 public:
  explicit RootSearch(const FlowList& list) : list_(list) {}

  Probe probe(std::int64_t key) {
    Probe p;
    p.key = key;
    if (key == 0) return p;  // a rate of 0 has no factors
    try {
      p.pw = presentWorth(list_, realOfOrderKey(key));
    } catch (const EMathError&) {
    }
    return p;
  }

  // The answer for a crossing between the keys lo < hi whose PWs have opposite signs: adjacent
  // keys of opposite signs found by bisection, the one with the smaller |PW| taken.
  InternalRate bisect(Probe lo, Probe hi) {
    while (hi.key - lo.key > 1 && lo.sign() != 0 && hi.sign() != 0) {
      std::int64_t mid = lo.key + (hi.key - lo.key) / 2;
      Probe m = probe(mid);
      if (!m.pw && lo.key < 0 && hi.key > 0) {
        // The rates next to zero have no factors (R rounds to 1): the bracket narrows to the side
        // of that gap that holds the sign change, or the root lies in the gap itself.
        const auto [below, above] = zeroGap();
        const Probe b = probe(below), a = probe(above);
        if (b.pw && b.sign() != lo.sign()) {
          hi = b;
        } else if (a.pw && a.sign() != hi.sign()) {
          lo = a;
        } else {
          InternalRate r;
          r.kind = InternalRate::Kind::kBeyondRange;
          return r;  // at rate 0, or so near it that the growth factor is 1
        }
        continue;
      }
      if (!m.pw) {
        // A failing rate inside the bracket: the nearest computed one takes its place.
        m = nearestComputed(lo, hi, mid);
        if (!m.pw) break;
      }
      if (m.sign() == 0) return answerAt(m);
      (m.sign() == lo.sign() ? lo : hi) = m;
    }
    if (lo.sign() == 0) return answerAt(lo);
    if (hi.sign() == 0) return answerAt(hi);
    const bool loNearer = fabs(load(*lo.pw)) <= fabs(load(*hi.pw));
    InternalRate r = answerAt(loNearer ? lo : hi);
    return r;
  }

  // The answer at `key` or its neighbour, when one of the two has PW zero or they have opposite
  // signs.
  std::optional<InternalRate> nearExact(std::int64_t key) {
    const Probe at = probe(key);
    if (!at.pw) return std::nullopt;
    if (at.sign() == 0) return answerAt(at);
    for (std::int64_t k : {key - 1, key + 1}) {
      const Probe n = probe(k);
      if (n.pw && n.sign() != at.sign()) {
        const Probe& lo = k < key ? n : at;
        const Probe& hi = k < key ? at : n;
        return bisect(lo, hi);
      }
    }
    return std::nullopt;
  }

  InternalRate answerAt(const Probe& p) {
    InternalRate r;
    r.rate = realOfOrderKey(p.key);
    r.pwAt = p.pw;
    const Probe below = probe(p.key - 1), above = probe(p.key + 1);
    r.below = realOfOrderKey(below.key);
    r.above = realOfOrderKey(above.key);
    r.pwBelow = below.pw;
    r.pwAbove = above.pw;
    return r;
  }

  // The crossing next to the key e of the root's estimate: keys ever further on either side of
  // it, up to a reach of 2^24 keys, until one has the other PW sign, then the bisection of that
  // bracket. The estimate is the root of the same polynomial in extended precision, so the
  // crossing of the calculator's PW lies a few keys from it, and a handful of PWs find it where
  // bracketing it from a grid of rates would take a hundred.
  std::optional<InternalRate> bracketNear(std::int64_t lo, std::int64_t hi, std::int64_t e) {
    if (e <= lo || e >= hi) return std::nullopt;
    const Probe at = probe(e);
    if (!at.pw) return std::nullopt;
    if (at.sign() == 0) return answerAt(at);
    bool open[2] = {true, true};  // below, above: no failing or outside key met yet
    for (std::int64_t step = 1; step <= (std::int64_t{1} << 24) && (open[0] || open[1]);
         step *= 2) {
      for (int side = 0; side < 2; ++side) {
        if (!open[side]) continue;
        const std::int64_t k = side == 0 ? e - step : e + step;
        if (k <= lo || k >= hi) {
          open[side] = false;
          continue;
        }
        const Probe p = probe(k);
        if (!p.pw) {
          open[side] = false;
        } else if (p.sign() != at.sign()) {
          return side == 0 ? bisect(p, at) : bisect(at, p);
        }
      }
    }
    return std::nullopt;
  }

  // A crossing somewhere in the keys lo..hi: probes at the interval's ends and at some rates in
  // between bracket it; a root whose bracket holds no two computed PWs of opposite signs lies
  // beyond the computable range.
  InternalRate find(std::int64_t lo, std::int64_t hi, Real48 estimate) {
    if (std::optional<InternalRate> near = bracketNear(lo, hi, orderKey(estimate))) return *near;
    std::vector<std::int64_t> keys = {lo, hi};
    for (Extended a : {-99.9L, -99.0L, -90.0L, -50.0L, -20.0L, -10.0L, -5.0L, -1.0L, -0.1L, 0.1L,
                       1.0L, 5.0L, 10.0L, 20.0L, 50.0L, 100.0L, 1000.0L, 1e6L, 1e12L}) {
      const std::int64_t k = orderKey(store(a));
      if (k > lo && k < hi) keys.push_back(k);
    }
    const std::int64_t e = orderKey(estimate);
    if (e > lo && e < hi) keys.push_back(e);
    std::sort(keys.begin(), keys.end());
    std::vector<Probe> probes;
    for (std::int64_t k : keys) probes.push_back(probe(k));
    // The computed range is widened towards a failing end, on the assumption that the
    // computation fails from some rate on.
    auto widen = [&](const Probe& ok, const Probe& failing) {
      std::int64_t a = ok.key, b = failing.key;
      Probe best = ok;
      while ((b > a ? b - a : a - b) > 1) {
        const std::int64_t mid = a + (b - a) / 2;
        const Probe m = probe(mid);
        if (m.pw) {
          a = mid, best = m;
        } else {
          b = mid;
        }
      }
      return best;
    };
    std::vector<Probe> ok;
    for (const Probe& p : probes) {
      if (p.pw) ok.push_back(p);
    }
    if (!ok.empty()) {
      if (!probes.front().pw) ok.insert(ok.begin(), widen(ok.front(), probes.front()));
      if (!probes.back().pw) ok.push_back(widen(ok.back(), probes.back()));
    }
    for (std::size_t k = 0; k + 1 < ok.size(); ++k) {
      if (ok[k].sign() == 0) return answerAt(ok[k]);
      if (ok[k].sign() != ok[k + 1].sign()) return bisect(ok[k], ok[k + 1]);
    }
    if (!ok.empty() && ok.back().sign() == 0) return answerAt(ok.back());
    InternalRate r;
    r.kind = InternalRate::Kind::kBeyondRange;
    r.rate = estimate;
    return r;
  }

 private:
  // The keys nearest zero on either side whose growth factor is not 1.
  std::pair<std::int64_t, std::int64_t> zeroGap() {
    auto compounds = [](std::int64_t key) {
      return Compounding(realOfOrderKey(key)).growth() != 1;
    };
    std::int64_t lo = 0, hi = kMaxOrderKey;
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      (compounds(mid) ? hi : lo) = mid;
    }
    const std::int64_t above = hi;
    lo = -kMaxOrderKey, hi = 0;
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      (compounds(mid) ? lo : hi) = mid;
    }
    return {lo, above};
  }

  // The computed key nearest `mid` between lo and hi, searched outward from mid in growing steps.
  Probe nearestComputed(const Probe& lo, const Probe& hi, std::int64_t mid) {
    for (std::int64_t step = 1; step < (hi.key - lo.key); step *= 2) {
      for (std::int64_t k : {mid - step, mid + step}) {
        if (k <= lo.key || k >= hi.key) continue;
        Probe p = probe(k);
        if (p.pw) return p;
      }
    }
    return Probe{};
  }

  const FlowList& list_;
};

// The amounts as exact integers: each six-byte amount is m x 2^e with a 40-bit m, so all of them
// times one power of two are integers.
ExactPoly exactAmounts(const FlowList& list) {
  std::vector<std::pair<std::int64_t, int>> parts(static_cast<std::size_t>(list.lastPeriod) + 1,
                                                  {0, 0});
  int lowest = std::numeric_limits<int>::max();
  for (const FlowTerm& t : list.terms) {
    const std::uint64_t w = t.amount.bits();
    const int e = static_cast<int>(w & 0xFF);
    if (e == 0) continue;
    auto m = static_cast<std::int64_t>(((w >> 8) & ((std::uint64_t{1} << 39) - 1)) |
                                       (std::uint64_t{1} << 39));
    if ((w >> 47) & 1) m = -m;
    const int exponent = e - 129 - 39;
    lowest = std::min(lowest, exponent);
    for (int p = t.start; p < t.start + t.count; ++p)
      parts[static_cast<std::size_t>(p)] = {m, exponent};
  }
  std::vector<ExactPoly::Term> terms;
  terms.reserve(parts.size());
  for (const auto& [m, e] : parts) terms.push_back({m, m == 0 ? 0 : e - lowest});
  return ExactPoly(terms);
}

// The six-byte rate nearest a rate in percent, held to the rates above -100 and below the largest.
std::int64_t keyNear(Extended rate) {
  const std::int64_t lowest = orderKey(store(-100)) + 1;
  if (!(rate < 0x1p127L)) return kMaxOrderKey;
  if (rate <= -100) return lowest;
  return std::max(lowest, orderKey(store(rate)));
}

// The rates the calculator's PW changes sign between, on a grid of rates from near -100 % to
// 10^12 %, for a count that could not be proven.
std::vector<InternalRate> scan(const FlowList& list) {
  RootSearch search(list);
  std::vector<Probe> grid;
  for (Extended x = -99.99L; x < 1e12L;) {
    grid.push_back(search.probe(orderKey(store(x))));
    // Denser near -100 % and near 0 %, where the factors change fastest.
    if (x < -50) {
      x = -100 + (x + 100) * 1.25L;
      if (x > -50) x = -50;
    } else if (x < -1) {
      x /= 1.1L;
    } else if (x < 1) {
      x += 0.0625L;
    } else {
      x *= 1.05L;
    }
    if (x > -1e-3L && x < 1e-3L) x = 1e-3L;
  }
  std::vector<InternalRate> found;
  const Probe* last = nullptr;
  for (const Probe& p : grid) {
    if (!p.pw) continue;
    if (last != nullptr && p.sign() != 0 && last->sign() != 0 && p.sign() != last->sign()) {
      found.push_back(search.bisect(*last, p));
    } else if (p.sign() == 0) {
      found.push_back(search.answerAt(p));
    }
    last = &p;
  }
  return found;
}

// The amounts of periods 0 to N, loaded.
std::vector<Extended> periodAmounts(const FlowList& list) {
  std::vector<Extended> a(static_cast<std::size_t>(list.lastPeriod) + 1, Extended(0));
  for (const FlowTerm& t : list.terms) {
    for (int p = t.start; p < t.start + t.count; ++p)
      a[static_cast<std::size_t>(p)] = load(t.amount);
  }
  return a;
}

// The cash-flow polynomial at a rate in percent, in Extended by Horner's rule on the variable
// that lies in (0, 1): x = 1 / (1 + i) for a positive rate, 1 + i for a negative one (the
// polynomial reversed, its sign the same). Only an estimate, for naming a root that the
// calculator's own PW cannot reach.
Extended polynomialAt(const std::vector<Extended>& a, Extended rate) {
  Extended v = 0;
  if (rate >= 0) {
    const Extended x = divide(100, 100 + rate);
    for (std::size_t t = a.size(); t-- > 0;) v = v * x + a[t];
  } else {
    const Extended y = 1 + rate / 100;
    for (const Extended& c : a) v = v * y + c;
  }
  return v;
}

// A root between the rates lo and hi (either may be infinite or -100) by bisection on the
// polynomial's sign in Extended; the middle when the signs at the ends do not differ.
Extended estimateRoot(const std::vector<Extended>& a, Extended lo, Extended hi) {
  lo = std::max(lo, Extended(-100) + Extended(1e-12L));
  if (isinf(hi)) hi = 1e36L;
  const bool positive = lo >= 0;
  // On the positive side the bisection runs on x = 1 / (1 + i), where the rates are spread.
  auto toRate = [&](Extended u) { return positive ? (divide(1, u) - 1) * 100 : (u - 1) * 100; };
  Extended ulo = positive ? divide(100, 100 + hi) : 1 + lo / 100;
  Extended uhi = positive ? divide(100, 100 + lo) : 1 + hi / 100;
  const Extended slo = polynomialAt(a, toRate(ulo)), shi = polynomialAt(a, toRate(uhi));
  if (slo == 0) return toRate(ulo);
  if (shi == 0 || (slo < 0) == (shi < 0)) return toRate((ulo + uhi) / 2);
  for (int k = 0; k < 80; ++k) {
    const Extended mid = (ulo + uhi) / 2;
    if (mid <= ulo || mid >= uhi) break;
    const Extended v = polynomialAt(a, toRate(mid));
    if (v == 0) return toRate(mid);
    ((v < 0) == (slo < 0) ? ulo : uhi) = mid;
  }
  return toRate((ulo + uhi) / 2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

FlowListReader::FlowListReader(std::string_view decimalSeparator) : separator_(decimalSeparator) {}

std::string periodRangeMessage(std::string_view what) {
  return std::string(what) + " is not from 1 to 32767";
}

void FlowListReader::addLine(std::string_view line) {
  ++line_;
  if (line_ == 1 && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  if (line.size() > kMaxFlowLineBytes) {
    throw EConvertError(linePrefix(line_) + "longer than " + std::to_string(kMaxFlowLineBytes) +
                        " bytes");
  }
  const std::string_view entry = trimBlanks(line);
  if (entry.empty() || entry.front() == '#') return;
  const std::size_t star = entry.find('*');
  const std::string_view amountText = entry.substr(0, star);
  Extended value;
  Real48 amount;
  int count = 1;
  try {
    value = parseReal(amountText, separator_);
    amount = store(value);
    if (star != std::string_view::npos) {
      const std::string_view countText = entry.substr(star + 1);
      const std::int32_t c = parseInteger(countText);
      if (c < 1 || c > kMaxFlowPeriod) {
        throw EConvertError(periodRangeMessage("the count '" + std::string(countText) + "'"));
      }
      count = c;
    }
  } catch (const EConvertError& e) {
    throw EConvertError(linePrefix(line_) + e.message());
  } catch (const EOverflow& e) {
    throw EOverflow(linePrefix(line_) + e.message());
  }
  if (next_ + count - 1 > kMaxFlowPeriod) {
    throw EConvertError(linePrefix(line_) +
                        periodRangeMessage("the period " + std::to_string(next_ + count - 1)));
  }
  const std::string text(trimBlanks(amountText));
  if (next_ == 0 && count > 1) {
    // A run from period 0 is the amount now and a run of the rest.
    list_.terms.push_back({amount, text, 0, 1});
    list_.terms.push_back({amount, text, 1, count - 1});
  } else {
    list_.terms.push_back({amount, text, next_, count});
  }
  next_ += count;
  list_.lastPeriod = next_ - 1;
  any_ = true;
}

FlowList FlowListReader::finish() {
  if (!any_) throw EConvertError("The list holds no cash flow");
  return std::move(list_);
}

FlowList readFlowList(std::string_view text, std::string_view decimalSeparator) {
  FlowListReader reader(decimalSeparator);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    reader.addLine(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return reader.finish();
}

Real48 presentWorth(const FlowList& list, Real48 rate, int only) {
  Compounding loop(rate);
  Extended s;
  if (FactorSet f; sumInWalk(list, loop, only, s, f)) return store(s);
  FactorWalk walk(rate, list.lastPeriod);
  return presentWorthOn(list, walk, only);
}

Worths worths(const FlowList& list, Real48 rate) {
  if (list.lastPeriod < 1) {
    throw EConvertError("FW and AW need a list that reaches period 1 or later");
  }
  Worths w;
  FactorSet f;
  Compounding loop(rate);
  if (Extended s; sumInWalk(list, loop, 0, s, f)) {
    w.pw = store(s);
  } else {
    FactorWalk walk(rate, list.lastPeriod);
    w.pw = presentWorthOn(list, walk, 0);
    f = walk.all(list.lastPeriod);
  }
  w.fw = store(load(w.pw) * load(f[Factor::kFP]));
  w.aw = store(load(w.pw) * load(f[Factor::kAP]));
  return w;
}

std::optional<int> payback(const FlowList& list) {
  Extended sum = 0;
  bool below = false;
  for (const FlowTerm& t : list.terms) {
    const Extended a = load(t.amount);
    for (int p = t.start; p < t.start + t.count; ++p) {
      sum = sum + a;
      if (sum < 0) {
        below = true;
      } else if (below) {
        return p;
      }
    }
  }
  return std::nullopt;
}

std::optional<int> discountedPayback(const FlowList& list, Real48 rate) {
  FactorWalk walk(rate, list.lastPeriod);
  Extended sum = 0;
  bool below = false;
  for (const FlowTerm& t : list.terms) {
    const Extended a = load(t.amount);
    for (int p = t.start; p < t.start + t.count; ++p) {
      sum = sum + (p == 0 ? a : a * walk.pf(p));
      if (sum < 0) {
        below = true;
      } else if (below) {
        return p;
      }
    }
  }
  return std::nullopt;
}

InternalRates internalRates(const FlowList& list) {
  InternalRates result;
  int last = 0;
  for (const FlowTerm& t : list.terms) {
    if (t.amount.isZero()) continue;
    const int s = load(t.amount) < 0 ? -1 : 1;
    if (last != 0 && s != last) ++result.signChanges;
    last = s;
  }
  RootSearch search(list);
  if (result.signChanges == 0) return result;
  if (result.signChanges == 1) {
    // The estimate, where the polynomial in Extended changes sign, also starts the search near
    // the root when the calculator computes PW only on a narrow range of rates.
    const std::vector<Extended> a = periodAmounts(list);
    const Extended sum = polynomialAt(a, 0);
    Extended root = 0;
    if (sum != 0) {
      const Extended first = *std::find_if(a.begin(), a.end(), [](Extended v) { return v != 0; });
      root = (sum < 0) == (first < 0)
                 ? estimateRoot(a, -100, 0)
                 : estimateRoot(a, 0, std::numeric_limits<Extended>::infinity());
    }
    result.rates.push_back(
        search.find(orderKey(store(-100)) + 1, kMaxOrderKey, realOfOrderKey(keyNear(root))));
    return result;
  }
  const std::optional<std::vector<IsolatedRoot>> roots = isolatePositiveRoots(exactAmounts(list));
  if (!roots) {
    result.proof = InternalRates::Proof::kNotProven;
    result.rates = scan(list);
    return result;
  }
  result.proof = InternalRates::Proof::kIsolation;
  const std::vector<Extended> amounts = periodAmounts(list);
  for (const IsolatedRoot& r : *roots) {
    const Extended mid = r.exact ? r.lo : estimateRoot(amounts, r.lo, r.hi);
    const Real48 estimate = realOfOrderKey(keyNear(mid));
    if (r.exact && (r.multiplicity % 2 == 0 || r.lo == 0)) {
      InternalRate rate;
      rate.rate = estimate;
      if (r.lo == 0) {
        // Rate 0 has no factors: the root is beyond what the calculator computes.
        rate.kind = InternalRate::Kind::kBeyondRange;
      } else {
        rate = search.answerAt(search.probe(keyNear(r.lo)));
        rate.kind = InternalRate::Kind::kEvenMultiplicity;
      }
      result.rates.push_back(rate);
      continue;
    }
    // The interval is open, and its ends may be roots found exactly: the search keeps inside it.
    std::int64_t lo = keyNear(r.lo), hi = keyNear(r.hi);
    if (hi - lo > 2) ++lo, --hi;
    if (r.exact) {
      // A root known exactly: the six-byte rate nearest it answers when its PW is zero or a
      // neighbour's has the other sign; PW is flat around a multiple root, so a wider search
      // could end anywhere on the flat.
      if (const std::optional<InternalRate> at = search.nearExact(keyNear(r.lo))) {
        result.rates.push_back(*at);
        continue;
      }
      lo = keyNear(r.lo - fabs(r.lo) * 1e-9L);
      hi = keyNear(r.hi + fabs(r.hi) * 1e-9L);
    }
    result.rates.push_back(search.find(lo, hi, estimate));
  }
  return result;
}

ExternalRate externalRate(const FlowList& list, Real48 financeRate, Real48 reinvestRate) {
  if (list.lastPeriod < 1) {
    throw EConvertError("The external rate needs a list that reaches period 1 or later");
  }
  const bool anyNegative = std::any_of(list.terms.begin(), list.terms.end(),
                                       [](const FlowTerm& t) { return load(t.amount) < 0; });
  if (!anyNegative) throw EConvertError("The external rate needs a negative amount");
  ExternalRate e;
  e.pwNegative = presentWorth(list, financeRate, -1);
  FactorWalk walk(reinvestRate, list.lastPeriod);
  const Real48 pwPositive = presentWorthOn(list, walk, +1);
  e.fwPositive = store(load(pwPositive) * load(walk.all(list.lastPeriod)[Factor::kFP]));
  e.ratio = divide(load(e.fwPositive), fabs(load(e.pwNegative)));
  e.solution = solveRate(Factor::kFP, static_cast<std::int16_t>(list.lastPeriod), e.ratio);
  return e;
}

}  // namespace calc
