#include "net/base/zfk_crc32.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "net/base/cpu_features.h"

namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;

#if defined(__x86_64__)

#define QUBO_CLMUL __attribute__((target("pclmul,sse4.1")))

QUBO_CLMUL inline __m128i Load(const unsigned char* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// x times the two halves of k, added to the next block: one 128-bit step of the fold.
QUBO_CLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// Carry-less folding of the reflected CRC-32 (the method of Gopal et al., "Fast CRC computation
// for generic polynomials using PCLMULQDQ"). The constants are x^k mod P for the fold distances
// 4x128+32 / 4x128-32 (k1, k2), 128+32 / 128-32 (k3, k4), 64 (k5), and the Barrett pair
// (P and floor(x^64 / P)), all bit-reflected. `crc` is the running, not complemented, value;
// len is a multiple of 16 and at least 64.
// The fold from four lanes x1..x4 (the 64 bytes before p, crc already added) on: len is a multiple
// of 16.
QUBO_CLMUL inline std::uint32_t FoldLanes(__m128i x1, __m128i x2, __m128i x3, __m128i x4,
                                          const unsigned char* p, std::size_t len) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
  while (len >= 64) {
    x1 = Fold(x1, k1k2, Load(p));
    x2 = Fold(x2, k1k2, Load(p + 16));
    x3 = Fold(x3, k1k2, Load(p + 32));
    x4 = Fold(x4, k1k2, Load(p + 48));
    p += 64;
    len -= 64;
  }
  // Four lanes into one, then the remaining 16-byte blocks.
  x1 = Fold(x1, k3k4, x2);
  x1 = Fold(x1, k3k4, x3);
  x1 = Fold(x1, k3k4, x4);
  while (len >= 16) {
    x1 = Fold(x1, k3k4, Load(p));
    p += 16;
    len -= 16;
  }
  // 128 bits to 64.
  __m128i t = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
  // 64 bits to 32.
  t = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, mask32);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5k0, 0x00), t);
  // Barrett reduction to the 32-bit remainder.
  t = _mm_and_si128(x1, mask32);
  t = _mm_clmulepi64_si128(t, poly, 0x10);
  t = _mm_and_si128(t, mask32);
  t = _mm_clmulepi64_si128(t, poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

QUBO_CLMUL std::uint32_t FoldPclmul(const unsigned char* p, std::size_t len, std::uint32_t crc) {
  const __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  return FoldLanes(x1, Load(p + 16), Load(p + 32), Load(p + 48), p + 64, len - 64);
}

#define QUBO_VCLMUL __attribute__((target("pclmul,sse4.1,avx512f,vpclmulqdq")))

QUBO_VCLMUL inline __m512i FoldWide(__m512i x, __m512i k, __m512i next) {
  const __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
  const __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
  return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);  // lo ^ hi ^ next
}

