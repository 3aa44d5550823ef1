// The GIF decoder (87a and 89a): our own LZW, interlaced rows, animation frames composed in one
// pass onto a screen-size canvas by their disposal methods, and on request every composed frame kept in
// the picture's frame array. Its input buffer and code tables are made only once a file's frame data
// is read.
#pragma once

#include <memory>
#include <vector>

#include "image/dib_image.h"

class CDibImageGIF : public CDibImage {
 public:
  CDibImageGIF() : CDibImage(DIBIMAGE_FORMAT_GIF) {}
  ~CDibImageGIF() override;
  bool Decode(CDibFile* file);

  std::int32_t LoopCount() const { return m_loopCount; }
  const char* Comment() const { return m_comment; }

  struct ScreenDescriptor {
    WORD width = 0, height = 0;
    BYTE flags = 0, background = 0, aspect = 0;
  };
  struct ImageDescriptor {
    WORD left = 0, top = 0, width = 0, height = 0;
    BYTE flags = 0;
  };

  // Status codes of the LZW decoder.
  static constexpr std::int16_t OUT_OF_MEMORY = -10;
  static constexpr std::int16_t BAD_CODE_SIZE = -20;

 protected:
  // Frames of up to this many pixels are decoded into one buffer; larger ones line by line.
  std::uint64_t m_frameBufferLimit = 1u << 24;

