// The six-byte real: the store's bytes and overflow, load, and the loop's store.
#include "calc/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/store_bytes.h"

namespace calc {
namespace {

std::string hex(const Real48& r) {
  std::string s;
  char buf[4];
  for (auto b : r.bytes()) {
    std::snprintf(buf, sizeof buf, "%02x ", b);
    s += buf;
  }
  s.pop_back();
  return s;
}

Extended pow2(int k) { return ldexp(Extended{1}, k); }

struct StoreCase {
  const char* what;
  Extended value;
  const char* bytes;  // nullptr: run-time error 8
};

// A row of the shared table, as the value it names.
StoreCase fromTable(const test_support::StoreBytesCase& c) {
  const Extended magnitude = ldexp(static_cast<Extended>(c.significand), c.exponent);
  return {c.what, c.negative ? -magnitude : magnitude, c.bytes};
}

class StoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoreTest, GivesTheBytesOrOverflows) {
  const auto& c = GetParam();
  if (c.bytes) {
    EXPECT_EQ(hex(store(c.value)), c.bytes) << c.what;
  } else {
    try {
      store(c.value);
      FAIL() << c.what << " stored";
    } catch (const EOverflow& e) {
      EXPECT_EQ(e.message(), "Floating point overflow");
    }
  }
}

std::vector<StoreCase> tableCases() {
  std::vector<StoreCase> cases;
  for (const auto& c : test_support::kStoreBytes) cases.push_back(fromTable(c));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, StoreTest, ::testing::ValuesIn(tableCases()),
                         [](const auto& info) { return test_support::caseName(info.param.what); });

// The values that have no exact rational: the negative zero, a denormal, the infinities and NaN.
INSTANTIATE_TEST_SUITE_P(
    Special, StoreTest,
    ::testing::Values(StoreCase{"-0", -0.0L, "00 00 00 00 00 00"},
                      StoreCase{"denormal", std::numeric_limits<Extended>::denorm_min(),
                                "00 00 00 00 00 00"},
                      StoreCase{"infinity", std::numeric_limits<Extended>::infinity(), nullptr},
                      StoreCase{"-infinity", -std::numeric_limits<Extended>::infinity(), nullptr},
                      StoreCase{"NaN", std::numeric_limits<Extended>::quiet_NaN(), nullptr}),
    [](const auto& info) { return test_support::caseName(info.param.what); });

TEST(Load, ExponentZeroIsPlusZeroWhateverTheOtherBytes) {
  const Real48 junk = Real48::fromBytes({0x00, 0x12, 0x34, 0x56, 0x78, 0x9a});
  const Extended v = load(junk);
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(signbit(v));
  EXPECT_EQ(store(v), Real48{});
}

TEST(Load, KnownValues) {
  EXPECT_EQ(load(kReal48One), 1);
  EXPECT_EQ(load(Real48::fromBytes({0x84, 0, 0, 0, 0, 0xa0})), -10);
  EXPECT_EQ(load(Real48::fromBytes({0x01, 0, 0, 0, 0, 0})), pow2(-128));
  EXPECT_EQ(load(Real48::fromBytes({0xff, 0xff, 0xff, 0xff, 0xff, 0x7f})),
            (2 - pow2(-39)) * pow2(126));
}

// Every six-byte real is exact in Extended, so loading and storing gives the bytes back.
TEST(RoundTrip, EveryExponentBothSignsSampledFractions) {
  std::mt19937_64 rng(48);
  for (unsigned e = 1; e <= 255; ++e) {
    for (std::uint64_t sign : {0ull, 1ull}) {
      std::uint64_t fractions[8] = {0, 1, detail::kFractionMask, detail::kFractionMask - 1,
                                    std::uint64_t{1} << 38};
      for (int k = 5; k < 8; ++k) fractions[k] = rng() & detail::kFractionMask;
      for (std::uint64_t f : fractions) {
        const Real48 r = Real48::fromBits(e | f << 8 | sign << 47);
        ASSERT_EQ(store(load(r)), r) << hex(r);
      }
    }
  }
}

// The ordering keys count the six-byte reals in the order of their values: at every exponent of
// both signs, the key after a value's is the next value up, the same distance away as an ulp of the
// binade, and a key gives back its real. The ends and zero are fixed points of the count.
TEST(OrderKey, CountsTheRealsInOrder) {
  EXPECT_EQ(orderKey(Real48{}), 0);
  EXPECT_EQ(realOfOrderKey(0), Real48{});
  EXPECT_EQ(load(realOfOrderKey(1)), pow2(-128));
  EXPECT_EQ(load(realOfOrderKey(-1)), -pow2(-128));
  EXPECT_EQ(load(realOfOrderKey(kMaxOrderKey)), (2 - pow2(-39)) * pow2(126));
  EXPECT_EQ(load(realOfOrderKey(-kMaxOrderKey)), -(2 - pow2(-39)) * pow2(126));
  std::mt19937_64 rng(40);
  for (unsigned e = 1; e <= 255; ++e) {
    for (std::uint64_t sign : {0ull, 1ull}) {
      for (std::uint64_t f :
           {std::uint64_t{0}, detail::kFractionMask, rng() & detail::kFractionMask}) {
        const Real48 r = Real48::fromBits(e | f << 8 | sign << 47);
        const std::int64_t key = orderKey(r);
        ASSERT_EQ(realOfOrderKey(key), r) << hex(r);
        ASSERT_EQ(key < 0, sign == 1) << hex(r);
        if (key == kMaxOrderKey || key == -kMaxOrderKey) continue;
        const Extended x = load(r), up = load(realOfOrderKey(key + 1));
        ASSERT_GT(up, x) << hex(r);
        // The step up is one ulp of the smaller magnitude's binade: no real lies between.
        const Extended smaller = fabs(x) < fabs(up) ? x : up;
        const Extended ulp = smaller == 0 ? pow2(-128) : ldexp(Extended{1}, ilogb(smaller) - 39);
        ASSERT_EQ(up - x, ulp) << hex(r);
      }
    }
  }
}

// The loop's in-register store must agree with the store bit for bit, on random significands at
// every binade, on values exactly halfway, one unit either side of halfway, already on 40 bits,
// and at the edges of the range where the store flushes or overflows: fresh, after a value of the
// same binade, and after the same value. So must both forms of its rounding within a binade, the
// processor's and the portable one, wherever they claim a result.
TEST(StoreValue, AgreesWithTheStore) {
  std::mt19937_64 rng(64);
  auto viaStore = [](Extended x) -> std::optional<Extended> {
    try {
      return load(store(x));
    } catch (const EOverflow&) {
      return std::nullopt;
    }
  };
  auto viaStoreLoad = [](StoreLoad& s, Extended x) -> std::optional<Extended> {
    try {
      return s(x);
    } catch (const EOverflow&) {
      return std::nullopt;
    }
  };
  auto check = [&](Extended x) {
    const std::optional<Extended> want = viaStore(x);
    StoreLoad fresh;
    ASSERT_EQ(viaStoreLoad(fresh, x), want) << static_cast<double>(x);
    ASSERT_EQ(viaStoreLoad(fresh, x), want) << static_cast<double>(x);
    if (!isfinite(x) || x == 0) return;
    const int k = ilogb(x);
    StoreLoad primed;
    (void)viaStoreLoad(primed, ldexp(Extended{1}, k));
    ASSERT_EQ(viaStoreLoad(primed, x), want) << static_cast<double>(x);

    const detail::StoreBinade binade{std::ldexp(1.5, k + 24), std::ldexp(1.5, k + 23),
                                     std::ldexp(1.0, k), std::ldexp(1.0, k + 1)};
    Extended fast = 0, portable = 0;
    const bool fastTook = detail::roundInBinade(x, fast, binade);
    const bool portableTook = detail::roundInBinade<Extended>(x, portable, binade);
    ASSERT_EQ(fastTook, portableTook) << static_cast<double>(x);
    if (fastTook && k >= -128 && k <= 125) {
      ASSERT_EQ(fast, want) << static_cast<double>(x);
      ASSERT_EQ(portable, want) << static_cast<double>(x);
    }
  };
  for (int exp = -140; exp <= 130; ++exp) {
    for (int n = 0; n < 400; ++n) {
      std::uint64_t m = rng() | (std::uint64_t{1} << 63);
      switch (n % 4) {
        case 1:
          m = (m & ~std::uint64_t{0xFFFFFF}) | 0x800000;
          break;  // halfway
        case 2:
          m = (m & ~std::uint64_t{0xFFFFFF}) | 0x7FFFFF;
          break;  // just below
        case 3:
          m = (m & ~std::uint64_t{0xFFFFFF}) | 0x800001;
          break;  // just above
      }
      if (n == 4) m = ~std::uint64_t{0};                    // carries into the next binade
      if (n == 8) m = ~std::uint64_t{0xFFFFFF} | 0x800000;  // halfway below the next power
      if (n == 12) m &= ~std::uint64_t{0xFFFFFF};           // already on 40 bits
      const Extended x = ldexp(static_cast<Extended>(m), exp - 63);
      check(x);
      check(-x);
    }
  }
  check(0);
  check(-Extended{0});
  check(std::numeric_limits<Extended>::infinity());
  check(-std::numeric_limits<Extended>::infinity());
  check(std::numeric_limits<Extended>::quiet_NaN());
  check(std::numeric_limits<Extended>::denorm_min());
#if FACTORS_SOFT_EXTENDED
  // The software type's store-load rounds the fields themselves, so it meets encodings that no
  // arithmetic here makes too: significands without their integer bit, at every exponent byte edge.
  for (const std::uint16_t exponent : {0x0000, 0x3F7E, 0x3F7F, 0x407D, 0x407E, 0x7FFE, 0x7FFF}) {
    for (const std::uint64_t m :
         {std::uint64_t{0x7FFFFFFFFFFFFFFF}, std::uint64_t{0x0000008000800000}, std::uint64_t{1}}) {
      check(Extended::fromBits(exponent, m));
      check(Extended::fromBits(exponent | 0x8000, m));
    }
  }
#endif
}

}  // namespace
}  // namespace calc
