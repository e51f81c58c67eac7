// The search for the rate or the number of periods at which a factor takes a value.
#include "calc/solve.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace calc {
namespace {

constexpr Extended kInfinity = std::numeric_limits<Extended>::infinity();

// The rate, in percent, from which on the factors of every N are their formulas' to about six
// digits: the rounding of R to 40 bits moves a gradient factor by about 2^-40 / i^2 of itself.
constexpr Extended kTrustedRate = 0.1L;

// The growth factor of the factor computation: 1 for the rates too small to compound.
Real48 growthOf(Real48 rate) { return store(divide(load(rate), 100) + 1); }

// The keys of the rates nearest zero on either side whose growth factor is not 1: between them
// every computation fails. Found by bisection on the growth factor alone, which rises with the
// rate.
struct ZeroGap {
  std::int64_t below;  // the largest negative key that compounds
  std::int64_t above;  // the smallest positive key that compounds
};

ZeroGap zeroGap() {
  auto compounds = [](std::int64_t key) { return growthOf(realOfOrderKey(key)) != kReal48One; };
  std::int64_t lo = 0, hi = kMaxOrderKey;  // !compounds(lo), compounds(hi)
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (compounds(mid) ? hi : lo) = mid;
  }
  ZeroGap gap{0, hi};
  lo = -kMaxOrderKey, hi = 0;  // compounds(lo), !compounds(hi)
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (compounds(mid) ? lo : hi) = mid;
  }
  gap.below = lo;
  return gap;
}

// How a factor moves with the rate at n periods (+1 up, -1 down, 0 not at all, where its
// formula does not depend on the rate), and its limit at rate 0.
struct Shape {
  int direction;
  Extended limitAtZero;
};

Shape shapeOf(Factor f, std::int16_t n) {
  const Extended N = n;
  switch (f) {
    case Factor::kFP:
      return {1, 1};
    case Factor::kPF:
      return {-1, 1};
    case Factor::kAP:
      return {1, 1 / N};
    case Factor::kPA:
      return {-1, N};
    case Factor::kAF:
      return {n >= 2 ? -1 : 0, 1 / N};
    case Factor::kFA:
      return {n >= 2 ? 1 : 0, N};
    case Factor::kPG:
      return {n >= 2 ? -1 : 0, N * (N - 1) / 2};
    case Factor::kAG:
      return {n >= 2 ? -1 : 0, (N - 1) / 2};
    case Factor::kFG:
      return {n >= 3 ? 1 : 0, N * (N - 1) / 2};
  }
  return {1, 0};
}

// One factor computation in a rate search. risingValue is the factor's value turned by the
// direction, so that it rises with the rate; a failing computation counts as beyond the outer end
// of its side.
struct Probe {
  std::int64_t key = 0;
  bool ok = false;
  Extended risingValue = 0;
  Real48 value;
  std::exception_ptr failure;
};

class RateSearch {
 public:
  RateSearch(Factor f, std::int16_t n, Extended value)
      : f_(f),
        n_(n),
        shape_(shapeOf(f, n)),
        sign_(shape_.direction < 0 ? -1 : 1),
        target_(sign_ * value),
        limit_(sign_ * shape_.limitAtZero),
        gap_(zeroGap()) {}

  RateSolution run() {
    const Side below{.lo = orderKey(store(-100)) + 1,
                     .hi = gap_.below,
                     .belowLo = -kInfinity,
                     .aboveHi = limit_,
                     .failed = -kInfinity,
                     .limitAboveHi = true};
    const Side above{.lo = gap_.above,
                     .hi = kMaxOrderKey,
                     .belowLo = limit_,
                     .aboveHi = kInfinity,
                     .failed = kInfinity,
                     .limitBelowLo = true};
    if (target_ != limit_) return solveOn(target_ > limit_ ? above : below);
    if (shape_.direction != 0) {
      // Only rate 0 gives the limit, and a zero rate counts as 1 %.
      RateSolution r = notReached();
      if (r.outcome == SolveOutcome::kNotReached) r.outcome = SolveOutcome::kOnlyAtZero;
      return r;
    }
    // A factor that does not depend on the rate is its limit everywhere, up to rounding: any
    // rate above zero comes as near as the rounding lets it.
    Side any = above;
    any.belowLo = -kInfinity;
    return solveOn(any);
  }

