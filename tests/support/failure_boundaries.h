// Where the factor computation starts to fail, and with which error: each boundary as the last
// input that gives results and the first that fails. The core's suite and the exact reference
// model's suite both hold their outcomes to this one table:
//
//   {875, "10", kResults}, {876, "10", kOverflow}   // F/G is the first factor to overflow at 10 %
#pragma once

#include <cstdint>
#include <ostream>

namespace test_support {

// How a computation of the nine factors ends: with results, or the error of its first failing step.
enum class FactorOutcome { kResults, kZeroDivide, kInvalidOp, kOverflow };

struct FailureBoundary {
  std::int16_t n;
  const char* rate;  // in percent
  FactorOutcome outcome;
};

inline std::ostream& operator<<(std::ostream& os, const FailureBoundary& c) {
  return os << "N=" << c.n << " I=" << c.rate;
}

inline constexpr FailureBoundary kFailureBoundaries[] = {
    // no periods: F/P = 1, P/A = 0, A/P = 1/0
    {0, "10", FactorOutcome::kZeroDivide},
    {-1, "10", FactorOutcome::kZeroDivide},
    {-32768, "10", FactorOutcome::kZeroDivide},
    // R = 0
    {1, "-100", FactorOutcome::kZeroDivide},
    {0, "-100", FactorOutcome::kZeroDivide},
    // R = -1: F/P = (-1)^N
    {1, "-200", FactorOutcome::kResults},
    {3, "-200", FactorOutcome::kResults},
    {2, "-200", FactorOutcome::kZeroDivide},
    {4, "-200", FactorOutcome::kZeroDivide},
    // R rounds to exactly 1
    {10, "9e-11", FactorOutcome::kZeroDivide},
    {10, "9.1e-11", FactorOutcome::kResults},
    {10, "-4.5e-11", FactorOutcome::kZeroDivide},
    {10, "-4.6e-11", FactorOutcome::kResults},
    // i is stored as zero: P/A = 0/0
    {10, "2.9e-37", FactorOutcome::kInvalidOp},
    {10, "3e-37", FactorOutcome::kZeroDivide},
    {0, "2.9e-37", FactorOutcome::kInvalidOp},
    {10, "-2.9e-37", FactorOutcome::kInvalidOp},
    // growth: F/G, then F/A, then F/P itself overflow
    {875, "10", FactorOutcome::kResults},
    {876, "10", FactorOutcome::kOverflow},
    {899, "10", FactorOutcome::kOverflow},
    {900, "10", FactorOutcome::kOverflow},
    {923, "10", FactorOutcome::kOverflow},
    {924, "10", FactorOutcome::kOverflow},
    // decay: P/G, then P/A, then P/F itself overflow
    {119, "-50", FactorOutcome::kResults},
    {120, "-50", FactorOutcome::kOverflow},
    {125, "-50", FactorOutcome::kOverflow},
    {126, "-50", FactorOutcome::kOverflow},
    {127, "-50", FactorOutcome::kOverflow},
    // a rate near the top of the range, and the longest loop
    {1, "1e36", FactorOutcome::kResults},
    {2, "1e36", FactorOutcome::kOverflow},
    {32767, "0.001", FactorOutcome::kResults},
};

}  // namespace test_support
