// The factor computation: a period count N and a rate I in percent to the nine end-of-period
// compound-interest factors.
//
//   computeFactors(10, store(10))[Factor::kFP]  -> 2.59374246011066 (as a six-byte real)
//   computeFactors(0, store(10))                -> throws EZeroDivide (at A/P = 1 / 0)
//
// Every value kept is a six-byte real and every step between two kept values runs in Extended, in
// the order the brackets give. F/P and P/F are N successive rounded multiplications and divisions
// by the rounded growth factor: that rounding defines the results, so no power function, closed
// form or cached value may take its place.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "calc/real48.h"

namespace calc {

// The factors in the order the window shows them.
enum class Factor { kFP, kPF, kAP, kPA, kAF, kFA, kPG, kAG, kFG };
inline constexpr std::size_t kFactorCount = 9;

// The factor names as the window and the tooltips write them, in Factor order.
inline constexpr std::array<std::string_view, kFactorCount> kFactorNames = {
    "F/P", "P/F", "A/P", "P/A", "A/F", "F/A", "P/G", "A/G", "F/G"};

class FactorSet {
 public:
  Real48& operator[](Factor f) { return v_[static_cast<std::size_t>(f)]; }
  const Real48& operator[](Factor f) const { return v_[static_cast<std::size_t>(f)]; }
  const std::array<Real48, kFactorCount>& values() const { return v_; }

 private:
  std::array<Real48, kFactorCount> v_{};
};

// The nine factors for n periods at `rate` percent (rate not zero). Raises EZeroDivide,
// EInvalidOp or EOverflow at the first step that fails, and then yields nothing.
FactorSet computeFactors(std::int16_t n, Real48 rate);

}  // namespace calc
