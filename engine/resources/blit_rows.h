// The blitter's row kernels: the unturned true-colour draws at full strength without a matte
// (rule K copies every visible pixel, rule A mixes by alpha), plain, SSE2 and AVX2, and the pixel
// mix they share with the blitter's per-pixel rules. Used by image_blitter.cpp only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace blitrows {

inline constexpr std::uint32_t kRedBlue = 0x00FF00FF;
inline constexpr std::uint32_t kOpaque = 0xFF000000u;

// Colour bytes of (src * a + base * (255 - a)) >> 8, two channels at a time; alpha byte 0.
inline std::uint32_t Mix(std::uint32_t src, std::uint32_t base, std::uint32_t a) {
  const std::uint32_t na = 255 - a;
  const std::uint32_t rb = (((src & kRedBlue) * a + (base & kRedBlue) * na) >> 8) & kRedBlue;
  const std::uint32_t g = (((src & 0xFF00u) * a + (base & 0xFF00u) * na) >> 8) & 0xFF00u;
  return rb | g;
}

// A kernel draws a whole rectangle of w x h pixels (strides in pixels), so the choice of code
// costs one call per picture, not one per row.
using RowKernel = void (*)(std::uint32_t* d, std::size_t dStride, const std::uint32_t* s, std::size_t sStride,
                           int w, int h);

struct RowKernels {
  RowKernel keyed;
  RowKernel alpha;
  int level;  // 0 plain, 1 SSE2, 2 AVX2
};

// The best level the processor has; the kernels of a level (cut to plain where there is no x86);
// the kernels in force, the best at start.
int BestVectorLevel();
RowKernels KernelsFor(int level);
RowKernels& Kernels();

}  // namespace blitrows
