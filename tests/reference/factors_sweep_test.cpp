// The core's factor computation against the exact-arithmetic model, bit for bit, on random inputs:
// periods from none to the longest loop, rates across every magnitude and both signs, and rates a
// few six-byte steps either side of each place where the first failure changes.
//
// FACTORS_SWEEP_CASES and FACTORS_SWEEP_SEED in the environment widen or move the sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/factors.h"
#include "tests/reference/reference_factors.h"
#include "tests/support/case_name.h"

namespace reference {
namespace {

std::uint64_t envOr(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

std::uint64_t bitsOf(const Bytes& b) {
  std::uint64_t w = 0;
  for (int k = 5; k >= 0; --k) w = (w << 8) | b[k];
  return w;
}

Bytes bytesOf(std::uint64_t w) {
  Bytes b{};
  for (int k = 0; k < 6; ++k) b[k] = static_cast<std::uint8_t>(w >> (8 * k));
  return b;
}

// The six-byte real `steps` places away from r in magnitude (the sign stays); zero for none.
Bytes nudge(const Bytes& r, long steps) {
  const std::uint64_t sign = bitsOf(r) & (std::uint64_t{1} << 47);
  // Exponent byte then fraction, read as one 47-bit number, grows with the magnitude.
  std::uint64_t magnitude = ((bitsOf(r) & 0xFF) << 39) | ((bitsOf(r) >> 8) & ((1ULL << 39) - 1));
  const long long m = static_cast<long long>(magnitude) + steps;
  if (m < (1LL << 39)) return Bytes{};  // below the smallest: zero
  magnitude = static_cast<std::uint64_t>(m);
  if ((magnitude >> 39) > 255) magnitude = (255ULL << 39) | ((1ULL << 39) - 1);
  return bytesOf((magnitude >> 39) | ((magnitude & ((1ULL << 39) - 1)) << 8) | sign);
}

// The six-byte real nearest v, which must lie within the six-byte range.
Bytes sixOf(const mpq_class& v) {
  const std::optional<Bytes> six = store(roundToExtended(v));
  if (!six) throw std::out_of_range("sixOf: " + v.get_str() + " is beyond the six-byte range");
  return *six;
}

double approx(const Bytes& r) { return load(r).exact().get_d(); }

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  std::int16_t periods(const Bytes& rate) {
    const int pick = uniform(0, 99);
    if (pick < 35) return static_cast<std::int16_t>(uniform(1, 30));
    if (pick < 70) return static_cast<std::int16_t>(uniform(1, 400));
    if (pick < 80) {
      const int v = uniform(-6, 0);
      return static_cast<std::int16_t>(v == -6 ? -32768 : v);
    }
    if (pick < 98) {
      // Around the period count where F/P or P/F reaches the top of the format, when that comes
      // within a few thousand periods.
      const double r = std::fabs(1 + approx(rate) / 100);
      const double lnr = std::fabs(std::log(r));
      const double at = lnr > 0 && std::isfinite(lnr) ? 127 * std::log(2.0) / lnr : 1e9;
      if (at > 3000) return static_cast<std::int16_t>(uniform(1, 400));
      const long n = std::lround(at) + uniform(-40, 40);
      return static_cast<std::int16_t>(std::clamp(n, 1L, 32767L));
    }
    return static_cast<std::int16_t>(uniform(1000, 32767));
  }

  Bytes rate() {
    const int pick = uniform(0, 99);
    if (pick < 15) {  // any six-byte real but zero
      Bytes b{};
      for (auto& x : b) x = static_cast<std::uint8_t>(uniform(0, 255));
      if (b[0] == 0) b[0] = 1;
      return b;
    }
    if (pick < 55) {  // a plain rate: magnitude 10^-3 to 10^3, mostly positive
      const double m = std::pow(10.0, std::uniform_real_distribution<double>(-3, 3)(rng_));
      const std::int64_t hundredths = std::llround(m * 100);
      if (hundredths != 0 && uniform(0, 1) == 0) {
        mpq_class typed(hundredths * (uniform(0, 5) == 0 ? -1 : 1), 100);  // "12.25"
        typed.canonicalize();
        return sixOf(typed);
      }
      return withSign(sixOf(mpq_class(m)), uniform(0, 4) == 0);
    }
    if (pick < 70) {  // any magnitude, 2^-130 to 2^127 (the top of the six-byte range)
      const double e = std::uniform_real_distribution<double>(-130, 127)(rng_);
      return withSign(sixOf(mpq_class(std::exp2(e))), uniform(0, 1) == 0);
    }
    // A few steps from a boundary: R rounding to 1, i stored as zero, R = 0, R = -1, the top.
    static const std::vector<mpq_class> boundaries = {
        mpq_class(100) / (mpz_class(1) << 40),
        mpq_class(-100) / (mpz_class(1) << 41),
        mpq_class(100) / (mpz_class(1) << 128),
        mpq_class(-100) / (mpz_class(1) << 128),
        mpq_class(-100),
        mpq_class(-200),
        mpq_class(mpz_class("1000000000000000000000000000000000000")),
        mpq_class(-50),
        mpq_class(10)};
    const auto& b = boundaries[static_cast<std::size_t>(uniform(0, int(boundaries.size()) - 1))];
    const Bytes r = nudge(sixOf(b), uniform(-40, 40));
    return r[0] == 0 ? sixOf(b) : r;
  }

 private:
  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  static Bytes withSign(Bytes b, bool negative) {
    if (negative && b[0] != 0) b[5] |= 0x80;
    return b;
  }
  std::mt19937_64 rng_;
};

struct CoreOutcome {
  Failure failure = Failure::kNone;
  std::string message;
  std::array<Bytes, 9> factors{};
};

CoreOutcome core(std::int16_t n, const Bytes& rate) {
  CoreOutcome out;
  try {
    const calc::FactorSet f = calc::computeFactors(n, calc::Real48::fromBytes(rate));
    for (std::size_t k = 0; k < 9; ++k) out.factors[k] = f.values()[k].bytes();
  } catch (const calc::EZeroDivide& e) {
    out.failure = Failure::kZeroDivide;
    out.message = e.message();
  } catch (const calc::EInvalidOp& e) {
    out.failure = Failure::kInvalidOp;
    out.message = e.message();
  } catch (const calc::EOverflow& e) {
    out.failure = Failure::kOverflow;
    out.message = e.message();
  }
  return out;
}

// The sanitizer build looks for memory faults, not for new inputs: it runs a slice of the sweep.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kDefaultCases = 5000;
#else
constexpr std::uint64_t kDefaultCases = 50000;
#endif

TEST(FactorSweep, CoreMatchesTheExactModelBitForBit) {
  const std::uint64_t cases = envOr("FACTORS_SWEEP_CASES", kDefaultCases);
  const std::uint64_t seed = envOr("FACTORS_SWEEP_SEED", 20261222);
  Generator gen(seed);
  std::uint64_t mismatches = 0;
  std::array<std::uint64_t, 4> byOutcome{};
  for (std::uint64_t c = 0; c < cases; ++c) {
    const Bytes rate = gen.rate();
    const std::int16_t n = gen.periods(rate);
    const Outcome want = referenceFactors(n, rate);
    const CoreOutcome got = core(n, rate);
    ++byOutcome[static_cast<std::size_t>(want.failure)];
    const bool same = got.failure == want.failure && got.factors == want.factors &&
                      got.message == failureMessage(want.failure);
    if (!same && ++mismatches <= 20) {
      std::string detail;
      for (std::size_t k = 0; k < 9; ++k) {
        if (got.factors[k] != want.factors[k]) {
          detail += "\n  " + std::string(calc::kFactorNames[k]) + ": core " + hex(got.factors[k]) +
                    ", model " + hex(want.factors[k]);
        }
      }
      ADD_FAILURE() << "N=" << n << " rate " << hex(rate) << " (" << approx(rate) << "): core "
                    << failureName(got.failure) << " '" << got.message << "', model "
                    << failureName(want.failure) << detail;
    }
  }
  std::cout << "factor sweep: seed " << seed << ", " << cases << " cases (" << byOutcome[0]
            << " with results, " << byOutcome[1] << " EZeroDivide, " << byOutcome[2]
            << " EInvalidOp, " << byOutcome[3] << " EOverflow), " << mismatches << " mismatches\n";
  RecordProperty("cases", std::to_string(cases));
  RecordProperty("mismatches", std::to_string(mismatches));
  EXPECT_EQ(mismatches, 0u);
}

// Places where one step's operations, grouped another way, give another stored result. A random
// sweep meets one about once in ten million cases, so these were searched for: P/G with
// (F/P x i) x i as its denominator, P/A as ((F/P - 1) / F/P) / i, A/F as 1 / ((F/P - 1) / i), and
// P/F multiplied by 1 / R instead of divided by R.
struct GroupingCase {
  const char* what;
  std::int16_t n;
  std::uint64_t rate;  // the six bytes, byte 0 lowest
};

class GroupingTest : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(GroupingTest, CoreMatchesTheExactModel) {
  const auto& c = GetParam();
  const Bytes rate = bytesOf(c.rate);
  const Outcome want = referenceFactors(c.n, rate);
  const CoreOutcome got = core(c.n, rate);
  ASSERT_EQ(failureName(want.failure), failureName(Failure::kNone)) << c.what;
  ASSERT_EQ(failureName(got.failure), failureName(Failure::kNone)) << c.what << ": " << got.message;
  for (std::size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(hex(got.factors[k]), hex(want.factors[k]))
        << c.what << ", N=" << c.n << ", " << calc::kFactorNames[k];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GroupingTest,
    ::testing::Values(GroupingCase{"P/G at 3.08478071747595 %", 42, 0x456d0c1a3982},
                      GroupingCase{"P/G at -1.42068273123914 %", 11, 0xb5d8ee865581},
                      GroupingCase{"P/A at 5.81763051322923 %", 1, 0x3a2a07775183},
                      GroupingCase{"P/A at 0.580948352371706 %", 50, 0x14b907fe1a80},
                      GroupingCase{"A/F at 13.2096898130985 %", 13, 0x535ae3b49984},
                      GroupingCase{"A/F at 1.34543857042263 %", 24, 0x2c3754c15f81},
                      GroupingCase{"P/F at 0.499043232176973 %", 52, 0x7f829832fb7f},
                      GroupingCase{"P/F at 7.85076817133813 %", 53, 0x7b397e2c0c83}),
    [](const auto& info) { return test_support::caseName(info.param.what); });

}  // namespace
}  // namespace reference