 private:
  // A side of zero: its keys lo..hi, the turned values counted just outside them, the value a
  // failing computation counts as, and whether the value just outside is the limit at zero, which
  // the factor comes to, rather than a failure, which it does not.
  struct Side {
    std::int64_t lo, hi;
    Extended belowLo, aboveHi;
    Extended failed;
    bool limitBelowLo = false, limitAboveHi = false;
  };

  Probe probe(std::int64_t key, Extended failed) {
    Probe p;
    p.key = key;
    try {
      p.value = computeFactors(n_, realOfOrderKey(key))[f_];
      p.risingValue = sign_ * load(p.value);
      p.ok = true;
    } catch (const EMathError&) {
      p.risingValue = failed;
      p.failure = std::current_exception();
    }
    if (p.ok) anyResult_ = true;
    seen_.push_back(p);
    return p;
  }

  // The turned value at a key, counting keys outside the side as the side's outer values.
  Extended risingValueAt(const Side& s, std::int64_t key) {
    if (key < s.lo) return s.belowLo;
    if (key > s.hi) return s.aboveHi;
    return probe(key, s.failed).risingValue;
  }

  RateSolution solveOn(const Side& s) {
    // Invariant: the value at lo is below the target, the value at hi is at or above it.
    std::int64_t lo = s.lo - 1, hi = s.hi + 1;
    Probe atLo, atHi;
    // Near zero the rounding of R to six bytes swamps the factors (the gradients lose all their
    // digits well below 0.001 %), so the first step divides the side at 0.1 %, and below that
    // the bisection halves the rate itself rather than its binades, so that it comes no nearer
    // zero than the value lies.
    const std::int64_t trusted = orderKey(store(s.lo > 0 ? kTrustedRate : -kTrustedRate));
    auto middle = [&] {
      const bool nearZero = s.lo > 0 ? hi <= trusted : lo >= trusted;
      if (nearZero) {
        const std::int64_t m =
            orderKey(store((load(realOfOrderKey(lo)) + load(realOfOrderKey(hi))) / 2));
        if (m > lo && m < hi) return m;
      }
      return lo + (hi - lo) / 2;
    };
    std::int64_t mid = trusted > s.lo && trusted < s.hi ? trusted : middle();
    for (; hi - lo > 1; mid = middle()) {
      const Probe p = probe(mid, s.failed);
      if (p.risingValue >= target_) {
        hi = mid, atHi = p;
      } else {
        lo = mid, atLo = p;
      }
    }
    const bool loIsLimit = lo < s.lo && s.limitBelowLo;
    const bool hiIsLimit = hi > s.hi && s.limitAboveHi;
    const bool loOk = lo >= s.lo && atLo.ok;
    const bool hiOk = hi <= s.hi && atHi.ok;

    Probe answer;
    if (loOk && hiOk) {
      answer = nearer(atLo, atHi);
      // Where R does not tell apart rates a millionth apart the answer cannot be unique, and
      // the runs of one R are too long to search.
      if (growthOf(realOfOrderKey(lo)) != growthOf(realOfOrderKey(hi)) &&
          resolvesAMillionth(atLo.key)) {
        answer = nearer(answer, nearestInRun(s, atLo, -1));
        answer = nearer(answer, nearestInRun(s, atHi, +1));
      }
    } else if (hiOk && loIsLimit) {
      answer = atHi;
    } else if (loOk && hiIsLimit) {
      answer = atLo;
    } else {
      return notReached();
    }
    // Where the rounding makes the factor a saw, an earlier step may have come nearer.
    for (const Probe& p : seen_) {
      if (p.ok && p.key >= s.lo && p.key <= s.hi &&
          fabs(p.risingValue - target_) < fabs(answer.risingValue - target_)) {
        answer = p;
      }
    }
    return found(s, startOfRun(s, answer), shape_.direction != 0);
  }