 private:
  bool DecodeBody(CDibFile* file);
  // The walk of the main loop and of CountFrames: byte by byte to the next introducer, passing
  // over data bytes not consumed until a zero byte comes. End: the stream ran out.
  enum class Block { End, Extension, Image, Trailer };
  Block NextBlock(CDibFile* file, bool& afterZero);
  // Counts the frames inside the screen. With a global table (3 bytes an entry) it also notes in
  // m_palettesDiffer whether any counted frame's table differs from the first one's in size or
  // colours.
  std::int32_t CountFrames(CDibFile* file, ScreenDescriptor& screen, const BYTE* globalTable = nullptr);
  bool ReadExtension(CDibFile* file);
  bool ReadImageDescriptor(CDibFile* file, ImageDescriptor& descriptor);
  // Decodes one frame's data; `target` receives the rows (none: the data is only passed over).
  std::int16_t DecodeLzw(CDibFile* file, CDibImage* target, std::int16_t lineWidth, std::int32_t& badCodes);
  // Pushes the string of `code` (for the KwKwK case, the previous code's string and firstChar) onto
  // m_stack, last character first, and gives its first character in root; the walk through a
  // damaged table stops at the table's and the stack's size. The result is the stack's depth.
  std::int32_t StackString(std::int32_t code, std::int32_t oldCode, BYTE firstChar, bool kwkwk, BYTE& root);
  // Passes over one frame's data as DecodeLzw would, counting bad codes, without building strings.
  void SkipLzw(CDibFile* file, std::int16_t minimumCodeSize, std::int32_t& badCodes);
  // DecodeLzw for a frame decoded whole into one buffer, where each string is copied from its
  // earlier place instead of walked through the tables.
  std::int16_t DecodeIntoBuffer(CDibFile* file, CDibImage* target, std::int16_t minimumCodeSize,
                                std::int32_t width, std::int32_t& badCodes);
  std::int16_t NextCode(CDibFile* file);
  // The code reader's state held in locals while one frame's codes are read, and given back to
  // the members when they end.
  struct LzwCodes {
    std::uint64_t bits = 0;
    std::int32_t count = 0, codeSize = 0, slot = 0, codeLimit = 0;
    // After a clear code: the first free entry, one bit more than the minimum code size.
    void Restart(std::int32_t minimumCodeSize, std::int32_t firstFree);
    // After a code: a bit more once the table reaches the limit, up to the longest code.
    void Grow();
  };
  LzwCodes CodeState() const;
  void SetCodeState(const LzwCodes& codes);
  // The next code: from the bits at hand, refilled within the sub-block by whole words, else
  // through NextCode (sub-blocks, the input buffer) with the state handed over and back.
  std::int32_t TakeCode(CDibFile* file, LzwCodes& codes);
  std::int16_t NextByte(CDibFile* file);
  // Reads the next 16383 bytes into the input buffer when it is used up; false at the end.
  bool FillBuffer(CDibFile* file);
  // The code reader's state for a frame's data; ClearTables zeroes the tables a decode reads.
  void InitTables(std::int16_t minimumCodeSize);
  void ClearTables();
  // Makes the block of the input buffer and the tables, once per decoder.
  void EnsureWork();
  std::int16_t PutLine(CDibImage* target, BYTE* line, std::int32_t length);
  void StartRows(CDibImage* target, bool interlaced, std::int32_t height);
  // Puts the stream after the data just decoded.
  void Reposition(CDibFile* file, std::int32_t start, std::int32_t badCodes);
  std::int32_t SkipToNextImage(CDibFile* file, std::int32_t position);
  static void MixFrame(CDibImage& background, const CDibImage& frame, const ImageDescriptor& descriptor);
  // MixFrame onto a true-colour background: each pixel not of the transparent index takes its
  // colour from the frame's own palette (and is made opaque where the background has an alpha mask).
  static void MixFrameColours(CDibImage& background, const CDibImage& frame,
                              const ImageDescriptor& descriptor, std::int32_t transIndex);
  // A rectangle of the canvas (from the top, inside it) as it was: its rows' bytes and its alpha
  // (none when the canvas had no mask then).
  struct SavedRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::vector<BYTE> pixels, alpha;
  };
  // Adds the canvas's content under the rectangle to `saved`.
  void SaveRect(std::vector<SavedRect>& saved, const ImageDescriptor& rect) const;
  // Puts every saved rectangle back, the last first, and empties `saved`.
  void RestoreRects(std::vector<SavedRect>& saved);
  // Disposal 2 on this canvas: the rectangle (from the top) becomes transparent, by the canvas's
  // transparent index when it has one (indexed canvases), else by its alpha mask.
  void ClearToBackground(const ImageDescriptor& rect, std::int32_t transIndex, BYTE fillIndex,
                         DibColor colour);
  // Paints a rectangle (from the top) of a true-colour picture in one colour and alpha.
  static void FillScreenRect(CDibImage& picture, std::int32_t left, std::int32_t top, std::int32_t width,
                             std::int32_t height, DibColor colour, BYTE alpha);

  BYTE m_control[4] = {};  // the last graphic control extension body

  // Row output and input buffer.
  std::int32_t m_interlaced = 0;
  std::int32_t m_outRow = 0;  // interlaced: the frame row (from the top) written next
  std::int32_t m_rowStep = 8;
  std::int32_t m_frameHeight = 0;
  std::int32_t m_pass = 0;
  std::int32_t m_writerRow = 0;  // plain: the memory row written next
  std::int32_t m_bufferPos = 0;
  std::int32_t m_bufferCount = 0;
  bool m_terminatorRead = false;  // the zero-length block that ends the data was consumed
  // The input buffer and the code tables below live in one block made by the first frame data
  // read (EnsureWork): in detect mode a decoder is made for every input only to refuse most of
  // them at the signature. The buffer is written before it is read.
  BYTE* m_buffer = nullptr;

  // Code reader: bits of the current data sub-blocks, least significant first.
  std::int16_t m_codeSize = 0, m_clearCode = 0, m_endCode = 0, m_firstFree = 0, m_codeLimit = 0, m_slot = 0;
  std::int16_t m_blockLeft = 0;  // bytes left in the current sub-block
  std::uint64_t m_bitBuffer = 0;
  std::int32_t m_bitCount = 0;

  // Tables: the output stack, and per code its last character, its prefix code and its length.
  // Zeroed at the start of each frame's data that is decoded (skipped data reads none of them),
  // up to the highest code written since the last zeroing; the stack is written before it is read.
  BYTE* m_stack = nullptr;
  BYTE* m_suffix = nullptr;
  WORD* m_prefix = nullptr;
  WORD* m_length = nullptr;
  DWORD* m_position = nullptr;  // where a code's string was written in the frame buffer
  // The block behind the buffer and the tables. A decoder hands it to the next one of its thread
  // when it ends, so a run of decodes makes and zeroes it once.
  struct Work;
  struct WorkDeleter {
    void operator()(Work* work) const;
  };
  std::unique_ptr<Work, WorkDeleter> m_work;
  static thread_local std::unique_ptr<Work, WorkDeleter> s_spareWork;

  char m_comment[256] = {};
  std::int32_t m_loopCount = 0;
  BYTE m_frameDisposal = 0;         // disposal method of the frame decoded last
  ImageDescriptor m_previousFrame;  // and its place on the screen
  bool m_undefinedCode = false;     // the frame decoded last held a code its table did not define
  // The frames' colour tables differ (CountFrames): one index means different colours in different
  // frames, so the animation is composed in true colour.
  bool m_palettesDiffer = false;
  // Some graphic control extension asks for disposal 3 (CountFrames): only then are the changed
  // rectangles of the canvas saved for a later restore.
  bool m_restoreSeen = false;
};
