// Byte builders for the image tests: little-endian records written field by field, so every
// fixture is made in the test and a malformed one shows exactly which field it breaks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "image/dib_image.h"

namespace imagetest {

class Bytes {
 public:
  Bytes& U8(unsigned v) {
    m_data.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
  Bytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Bytes& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
  Bytes& Raw(const std::vector<std::uint8_t>& v) {
    m_data.insert(m_data.end(), v.begin(), v.end());
    return *this;
  }
  Bytes& Raw(std::initializer_list<unsigned> v) {
    for (unsigned b : v) U8(b);
    return *this;
  }
  Bytes& Fill(size_t n, unsigned v) {
    m_data.insert(m_data.end(), n, static_cast<std::uint8_t>(v));
    return *this;
  }
  // Pads with zero bytes to a multiple of `n`, counted from `from`.
  Bytes& Align(size_t n, size_t from = 0) {
    while ((m_data.size() - from) % n != 0) m_data.push_back(0);
    return *this;
  }
  // Overwrites a u32 at `at` (for sizes and offsets known only at the end).
  Bytes& Patch32(size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_data[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return *this;
  }
  size_t Size() const { return m_data.size(); }
  std::vector<std::uint8_t>& Data() { return m_data; }
  const std::vector<std::uint8_t>& Data() const { return m_data; }
  std::uint8_t* Ptr() { return m_data.data(); }
  DWORD Len() const { return static_cast<DWORD>(m_data.size()); }

 private:
  std::vector<std::uint8_t> m_data;
};

// The 40-byte bitmap info header; `size` above 40 is followed by its extra bytes (zeros).
struct InfoHeader {
  std::uint32_t size = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  unsigned planes = 1;
  unsigned bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  std::int32_t xPels = 0;
  std::int32_t yPels = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t colorsImportant = 0;
};

inline void WriteInfoHeader(Bytes& b, const InfoHeader& h) {
  if (h.size == 12) {  // the OS/2 core header
    b.U32(12)
        .U16(static_cast<unsigned>(h.width))
        .U16(static_cast<unsigned>(h.height))
        .U16(h.planes)
        .U16(h.bitCount);
    return;
  }
  b.U32(h.size).I32(h.width).I32(h.height).U16(h.planes).U16(h.bitCount).U32(h.compression).U32(h.imageSize);
  b.I32(h.xPels).I32(h.yPels).U32(h.colorsUsed).U32(h.colorsImportant);
  if (h.size > 40) b.Fill(h.size - 40, 0);
}

// Row stride of a bitmap row: padded to 4 bytes.
inline size_t Stride(int width, int bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

// A BMP file: file header, info header, `extra` (masks), palette (4-byte entries) and pixel data.
// The data offset points right after the palette.
inline Bytes BmpFile(const InfoHeader& h, const std::vector<DibColor>& palette,
                     const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& extra = {},
                     bool corePalette = false) {
  Bytes b;
  b.U8('B').U8('M').U32(0).U16(0).U16(0).U32(0);
  WriteInfoHeader(b, h);
  b.Raw(extra);
  for (const DibColor& c : palette) {
    b.U8(c.blue).U8(c.green).U8(c.red);
    if (!corePalette) b.U8(c.alpha);
  }
  const size_t offset = b.Size();
  b.Raw(pixels);
  b.Patch32(2, static_cast<std::uint32_t>(b.Size()));
  b.Patch32(10, static_cast<std::uint32_t>(offset));
  return b;
}

// An icon directory with one entry per image; offsets are filled in from the images' sizes.
struct IconEntry {
  unsigned width = 0, height = 0, colorCount = 0, planes = 1, bitCount = 0;
  std::vector<std::uint8_t> image;
};

inline Bytes IconFile(const std::vector<IconEntry>& entries, unsigned type = 1) {
  Bytes b;
  b.U16(0).U16(type).U16(static_cast<unsigned>(entries.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (const IconEntry& e : entries) {
    b.U8(e.width).U8(e.height).U8(e.colorCount).U8(0).U16(e.planes).U16(e.bitCount);
    b.U32(static_cast<std::uint32_t>(e.image.size())).U32(offset);
    offset += static_cast<std::uint32_t>(e.image.size());
  }
  for (const IconEntry& e : entries) b.Raw(e.image);
  return b;
}

// A small deterministic random source for property tests.
class Random {
 public:
  explicit Random(std::uint32_t seed) : m_state(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint32_t m_state;
};

// Visual pixel (X, Y), Y from the top, as one comparable word (index or 0xRRGGBB).
inline std::uint32_t VisualPixel(const CDibImage& image, int x, int y) {
  const int row = static_cast<int>(image.GetHeight()) - 1 - y;
  if (image.IsIndexed()) return image.GetPixelIndex(x, row);
  const DibColor c = image.GetPixelColor(x, row, false);
  return (static_cast<std::uint32_t>(c.red) << 16) | (c.green << 8) | c.blue;
}

}  // namespace imagetest

namespace imagetest {

// Bitmap rows, bottom-up, each padded to 4 bytes; value(x, y) with y from the top gives an index
// (1/4/8 bpp), a 16-bit word, 0xRRGGBB (24 bpp) or 0xAARRGGBB (32 bpp).
template <class Value>
std::vector<std::uint8_t> DibRows(int bits, int width, int height, Value value, bool topDown = false) {
  const size_t stride = Stride(width, bits);
  std::vector<std::uint8_t> out(stride * height);
  for (int i = 0; i < height; ++i) {
    const int y = topDown ? i : height - 1 - i;
    std::uint8_t* row = out.data() + stride * i;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = value(x, y);
      switch (bits) {
        case 1:
          row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8));
          break;
        case 4:
          row[x / 2] |= static_cast<std::uint8_t>((v & 15) << ((x % 2) ? 0 : 4));
          break;
        case 8:
          row[x] = static_cast<std::uint8_t>(v);
          break;
        case 16:
          row[2 * x] = static_cast<std::uint8_t>(v);
          row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          break;
        case 24:
        case 32:
          row[(bits / 8) * x] = static_cast<std::uint8_t>(v);
          row[(bits / 8) * x + 1] = static_cast<std::uint8_t>(v >> 8);
          row[(bits / 8) * x + 2] = static_cast<std::uint8_t>(v >> 16);
          if (bits == 32) row[4 * x + 3] = static_cast<std::uint8_t>(v >> 24);
          break;
      }
    }
  }
  return out;
}

// A palette of n distinct colours.
inline std::vector<DibColor> TestPalette(int n) {
  std::vector<DibColor> palette;
  for (int i = 0; i < n; ++i) palette.push_back(MakeDibColor(i * 5 + 1, 255 - i, i * 3 + 7));
  return palette;
}

}  // namespace imagetest
