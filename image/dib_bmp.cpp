#include "image/dib_bmp.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr WORD kBitmapType = 0x4D42;  // "BM"

// Moves the stream `count` bytes on; a distance the stream cannot seek lands at its end, where
// every further read comes up empty.
void Skip(CDibFile* file, std::uint64_t count) {
  if (count == 0) return;
  if (count > INT32_MAX || !file->Seek(static_cast<std::int32_t>(count), 1)) file->Seek(0, 2);
}

// Seeks to start + offset, both from the file; an unreachable place counts as the end.
void SeekTo(CDibFile* file, std::int64_t start, std::uint64_t offset) {
  const std::uint64_t target = static_cast<std::uint64_t>(start) + offset;
  if (target > INT32_MAX || !file->Seek(static_cast<std::int32_t>(target), 0)) file->Seek(0, 2);
}

// Bytes between the stream's position and its end.
std::uint64_t BytesLeft(CDibFile* file) {
  const std::int64_t left = static_cast<std::int64_t>(file->Size()) - file->Tell();
  return left > 0 ? static_cast<std::uint64_t>(left) : 0;
}

int CountBits(DWORD mask) {
  int n = 0;
  for (int i = 0; i < 16; ++i) n += (mask >> i) & 1;
  return n;
}

// v shifted right by `shift` (left for a negative one), 0 once everything is shifted out.
DWORD ShiftRight(DWORD v, int shift) {
  if (shift >= 32 || shift <= -32) return 0;
  return shift >= 0 ? v >> shift : v << -shift;
}

int MaskByte(DWORD mask) {
  int n = 0;
  for (int shift : {8, 16, 24}) n += (mask >> shift) != 0 ? 1 : 0;
  return n;
}

}  // namespace

// Turns 16 or 32-bit pixels into the picture's 24-bit rows. Works from the last row and pixel
// backwards, so the 16-bit rows may lie at the start of the picture's own pixel area.
void CDibImage::ExpandBitFields(const BYTE* source, DWORD redMask, DWORD greenMask, DWORD blueMask,
                                BYTE bits) {
  if (m_dib == nullptr || source == nullptr) return;
  const std::int32_t width = m_head.width, height = m_head.height;
  if (bits == 16) {
    // Assumes blue in the low bits, then green, then red, as in the 5-5-5 and 5-6-5 layouts.
    const int nr = CountBits(redMask), ng = CountBits(greenMask), nb = CountBits(blueMask);
    const size_t sourceStride = static_cast<size_t>((width + 1) / 2) * 4;
    for (std::int32_t row = height - 1; row >= 0; --row) {
      const BYTE* from = source + static_cast<size_t>(row) * sourceStride;
      BYTE* to = m_bits + static_cast<size_t>(row) * m_info.effWidth;
      for (std::int32_t x = width - 1; x >= 0; --x) {
        const DWORD w = DibGet16(from + 2 * x);
        const BYTE blue = static_cast<BYTE>(ShiftRight(w & blueMask, nr - 8));
        const BYTE green = static_cast<BYTE>(ShiftRight(w & greenMask, nr + ng - 8));
        const BYTE red = static_cast<BYTE>(ShiftRight(w & redMask, nr + ng + nb - 8));
        to[3 * x] = blue;
        to[3 * x + 1] = green;
        to[3 * x + 2] = red;
      }
    }
  } else if (bits == 32) {
    const int rb = MaskByte(redMask), gb = MaskByte(greenMask), bb = MaskByte(blueMask);
    for (std::int32_t row = height - 1; row >= 0; --row) {
      const BYTE* from = source + static_cast<size_t>(row) * width * 4;
      BYTE* to = m_bits + static_cast<size_t>(row) * m_info.effWidth;
      for (std::int32_t x = width - 1; x >= 0; --x) {
        const BYTE* p = from + 4 * x;
        const BYTE blue = p[bb], green = p[gb], red = p[rb];
        to[3 * x] = blue;
        to[3 * x + 1] = green;
        to[3 * x + 2] = red;
      }
    }
  }
}

// ---- BMP ----

