// Whole-picture transforms the decoders use: flip, mirror, quarter turns and invert.
#include <algorithm>
#include <cstring>
#include <memory>

#include "image/dib_image.h"

// Swaps row r with row height - 1 - r in place, through a buffer of one row. With 5 rows it swaps
// 0 with 4 and 1 with 3, and the middle row stays where it is. The buffer is allocated before any
// row moves, so a failed allocation answers false with the picture unchanged. Whole strides are
// copied, which makes the loop independent of the bit depth.
bool CDibImage::Flip(bool withSelection, bool withAlpha) {
  if (m_dib == nullptr) return false;
  const size_t stride = m_info.effWidth;
  std::unique_ptr<BYTE[]> line(new (std::nothrow) BYTE[stride]);
  if (!line) return false;
  const std::int32_t height = m_head.height;
  for (std::int32_t r = 0; r < height / 2; ++r) {
    BYTE* a = m_bits + static_cast<size_t>(r) * stride;
    BYTE* b = m_bits + static_cast<size_t>(height - 1 - r) * stride;
    std::memcpy(line.get(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, line.get(), stride);
  }
  // The masks are stored apart from the pixel rows, so they turn over only when the caller asks
  // for it.
  if (withSelection) SelectionFlip();
  if (withAlpha) AlphaFlip();
  return true;
}

// Builds the mirrored rows in a second picture while reading from this one, so no pixel is
// overwritten before it has been read. This picture is replaced only at the end, and a copy that
// cannot be made leaves it as it was.
bool CDibImage::Mirror(bool withSelection, bool withAlpha) {
  if (m_dib == nullptr) return false;
  std::unique_ptr<CDibImage> copy(new (std::nothrow) CDibImage(*this, false, true, true));
  if (!copy || !copy->IsValid()) return false;
  const std::int32_t width = m_head.width, height = m_head.height;
  for (std::int32_t row = 0; row < height; ++row) {
    const BYTE* from = RowAddress(row);
    BYTE* to = copy->RowAddress(row);
    switch (m_head.bitCount) {
      case 8:
        for (std::int32_t x = 0; x < width; ++x) to[width - 1 - x] = from[x];
        break;
      case 24:
        for (std::int32_t x = 0; x < width; ++x) std::memcpy(to + 3 * (width - 1 - x), from + 3 * x, 3);
        break;
      // Pixels narrower than a byte share bytes with their neighbours, so they move one by one
      // through the index accessors instead of by address.
      default:
        for (std::int32_t x = 0; x < width; ++x)
          copy->SetPixelIndex(width - 1 - x, row, GetPixelIndex(x, row));
        break;
    }
  }
  // The masks are mirrored on the copy, not on this picture, because the copy's contents are what
  // TakeOver brings in.
  if (withSelection) copy->SelectionMirror();
  if (withAlpha) copy->AlphaMirror();
  return TakeOver(copy.get(), true);
}

bool CDibImage::RotateLeft(CDibImage* destination) { return RotateImpl(true, destination); }

bool CDibImage::RotateRight(CDibImage* destination) { return RotateImpl(false, destination); }

// Shared body of both quarter turns. The turned picture is built completely in a separate image
// and handed over in the last step, so the early failures leave both this picture and the
// destination without new pixels. Without a destination the result replaces this picture.
bool CDibImage::RotateImpl(bool left, CDibImage* destination) {
  if (m_dib == nullptr) return false;
  const std::int32_t oldWidth = m_head.width, oldHeight = m_head.height;
  const std::int32_t newWidth = oldHeight, newHeight = oldWidth;

  std::unique_ptr<CDibImage> image(new (std::nothrow) CDibImage(m_info.formatId));
  if (!image) return false;
  image->CopyInfoFrom(this);
  if (image->Create(static_cast<DWORD>(newWidth), static_cast<DWORD>(newHeight), m_head.bitCount,
                    m_info.formatId) == nullptr) {
    return false;
  }
  image->SetPaletteQuads(reinterpret_cast<const DibColor*>(PaletteAddress()),
                         std::min<DWORD>(256, GetNumColors()));
  if (m_alpha != nullptr && !image->AlphaCreate()) return false;
  if (m_selection != nullptr && !image->SelectionCreate()) return false;

  // The old pixel that lands on new pixel (x, row), rows counted from the bottom.
  auto sourceOf = [&](std::int32_t x, std::int32_t row, std::int32_t& ox, std::int32_t& orow) {
    // Left is counter-clockwise. For a picture 3 wide and 2 high, the new one is 2 wide and 3
    // high, and its bottom left pixel (0, 0) comes from ox 0, orow 1, the old top left corner.
    if (left) {
      ox = row;
      orow = newWidth - 1 - x;
    } else {
      ox = oldWidth - 1 - row;
      orow = x;
    }
  };
  // Carries the mask values of one pixel along. The masks hold one byte per pixel with no row
  // padding, so their stride is newWidth and not effWidth. The new masks exist exactly when the
  // old ones do, which the creation checks above ensure.
  auto masks = [&](std::int32_t x, std::int32_t row, std::int32_t ox, std::int32_t orow) {
    if (m_alpha != nullptr) image->m_alpha[static_cast<size_t>(row) * newWidth + x] = AlphaAt(ox, orow);
    if (m_selection != nullptr)
      image->m_selection[static_cast<size_t>(row) * newWidth + x] = SelectionAt(ox, orow);
  };

  if (m_head.bitCount == 1) {
    // Bit-parallel: whole zero bytes of the source are skipped, and every set bit is ORed into its
    // turned place in the cleared destination.
    std::memset(image->m_bits, 0, image->m_head.imageSize);
    const std::int32_t bytesPerRow = (oldWidth + 7) / 8;
    for (std::int32_t orow = 0; orow < oldHeight; ++orow) {
      const BYTE* from = m_bits + static_cast<size_t>(orow) * m_info.effWidth;
      for (std::int32_t bx = 0; bx < bytesPerRow; ++bx) {
        const BYTE bits = from[bx];
        if (bits == 0) continue;
        for (int bit = 0; bit < 8; ++bit) {
          if ((bits & (0x80 >> bit)) == 0) continue;
          const std::int32_t ox = bx * 8 + bit;
          if (ox >= oldWidth) break;  // padding bits of the row
          // The inverse of sourceOf, since this loop walks the source and not the destination; the
          // two must be changed together. In a picture 10 wide, bx 1 and bit 1 give ox 9, which
          // lands on row 9 when turning left and on row 0 when turning right.
          const std::int32_t x = left ? newWidth - 1 - orow : orow;
          const std::int32_t row = left ? ox : oldWidth - 1 - ox;
          image->m_bits[static_cast<size_t>(row) * image->m_info.effWidth + x / 8] |=
              static_cast<BYTE>(0x80 >> (x & 7));
        }
      }
      // The 64-bit constant keeps the product from overflowing 32 bits on very tall pictures.
      image->m_info.progress = m_info.progress = static_cast<std::int32_t>(100ll * (orow + 1) / oldHeight);
    }
    // The loop above visits only set bits, so the masks need a pass of their own over every pixel.
    if (m_alpha != nullptr || m_selection != nullptr) {
      for (std::int32_t row = 0; row < newHeight; ++row) {
        for (std::int32_t x = 0; x < newWidth; ++x) {
          std::int32_t ox, orow;
          sourceOf(x, row, ox, orow);
          masks(x, row, ox, orow);
        }
      }
    }
  } else {
    // 64 x 64 tiles keep the reads of the source and the writes of the destination local.
    constexpr std::int32_t kTile = 64;
    for (std::int32_t tileRow = 0; tileRow < newHeight; tileRow += kTile) {
      for (std::int32_t tileX = 0; tileX < newWidth; tileX += kTile) {
        // Tiles at the top and right edges are cut to the picture: a new width of 100 gives
        // columns 0 to 63 and 64 to 99.
        const std::int32_t rowEnd = std::min(newHeight, tileRow + kTile);
        const std::int32_t xEnd = std::min(newWidth, tileX + kTile);
        for (std::int32_t row = tileRow; row < rowEnd; ++row) {
          for (std::int32_t x = tileX; x < xEnd; ++x) {
            std::int32_t ox, orow;
            sourceOf(x, row, ox, orow);
            if (m_head.bitCount == 24) {
              std::memcpy(image->PixelAddress24(x, row), PixelAddress24(ox, orow), 3);
            } else {
              image->PutPixelIndexAt(x, row, PixelIndexAt(ox, orow));
            }
            masks(x, row, ox, orow);
          }
        }
      }
      image->m_info.progress = m_info.progress =
          static_cast<std::int32_t>(100ll * std::min(newHeight, tileRow + kTile) / newHeight);
    }
  }

  if (m_selection != nullptr) {
    const RECT old = m_info.selectionBox;
    image->m_info.selectionBox = left ? RECT{oldHeight - old.top, old.right, oldHeight - old.bottom, old.left}
                                      : RECT{old.bottom, oldWidth - old.left, old.top, oldWidth - old.right};
  }
  return (destination != nullptr ? destination : this)->TakeOver(image.get(), true);
}

// Takes one of three routes: above 8 bits the colour bytes are complemented, with a palette that
// is no gray ramp the palette entries are, and with a gray ramp the pixel indices are.
bool CDibImage::Invert() {
  if (m_dib == nullptr) return false;
  const std::int32_t width = m_head.width, height = m_head.height;
  const RECT& box = m_info.selectionBox;
  const std::int32_t rowFrom = std::max<std::int32_t>(0, box.top),
                     rowTo = std::min<std::int32_t>(height, box.bottom);
  const std::int32_t xFrom = std::max<std::int32_t>(0, box.left),
                     xTo = std::min<std::int32_t>(width, box.right);

  if (m_head.bitCount > 8) {
    if (m_selection == nullptr) {
      for (DWORD i = 0; i < m_head.imageSize; ++i) m_bits[i] = static_cast<BYTE>(~m_bits[i]);
    } else {
      for (std::int32_t row = rowFrom; row < rowTo; ++row) {
        for (std::int32_t x = xFrom; x < xTo; ++x) {
          if (!SelectionIsInside(x, row)) continue;
          BYTE* p = PixelAddress24(x, row);
          p[0] = static_cast<BYTE>(~p[0]);
          p[1] = static_cast<BYTE>(~p[1]);
          p[2] = static_cast<BYTE>(~p[2]);
        }
      }
    }
    // After a whole-picture invert, transColor has to change with the pixels to go on matching the
    // same ones.
    m_info.transColor.blue = static_cast<BYTE>(~m_info.transColor.blue);
    m_info.transColor.green = static_cast<BYTE>(~m_info.transColor.green);
    m_info.transColor.red = static_cast<BYTE>(~m_info.transColor.red);
    return true;
  }
  if (!HasGrayRamp()) {
    m_info.lastColorValid = 0;
    BYTE* p = PaletteAddress();
    // Pixel indices stay as they are, and the selection is not consulted, because an entry is
    // shared by every pixel that uses it. The fourth byte of each entry is left alone.
    for (DWORD i = 0; i < m_head.colorsUsed; ++i, p += 4) {
      p[0] = static_cast<BYTE>(~p[0]);
      p[1] = static_cast<BYTE>(~p[1]);
      p[2] = static_cast<BYTE>(~p[2]);
    }
    return true;
  }
  if (m_selection == nullptr) {
    // Complementing a byte inverts all the indices packed in it at once: two 4-bit pixels 0x3A
    // become 0xC5, so 3 turns into 12 and 10 into 5.
    for (DWORD i = 0; i < m_head.imageSize; ++i) m_bits[i] = static_cast<BYTE>(~m_bits[i]);
  } else {
    // Single indices are subtracted from the highest one, which agrees with the complement above:
    // with 16 colours, 3 becomes 15 - 3 = 12.
    const BYTE top = static_cast<BYTE>(m_head.colorsUsed - 1);
    for (std::int32_t row = rowFrom; row < rowTo; ++row) {
      for (std::int32_t x = xFrom; x < xTo; ++x) {
        if (SelectionIsInside(x, row)) PutPixelIndexAt(x, row, static_cast<BYTE>(top - PixelIndexAt(x, row)));
      }
    }
  }
  return true;
}
