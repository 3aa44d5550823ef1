// The GIF decoder's composing of frames: each frame mixed onto the canvas, and the canvas's
// disposal (restored rectangles, background fills) before the next.
#include "image/dib_gif.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Rows are stored bottom-up, so memory row 0 is the bottom of the picture, while descriptors count
// from the top. On a 100-row screen a 20-row frame at top 10 covers memory rows 70 to 89, and the
// frame's own row 0, its bottom one, lands on row 70. Indices are copied unchanged, so the result
// is right only when frame and canvas share a palette; MixFrameColours serves the other case.
void CDibImageGIF::MixFrame(CDibImage& background, const CDibImage& frame, const ImageDescriptor& d) {
  if (!background.IsValid() || !frame.IsValid()) return;
  const std::int32_t screenHeight = static_cast<std::int32_t>(background.GetHeight());
  const std::int32_t screenWidth = static_cast<std::int32_t>(background.GetWidth());
  const std::int32_t frameHeight = static_cast<std::int32_t>(frame.GetHeight());
  const std::int32_t firstRow = std::max<std::int32_t>(0, screenHeight - d.top - frameHeight);
  const std::int32_t endRow = screenHeight - d.top;
  const std::int32_t endColumn = std::min<std::int32_t>(d.left + d.width, screenWidth);
  const std::int32_t trans = frame.GetTransIndex();
  // Whole rows can be copied or scanned by byte only when both pictures hold one byte per pixel;
  // other depths take the slower road by pixel accessors at the end of the loop.
  const bool bytes = background.GetBitCount() == 8 && frame.GetBitCount() == 8;
  // A canvas with an alpha mask (parts of it cleared to transparent) shows what a frame paints.
  BYTE* const mask = background.AlphaMask();
  for (std::int32_t row = firstRow; row < endRow; ++row) {
    const std::int32_t frameRow = row - firstRow;
    if (frameRow >= frameHeight) break;
    // The mask has one byte per pixel and no padding between rows, so its stride is the screen
    // width and not that of the pixel rows.
    BYTE* const alpha = mask != nullptr ? mask + static_cast<size_t>(row) * screenWidth : nullptr;
    if (bytes) {
      // Both one byte per pixel: straight through the rows.
      const BYTE* from = frame.RowAddress(frameRow);
      BYTE* to = background.RowAddress(row);
      // An index outside 0 to 255 can match no pixel, so the row has no holes and is copied in one
      // go.
      if (trans < 0 || trans > 255) {
        // A frame that starts right of the screen has endColumn at or before d.left; without this
        // test the negative difference would become a huge size_t.
        if (endColumn > d.left) {
          std::memcpy(to + d.left, from, static_cast<size_t>(endColumn - d.left));
          if (alpha != nullptr) std::memset(alpha + d.left, 255, static_cast<size_t>(endColumn - d.left));
        }
        continue;
      }
      for (std::int32_t column = d.left; column < endColumn; ++column) {
        const BYTE index = from[column - d.left];
        // A transparent pixel leaves both colour and alpha alone, so an area cleared earlier stays
        // clear under it.
        if (index == trans) continue;
        to[column] = index;
        if (alpha != nullptr) alpha[column] = 255;
      }
      continue;
    }
    for (std::int32_t column = d.left; column < endColumn; ++column) {
      const BYTE index = frame.GetPixelIndex(column - d.left, frameRow);
      if (index == trans) continue;
      background.SetPixelIndex(column, row, index);
      if (alpha != nullptr) alpha[column] = 255;
    }
  }
}

