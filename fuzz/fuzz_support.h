// What every fuzz target shares: reading its input as fields, the decimal separators it tries,
// and the floating-point state that a call must leave as it found it.
#pragma once

#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/errors.h"
#include "calc/extended.h"

// Each target is one translation unit that includes this header once: the start-up that the
// programs run before any input is read.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  calc::initFloatingPoint();
  calc::premakeOutOfMemory();
  return 0;
}

namespace fuzz {

// An invariant did not hold: say which, with the text involved, and stop as a finding.
[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant broken: %s\n  [%.*s]\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

inline void check(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

// The input, taken from the front.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // Up to maxBytes bytes, ending before the first NUL (which is dropped).
  std::string_view field(std::size_t maxBytes) {
    std::size_t end = rest_.find('\0');
    const bool sawNul = end != std::string_view::npos && end <= maxBytes;
    if (!sawNul) end = std::min(maxBytes, rest_.size());
    const std::string_view f = rest_.substr(0, end);
    rest_.remove_prefix(end + (sawNul ? 1 : 0));
    return f;
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

// A decimal separator is one UTF-8 character of the user's locale: the usual ones, a character
// that the number syntax uses for something else, and multi-byte ones.
inline std::string_view separator(std::uint8_t pick) {
  static constexpr std::string_view kSeparators[] = {".",
                                                     ",",
                                                     "'",
                                                     "e",
                                                     "-",
                                                     "+",
                                                     " ",
                                                     "0",
                                                     "\xC2\xB7",
                                                     "\xD9\xAB",
                                                     "\xE2\x80\xA4",
                                                     "\xF0\x9F\x98\x80"};
  return kSeparators[pick % std::size(kSeparators)];
}

// The parts of the floating-point environment a caller can observe: the x87 control word, its
// exception flags and stack top, and the SSE control and flags.
struct FpState {
  std::uint16_t control;
  std::uint16_t status;  // flags and stack top only; condition codes move with every comparison
  std::uint32_t mxcsr;

  static FpState now() {
    FpState s{};
    std::uint16_t sw;
    asm volatile("fnstcw %0" : "=m"(s.control));
    asm volatile("fnstsw %0" : "=m"(sw));
    asm volatile("stmxcsr %0" : "=m"(s.mxcsr));
    s.status = sw & 0x383F;
    return s;
  }
  friend bool operator==(const FpState&, const FpState&) = default;
};

// Raises a selection of the sticky exception flags, so that a call that clears them instead of
// restoring them is seen.
inline void raiseFlags(std::uint8_t pick) {
  std::feclearexcept(FE_ALL_EXCEPT);
  int flags = 0;
  if (pick & 1) flags |= FE_INEXACT;
  if (pick & 2) flags |= FE_OVERFLOW;
  if (pick & 4) flags |= FE_UNDERFLOW;
  if (pick & 8) flags |= FE_DIVBYZERO;
  if (pick & 16) flags |= FE_INVALID;
  std::feraiseexcept(flags);
}

// Runs a call and checks that the floating-point state afterwards is the one before, whether it
// returned or threw. Code that must not report restores every flag; code whose arithmetic runs in
// the caller's environment (the factor computation) may add the inexact flag and the
// denormal-operand flag, which a compiler raises when it loads an exact constant such as 2^-128
// from a narrower format in its constant pool.
enum class Inexact { kKept, kMayBeRaised };
inline constexpr std::uint16_t kHarmlessX87 = 0x20 | 0x02;
inline constexpr std::uint32_t kHarmlessSse = 0x20 | 0x02;

template <class F>
void keepsFpState(std::uint8_t flags, Inexact inexact, F&& call) {
  raiseFlags(flags);
  const FpState before = FpState::now();
  auto same = [&] {
    FpState after = FpState::now();
    if (inexact == Inexact::kMayBeRaised) {
      after.status = static_cast<std::uint16_t>((after.status & ~kHarmlessX87) |
                                                (before.status & kHarmlessX87));
      after.mxcsr = (after.mxcsr & ~kHarmlessSse) | (before.mxcsr & kHarmlessSse);
    }
    return after == before;
  };
  auto describe = [&] {
    const FpState after = FpState::now();
    char text[160];
    std::snprintf(text, sizeof text,
                  "before: control %04x status %04x mxcsr %08x; after: control %04x status %04x "
                  "mxcsr %08x",
                  before.control, before.status, before.mxcsr, after.control, after.status,
                  after.mxcsr);
    return std::string(text);
  };
  try {
    call();
  } catch (...) {
    if (!same()) fail("floating-point state changed by a call that threw", describe());
    std::feclearexcept(FE_ALL_EXCEPT);
    throw;
  }
  if (!same()) fail("floating-point state changed by a call", describe());
  std::feclearexcept(FE_ALL_EXCEPT);
}

// The expected message of a failed parse: the pattern with the text as passed in, cut to a short
// string.
inline std::string quoted(std::string_view before, std::string_view text, std::string_view after) {
  std::string m(before);
  m.append(text).append(after);
  return m;
}

}  // namespace fuzz
