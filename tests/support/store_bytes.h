// The bytes that the six-byte store gives for values exactly representable in the extended format,
// or its overflow. The core's suite and the exact reference model's suite both hold their stores to
// this one table; each case's value is (-1)^negative x significand x 2^exponent:
//
//   {"1 + 2^-40", false, 2^40 + 1, -40, "81 01 00 00 00 00"}
//   {"the bound", false, 2^41 - 1, 86, nullptr}   // (2 - 2^-40) x 2^126 overflows
#pragma once

#include <cstdint>

namespace test_support {

struct StoreBytesCase {
  const char* what;
  bool negative;
  std::uint64_t significand;
  int exponent;
  const char* bytes;  // nullptr: the store overflows
};

namespace store_bytes_detail {
constexpr std::uint64_t p2(int k) { return std::uint64_t{1} << k; }
}  // namespace store_bytes_detail

inline constexpr StoreBytesCase kStoreBytes[] = {
    {"1", false, 1, 0, "81 00 00 00 00 00"},
    {"10", false, 10, 0, "84 00 00 00 00 20"},
    {"-10", true, 10, 0, "84 00 00 00 00 a0"},
    // 1/10 and 11/10 rounded to 64 significant bits
    {"0.1", false, 0xCCCCCCCCCCCCCCCD, -67, "7d cd cc cc cc 4c"},
    {"1.1", false, 0x8CCCCCCCCCCCCCCD, -63, "81 cd cc cc cc 0c"},
    {"1 + 2^-40", false, store_bytes_detail::p2(40) + 1, -40, "81 01 00 00 00 00"},
    {"-(1 + 2^-40)", true, store_bytes_detail::p2(40) + 1, -40, "81 01 00 00 00 80"},
    {"1 + 2^-40 - 2^-63", false, store_bytes_detail::p2(63) + store_bytes_detail::p2(23) - 1, -63,
     "81 00 00 00 00 00"},
    {"2 - 2^-40", false, store_bytes_detail::p2(41) - 1, -40, "82 00 00 00 00 00"},
    {"2^-128", false, 1, -128, "01 00 00 00 00 00"},
    {"2^-128 - 2^-192", false, ~std::uint64_t{0}, -192, "00 00 00 00 00 00"},
    {"-2^-130", true, 1, -130, "00 00 00 00 00 00"},
    {"0", false, 0, 0, "00 00 00 00 00 00"},
    {"largest", false, store_bytes_detail::p2(40) - 1, 87, "ff ff ff ff ff 7f"},
    {"just below the bound", false, ~std::uint64_t{0} - store_bytes_detail::p2(23), 63,
     "ff ff ff ff ff 7f"},
    {"the bound", false, store_bytes_detail::p2(41) - 1, 86, nullptr},
    {"-bound", true, store_bytes_detail::p2(41) - 1, 86, nullptr},
    {"2^127", false, 1, 127, nullptr},
};

}  // namespace test_support
