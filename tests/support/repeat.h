// The long texts of the test suites: a piece written again and again, as a paste that fills a
// control or a parse window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace test_support {

// `piece` `times` times over: repeat("ab", 3) -> "ababab".
inline std::string repeat(std::string_view piece, std::size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (std::size_t k = 0; k < times; ++k) s.append(piece);
  return s;
}

}  // namespace test_support
