// The positive real roots of a polynomial with exact integer coefficients (the cash-flow sum in
// x = 1 / (1 + i)), isolated exactly, each as an interval of rates in percent.
//
//   isolatePositiveRoots(-100 + 230 x - 132 x^2)  -> two intervals of rates, one holding 10 %
//                                                    and one holding 20 %
//   isolatePositiveRoots(10 (11 x - 10)^2)        -> 10 % exactly, multiplicity 2
#pragma once

#include <optional>
#include <vector>

#include "calc/exact_poly.h"
#include "calc/extended.h"

namespace calc {

// An isolated root, as an interval of rates in percent.
struct IsolatedRoot {
  Extended lo, hi;     // the rates between which the root lies (open)
  bool exact = false;  // lo == hi is the root
  int multiplicity = 1;
};

// Every root of p above x = 0, that is every rate above -100 %, in ascending order of rate; nothing
// when the isolation passes its budget or cannot settle an interval.
std::optional<std::vector<IsolatedRoot>> isolatePositiveRoots(const ExactPoly& p);

}  // namespace calc
