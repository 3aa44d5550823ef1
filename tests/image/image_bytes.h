// Byte builders for the image tests: little-endian records written field by field, so every
// fixture is made in the test and a malformed one shows exactly which field it breaks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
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

// Sets the library's limits for one test and puts the previous ones back.
class ScopedLimits {
 public:
  explicit ScopedLimits(const DibLimits& limits) : m_saved(DibGetLimits()) { DibSetLimits(limits); }
  ~ScopedLimits() { DibSetLimits(m_saved); }
  ScopedLimits(const ScopedLimits&) = delete;
  ScopedLimits& operator=(const ScopedLimits&) = delete;

 private:
  DibLimits m_saved;
};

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

// The palette index or gray level at a visual position (y from the top).
inline int VisualIndex(const CDibImage& image, int x, int y) {
  return image.GetPixelIndex(x, static_cast<int>(image.GetHeight()) - 1 - y);
}

// The colour at a visual position (y from the top) as 0xRRGGBB, read through the colour path even
// for an indexed picture.
inline std::uint32_t VisualRgb(const CDibImage& image, int x, int y) {
  const DibColor c = image.GetPixelColor(x, static_cast<int>(image.GetHeight()) - 1 - y, false);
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

// One icon image: info header (double height), palette, XOR rows and AND rows (value and mask
// as DibRows takes them).
inline std::vector<std::uint8_t> IconImage(int bits, int width, int height,
                                           const std::vector<DibColor>& palette,
                                           const std::function<std::uint32_t(int, int)>& value,
                                           const std::function<std::uint32_t(int, int)>& mask,
                                           bool withMask = true) {
  Bytes b;
  InfoHeader h;
  h.width = width;
  h.height = height * 2;
  h.bitCount = static_cast<unsigned>(bits);
  h.colorsUsed = static_cast<std::uint32_t>(palette.size());
  WriteInfoHeader(b, h);
  for (const DibColor& c : palette) b.U8(c.blue).U8(c.green).U8(c.red).U8(c.alpha);
  b.Raw(DibRows(bits, width, height, value));
  if (withMask) b.Raw(DibRows(1, width, height, mask));
  return b.Data();
}

// A palette of n distinct colours.
inline std::vector<DibColor> TestPalette(int n) {
  std::vector<DibColor> palette;
  for (int i = 0; i < n; ++i) palette.push_back(MakeDibColor(i * 5 + 1, 255 - i, i * 3 + 7));
  return palette;
}

}  // namespace imagetest