  // The probe whose value is nearer the target; on a tie the smaller rate.
  Probe nearer(const Probe& a, const Probe& b) const {
    if (!b.ok) return a;
    const Extended da = fabs(a.risingValue - target_), db = fabs(b.risingValue - target_);
    return db < da || (db == da && b.key < a.key) ? b : a;
  }

  // The rounding of R and of i apart makes the factor a saw: within the rates of one growth factor
  // it moves with i alone, at each step of the growth factor it jumps. When the bisection ends
  // across such a jump, the rates on either side of it with the same growth factor as the end
  // may come nearer; they are searched here, from `end` away from the jump (`away` is -1 or +1).
  Probe nearestInRun(const Side& s, const Probe& end, int away) {
    const Real48 growth = growthOf(realOfOrderKey(end.key));
    // The far end of the run of rates with this growth factor, which rises with the rate.
    std::int64_t in = end.key, out = away < 0 ? s.lo - 1 : s.hi + 1;
    while ((out - in) * away > 1) {
      const std::int64_t mid = in + (out - in) / 2;
      (growthOf(realOfOrderKey(mid)) == growth ? in : out) = mid;
    }
    if (in == end.key) return end;
    // Within the run the factor moves one way, so the target is crossed once at most.
    const Probe far = probe(in, s.failed);
    if (!far.ok) return end;
    const bool rises = (far.risingValue > end.risingValue) == (away > 0);
    std::int64_t lo = std::min(end.key, in), hi = std::max(end.key, in);
    Probe atLo = away > 0 ? end : far, atHi = away > 0 ? far : end;
    if ((atLo.risingValue < target_) != rises || (atHi.risingValue < target_) == rises)
      return nearer(end, far);
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      const Probe p = probe(mid, s.failed);
      if (!p.ok) return nearer(end, far);
      if ((p.risingValue < target_) == rises) {
        lo = mid, atLo = p;
      } else {
        hi = mid, atHi = p;
      }
    }
    return nearer(atLo, atHi);
  }

  // A run of rates with the same value as the answer starts at the smallest, which the tie rule
  // asks for. The keys probed below the answer with other values bound the run.
  Probe startOfRun(const Side& s, const Probe& at) {
    std::int64_t below = s.lo - 1;
    for (const Probe& p : seen_) {
      if (p.key < at.key && p.key > below && (!p.ok || p.risingValue != at.risingValue))
        below = p.key;
    }
    if (at.key - 1 <= below) return at;
    Probe previous = probe(at.key - 1, s.failed);
    if (!previous.ok || previous.risingValue != at.risingValue) return at;
    // previous is in the run: bisect between the bound and it.
    std::int64_t lo = below, hi = previous.key;
    Probe first = previous;
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      const Probe p = probe(mid, s.failed);
      if (p.ok && p.risingValue == at.risingValue) {
        hi = mid, first = p;
      } else {
        lo = mid;
      }
    }
    return first;
  }

  RateSolution found(const Side& s, const Probe& p, bool mayBeUnique) {
    RateSolution r;
    r.outcome = SolveOutcome::kFound;
    r.rate = realOfOrderKey(p.key);
    r.value = p.value;
    r.unique = mayBeUnique && settledToAMillionth(s, p);
    return r;
  }

  // True when the answer is the factor's and not the rounding's, to six digits: the rates one
  // part in a million below and above it have growth factors of their own, and their values lie
  // beyond the target and the answer's value by more than the saw's jump at the next step of R,
  // so that no rate further away comes back to the target.
  bool settledToAMillionth(const Side& s, const Probe& answer) {
    if (!resolvesAMillionth(answer.key)) return false;
    const auto [below, above] = millionthAway(answer.key);
    const Real48 growth = growthOf(realOfOrderKey(answer.key));
    // The first rate above the answer with the next growth factor, and the jump there.
    std::int64_t same = answer.key, next = above;
    while (next - same > 1) {
      const std::int64_t mid = same + (next - same) / 2;
      (growthOf(realOfOrderKey(mid)) == growth ? same : next) = mid;
    }
    const Extended jump = fabs(risingValueAt(s, next) - risingValueAt(s, same));
    return risingValueAt(s, below) < std::min(answer.risingValue, target_) - jump &&
           risingValueAt(s, above) > std::max(answer.risingValue, target_) + jump;
  }

  // The keys of the rates one part in a million below and above a rate; above the largest
  // six-byte real, the key after the largest.
  static std::pair<std::int64_t, std::int64_t> millionthAway(std::int64_t key) {
    const Extended rate = load(realOfOrderKey(key));
    const Extended step = fabs(rate) * 1e-6L;
    auto keyNear = [](Extended x) {
      try {
        return orderKey(store(x));
      } catch (const EOverflow&) {
        return kMaxOrderKey + 1;
      }
    };
    return {keyNear(rate - step), keyNear(rate + step)};
  }

  // True when the growth factor R tells a rate from the rates a millionth away from it.
  static bool resolvesAMillionth(std::int64_t key) {
    const auto [below, above] = millionthAway(key);
    const Real48 growth = growthOf(realOfOrderKey(key));
    auto differs = [&](std::int64_t k) {
      return k > kMaxOrderKey || growthOf(realOfOrderKey(k)) != growth;
    };
    return differs(below) && differs(above);
  }

  // Not reached, unless no computation gave results at all, neither in the search nor at the
  // two rates closest to zero, which give results whenever any rate does.
  RateSolution notReached() {
    RateSolution r;
    if (!anyResult_) {
      const Probe a = probe(gap_.above, kInfinity);
      const Probe b = probe(gap_.below, -kInfinity);
      if (!a.ok && !b.ok) {
        r.outcome = SolveOutcome::kFailsEverywhere;
        r.failure = a.failure;
        return r;
      }
    }
    r.outcome = SolveOutcome::kNotReached;
    return r;
  }

  Factor f_;
  std::int16_t n_;
  Shape shape_;
  int sign_;
  Extended target_;
  Extended limit_;
  ZeroGap gap_;
  bool anyResult_ = false;
  std::vector<Probe> seen_;
};

