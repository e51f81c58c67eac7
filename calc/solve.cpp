// The search for the rate or the number of periods at which a factor takes a value.
#include "calc/solve.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace calc {
namespace {

constexpr Extended kInfinity = std::numeric_limits<Extended>::infinity();

// The factor computations the walks of a side may spend, in loop steps (a computation of N periods
// counted as N + 20), and at least 60: a few tens of milliseconds.
constexpr long kWalkBudget = 1000000;

// The growth factor of the factor computation: 1 for the rates too small to compound.
Real48 growthOf(Real48 rate) { return store(divide(load(rate), 100) + 1); }

// The square root of a period count, near enough for a walk's length.
Extended sqrtOf(int n) {
  Extended r = 1;
  while (r * r < n) r *= 2;
  for (int k = 0; k < 8; ++k) r = (r + n / r) / 2;
  return r;
}

bool isGradient(Factor f) { return f == Factor::kPG || f == Factor::kAG || f == Factor::kFG; }

// True when the rate is resolved for f at n periods: at least kMinResolvedRate from zero, where
// the growth factor's step is below a millionth of the rate, and for the gradient factors also
// where the rounding of R moves the factor by at most a millionth: that rounding moves their
// numerator, of about i^2 N (N - 1) / 2, by up to N 2^-40, which is a millionth of it where
// rate^2 (N - 1) >= 2^-39 x 10^6 x 100^2.
bool isResolved(Factor f, std::int16_t n, Extended rate) {
  const Extended magnitude = fabs(rate);
  if (magnitude < load(store(kMinResolvedRate))) return false;
  if (!isGradient(f) || n < 2) return true;
  return magnitude * magnitude * (n - 1) >= ldexp(Extended{1e10L}, -39);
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

// Compares the distances of a and b from t exactly: negative when a is nearer, 0 when they are as
// near, positive when b is. A difference of two extended values can round, and a tie decides the
// answer, so on opposite sides of t the sum a + b is formed exactly (as s + e, by the two-sum
// steps) and compared with 2t.
int compareDistance(Extended a, Extended b, Extended t) {
  if (a == b) return 0;
  const bool aAbove = a >= t, bAbove = b >= t;
  if (aAbove == bAbove) return (aAbove ? a < b : a > b) ? -1 : 1;
  const Extended hi = aAbove ? a : b, lo = aAbove ? b : a;
  const Extended s = hi + lo;
  const Extended back = s - hi;
  const Extended e = (hi - (s - back)) + (lo - back);
  const Extended w = 2 * t;
  // The sign of (hi - t) - (t - lo): positive when hi is farther.
  const int c = s > w ? 1 : s < w ? -1 : e > 0 ? 1 : e < 0 ? -1 : 0;
  return aAbove ? c : -c;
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

// The keys of a run: consecutive rates with the same growth factor. Within a run only i moves,
// and every factor moves one way with it; at each step of the growth factor the factor jumps. So
// the computed factor is a saw whose runs overlap in value: the nearest rate is found run by run.
struct Run {
  std::int64_t first, last;
};

class RateSearch {
 public:
  RateSearch(Factor f, std::int16_t n, Extended value)
      : f_(f),
        n_(n),
        shape_(shapeOf(f, n)),
        sign_(shape_.direction < 0 ? -1 : 1),
        value_(value),
        target_(sign_ * value),
        limit_(sign_ * shape_.limitAtZero) {
    // The smallest resolved positive key; resolution depends on the magnitude alone, so the
    // negative side ends at its negative.
    std::int64_t lo = 0, hi = kMaxOrderKey;  // !resolved(lo), resolved(hi)
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      (isResolved(f, n, load(realOfOrderKey(mid))) ? hi : lo) = mid;
    }
    above_ = {hi, kMaxOrderKey, kInfinity};
    below_ = {orderKey(store(-100)) + 1, -hi, -kInfinity};
  }

  RateSolution run() {
    RateSolution r = search();
    r.resolvedFrom = realOfOrderKey(above_.lo);
    return r;
  }

 private:
  RateSolution search() {
    if (shape_.direction == 0) return runFlat();
    const bool upper = target_ >= limit_;
    SideResult near = solveSide(upper ? above_ : below_);
    // The other side lies beyond the limit; it matters only where its values nearest zero come
    // as near the target as the answer, or within their scatter of it.
    const Side& otherSide = upper ? below_ : above_;
    const std::int64_t innerKey = upper ? otherSide.hi : otherSide.lo;
    const bool innerOk = at(innerKey).ok;
    bool otherSearched = false;
    SideResult other;
    if (innerOk && (!near.best.ok || reachesBand(runRange(otherSide, innerKey), referenceOf(near),
                                                 2 * scatterAt(innerKey)))) {
      other = solveSide(otherSide);
      otherSearched = true;
    }
    SideResult* chosen = &near;
    if (otherSearched && other.best.ok && (!near.best.ok || isBetter(other.best, near.best))) {
      chosen = &other;
    }
    const bool crosses = near.crosses || (otherSearched && other.crosses);
    if (!chosen->best.ok) return failure();
    const Probe& best = chosen->best;
    if (!crosses && !withinRounding(best)) {
      RateSolution r;
      // Between the limit and the values of the resolved rates nearest zero: only the rates
      // nearer zero would give it.
      r.outcome = near.beforeInner ? SolveOutcome::kOnlyNearZero : SolveOutcome::kNotReached;
      return r;
    }
    RateSolution r;
    r.outcome = SolveOutcome::kFound;
    r.rate = realOfOrderKey(best.key);
    r.value = best.value;
    const SideResult* rest = chosen == &near ? (otherSearched ? &other : nullptr) : &near;
    r.complete = !chosen->cutShort;
    bool notUnique = chosen->cutShort || reachesBeyond(*chosen, best);
    if (rest != nullptr && rest->best.ok) {
      notUnique = notUnique || rest->crosses ||
                  compareDistance(rest->best.risingValue, best.risingValue, target_) <= 0;
    }
    r.unique = !notUnique;
    return r;
  }

  // A side of zero: its resolved keys lo..hi and the value a failing computation counts as (the
  // outer end's).
  struct Side {
    std::int64_t lo, hi;
    Extended failed;
  };

  // What the search of one side found: its nearest rate, whether the factor crosses the target
  // between two neighbouring rates there, whether the target lies before the side's values
  // nearest zero, and the runs it visited.
  struct SideResult {
    Probe best;
    bool crosses = false;
    bool beforeInner = false;
    std::vector<Run> visited;
    std::vector<Run> paused;  // the runs wholly beyond at which a walk stopped
    bool cutShort = false;    // a walk ended at its limit, not at the runs' end
  };

  const Probe& at(std::int64_t key, const Side& s) {
    const auto found = seen_.find(key);
    if (found != seen_.end()) return found->second;
    Probe p;
    p.key = key;
    ++evaluations_;
    try {
      p.value = computeFactors(n_, realOfOrderKey(key))[f_];
      p.risingValue = sign_ * load(p.value);
      p.ok = true;
    } catch (const EMathError&) {
      p.risingValue = s.failed;
      p.failure = std::current_exception();
    }
    return seen_.emplace(key, std::move(p)).first->second;
  }
  const Probe& at(std::int64_t key) { return at(key, key > 0 ? above_ : below_); }

  // How far the rounding of F/P in the loop moves the factor at a rate, as a bound on its scatter
  // from run to run: F/P's error, a random walk of N roundings of up to 2^-40, is taken as
  // 3 N^0.5 2^-40 of it (five times its standard deviation), and moves the factor by that times F/P
  // over the factor's numerator (F/P - 1, or F/P - iN - 1 for the gradients). F/P and P/F depend on
  // R alone and do not scatter.
  Extended scatterAt(std::int64_t key) {
    if (f_ == Factor::kFP || f_ == Factor::kPF) return 0;
    const Real48 rate = realOfOrderKey(key);
    FactorSet all;
    try {
      all = computeFactors(n_, rate);
    } catch (const EMathError&) {
      return 0;
    }
    const Extended fp = load(all[Factor::kFP]);
    const Extended i = load(store(divide(load(rate), 100)));
    const Extended numerator = isGradient(f_) ? fp - i * n_ - 1 : fp - 1;
    if (numerator == 0) return kInfinity;
    return 3 * sqrtOf(n_) * ldexp(Extended{1}, -40) * fp / fabs(numerator) * fabs(load(all[f_]));
  }

  // True when a is nearer the target than b, or as near at a smaller rate.
  bool isBetter(const Probe& a, const Probe& b) const {
    if (!a.ok) return false;
    if (!b.ok) return true;
    const int c = compareDistance(a.risingValue, b.risingValue, target_);
    return c < 0 || (c == 0 && a.key < b.key);
  }

  // True when the factor's value is as near the value asked for as that value's own six-byte
  // rounding.
  bool withinRounding(const Probe& p) const {
    Extended rounded;
    try {
      rounded = load(store(value_));
    } catch (const EOverflow&) {
      return false;
    }
    return compareDistance(p.risingValue, sign_ * rounded, target_) <= 0;
  }

  static bool straddles(Extended a, Extended b, Extended t) {
    return (a <= t && t <= b) || (b <= t && t <= a);
  }

  // The run around a key, within the side: runs are often short, so the search gallops.
  Run runOf(const Side& s, std::int64_t key) {
    const Real48 growth = growthOf(realOfOrderKey(key));
    auto inRun = [&](std::int64_t k) { return growthOf(realOfOrderKey(k)) == growth; };
    auto end = [&](int dir, std::int64_t limit) {
      // Neighbouring runs are about as long: the last run's length is tried first.
      const std::int64_t guess = key + dir * (runLength_ - 1);
      if ((guess - limit) * dir < 0 && inRun(guess) && !inRun(guess + dir)) return guess;
      std::int64_t in = key, step = 1;
      for (;;) {
        std::int64_t k = in + dir * step;
        if ((k - limit) * dir > 0) k = limit;
        if (k == in) return in;
        if (!inRun(k)) {
          std::int64_t out = k;  // bisect between in and out
          while ((out - in) * dir > 1) {
            const std::int64_t mid = in + (out - in) / 2;
            (inRun(mid) ? in : out) = mid;
          }
          return in;
        }
        in = k;
        if (k == limit) return in;
        step *= 2;
      }
    };
    const Run run{end(-1, s.lo), end(+1, s.hi)};
    runLength_ = std::max<std::int64_t>(1, run.last - run.first + 1);
    return run;
  }

  // The least and greatest value of a run's computable part (in a run the factor moves one way,
  // so these are at its ends); a failing end counts as the side's failing value.
  struct Range {
    Extended least, greatest;
  };
  Range runRange(const Side& s, std::int64_t key) {
    const Run r = runOf(s, key);
    const Extended a = at(r.first, s).risingValue, b = at(r.last, s).risingValue;
    return {std::min(a, b), std::max(a, b)};
  }
  Range rangeOf(const Side& s, std::int64_t first, std::int64_t last) {
    const Extended a = at(first, s).risingValue, b = at(last, s).risingValue;
    return {std::min(a, b), std::max(a, b)};
  }

  // True when a range reaches as near the target as `best`: it holds a value as near, or it
  // holds the target, crossed between two of its neighbouring rates.
  // With a margin, the range is taken as that much wider on either side.
  bool reachesBand(const Range& r, const Probe& best, Extended margin = 0) const {
    if (margin > 0) {
      const Extended reach = fabs(best.risingValue - target_) + margin;
      return r.greatest >= target_ - reach && r.least <= target_ + reach;
    }
    if (r.greatest < target_ && compareDistance(r.greatest, best.risingValue, target_) > 0) {
      return false;
    }
    if (r.least > target_ && compareDistance(r.least, best.risingValue, target_) > 0) {
      return false;
    }
    return true;
  }

  // The nearest rate of a run [first, last] whose ends compute: the factor moves one way in it,
  // so the target is crossed once at most; on a tie the smaller rate, and of equal values the
  // first.
  Probe nearestInRun(const Side& s, std::int64_t first, std::int64_t last) {
    const Probe a = at(first, s), b = at(last, s);
    if (first == last || a.risingValue == b.risingValue) return a;
    const bool rises = b.risingValue > a.risingValue;
    auto past = [&](const Probe& p) {
      return rises ? p.risingValue >= target_ : p.risingValue <= target_;
    };
    Probe candidate;
    if (past(a)) {
      candidate = a;
    } else if (!past(b)) {
      candidate = b;
    } else {
      // The first key past the target, by bisection with interpolated guesses: within a run the
      // factor is close to a line in the key.
      std::int64_t lo = first, hi = last;  // !past(lo), past(hi)
      Probe atLo = a, atHi = b;
      bool interpolate = true;
      while (hi - lo > 1) {
        std::int64_t mid = lo + (hi - lo) / 2;
        if (interpolate && isfinite(atLo.risingValue) && isfinite(atHi.risingValue)) {
          const Extended part =
              (target_ - atLo.risingValue) / (atHi.risingValue - atLo.risingValue);
          if (part > 0 && part < 1) {
            const auto guess = static_cast<std::int64_t>(part * Extended(hi - lo));
            mid = std::clamp<std::int64_t>(lo + guess, lo + 1, hi - 1);
          }
        }
        interpolate = !interpolate;
        const Probe p = at(mid, s);
        if (!p.ok) break;
        if (past(p)) {
          hi = mid, atHi = p;
        } else {
          lo = mid, atLo = p;
        }
      }
      candidate = compareDistance(atLo.risingValue, atHi.risingValue, target_) <= 0 ? atLo : atHi;
      if (!candidate.ok) candidate = atLo.ok ? atLo : atHi;
    }
    // Equal values lie side by side: the first of them.
    std::int64_t lo = first - 1, hi = candidate.key;  // lo differs (or is outside), hi equals
    Probe firstEqual = candidate;
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      const Probe p = at(mid, s);
      if (p.ok && p.risingValue == candidate.risingValue) {
        hi = mid, firstEqual = p;
      } else {
        lo = mid;
      }
    }
    return firstEqual;
  }

  // The keys of the rates more than a millionth of best's rate below and above it: the
  // greatest such key below and the least above.
  std::pair<std::int64_t, std::int64_t> windowOf(const Probe& best) {
    if (windowKey_ == best.key && windowKnown_) return window_;
    windowKey_ = best.key;
    windowKnown_ = true;
    window_ = computeWindow(best);
    return window_;
  }
  std::pair<std::int64_t, std::int64_t> computeWindow(const Probe& best) {
    const Extended x = load(realOfOrderKey(best.key));
    const Extended delta = fabs(x) * 1e-6L;
    auto beyond = [&](std::int64_t k) {
      if (k < -kMaxOrderKey || k > kMaxOrderKey) return true;
      return fabs(load(realOfOrderKey(k)) - x) > delta;
    };
    auto keyNear = [](Extended y) {
      try {
        return std::clamp<std::int64_t>(orderKey(store(y)), -kMaxOrderKey, kMaxOrderKey);
      } catch (const EOverflow&) {
        return y > 0 ? kMaxOrderKey : -kMaxOrderKey;
      }
    };
    std::int64_t below = keyNear(x - delta), above = keyNear(x + delta);
    while (below >= -kMaxOrderKey && !beyond(below)) --below;
    while (beyond(below + 1)) ++below;
    while (above <= kMaxOrderKey && !beyond(above)) ++above;
    while (beyond(above - 1)) --above;
    return {below, above};
  }

  // Walks the runs next to the ones visited, in one direction, while they reach as near as the
  // answer so far: the runs' values move with the rate, so once a run lies farther beyond the
  // target than the answer, every run after it does too. A run wholly more than a millionth away
  // that still reaches as near ends the walk as well: that is all uniqueness asks.
  struct Walker {
    std::int64_t next;
    int direction;
    bool done = false;
  };

  bool step(const Side& s, Walker& w, SideResult& r) {
    if (w.done) return false;
    if (w.next < s.lo || w.next > s.hi) {
      w.done = true;
      return false;
    }
    const Run run = runOf(s, w.next);
    // The walk comes to failing rates only at the side's outer end: it ends there.
    if (!at(w.next, s).ok) {
      w.done = true;
      return false;
    }
    const Run part = computablePart(s, run, w.next);
    const bool last = part.first != run.first || part.last != run.last;
    const Range range = rangeOf(s, part.first, part.last);
    const Probe ref = referenceOf(r);
    const bool farther =
        w.direction < 0
            ? range.greatest < target_ &&
                  compareDistance(range.greatest, ref.risingValue, target_) > 0
            : range.least > target_ && compareDistance(range.least, ref.risingValue, target_) > 0;
    if (evaluations_ - walkStart_ > std::max(kWalkBudget / (n_ + 20), 60L)) {
      w.done = true;
      r.cutShort = true;
      return false;
    }
    if (farther) {
      // The rounding of F/P in the loop scatters the runs' values about their course by up to
      // `scatter_`: a run beyond the target by more than twice that ends the walk, as every run
      // after it lies farther still.
      const Extended margin = fabs(ref.risingValue - target_) + 2 * scatter_;
      const bool beyondScatter =
          w.direction < 0 ? range.greatest < target_ - margin : range.least > target_ + margin;
      if (beyondScatter || last) {
        w.done = true;
        return false;
      }
      w.next = w.direction < 0 ? run.first - 1 : run.last + 1;
      return true;
    }
    const auto [below, above] = windowOf(r.best);
    if ((w.direction < 0 && part.last <= below) || (w.direction > 0 && part.first >= above)) {
      // Paused, not done: if the answer moves, the walk may go on from here.
      if (reachesBand(range, ref)) return false;
    }
    visit(s, part, r);
    w.next = w.direction < 0 ? run.first - 1 : run.last + 1;
    if (last) w.done = true;
    return true;
  }

  // What a walk measures runs against: the best rate so far, or, while it neither meets the
  // value within its six-byte rounding nor the factor has crossed it, that rounding, since only
  // a rate within it could change the outcome.
  Probe referenceOf(const SideResult& r) const {
    if (r.crosses || withinRounding(r.best)) return r.best;
    Probe ref = r.best;
    try {
      const Extended rounded = sign_ * load(store(value_));
      if (compareDistance(rounded, ref.risingValue, target_) < 0) ref.risingValue = rounded;
    } catch (const EOverflow&) {
    }
    return ref;
  }

  // The part of a run around a key that computes, the key's own result being one: rates fail
  // only towards the side's outer end, so each end is found by bisection.
  Run computablePart(const Side& s, Run run, std::int64_t key) {
    auto edge = [&](std::int64_t in, std::int64_t out) {
      while (out - in > 1 || in - out > 1) {
        const std::int64_t mid = in + (out - in) / 2;
        (at(mid, s).ok ? in : out) = mid;
      }
      return in;
    };
    if (!at(run.first, s).ok) run.first = edge(key, run.first);
    if (!at(run.last, s).ok) run.last = edge(key, run.last);
    return run;
  }

  void visit(const Side& s, const Run& run, SideResult& r) {
    const Probe p = nearestInRun(s, run.first, run.last);
    if (isBetter(p, r.best)) r.best = p;
    const Range range = rangeOf(s, run.first, run.last);
    if (range.least <= target_ && target_ <= range.greatest) r.crosses = true;
    r.visited.push_back(run);
  }

  SideResult solveSide(const Side& s) {
    SideResult r;
    const Probe first = at(s.lo, s), last = at(s.hi, s);
    std::int64_t lo, hi;  // the walk starts from the runs of these keys
    if (target_ <= first.risingValue) {
      lo = hi = s.lo;
      r.beforeInner = s.lo > 0;
    } else if (target_ > last.risingValue) {
      lo = hi = s.hi;
      r.beforeInner = s.hi < 0;
    } else {
      // Invariant: the value at lo is below the target, the value at hi at or above it.
      lo = s.lo, hi = s.hi;
      // Halving the keys, and once both ends compute in one binade, where the factor is close
      // to a line in the key, a guess from their values in every other step.
      bool guess = false;
      while (hi - lo > 1) {
        std::int64_t mid = lo + (hi - lo) / 2;
        const Probe& a = at(lo, s);
        const Probe& b = at(hi, s);
        if (guess && a.ok && b.ok &&
            realOfOrderKey(lo).bytes()[0] == realOfOrderKey(hi).bytes()[0]) {
          const Extended part = (target_ - a.risingValue) / (b.risingValue - a.risingValue);
          if (part > 0 && part < 1) {
            const auto offset = static_cast<std::int64_t>(part * Extended(hi - lo));
            mid = std::clamp<std::int64_t>(lo + offset, lo + 1, hi - 1);
          }
        }
        guess = !guess;
        (at(mid, s).risingValue >= target_ ? hi : lo) = mid;
      }
      const Probe a = at(lo, s), b = at(hi, s);
      if (a.ok && b.ok) r.crosses = true;
      if (!a.ok) lo = hi;
      if (!b.ok) hi = lo;
    }
    if (!at(lo, s).ok) return r;
    scatter_ = scatterAt(lo);
    walkStart_ = evaluations_;
    const Run startLo = computablePart(s, runOf(s, lo), lo);
    const Run startHi = computablePart(s, runOf(s, hi), hi);
    visit(s, startLo, r);
    if (startHi.first != startLo.first) visit(s, startHi, r);
    Walker down{startLo.first - 1, -1}, up{startHi.last + 1, +1};
    for (bool moved = true; moved;) {
      moved = false;
      while (step(s, down, r)) moved = true;
      while (step(s, up, r)) moved = true;
    }
    for (const Walker& w : {down, up}) {
      if (!w.done) r.paused.push_back(computablePart(s, runOf(s, w.next), w.next));
    }
    return r;
  }

  // True when, more than a millionth of the rate away from best, a rate comes as near the target
  // or the factor crosses it between two neighbouring rates: in the runs the walks visited, and
  // in the runs at which they stopped because of that.
  bool reachesBeyond(const SideResult& r, const Probe& best) {
    const auto [below, above] = windowOf(best);
    const Side& s = best.key > 0 ? above_ : below_;
    for (const Run& run : r.visited) {
      if (run.first <= below &&
          reachesBand(rangeOf(s, run.first, std::min(run.last, below)), best)) {
        return true;
      }
      if (run.last >= above &&
          reachesBand(rangeOf(s, std::max(run.first, above), run.last), best)) {
        return true;
      }
    }
    // Neighbouring rates of two runs, both beyond.
    for (const auto& [key, p] : seen_) {
      const bool bothBeyond = key + 1 <= below || key >= above;
      if (!p.ok || !bothBeyond) continue;
      const auto next = seen_.find(key + 1);
      if (next != seen_.end() && next->second.ok &&
          straddles(p.risingValue, next->second.risingValue, target_)) {
        return true;
      }
    }
    // A walk that stopped at a run wholly beyond that reaches as near.
    for (const Run& run : r.paused) {
      if (reachesBand(rangeOf(s, run.first, run.last), best)) return true;
    }
    return false;
  }

  // A factor that does not depend on the rate is its limit everywhere, up to rounding: the
  // answer is where a bisection over the resolved positive rates meets the value, never unique.
  RateSolution runFlat() {
    const Side& s = above_;
    SideResult r;
    std::int64_t lo = s.lo, hi = s.hi;
    if (at(lo, s).risingValue < target_ && at(hi, s).risingValue >= target_) {
      while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        (at(mid, s).risingValue >= target_ ? hi : lo) = mid;
      }
      r.crosses = at(lo, s).ok && at(hi, s).ok;
    }
    for (const std::int64_t k : {lo, hi}) {
      if (isBetter(at(k, s), r.best)) r.best = at(k, s);
    }
    if (!r.best.ok) return failure();
    RateSolution solution;
    if (!r.crosses && !withinRounding(r.best)) return solution;
    solution.outcome = SolveOutcome::kFound;
    solution.rate = realOfOrderKey(r.best.key);
    solution.value = r.best.value;
    solution.unique = false;
    return solution;
  }