namespace imagetest {

// The GIF flavour of LZW: codes least significant bit first, clear code first, growing to 12
// bits. With `clearWhenFull` a clear code restarts a full table; otherwise the encoder goes on
// with the full table (the decoder must then add nothing). Returns the minimum code size byte
// followed by the data sub-blocks and the zero-length block.
inline std::vector<std::uint8_t> LzwEncode(const std::vector<std::uint8_t>& pixels, int minCodeSize,
                                           bool clearWhenFull = true, int* largestCodeSize = nullptr) {
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::vector<std::uint8_t> packed;
  std::uint32_t bitBuffer = 0;
  int bitCount = 0;
  int size = minCodeSize + 1;
  if (largestCodeSize != nullptr) *largestCodeSize = size;
  auto emit = [&](int code) {
    bitBuffer |= static_cast<std::uint32_t>(code) << bitCount;
    bitCount += size;
    while (bitCount >= 8) {
      packed.push_back(static_cast<std::uint8_t>(bitBuffer));
      bitBuffer >>= 8;
      bitCount -= 8;
    }
  };
  std::map<std::pair<int, int>, int> table;
  int next = end + 1;
  auto reset = [&] {
    table.clear();
    next = end + 1;
    size = minCodeSize + 1;
  };
  emit(clear);
  int prefix = -1;
  for (std::uint8_t k : pixels) {
    if (prefix < 0) {
      prefix = k;
      continue;
    }
    auto found = table.find({prefix, k});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    emit(prefix);
    if (next < 4096) {
      table[{prefix, k}] = next++;
      if (next > (1 << size) && size < 12) {
        ++size;
        if (largestCodeSize != nullptr && size > *largestCodeSize) *largestCodeSize = size;
      }
    } else if (clearWhenFull) {
      emit(clear);
      reset();
    }
    prefix = k;
  }
  if (prefix >= 0) emit(prefix);
  emit(end);
  if (bitCount > 0) packed.push_back(static_cast<std::uint8_t>(bitBuffer));

  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(minCodeSize)};
  for (size_t i = 0; i < packed.size(); i += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
               packed.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  out.push_back(0);
  return out;
}

// One GIF frame: its graphic control values, placement, optional local table and pixels (rows
// top to bottom; for an interlaced frame given in the file's row order).
struct GifFrame {
  bool control = false;
  int disposal = 0, delay = 0, transIndex = -1;
  int left = 0, top = 0, width = 1, height = 1;
  bool interlaced = false;
  std::vector<std::uint8_t> localTable;  // 3 bytes an entry, a power of two entries
  std::vector<std::uint8_t> pixels;
  int minCodeSize = 0;             // 0: from the table size
  std::vector<std::uint8_t> data;  // raw data in place of the encoded pixels when set
};

inline int TableCode(size_t entries) {
  int code = 0;
  while ((2u << code) < entries) ++code;
  return code;
}

inline Bytes GifFile(int width, int height, const std::vector<std::uint8_t>& globalTable,
                     const std::vector<GifFrame>& frames,
                     const std::vector<std::uint8_t>& beforeFrames = {}) {
  Bytes b;
  b.Raw({'G', 'I', 'F', '8', '9', 'a'}).U16(static_cast<unsigned>(width)).U16(static_cast<unsigned>(height));
  const size_t globalEntries = globalTable.size() / 3;
  b.U8(globalEntries != 0 ? 0x80 | TableCode(globalEntries) : 0).U8(0).U8(0);
  b.Raw(globalTable);
  b.Raw(beforeFrames);
  for (const GifFrame& f : frames) {
    if (f.control) {
      b.Raw({0x21, 0xF9, 4})
          .U8(((f.disposal & 7) << 2) | (f.transIndex >= 0 ? 1 : 0))
          .U16(static_cast<unsigned>(f.delay));
      b.U8(f.transIndex >= 0 ? static_cast<unsigned>(f.transIndex) : 0).U8(0);
    }
    const size_t localEntries = f.localTable.size() / 3;
    b.U8(0x2C).U16(static_cast<unsigned>(f.left)).U16(static_cast<unsigned>(f.top));
    b.U16(static_cast<unsigned>(f.width)).U16(static_cast<unsigned>(f.height));
    b.U8((localEntries != 0 ? 0x80 | TableCode(localEntries) : 0) | (f.interlaced ? 0x40 : 0));
    b.Raw(f.localTable);
    if (!f.data.empty()) {
      b.Raw(f.data);
    } else {
      const size_t entries = localEntries != 0 ? localEntries : std::max<size_t>(globalEntries, 2);
      const int codeSize = f.minCodeSize != 0 ? f.minCodeSize : std::max(2, TableCode(entries) + 1);
      b.Raw(LzwEncode(f.pixels, codeSize));
    }
  }
  b.U8(0x3B);
  return b;
}

// A colour table of n entries (red = 10 i, green = 255 - i, blue = 3 i).
inline std::vector<std::uint8_t> GifTable(int n) {
  std::vector<std::uint8_t> t;
  for (int i = 0; i < n; ++i) {
    t.push_back(static_cast<std::uint8_t>(10 * i));
    t.push_back(static_cast<std::uint8_t>(255 - i));
    t.push_back(static_cast<std::uint8_t>(3 * i));
  }
  return t;
}

// The 18-byte TGA header.
struct TgaHead {
  unsigned idLength = 0, colorMapType = 0, imageType = 2;
  unsigned mapFirst = 0, mapLength = 0, mapEntrySize = 0;
  unsigned width = 1, height = 1, depth = 24, descriptor = 0;
};

inline Bytes TgaFile(const TgaHead& h, const std::vector<std::uint8_t>& colorMap,
                     const std::vector<std::uint8_t>& data) {
  Bytes b;
  b.U8(h.idLength).U8(h.colorMapType).U8(h.imageType).U16(h.mapFirst).U16(h.mapLength).U8(h.mapEntrySize);
  b.U16(0).U16(0).U16(h.width).U16(h.height).U8(h.depth).U8(h.descriptor);
  b.Fill(h.idLength, 'i');
  b.Raw(colorMap);
  b.Raw(data);
  return b;
}

// A WBMP multi-byte integer.
inline void WbmpInt(Bytes& b, std::uint64_t v) {
  std::vector<std::uint8_t> groups;
  do {
    groups.push_back(static_cast<std::uint8_t>(v & 0x7F));
    v >>= 7;
  } while (v != 0);
  for (size_t i = groups.size(); i-- > 0;) b.U8(groups[i] | (i != 0 ? 0x80 : 0));
}

}  // namespace imagetest
