#include "image/dib_gif.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/byte_reader.h"

namespace {

constexpr BYTE kExtension = 0x21;  // '!'
constexpr BYTE kImage = 0x2C;      // ','
constexpr BYTE kTrailer = 0x3B;    // ';'
constexpr std::int32_t kBufferFill = 16383;
constexpr std::int16_t kMaxCodeSize = 12;
constexpr DWORD kCodeMask[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                                 0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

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
  BYTE c = 0;
  while (ReadByte(file, c)) {
    if (!afterZero && c != 0) continue;  // data bytes not consumed: wait for a zero and an introducer
    if (c == kExtension) return Block::Extension;
    if (c == kImage) return Block::Image;
    if (c == kTrailer) return Block::Trailer;
    afterZero = c == 0;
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

void CDibImageGIF::StartRows(CDibImage* target, bool interlaced, std::int32_t height) {
  m_interlaced = interlaced ? 1 : 0;
  m_frameHeight = height;
  m_rowStep = 8;
  m_outRow = 0;
  m_pass = 0;
  m_writerRow = target != nullptr ? static_cast<std::int32_t>(target->GetHeight()) - 1 : 0;
  m_bufferPos = m_bufferCount = 0;
  m_terminatorRead = false;
}

void CDibImageGIF::InitTables(std::int16_t size) {
  m_codeSize = static_cast<std::int16_t>(size + 1);
  m_clearCode = static_cast<std::int16_t>(1 << size);
  m_endCode = static_cast<std::int16_t>(m_clearCode + 1);
  m_firstFree = m_slot = static_cast<std::int16_t>(m_clearCode + 2);
  m_codeLimit = static_cast<std::int16_t>(1 << m_codeSize);
  m_blockLeft = 0;
  m_bitBuffer = 0;
  m_bitCount = 0;
  std::memset(m_stack, 0, sizeof m_stack);
  std::memset(m_suffix, 0, sizeof m_suffix);
  std::memset(m_prefix, 0, sizeof m_prefix);
  std::memset(m_length, 0, sizeof m_length);
  std::memset(m_position, 0, sizeof m_position);
}

inline bool CDibImageGIF::FillBuffer(CDibFile* file) {
  if (m_bufferPos < m_bufferCount) return true;
  m_bufferCount = static_cast<std::int32_t>(file->Read(m_buffer, 1, kBufferFill));
  m_bufferPos = 0;
  return m_bufferCount > 0;
}

inline std::int16_t CDibImageGIF::NextByte(CDibFile* file) {
  if (!FillBuffer(file)) return -1;
  return m_buffer[m_bufferPos++];
}

inline std::int16_t CDibImageGIF::NextCode(CDibFile* file) {
  if (m_bitCount < m_codeSize) {
    // Fill the bit buffer from the current sub-block, up to 64 bits; the next sub-block is opened
    // only when the code needs its bits (the zero-length one ends the data).
    while (m_bitCount < m_codeSize) {
      if (m_blockLeft <= 0) {
        if (m_terminatorRead) return m_endCode;
        const std::int16_t size = NextByte(file);
        if (size < 0) return size;
        if (size == 0) {
          m_terminatorRead = true;
          return m_endCode;
        }
        m_blockLeft = size;
      }
      if (!FillBuffer(file)) return -1;
      std::int32_t take = std::min<std::int32_t>(m_blockLeft, m_bufferCount - m_bufferPos);
      take = std::min<std::int32_t>(take, (64 - m_bitCount) / 8);
      for (std::int32_t i = 0; i < take; ++i) {
        m_bitBuffer |= static_cast<std::uint64_t>(m_buffer[m_bufferPos++]) << m_bitCount;
        m_bitCount += 8;
      }
      m_blockLeft = static_cast<std::int16_t>(m_blockLeft - take);
    }
  }
  const DWORD code = static_cast<DWORD>(m_bitBuffer) & kCodeMask[m_codeSize];
  m_bitBuffer >>= m_codeSize;
  m_bitCount -= m_codeSize;
  return static_cast<std::int16_t>(code);
}

void CDibImageGIF::SkipLzw(CDibFile* file, std::int16_t size, std::int32_t& badCodes) {
  std::int16_t code = 0;
  while ((code = NextCode(file)) != m_endCode) {
    if (code < 0) return;
    if (code == m_clearCode) {
      m_codeSize = static_cast<std::int16_t>(size + 1);
      m_slot = m_firstFree;
      m_codeLimit = static_cast<std::int16_t>(1 << m_codeSize);
      while ((code = NextCode(file)) == m_clearCode) {
      }
      if (code == m_endCode || code < 0) return;
      continue;
    }
    if (code > m_slot) ++badCodes;
    if (m_slot < m_codeLimit) ++m_slot;
    if (m_slot >= m_codeLimit && m_codeSize < kMaxCodeSize) {
      m_codeLimit = static_cast<std::int16_t>(m_codeLimit << 1);
      ++m_codeSize;
    }
  }
}

std::int32_t CDibImageGIF::StackString(std::int32_t code, std::int32_t oldCode, BYTE firstChar, bool kwkwk,
                                       BYTE& root) {
  std::int32_t current = code;
  std::int32_t sp = 0;
  if (kwkwk) {
    current = oldCode;
    m_stack[sp++] = firstChar;
  }
  // A damaged table may hold a loop: the walk is bounded by the table's size and the stack's.
  for (std::int32_t steps = 0; current >= m_firstFree && steps < 4096 && sp < 4096; ++steps) {
    m_stack[sp++] = m_suffix[current];
    current = m_prefix[current];
  }
  if (sp < 4096) m_stack[sp++] = static_cast<BYTE>(current);
  root = static_cast<BYTE>(current);
  return sp;
}

std::int16_t CDibImageGIF::DecodeLzw(CDibFile* file, CDibImage* target, std::int16_t lineWidth,
                                     std::int32_t& badCodes) {
  const std::int16_t size = NextByte(file);
  if (size < 0) return size;
  if (size < 2 || size > 9) return BAD_CODE_SIZE;
  InitTables(size);
  const std::int32_t width = static_cast<WORD>(lineWidth);
  if (target == nullptr || width == 0) {
    SkipLzw(file, size, badCodes);
    return 0;
  }
  if (static_cast<std::uint64_t>(width) * target->GetHeight() <= m_frameBufferLimit) {
    return DecodeIntoBuffer(file, target, size, width, badCodes);
  }

  std::vector<BYTE> lineBuffer(static_cast<size_t>(width) + 1);
  BYTE* const line = lineBuffer.data();
  std::int32_t filled = 0;
  auto emit = [&](BYTE value) -> std::int16_t {
    line[filled++] = value;
    if (filled == width) {
      filled = 0;
      return PutLine(target, line, width);
    }
    return 0;
  };
  // Length of a code's string; 0 for a code no entry defines.
  auto lengthOf = [&](std::int32_t code) -> std::int32_t { return code < m_firstFree ? 1 : m_length[code]; };

  std::int32_t oldCode = 0;
  BYTE firstChar = 0;
  std::int16_t code = 0;
  bool consistent = true;  // no bad code yet: every string's length is known
  while ((code = NextCode(file)) != m_endCode) {
    if (code < 0) return 0;  // a read error ends the frame
    if (code == m_clearCode) {
      m_codeSize = static_cast<std::int16_t>(size + 1);
      m_slot = m_firstFree;
      m_codeLimit = static_cast<std::int16_t>(1 << m_codeSize);
      while ((code = NextCode(file)) == m_clearCode) {
      }
      if (code == m_endCode) break;
      if (code < 0) return 0;
      if (code >= m_slot) {
        m_undefinedCode = true;
        code = 0;
      }
      oldCode = code;
      firstChar = static_cast<BYTE>(code);
      const std::int16_t status = emit(static_cast<BYTE>(code));
      if (status < 0) return status;
      continue;
    }
    if (code > m_slot) {
      ++badCodes;
      consistent = false;
      m_undefinedCode = true;
    }
    const bool kwkwk = code >= m_slot;
    const std::int32_t length = consistent ? (kwkwk ? lengthOf(oldCode) + 1 : lengthOf(code)) : 0;
    BYTE root = 0;
    if (length > 0 && filled + length <= width) {
      // The whole string fits in the line: write it backwards in place.
      BYTE* p = line + filled + length - 1;
      std::int32_t current = code;
      if (kwkwk) {
        *p-- = firstChar;
        current = oldCode;
      }
      for (BYTE* const begin = line + filled; p > begin; --p) {
        *p = m_suffix[current];
        current = m_prefix[current];
      }
      *p = static_cast<BYTE>(current);
      root = static_cast<BYTE>(current);
      filled += length;
      if (filled == width) {
        filled = 0;
        const std::int16_t status = PutLine(target, line, width);
        if (status < 0) return status;
      }
    } else {
      // The general road through the stack: strings across line ends and damaged tables.
      std::int32_t sp = StackString(code, oldCode, firstChar, kwkwk, root);
      while (sp > 0) {
        const std::int16_t status = emit(m_stack[--sp]);
        if (status < 0) return status;
      }
    }
    firstChar = root;
    if (m_slot < m_codeLimit) {
      m_suffix[m_slot] = root;
      m_prefix[m_slot] = static_cast<WORD>(oldCode);
      const std::int32_t oldLength = lengthOf(oldCode);
      m_length[m_slot] = static_cast<WORD>(oldLength != 0 ? oldLength + 1 : 0);
      ++m_slot;
    }
    oldCode = code;
    if (m_slot >= m_codeLimit && m_codeSize < kMaxCodeSize) {
      m_codeLimit = static_cast<std::int16_t>(m_codeLimit << 1);
      ++m_codeSize;
    }
  }
  if (filled != 0) return PutLine(target, line, filled);
  return 0;
}

std::int16_t CDibImageGIF::DecodeIntoBuffer(CDibFile* file, CDibImage* target, std::int16_t size,
                                            std::int32_t width, std::int32_t& badCodes) {
  // The buffer starts with one byte per root code, so every code, root or not, is a place and a
  // length in it; the frame's pixels follow, then 8 bytes of slack for whole-word copies.
  const std::uint64_t base = static_cast<std::uint64_t>(m_clearCode);
  const std::uint64_t end = base + static_cast<std::uint64_t>(width) * target->GetHeight();
  std::vector<BYTE> buffer(static_cast<size_t>(end) + 8);
  BYTE* const out = buffer.data();
  for (std::int32_t root = 0; root < m_clearCode; ++root) {
    out[root] = static_cast<BYTE>(root);
    m_length[root] = 1;
    m_position[root] = static_cast<DWORD>(root);
  }
  // Copies a string from its earlier place; short ones as one 8-byte word into the slack.
  auto copy = [out](std::uint64_t to, std::uint64_t from, std::uint64_t length, std::uint64_t room) {
    if (length <= 8) {
      std::uint64_t word;
      std::memcpy(&word, out + from, 8);
      std::memcpy(out + to, &word, 8);
    } else {
      std::memcpy(out + to, out + from, static_cast<size_t>(std::min(length, room)));
    }
  };

  std::uint64_t filled = base;
  std::uint64_t previousPos = 0, previousLength = 0;  // the old code's string in the buffer
  std::int32_t oldCode = 0;
  BYTE firstChar = 0;
  bool consistent = true;  // no bad code yet: every string's place and length are known
  bool full = false;       // more pixels came than the frame has
  std::int16_t code = 0;
  while ((code = NextCode(file)) != m_endCode) {
    if (code < 0) break;  // a read error ends the frame
    if (code == m_clearCode) {
      m_codeSize = static_cast<std::int16_t>(size + 1);
      m_slot = m_firstFree;
      m_codeLimit = static_cast<std::int16_t>(1 << m_codeSize);
      while ((code = NextCode(file)) == m_clearCode) {
      }
      if (code == m_endCode || code < 0) break;
      if (code >= m_slot) {
        m_undefinedCode = true;
        code = 0;
      }
      oldCode = code;
      firstChar = static_cast<BYTE>(code);
      if (filled < end) {
        previousPos = filled;
        previousLength = 1;
        out[filled++] = static_cast<BYTE>(code);
      } else {
        full = true;
      }
      if (full && !m_interlaced) break;
      continue;
    }
    if (code > m_slot) {
      ++badCodes;
      consistent = false;
      m_undefinedCode = true;
    }
    const bool kwkwk = code >= m_slot;
    std::uint64_t length = 0;
    BYTE root = 0;
    if (!full) {
      const std::uint64_t room = end - filled;
      if (consistent && kwkwk) {
        // The old string and its own first character.
        length = previousLength + 1;
        copy(filled, previousPos, previousLength, room);
        out[filled + std::min(previousLength, room)] = firstChar;  // inside the slack at worst
        root = firstChar;
      } else if (consistent && m_length[code] != 0) {
        length = m_length[code];
        const std::uint64_t from = m_position[code];
        copy(filled, from, length, room);
        root = out[from];
      } else {
        // Damaged tables: walk the chain through the stack, bounded by the table's size.
        std::int32_t sp = StackString(code, oldCode, firstChar, kwkwk, root);
        length = static_cast<std::uint64_t>(sp);
        const std::uint64_t n = std::min(length, room);
        for (std::uint64_t i = 0; i < n; ++i)
          out[filled + i] = m_stack[sp - 1 - static_cast<std::int32_t>(i)];
      }
      if (length > room) full = true;
    }
    if (m_slot < m_codeLimit) {
      m_suffix[m_slot] = root;
      m_prefix[m_slot] = static_cast<WORD>(oldCode);
      m_length[m_slot] = static_cast<WORD>(consistent ? previousLength + 1 : 0);
      m_position[m_slot] = static_cast<DWORD>(previousPos);
      ++m_slot;
    }
    oldCode = code;
    firstChar = root;
    if (!full) {
      previousPos = filled;
      previousLength = length;
      filled += length;
    }
    if (m_slot >= m_codeLimit && m_codeSize < kMaxCodeSize) {
      m_codeLimit = static_cast<std::int16_t>(m_codeLimit << 1);
      ++m_codeSize;
    }
    // More pixels than rows: a plain frame stops here; an interlaced one reads on, dropping them.
    if (full && !m_interlaced) break;
  }
  // Deliver the rows, the last one as far as it came.
  for (std::uint64_t at = base; at < filled; at += static_cast<std::uint64_t>(width)) {
    const std::int32_t length = static_cast<std::int32_t>(std::min<std::uint64_t>(width, filled - at));
    if (PutLine(target, out + at, length) < 0) return -1;
  }
  return full ? -1 : 0;
}

std::int16_t CDibImageGIF::PutLine(CDibImage* target, BYTE* line, std::int32_t length) {
  const WORD bits = target->GetBitCount();
  std::int32_t bytes = length;
  if (bits == 1 || bits == 4) {
    // Pack the one-byte indices in place, leftmost pixel in the high bits.
    const std::int32_t perByte = 8 / bits;
    bytes = (length + perByte - 1) / perByte;
    for (std::int32_t i = 0; i < bytes; ++i) {
      BYTE packed = 0;
      for (std::int32_t k = 0; k < perByte; ++k) {
        const std::int32_t x = i * perByte + k;
        const BYTE v = x < length ? static_cast<BYTE>(line[x] & ((1 << bits) - 1)) : 0;
        packed = static_cast<BYTE>(packed | (v << (8 - bits * (k + 1))));
      }
      line[i] = packed;
    }
  }
  const std::int32_t height = static_cast<std::int32_t>(target->GetHeight());
  const std::int32_t copy = std::min<std::int32_t>(bytes, static_cast<std::int32_t>(target->GetEffWidth()));
  if (!m_interlaced) {
    if (m_writerRow < 0 || m_writerRow >= height) return -1;
    std::memcpy(target->RowAddress(m_writerRow), line, static_cast<size_t>(copy));
    --m_writerRow;
    return 0;
  }
  // Interlaced: rows 0, 8, 16, ..., then 4, 12, ..., then 2, 6, ..., then 1, 3, 5, ...; rows past
  // the frame's height (more data than rows) are dropped.
  if (m_outRow < height)
    std::memcpy(target->RowAddress(height - 1 - m_outRow), line, static_cast<size_t>(copy));
  m_outRow += m_rowStep;
  while (m_outRow >= m_frameHeight && m_pass < 3) {
    ++m_pass;
    if (m_pass == 1) {
      m_outRow = 4;  // step stays 8
    } else if (m_pass == 2) {
      m_rowStep = 4;
      m_outRow = 2;
    } else {
      m_rowStep = 2;
      m_outRow = 1;
    }
  }
  return 0;
}

void CDibImageGIF::Reposition(CDibFile* file, std::int32_t start, std::int32_t badCodes) {
  if (badCodes > 0) {
    SkipToNextImage(file, start);
    return;
  }
  // Back over the part of the input buffer not used, to one byte past the end of the sub-block
  // read last: that skips the zero-length block ending the data, unless the code reader consumed
  // it already.
  const std::int64_t unused = m_bufferCount - m_bufferPos;
  const std::int64_t position = static_cast<std::int64_t>(file->Tell()) - unused +
                                std::max<std::int16_t>(m_blockLeft, 0) + (m_terminatorRead ? 0 : 1);
  file->Seek(static_cast<std::int32_t>(std::max<std::int64_t>(position, 0)), 0);
  m_bufferPos = m_bufferCount = 0;
}

std::int32_t CDibImageGIF::SkipToNextImage(CDibFile* file, std::int32_t position) {
  file->Seek(position, 0);
  BYTE previous = 0;
  BYTE c = 0;
  for (;;) {
    if (!ReadByte(file, c)) return -1;
    if (c == kImage && previous == 0) break;
    previous = c;
  }
  file->Seek(-1, 1);
  return file->Tell();
}

void CDibImageGIF::MixFrame(CDibImage& background, const CDibImage& frame, const ImageDescriptor& d) {
  if (!background.IsValid() || !frame.IsValid()) return;
  const std::int32_t screenHeight = static_cast<std::int32_t>(background.GetHeight());
  const std::int32_t screenWidth = static_cast<std::int32_t>(background.GetWidth());
  const std::int32_t frameHeight = static_cast<std::int32_t>(frame.GetHeight());
  const std::int32_t firstRow = std::max<std::int32_t>(0, screenHeight - d.top - frameHeight);
  const std::int32_t endRow = screenHeight - d.top;
  const std::int32_t endColumn = std::min<std::int32_t>(d.left + d.width, screenWidth);
  const std::int32_t trans = frame.GetTransIndex();
  const bool bytes = background.GetBitCount() == 8 && frame.GetBitCount() == 8;
  // A canvas with an alpha mask (parts of it cleared to transparent) shows what a frame paints.
  BYTE* const mask = background.AlphaMask();
  for (std::int32_t row = firstRow; row < endRow; ++row) {
    const std::int32_t frameRow = row - firstRow;
    if (frameRow >= frameHeight) break;
    BYTE* const alpha = mask != nullptr ? mask + static_cast<size_t>(row) * screenWidth : nullptr;
    if (bytes) {
      // Both one byte per pixel: straight through the rows.
      const BYTE* from = frame.RowAddress(frameRow);
      BYTE* to = background.RowAddress(row);
      if (trans < 0 || trans > 255) {
        if (endColumn > d.left) {
          std::memcpy(to + d.left, from, static_cast<size_t>(endColumn - d.left));
          if (alpha != nullptr) std::memset(alpha + d.left, 255, static_cast<size_t>(endColumn - d.left));
        }
        continue;
      }
      for (std::int32_t column = d.left; column < endColumn; ++column) {
        const BYTE index = from[column - d.left];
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

void CDibImageGIF::MixFrameColours(CDibImage& background, const CDibImage& frame, const ImageDescriptor& d,
                                   std::int32_t transIndex) {
  if (!background.IsValid() || !frame.IsValid() || background.GetBitCount() != 24) return;
  DibColor palette[256];
  for (std::int32_t i = 0; i < 256; ++i) palette[i] = frame.GetPaletteColor(static_cast<BYTE>(i));
  const std::int32_t screenHeight = static_cast<std::int32_t>(background.GetHeight());
  const std::int32_t screenWidth = static_cast<std::int32_t>(background.GetWidth());
  const std::int32_t frameHeight = static_cast<std::int32_t>(frame.GetHeight());
  const std::int32_t frameWidth =
      std::min<std::int32_t>(d.width, static_cast<std::int32_t>(frame.GetWidth()));
  BYTE* const alpha = background.AlphaMask();
  for (std::int32_t y = 0; y < frameHeight && d.top + y < screenHeight; ++y) {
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
  const std::int32_t x0 = std::max(left, 0), x1 = std::min(left + width, screenWidth);
  const std::int32_t y0 = std::max(top, 0), y1 = std::min(top + height, screenHeight);
  if (x0 >= x1 || y0 >= y1) return;
  // One row of the colour, copied into every row of the rectangle.
  std::vector<BYTE> line(static_cast<size_t>(x1 - x0) * 3);
  for (size_t i = 0; i < line.size(); i += 3) {
    line[i] = colour.blue;
    line[i + 1] = colour.green;
    line[i + 2] = colour.red;
  }
  BYTE* const mask = picture.AlphaMask();
  for (std::int32_t y = y0; y < y1; ++y) {
    const std::int32_t row = screenHeight - 1 - y;
    std::memcpy(picture.PixelAddress24(x0, row), line.data(), line.size());
    if (mask != nullptr) std::memset(mask + static_cast<size_t>(row) * screenWidth + x0, alpha, x1 - x0);
  }
}

void CDibImageGIF::SaveRect(std::vector<SavedRect>& saved, const ImageDescriptor& r) const {
  if (!IsValid()) return;
  const std::int32_t screenWidth = static_cast<std::int32_t>(GetWidth());
  const std::int32_t screenHeight = static_cast<std::int32_t>(GetHeight());
  SavedRect s;
  s.left = std::min<std::int32_t>(r.left, screenWidth);
  s.top = std::min<std::int32_t>(r.top, screenHeight);
  s.right = std::min<std::int32_t>(r.left + r.width, screenWidth);
  s.bottom = std::min<std::int32_t>(r.top + r.height, screenHeight);
  if (s.left >= s.right || s.top >= s.bottom) return;
  // Whole bytes of each row. A pixel outside the rectangle in a shared byte is put back too: the
  // earliest rectangle saved over it holds it as it was at the save, and that one goes back last.
  const size_t first = static_cast<size_t>(s.left) * GetBitCount() / 8;
  const size_t end = (static_cast<size_t>(s.right) * GetBitCount() + 7) / 8;
  const size_t width = static_cast<size_t>(s.right - s.left);
  s.pixels.reserve((end - first) * static_cast<size_t>(s.bottom - s.top));
  if (AlphaIsValid()) s.alpha.reserve(width * static_cast<size_t>(s.bottom - s.top));
  for (std::int32_t y = s.top; y < s.bottom; ++y) {
    const std::int32_t row = screenHeight - 1 - y;
    s.pixels.insert(s.pixels.end(), RowAddress(row) + first, RowAddress(row) + end);
    if (AlphaIsValid()) {
      const BYTE* mask = AlphaMask() + static_cast<size_t>(row) * screenWidth + s.left;
      s.alpha.insert(s.alpha.end(), mask, mask + width);
    }
  }
  saved.push_back(std::move(s));
}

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
  saved.clear();
}

void CDibImageGIF::ClearToBackground(const ImageDescriptor& p, std::int32_t transIndex, BYTE fillIndex,
                                     DibColor colour) {
  if (!IsValid()) return;  // a canvas that could not be made has nothing to clear
  // Cleared pixels are transparent: by the transparent index when the canvas has one, else by an
  // alpha mask (made now, opaque everywhere else), as browsers show such frames.
  if (transIndex < 0) AlphaCreate();
  if (GetBitCount() == 24) {
    FillScreenRect(*this, p.left, p.top, p.width, p.height, colour, 0);
    return;
  }
  const std::int32_t screenWidth = static_cast<std::int32_t>(GetWidth());
  const std::int32_t screenHeight = static_cast<std::int32_t>(GetHeight());
  const std::int32_t right = std::min<std::int32_t>(p.left + p.width, screenWidth);
  const std::int32_t bottom = std::min<std::int32_t>(p.top + p.height, screenHeight);
  if (p.left >= right) return;
  const BYTE index = transIndex >= 0 ? static_cast<BYTE>(transIndex) : fillIndex;
  BYTE* const mask = AlphaMask();
  for (std::int32_t y = p.top; y < bottom; ++y) {
    const std::int32_t row = screenHeight - 1 - y;
    if (GetBitCount() == 8) {
      std::memset(RowAddress(row) + p.left, index, static_cast<size_t>(right - p.left));
    } else {
      for (std::int32_t x = p.left; x < right; ++x) PutPixelIndexAt(x, row, index);
    }
    if (mask != nullptr)
      std::memset(mask + static_cast<size_t>(row) * screenWidth + p.left, 0, right - p.left);
  }
}
