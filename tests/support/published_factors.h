// The published values of the nine factors, to fifteen significant digits, which fix a six-byte
// real exactly. The core's suite and the exact reference model's suite both hold their results to
// this one table:
//
//   kPublishedFactors[0]  -> N = 10 at 10 %: F/P = "2.59374246011066", ..., F/G = "59.3742460110225"
#pragma once

#include <array>
#include <cstdint>

namespace test_support {

struct PublishedFactors {
  std::int16_t n;
  const char* rate;                   // in percent
  std::array<const char*, 9> values;  // F/P, P/F, A/P, P/A, A/F, F/A, P/G, A/G, F/G
};

inline constexpr PublishedFactors kPublishedFactors[] = {
    {10,
     "10",
     {"2.59374246011066", "0.385543289428824", "0.162745394881995", "6.14456710572267",
      "0.0627453948820857", "15.9374246010993", "22.8913421143952", "3.72546051178870",
      "59.3742460110225"}},
    {1,
     "10",
     {"1.10000000000036", "0.909090909090992", "1.09999999999673", "0.909090909093720",
      "0.999999999996362", "1.00000000000364", "3.10055011967803e-11", "3.41060513163789e-11",
      "3.41060513164848e-11"}},
};

}  // namespace test_support