bool CDibImageBMP::ReadInfoHeader(CDibFile* file, DibHeader& header) {
  if (file == nullptr) return false;
  BYTE bytes[DIB_HEADER_SIZE] = {};
  const DWORD got = file->Read(bytes, 1, DIB_HEADER_SIZE);
  if (got < 4) return false;
  header = DibHeader{};
  ReadDibHeader(bytes, header);
  HeaderToHost(header);
  if (header.size == 12) {
    if (got < 12) return false;
    // The core header: 16-bit width, height, planes and bit count.
    DibHeader core;
    core.size = 12;
    core.width = DibGet16(bytes + 4);
    core.height = DibGet16(bytes + 6);
    core.planes = DibGet16(bytes + 8);
    core.bitCount = DibGet16(bytes + 10);
    header = core;
    file->Seek(-static_cast<std::int32_t>(got - 12), 1);  // the file had only 12 header bytes
  } else {
    if (got < DIB_HEADER_SIZE || header.size < DIB_HEADER_SIZE) return false;
    if (header.size == 64) {
      Skip(file, 24);
    } else if (header.size > DIB_HEADER_SIZE) {
      // The image size must cover the rows; the product of two file values is made in 128 bits.
      const __int128 stride = (static_cast<__int128>(header.bitCount) * header.width + 31) / 32 * 4;
      if (static_cast<__int128>(header.imageSize) < stride * header.height || header.planes != 1 ||
          header.colorsUsed != 0) {
        return false;
      }
      // Bit-field masks follow the first 40 bytes of the longer headers: they are left for the
      // mask read when the compression says bit fields.
      if (header.compression == 0) Skip(file, header.size - DIB_HEADER_SIZE);
    }
  }
  if (header.imageSize == 0) {
    const std::uint64_t stride =
        ((static_cast<std::int64_t>(header.bitCount) * header.width + 31) / 8) & ~3ll;
    // Kept for the header's sake only (the picture's own size is used to read): wraps harmlessly.
    header.imageSize = static_cast<DWORD>(
        stride * static_cast<std::uint64_t>(header.height < 0 ? -static_cast<std::int64_t>(header.height)
                                                              : header.height));
  }
  if (header.colorsUsed == 0 && header.bitCount <= 8) header.colorsUsed = 1u << header.bitCount;
  return true;
}

bool CDibImageBMP::Decode(CDibFile* file) {
  if (file == nullptr) return false;
  return RunDecoder(DIBIMAGE_FORMAT_BMP, [&] { return DecodeBody(file); });
}

