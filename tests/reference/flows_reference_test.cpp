// Cash-flow analysis on seeded lists against independent exact models: PW step by step on the
// reference arithmetic (GMP), and the number of IRRs counted by Sturm sequences on the amounts'
// exact rational values, where the core isolates roots by Descartes' rule on subintervals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "calc/errors.h"
#include "calc/factors.h"
#include "calc/flows.h"
#include "calc/real48.h"
#include "tests/reference/reference_factors.h"

namespace {

using reference::Bytes;
using Poly = std::vector<mpq_class>;  // lowest degree first

Bytes bytesOf(calc::Real48 r) { return r.bytes(); }

// A seeded list: a few entries, some of them runs, amounts of either sign.
std::string seededList(std::mt19937_64& g, bool anySigns) {
  std::uniform_int_distribution<int> entries(2, 9), runs(1, 4), digits(0, 2);
  std::uniform_int_distribution<long> amount(1, 20000);
  std::bernoulli_distribution negative(0.45), run(0.3);
  std::string text = "-" + std::to_string(amount(g)) + "\n";
  const int n = entries(g);
  for (int k = 0; k < n; ++k) {
    const bool minus = anySigns ? negative(g) : false;
    std::string a = (minus ? "-" : "") + std::to_string(amount(g));
    if (digits(g) == 1) a += ".25";
    if (run(g)) a += "*" + std::to_string(runs(g));
    text += a + "\n";
  }
  return text;
}

// The amount of every period, exactly.
Poly exactAmounts(const calc::FlowList& list) {
  Poly p(static_cast<std::size_t>(list.lastPeriod) + 1);
  for (const calc::FlowTerm& t : list.terms) {
    for (int k = t.start; k < t.start + t.count; ++k) {
      p[static_cast<std::size_t>(k)] = reference::load(bytesOf(t.amount)).exact();
    }
  }
  return p;
}

void trim(Poly& p) {
  while (!p.empty() && p.back() == 0) p.pop_back();
}

Poly remainder(Poly a, const Poly& b) {
  while (a.size() >= b.size()) {
    const mpq_class q = a.back() / b.back();
    const std::size_t shift = a.size() - b.size();
    for (std::size_t k = 0; k < b.size(); ++k) a[shift + k] -= q * b[k];
    a.pop_back();
    trim(a);
  }
  return a;
}

int sign(const mpq_class& v) { return sgn(v); }

int variations(const std::vector<int>& signs) {
  int changes = 0, last = 0;
  for (int s : signs) {
    if (s == 0) continue;
    if (last != 0 && s != last) ++changes;
    last = s;
  }
  return changes;
}

// The distinct roots in x > 0 (rates above -100 %) by Sturm's theorem: V(0) - V(inf) over
// p, p', -rem(p, p'), ..., with x = 0 divided out first.
int sturmPositiveRoots(Poly p) {
  trim(p);
  while (!p.empty() && p.front() == 0) p.erase(p.begin());
  if (p.size() < 2) return 0;
  std::vector<Poly> chain = {p};
  Poly d;
  for (std::size_t k = 1; k < p.size(); ++k) d.push_back(p[k] * static_cast<long>(k));
  chain.push_back(d);
  for (;;) {
    Poly r = remainder(chain[chain.size() - 2], chain.back());
    if (r.empty()) break;
    for (mpq_class& c : r) c = -c;
    chain.push_back(r);
  }
  std::vector<int> atZero, atInfinity;
  for (const Poly& q : chain) {
    atZero.push_back(sign(q.front()));
    atInfinity.push_back(sign(q.back()));
  }
  return variations(atZero) - variations(atInfinity);
}

// PW step by step on the reference arithmetic; the failure kind when a factor computation or the
// store fails.
struct ExactPw {
  reference::Failure failure = reference::Failure::kNone;
  Bytes pw{};
};

// Only the terms whose amounts have the sign `only` count (-1 or +1; 0 for every term).
ExactPw exactPresentWorth(const calc::FlowList& list, const Bytes& rate, int only = 0) {
  ExactPw r;
  auto factor = [&](int n, int index, reference::Extended& out) {
    const reference::Outcome o = reference::referenceFactors(static_cast<std::int16_t>(n), rate);
    if (o.failure != reference::Failure::kNone) {
      r.failure = o.failure;
      return false;
    }
    out = reference::load(o.factors[static_cast<std::size_t>(index)]);
    return true;
  };
  constexpr int kPF = 1, kPA = 3;
  reference::Extended s = reference::fromInt(0);
  for (const calc::FlowTerm& t : list.terms) {
    const bool negative = (t.amount.bytes()[5] & 0x80) != 0;
    if (only != 0 && (t.amount.isZero() || negative != (only < 0))) continue;
    const reference::Extended a = reference::load(bytesOf(t.amount));
    reference::Extended v = a, f;
    if (t.count == 1) {
      if (t.start > 0) {
        if (!factor(t.start, kPF, f)) return r;
        v = reference::mul(a, f);
      }
    } else {
      if (!factor(t.count, kPA, f)) return r;
      v = reference::mul(a, f);
      if (t.start > 1) {
        if (!factor(t.start - 1, kPF, f)) return r;
        v = reference::mul(v, f);
      }
    }
    s = reference::add(s, v);
  }
  const std::optional<Bytes> stored = reference::store(s);
  if (!stored) {
    r.failure = reference::Failure::kOverflow;
  } else {
    r.pw = *stored;
  }
  return r;
}

TEST(FlowsReference, PresentWorthIsTheExactModelsToTheBit) {
  std::mt19937_64 g(20261231);
  std::uniform_int_distribution<int> cents(-9000, 40000);
  for (int k = 0; k < 300; ++k) {
    const calc::FlowList list = calc::readFlowList(seededList(g, true), ".");
    // Rates from -90 % to 400 %, and now and then one whose factors fail early.
    calc::Real48 rate = calc::store(calc::Extended(cents(g)) / 100);
    if (rate.isZero()) rate = calc::kReal48One;
    if (k % 50 == 0) rate = calc::store(1e-13L);
    const ExactPw expected = exactPresentWorth(list, rate.bytes());
    try {
      const calc::Real48 pw = calc::presentWorth(list, rate);
      EXPECT_EQ(expected.failure, reference::Failure::kNone) << k;
      EXPECT_EQ(reference::hex(pw.bytes()), reference::hex(expected.pw)) << k;
    } catch (const calc::Exception& e) {
      EXPECT_EQ(e.message(), reference::failureMessage(expected.failure)) << k;
    }
  }
}

// Lists with an amount of its own at every period, the common form of a long list, at rates
// whose factors hold to the end and at rates whose factors stop holding, or fail, inside the list:
// PW of every term, of the negative and of the positive ones, FW and AW, to the bit.
TEST(FlowsReference, WorthsOfSingleAmountsAreTheExactModelsToTheBit) {
  std::mt19937_64 g(20261232);
  std::uniform_int_distribution<int> periods(1, 160), cents(-900000, 900000), zero(0, 9);
  const long double rates[] = {0.001L, 0.5L,   7.25L,  10,  35,  100,    250,  400,
                               2e4L,   -0.75L, -12.5L, -60, -90, -99.5L, 1e-9L};
  constexpr int kLongest = 1000;
  std::vector<std::pair<calc::Real48, int>> cases;
  for (const long double r : rates) {
    const calc::Real48 rate = calc::store(r);
    // The first N whose factor set fails: lists end just before it, at it and a little after it,
    // where the loop itself may still go on.
    int firstFailing = 0;
    calc::Compounding loop(rate);
    for (int n = 1; n <= kLongest && firstFailing == 0; ++n) {
      try {
        loop.advanceTo(static_cast<std::int16_t>(n));
        (void)loop.factors();
      } catch (const calc::Exception&) {
        firstFailing = n;
      }
    }
    cases.push_back({rate, periods(g)});
    cases.push_back({rate, periods(g)});
    if (firstFailing != 0) {
      for (int n : {firstFailing - 1, firstFailing, firstFailing + 2, firstFailing + 40}) {
        if (n >= 1 && n <= kLongest) cases.push_back({rate, n});
      }
    }
  }
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const auto [rate, n] = cases[k];
    std::string text;
    for (int t = 0; t <= n; ++t) {
      // Now and then a zero, which counts in neither signed sum.
      const int c = zero(g) == 0 ? 0 : cents(g);
      const int m = std::abs(c);
      text += (c < 0 ? "-" : "") + std::to_string(m / 100) + "." +
              std::to_string(m % 100 + 100).substr(1) + "\n";
    }
    const calc::FlowList list = calc::readFlowList(text, ".");
    ASSERT_EQ(list.terms.size(), static_cast<std::size_t>(n) + 1);
    ExactPw pw;
    for (int only : {0, -1, 1}) {
      // The signed sums of the long lists are left out: the model takes time of the square of N.
      if (only != 0 && n > 300) continue;
      const ExactPw expected = exactPresentWorth(list, rate.bytes(), only);
      if (only == 0) pw = expected;
      try {
        const calc::Real48 got = calc::presentWorth(list, rate, only);
        EXPECT_EQ(expected.failure, reference::Failure::kNone) << k << " " << only;
        EXPECT_EQ(reference::hex(got.bytes()), reference::hex(expected.pw)) << k << " " << only;
      } catch (const calc::Exception& e) {
        EXPECT_EQ(e.message(), reference::failureMessage(expected.failure)) << k << " " << only;
      }
    }
    // FW and AW: PW x F/P(N) and PW x A/P(N), each stored.
    reference::Failure failure = pw.failure;
    Bytes fw{}, aw{};
    if (failure == reference::Failure::kNone) {
      const reference::Outcome f =
          reference::referenceFactors(static_cast<std::int16_t>(n), rate.bytes());
      failure = f.failure;
      if (failure == reference::Failure::kNone) {
        const auto times = [&](int index) {
          return reference::store(reference::mul(
              reference::load(pw.pw), reference::load(f.factors[static_cast<std::size_t>(index)])));
        };
        const std::optional<Bytes> fwStored = times(0), awStored = times(2);
        if (!fwStored || !awStored) {
          failure = reference::Failure::kOverflow;
        } else {
          fw = *fwStored;
          aw = *awStored;
        }
      }
    }
    try {
      const calc::Worths w = calc::worths(list, rate);
      EXPECT_EQ(failure, reference::Failure::kNone) << k;
      EXPECT_EQ(reference::hex(w.pw.bytes()), reference::hex(pw.pw)) << k;
      EXPECT_EQ(reference::hex(w.fw.bytes()), reference::hex(fw)) << k;
      EXPECT_EQ(reference::hex(w.aw.bytes()), reference::hex(aw)) << k;
    } catch (const calc::Exception& e) {
      EXPECT_EQ(e.message(), reference::failureMessage(failure)) << k;
    }
  }
}

