// Readable names for the cases of a parameterised test, so that ctest and the test log list
// "Table/FixedFormatTest.SixSignificantDigitsAndFiveDecimals/pi" rather than the case's bytes:
//
//   caseName("1,5")                 -> "1_5"
//   caseName("1e-20")               -> "1eminus20"
//   caseName("1 + 2^-40")           -> "1_plus_2_minus40"
//   caseName("P/G at 3.08 %", 42)   -> "P_G_at_3_08_42"
//   caseName("--batch")             -> "batch"
//   caseName("")                    -> "empty"
#pragma once

#include <cctype>
#include <cstddef>
#include <sstream>
#include <string>

namespace test_support {

// A name is cut to this many characters: a case of a 300-character text needs no longer one.
inline constexpr std::size_t kMaxCaseName = 48;

// The parts written one after the other with a blank between them (numbers as a stream writes
// them); then a sign is written "minus" or "plus" (an option's "--" is no sign), every run of other
// characters than letters and digits becomes one "_", as a test name must be, and nothing is left
// at either end. A table whose texts differ only in such characters passes its index as the first
// part.
template <class... Parts>
std::string caseName(const Parts&... parts) {
  std::ostringstream text;
  ((text << parts << ' '), ...);
  const std::string all = text.str();
  std::string name;
  for (std::size_t k = 0; k < all.size(); ++k) {
    const char c = all[k];
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (c == '-' && all[k + 1] != '-' && (k == 0 || all[k - 1] != '-')) {
      name += "minus";
    } else if (c == '+') {
      name += "plus";
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  if (name.size() > kMaxCaseName) name.resize(kMaxCaseName);
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "empty" : name;
}

}  // namespace test_support