// Looks each index up in the frame's palette, so frames with different tables can share one
// canvas. The transparent index comes from the caller here, not from the frame, and a negative one
// makes every pixel paint.
void CDibImageGIF::MixFrameColours(CDibImage& background, const CDibImage& frame, const ImageDescriptor& d,
                                   std::int32_t transIndex) {
  if (!background.IsValid() || !frame.IsValid() || background.GetBitCount() != 24) return;
  DibColor palette[256];
  // All 256 entries are filled whatever the frame's depth, so no BYTE index can reach past the
  // array.
  for (std::int32_t i = 0; i < 256; ++i) palette[i] = frame.GetPaletteColor(static_cast<BYTE>(i));
  const std::int32_t screenHeight = static_cast<std::int32_t>(background.GetHeight());
  const std::int32_t screenWidth = static_cast<std::int32_t>(background.GetWidth());
  const std::int32_t frameHeight = static_cast<std::int32_t>(frame.GetHeight());
  const std::int32_t frameWidth =
      std::min<std::int32_t>(d.width, static_cast<std::int32_t>(frame.GetWidth()));
  BYTE* const alpha = background.AlphaMask();
  for (std::int32_t y = 0; y < frameHeight && d.top + y < screenHeight; ++y) {
    // Both pictures are bottom-up, so each is flipped by its own height: with a 100-row screen,
    // top 10 and a 20-row frame, y 0 reads frame row 19 and writes canvas row 89.
    const std::int32_t row = screenHeight - 1 - d.top - y;
    const std::int32_t frameRow = frameHeight - 1 - y;
    for (std::int32_t x = 0; x < frameWidth && d.left + x < screenWidth; ++x) {
      const BYTE index = frame.PixelIndexAt(x, frameRow);
      if (index == transIndex) continue;
      background.PutPixelColorAt(d.left + x, row, palette[index]);
      if (alpha != nullptr) alpha[static_cast<size_t>(row) * screenWidth + d.left + x] = 255;
    }
  }
}

void CDibImageGIF::FillScreenRect(CDibImage& picture, std::int32_t left, std::int32_t top, std::int32_t width,
                                  std::int32_t height, DibColor colour, BYTE alpha) {
  if (!picture.IsValid() || picture.GetBitCount() != 24) return;
  const std::int32_t screenWidth = static_cast<std::int32_t>(picture.GetWidth());
  const std::int32_t screenHeight = static_cast<std::int32_t>(picture.GetHeight());
  // The rectangle is cut to the screen as half-open ranges: left 90 and width 30 on 100 columns
  // give x0 90 and x1 100.
  const std::int32_t x0 = std::max(left, 0), x1 = std::min(left + width, screenWidth);
  const std::int32_t y0 = std::max(top, 0), y1 = std::min(top + height, screenHeight);
  if (x0 >= x1 || y0 >= y1) return;
  // One row of the colour, copied into every row of the rectangle.
  std::vector<BYTE> line(static_cast<size_t>(x1 - x0) * 3);
  // Pixels in memory are in the order blue, green, red.
  for (size_t i = 0; i < line.size(); i += 3) {
    line[i] = colour.blue;
    line[i + 1] = colour.green;
    line[i + 2] = colour.red;
  }
  BYTE* const mask = picture.AlphaMask();
  for (std::int32_t y = y0; y < y1; ++y) {
    const std::int32_t row = screenHeight - 1 - y;
    std::memcpy(picture.PixelAddress24(x0, row), line.data(), line.size());
    // Alpha is written only where a mask exists already; ClearToBackground makes one first when it
    // needs it.
    if (mask != nullptr) std::memset(mask + static_cast<size_t>(row) * screenWidth + x0, alpha, x1 - x0);
  }
}

void CDibImageGIF::SaveRect(std::vector<SavedRect>& saved, const ImageDescriptor& r) const {
  if (!IsValid()) return;
  const std::int32_t screenWidth = static_cast<std::int32_t>(GetWidth());
  const std::int32_t screenHeight = static_cast<std::int32_t>(GetHeight());
  SavedRect s;
  // The descriptor's fields are unsigned, so only the right and bottom edges need clipping.
  s.left = std::min<std::int32_t>(r.left, screenWidth);
  s.top = std::min<std::int32_t>(r.top, screenHeight);
  s.right = std::min<std::int32_t>(r.left + r.width, screenWidth);
  s.bottom = std::min<std::int32_t>(r.top + r.height, screenHeight);
  // Empty rectangles are never stored, so an empty alpha vector in a saved one can only mean that
  // the canvas had no mask.
  if (s.left >= s.right || s.top >= s.bottom) return;
  // Whole bytes of each row. A pixel outside the rectangle in a shared byte is put back too: the
  // earliest rectangle saved over it holds it as it was at the save, and that one goes back last.
  const size_t first = static_cast<size_t>(s.left) * GetBitCount() / 8;
  // The start is rounded down and the end up to whole bytes: at 4 bits, columns 3 to 5 give first
  // 1 and end 3, which takes in column 2 as well.
  const size_t end = (static_cast<size_t>(s.right) * GetBitCount() + 7) / 8;
  const size_t width = static_cast<size_t>(s.right - s.left);
  s.pixels.reserve((end - first) * static_cast<size_t>(s.bottom - s.top));
  if (AlphaIsValid()) s.alpha.reserve(width * static_cast<size_t>(s.bottom - s.top));
  for (std::int32_t y = s.top; y < s.bottom; ++y) {
    const std::int32_t row = screenHeight - 1 - y;
    // Rows are packed from the top of the rectangle down without padding, the order in which
    // RestoreRects reads them.
    s.pixels.insert(s.pixels.end(), RowAddress(row) + first, RowAddress(row) + end);
    if (AlphaIsValid()) {
      const BYTE* mask = AlphaMask() + static_cast<size_t>(row) * screenWidth + s.left;
      s.alpha.insert(s.alpha.end(), mask, mask + width);
    }
  }
  saved.push_back(std::move(s));
}

