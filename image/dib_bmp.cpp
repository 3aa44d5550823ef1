#include "image/dib_bmp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/byte_reader.h"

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

// One channel of a packed pixel: its mask's bits (lowest to highest set bit) widened to 8 bits
// by repeating them, so a full channel of any width is 255 and an empty one 0.
struct Channel {
  int shift = 0;
  int width = 0;
  explicit Channel(DWORD mask) {
    if (mask == 0) return;
    while (((mask >> shift) & 1) == 0) ++shift;
    int top = 31;
    while (((mask >> top) & 1) == 0) --top;
    width = top - shift + 1;
  }
  BYTE Of(DWORD pixel) const {
    if (width == 0) return 0;
    const DWORD v = static_cast<DWORD>((static_cast<std::uint64_t>(pixel) >> shift) & ((1ull << width) - 1));
    if (width >= 8) return static_cast<BYTE>(v >> (width - 8));
    DWORD out = 0;
    int have = 0;
    while (have < 8) {
      out = (out << width) | v;
      have += width;
    }
    return static_cast<BYTE>(out >> (have - 8));
  }
};

}  // namespace

// Turns 16 or 32-bit pixels into the picture's 24-bit rows, each channel where its mask says
// (any contiguous layout), and with an alpha mask into the picture's alpha mask. Works from the
// last row and pixel backwards, so the 16-bit rows may lie at the start of the picture's own
// pixel area.
void CDibImage::ExpandBitFields(const BYTE* source, DWORD redMask, DWORD greenMask, DWORD blueMask, BYTE bits,
                                DWORD alphaMask) {
  if (m_dib == nullptr || source == nullptr || (bits != 16 && bits != 32)) return;
  const std::int32_t width = m_head.width, height = m_head.height;
  const Channel red(redMask), green(greenMask), blue(blueMask), alpha(alphaMask);
  BYTE* const mask = alphaMask != 0 ? m_alpha : nullptr;
  const size_t sourceStride =
      bits == 16 ? static_cast<size_t>((width + 1) / 2) * 4 : static_cast<size_t>(width) * 4;
  for (std::int32_t row = height - 1; row >= 0; --row) {
    const BYTE* from = source + static_cast<size_t>(row) * sourceStride;
    BYTE* to = m_bits + static_cast<size_t>(row) * m_info.effWidth;
    for (std::int32_t x = width - 1; x >= 0; --x) {
      platform::ByteReader pixel(from + (bits / 8) * x, bits / 8);
      const DWORD w = bits == 16 ? pixel.U16() : pixel.U32();
      to[3 * x] = blue.Of(w);
      to[3 * x + 1] = green.Of(w);
      to[3 * x + 2] = red.Of(w);
      if (mask != nullptr) mask[static_cast<size_t>(row) * width + x] = alpha.Of(w);
    }
  }
}

// ---- BMP ----

