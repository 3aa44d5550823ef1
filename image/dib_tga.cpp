/*
 * Decodes TGA pictures, raw or run-length packed, and WBMP bitmaps; both run inside RunDecoder and
 * report bad data by throwing a text. For TGA, DecodeBody reads the header, the colour map and
 * then the rows in file order through ReadRawPixels or ReadRleRow. A packet may cross the end of a
 * row, so its remainder travels from one ReadRleRow call to the next in the carried byte and
 * m_runPosition, and rows can't be read out of order. Colours go into the picture's rows as blue,
 * green, red, and the alpha of 32-bit pixels goes into a separate plane.
 */
#include "image/dib_tga.h"

#include <cstring>

#include "platform/base/byte_reader.h"

namespace {

// Five bits widened to eight by repeating their top bits, so 31 is 255 and white stays white.
BYTE Widen5(unsigned v) { return static_cast<BYTE>((v << 3) | (v >> 2)); }

// A 15 or 16-bit pixel, five bits a channel (the top bit ignored).
void Expand555(WORD v, BYTE* bgr) {
  // Blue sits in the lowest five bits: 0x7C00 gives 0, 0, 255, which is pure red.
  bgr[0] = Widen5(v & 0x1F);
  bgr[1] = Widen5((v >> 5) & 0x1F);
  bgr[2] = Widen5((v >> 10) & 0x1F);
}

// Rounds up to whole bytes, so 15-bit pixels take 2.
std::int32_t BytesPerPixel(const TgaHeader& h) { return (h.pixelDepth + 7) / 8; }

}  // namespace

void CDibImageTGA::HeaderToHost(TgaHeader& h) const {
  h.colorMapFirst = LeToHost16(h.colorMapFirst);
  h.colorMapLength = LeToHost16(h.colorMapLength);
  h.xOrigin = LeToHost16(h.xOrigin);
  h.yOrigin = LeToHost16(h.yOrigin);
  h.width = LeToHost16(h.width);
  h.height = LeToHost16(h.height);
}

bool CDibImageTGA::Decode(CDibFile* file) {
  if (file == nullptr) return false;
  return RunDecoder(DIBIMAGE_FORMAT_TGA, [&] { return DecodeBody(file); });
}

void CDibImageTGA::ReadColorMap(const TgaHeader& h, CDibFile* file) {
  // Each entry has its own size: (bits + 7) / 8 bytes; 15 and 16-bit entries are 5-5-5.
  const DWORD entryBytes = (h.colorMapEntrySize + 7u) / 8u;
  // Holds the largest entry a one-byte size can describe: (255 + 7) / 8 is 32. A size of 0 reads
  // nothing and leaves the colour black.
  BYTE entry[32];
  for (DWORD i = 0; i < h.colorMapLength; ++i) {
    if (entryBytes != 0 && file->Read(entry, entryBytes, 1) != 1) throw "corrupted TGA";
    BYTE bgr[3] = {0, 0, 0};
    if (entryBytes == 2) {
      Expand555(platform::ByteReader(entry, 2).U16(), bgr);
    } else if (entryBytes == 1) {
      bgr[0] = bgr[1] = bgr[2] = entry[0];
    } else if (entryBytes >= 3) {
      // Entries are stored blue first; bytes after the third are read, to stay in step with the
      // file, but dropped.
      std::memcpy(bgr, entry, 3);
    }
    if (i < 256) SetPaletteEntry(static_cast<BYTE>(i), bgr[2], bgr[1], bgr[0], 0);
  }
}

