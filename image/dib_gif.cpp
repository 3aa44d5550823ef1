// The GIF decoder's walk through the stream: the screen, its blocks and extensions, and the frames
// they hold. The LZW data is dib_gif_lzw.cpp's, the composing of frames dib_gif_frames.cpp's.
#include "image/dib_gif.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/byte_reader.h"

namespace {

constexpr BYTE kExtension = 0x21;  // '!'
constexpr BYTE kImage = 0x2C;      // ','
constexpr BYTE kTrailer = 0x3B;    // ';'
// Bytes read at a time where the stream is scanned for an introducer.
constexpr DWORD kScanChunk = 64;

bool ReadByte(CDibFile* file, BYTE& b) { return file->Read(&b, 1, 1) == 1; }

void SkipBytes(CDibFile* file, std::int32_t n) {
  if (n > 0) file->Seek(n, 1);
}

}  // namespace

bool CDibImageGIF::Decode(CDibFile* file) {
  if (file == nullptr) return false;
  return RunDecoder(DIBIMAGE_FORMAT_GIF, [&] { return DecodeBody(file); });
}

bool CDibImageGIF::ReadImageDescriptor(CDibFile* file, ImageDescriptor& d) {
  BYTE b[9];
  if (file->Read(b, 9, 1) != 1) return false;
  platform::ByteReader r(b, sizeof b);
  d.left = r.U16();
  d.top = r.U16();
  d.width = r.U16();
  d.height = r.U16();
  d.flags = r.U8();
  return true;
}

