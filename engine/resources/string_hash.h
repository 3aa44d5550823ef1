// The three string hashes that key the engine's resources. Each runs over the bytes of a
// zero-terminated text; the empty text gives the start value. Bytes of 0x80 and above (GBK) count
// as negative in RSHash and JSHash and as 128-255 in Hash31, so ids of Chinese names stay the
// same on every system.
#pragma once

#include "platform/base/types.h"

namespace hashdetail {
// A byte as the signed 8-bit value it was on the system the ids were first made on, carried into
// unsigned arithmetic (so -1 adds 0xFFFFFFFF, modulo 2^32).
constexpr UINT SignedByte(char c) { return static_cast<UINT>(static_cast<int>(static_cast<signed char>(c))); }
}  // namespace hashdetail

// h = h * a + c with a = 63689 growing by * 378551; the result masked to 31 bits.
constexpr UINT RSHash(const char* text) {
  UINT h = 0, a = 63689;
  for (const char* p = text; p && *p; ++p) {
    h = h * a + hashdetail::SignedByte(*p);
    a *= 378551;
  }
  return h & 0x7FFFFFFF;
}

// h = 1315423911; h ^= (h << 5) + (h >> 2) + c; the result masked to 31 bits.
constexpr UINT JSHash(const char* text) {
  UINT h = 1315423911;
  for (const char* p = text; p && *p; ++p) h ^= (h << 5) + (h >> 2) + hashdetail::SignedByte(*p);
  return h & 0x7FFFFFFF;
}

// h = h * 31 + c over unsigned bytes; all 32 bits.
constexpr UINT Hash31(const char* text) {
  UINT h = 0;
  for (const char* p = text; p && *p; ++p) h = h * 31 + static_cast<unsigned char>(*p);
  return h;
}