bool CDibImageBMP::DecodeBody(CDibFile* file) {
  const std::int32_t start = file->Tell();
  BYTE fileHeader[14];
  if (file->Read(fileHeader, 14, 1) == 0) throw "Not a BMP";
  std::uint64_t dataOffset = DibGet32(fileHeader + 10);
  if (DibGet16(fileHeader) != kBitmapType) {
    // A bare bitmap: info header, palette and pixels without a file header.
    file->Seek(start, 0);
    dataOffset = 0;
  }
  DibHeader header;
  if (!ReadInfoHeader(file, header)) throw "Error reading BMP info";
  // Absolute values in 64 bits: a height of INT_MIN has no positive twin in 32 bits.
  const std::int64_t signedHeight = header.height;
  const bool topDown = signedHeight < 0;
  const std::int64_t height = topDown ? -signedHeight : signedHeight;
  if (height > INT32_MAX) throw "Error reading BMP info";
  // A negative width has no meaning: it is refused as a zero one.
  const std::uint64_t headerWidth = header.width > 0 ? static_cast<std::uint64_t>(header.width) : 0;
  if (!CheckSize(headerWidth, static_cast<std::uint64_t>(height))) throw "";

  if (m_info.stopWord == -1) {
    if (!SetSizeOnly(headerWidth, static_cast<std::uint64_t>(height), DIBIMAGE_FORMAT_BMP)) throw "";
    return true;
  }
  if (Create(static_cast<DWORD>(header.width), static_cast<DWORD>(height), header.bitCount,
             DIBIMAGE_FORMAT_BMP) == nullptr) {
    throw "";
  }
  SetXDpi(static_cast<std::int32_t>(std::floor(header.xPelsPerMeter * 0.0254 + 0.5)));
  SetYDpi(static_cast<std::int32_t>(std::floor(header.yPelsPerMeter * 0.0254 + 0.5)));
  if (m_info.stopWord != 0) throw "Cancelled";

  if (GetNumColors() != 0) {
    // The file's count of entries; only as many as the picture has are kept, the rest skipped.
    const std::uint64_t fileColors =
        header.colorsUsed != 0 ? header.colorsUsed : (1ull << (header.bitCount & 31));
    const DWORD entrySize = header.size == 12 ? 3 : 4;
    const DWORD kept = static_cast<DWORD>(std::min<std::uint64_t>(fileColors, GetNumColors()));
    BYTE entries[256 * 4] = {};
    file->Read(entries, entrySize, kept);
    DibColor palette[256];
    for (DWORD i = 0; i < kept; ++i) {
      const BYTE* e = entries + i * entrySize;
      palette[i] = DibColor{e[0], e[1], e[2], 0};
    }
    SetPaletteQuads(palette, kept);
    Skip(file, (fileColors - kept) * entrySize);
  }
  if (m_info.stopWord != 0) throw "Cancelled";

  const std::int32_t width = m_head.width;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
  auto seekData = [&] {
    if (dataOffset != 0) SeekTo(file, start, dataOffset);
  };
  // Short pixel data is refused rather than shown as a partly filled picture (see README).
  auto readExactly = [&](BYTE* to, std::uint64_t size) {
    if (size != 0 && file->Read(to, static_cast<DWORD>(size), 1) != 1) throw "Error reading BMP data";
  };

  switch (header.bitCount) {
    case 32: {
      DWORD masks[3] = {0xFF0000, 0xFF00, 0xFF};
      if (header.compression == 3) {
        BYTE bytes[12];
        if (file->Read(bytes, 12, 1) != 1) throw "Error reading BMP info";
        for (int i = 0; i < 3; ++i) masks[i] = DibGet32(bytes + 4 * i);
      }
      seekData();
      if (header.compression != 0 && header.compression != 3) throw "unknown compression";
      // The file must hold the pixels before their work buffer is made.
      if (pixels * 4 > BytesLeft(file)) throw "Error reading BMP data";
      std::unique_ptr<BYTE[]> work(new (std::nothrow) BYTE[static_cast<size_t>(pixels * 4)]);
      if (!work) throw "can't allocate memory";
      readExactly(work.get(), pixels * 4);
      if (header.compression == 0) {
        if (!AlphaCreate()) throw "can't allocate memory";
        bool anyAlpha = false;
        BYTE* mask = AlphaMask();
        for (std::uint64_t i = 0; i < pixels; ++i) {
          mask[i] = work[i * 4 + 3];
          anyAlpha |= mask[i] != 0;
        }
        if (!anyAlpha) AlphaInvert();  // the fourth byte left empty: opaque
      }
      ExpandBitFields(work.get(), masks[0], masks[1], masks[2], 32);
      break;
    }
    case 24:
      seekData();
      if (header.compression != 0) throw "unknown compression";
      readExactly(m_bits, m_head.imageSize);
      break;
    case 16: {
      DWORD masks[3] = {0x7C00, 0x3E0, 0x1F};
      if (header.compression == 3) {
        BYTE bytes[12];
        if (file->Read(bytes, 12, 1) != 1) throw "Error reading BMP info";
        for (int i = 0; i < 3; ++i) masks[i] = DibGet32(bytes + 4 * i);
      }
      seekData();
      readExactly(m_bits, static_cast<std::uint64_t>((width + 1) / 2) * 4 * height);
      ExpandBitFields(m_bits, masks[0], masks[1], masks[2], 16);
      break;
    }
    case 1:
    case 4:
    case 8:
      seekData();
      switch (header.compression) {
        // Exactly the picture's rows: the header's image size may claim more than the block.
        case 0:
          readExactly(m_bits, m_head.imageSize);
          break;
        case 1:
          DecodeRle(file, false);
          break;
        case 2:
          DecodeRle(file, true);
          break;
        default:
          throw "compression type not supported";
      }
      break;
    default:
      break;  // no pixel data for other bit counts; the rows stay zeroed
  }
  if (topDown) Flip(false, true);
  return true;
}