TEST(FlowsReference, TheIrrCountIsSturmsCount) {
  std::mt19937_64 g(7);
  int proven = 0;
  for (int k = 0; k < 400; ++k) {
    const std::string text = seededList(g, true);
    const calc::FlowList list = calc::readFlowList(text, ".");
    const calc::InternalRates r = calc::internalRates(list);
    if (r.proof == calc::InternalRates::Proof::kNotProven) continue;
    ++proven;
    EXPECT_EQ(static_cast<int>(r.rates.size()), sturmPositiveRoots(exactAmounts(list))) << text;
    // Each crossing: the answer's PW is zero, or a neighbour's has the other sign and no smaller
    // magnitude (the pair the search ended on; the saw may give the other neighbour that sign
    // too).
    for (const calc::InternalRate& rate : r.rates) {
      if (rate.kind != calc::InternalRate::Kind::kCrossing) continue;
      ASSERT_TRUE(rate.pwAt) << text;
      const calc::Extended at = calc::load(*rate.pwAt);
      if (at == 0) continue;
      bool other = false;
      for (const auto& pw : {rate.pwBelow, rate.pwAbove}) {
        if (pw && (calc::load(*pw) < 0) != (at < 0) &&
            calc::fabs(at) <= calc::fabs(calc::load(*pw))) {
          other = true;
        }
      }
      EXPECT_TRUE(other) << text;
    }
  }
  // The isolation settles nearly every short list; a test that skipped them all would hold
  // nothing.
  EXPECT_GT(proven, 390);
}

TEST(FlowsReference, RootsOfHigherMultiplicityAreCountedOnce) {
  // (11 x - 10)^2 (x - 2) and (2 x - 1)^3: a double root at 10 % beside a simple one at -50 %,
  // and a triple root at 100 % that PW crosses.
  for (const char* text : {"-2000\n5400\n-4620\n1210\n", "-1\n6\n-12\n8\n"}) {
    const calc::FlowList list = calc::readFlowList(text, ".");
    const calc::InternalRates r = calc::internalRates(list);
    EXPECT_EQ(r.proof, calc::InternalRates::Proof::kIsolation) << text;
    EXPECT_EQ(static_cast<int>(r.rates.size()), sturmPositiveRoots(exactAmounts(list))) << text;
  }
}

}  // namespace
