// A named palette that indexed pictures may borrow instead of carrying their own, loaded from a
// small file of its own (resource type ".quad"): a 32-byte zero-padded name, a u16 colour count
// and count entries of red, green, blue. The nearest-colour search serves the colour keys of
// indexed pictures.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

inline constexpr std::size_t GLOBAL_PALETTE_NAME_SIZE = 32;
inline constexpr UINT GLOBAL_PALETTE_MAX_COLOURS = 256;

struct GlobalPalette {
  // Zero-terminated; one byte more than the file's field so a name that fills it still ends.
  char name[GLOBAL_PALETTE_NAME_SIZE + 1] = {};
  BYTE colours[GLOBAL_PALETTE_MAX_COLOURS * 3] = {};
  UINT count = 0;

  // Copies the name (at most 32 bytes), then min(count, 256) colours, and keeps that count.
  void Set(const BYTE* rgb, UINT colourCount, const char* paletteName);
  // Reads the file layout above: 0, or -1 (and the palette unchanged) when the bytes are null or
  // shorter than the header and the colours they announce. A count above 256 reads 256 colours.
  int LoadFromBytes(const BYTE* bytes, std::size_t size);
  const BYTE* GetColours() const { return colours; }
  // NearestIndexRgb of a 0x00BBGGRR colour.
  UINT NearestIndex(COLORREF colour) const;
  // The entry nearest to (red, green, blue), each taken as its low 8 bits, by the sum of the
  // absolute cubes of the channel differences. An exact match answers at once. The search starts
  // from a bound of 1000000: a colour farther than that from every entry (or an empty palette)
  // answers entry 0, which callers have always received for such keys.
  UINT NearestIndexRgb(int red, int green, int blue) const;
};
