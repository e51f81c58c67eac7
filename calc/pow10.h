// The power-of-ten scaling shared by the real parse and the decimal conversion.
//
//   scalePow10(1, -1)   -> 0.1L, the extended value nearest one tenth
//   scalePow10(1, 20)   -> 1e20, exactly
//
// 10^|n| is built from two tables rather than by the C library, because which extended value a
// text parses to and which digits a value formats to both follow from these exact steps.
#pragma once

#include "calc/extended.h"

namespace calc {

// The largest |n| for which scalePow10 follows its tables exactly; beyond it the result is an
// infinity or zero for every finite nonzero v, and n is held at this bound.
inline constexpr int kMaxPow10 = 4096 + 8191;

// v x 10^n: 10^|n| is built as 10^(|n| mod 8) from a table of small integers, times the extended
// values nearest 10^8, 10^16, ..., 10^4096 picked by the bits of |n| div 8, multiplied in
// increasing order with each product rounded; then one multiplication, or one division step for a
// negative n. For |n| > 4096 one factor of 10^4096 is applied to v first.
//
// Runs in the caller's floating-point environment; overflow and underflow set its flags.
Extended scalePow10(Extended v, int n);

}  // namespace calc