// The same fold on processors with VPCLMULQDQ and AVX-512: four 512-bit registers take 256 bytes a
// step (fold distance 4x512 bits; constants x^(2048+32) and x^(2048-32) mod P, reflected), then
// fold into one (distance 512, the 128-bit loop's own constants), whose four 128-bit lanes are the
// four lanes above. len is a multiple of 16 and at least 256.
QUBO_VCLMUL std::uint32_t FoldVpclmul(const unsigned char* p, std::size_t len, std::uint32_t crc) {
  const __m512i k256 = _mm512_set_epi64(0x01322d1430, 0x011542778a, 0x01322d1430, 0x011542778a, 0x01322d1430,
                                        0x011542778a, 0x01322d1430, 0x011542778a);
  const __m512i k64 = _mm512_set_epi64(0x01c6e41596, 0x0154442bd4, 0x01c6e41596, 0x0154442bd4, 0x01c6e41596,
                                       0x0154442bd4, 0x01c6e41596, 0x0154442bd4);
  __m512i z1 = _mm512_xor_si512(_mm512_loadu_si512(p),
                                _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m512i z2 = _mm512_loadu_si512(p + 64);
  __m512i z3 = _mm512_loadu_si512(p + 128);
  __m512i z4 = _mm512_loadu_si512(p + 192);
  p += 256;
  len -= 256;
  while (len >= 256) {
    z1 = FoldWide(z1, k256, _mm512_loadu_si512(p));
    z2 = FoldWide(z2, k256, _mm512_loadu_si512(p + 64));
    z3 = FoldWide(z3, k256, _mm512_loadu_si512(p + 128));
    z4 = FoldWide(z4, k256, _mm512_loadu_si512(p + 192));
    p += 256;
    len -= 256;
  }
  z1 = FoldWide(z1, k64, z2);
  z1 = FoldWide(z1, k64, z3);
  z1 = FoldWide(z1, k64, z4);
  alignas(64) unsigned char lanes[64];
  _mm512_store_si512(lanes, z1);
  return FoldLanes(Load(lanes), Load(lanes + 16), Load(lanes + 32), Load(lanes + 48), p, len);
}

bool HasPclmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

bool HasVpclmul() {
  static const bool has =
      HasPclmul() && __builtin_cpu_supports("avx512f") && CpuHasExtendedFeature(CPU_FEATURE_VPCLMULQDQ);
  return has;
}

#endif

}  // namespace

CZfkCrc32::CZfkCrc32() {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = Reflect(i, 8) << 24;
    for (int k = 0; k < 8; ++k) v = (v << 1) ^ ((v & 0x80000000u) ? kPolynomial : 0);
    m_table[0][i] = Reflect(v, 32);
  }
  for (int t = 1; t < 8; ++t) {
    for (int i = 0; i < 256; ++i) {
      const std::uint32_t prev = m_table[t - 1][i];
      m_table[t][i] = m_table[0][prev & 0xFF] ^ (prev >> 8);
    }
  }
}

std::uint32_t CZfkCrc32::Reflect(std::uint32_t value, int bits) {
  if (bits + 1 < 2) return 0;
  bits = bits > 32 ? 32 : bits;  // a 32-bit value has no more bits to turn round
  std::uint32_t out = 0;
  for (int i = 0; i < bits; ++i) {
    if (value & (1u << i)) out |= 1u << (bits - 1 - i);
  }
  return out;
}

void CZfkCrc32::Update(const void* data, std::size_t n, std::uint32_t& crc) const {
  auto p = static_cast<const unsigned char*>(data);
  std::uint32_t c = crc;
#if defined(__x86_64__)
  if (n >= 64 && HasPclmul()) {
    const std::size_t bulk = n & ~static_cast<std::size_t>(15);
    c = bulk >= 256 && HasVpclmul() ? FoldVpclmul(p, bulk, c) : FoldPclmul(p, bulk, c);
    p += bulk;
    n -= bulk;
  }
#endif
  while (n >= 8) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= c;  // little-endian load: the first byte is the low byte
    c = m_table[7][lo & 0xFF] ^ m_table[6][(lo >> 8) & 0xFF] ^ m_table[5][(lo >> 16) & 0xFF] ^
        m_table[4][lo >> 24] ^ m_table[3][hi & 0xFF] ^ m_table[2][(hi >> 8) & 0xFF] ^
        m_table[1][(hi >> 16) & 0xFF] ^ m_table[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  if (n >= 4) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    w ^= c;
    c = m_table[3][w & 0xFF] ^ m_table[2][(w >> 8) & 0xFF] ^ m_table[1][(w >> 16) & 0xFF] ^
        m_table[0][w >> 24];
    p += 4;
    n -= 4;
  }
  while (n--) c = m_table[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  crc = c;
}

std::uint32_t CZfkCrc32::Compute(const void* data, std::size_t n) const {
  if (!data || n == 0) return 0;
  std::uint32_t crc = 0xFFFFFFFFu;
  Update(data, n, crc);
  return ~crc;
}