bool CDibImageTGA::DecodeBody(CDibFile* file) {
  BYTE b[18];
  if (file->Read(b, 18, 1) == 0) throw "Not a TGA";
  // Fields are taken one by one from the 18 bytes, so padding in TgaHeader does not matter.
  platform::ByteReader r(b, sizeof b);
  TgaHeader h;
  h.idLength = r.U8();
  h.colorMapType = r.U8();
  h.imageType = r.U8();
  h.colorMapFirst = r.U16();
  h.colorMapLength = r.U16();
  h.colorMapEntrySize = r.U8();
  h.xOrigin = r.U16();
  h.yOrigin = r.U16();
  h.width = r.U16();
  h.height = r.U16();
  h.pixelDepth = r.U8();
  h.descriptor = r.U8();
  HeaderToHost(h);

  bool rle = false;
  // Types 9, 10 and 11 are the run-length packed forms of 1, 2 and 3: palette, true colour and
  // gray.
  switch (h.imageType) {
    case 1:
    case 2:
    case 3:
      break;
    case 9:
    case 10:
    case 11:
      rle = true;
      break;
    default:
      throw "Unknown TGA image type";
  }
  if (h.width == 0 || h.height == 0 || h.pixelDepth == 0 || h.colorMapLength > 256) throw "bad TGA header";
  if (h.pixelDepth != 8 && h.pixelDepth != 15 && h.pixelDepth != 16 && h.pixelDepth != 24 &&
      h.pixelDepth != 32) {
    throw "bad TGA header";
  }
  if (m_info.stopWord == -1) {
    if (!SetSizeOnly(h.width, h.height, DIBIMAGE_FORMAT_TGA)) throw "";
    return true;
  }
  // The optional identification text lies between the header and the colour map, so it must be
  // skipped before either the map or the pixels are read.
  if (h.idLength != 0) file->Seek(h.idLength, 1);

  Create(h.width, h.height, h.pixelDepth, DIBIMAGE_FORMAT_TGA);
  if (h.pixelDepth == 32) AlphaCreate();
  if (!IsValid() || (h.pixelDepth == 32 && !AlphaIsValid())) throw "TGA Create failed";
  if (m_info.stopWord != 0) throw "Cancelled";

  if (h.colorMapType != 0 && h.colorMapLength != 0) ReadColorMap(h, file);
  // Comes after the colour map so that the gray types end with a gray palette even if the file
  // brought a map.
  if (h.imageType == 3 || h.imageType == 11) MakeGrayPalette();

  const bool topToBottom = (h.descriptor & 0x20) != 0;
  // 255 means that no packet is carried over. A packet has at most 128 pixels and at least one is
  // used before the row ends, so at most 127 remain, and the largest carried header is 127 + 127 =
  // 254.
  BYTE carried = 255;
  for (std::int32_t y = 0; y < h.height; ++y) {
    if (m_info.stopWord != 0) throw "Cancelled";
    if (file->Eof()) throw "corrupted TGA";
    // Row 0 of the picture is the bottom one: in a top-to-bottom file of height 10, y 0 goes to
    // row 9.
    const std::int32_t row = topToBottom ? h.height - 1 - y : y;
    BYTE* line = RowAddress(row);
    if (rle) {
      carried = ReadRleRow(line, h, file, h.width, y, carried);
    } else {
      ReadRawPixels(line, h, file, h.width, y, 0);
    }
  }
  // Bit 4 of the descriptor marks columns stored from right to left; the picture is mirrored once
  // all rows are in.
  if (h.descriptor & 0x10) Mirror(false, true);
  // Alpha went to the file's row numbers while pixels went to the turned rows.
  if (topToBottom && h.pixelDepth == 32) AlphaFlip();
  return true;
}

// Short data throws "corrupted TGA": a truncated file is refused, not shown half filled (README).
void CDibImageTGA::ReadRawPixels(BYTE* row, const TgaHeader& h, CDibFile* file, std::int32_t count,
                                 std::int32_t y, std::int32_t firstColumn) {
  if (count <= 0) return;
  switch (h.pixelDepth) {
    case 8:
    case 24:
      // These depths have the same layout in the file and in the picture, so the bytes go straight
      // into the row.
      if (file->Read(row, static_cast<DWORD>(count * BytesPerPixel(h)), 1) != 1) throw "corrupted TGA";
      return;
    case 15:
    case 16: {
      BYTE pixels[2 * 128];
      for (std::int32_t done = 0; done < count;) {
        // Works in blocks of 128 pixels so that the stack buffer suits any width: 300 pixels are
        // read as 128, 128 and 44.
        const std::int32_t n = count - done < 128 ? count - done : 128;
        if (file->Read(pixels, static_cast<DWORD>(2 * n), 1) != 1) throw "corrupted TGA";
        platform::ByteReader r(pixels, static_cast<size_t>(2 * n));
        for (std::int32_t i = 0; i < n; ++i, ++done) Expand555(r.U16(), row + 3 * done);
      }
      return;
    }
    case 32: {
      BYTE pixels[4 * 128];
      for (std::int32_t done = 0; done < count;) {
        const std::int32_t n = count - done < 128 ? count - done : 128;
        if (file->Read(pixels, static_cast<DWORD>(4 * n), 1) != 1) throw "corrupted TGA";
        for (std::int32_t i = 0; i < n; ++i, ++done) {
          std::memcpy(row + 3 * done, pixels + 4 * i, 3);
          // The row pointer already stands at the packet's first pixel, but AlphaSet counts from
          // the start of the row, so firstColumn has to be added.
          AlphaSet(firstColumn + done, y, pixels[4 * i + 3]);
        }
      }
      return;
    }
    default:
      return;
  }
}

