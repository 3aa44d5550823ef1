// The GIF decoder's LZW: the code reader over the data's sub-blocks, the string tables, and the
// rows (interlaced or not) the codes give.
#include "image/dib_gif.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::int32_t kBufferFill = 16383;
constexpr std::size_t kBufferBytes = 16384;
constexpr std::int32_t kTableCodes = 4096;
constexpr std::int16_t kMaxCodeSize = 12;
constexpr DWORD kCodeMask[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                                 0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

}  // namespace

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
}

struct CDibImageGIF::Work {
  DWORD position[kTableCodes];
  WORD prefix[kTableCodes];
  WORD length[kTableCodes];
  BYTE suffix[kTableCodes];
  BYTE stack[kTableCodes];
  BYTE buffer[kBufferBytes];
  // Codes below this may hold values since the tables were last zeroed. Fresh memory: all of them.
  std::int32_t tablesTop = kTableCodes;
};

thread_local std::unique_ptr<CDibImageGIF::Work, CDibImageGIF::WorkDeleter> CDibImageGIF::s_spareWork;

void CDibImageGIF::WorkDeleter::operator()(Work* work) const { delete work; }

CDibImageGIF::~CDibImageGIF() {
  if (m_work && !s_spareWork) s_spareWork = std::move(m_work);
}

void CDibImageGIF::EnsureWork() {
  if (m_work) return;
  // Left uninitialised: the buffer is written before it is read, the tables zeroed before use.
  m_work = s_spareWork ? std::move(s_spareWork) : std::unique_ptr<Work, WorkDeleter>(new Work);
  m_position = m_work->position;
  m_prefix = m_work->prefix;
  m_length = m_work->length;
  m_suffix = m_work->suffix;
  m_stack = m_work->stack;
  m_buffer = m_work->buffer;
}

void CDibImageGIF::ClearTables() {
  // A damaged table's walk may read any code (StackString), so every code written since the last
  // zeroing reads 0 again; codes above the highest written are 0 still.
  const std::size_t n = static_cast<std::size_t>(m_work->tablesTop);
  std::memset(m_suffix, 0, n * sizeof *m_suffix);
  std::memset(m_prefix, 0, n * sizeof *m_prefix);
  std::memset(m_length, 0, n * sizeof *m_length);
  std::memset(m_position, 0, n * sizeof *m_position);
  m_work->tablesTop = 0;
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
      const std::int32_t inBuffer = m_bufferCount - m_bufferPos;
      std::int32_t take = std::min<std::int32_t>(m_blockLeft, inBuffer);
      take = std::min<std::int32_t>(take, (64 - m_bitCount) / 8);
      if (inBuffer >= 8) {
        // One 8-byte load, cut to the bytes taken.
        std::uint64_t word;
        std::memcpy(&word, m_buffer + m_bufferPos, 8);
        if (take < 8) word &= (std::uint64_t{1} << (8 * take)) - 1;
        m_bitBuffer |= word << m_bitCount;
        m_bufferPos += take;
        m_bitCount += 8 * take;
      } else {
        for (std::int32_t i = 0; i < take; ++i) {
          m_bitBuffer |= static_cast<std::uint64_t>(m_buffer[m_bufferPos++]) << m_bitCount;
          m_bitCount += 8;
        }
      }
      m_blockLeft = static_cast<std::int16_t>(m_blockLeft - take);
    }
  }
  const DWORD code = static_cast<DWORD>(m_bitBuffer) & kCodeMask[m_codeSize];
  m_bitBuffer >>= m_codeSize;
  m_bitCount -= m_codeSize;
  return static_cast<std::int16_t>(code);
}

void CDibImageGIF::LzwCodes::Restart(std::int32_t minimumCodeSize, std::int32_t firstFree) {
  codeSize = minimumCodeSize + 1;
  slot = firstFree;
  codeLimit = 1 << codeSize;
}

inline void CDibImageGIF::LzwCodes::Grow() {
  if (slot >= codeLimit && codeSize < kMaxCodeSize) {
    codeLimit <<= 1;
    ++codeSize;
  }
}

CDibImageGIF::LzwCodes CDibImageGIF::CodeState() const {
  LzwCodes c;
  c.bits = m_bitBuffer;
  c.count = m_bitCount;
  c.codeSize = m_codeSize;
  c.slot = m_slot;
  c.codeLimit = m_codeLimit;
  return c;
}

void CDibImageGIF::SetCodeState(const LzwCodes& c) {
  m_bitBuffer = c.bits;
  m_bitCount = c.count;
  m_codeSize = static_cast<std::int16_t>(c.codeSize);
  m_slot = static_cast<std::int16_t>(c.slot);
  m_codeLimit = static_cast<std::int16_t>(c.codeLimit);
}