bool CDibImageGIF::DecodeBody(CDibFile* file) {
  BYTE head[13];
  if (file->Read(head, 13, 1) != 1 || std::memcmp(head, "GIF8", 4) != 0) return false;
  platform::ByteReader r(head + 6, sizeof head - 6);
  ScreenDescriptor screen;
  screen.width = r.U16();
  screen.height = r.U16();
  screen.flags = r.U8();
  screen.background = r.U8();
  screen.aspect = r.U8();

  BYTE globalTable[256 * 3] = {};
  const bool hasGlobal = (screen.flags & 0x80) != 0;
  if (m_info.stopWord == -1) {
    // A screen of 0 x 0 takes its size from the first frame, as the decode would.
    if (screen.width == 0 && screen.height == 0) {
      if (hasGlobal) SkipBytes(file, 3 * (2 << (screen.flags & 7)));
      CountFrames(file, screen);
    }
    if (!SetSizeOnly(screen.width, screen.height, DIBIMAGE_FORMAT_GIF)) throw "";
    return true;
  }
  int trueColorPoints = 0;
  if (hasGlobal) {
    const DWORD entries = 2u << (screen.flags & 7);
    if (file->Read(globalTable, 3 * entries, 1) != 1) return false;
  } else {
    ++trueColorPoints;  // no global table: one point towards the true-colour mode
  }

  const DibLimits limits = DibGetLimits();
  m_restoreSeen = false;
  const std::int32_t frameCount = CountFrames(file, screen, globalTable);
  m_info.frameCount = frameCount;
  if (frameCount > limits.maxFrames) throw "GIF: too many frames";
  if (m_info.currentFrame < 0 || m_info.currentFrame >= frameCount) return false;
  // Every frame is composed at screen size: a few kilobytes may claim a huge screen and hundreds
  // of frames, so the work is bounded before any of it is done.
  if (static_cast<std::uint64_t>(screen.width) * screen.height * static_cast<std::uint64_t>(frameCount) >
      limits.maxComposedPixels)
    throw "GIF: the animation exceeds the pixel limit";
  if (frameCount == 1) trueColorPoints = 0;
  // Frames with tables of their own that differ: the canvas is true colour (below).
  bool colourCanvas = m_palettesDiffer && trueColorPoints < 2;
  if (m_info.retrieveAllFrames) {
    // Every frame is kept at screen size (up to 8 bits a pixel and a 256-entry palette, or true
    // colour with an alpha mask): the total is checked before the first one is made.
    const std::uint64_t width = screen.width, height = screen.height;
    const std::uint64_t frameBytes = colourCanvas
                                         ? DIB_HEADER_SIZE + (width * 3 + 3) / 4 * 4 * height + width * height
                                         : DIB_HEADER_SIZE + 256 * 4 + (width + 3) / 4 * 4 * height;
    if (frameBytes * static_cast<std::uint64_t>(frameCount) > limits.maxKeptFrameBytes)
      throw "GIF: the frames exceed the memory limit";
  }

  // This object is the canvas: made at the first frame, then each frame is composed onto the one
  // before in place, so a frame costs its own pixels (and a copy when every frame is kept).
  std::unique_ptr<CDibImage> frame;  // the frame's own pixels
  // What the canvas held, under each rectangle changed since it was last saved (after a frame
  // of disposal 0 or 1): disposal 3 puts it back. Only the changed rectangles are kept, so a
  // frame costs its own area, not the screen's.
  std::vector<SavedRect> saved;
  std::vector<BYTE> savedPalette;
  std::unique_ptr<CDibImage> trueColor;  // the true-colour picture
  std::int32_t firstTransIndex = -1;
  BYTE fillIndex = 0;  // the index an indexed canvas starts with
  // The true-colour canvas's background: the first frame's colour at the fill index, transparent
  // (alpha 0) when the first frame has a transparent index.
  DibColor backgroundColour;
  std::int32_t frameIndex = 0;
  bool afterZero = true;
  for (Block block; (block = NextBlock(file, afterZero)) != Block::End;) {
    if (m_info.stopWord > 0) return false;
    if (block == Block::Trailer) break;
    if (block == Block::Extension) {
      if (!ReadExtension(file)) break;
      continue;
    }

    // One frame.
    ImageDescriptor d;
    if (!ReadImageDescriptor(file, d)) break;
    if (d.left + d.width > screen.width || d.top + d.height > screen.height) continue;
    if (frameIndex == 0 && d.width != screen.width && d.height != screen.height) ++trueColorPoints;
    const bool normalMode = trueColorPoints < 2;
    if (!normalMode) colourCanvas = false;  // the true-colour mode paints every frame its own way

    BYTE localTable[256 * 3] = {};
    const bool hasLocal = (d.flags & 0x80) != 0;
    const DWORD colors = hasLocal ? 2u << (d.flags & 7) : 2u << (screen.flags & 7);
    if (hasLocal && file->Read(localTable, 3 * colors, 1) != 1) break;
    const BYTE* table = hasLocal ? localTable : globalTable;
    const DWORD bits = colors <= 2 ? 1 : colors <= 16 ? 4 : 8;

    // This frame's transparent index: from the graphic control extension read last.
    const std::int32_t frameTransIndex = (m_control[0] & 1) ? m_control[3] : -1;

    if (normalMode && frameIndex == 0) {
      firstTransIndex = m_info.transIndex;
      if (colourCanvas) {
        Create(screen.width, screen.height, 24, DIBIMAGE_FORMAT_GIF);
        const DWORD fill = m_control[3];
        if (fill < colors)
          backgroundColour = MakeDibColor(table[3 * fill], table[3 * fill + 1], table[3 * fill + 2]);
        if (firstTransIndex >= 0) AlphaCreate();
        FillScreenRect(*this, 0, 0, screen.width, screen.height, backgroundColour, 0);
      } else {
        Create(screen.width, screen.height, bits, DIBIMAGE_FORMAT_GIF);
        fillIndex = m_control[3];
        if (fillIndex != 0) FillPixels(fillIndex);  // a new picture is all index 0 already
      }
      if (m_restoreSeen && IsValid())
        savedPalette.assign(PaletteAddress(), PaletteAddress() + GetPaletteSize());
    } else if (normalMode && m_frameDisposal == 2) {
      // Restore to background: only the previous frame's own rectangle is cleared; the rest of the
      // canvas stays as it was.
      if (m_restoreSeen) SaveRect(saved, m_previousFrame);
      ClearToBackground(m_previousFrame, colourCanvas ? -1 : firstTransIndex, fillIndex, backgroundColour);
    } else if (normalMode && m_frameDisposal == 3 && IsValid()) {
      // Back to the saved canvas (pixels, palette and alpha). An indexed canvas then takes a
      // gray-ramp palette's values as alpha.
      RestoreRects(saved);
      if (savedPalette.size() == GetPaletteSize())
        std::copy(savedPalette.begin(), savedPalette.end(), PaletteAddress());
      if (!colourCanvas) AlphaFromGray(this);
    }

    // The frame's own pixels.
    // One object for every frame: each one's pixels are made anew, its information taken again.
    if (frame)
      frame->Destroy();
    else
      frame = std::make_unique<CDibImage>(DIBIMAGE_FORMAT_GIF);
    frame->CopyInfoFrom(this);
    const bool created = frame->Create(d.width, d.height, bits, DIBIMAGE_FORMAT_GIF) != nullptr;
    if (created && (hasLocal || hasGlobal)) {
      BYTE red[256], green[256], blue[256];
      for (DWORD i = 0; i < 256; ++i) {
        const bool inTable = i < colors;
        red[i] = inTable ? table[3 * i] : 255;
        green[i] = inTable ? table[3 * i + 1] : 255;
        blue[i] = inTable ? table[3 * i + 2] : 255;
      }
      frame->SetPaletteRGB(m_info.transIndex >= 0 ? 256 : colors, red, green, blue);
    }
    CDibImage* const target = created ? frame.get() : nullptr;
    StartRows(target, (d.flags & 0x40) != 0, d.height);
    const std::int32_t dataStart = file->Tell();
    std::int32_t badCodes = 0;
    m_undefinedCode = false;
    DecodeLzw(file, target, static_cast<std::int16_t>(d.width), badCodes);
    if (m_info.stopWord != 0) return false;
    // A code the table does not hold yet has no pixels: the file is damaged, not to be guessed at.
    if (m_undefinedCode) throw "GIF: LZW code not defined";

    if (normalMode && created && m_restoreSeen) SaveRect(saved, d);
    if (colourCanvas) {
      if (created) MixFrameColours(*this, *frame, d, frameTransIndex);
      SetTransIndex(-1);  // transparency is in the alpha mask
    } else if (normalMode) {
      if (created) MixFrame(*this, *frame, d);
      SetTransIndex(firstTransIndex);
      if (created && IsValid()) {
        // As many entries as this frame has: a 2-colour frame over a 256-colour background
        // changes its first two.
        SetPaletteQuads(reinterpret_cast<const DibColor*>(frame->PaletteAddress()),
                        std::min<DWORD>(256, frame->GetNumColors()));
      }
    } else {
      m_info.currentFrame = frameCount - 1;  // every frame is read
      if (!trueColor) {
        trueColor = std::make_unique<CDibImage>(DIBIMAGE_FORMAT_GIF);
        trueColor->CopyInfoFrom(this);
        trueColor->Create(screen.width, screen.height, 24, DIBIMAGE_FORMAT_GIF);
      }
      if (created && trueColor->IsValid()) {
        const std::int32_t fh = d.height;
        for (std::int32_t y = 0; y < fh; ++y) {
          for (std::int32_t x = 0; x < d.width; ++x) {
            trueColor->SetPixelColor(d.left + x, screen.height - 1 - d.top - y,
                                     frame->GetPixelColor(x, fh - y - 1, false));
          }
        }
      }
    }
    m_frameDisposal = static_cast<BYTE>((m_control[0] >> 2) & 7);
    m_previousFrame = d;
    Reposition(file, dataStart, badCodes);

    if (m_info.retrieveAllFrames && normalMode && frameIndex < frameCount) {
      if (frameIndex == 0) {
        m_frames.clear();
        m_frames.resize(static_cast<size_t>(frameCount));
      }
      if (m_frames.size() == static_cast<size_t>(frameCount)) {
        auto copy = std::make_unique<CDibImage>(*this, true, true, true);
        copy->SetRetrieveAllFrames(false);
        m_frames[static_cast<size_t>(frameIndex)] = std::move(copy);
      }
    }
    if (frameIndex == m_info.currentFrame) break;
    if (normalMode && m_restoreSeen && IsValid() && (m_frameDisposal == 0 || m_frameDisposal == 1)) {
      saved.clear();
      savedPalette.assign(PaletteAddress(), PaletteAddress() + GetPaletteSize());
    }
    ++frameIndex;
  }

  if (trueColorPoints >= 2) {
    if (trueColor && trueColor->IsValid()) {
      if ((m_control[0] & 1) && frame) {
        // The last frame's colour at its transparent index.
        trueColor->SetTransColor(frame->GetPaletteColor(static_cast<BYTE>(m_info.transIndex)));
        trueColor->SetTransIndex(0);
      }
      TakeOver(trueColor.get(), true);
    } else if (frame && frame->IsValid()) {
      TakeOver(frame.get(), false);  // no screen-size picture could be made: the last frame alone
    }
  }
  return true;
}