// Byte ranges are worked out again from the current depth and rows from the current height, so the
// canvas must keep its size and depth between SaveRect and this call.
void CDibImageGIF::RestoreRects(std::vector<SavedRect>& saved) {
  const std::int32_t screenWidth = static_cast<std::int32_t>(GetWidth());
  const std::int32_t screenHeight = static_cast<std::int32_t>(GetHeight());
  // Last saved first: where rectangles overlap, the oldest content is what remains.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    const SavedRect& s = *it;
    const size_t first = static_cast<size_t>(s.left) * GetBitCount() / 8;
    const size_t end = (static_cast<size_t>(s.right) * GetBitCount() + 7) / 8;
    const size_t width = static_cast<size_t>(s.right - s.left);
    for (std::int32_t y = s.top; y < s.bottom; ++y) {
      const std::int32_t row = screenHeight - 1 - y;
      const size_t at = static_cast<size_t>(y - s.top);
      std::memcpy(RowAddress(row) + first, s.pixels.data() + at * (end - first), end - first);
      if (!AlphaIsValid()) continue;
      BYTE* const mask = AlphaMask() + static_cast<size_t>(row) * screenWidth + s.left;
      // Saved before the canvas had a mask: it was opaque there.
      if (s.alpha.empty()) {
        std::memset(mask, 255, width);
      } else {
        std::memcpy(mask, s.alpha.data() + at * width, width);
      }
    }
  }
  // Emptied so that the next restore does not bring back this older content.
  saved.clear();
}

void CDibImageGIF::ClearToBackground(const ImageDescriptor& p, std::int32_t transIndex, BYTE fillIndex,
                                     DibColor colour) {
  if (!IsValid()) return;  // a canvas that could not be made has nothing to clear
  // Cleared pixels are transparent: by the transparent index when the canvas has one, else by an
  // alpha mask (made now, opaque everywhere else), as browsers show such frames.
  if (transIndex < 0) AlphaCreate();
  // The colour is written even though alpha 0 hides it, so the pixels under the mask have a
  // defined value.
  if (GetBitCount() == 24) {
    FillScreenRect(*this, p.left, p.top, p.width, p.height, colour, 0);
    return;
  }
  const std::int32_t screenWidth = static_cast<std::int32_t>(GetWidth());
  const std::int32_t screenHeight = static_cast<std::int32_t>(GetHeight());
  const std::int32_t right = std::min<std::int32_t>(p.left + p.width, screenWidth);
  const std::int32_t bottom = std::min<std::int32_t>(p.top + p.height, screenHeight);
  // A rectangle starting beyond the right edge would give memset a negative length; one starting
  // below the screen simply runs no rows.
  if (p.left >= right) return;
  // Without a transparent index the mask does the hiding, and fillIndex is only the value left
  // beneath it.
  const BYTE index = transIndex >= 0 ? static_cast<BYTE>(transIndex) : fillIndex;
  BYTE* const mask = AlphaMask();
  for (std::int32_t y = p.top; y < bottom; ++y) {
    const std::int32_t row = screenHeight - 1 - y;
    if (GetBitCount() == 8) {
      std::memset(RowAddress(row) + p.left, index, static_cast<size_t>(right - p.left));
    } else {
      for (std::int32_t x = p.left; x < right; ++x) PutPixelIndexAt(x, row, index);
    }
    // A mask that exists is zeroed even when the transparent index was used, so the two agree;
    // MixFrame sets it back to 255 wherever a later frame paints.
    if (mask != nullptr)
      std::memset(mask + static_cast<size_t>(row) * screenWidth + p.left, 0, right - p.left);
  }
}
