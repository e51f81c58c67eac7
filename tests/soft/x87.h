// The x87's own operations on 80-bit operands, one instruction each, with the status flags that the
// instruction raised: the reference that the software extended type is held to on x86.
#pragma once

#include <cstdint>
#include <cstring>

#include "calc/soft_extended.h"

namespace x87 {

using calc::SoftExtended;

struct Result {
  SoftExtended value;
  unsigned flags;  // the status word's six exception bits
};

inline long double toHardware(SoftExtended x) {
  long double v = 0;
  std::memcpy(&v, &x, 10);
  return v;
}

inline SoftExtended fromHardware(long double v) {
  std::uint64_t m;
  std::uint16_t se;
  std::memcpy(&m, &v, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);
  return SoftExtended::fromBits(se, m);
}

// The default control word: 64-bit significand, round to nearest, every exception masked.
inline void useDefaultControlWord() { asm volatile("fninit"); }

enum class Op { kAdd, kSub, kMul, kDiv };

// One instruction "OP %st(1), %st" between a clear of the flags and a store of the status word,
// which it returns; made by a macro because the instruction is part of the asm text.
#define X87_ST_ST1(name)                                                                          \
  inline std::uint16_t name(long double& x, long double y) {                                      \
    std::uint16_t sw;                                                                             \
    asm volatile("fnclex\n\t" #name " %%st(1), %%st\n\tfnstsw %1" : "+t"(x), "=am"(sw) : "u"(y)); \
    return sw;                                                                                    \
  }
X87_ST_ST1(fadd)
X87_ST_ST1(fsub)
X87_ST_ST1(fmul)
X87_ST_ST1(fdiv)
#undef X87_ST_ST1

// An 80-bit load raises nothing, so the flags are the operation's alone.
inline Result binary(Op op, SoftExtended a, SoftExtended b) {
  static constexpr std::uint16_t (*kInstruction[])(long double&, long double) = {fadd, fsub, fmul,
                                                                                 fdiv};
  long double x = toHardware(a);
  const std::uint16_t sw = kInstruction[static_cast<int>(op)](x, toHardware(b));
  return {fromHardware(x), sw & 0x3Fu};
}

// FCOMI (signalling) or FUCOMI (quiet): one of SoftExtended's compare results, and the flags.
inline int compare(SoftExtended a, SoftExtended b, bool signaling, unsigned* flags) {
  const long double x = toHardware(a);
  const long double y = toHardware(b);
  std::uint16_t sw;
  bool zf, pf, cf;
  if (signaling) {
    asm volatile("fnclex\n\tfcomi %%st(1), %%st\n\tfnstsw %0"
                 : "=am"(sw), "=@ccz"(zf), "=@ccp"(pf), "=@ccc"(cf)
                 : "t"(x), "u"(y));
  } else {
    asm volatile("fnclex\n\tfucomi %%st(1), %%st\n\tfnstsw %0"
                 : "=am"(sw), "=@ccz"(zf), "=@ccp"(pf), "=@ccc"(cf)
                 : "t"(x), "u"(y));
  }
  *flags = sw & 0x3Fu;
  if (pf) return SoftExtended::kUnordered;
  if (zf) return SoftExtended::kEqual;
  return cf ? SoftExtended::kLess : SoftExtended::kGreater;
}

// FRNDINT.
inline Result roundToInteger(SoftExtended a) {
  long double x = toHardware(a);
  std::uint16_t sw;
  asm volatile("fnclex\n\tfrndint\n\tfnstsw %1" : "+t"(x), "=am"(sw));
  return {fromHardware(x), sw & 0x3Fu};
}

// FSCALE by an integer.
inline Result scale(SoftExtended a, int n) {
  long double x = toHardware(a);
  const long double y = n;
  std::uint16_t sw;
  asm volatile("fnclex\n\tfscale\n\tfnstsw %1" : "+t"(x), "=am"(sw) : "u"(y));
  return {fromHardware(x), sw & 0x3Fu};
}

}  // namespace x87
