/*
 * Keeps palettes as plain entry lists and counts, through selectedIn, how many DCs hold each one.
 */
#include "platform/gdi/gdi_palette.h"

#include "platform/gdi/gdi_dc.h"

HPALETTE CreatePalette(const LOGPALETTE* table) {
  if (!table || table->palPalEntry.empty() || table->palPalEntry.size() > 256) return nullptr;
  auto* palette = new GdiPalette;
  palette->entries = table->palPalEntry;
  return palette;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  if (!dc || !palette) return nullptr;
  HPALETTE previous = dc->palette;
  // The old count drops before the new one rises, so selecting the same palette again leaves it
  // unchanged.
  if (previous) --previous->selectedIn;
  ++palette->selectedIn;
  dc->palette = palette;
  return previous;
}

UINT RealizePalette(HDC dc) { return dc && dc->palette ? static_cast<UINT>(dc->palette->entries.size()) : 0; }

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
  if (!palette) return 0;
  const UINT size = static_cast<UINT>(palette->entries.size());
  if (!out) return size;
  if (start >= size) return 0;
  // With 10 entries, start 8 and count 5 copy 2.
  const UINT n = count < size - start ? count : size - start;
  for (UINT i = 0; i < n; ++i) out[i] = palette->entries[start + i];
  return n;
}