  // No rate gave results: kFailsEverywhere when the rates nearest zero on both sides, which give
  // results whenever any rate does, fail too.
  RateSolution failure() {
    RateSolution r;
    const Probe a = at(above_.lo), b = at(below_.hi);
    if (!a.ok && !b.ok) {
      r.outcome = SolveOutcome::kFailsEverywhere;
      r.failure = a.failure;
    }
    return r;
  }

  Factor f_;
  std::int16_t n_;
  Shape shape_;
  int sign_;
  Extended value_;
  Extended target_;
  Extended limit_;
  Side above_{}, below_{};
  std::map<std::int64_t, Probe> seen_;
  Extended scatter_ = 0;
  std::int64_t windowKey_ = 0;
  bool windowKnown_ = false;
  std::pair<std::int64_t, std::int64_t> window_;
  std::int64_t runLength_ = 1;
  long evaluations_ = 0;
  long walkStart_ = 0;  // evaluations_ when the walks of the side being searched began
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
  if (growthOf(rate) == kReal48One) {
    // R = 1: the loop keeps F/P and P/F at 1, and every N divides by zero at the same step.
    try {
      (void)computeFactors(1, rate);
    } catch (const EMathError&) {
      r.outcome = SolveOutcome::kFailsEverywhere;
      r.failingFrom = 1;
      r.failure = std::current_exception();
      return r;
    }
  }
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
