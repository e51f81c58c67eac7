// Cash-flow analysis against textbook problems with published answers, and the list reader's
// errors.
#include "calc/flows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "calc/errors.h"
#include "calc/factors.h"
#include "calc/format.h"
#include "calc/solve.h"

namespace calc {
namespace {

FlowList list(const std::string& text) { return readFlowList(text, "."); }

double pw(const std::string& text, double rate) {
  return static_cast<double>(load(presentWorth(list(text), store(rate))));
}

TEST(FlowList, RunsSplitIntoTermsAsTheTextbookWritesThem) {
  const FlowList l = list("-10000\n3000*5\n2000\n");
  ASSERT_EQ(l.terms.size(), 3u);
  EXPECT_EQ(l.terms[1].start, 1);
  EXPECT_EQ(l.terms[1].count, 5);
  EXPECT_EQ(l.terms[2].start, 6);
  EXPECT_EQ(l.lastPeriod, 6);
  // A run from period 0 is the amount now and a run of the rest; a run of one is a single amount.
  const FlowList r = list("  -5*3  \r\n# a comment\n\n\t7*1\n");
  ASSERT_EQ(r.terms.size(), 3u);
  EXPECT_EQ(r.terms[0].count, 1);
  EXPECT_EQ(r.terms[0].text, "-5");
  EXPECT_EQ(r.terms[1].start, 1);
  EXPECT_EQ(r.terms[1].count, 2);
  EXPECT_EQ(r.terms[2].start, 3);
  EXPECT_EQ(r.terms[2].count, 1);
  // -5*2 from period 0: the single amount and a single amount at 1.
  const FlowList two = list("-5*2\n");
  ASSERT_EQ(two.terms.size(), 2u);
  EXPECT_EQ(two.terms[1].start, 1);
  EXPECT_EQ(two.terms[1].count, 1);
}

TEST(FlowList, SkipsAByteOrderMarkOnlyAtTheStart) {
  EXPECT_EQ(list("\xEF\xBB\xBF-100\n110\n").lastPeriod, 1);
  EXPECT_THROW(list("-100\n\xEF\xBB\xBF"
                    "110\n"),
               EConvertError);
}

struct BadList {
  const char* name;
  std::string text;
  std::string message;
};

TEST(FlowList, RefusesABadEntryNamingItsLine) {
  const BadList cases[] = {
      {"amount", "-100\n\nabc\n", "line 3: 'abc' is not a valid floating point value"},
      {"count", "-100\n5*x\n", "line 2: 'x' is not a valid integer value"},
      {"zero count", "-100\n5*0\n", "line 2: the count '0' is not from 1 to 32767"},
      {"count past the range", "5*32768\n", "line 1: the count '32768' is not from 1 to 32767"},
      // The integer parse does not wrap a count into range: 65546 is refused like 32768.
      {"count that would wrap", "5*65546\n", "line 1: the count '65546' is not from 1 to 32767"},
      {"last period", "1*32767\n2\n3\n", "line 3: the period 32768 is not from 1 to 32767"},
      {"empty", "# nothing\n\n", "The list holds no cash flow"},
      {"nul", std::string("1\n2\0\n", 5),
       "line 2: '2" + std::string(1, '\0') + "' is not a valid floating point value"},
      {"overflow", "1e39\n", "line 1: Floating point overflow"},
  };
  for (const BadList& c : cases) {
    try {
      list(c.text);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.message(), c.message) << c.name;
    }
  }
}

TEST(FlowList, ALastPeriodOf32767IsRead) {
  EXPECT_EQ(list("1*32767\n").lastPeriod, 32766);
  EXPECT_EQ(list("1\n1*32767\n").lastPeriod, 32767);
}

// Present worths worked by hand from the window's factors: A x P/F and A x P/A x P/F.
TEST(Worths, TextbookPresentWorths) {
  struct Case {
    const char* list;
    double rate;
    double pw;  // to a cent
  } cases[] = {
      {"-10000\n3000*5\n2000\n", 10, 2501.31},
      {"-1000\n300*5\n", 10, 137.24},
      {"-100\n230\n-132\n", 15, 0.19},
      {"0\n0\n1000*3\n", 8, 2386.20},  // a deferred annuity: 1000 (P/A,8%,3)(P/F,8%,1)
      {"500\n", 10, 500},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(pw(c.list, c.rate), c.pw, 0.005) << c.list;
  }
}

TEST(Worths, FutureAndAnnualWorthFromThePresentWorth) {
  const Worths w = worths(list("-10000\n3000*5\n2000\n"), store(10));
  // FW = PW (F/P,10%,6), AW = PW (A/P,10%,6), each one rounded product of six-byte values.
  const FactorSet f = computeFactors(6, store(10));
  EXPECT_EQ(w.fw, store(load(w.pw) * load(f[Factor::kFP])));
  EXPECT_EQ(w.aw, store(load(w.pw) * load(f[Factor::kAP])));
  EXPECT_NEAR(static_cast<double>(load(w.fw)), 4431.22, 0.005);
  EXPECT_THROW(worths(list("100\n"), store(10)), EConvertError);
}

TEST(Worths, AFailingFactorComputationEndsIt) {
  // At 10 % the factors of N = 876 overflow (F/G), so a list that reaches it has no PW.
  EXPECT_THROW(presentWorth(list("-1\n1*900\n"), store(10)), EOverflow);
  EXPECT_NO_THROW(presentWorth(list("-1\n1*800\n"), store(10)));
  // A growth factor of 1 gives no factors at all.
  EXPECT_THROW(presentWorth(list("-1\n2\n"), store(1e-12L)), EZeroDivide);
}

TEST(Payback, SimpleAndDiscounted) {
  struct Case {
    const char* list;
    std::optional<int> simple, discounted;  // discounted at 10 %
  } cases[] = {
      {"-10000\n3000*5\n2000\n", 4, 5},
      {"-1000\n500\n500\n", 2, std::nullopt},
      {"-1000\n400*2\n200\n", 3, std::nullopt},
      {"100\n-50\n", std::nullopt, std::nullopt},     // never below zero
      {"-5\n5\n", 1, std::nullopt},                   // zero counts
      {"-1000\n1000\n-500\n600\n", 1, std::nullopt},  // the first time it comes back
  };
  for (const Case& c : cases) {
    EXPECT_EQ(payback(list(c.list)), c.simple) << c.list;
    EXPECT_EQ(discountedPayback(list(c.list), store(10)), c.discounted) << c.list;
  }
}

struct IrrCase {
  const char* name;
  std::string list;
  InternalRates::Proof proof;
  std::vector<double> rates;  // the published IRRs, in percent
  double tolerance;
};

TEST(InternalRates, TextbookSeries) {
  const IrrCase cases[] = {
      {"conventional", "-1000\n300*5\n", InternalRates::Proof::kSignChanges, {15.2382}, 1e-4},
      // The spreadsheet documentation's IRR examples: five years and four years.
      {"five years",
       "-70000\n12000\n15000\n18000\n21000\n26000\n",
       InternalRates::Proof::kSignChanges,
       {8.6631},
       1e-4},
      {"four years",
       "-70000\n12000\n15000\n18000\n21000\n",
       InternalRates::Proof::kSignChanges,
       {-2.1245},
       1e-4},
      {"two rates", "-100\n230\n-132\n", InternalRates::Proof::kIsolation, {10, 20}, 1e-8},
      // (x - 1)(x - 2)(x - 3) in x = 1 / (1 + i): 0 % (beyond: no factors), -50 %, -66.67 %.
      {"three rates",
       "-6\n11\n-6\n1\n",
       InternalRates::Proof::kIsolation,
       {-200.0 / 3, -50, 0},
       1e-8},
      {"no rate", "100\n-300\n250\n", InternalRates::Proof::kIsolation, {}, 0},
      {"no sign change", "100\n200\n", InternalRates::Proof::kSignChanges, {}, 0},
  };
  for (const IrrCase& c : cases) {
    const InternalRates r = internalRates(list(c.list));
    EXPECT_EQ(r.proof, c.proof) << c.name;
    ASSERT_EQ(r.rates.size(), c.rates.size()) << c.name;
    for (std::size_t k = 0; k < c.rates.size(); ++k) {
      EXPECT_NEAR(static_cast<double>(load(r.rates[k].rate)), c.rates[k], c.tolerance) << c.name;
    }
  }
}

TEST(InternalRates, RootsThatAreNoCrossing) {
  // 1000 - 2200 x + 1210 x^2 = 10 (11 x - 10)^2: PW touches zero at 10 %.
  const InternalRates twice = internalRates(list("-1000\n2200\n-1210\n"));
  EXPECT_EQ(twice.proof, InternalRates::Proof::kIsolation);
  ASSERT_EQ(twice.rates.size(), 1u);
  EXPECT_EQ(twice.rates[0].kind, InternalRate::Kind::kEvenMultiplicity);
  EXPECT_NEAR(static_cast<double>(load(twice.rates[0].rate)), 10, 1e-9);
  // (2 x - 1)^3: PW crosses zero at 100 %, flat around it; the rate nearest the exact root
  // answers, not some other rate of the flat.
  const InternalRates thrice = internalRates(list("-1\n6\n-12\n8\n"));
  ASSERT_EQ(thrice.rates.size(), 1u);
  EXPECT_EQ(thrice.rates[0].kind, InternalRate::Kind::kCrossing);
  EXPECT_EQ(thrice.rates[0].rate, store(100));
  // The amounts sum to zero: the root is at rate 0, where the calculator computes no factors.
  const InternalRates zero = internalRates(list("-100\n50\n50\n"));
  ASSERT_EQ(zero.rates.size(), 1u);
  EXPECT_EQ(zero.rates[0].kind, InternalRate::Kind::kBeyondRange);
  EXPECT_TRUE(zero.rates[0].rate.isZero());
}

TEST(InternalRates, EachCrossingHasANeighbourOfTheOtherSign) {
  for (const char* text : {"-1000\n300*5\n", "-100\n230\n-132\n", "-6\n11\n-6\n1\n",
                           "-10000\n3000*5\n2000\n", "-500\n100*10\n-300\n"}) {
    const FlowList l = list(text);
    for (const InternalRate& r : internalRates(l).rates) {
      if (r.kind != InternalRate::Kind::kCrossing) continue;
      ASSERT_TRUE(r.pwAt) << text;
      const Extended at = load(*r.pwAt);
      if (at == 0) continue;
      // The pair the search ended on: a neighbour of the other sign and no smaller |PW|.
      auto partner = [&](const std::optional<Real48>& pw) {
        return pw && (load(*pw) < 0) != (at < 0) && fabs(at) <= fabs(load(*pw));
      };
      EXPECT_TRUE(partner(r.pwBelow) || partner(r.pwAbove)) << text;
      EXPECT_EQ(orderKey(r.below) + 1, orderKey(r.rate));
      EXPECT_EQ(orderKey(r.above) - 1, orderKey(r.rate));
    }
  }
}

TEST(ExternalRate, IsTheRateSolversAnswerForTheRatio) {
  const FlowList l = list("-10000\n3000*5\n2000\n");
  const ExternalRate e = externalRate(l, store(10), store(10));
  // FWpos = 3000 (F/A,10%,5)(F/P,10%,1) + 2000 = 22146.83, PWneg = -10000.
  EXPECT_NEAR(static_cast<double>(load(e.fwPositive)), 22146.83, 0.005);
  EXPECT_EQ(load(e.pwNegative), -10000);
  EXPECT_EQ(e.ratio, divide(load(e.fwPositive), 10000));
  const RateSolution s = solveRate(Factor::kFP, 6, e.ratio);
  ASSERT_EQ(e.solution.outcome, SolveOutcome::kFound);
  EXPECT_EQ(e.solution.rate, s.rate);
  EXPECT_NEAR(static_cast<double>(load(e.solution.rate)), 14.17, 0.005);
  // The spreadsheet documentation's MIRR: finance at 10 %, reinvestment at 12 %: 12.61 %.
  const ExternalRate m =
      externalRate(list("-120000\n39000\n30000\n21000\n37000\n46000\n"), store(10), store(12));
  EXPECT_NEAR(static_cast<double>(load(m.solution.rate)), 12.6094, 1e-4);
  EXPECT_THROW(externalRate(list("100\n200\n"), store(10), store(10)), EConvertError);
}

}  // namespace
}  // namespace calc
