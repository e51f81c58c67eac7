// Solving for the rate and the number of periods: textbook cases, edges and no solution.
#include "calc/solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "calc/format.h"
#include "calc/parse.h"
#include "calc/recalc.h"

namespace calc {
namespace {

Extended ext(const char* decimal) { return std::strtold(decimal, nullptr); }
Real48 r48(const char* decimal) { return store(ext(decimal)); }

std::string display(Real48 v) {
  return formatFixed(load(v), kDisplayPrecision, kDisplayDigits, ".");
}

// The six-byte real `step` places above (or below) r.
Real48 neighbour(Real48 r, int step) { return realOfOrderKey(orderKey(r) + step); }

Extended factorAt(Factor f, std::int16_t n, Real48 rate) {
  return load(computeFactors(n, rate)[f]);
}

constexpr auto kFound = SolveOutcome::kFound;
constexpr auto kNotReached = SolveOutcome::kNotReached;
constexpr auto kOnlyNearZero = SolveOutcome::kOnlyNearZero;
constexpr auto kFailsEverywhere = SolveOutcome::kFailsEverywhere;

struct RateCase {
  const char* name;
  Factor f;
  std::int16_t n;
  const char* value;
  SolveOutcome outcome;
  const char* rate = nullptr;  // kFound: the exact rate of the formula, to 1e-8 relative
  bool unique = true;

