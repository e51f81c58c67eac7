// The software extended type against the x87 on fuzzed operands: every operation the core uses,
// results and status flags bit for bit.
//
// Input: one byte that picks the operation, then two 80-bit operands (ten bytes each, little
// endian as in memory) and a 32-bit scale; missing bytes are zero.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "tests/soft/x87.h"

namespace {

using calc::SoftExtended;

struct Operands {
  unsigned op = 0;
  SoftExtended a, b;
  int n = 0;
};

Operands read(const std::uint8_t* data, std::size_t size) {
  // Twenty-five bytes are one for the operation, ten for each operand and four for the scale. The
  // zero fill makes short or empty input well defined, and bytes past the twenty-fifth are
  // ignored.
  std::uint8_t raw[25] = {};
  std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
  Operands o;
  o.op = raw[0];
  // The significand comes first, then the sign and exponent. The copies avoid misaligned reads,
  // since the operands start at odd offsets.
  auto operand = [&](const std::uint8_t* p) {
    std::uint64_t m;
    std::uint16_t se;
    std::memcpy(&m, p, 8);
    std::memcpy(&se, p + 8, 2);
    return SoftExtended::fromBits(se, m);
  };
  o.a = operand(raw + 1);
  o.b = operand(raw + 11);
  std::int32_t n;
  std::memcpy(&n, raw + 21, 4);
  // The remainder keeps its sign, so n runs from -39999 to 39999 (-40001 gives -1). That is wider
  // than the format's whole exponent range, so scaling can both overflow and underflow.
  o.n = n % 40000;
  return o;
}

// Compares bit patterns, not values, so that NaN payloads and the sign of zero count too. The soft
// operation has already run as an argument, so its flags can be read here.
void compareResult(const char* what, SoftExtended soft, const x87::Result& hard) {
  const unsigned flags = calc::softFlags();
  if (soft.signExponent() != hard.value.signExponent() ||
      soft.significand() != hard.value.significand() || flags != hard.flags) {
    char detail[160];
    std::snprintf(detail, sizeof detail,
                  "soft %04x:%016llx flags %02x, x87 %04x:%016llx flags %02x", soft.signExponent(),
                  static_cast<unsigned long long>(soft.significand()), flags,
                  hard.value.signExponent(),
                  static_cast<unsigned long long>(hard.value.significand()), hard.flags);
    fuzz::fail(what, detail);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  x87::useDefaultControlWord();
  const Operands o = read(data, size);
  // Cleared before the operation, so that flags from an earlier input cannot enter the comparison.
  calc::setSoftFlags(0);
  switch (o.op % 8) {
    case 0:
      compareResult("add", o.a + o.b, x87::binary(x87::Op::kAdd, o.a, o.b));
      break;
    case 1:
      compareResult("sub", o.a - o.b, x87::binary(x87::Op::kSub, o.a, o.b));
      break;
    case 2:
      compareResult("mul", o.a * o.b, x87::binary(x87::Op::kMul, o.a, o.b));
      break;
    case 3:
      compareResult("div", o.a / o.b, x87::binary(x87::Op::kDiv, o.a, o.b));
      break;
    case 4:
      compareResult("rint", calc::rint(o.a), x87::roundToInteger(o.a));
      break;
    case 5:
      compareResult("scale", calc::ldexp(o.a, o.n), x87::scale(o.a, o.n));
      break;
    // Remainders 6 and 7 land here: 14 gives 6, the quiet compare, and 15 gives 7, the signaling
    // one, which raises invalid for quiet NaNs too.
    default: {
      const bool signaling = o.op % 8 == 7;
      const int soft = SoftExtended::compare(o.a, o.b, signaling);
      const unsigned flags = calc::softFlags();
      unsigned hardFlags = 0;
      const int hard = x87::compare(o.a, o.b, signaling, &hardFlags);
      fuzz::check(soft == hard && flags == hardFlags, signaling ? "fcomi" : "fucomi");
    }
  }
  return 0;
}
