// The 80 bits of an extended value as hex text, so that results compare exactly, the sign of zero
// included, and a failure prints the bits.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "calc/extended.h"

namespace calc {

inline std::string bitsOf(Extended v) {
  unsigned char raw[10];
  std::memcpy(raw, &v, sizeof raw);
  std::string s;
  char buf[3];
  for (int k = 9; k >= 0; --k) {
    std::snprintf(buf, sizeof buf, "%02x", raw[k]);
    s += buf;
  }
  return s;
}

}  // namespace calc