bool CDibImageBMP::ReadInfoHeader(CDibFile* file, DibHeader& header, DWORD* masks) {
  if (file == nullptr) return false;
  if (masks != nullptr) std::fill(masks, masks + 4, 0u);
  BYTE bytes[DIB_HEADER_SIZE] = {};
  const DWORD got = file->Read(bytes, 1, DIB_HEADER_SIZE);
  if (got < 4) return false;
  header = DibHeader{};
  ReadDibHeader(bytes, header);
  HeaderToHost(header);
  if (header.size == 12) {
    if (got < 12) return false;
    // The core header: 16-bit width, height, planes and bit count.
    platform::ByteReader r(bytes + 4, 8);
    DibHeader core;
    core.size = 12;
    core.width = r.U16();
    core.height = r.U16();
    core.planes = r.U16();
    core.bitCount = r.U16();
    header = core;
    file->Seek(-static_cast<std::int32_t>(got - 12), 1);  // the file had only 12 header bytes
  } else {
    if (got < DIB_HEADER_SIZE || header.size < DIB_HEADER_SIZE) return false;
    // The sizes BMP headers have: 40, the OS/2 2.x range up to 64 (52 and 56 among them), 108 and
    // 124. Any other size is no BMP header, whatever its fields say.
    if (header.size > 64 && header.size != 108 && header.size != 124) return false;
    if (header.size == 64) {
      Skip(file, 24);
    } else if (header.size > DIB_HEADER_SIZE) {
      // The image size must cover the rows; the product of two file values is made in 128 bits.
      const __int128 stride = (static_cast<__int128>(header.bitCount) * header.width + 31) / 32 * 4;
      // A colour count is accepted as far as the bit depth has colours (checked by the decoder).
      if (static_cast<__int128>(header.imageSize) < stride * header.height || header.planes != 1)
        return false;
      // The red, green, blue and alpha masks follow the first 40 bytes of the longer headers.
      BYTE extra[16] = {};
      const DWORD maskBytes = std::min<DWORD>(header.size - DIB_HEADER_SIZE, 16) / 4 * 4;
      if (file->Read(extra, 1, maskBytes) != maskBytes) return false;
      platform::ByteReader r(extra, maskBytes);
      if (masks != nullptr)
        for (DWORD i = 0; i < maskBytes / 4; ++i) masks[i] = r.U32();
      Skip(file, header.size - DIB_HEADER_SIZE - maskBytes);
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
  platform::ByteReader fileFields(fileHeader, sizeof fileHeader);
  const WORD type = fileFields.U16();
  fileFields.Skip(8);  // file size, two reserved words
  std::uint64_t dataOffset = fileFields.U32();
  if (type != kBitmapType) {
    // A bare bitmap: info header, palette and pixels without a file header.
    file->Seek(start, 0);
    dataOffset = 0;
  }
  DibHeader header;
  DWORD headerMasks[4];
  if (!ReadInfoHeader(file, header, headerMasks)) throw "Error reading BMP info";
  // Bit fields after a 40-byte (or OS/2 64-byte) header: the three masks follow it, before any
  // colour table.
  const bool fieldsAfterHeader = (header.size == DIB_HEADER_SIZE || header.size == 64) &&
                                 header.compression == 3 && (header.bitCount == 16 || header.bitCount == 32);
  if (fieldsAfterHeader) {
    BYTE bytes[12];
    if (file->Read(bytes, 12, 1) != 1) throw "Error reading BMP info";
    platform::ByteReader r(bytes, sizeof bytes);
    for (int i = 0; i < 3; ++i) headerMasks[i] = r.U32();
    headerMasks[3] = 0;
  }
  // Absolute values in 64 bits: a height of INT_MIN has no positive twin in 32 bits.
  const std::int64_t signedHeight = header.height;
  const bool topDown = signedHeight < 0;
  const std::int64_t height = topDown ? -signedHeight : signedHeight;
  if (height > INT32_MAX) throw "Error reading BMP info";
  // A negative width has no meaning: it is refused as a zero one.
  const std::uint64_t headerWidth = header.width > 0 ? static_cast<std::uint64_t>(header.width) : 0;
  if (!CheckSize(headerWidth, static_cast<std::uint64_t>(height))) throw "";
  const WORD bitCount = header.bitCount;
  if (bitCount != 1 && bitCount != 2 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32) {
    throw "BMP bit count not supported";
  }
  // A palette holds at most the colours the bit depth can name (256 above 8 bits, where it only
  // suggests colours), and must fit in the bytes that follow the header.
  const DWORD entrySize = header.size == 12 ? 3 : 4;
  const std::uint64_t fileColors = header.colorsUsed;
  if (fileColors > (bitCount <= 8 ? 1u << bitCount : 256u) || fileColors * entrySize > BytesLeft(file))
    throw "BMP colour count not supported";

  if (m_info.stopWord == -1) {
    if (!SetSizeOnly(headerWidth, static_cast<std::uint64_t>(height), DIBIMAGE_FORMAT_BMP)) throw "";
    return true;
  }
  if (Create(static_cast<DWORD>(header.width), static_cast<DWORD>(height), bitCount, DIBIMAGE_FORMAT_BMP) ==
      nullptr) {
    throw "";
  }
  SetXDpi(static_cast<std::int32_t>(std::floor(header.xPelsPerMeter * 0.0254 + 0.5)));
  SetYDpi(static_cast<std::int32_t>(std::floor(header.yPelsPerMeter * 0.0254 + 0.5)));
  if (m_info.stopWord != 0) throw "Cancelled";

  if (bitCount <= 8) {
    BYTE entries[256 * 4] = {};
    file->Read(entries, entrySize, static_cast<DWORD>(fileColors));
    DibColor palette[256];
    for (DWORD i = 0; i < fileColors; ++i) {
      const BYTE* e = entries + i * entrySize;
      palette[i] = DibColor{e[0], e[1], e[2], 0};
    }
    SetPaletteQuads(palette, static_cast<DWORD>(fileColors));
  } else {
    Skip(file, fileColors * entrySize);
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
  // Bit-field masks: inside a longer header, or the 12 bytes read after a 40-byte one. The alpha
  // mask comes only from the longer headers.
  auto readMasks = [&](DWORD red, DWORD green, DWORD blue, DWORD* masks) {
    masks[0] = red;
    masks[1] = green;
    masks[2] = blue;
    masks[3] = 0;
    if (header.compression != 3) return;
    if (fieldsAfterHeader || (header.size > DIB_HEADER_SIZE && header.size != 64))
      std::copy(headerMasks, headerMasks + 4, masks);
  };
  // An alpha channel whose bytes are all 0 was left empty by its writer: the picture is opaque.
  auto keepAlpha = [&] {
    BYTE* mask = AlphaMask();
    if (std::all_of(mask, mask + pixels, [](BYTE a) { return a == 0; })) AlphaInvert();
  };

  switch (bitCount) {
    case 32: {
      DWORD masks[4];
      readMasks(0xFF0000, 0xFF00, 0xFF, masks);
      // Without bit fields the fourth byte is the alpha.
      if (header.compression == 0) masks[3] = 0xFF000000u;
      seekData();
      if (header.compression != 0 && header.compression != 3) throw "unknown compression";
      // The file must hold the pixels before their work buffer is made.
      if (pixels * 4 > BytesLeft(file)) throw "Error reading BMP data";
      std::unique_ptr<BYTE[]> work(new (std::nothrow) BYTE[static_cast<size_t>(pixels * 4)]);
      if (!work) throw "can't allocate memory";
      readExactly(work.get(), pixels * 4);
      if (masks[3] != 0 && !AlphaCreate()) throw "can't allocate memory";
      ExpandBitFields(work.get(), masks[0], masks[1], masks[2], 32, masks[3]);
      if (masks[3] != 0) keepAlpha();
      break;
    }
    case 24:
      seekData();
      if (header.compression != 0) throw "unknown compression";
      readExactly(m_bits, m_head.imageSize);
      break;
    case 16: {
      DWORD masks[4];
      readMasks(0x7C00, 0x3E0, 0x1F, masks);
      seekData();
      if (header.compression != 0 && header.compression != 3) throw "unknown compression";
      readExactly(m_bits, static_cast<std::uint64_t>((width + 1) / 2) * 4 * height);
      if (masks[3] != 0 && !AlphaCreate()) throw "can't allocate memory";
      ExpandBitFields(m_bits, masks[0], masks[1], masks[2], 16, masks[3]);
      if (masks[3] != 0) keepAlpha();
      break;
    }
    case 2:
      // Four colours: each row of 2-bit pixels is read and widened into the picture's 4-bit row.
      seekData();
      if (header.compression != 0) throw "compression type not supported";
      for (std::int64_t row = 0; row < height; ++row) {
        BYTE* line = RowAddress(static_cast<std::int32_t>(row));
        const DWORD fileStride = static_cast<DWORD>((static_cast<std::uint64_t>(width) * 2 + 31) / 32 * 4);
        readExactly(line, fileStride);
        for (std::int32_t x = width - 1; x >= 0; --x) {
          const BYTE index = static_cast<BYTE>((line[x / 4] >> (6 - 2 * (x % 4))) & 3);
          BYTE& to = line[x / 2];
          to = (x & 1) ? static_cast<BYTE>((to & 0xF0) | index)
                       : static_cast<BYTE>((to & 0x0F) | (index << 4));
        }
      }
      break;
    default:  // 1, 4, 8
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
      x += dx;  // in pixels, so an odd step in a 4-bit picture lands on its low nibble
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
  platform::ByteReader fields(head, sizeof head);
  const WORD reserved = fields.U16();
  const WORD type = fields.U16();
  if (reserved != 0 || (type != 1 && type != 2)) return false;
  const WORD count = fields.U16();
  m_info.frameCount = count;
  // A directory longer than the file is refused before it is allocated (a count of 65535 asks
  // for a megabyte).
  if (static_cast<std::uint64_t>(count) * 16 > BytesLeft(file)) throw "Error reading ICO directory";
  std::vector<BYTE> entries(static_cast<size_t>(count) * 16);
  if (count != 0 && file->Read(entries.data(), 16, count) != count) throw "Error reading ICO directory";
  if (frame < 0 || frame >= count) return false;
  // Read through the whole directory, so an entry past its end reads as zeros, never other memory.
  platform::ByteReader entry(entries.data(), entries.size());
  entry.Skip(static_cast<size_t>(frame) * 16);
  const DWORD entryWidth = entry.U8(), entryHeight = entry.U8();
  entry.Skip(10);  // colour count, reserved, planes, bit count, bytes in resource
  const DWORD imageOffset = entry.U32();

  // A PNG image in the entry, known by its signature whatever size the entry states (and by the
  // size 0 x 0 that marks the large ones), decoded through the dispatcher.
  static const BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  BYTE signature[8] = {};
  SeekTo(file, start, imageOffset);
  const bool pngSignature =
      file->Read(signature, 1, 8) == 8 && std::memcmp(signature, kPngSignature, sizeof signature) == 0;
  if (pngSignature || (entryWidth == 0 && entryHeight == 0)) {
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
  // Rows the file cannot hold are refused before the picture is made.
  if (bits > 24 && static_cast<std::uint64_t>(entryWidth) * entryHeight * 4 > BytesLeft(file))
    throw "Error reading ICO image";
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
  } else if (bits == 16) {
    // 5-5-5 pixels in rows padded to 4 bytes, read into the start of the 24-bit rows and widened
    // there: the 24-bit size would run into the AND mask.
    const std::uint64_t bytes = static_cast<std::uint64_t>((width + 1) / 2) * 4 * height;
    if (file->Read(m_bits, static_cast<DWORD>(bytes), 1) != 1) throw "Error reading ICO image";
    ExpandBitFields(m_bits, 0x7C00, 0x3E0, 0x1F, 16);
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
