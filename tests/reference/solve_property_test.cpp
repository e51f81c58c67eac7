// The rate search judged on many questions: against every six-byte rate around its answer and
// around the edges of the answer's millionth, against the exact model of the calculator at the
// answer, and against the formula's root in high precision. The questions are textbook ones
// (0.01 % to 50 %, N up to 360), long loops (N up to 32767 at the small rates they survive),
// negative rates, values taken from the calculator at random rates, and values near those.
//
// FACTORS_SOLVE_CASES in the environment sets the number of questions of each kind (default 15),
// FACTORS_SOLVE_SEED their seed; FACTORS_SOLVE_SHOW set lists the questions whose search ended at
// its limit.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "calc/factors.h"
#include "calc/format.h"
#include "calc/solve.h"
#include "tests/reference/reference_factors.h"

namespace {

using calc::Extended;
using calc::Factor;
using calc::Real48;

int envOr(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::string name(Factor f) { return std::string(calc::kFactorNames[static_cast<int>(f)]); }

struct Value {
  bool ok = false;
  Extended v = 0;
};

Value factorAt(Factor f, std::int16_t n, std::int64_t key) {
  try {
    return {true, calc::load(calc::computeFactors(n, calc::realOfOrderKey(key))[f])};
  } catch (const calc::EMathError&) {
    return {};
  }
}

// |a - t| against |b - t|, exactly, in rationals.
int compareDistance(Extended a, Extended b, Extended t) {
  auto exact = [](Extended x) {
    // A six-byte value or a parsed one: its 64 bits as an integer times a power of two.
    int e = 0;
    const long double m = std::frexp(static_cast<long double>(x), &e);
    const auto scaled = static_cast<long long>(std::ldexp(m, 63));
    mpq_class q(mpz_class(std::to_string(scaled)));
    if (e - 63 >= 0) {
      q *= mpq_class(mpz_class(1) << static_cast<unsigned>(e - 63));
    } else {
      q /= mpq_class(mpz_class(1) << static_cast<unsigned>(63 - e));
    }
    return q;
  };
  const mpq_class da = abs(exact(a) - exact(t)), db = abs(exact(b) - exact(t));
  return cmp(da, db) < 0 ? -1 : cmp(da, db) > 0 ? 1 : 0;
}

// The formula of f at the rate fraction i, in high precision.
mpf_class formula(Factor f, int n, const mpf_class& i) {
  const mpf_class x = 1 + i;
  mpf_class p;
  mpf_pow_ui(p.get_mpf_t(), x.get_mpf_t(), static_cast<unsigned long>(n));
  const mpf_class N = n;
  switch (f) {
    case Factor::kFP:
      return p;
    case Factor::kPF:
      return 1 / p;
    case Factor::kAP:
      return i * p / (p - 1);
    case Factor::kPA:
      return (p - 1) / (i * p);
    case Factor::kAF:
      return i / (p - 1);
    case Factor::kFA:
      return (p - 1) / i;
    case Factor::kPG:
      return (p - i * N - 1) / (i * i * p);
    case Factor::kAG:
      return (p - i * N - 1) / (i * p - i);
    case Factor::kFG:
      return (p - 1) / (i * i) - N / i;
  }
  return 0;
}

// The rate, in percent, near `guess` at which the formula takes the value, or 0 when it does not
// cross the value within a hundredth of the guess.
double formulaRoot(Factor f, int n, double guess, double value) {
  mpf_set_default_prec(256);
  mpf_class lo = guess / 100 * (1 - 1e-2), hi = guess / 100 * (1 + 1e-2);
  if (lo > hi) std::swap(lo, hi);
  const mpf_class target = value;
  const bool loBelow = formula(f, n, lo) < target;
  if ((formula(f, n, hi) < target) == loBelow) return 0;
  for (int k = 0; k < 120; ++k) {
    const mpf_class mid = (lo + hi) / 2;
    ((formula(f, n, mid) < target) == loBelow ? lo : hi) = mid;
  }
  return lo.get_d() * 100;
}

struct Question {
  Factor f;
  std::int16_t n;
  Extended value;
  std::string kind;
};

struct Tally {
  int asked = 0, found = 0, unique = 0, cutShort = 0, rootsChecked = 0;
};

// Judges one answer; returns a text that says what is wrong, or "".
std::string judge(const Question& q, const calc::RateSolution& s, Tally& tally) {
  ++tally.asked;
  if (s.outcome != calc::SolveOutcome::kFound) return "";
  ++tally.found;
  if (s.unique) ++tally.unique;
  const std::int64_t answer = calc::orderKey(s.rate);
  const Value at = factorAt(q.f, q.n, answer);
  if (!at.ok || calc::store(at.v) != s.value) return "the value is not the factor at the rate";
  // The exact model agrees at the answer.
  const reference::Outcome model = reference::referenceFactors(q.n, s.rate.bytes());
  if (model.failure != reference::Failure::kNone ||
      model.factors[static_cast<int>(q.f)] != s.value.bytes()) {
    return "the exact model disagrees at the answer";
  }
  // A factor that does not depend on the rate is promised only the nearest rate the search found.
  const bool flat = (q.n == 1 && q.f != Factor::kFP && q.f != Factor::kPF && q.f != Factor::kAP &&
                     q.f != Factor::kPA) ||
                    (q.n == 2 && q.f == Factor::kFG);
  if (flat) return s.unique ? "a factor that does not depend on the rate, unique" : "";
  // So is a search that ended at its limit of computations.
  if (!s.complete) {
    ++tally.cutShort;
    if (std::getenv("FACTORS_SOLVE_SHOW"))
      std::printf("cut short: %s %s %Lg %d\n", q.kind.c_str(), name(q.f).c_str(),
                  static_cast<long double>(q.value), q.n);
    return s.unique ? "cut short, but unique" : "";
  }
  const Extended x = calc::load(s.rate);
  const Extended delta = calc::fabs(x) * 1e-6L;
  auto beyond = [&](std::int64_t k) {
    return calc::fabs(calc::load(calc::realOfOrderKey(k)) - x) > delta;
  };
  auto resolved = [&](std::int64_t k) {
    const Extended r = calc::load(calc::realOfOrderKey(k));
    return r > -100 && calc::fabs(r) >= calc::load(s.resolvedFrom);
  };
  // Every rate around the answer, and around both edges of its millionth.
  const int width = q.n <= 60 ? 3000 : q.n <= 1000 ? 300 : 8;
  std::int64_t below = answer, above = answer;
  while (!beyond(below)) below -= std::max<std::int64_t>(1, (answer - below) / 2 + 1);
  while (beyond(below + 1)) ++below;
  while (!beyond(above)) above += std::max<std::int64_t>(1, (above - answer) / 2 + 1);
  while (beyond(above - 1)) --above;
  for (const std::int64_t centre : {answer, below, above}) {
    Value previous;
    for (std::int64_t k = centre - width; k <= centre + width; ++k) {
      if (k < -calc::kMaxOrderKey || k > calc::kMaxOrderKey || !resolved(k)) {
        previous = {};
        continue;
      }
      const Value v = factorAt(q.f, q.n, k);
      if (!v.ok) {
        previous = {};
        continue;
      }
      const int c = compareDistance(v.v, at.v, q.value);
      if (c < 0) return "a nearer rate " + calc::shortestText(calc::realOfOrderKey(k), ".");
      if (c == 0 && k < answer && !beyond(k)) {
        return "as near and smaller: " + calc::shortestText(calc::realOfOrderKey(k), ".");
      }
      if (s.unique && beyond(k)) {
        if (c == 0) {
          return "unique, but as near beyond a millionth: " +
                 calc::shortestText(calc::realOfOrderKey(k), ".");
        }
        const bool crosses = previous.ok && beyond(k - 1) &&
                             ((previous.v <= q.value && q.value <= v.v) ||
                              (v.v <= q.value && q.value <= previous.v));
        if (crosses) {
          return "unique, but crossed beyond a millionth at " +
                 calc::shortestText(calc::realOfOrderKey(k), ".");
        }
      }
      previous = v;
    }
  }
  // The formula's root lies where the answer is, to the factor's own rounding.
  if (!s.unique || q.kind != "textbook") return "";
  const double root = formulaRoot(q.f, q.n, static_cast<double>(x), static_cast<double>(q.value));
  if (root != 0) {
    ++tally.rootsChecked;
    if (std::fabs(root - static_cast<double>(x)) > 1e-6 * std::fabs(root)) {
      return "far from the formula's root " + std::to_string(root);
    }
  }
  return "";
}

Real48 rateOf(double percent) { return calc::store(static_cast<Extended>(percent)); }

TEST(SolveProperty, AnswersHoldAgainstTheNeighbourhoodTheModelAndTheRoot) {
  std::mt19937_64 random(static_cast<std::uint64_t>(envOr("FACTORS_SOLVE_SEED", 23)));
  std::uniform_int_distribution<int> factor(0, calc::kFactorCount - 1);
  auto uniform = [&](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(random);
  };
  const int each = envOr("FACTORS_SOLVE_CASES", 15);
  Tally tally;
  int questions = 0;
  auto ask = [&](Question q) {
    ++questions;
    const calc::RateSolution s = calc::solveRate(q.f, q.n, q.value);
    const std::string fault = judge(q, s, tally);
    EXPECT_EQ(fault, "") << q.kind << ": --solve " << name(q.f) << " "
                         << static_cast<double>(q.value) << " --periods " << q.n << " -> "
                         << calc::shortestText(s.rate, ".") << (s.unique ? "" : " not unique");
  };
  // A question from the factor at a rate: its exact value, its display rounding, or a value a
  // little off it.
  auto fromRate = [&](const std::string& kind, Factor f, std::int16_t n, double percent) {
    Extended v;
    try {
      v = calc::load(calc::computeFactors(n, rateOf(percent))[f]);
    } catch (const calc::EMathError&) {
      return;
    }
    const int form = static_cast<int>(random() % 3);
    if (form == 1) v = std::strtold(calc::formatFixed(v, 6, 5, ".").c_str(), nullptr);
    if (form == 2) v *= 1 + uniform(-1e-9, 1e-9);
    ask({f, n, v, kind});
  };
  for (int k = 0; k < each; ++k) {
    const auto f = static_cast<Factor>(factor(random));
    fromRate("textbook", f, static_cast<std::int16_t>(1 + random() % 360),
             std::pow(10.0, uniform(-2, std::log10(50.0))));
    fromRate("negative", f, static_cast<std::int16_t>(1 + random() % 120),
             -std::pow(10.0, uniform(-2, std::log10(40.0))));
    const double sign = random() % 2 ? 1 : -1;
    fromRate("long", f, static_cast<std::int16_t>(1000 + random() % 31768),
             sign * std::pow(10.0, uniform(-3.5, std::log10(0.2))));
    fromRate("random rate", f, static_cast<std::int16_t>(1 + random() % 2000),
             sign * std::pow(10.0, uniform(-4, 2)));
  }
  std::printf("%d questions: %d answers, %d unique, %d cut short, %d beside the formula's root\n",
              questions, tally.found, tally.unique, tally.cutShort, tally.rootsChecked);
  EXPECT_GT(tally.found, questions / 2);
}

}  // namespace
