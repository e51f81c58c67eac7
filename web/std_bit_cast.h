// std::bit_cast for the WebAssembly build: the C++ library of Debian's Emscripten (3.1.6) lacks it,
// and its compiler's builtin is the same operation, usable in constant expressions too. The web
// preset includes this ahead of every source; it does nothing where the library has its own.
#pragma once

#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
