#include "engine/resources/blit_rows.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace blitrows {

namespace {

// --- Row kernels of the two commonest draws ----------------------------------------------------
//
// Unturned true-colour pictures at full strength without a matte: rule K (copy every visible
// pixel) and rule A (mix by alpha). Plain, SSE2 (4 pixels at a time) and AVX2 (8 at a time)
// versions give exactly the results of the blitter's per-pixel rules; the best the processor has
// is used.

[[gnu::always_inline]] inline void RowKeyedScalar(std::uint32_t* d, const std::uint32_t* s, int n) {
  for (int x = 0; x < n; ++x)
    if (s[x] >> 24) d[x] = s[x];
}

[[gnu::always_inline]] inline void RowAlphaScalar(std::uint32_t* d, const std::uint32_t* s, int n) {
  for (int x = 0; x < n; ++x) {
    const std::uint32_t p = s[x], a = p >> 24;
    if (a == 0) continue;
    const std::uint32_t da = d[x] >> 24;
    d[x] = da == 0 ? p : Mix(p, d[x], a) | (std::max(da, a) << 24);
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define QUBO_BLIT_X86 1

[[gnu::always_inline]] inline void RowKeyedSse2(std::uint32_t* d, const std::uint32_t* s, int n) {
  int x = 0;
  const __m128i zero = _mm_setzero_si128(), alphaMask = _mm_set1_epi32(static_cast<int>(kOpaque));
  for (; x + 4 <= n; x += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(sv, alphaMask), zero);
    const int mask = _mm_movemask_epi8(clear);
    if (mask == 0xFFFF) continue;  // nothing visible
    __m128i* dp = reinterpret_cast<__m128i*>(d + x);
    if (mask == 0) {
      _mm_storeu_si128(dp, sv);
      continue;
    }
    const __m128i dv = _mm_loadu_si128(dp);
    _mm_storeu_si128(dp, _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, sv)));
  }
  RowKeyedScalar(d + x, s + x, n - x);
}

[[gnu::always_inline]] inline void RowAlphaSse2(std::uint32_t* d, const std::uint32_t* s, int n) {
  int x = 0;
  const __m128i zero = _mm_setzero_si128(), alphaMask = _mm_set1_epi32(static_cast<int>(kOpaque));
  const __m128i c255 = _mm_set1_epi16(255), ones = _mm_set1_epi32(0x00010101);
  for (; x + 4 <= n; x += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    const __m128i sa = _mm_and_si128(sv, alphaMask);
    const __m128i srcClear = _mm_cmpeq_epi32(sa, zero);
    if (_mm_movemask_epi8(srcClear) == 0xFFFF) continue;
    __m128i* dp = reinterpret_cast<__m128i*>(d + x);
    const __m128i dv = _mm_loadu_si128(dp);
    const __m128i da = _mm_and_si128(dv, alphaMask);
    const __m128i dstClear = _mm_cmpeq_epi32(da, zero);
    __m128i mixed;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, alphaMask)) == 0xFFFF) {
      // All four opaque: (c * 255) >> 8 is c - 1 for every colour byte above 0, alpha 255.
      mixed = _mm_or_si128(_mm_subs_epu8(sv, ones), alphaMask);
    } else {
      // (src * a + dst * (255 - a)) >> 8 in 16-bit lanes; the sum never exceeds 255 * 255.
      const __m128i sLo = _mm_unpacklo_epi8(sv, zero), sHi = _mm_unpackhi_epi8(sv, zero);
      const __m128i dLo = _mm_unpacklo_epi8(dv, zero), dHi = _mm_unpackhi_epi8(dv, zero);
      const __m128i aLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF);
      const __m128i aHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF);
      const __m128i mLo = _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(sLo, aLo), _mm_mullo_epi16(dLo, _mm_sub_epi16(c255, aLo))), 8);
      const __m128i mHi = _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(sHi, aHi), _mm_mullo_epi16(dHi, _mm_sub_epi16(c255, aHi))), 8);
      mixed = _mm_or_si128(_mm_andnot_si128(alphaMask, _mm_packus_epi16(mLo, mHi)), _mm_max_epu8(da, sa));
    }
    __m128i r = _mm_or_si128(_mm_and_si128(dstClear, sv), _mm_andnot_si128(dstClear, mixed));
    r = _mm_or_si128(_mm_and_si128(srcClear, dv), _mm_andnot_si128(srcClear, r));
    _mm_storeu_si128(dp, r);
  }
  RowAlphaScalar(d + x, s + x, n - x);
}

// Groups of 8 without a branch per pixel: a group with nothing visible leaves the target
// untouched; any other stores its visible pixels under a mask. Adding 0x7F to the alpha byte with
// saturation sets its top bit exactly when the alpha is not 0. (Storing whole groups that are all
// visible, or mixing through a load of the target, measured slower: the extra branch is
// mispredicted at the edges of the picture, and the target's loads wait for memory.) All the
// groups are read before any is stored: a read that follows a masked store to an address at the
// same place in its 4 KiB page waits until that store has reached the cache, so reading group by
// group between the stores made the draw up to twice as slow wherever the picture's rows and the
// target's fell on such places (which depends on where both lie in memory).
template <int Groups>
[[gnu::always_inline]] [[gnu::target("avx2")]] inline void GroupsKeyedAvx2(std::uint32_t* d,
                                                                           const std::uint32_t* s) {
  const __m256i toTopBit = _mm256_set1_epi32(0x7F000000), topBits = _mm256_set1_epi32(INT32_MIN);
  __m256i sv[Groups];
  for (int k = 0; k < Groups; ++k) sv[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 8 * k));
  for (int k = 0; k < Groups; ++k) {
    const __m256i visible = _mm256_adds_epu8(sv[k], toTopBit);
    if (!_mm256_testz_si256(visible, topBits))
      _mm256_maskstore_epi32(reinterpret_cast<int*>(d + 8 * k), visible, sv[k]);
  }
}

