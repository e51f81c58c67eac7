// An independent model of the factor computation's arithmetic, for the tests only.
//
// Each extended operation forms its exact result with big integers (a sum, difference or product
// of two binary fractions is exact; a quotient is exact up to a remainder that is kept as a sticky
// bit) and rounds it once to a 64-bit significand, to nearest with ties to even; the six-byte store
// then rounds that to 40 bits, ties away from zero, flushing magnitudes below 2^-128 to zero and
// failing from (2 - 2^-40) x 2^126 on. Nothing here uses the processor's floating-point unit or the
// core's own code, so agreement with the core is evidence, not an echo.
//
//   referenceFactors(10, bytes of 10) -> nine six-byte reals, F/P = 2.59374246011066
//   referenceFactors(0, bytes of 10)  -> failure kZeroDivide (A/P = 1 / 0)
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace reference {

using Bytes = std::array<std::uint8_t, 6>;

// An extended value: (-1)^negative x significand x 2^(exponent - 63), with the significand in
// [2^63, 2^64), or zero when the significand is 0.
struct Extended {
  bool negative = false;
  mpz_class significand;
  long exponent = 0;

  mpq_class exact() const;
};

// The exact rational rounded to a 64-bit significand, to nearest, ties to even.
Extended roundToExtended(const mpq_class& exact);

// The extended operations: exact result, rounded once. Division by zero is the caller's to test.
Extended add(const Extended& a, const Extended& b);
Extended sub(const Extended& a, const Extended& b);
Extended mul(const Extended& a, const Extended& b);
Extended div(const Extended& a, const Extended& b);
Extended fromInt(long v);

// The failures that end a computation, as the core reports them.
enum class Failure { kNone, kZeroDivide, kInvalidOp, kOverflow };
const char* failureName(Failure f);
// The message of the failure, empty for kNone.
const char* failureMessage(Failure f);

// Load from six-byte real, exactly.
Extended load(const Bytes& r);

// Store to six-byte real; nullopt when the magnitude overflows the format.
std::optional<Bytes> store(const Extended& x);

struct Outcome {
  Failure failure = Failure::kNone;
  std::array<Bytes, 9> factors{};  // in display order F/P, P/F, A/P, P/A, A/F, F/A, P/G, A/G, F/G
};

// The factor computation for n periods at the six-byte rate (not zero), step by step.
Outcome referenceFactors(std::int16_t n, const Bytes& rate);

// "81 00 00 00 00 00"
std::string hex(const Bytes& r);

}  // namespace reference