std::int32_t CDibImageGIF::CountFrames(CDibFile* file, ScreenDescriptor& screen, const BYTE* globalTable) {
  const std::int32_t start = file->Tell();
  const std::int32_t limit = DibGetLimits().maxFrames;
  std::int32_t count = 0;
  bool afterZero = true;
  // The first counted frame's table (entries of 3 bytes), against which the others are compared.
  const DWORD globalEntries = 2u << (screen.flags & 7);
  std::vector<BYTE> firstTable, table;
  m_palettesDiffer = false;
  for (Block block; (block = NextBlock(file, afterZero)) != Block::End;) {
    if (block == Block::Trailer) break;
    if (block == Block::Extension) {
      ReadExtension(file);
      continue;
    }
    ImageDescriptor d;
    if (!ReadImageDescriptor(file, d)) break;
    if (screen.width == 0 && screen.height == 0) {
      screen.width = d.width;
      screen.height = d.height;
    }
    if (d.left + d.width > screen.width || d.top + d.height > screen.height) continue;
    if (++count > limit) break;  // already too many: the decode refuses the file
    if (d.flags & 0x80) {
      table.resize(3 * (2u << (d.flags & 7)));
      if (globalTable == nullptr || file->Read(table.data(), static_cast<DWORD>(table.size()), 1) != 1)
        SkipBytes(file, static_cast<std::int32_t>(table.size()));
    } else if (globalTable != nullptr) {
      table.assign(globalTable, globalTable + 3 * globalEntries);
    }
    if (globalTable != nullptr) {
      if (count == 1)
        firstTable = table;
      else if (table != firstTable)
        m_palettesDiffer = true;
    }
    StartRows(nullptr, false, d.height);
    const std::int32_t dataStart = file->Tell();
    std::int32_t badCodes = 0;
    DecodeLzw(file, nullptr, static_cast<std::int16_t>(d.width), badCodes);
    Reposition(file, dataStart, badCodes);
  }
  file->Seek(start, 0);
  return count;
}

