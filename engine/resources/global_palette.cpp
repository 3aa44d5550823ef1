/*
 * Fills a palette from memory or from file bytes, and finds the entry nearest to a colour by
 * scanning the entries below the count that either way of filling sets.
 */
#include "engine/resources/global_palette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/byte_reader.h"

void GlobalPalette::Set(const BYTE* rgb, UINT colourCount, const char* paletteName) {
  std::memset(name, 0, sizeof name);
  if (paletteName) std::strncpy(name, paletteName, GLOBAL_PALETTE_NAME_SIZE);
  count = std::min(colourCount, GLOBAL_PALETTE_MAX_COLOURS);
  // With null rgb the count above has still changed while the old colours stay; entries past the
  // count keep theirs too.
  if (rgb) std::memcpy(colours, rgb, std::size_t{count} * 3);
}

int GlobalPalette::LoadFromBytes(const BYTE* bytes, std::size_t size) {
  platform::ByteReader in(bytes, size);
  char fileName[GLOBAL_PALETTE_NAME_SIZE];
  in.Bytes(fileName, sizeof fileName);
  const UINT fileCount = std::min<UINT>(in.U16(), GLOBAL_PALETTE_MAX_COLOURS);
  const auto rgb = in.Take(std::size_t{fileCount} * 3);
  // Tested before any member is written, so a failed read leaves the old palette whole.
  if (!bytes || in.Failed()) return -1;
  std::memset(name, 0, sizeof name);
  std::memcpy(name, fileName, sizeof fileName);
  count = fileCount;
  std::memset(colours, 0, sizeof colours);
  std::memcpy(colours, rgb.data(), rgb.size());
  return 0;
}

UINT GlobalPalette::NearestIndex(COLORREF colour) const {
  return NearestIndexRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

UINT GlobalPalette::NearestIndexRgb(int red, int green, int blue) const {
  red &= 0xFF, green &= 0xFF, blue &= 0xFF;
  auto cube = [](int d) { return std::abs(d * d * d); };  // at most 255^3: no overflow
  UINT best = 0;
  int bestDistance = 1000000;
  for (UINT i = 0; i < count; ++i) {
    const BYTE* c = colours + 3 * i;
    const int distance = cube(red - c[0]) + cube(green - c[1]) + cube(blue - c[2]);
    if (distance == 0) return i;
    // Strictly less, so ties keep the lower entry: one channel off by 99 gives 970299 and beats
    // the starting bound, off by 100 gives 1000000 and does not.
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}