BYTE CDibImageTGA::ReadRleRow(BYTE* row, const TgaHeader& h, CDibFile* file, std::int32_t width,
                              std::int32_t y, BYTE carried) {
  const std::int32_t pixelBytes = BytesPerPixel(h);
  const std::int32_t stored = h.pixelDepth == 8 ? 1 : 3;  // bytes a pixel takes in the picture's row
  std::int32_t x = 0;
  while (x < width) {
    BYTE r = 0;
    // A carried byte has the form of a packet header and is taken in place of one from the file.
    const bool wasCarried = carried != 255;
    if (wasCarried) {
      r = carried;
      carried = 255;
    } else if (file->Read(&r, 1, 1) != 1) {
      throw "corrupted TGA";
    }
    const bool run = (r & 0x80) != 0;
    // Both kinds store the count less one: 0x85 is a run of 133 - 127 = 6 pixels, 0x05 is 5 + 1 =
    // 6 separate pixels.
    std::int32_t count = run ? r - 127 : r + 1;
    if (x + count > width) {
      // The part past the row's end is packed into a new header. At x 8 of width 10 a run of 6
      // uses 2 pixels and leaves 4, carried as 131, which the next row reads as 131 - 127 = 4.
      const std::int32_t rest = x + count - width;
      carried = static_cast<BYTE>(run ? rest + 127 : rest - 1);
      count = width - x;
    }
    if (run) {
      // A run carried from the row above reads its value again from where it was remembered.
      if (wasCarried) file->Seek(static_cast<std::int32_t>(m_runPosition), 0);
      const std::int64_t valuePosition = file->Tell();
      BYTE value[4];
      if (file->Read(value, static_cast<DWORD>(pixelBytes), 1) != 1) throw "corrupted TGA";
      BYTE pixel[3];
      switch (h.pixelDepth) {
        case 8:
          pixel[0] = value[0];
          break;
        case 15:
        case 16:
          Expand555(platform::ByteReader(value, 2).U16(), pixel);
          break;
        default:
          std::memcpy(pixel, value, 3);
          break;
      }
      for (std::int32_t i = 0; i < count; ++i) {
        std::memcpy(row + stored * i, pixel, static_cast<size_t>(stored));
        if (h.pixelDepth == 32) AlphaSet(x + i, y, value[3]);
      }
      // A run's value is stored once, so its place is kept for the next row. Separate pixels need
      // no such mark, because the file already stands at the first unread one.
      if (carried != 255) m_runPosition = valuePosition;
    } else {
      ReadRawPixels(row, h, file, count, y, x);
    }
    // Advances by bytes in the picture, not in the file: a 32-bit pixel is 4 bytes there but 3
    // here.
    row += stored * count;
    x += count;
  }
  // A run that goes on into the next row reads its value again there.
  if (carried != 255 && (carried & 0x80)) file->Seek(static_cast<std::int32_t>(m_runPosition), 0);
  return carried;
}

// ---- WBMP ----

bool CDibImageWBMP::ReadMultiByteInt(CDibFile* file, DWORD& out) {
  // Each byte brings seven bits, highest group first, and a set top bit says another follows: 0x81
  // 0x00 gives 1 * 128 + 0 = 128.
  out = 0;
  while (!file->Eof()) {
    const std::int32_t c = file->GetC();
    if (c < 0) return false;
    // Tested before the shift, which would otherwise push set bits out of the top unnoticed.
    if (out > (0xFFFFFFFFu >> 7)) return false;  // the value no longer fits
    out = (out << 7) | static_cast<DWORD>(c & 0x7F);
    if ((c & 0x80) == 0) return true;
  }
  return false;
}

bool CDibImageWBMP::Decode(CDibFile* file) {
  if (file == nullptr) return false;
  return RunDecoder(DIBIMAGE_FORMAT_WBMP, [&] { return DecodeBody(file); });
}

bool CDibImageWBMP::DecodeBody(CDibFile* file) {
  DWORD type = 0, fixed = 0, width = 0, height = 0;
  const bool ok = ReadMultiByteInt(file, type) && ReadMultiByteInt(file, fixed) &&
                  ReadMultiByteInt(file, width) && ReadMultiByteInt(file, height);
  if (!ok) {
    // Tells a file that ended inside the four numbers from one whose number overflowed.
    if (file->Eof()) throw "Not a WBMP";
    throw "Corrupted WBMP";  // a number too large for 32 bits
  }
  if (type != 0) throw "Unsupported WBMP type";
  // Sizes must be positive 32-bit values: refused before anything is allocated.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) throw "Corrupted WBMP";
  if (m_info.stopWord == -1) {
    if (!SetSizeOnly(width, height, DIBIMAGE_FORMAT_WBMP)) throw "";
    return true;
  }
  if (Create(width, height, 1, DIBIMAGE_FORMAT_WBMP) == nullptr) throw "WBMP Create failed";
  MakeGrayPalette();
  // Each row starts on a new byte: 10 pixels take 2 bytes. The width limit above keeps the sum
  // from overflowing.
  const DWORD rowBytes = (width + 7) / 8;
  // A missing row refuses the file rather than leaving it half filled (see README).
  for (DWORD i = 0; i < height; ++i) {
    // The file starts with the top row, which is the picture's last, so rows are filled from
    // height - 1 down to 0.
    if (file->Read(RowAddress(static_cast<std::int32_t>(height - 1 - i)), rowBytes, 1) != 1)
      throw "Corrupted WBMP";
  }
  return true;
}