// The factor before the first period, where the computation itself gives no results: 1 for the
// single payments, 0 for the sums, and infinity for the two factors that divide by a sum.
Extended startOf(Factor f) {
  switch (f) {
    case Factor::kFP:
    case Factor::kPF:
      return 1;
    case Factor::kAP:
    case Factor::kAF:
      return kInfinity;
    default:
      return 0;
  }
}

}  // namespace

RateSolution solveRate(Factor f, std::int16_t n, Extended value) {
  return RateSearch(f, n, value).run();
}

PeriodSolution solvePeriods(Factor f, Real48 rate, Extended value) {
  PeriodSolution r;
  Extended previous = startOf(f);
  Compounding loop(rate);
  bool anyResult = false;
  Extended first = 0;
  for (int n = 1; n <= std::numeric_limits<std::int16_t>::max(); ++n) {
    const auto periods = static_cast<std::int16_t>(n);
    FactorSet factors;
    try {
      loop.advanceTo(periods);
    } catch (const EMathError&) {
      // Every later N fails at the same step.
      if (r.failingFrom == 0) {
        r.failingFrom = periods;
        r.failure = std::current_exception();
      }
      break;
    }
    try {
      factors = loop.factors();
    } catch (const EMathError&) {
      if (r.failingFrom == 0) {
        r.failingFrom = periods;
        r.failure = std::current_exception();
      }
      continue;
    }
    r.failingFrom = 0;
    r.failure = nullptr;
    const Extended v = load(factors[f]);
    if (!anyResult) {
      first = v;
      anyResult = true;
    }
    if ((previous <= value && value <= v) || (previous >= value && value >= v)) {
      r.outcome = SolveOutcome::kFound;
      r.n = periods;
      r.value = factors[f];
      return r;
    }
    previous = v;
    r.previousN = periods;
    r.previousValue = factors[f];
  }
  r.outcome = anyResult ? SolveOutcome::kNotReached : SolveOutcome::kFailsEverywhere;
  // A failure only stands in the way when the factor was still coming nearer the value.
  if (anyResult && fabs(previous - value) >= fabs(first - value)) {
    r.failingFrom = 0;
    r.failure = nullptr;
  }
  r.previousN = 0;
  r.previousValue = Real48{};
  return r;
}

}  // namespace calc