  friend void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }
};

class RateCases : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateCases, AnswerAndOutcome) {
  const RateCase& c = GetParam();
  const Extended value = ext(c.value);
  const RateSolution s = solveRate(c.f, c.n, value);
  ASSERT_EQ(s.outcome, c.outcome);
  if (c.outcome != kFound) return;
  EXPECT_EQ(s.unique, c.unique) << shortestText(s.rate, ".");
  EXPECT_FALSE(s.rate.isZero());
  // The value is the core's own at that rate, and shows as the value asked for, or nearly so
  // where the rounding decides.
  EXPECT_EQ(computeFactors(c.n, s.rate)[c.f], s.value);
  if (c.unique) {
    EXPECT_EQ(display(s.value), formatFixed(value, kDisplayPrecision, kDisplayDigits, "."));
  } else {
    EXPECT_NEAR(static_cast<double>(load(s.value)), static_cast<double>(value), 1e-4);
  }
  if (c.rate != nullptr) {
    EXPECT_NEAR(static_cast<double>(load(s.rate)), std::strtod(c.rate, nullptr),
                1e-8 * std::fabs(std::strtod(c.rate, nullptr)));
  }
  if (c.unique) {
    // No neighbouring rate comes nearer.
    const Extended d = fabs(load(s.value) - value);
    EXPECT_GE(fabs(factorAt(c.f, c.n, neighbour(s.rate, -1)) - value), d);
    EXPECT_GE(fabs(factorAt(c.f, c.n, neighbour(s.rate, +1)) - value), d);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Textbook, RateCases,
    ::testing::Values(
        RateCase{"PA_6_At10", Factor::kPA, 10, "6", kFound, "10.5579816049889"},
        RateCase{"FP_2_At8", Factor::kFP, 8, "2", kFound, "9.05077326652577"},
        // The factors of 10 % at N = 10 give back 10 %.
        RateCase{"AP_At10", Factor::kAP, 10, "0.162745394881995", kFound, "10"},
        RateCase{"AF_At10", Factor::kAF, 10, "0.0627453948820857", kFound, "10"},
        RateCase{"FA_At10", Factor::kFA, 10, "15.9374246010993", kFound, "10"},
        RateCase{"PG_At10", Factor::kPG, 10, "22.8913421143952", kFound, "10"},
        RateCase{"AG_At10", Factor::kAG, 10, "3.72546051178870", kFound, "10"},
        RateCase{"FG_At10", Factor::kFG, 10, "59.3742460110225", kFound, "10"},
        RateCase{"PF_At10", Factor::kPF, 10, "0.385543289428824", kFound, "10"},
        // Formula values at other rates, from an independent high-precision evaluation.
        RateCase{"AG_At20", Factor::kAG, 20, "7.90296512372347", kFound, "5"},
        RateCase{"PG_At15", Factor::kPG, 15, "77.0001958608438", kFound, "3"},
        RateCase{"FG_NegativeAt12", Factor::kFG, 12, "61.7918093370001", kFound, "-2"},
        RateCase{"AP_NegativeAt6", Factor::kAP, 6, "0.0710555989244514", kFound, "-20"},
        RateCase{"AF_At4", Factor::kAF, 4, "0.173441734417344", kFound, "25"},
        RateCase{"PG_At30", Factor::kPG, 30, "6.24664276069257", kFound, "40"},
        RateCase{"AG_NegativeAt50", Factor::kAG, 50, "40.2590237103425", kFound, "-10"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Edges, RateCases,
    ::testing::Values(
        // Above the limit N at rate 0, P/A is reached only below zero.
        RateCase{"PAAboveItsLimit", Factor::kPA, 10, "12", kFound, "-3.18463463153027"},
        // The largest F/P at N = 10 is near the top of the six-byte range.
        RateCase{"HugeRate", Factor::kFP, 10, "1e38", kFound, "630857.344480193"},
        // At N = 32767 the computation fails from about 0.27 %, where P/A is still near 370.
        RateCase{"BeyondTheLargestRate", Factor::kPA, 32767, "5", kNotReached},
        RateCase{"AtTheTopOfTheRange", Factor::kPA, 32767, "1000", kFound, "0.0999999999999"},
        // The largest six-byte rate itself.
        RateCase{"LargestRate", Factor::kFP, 1, "1.70141183460e36", kFound, "1.70141183460314e38"},
        // F/P at N = 1 is at least 1.16e-12, at the rate nearest -100 that the field can hold.
        RateCase{"BelowTheSmallestRate", Factor::kFP, 1, "1e-30", kNotReached}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    NotUnique, RateCases,
    ::testing::Values(
        // At 0.018 % the rounding of F/P in the loop moves P/A at N = 10 by more than its change
        // over a millionth of the rate: rates 0.0001 % away give 9.99 again.
        RateCase{"PAAtASmallRate", Factor::kPA, 10, "9.99", kFound, nullptr, false},
        // A/G's numerator at N = 3 is about 3 i^2: the rounding of F/P scatters it widely.
        RateCase{"AGAtThreePeriods", Factor::kAG, 3, "0.99", kFound, nullptr, false},
        // Factors that do not depend on the rate at that N.
        RateCase{"AFAtOnePeriod", Factor::kAF, 1, "1", kFound, nullptr, false},
        RateCase{"FGAtTwoPeriods", Factor::kFG, 2, "1", kFound, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    NearZero, RateCases,
    ::testing::Values(
        // F/P at N = 1 is R: 1.00000001 needs a rate of 1e-6 %, below the resolved ones.
        RateCase{"FlatFP", Factor::kFP, 1, "1.00000001", kOnlyNearZero},
        // Between the limit at zero and P/A at +-0.0001 %, 9.99989 and 10.00011.
        RateCase{"NearTheLimit", Factor::kPA, 10, "9.99999", kOnlyNearZero},
        RateCase{"JustAboveTheLimit", Factor::kPA, 10, "10.00001", kOnlyNearZero}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    NoSolution, RateCases,
    ::testing::Values(RateCase{"NegativeFP", Factor::kFP, 10, "-1", kNotReached},
                      // A/F stays below 1 at every rate above -100 %.
                      RateCase{"AFAboveOne", Factor::kAF, 10, "1.5", kNotReached},
                      RateCase{"PALimit", Factor::kPA, 10, "10", kOnlyNearZero},
                      RateCase{"FPLimit", Factor::kFP, 5, "1", kOnlyNearZero},
                      RateCase{"ZeroPeriods", Factor::kPA, 0, "5", kFailsEverywhere},
                      RateCase{"NegativePeriods", Factor::kFP, -3, "2", kFailsEverywhere}),
    [](const auto& info) { return std::string(info.param.name); });

// The questions a broad check of the rate search found wrong answers to, with their right
// answers: the rate (its shortest text) and uniqueness, or the outcome. A scan of the rates around
// each answer finds none nearer, and none as near below it.
TEST(SolveRate, QuestionsOnceAnsweredWrong) {
  struct Case {
    Factor f;
    std::int16_t n;
    const char* value;
    SolveOutcome outcome;
    const char* rate = nullptr;
    bool unique = true;
  };
  static constexpr Case kCases[] = {
      // A nearer rate within a millionth of the old answer: P/G is exactly 30 here.
      {Factor::kPG, 10, "30", kFound, "5.79936165804"},
      {Factor::kPG, 9, "21.9369", kFound, "7.89999672203"},
      {Factor::kAG, 3, "0.99", kFound, nullptr, false},
      // The old answers were rates near zero that the rounding of R lets jump.
      {Factor::kPA, 13200, "13200.00000000132", kOnlyNearZero},
      {Factor::kPA, 10, "8", kFound, "4.27749780341"},
      // "No rate gives" is still the answer where only unresolved rates give the value.
      {Factor::kAF, 10, "0.1", kOnlyNearZero},
      {Factor::kAP, 1, "1", kOnlyNearZero},
      {Factor::kFG, 559, "155961", kOnlyNearZero},
      // F/P moves one way with the rate: unique.
      {Factor::kFP, 552, "0.999", kFound, "-1.812499704101E-4"},
      // The tie goes to the smaller rate.
      {Factor::kAP, 30, "0.1", kFound, "9.30733977174"},
      // The slow ones.
      {Factor::kFP, 32767, "0.99999999", kOnlyNearZero},
      {Factor::kPF, 32767, "1.00000000000001", kOnlyNearZero},
  };
  for (const Case& c : kCases) {
    const std::string question = std::string(kFactorNames[static_cast<int>(c.f)]) + " " + c.value +
                                 " at " + std::to_string(c.n);
    const Extended value = ext(c.value);
    const RateSolution s = solveRate(c.f, c.n, value);
    ASSERT_EQ(s.outcome, c.outcome) << question;
    if (c.outcome != kFound) continue;
    if (c.rate != nullptr) {
      EXPECT_EQ(shortestText(s.rate, "."), c.rate) << question;
    }
    EXPECT_EQ(s.unique, c.unique) << question;
    const Extended d = fabs(load(s.value) - value);
    for (int k = -2000; k <= 2000; ++k) {
      Extended v;
      try {
        v = factorAt(c.f, c.n, neighbour(s.rate, k));
      } catch (const EMathError&) {
        continue;
      }
      EXPECT_TRUE(fabs(v - value) > d || (fabs(v - value) == d && k >= 0))
          << question << ": " << shortestText(neighbour(s.rate, k), ".");
    }
  }
}

TEST(SolveRate, FailingEverywhereCarriesTheComputationsError) {
  const RateSolution s = solveRate(Factor::kPA, 0, 5);
  ASSERT_EQ(s.outcome, kFailsEverywhere);
  EXPECT_THROW(std::rethrow_exception(s.failure), EZeroDivide);
}

TEST(SolveRate, ExactlyATabulatedValueGivesTheSmallestRateThatHasIt) {
  // F/P depends on the rate only through R, so rates around 10 share the value of 10 %.
  const Real48 tabulated = r48("2.59374246011066");
  const RateSolution s = solveRate(Factor::kFP, 10, load(tabulated));
  ASSERT_EQ(s.outcome, kFound);
  EXPECT_EQ(s.value, tabulated);
  EXPECT_EQ(computeFactors(10, r48("10"))[Factor::kFP], tabulated);
  EXPECT_LE(load(s.rate), 10);
  EXPECT_NE(computeFactors(10, neighbour(s.rate, -1))[Factor::kFP], tabulated);
  EXPECT_TRUE(s.unique);
}

// The solver fed a factor's own display text gives back a rate at which the factor shows it.
TEST(SolveRate, DisplayTextRoundTrip) {
  std::mt19937 random(15);
  std::uniform_int_distribution<int> factor(0, kFactorCount - 1), periods(1, 300);
  std::uniform_real_distribution<double> magnitude(-2, 1.9);  // 0.01 % to 80 %
  int checked = 0;
  while (checked < 300) {
    const auto f = static_cast<Factor>(factor(random));
    const auto n = static_cast<std::int16_t>(periods(random));
    const double sign = random() % 3 == 0 ? -0.6 : 1;
    const Real48 rate = store(static_cast<Extended>(sign * std::pow(10.0, magnitude(random))));
    std::string text;
    try {
      text = display(computeFactors(n, rate)[f]);
    } catch (const EMathError&) {
      continue;
    }
    if (text == "0.00000") continue;  // zero is a limit no rate reaches
    const RateSolution s = solveRate(f, n, parseReal(text, "."));
    // A rate nearer zero than the resolved ones may give a value that only they give.
    if (fabs(load(rate)) < load(s.resolvedFrom) && s.outcome == kOnlyNearZero) continue;
    ASSERT_EQ(s.outcome, kFound) << kFactorNames[static_cast<int>(f)] << " " << n << " "
                                 << shortestText(rate, ".") << " " << text;
    EXPECT_EQ(display(s.value), text) << kFactorNames[static_cast<int>(f)] << " " << n;
    ++checked;
  }
}

struct PeriodCase {
  const char* name;
  Factor f;
  const char* rate;
  const char* value;
  SolveOutcome outcome;
  int n = 0;
  int previousN = 0;
  int failingFrom = 0;

  friend void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }
};

class PeriodCases : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodCases, AnswerAndOutcome) {
  const PeriodCase& c = GetParam();
  const PeriodSolution s = solvePeriods(c.f, r48(c.rate), ext(c.value));
  ASSERT_EQ(s.outcome, c.outcome);
  EXPECT_EQ(s.failingFrom, c.failingFrom);
  if (c.outcome != kFound) return;
  EXPECT_EQ(s.n, c.n);
  EXPECT_EQ(s.previousN, c.previousN);
  EXPECT_EQ(s.value, computeFactors(s.n, r48(c.rate))[c.f]);
  if (c.previousN != 0) {
    EXPECT_EQ(s.previousValue, computeFactors(s.previousN, r48(c.rate))[c.f]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodCases,
    ::testing::Values(
        PeriodCase{"FPDoubles", Factor::kFP, "10", "2", kFound, 8, 7},
        PeriodCase{"PAGrows", Factor::kPA, "10", "6", kFound, 10, 9},
        PeriodCase{"APFalls", Factor::kAP, "10", "0.2", kFound, 8, 7},
        PeriodCase{"FPFallsBelowZero", Factor::kFP, "-5", "0.5", kFound, 14, 13},
        // Between the start of F/P, 1, and its value at N = 1.
        PeriodCase{"FirstPeriod", Factor::kFP, "10", "1.05", kFound, 1, 0},
        // A/F falls from infinity, so any value above its first is reached at N = 1.
        PeriodCase{"AFFromInfinity", Factor::kAF, "10", "5", kFound, 1, 0},
        PeriodCase{"TopOfTheRange", Factor::kFP, "0.001", "1.38772", kFound, 32767, 32766},
        PeriodCase{"BeyondTheTop", Factor::kFP, "0.001", "2", kNotReached},
        // F/P shrinks at -5 %: 2 lies behind its start.
        PeriodCase{"FPShrinks", Factor::kFP, "-5", "2", kNotReached},
        PeriodCase{"BelowTheStart", Factor::kFP, "10", "0.5", kNotReached},
        // F/G overflows from N = 876 at 10 % while F/P is still below 1e37.
        PeriodCase{"FailsOnTheWay", Factor::kFP, "10", "1e37", kNotReached, 0, 0, 876},
        // R is 1: every N divides by zero.
        PeriodCase{"FailsEverywhere", Factor::kFP, "9e-11", "2", kFailsEverywhere, 0, 0, 1},
        PeriodCase{"FailsEverywhereTiny", Factor::kFP, "3e-37", "2", kFailsEverywhere, 0, 0, 1},
        PeriodCase{"FailsEverywhereBelowZero", Factor::kFP, "-4e-11", "2", kFailsEverywhere, 0, 0,
                   1},
        // R is just above 1: every N computes, and F/P stays below 2.
        PeriodCase{"NearlyOne", Factor::kFP, "2e-10", "2", kNotReached}),
    [](const auto& info) { return std::string(info.param.name); });

// The walk finds what N-by-N computations find, and the answer shows the display text it was
// given at N or at the N before. A factor that levels off can show a text its values never reach
// (its limit rounded up); then the walk must find nothing up to that N either.
TEST(SolvePeriods, DisplayTextRoundTripAgainstSingleComputations) {
  std::mt19937 random(13);
  std::uniform_int_distribution<int> factor(0, kFactorCount - 1), periods(1, 200);
  std::uniform_real_distribution<double> percent(-40, 60);
  int found = 0;
  while (found < 100) {
    const auto f = static_cast<Factor>(factor(random));
    const auto n0 = static_cast<std::int16_t>(periods(random));
    const Real48 rate = store(static_cast<Extended>(percent(random)));
    std::string text;
    try {
      text = display(computeFactors(n0, rate)[f]);
    } catch (const EMathError&) {
      continue;
    }
    const Extended value = parseReal(text, ".");
    const PeriodSolution s = solvePeriods(f, rate, value);
    // The first N whose value, with the one before, brackets the value.
    Extended previous = f == Factor::kAP || f == Factor::kAF   ? INFINITY
                        : f == Factor::kFP || f == Factor::kPF ? 1
                                                               : 0;
    int first = 0;
    for (int n = 1; n <= n0 + 1 && first == 0; ++n) {
      Extended v;
      try {
        v = factorAt(f, static_cast<std::int16_t>(n), rate);
      } catch (const EMathError&) {
        continue;
      }
      if ((previous <= value && value <= v) || (previous >= value && value >= v)) first = n;
      previous = v;
    }
    const std::string where = std::string(kFactorNames[static_cast<int>(f)]) + " " +
                              std::to_string(n0) + " " + shortestText(rate, ".") + " " + text;
    if (first == 0) {
      EXPECT_TRUE(s.outcome != kFound || s.n > n0 + 1) << where;
      continue;
    }
    ASSERT_EQ(s.outcome, kFound) << where;
    EXPECT_EQ(s.n, first) << where;
    EXPECT_TRUE(display(s.value) == text || (s.previousN != 0 && display(s.previousValue) == text))
        << where;
    ++found;
  }
}

// The significant digits of a decimal text, trailing zeros not counted.
int significantDigits(const std::string& text) {
  std::string digits;
  for (char c : text.substr(0, text.find('E'))) {
    if (c >= '0' && c <= '9' && (c != '0' || !digits.empty())) digits += c;
  }
  while (digits.ends_with('0')) digits.pop_back();
  return static_cast<int>(digits.size());
}

// A mantissa "-d.ddd" with its last digit moved by step (-1, 0 or +1), carrying as needed; the
// carry out of the first digit gives "10.00...", which reads as the same decimal as "1.000" x 10.
std::string stepLastDigit(std::string mantissa, int step) {
  for (std::size_t k = mantissa.size(); k-- > 0 && step != 0;) {
    char& c = mantissa[k];
    if (c < '0' || c > '9') continue;
    if (step > 0) {
      if (c == '9') {
        c = '0';
        if (k == 0 || mantissa[k - 1] == '-') mantissa.insert(k, "1");
        continue;
      }
      ++c;
    } else {
      if (c == '0') {
        c = '9';
        continue;
      }
      --c;
    }
    step = 0;
  }
  return mantissa;
}

TEST(ShortestText, Table) {
  struct Case {
    const char* rate;
    const char* separator;
    const char* text;
  };
  static constexpr Case kCases[] = {{"10", ".", "10"},
                                    {"0.1", ".", "0.1"},
                                    {"-3.5", ".", "-3.5"},
                                    {"10.5", ",", "10,5"},
                                    {"123456.789", ".", "123456.789"},
                                    {"1e-10", ".", "1E-10"},
                                    {"0.00012", ".", "1.2E-4"},
                                    {"0.05", ".", "0.05"},
                                    {"1e20", ".", "1E20"},
                                    {"-2.5e-30", ",", "-2,5E-30"},
                                    {"1000000", ".", "1E6"},
                                    {"100000", ".", "1E5"},
                                    {"100", ".", "100"},
                                    {"0", ",", "0"}};
  for (const Case& c : kCases) {
    EXPECT_EQ(shortestText(r48(c.rate), c.separator), c.text) << c.rate;
  }
}

TEST(ShortestText, ReadsBackAsTheSameRate) {
  std::mt19937_64 random(48);
  for (int k = 0; k < 20000; ++k) {
    // Every exponent and sign, random fractions.
    const std::uint64_t bits = (random() & 0xFFFFFFFFFF00u) | (1 + random() % 255);
    const Real48 rate = Real48::fromBits(bits);
    const std::string text = shortestText(rate, ".");
    ASSERT_EQ(store(parseReal(text, ".")), rate) << text;
    // Shortest: no decimal of one digit fewer reads back. Those that could are the two nearest
    // the value on either side, around its rounding to that many digits.
    const int digits = significantDigits(text);
    if (digits <= 1) continue;
    char rounded[64];
    std::snprintf(rounded, sizeof rounded, "%.*Le", digits - 2,
                  static_cast<long double>(load(rate)));
    const std::string mantissa(rounded, std::strchr(rounded, 'e'));
    const int exponent = std::atoi(std::strchr(rounded, 'e') + 1);
    for (int step : {-1, 0, 1}) {
      const std::string shorter = stepLastDigit(mantissa, step) + "E" + std::to_string(exponent);
      EXPECT_NE(store(parseReal(shorter, ".")), rate) << text << " and " << shorter;
    }
  }
}

}  // namespace
}  // namespace calc