[[gnu::always_inline]] [[gnu::target("avx2")]] inline void RowAlphaAvx2(std::uint32_t* d,
                                                                        const std::uint32_t* s, int n) {
  int x = 0;
  const __m256i zero = _mm256_setzero_si256(), alphaMask = _mm256_set1_epi32(static_cast<int>(kOpaque));
  const __m256i c255 = _mm256_set1_epi16(255), ones = _mm256_set1_epi32(0x00010101);
  for (; x + 8 <= n; x += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
    const __m256i sa = _mm256_and_si256(sv, alphaMask);
    const __m256i srcClear = _mm256_cmpeq_epi32(sa, zero);
    if (static_cast<unsigned>(_mm256_movemask_epi8(srcClear)) == 0xFFFFFFFFu) continue;
    __m256i* dp = reinterpret_cast<__m256i*>(d + x);
    const __m256i dv = _mm256_loadu_si256(dp);
    const __m256i da = _mm256_and_si256(dv, alphaMask);
    const __m256i dstClear = _mm256_cmpeq_epi32(da, zero);
    __m256i mixed;
    if (static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alphaMask))) == 0xFFFFFFFFu) {
      mixed = _mm256_or_si256(_mm256_subs_epu8(sv, ones), alphaMask);
    } else {
      const __m256i sLo = _mm256_unpacklo_epi8(sv, zero), sHi = _mm256_unpackhi_epi8(sv, zero);
      const __m256i dLo = _mm256_unpacklo_epi8(dv, zero), dHi = _mm256_unpackhi_epi8(dv, zero);
      const __m256i aLo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sLo, 0xFF), 0xFF);
      const __m256i aHi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sHi, 0xFF), 0xFF);
      const __m256i mLo =
          _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(sLo, aLo),
                                             _mm256_mullo_epi16(dLo, _mm256_sub_epi16(c255, aLo))),
                            8);
      const __m256i mHi =
          _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(sHi, aHi),
                                             _mm256_mullo_epi16(dHi, _mm256_sub_epi16(c255, aHi))),
                            8);
      mixed = _mm256_or_si256(_mm256_andnot_si256(alphaMask, _mm256_packus_epi16(mLo, mHi)),
                              _mm256_max_epu8(da, sa));
    }
    const __m256i r = _mm256_blendv_epi8(mixed, sv, dstClear);
    _mm256_storeu_si256(dp, _mm256_blendv_epi8(r, dv, srcClear));
  }
  RowAlphaSse2(d + x, s + x, n - x);
}
#endif

#define QUBO_RECT_KERNEL(name, row, ...)                                                                    \
  __VA_ARGS__ void name(std::uint32_t* d, std::size_t dStride, const std::uint32_t* s, std::size_t sStride, \
                        int w, int h) {                                                                     \
    for (int y = 0; y < h; ++y, d += dStride, s += sStride) row(d, s, w);                                   \
  }
QUBO_RECT_KERNEL(RectKeyedScalar, RowKeyedScalar)
QUBO_RECT_KERNEL(RectAlphaScalar, RowAlphaScalar)
#if defined(QUBO_BLIT_X86)
QUBO_RECT_KERNEL(RectKeyedSse2, RowKeyedSse2)
QUBO_RECT_KERNEL(RectAlphaSse2, RowAlphaSse2)
// A row is drawn 64 pixels at a time, then a group at a time; its last group may overlap the one
// before (it stores the same pixels again). Every count and stride stays in a register: one read
// back from the stack after a row's masked stores can wait for them as the source's reads did.
// Rows narrower than a group are the SSE2 kernel's.
[[gnu::target("avx2")]] void RectKeyedAvx2(std::uint32_t* d, std::size_t dStride, const std::uint32_t* s,
                                           std::size_t sStride, int w, int h) {
  if (w < 8) return RectKeyedSse2(d, dStride, s, sStride, w, h);
  const int chunks = w / 64, groups = w % 64 / 8;
  const std::size_t last = static_cast<std::size_t>(w) - 8;
  const bool tail = w % 8 != 0;
  for (; h > 0; --h, d += dStride, s += sStride) {
    std::uint32_t* dd = d;
    const std::uint32_t* ss = s;
    for (int c = chunks; c > 0; --c, dd += 64, ss += 64) GroupsKeyedAvx2<8>(dd, ss);
    for (int g = groups; g > 0; --g, dd += 8, ss += 8) GroupsKeyedAvx2<1>(dd, ss);
    if (tail) GroupsKeyedAvx2<1>(d + last, s + last);
  }
}
QUBO_RECT_KERNEL(RectAlphaAvx2, RowAlphaAvx2, [[gnu::target("avx2")]])
#endif
#undef QUBO_RECT_KERNEL

}  // namespace

int BestVectorLevel() {
#if defined(QUBO_BLIT_X86)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? 2 : 1;
#else
  return 0;
#endif
}

RowKernels KernelsFor(int level) {
#if defined(QUBO_BLIT_X86)
  if (level >= 2) return RowKernels{RectKeyedAvx2, RectAlphaAvx2, 2};
  if (level == 1) return RowKernels{RectKeyedSse2, RectAlphaSse2, 1};
#endif
  return RowKernels{RectKeyedScalar, RectAlphaScalar, 0};
}

RowKernels& Kernels() {
  static RowKernels kernels = KernelsFor(BestVectorLevel());
  return kernels;
}

}  // namespace blitrows