void CDibImageBMP::DecodeRle(CDibFile* file, bool fourBit) {
  const std::int32_t width = m_head.width, height = m_head.height;
  std::int64_t row = 0;
  std::int64_t x = 0;  // pixel position in the row
  auto put = [&](BYTE value) {
    if (row < height && x >= 0 && x < width)
      PutPixelIndexAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(row), value);
    ++x;
  };
  BYTE data[256];
  for (;;) {
    const std::int32_t n = file->GetC();
    if (n < 0) return;
    if (n > 0) {
      const std::int32_t value = file->GetC();
      if (value < 0) return;
      if (fourBit) {
        for (std::int32_t i = 0; i < n && x < width; ++i)
          put(static_cast<BYTE>((i & 1) ? value & 15 : value >> 4));
      } else {
        for (std::int32_t i = 0; i < n && x < width; ++i) put(static_cast<BYTE>(value));
      }
      continue;
    }
    const std::int32_t escape = file->GetC();
    if (escape < 0 || escape == 1) return;
    if (escape == 0) {
      ++row;
      x = 0;
    } else if (escape == 2) {
      const std::int32_t dx = file->GetC();
      const std::int32_t dy = file->GetC();
      if (dx < 0 || dy < 0) return;
      row += dy;
      x += fourBit ? (dx / 2) * 2 : dx;  // whole bytes of the row
    } else {
      const std::int32_t bytes = fourBit ? (escape + 1) / 2 : escape;
      const std::int32_t padded = bytes + (bytes & 1);
      const DWORD got = file->Read(data, 1, static_cast<DWORD>(padded));
      const std::int32_t pixels = fourBit ? std::min<std::int32_t>(escape, static_cast<std::int32_t>(got) * 2)
                                          : std::min<std::int32_t>(escape, static_cast<std::int32_t>(got));
      for (std::int32_t i = 0; i < pixels; ++i) {
        put(fourBit ? static_cast<BYTE>((i & 1) ? data[i / 2] & 15 : data[i / 2] >> 4) : data[i]);
      }
      if (got < static_cast<DWORD>(padded)) return;
    }
    if (row >= height) return;  // nothing more can be written
  }
}

// ---- ICO ----

bool CDibImageICO::Decode(CDibFile* file) {
  if (file == nullptr) return false;
  return RunDecoder(DIBIMAGE_FORMAT_ICO, [&] { return DecodeBody(file); });
}

