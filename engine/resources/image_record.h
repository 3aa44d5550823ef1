// The engine's one in-memory picture: a size, one pixel buffer with all frames of an animation
// stacked top to bottom, a colour key, an optional palette and optional per-frame values. The
// blitters draw from it; entities, controls and the screen address one frame through an
// ImageFrameRef.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

// Picture flags (the same bits as in the .pps header).
inline constexpr UINT IMGF_TRANSPARENT = 0x01;     // the colour key is in force
inline constexpr UINT IMGF_GLOBAL_PALETTE = 0x02;  // indexed; the palette is a named global palette
inline constexpr UINT IMGF_OWN_PALETTE = 0x04;     // indexed with its own palette
inline constexpr UINT IMGF_ALPHA = 0x08;           // every pixel carries an alpha byte
inline constexpr UINT IMGF_FRAME_VALUES = 0x10;    // the frame values array exists
inline constexpr UINT IMGF_TRAILER = 0x20;         // a .pps trailer word was read

// The transparent colour a picture starts with: magenta, 0x00BBGGRR.
inline constexpr UINT IMAGE_DEFAULT_COLOR_KEY = 0xFF00FF;
// An indexed colour key that matches no index.
inline constexpr UINT IMAGE_NO_KEY_INDEX = 256;

// Pixel layout, fixed by the flags:
// - indexed (IMGF_GLOBAL_PALETTE or IMGF_OWN_PALETTE): 1 byte per pixel (palette index), with
//   IMGF_ALPHA 2 bytes (index, alpha);
// - true colour: 4 bytes per pixel, blue, green, red, alpha (255 opaque, 0 transparent).
// Frame i occupies rows i*height to i*height+height-1; rows run top to bottom without padding.
//
// The buffers are made with new[] (AllocImagePixels and friends) and freed by FreeImageRecord:
// pixels and frameValues always, the palette only with IMGF_OWN_PALETTE (a global palette is
// borrowed). A record whose buffers belong to someone else (a test's vector) is simply never
// passed to FreeImageRecord.
struct ImageRecord {
  UINT id = 0;  // resource id of the picture
  WORD width = 0;
  WORD height = 0;  // rows of one frame
  BYTE* pixels = nullptr;
  UINT pixelBytes = 0;
  // True colour: the transparent colour 0x00BBGGRR; indexed: the transparent palette index, or a
  // value above 255 for none.
  UINT colorKey = 0;
  WORD frameCount = 0;
  UINT flags = 0;
  BYTE* palette = nullptr;  // entries of red, green, blue
  WORD paletteCount = 0;
  UINT* frameValues = nullptr;  // one per frame with IMGF_FRAME_VALUES (ms, or the .pps frame value)
  WORD trailerHigh = 0;
  WORD trailerLow = 0;
};

// The six-word address of one frame: {resource id, x 0, y = (frame mod count) * height, width,
// height, the picture's pixel buffer}.
struct ImageFrameRef {
  UINT id = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  BYTE* pixels = nullptr;
};

inline bool ImageIsIndexed(const ImageRecord& image) {
  return (image.flags & (IMGF_GLOBAL_PALETTE | IMGF_OWN_PALETTE)) != 0;
}

// Bytes of one pixel: 4 for true colour, 2 for indexed with alpha, 1 for indexed.
inline UINT ImageBytesPerPixel(const ImageRecord& image) {
  if (!ImageIsIndexed(image)) return 4;
  return (image.flags & IMGF_ALPHA) ? 2 : 1;
}

// Frame `frame` of the picture; a frame number beyond the count wraps around. A record without
// frames counts as one frame, so the wrap never divides by zero.
ImageFrameRef GetImageFrameRef(const ImageRecord& image, UINT frame);

// The first byte of frame `frame` (wrapped as above), or null when the buffer is too small to
// hold that frame.
const BYTE* GetImageFramePixels(const ImageRecord& image, UINT frame);

// Buffers for FreeImageRecord to free: zero-filled, null when size is 0 or no memory is left.
BYTE* AllocImageBytes(std::size_t size);
UINT* AllocImageFrameValues(std::size_t count);

// Frees the frame values, the palette when IMGF_OWN_PALETTE and the pixels, then zeroes the whole
// record. A borrowed global palette is left alone.
void FreeImageRecord(ImageRecord* image);