inline std::int32_t CDibImageGIF::TakeCode(CDibFile* file, LzwCodes& c) {
  if (c.count < c.codeSize && m_blockLeft >= 8 && m_bufferCount - m_bufferPos >= 8) {
    // Inside a sub-block with 8 bytes at hand: as many whole bytes as the bits hold, in one load.
    const std::int32_t take = (63 - c.count) >> 3;
    std::uint64_t word;
    std::memcpy(&word, m_buffer + m_bufferPos, 8);
    c.bits |= (word & ((std::uint64_t{1} << (8 * take)) - 1)) << c.count;
    m_bufferPos += take;
    m_blockLeft = static_cast<std::int16_t>(m_blockLeft - take);
    c.count += 8 * take;
  }
  if (c.count >= c.codeSize) {
    const std::int32_t code = static_cast<std::int32_t>(c.bits & kCodeMask[c.codeSize]);
    c.bits >>= c.codeSize;
    c.count -= c.codeSize;
    return code;
  }
  SetCodeState(c);
  const std::int32_t code = NextCode(file);
  c.bits = m_bitBuffer;
  c.count = m_bitCount;
  return code;
}

void CDibImageGIF::SkipLzw(CDibFile* file, std::int16_t size, std::int32_t& badCodes) {
  // The reader's state in locals: the reader proper runs about once in five codes.
  LzwCodes c = CodeState();
  auto next = [&] { return TakeCode(file, c); };
  std::int32_t code = 0;
  while ((code = next()) != m_endCode) {
    if (code < 0) break;
    if (code == m_clearCode) {
      c.Restart(size, m_firstFree);
      while ((code = next()) == m_clearCode) {
      }
      if (code == m_endCode || code < 0) break;
      continue;
    }
    if (code > c.slot) ++badCodes;
    if (c.slot < c.codeLimit) ++c.slot;
    c.Grow();
  }
  SetCodeState(c);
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
  for (std::int32_t steps = 0; current >= m_firstFree && steps < kTableCodes && sp < kTableCodes; ++steps) {
    m_stack[sp++] = m_suffix[current];
    current = m_prefix[current];
  }
  if (sp < kTableCodes) m_stack[sp++] = static_cast<BYTE>(current);
  root = static_cast<BYTE>(current);
  return sp;
}

std::int16_t CDibImageGIF::DecodeLzw(CDibFile* file, CDibImage* target, std::int16_t lineWidth,
                                     std::int32_t& badCodes) {
  EnsureWork();
  const std::int16_t size = NextByte(file);
  if (size < 0) return size;
  if (size < 2 || size > 9) return BAD_CODE_SIZE;
  InitTables(size);
  const std::int32_t width = static_cast<WORD>(lineWidth);
  if (target == nullptr || width == 0) {
    SkipLzw(file, size, badCodes);  // reads no table
    return 0;
  }
  ClearTables();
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
      m_work->tablesTop = std::max<std::int32_t>(m_work->tablesTop, m_slot);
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
  m_work->tablesTop = std::max<std::int32_t>(m_work->tablesTop, m_clearCode);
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
  // The reader's state in locals, given back when the frame's codes end.
  LzwCodes c = CodeState();
  auto next = [&] { return TakeCode(file, c); };
  std::int32_t code = 0;
  while ((code = next()) != m_endCode) {
    if (code < 0) break;  // a read error ends the frame
    if (code == m_clearCode) {
      c.Restart(size, m_firstFree);
      while ((code = next()) == m_clearCode) {
      }
      if (code == m_endCode || code < 0) break;
      if (code >= c.slot) {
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
    if (code > c.slot) {
      ++badCodes;
      consistent = false;
      m_undefinedCode = true;
    }
    const bool kwkwk = code >= c.slot;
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
    if (c.slot < c.codeLimit) {
      m_suffix[c.slot] = root;
      m_prefix[c.slot] = static_cast<WORD>(oldCode);
      m_length[c.slot] = static_cast<WORD>(consistent ? previousLength + 1 : 0);
      m_position[c.slot] = static_cast<DWORD>(previousPos);
      ++c.slot;
      m_work->tablesTop = std::max<std::int32_t>(m_work->tablesTop, c.slot);
    }
    oldCode = code;
    firstChar = root;
    if (!full) {
      previousPos = filled;
      previousLength = length;
      filled += length;
    }
    c.Grow();
    // More pixels than rows: a plain frame stops here; an interlaced one reads on, dropping them.
    if (full && !m_interlaced) break;
  }
  SetCodeState(c);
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