bool CDibImageICO::DecodeBody(CDibFile* file) {
  const std::int32_t start = file->Tell();
  const std::int32_t frame = m_info.currentFrame;
  BYTE head[6];
  if (file->Read(head, 6, 1) != 1) return false;
  const WORD type = DibGet16(head + 2);
  if (DibGet16(head) != 0 || (type != 1 && type != 2)) return false;
  const WORD count = DibGet16(head + 4);
  m_info.frameCount = count;
  std::vector<BYTE> entries(static_cast<size_t>(count) * 16);
  if (count != 0 && file->Read(entries.data(), 16, count) != count) throw "Error reading ICO directory";
  if (frame < 0 || frame >= count) return false;
  const BYTE* entry = entries.data() + static_cast<size_t>(frame) * 16;
  const DWORD entryWidth = entry[0], entryHeight = entry[1];
  const DWORD imageOffset = DibGet32(entry + 12);

  if (entryWidth == 0 && entryHeight == 0) {
    // A PNG image in the entry, decoded through the dispatcher.
    SeekTo(file, start, imageOffset);
    CDibImage png;
    if (m_info.stopWord == -1) png.SetStopFlag(-1);
    if (!png.Decode(file, DIBIMAGE_FORMAT_PNG)) {
      SetLastErrorText(png.LastErrorText()[0] != 0 ? png.LastErrorText() : "Error reading ICO image");
      throw "";
    }
    TakeOver(&png, true);
    m_info.frameCount = count;
    SetType(DIBIMAGE_FORMAT_ICO);
    return true;
  }
  if (m_info.stopWord == -1) {
    if (!SetSizeOnly(entryWidth, entryHeight, DIBIMAGE_FORMAT_ICO)) throw "";
    return true;
  }
  SeekTo(file, start, imageOffset);

  BYTE headerBytes[DIB_HEADER_SIZE];
  if (file->Read(headerBytes, DIB_HEADER_SIZE, 1) != 1) throw "Error reading ICO image";
  DibHeader header;
  ReadDibHeader(headerBytes, header);
  HeaderToHost(header);
  const DWORD bits = header.bitCount;
  // The size comes from the directory entry, the bit count from the header.
  if (Create(entryWidth, entryHeight, bits, DIBIMAGE_FORMAT_ICO) == nullptr) throw "";

  // Palette: at most 256 entries kept, the rest skipped.
  const std::uint64_t fileColors = header.colorsUsed != 0 ? header.colorsUsed : GetNumColors();
  const DWORD kept = static_cast<DWORD>(std::min<std::uint64_t>(fileColors, 256));
  if (kept != 0) {
    BYTE bytes[256 * 4];
    if (file->Read(bytes, 4, kept) != kept) throw "Error reading ICO palette";
    DibColor palette[256];
    for (DWORD i = 0; i < kept; ++i)
      palette[i] = DibColor{bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
    SetPaletteQuads(palette, kept);
  }
  Skip(file, (fileColors - kept) * 4);

  const std::int32_t width = m_head.width, height = m_head.height;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
  bool hadAlpha = false;
  if (bits > 24) {
    std::vector<BYTE> work(static_cast<size_t>(pixels * 4));
    if (file->Read(work.data(), static_cast<DWORD>(work.size()), 1) != 1) throw "Error reading ICO image";
    if (!AlphaCreate()) throw "can't allocate memory";
    for (std::int32_t row = 0; row < height; ++row) {
      BYTE* to = RowAddress(row);
      const BYTE* from = work.data() + static_cast<size_t>(row) * width * 4;
      for (std::int32_t x = 0; x < width; ++x) {
        std::memcpy(to + 3 * x, from + 4 * x, 3);
        AlphaMask()[static_cast<size_t>(row) * width + x] = from[4 * x + 3];
      }
    }
    hadAlpha = true;
  } else if (file->Read(m_bits, m_head.imageSize, 1) != 1) {
    // Exactly the picture's rows, whatever the header's image size says; short data is refused
    // rather than shown half filled (see README).
    throw "Error reading ICO image";
  }

  // The AND mask: 1 bpp rows, bottom-up, 1 = transparent.
  const size_t maskStride = (static_cast<size_t>(width) + 31) / 32 * 4;
  std::vector<BYTE> mask(maskStride * height);
  if (file->Read(mask.data(), static_cast<DWORD>(mask.size()), 1) != 1)
    return true;  // the picture as it stands
  auto masked = [&](std::int32_t x, std::int32_t row) {
    return (mask[static_cast<size_t>(row) * maskStride + x / 8] >> (7 - (x & 7))) & 1;
  };
  bool allSet = true;
  for (std::int32_t row = 0; row < height && allSet; ++row)
    for (std::int32_t x = 0; x < width && allSet; ++x) allSet = masked(x, row) != 0;
  if (allSet) {
    // An inverted icon: every pixel under the mask.
    SetTransIndex(0);
    Invert();
    return true;
  }

  bool alphaNeeded = hadAlpha;
  if (!AlphaCreate()) throw "can't allocate memory";
  for (std::int32_t row = 0; row < height; ++row)
    for (std::int32_t x = 0; x < width; ++x)
      if (masked(x, row)) {
        AlphaSet(x, row, 0);
        alphaNeeded = true;
      }
  if (!alphaNeeded) AlphaDelete();

  // One colour under the whole mask becomes the transparent colour, unless the icon carries an
  // alpha channel of its own, which would be lost.
  if (!hadAlpha) {
    bool first = true, allEqual = true;
    DibColor color;
    BYTE index = 0;
    for (std::int32_t row = 0; row < height && allEqual; ++row) {
      for (std::int32_t x = 0; x < width && allEqual; ++x) {
        if (!masked(x, row)) continue;
        const DibColor c = GetPixelColor(x, row, false);
        if (first) {
          color = c;
          index = GetPixelIndex(x, row);
          first = false;
        } else if (!(c == color)) {
          allEqual = false;
        }
      }
    }
    if (!first && allEqual) {
      SetTransColor(color);
      SetTransIndex(index);
      AlphaDelete();
    }
  }
  if (bits > 8) return true;

  // Indexed: the highest palette index no pixel uses takes the masked pixels.
  bool used[256] = {};
  for (std::int32_t row = 0; row < height; ++row)
    for (std::int32_t x = 0; x < width; ++x) used[PixelIndexAt(x, row)] = true;
  std::int32_t freeIndex = -1;
  for (std::int32_t i = static_cast<std::int32_t>(GetNumColors()) - 1; i >= 0; --i) {
    if (!used[i]) {
      freeIndex = i;
      break;
    }
  }
  if (freeIndex < 0) return true;
  bool painted = false;
  for (std::int32_t row = 0; row < height; ++row)
    for (std::int32_t x = 0; x < width; ++x)
      if (masked(x, row)) {
        PutPixelIndexAt(x, row, static_cast<BYTE>(freeIndex));
        painted = true;
      }
  if (painted) SetTransIndex(freeIndex);
  AlphaDelete();
  return true;
}