CDibImageGIF::Block CDibImageGIF::NextBlock(CDibFile* file, bool& afterZero) {
  // The bytes are read a chunk at a time and the stream put back after the introducer found: a
  // damaged file may hold long runs of bytes to pass over, and a read a byte is a call a byte.
  BYTE chunk[kScanChunk];
  for (DWORD got; (got = file->Read(chunk, 1, sizeof chunk)) != 0;) {
    for (DWORD i = 0; i < got; ++i) {
      const BYTE c = chunk[i];
      if (!afterZero && c != 0) continue;  // data bytes not consumed: wait for a zero and an introducer
      const Block block = c == kExtension ? Block::Extension
                          : c == kImage   ? Block::Image
                          : c == kTrailer ? Block::Trailer
                                          : Block::End;
      if (block != Block::End) {
        file->Seek(static_cast<std::int32_t>(i + 1) - static_cast<std::int32_t>(got), 1);
        return block;
      }
      afterZero = c == 0;
    }
  }
  return Block::End;
}

bool CDibImageGIF::ReadExtension(CDibFile* file) {
  BYTE label = 0;
  if (!ReadByte(file, label)) return false;
  bool good = true;
  BYTE size = 0;
  switch (label) {
    case 0xF9: {  // graphic control
      if (!ReadByte(file, size)) return false;
      const DWORD got = file->Read(m_control, 1, 4);
      good = size == got;
      if (good) {
        m_info.transIndex = (m_control[0] & 1) ? m_control[3] : -1;
        m_info.frameDelay = platform::ByteReader(m_control + 1, 2).U16();
        SetDisposal(static_cast<BYTE>((m_control[0] >> 2) & 7));
        if (GetDisposal() == 3) m_restoreSeen = true;
      }
      break;
    }
    case 0xFE: {  // comment
      if (!ReadByte(file, size)) return false;
      good = file->Read(m_comment, size, 1) == 1;
      m_comment[good ? size : 0] = 0;
      break;
    }
    case 0xFF: {  // application
      if (!ReadByte(file, size) || size != 11) return false;
      BYTE id[11];
      if (file->Read(id, 11, 1) != 1) return false;
      if (!ReadByte(file, size)) return false;
      BYTE data[256];
      good = file->Read(data, size, 1) == 1;
      if (good && size > 2) m_loopCount = data[1] + 256 * data[2];
      break;
    }
    default:
      break;
  }
  while (good) {
    if (!ReadByte(file, size) || size == 0) break;
    SkipBytes(file, size);
  }
  return good;
}

std::int32_t CDibImageGIF::SkipToNextImage(CDibFile* file, std::int32_t position) {
  file->Seek(position, 0);
  // Chunk by chunk, as NextBlock: the stream is put back on the image separator found.
  BYTE chunk[kScanChunk];
  BYTE previous = 0;
  for (DWORD got; (got = file->Read(chunk, 1, sizeof chunk)) != 0;) {
    for (DWORD i = 0; i < got; ++i) {
      if (chunk[i] == kImage && previous == 0) {
        file->Seek(static_cast<std::int32_t>(i) - static_cast<std::int32_t>(got), 1);
        return file->Tell();
      }
      previous = chunk[i];
    }
  }
  return -1;
}
