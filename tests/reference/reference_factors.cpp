// The independent model of the factor computation: every operation formed exactly with big
// integers and rounded once, as the header says.
#include "tests/reference/reference_factors.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <stdexcept>

namespace reference {
namespace {

mpz_class shifted(const mpz_class& v, unsigned long bits) {
  mpz_class r;
  mpz_mul_2exp(r.get_mpz_t(), v.get_mpz_t(), bits);
  return r;
}

// 2^k as an exact rational, for any sign of k.
mpq_class pow2(long k) {
  if (k >= 0) return mpq_class(shifted(1, static_cast<unsigned long>(k)));
  return mpq_class(mpz_class(1), shifted(1, static_cast<unsigned long>(-k)));
}

// The value magnitude x 2^e (plus something below one unit of 2^e when sticky), with the given
// sign, rounded to 64 bits. A sticky magnitude must have at least 66 bits, so that the rounding
// bit lies inside it.
Extended roundScaled(bool negative, const mpz_class& magnitude, long e, bool sticky) {
  Extended r;
  if (magnitude == 0) return r;
  const long bits = static_cast<long>(mpz_sizeinbase(magnitude.get_mpz_t(), 2));
  r.negative = negative;
  r.exponent = e + bits - 1;
  if (bits <= 64) {
    r.significand = shifted(magnitude, static_cast<unsigned long>(64 - bits));
  } else {
    const unsigned long cut = static_cast<unsigned long>(bits - 64);
    mpz_class keep;
    mpz_fdiv_q_2exp(keep.get_mpz_t(), magnitude.get_mpz_t(), cut);
    const bool half = mpz_tstbit(magnitude.get_mpz_t(), cut - 1);
    const bool below = sticky || mpz_scan1(magnitude.get_mpz_t(), 0) < cut - 1;
    if (half && (below || mpz_odd_p(keep.get_mpz_t()))) keep += 1;
    if (mpz_sizeinbase(keep.get_mpz_t(), 2) > 64) {  // rounded up to the next binade's 1.0
      keep >>= 1;
      ++r.exponent;
    }
    r.significand = keep;
  }
  // The core's operands are six-byte reals or N, so no extended result can leave the normal range;
  // a result outside it would mean the model no longer describes the core.
  if (r.exponent < -16382 || r.exponent > 16383) {
    throw std::logic_error("extended result outside the normal range");
  }
  return r;
}

bool isZero(const Extended& x) { return x.significand == 0; }

// x as a signed integer times 2^(lowest - 63), for lowest <= x.exponent.
mpz_class aligned(const Extended& x, long lowest) {
  mpz_class m = shifted(x.significand, static_cast<unsigned long>(x.exponent - lowest));
  return x.negative ? mpz_class(-m) : m;
}

Extended addSigned(const Extended& a, const Extended& b, bool negateB) {
  Extended nb = b;
  if (negateB) nb.negative = !nb.negative;
  if (isZero(a)) return nb;
  if (isZero(nb)) return a;
  const long lowest = std::min(a.exponent, nb.exponent);
  const mpz_class sum = aligned(a, lowest) + aligned(nb, lowest);
  return roundScaled(sum < 0, abs(sum), lowest - 63, false);
}

// A failing step ends the computation; the failure is carried out by this exception.
struct Stop {
  Failure failure;
};

Extended checkedDiv(const Extended& a, const Extended& b) {
  if (isZero(b)) throw Stop{isZero(a) ? Failure::kInvalidOp : Failure::kZeroDivide};
  return div(a, b);
}

// The store of an extended value, as the computation keeps it.
Bytes st(const Extended& x) {
  auto r = store(x);
  if (!r) throw Stop{Failure::kOverflow};
  return *r;
}

}  // namespace

mpq_class Extended::exact() const {
  if (significand == 0) return 0;
  mpq_class v = mpq_class(significand) * pow2(exponent - 63);
  return negative ? mpq_class(-v) : v;
}

Extended roundToExtended(const mpq_class& exact) {
  if (exact == 0) return {};
  const mpq_class a = abs(exact);
  // sizeinbase gives a within (2^(p-1), 2^(p+1)); one comparison fixes the binade.
  long p = static_cast<long>(mpz_sizeinbase(a.get_num_mpz_t(), 2)) -
           static_cast<long>(mpz_sizeinbase(a.get_den_mpz_t(), 2));
  if (a < pow2(p)) --p;
  // 2^65 <= a x 2^(65 - p) < 2^66: 66 bits before the point, the rest sticky.
  const mpq_class scaled = a * pow2(65 - p);
  const mpz_class q = scaled.get_num() / scaled.get_den();
  return roundScaled(exact < 0, q, p - 65, mpq_class(q) != scaled);
}

Extended add(const Extended& a, const Extended& b) { return addSigned(a, b, false); }
Extended sub(const Extended& a, const Extended& b) { return addSigned(a, b, true); }

Extended mul(const Extended& a, const Extended& b) {
  if (isZero(a) || isZero(b)) return {};
  return roundScaled(a.negative != b.negative, a.significand * b.significand,
                     a.exponent + b.exponent - 126, false);
}

Extended div(const Extended& a, const Extended& b) {
  if (isZero(b)) throw std::invalid_argument("division by zero");
  if (isZero(a)) return {};
  // Both significands have 64 bits, so a quotient of a x 2^67 has 67 or 68 bits.
  mpz_class q, rest;
  mpz_tdiv_qr(q.get_mpz_t(), rest.get_mpz_t(), shifted(a.significand, 67).get_mpz_t(),
              b.significand.get_mpz_t());
  return roundScaled(a.negative != b.negative, q, a.exponent - b.exponent - 67, rest != 0);
}

Extended fromInt(long v) { return roundToExtended(mpq_class(v)); }

namespace {
struct FailureText {
  const char* name;
  const char* message;
};

// Indexed by Failure: the name the tests print and the message the core raises.
constexpr std::array<FailureText, 4> kFailureTexts{{
    {"results", ""},
    {"EZeroDivide", "Floating point division by zero"},
    {"EInvalidOp", "Invalid floating point operation"},
    {"EOverflow", "Floating point overflow"},
}};
}  // namespace

const char* failureName(Failure f) { return kFailureTexts.at(static_cast<std::size_t>(f)).name; }

const char* failureMessage(Failure f) {
  return kFailureTexts.at(static_cast<std::size_t>(f)).message;
}

Extended load(const Bytes& r) {
  Extended x;
  if (r[0] == 0) return x;
  std::uint64_t fraction = r[5] & 0x7F;
  for (int k = 4; k >= 1; --k) fraction = fraction << 8 | r[k];
  // The hidden one, the 39 fraction bits, then 24 zero bits.
  x.significand = static_cast<unsigned long>((fraction | std::uint64_t{1} << 39) << 24);
  x.exponent = static_cast<long>(r[0]) - 129;
  x.negative = (r[5] & 0x80) != 0;
  return x;
}

std::optional<Bytes> store(const Extended& x) {
  Bytes out{};
  if (x.significand == 0) return out;
  long e = x.exponent + 129;  // the binade 2^exponent has exponent byte exponent + 129
  if (e <= 0) return out;     // below 2^-128, tested before rounding
  static_assert(sizeof(unsigned long) == 8);
  const std::uint64_t m = x.significand.get_ui();
  // Upper 40 of the 64 significand bits, plus one when the 41st is set.
  std::uint64_t top = (m >> 24) + ((m >> 23) & 1);
  if (top >> 40) {
    top >>= 1;
    ++e;
  }
  if (e >= 256) return std::nullopt;
  out[0] = static_cast<std::uint8_t>(e);
  for (int k = 1; k <= 5; ++k) out[k] = static_cast<std::uint8_t>(top >> (8 * (k - 1)));
  out[5] = static_cast<std::uint8_t>((out[5] & 0x7F) | (x.negative ? 0x80 : 0));
  return out;
}

Outcome referenceFactors(std::int16_t n, const Bytes& rate) {
  Outcome out;
  try {
    const Extended I = load(rate);
    const Extended N = fromInt(n);
    const Extended one = fromInt(1);
    const Extended hundred = fromInt(100);

    const Extended R = load(st(add(checkedDiv(I, hundred), one)));
    Extended FP = one;
    Extended PF = one;
    for (long k = 1; k <= n; ++k) {
      FP = load(st(mul(R, FP)));
      PF = load(st(checkedDiv(PF, R)));
    }
    const Extended i = load(st(checkedDiv(I, hundred)));

    const Bytes PA = st(checkedDiv(sub(FP, one), mul(FP, i)));
    const Bytes AP = st(checkedDiv(one, load(PA)));
    const Bytes FA = st(checkedDiv(sub(FP, one), i));
    const Bytes AF = st(checkedDiv(i, sub(FP, one)));
    const Bytes AG = st(checkedDiv(sub(sub(FP, mul(i, N)), one), sub(mul(FP, i), i)));
    const Bytes PG = st(checkedDiv(sub(sub(FP, mul(i, N)), one), mul(FP, mul(i, i))));
    const Bytes FG = st(sub(checkedDiv(sub(FP, one), mul(i, i)), checkedDiv(N, i)));

    out.factors = {st(FP), st(PF), AP, PA, AF, FA, PG, AG, FG};
  } catch (const Stop& s) {
    out.failure = s.failure;
    out.factors = {};
  }
  return out;
}

std::string hex(const Bytes& r) {
  std::string s;
  char buf[4];
  for (auto b : r) {
    std::snprintf(buf, sizeof buf, "%02x ", b);
    s += buf;
  }
  s.pop_back();
  return s;
}

}  // namespace reference
