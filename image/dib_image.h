// CDibImage: one decoded device-independent picture. A pixel block holds a 40-byte bitmap info
// header, the palette (4-byte entries) and pixel rows of 1, 4, 8 or 24 bits, bottom-up, each row
// padded to 4 bytes. Beside it: optional alpha and selection masks (one byte per pixel), the
// transparent index or colour, resolution, the format the picture came from, the last error
// text and the frames of an animated picture. Decoders are subclasses that fill it.
//
// Pixel accessors take (x, row) with rows counted from the bottom, as they lie in memory.
#pragma once

#include <memory>
#include <new>
#include <vector>

#include "image/dib_file.h"
#include "platform/base/types.h"

// Format ids.
enum CDibImageFormat : DWORD {
  DIBIMAGE_FORMAT_UNKNOWN = 0,
  DIBIMAGE_FORMAT_BMP = 1,
  DIBIMAGE_FORMAT_GIF = 2,
  DIBIMAGE_FORMAT_JPG = 3,
  DIBIMAGE_FORMAT_PNG = 4,
  DIBIMAGE_FORMAT_ICO = 5,
  DIBIMAGE_FORMAT_TIF = 6,
  DIBIMAGE_FORMAT_TGA = 7,
  DIBIMAGE_FORMAT_PCX = 8,
  DIBIMAGE_FORMAT_WBMP = 9,
  DIBIMAGE_FORMAT_WMF = 10,
  DIBIMAGE_FORMAT_JP2 = 11,
  DIBIMAGE_FORMAT_JPC = 12,
  DIBIMAGE_FORMAT_MNG = 17,
};

// Number of slots of the per-format option table.
inline constexpr int DIBIMAGE_FORMAT_SLOTS = 11;

// Pixel data above this many bits (256 MiB) is refused; so is a padded block above this many bytes.
inline constexpr std::uint64_t DIBIMAGE_MAX_MEMORY = 1ull << 31;

// Widths and heights are stored in the signed fields of the bitmap header: 1 to 2^31 - 1.
inline constexpr std::uint64_t DIBIMAGE_MAX_SIDE = 0x7FFFFFFFu;

// What one decode may spend, checked before anything of that size is allocated. One record for
// the whole library; callers (and tests, and the fuzzer) may lower it with DibSetLimits.
struct DibLimits {
  // Pixel bytes of one picture (its padded block may take up to 8 times this, a 1-bit column
  // padding every bit to 4 bytes), and of each of its masks and decode buffers.
  std::uint64_t maxPictureBytes = DIBIMAGE_MAX_MEMORY / 8;
  // Bytes of all frames one decode keeps (an animation's frame array).
  std::uint64_t maxKeptFrameBytes = 256ull << 20;
  // Frames, pages or components a file may announce.
  std::int32_t maxFrames = 10000;
  // Screen pixels times frames of one animation: the work of composing it, bounded before any
  // of it is done (a few kilobytes can claim a huge screen and hundreds of frames).
  std::uint64_t maxComposedPixels = 1ull << 28;
  // Tiles a JPEG-2000 code stream may declare: the library sets up each one's coding parameters
  // as it reads the header.
  std::int32_t maxTiles = 4096;
};
DibLimits DibGetLimits();
void DibSetLimits(const DibLimits& limits);

// A palette entry or colour: blue, green, red and a fourth byte (alpha where one is carried).
struct DibColor {
  BYTE blue = 0;
  BYTE green = 0;
  BYTE red = 0;
  BYTE alpha = 0;
  friend bool operator==(const DibColor&, const DibColor&) = default;
};

inline constexpr DibColor MakeDibColor(BYTE red, BYTE green, BYTE blue, BYTE alpha = 0) {
  return DibColor{blue, green, red, alpha};
}

// The bitmap info header of device-independent bitmaps. In files and in the pixel block it is
// 40 little-endian bytes, read and written field by field (ReadDibHeader, WriteDibHeader).
struct DibHeader {
  DWORD size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  WORD planes = 0;
  WORD bitCount = 0;
  DWORD compression = 0;
  DWORD imageSize = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  DWORD colorsUsed = 0;
  DWORD colorsImportant = 0;
};

inline constexpr DWORD DIB_HEADER_SIZE = 40;

// The 40 bytes of a header, field by field through the library's bounded reader and writer.
void ReadDibHeader(const BYTE* bytes, DibHeader& header);
void WriteDibHeader(const DibHeader& header, BYTE* bytes);

// Everything of a picture but its buffers: copied as a whole by CopyInfoFrom, Copy and TakeOver.
struct DibInfo {
  DWORD effWidth = 0;  // row stride in bytes
  DWORD formatId = 0;
  char lastError[256] = {};
  std::int32_t progress = 0;
  std::int32_t stopWord = 0;  // -1: size only; above 0: stop and fail
  std::int32_t transIndex = -1;
  DibColor transColor;
  float quality = 90.0f;
  BYTE jpegScale = 0;
  std::int32_t currentFrame = 0;
  std::int32_t frameCount = 0;
  DWORD frameDelay = 0;  // hundredths of a second
  std::int32_t xDpi = 96;
  std::int32_t yDpi = 96;
  RECT selectionBox;
  BYTE paletteAlpha = 0;
  std::int32_t xOffset = 0;
  std::int32_t yOffset = 0;
  DWORD formatOptions[DIBIMAGE_FORMAT_SLOTS] = {};
  DibColor lastColor;
  BYTE lastColorIndex = 0;
  BYTE lastColorValid = 0;
  std::int32_t layerCount = 0;
  BYTE disposal = 0;
  BYTE retrieveAllFrames = 0;
  BYTE littleEndian = 1;
};

class CDibImage {
 public:
  explicit CDibImage(DWORD formatId = 0);
  CDibImage(DWORD width, DWORD height, DWORD bitCount, DWORD formatId);
  CDibImage(const CDibImage& source, bool copyPixels = true, bool copySelection = true,
            bool copyAlpha = true);
  // Decodes the buffer; the caller asks IsValid or LastErrorText for the outcome.
  CDibImage(BYTE* buffer, DWORD size, DWORD formatId);
  CDibImage& operator=(const CDibImage&) = delete;
  virtual ~CDibImage();

  // ---- decoding (dib_decode.cpp) ----
  // Decodes from the stream's current position; format id 0 tries every decoder. On failure the
  // picture is unchanged and LastErrorText says why.
  bool Decode(CDibFile* file, DWORD formatId);
  bool Decode(BYTE* buffer, DWORD size, DWORD formatId);
  // Stores the id for 1-7, 9, 11, 12 and answers true; any other id stores 0 and answers false.
  bool SetType(DWORD formatId);
  DWORD GetType() const { return m_info.formatId; }

  // ---- pixel block ----
  BYTE* Create(DWORD width, DWORD height, DWORD bitCount, DWORD formatId);
  bool Destroy();
  bool DestroyFrames();
  bool IsValid() const { return m_dib != nullptr; }
  BYTE* GetDib() const { return m_dib; }
  DWORD DibSize() const;
  BYTE* RowAddress(std::int32_t row) const;
  void FillPixels(BYTE value);
  BYTE* GetBits() const { return m_bits; }

  // ---- moving and sharing ----
  bool TakeOver(CDibImage* source, bool withFrames);
  void ShareFrom(CDibImage* source);
  void CopyInfoFrom(const CDibImage* source);
  // Leaves this picture unchanged when the source is null.
  void Copy(const CDibImage* source, bool copyPixels, bool copySelection, bool copyAlpha);
  bool IsSharedView() const { return m_sharedFrom != nullptr; }

  // ---- frames ----
  std::int32_t GetNumFrames() const { return m_info.frameCount; }
  // n < 0 gives the last frame; null when n is not below the frame count or nothing is there.
  CDibImage* GetFrame(std::int32_t n) const;
  DWORD GetFrameDelay() const { return m_info.frameDelay; }
  void SetFrameDelay(DWORD delay) { m_info.frameDelay = delay; }
  void SetFrame(std::int32_t frame) { m_info.currentFrame = frame; }
  std::int32_t GetFrameIndex() const { return m_info.currentFrame; }
  void SetRetrieveAllFrames(bool on) { m_info.retrieveAllFrames = on ? 1 : 0; }
  bool GetRetrieveAllFrames() const { return m_info.retrieveAllFrames != 0; }
  // Takes ownership of the frames; the frame count follows.
  void SetFrames(std::vector<std::unique_ptr<CDibImage>> frames);

  // ---- palette ----
  BYTE* PaletteAddress() const;
  DWORD GetPaletteSize() const { return GetNumColors() * 4; }
  DWORD GetNumColors() const { return m_dib != nullptr ? m_head.colorsUsed : 0; }
  DibColor GetPaletteColor(BYTE index) const;
  void SetPaletteEntry(BYTE index, BYTE red, BYTE green, BYTE blue, BYTE alpha = 0);
  void SetPaletteRGB(DWORD n, const BYTE* red, const BYTE* green, const BYTE* blue);
  // Triples of red, green, blue.
  void SetPaletteTriples(const BYTE* triples, DWORD n);
  void SetPaletteQuads(const DibColor* entries, DWORD n);
  void MakeGrayPalette();
  bool HasGrayRamp() const;
  void SetImportantColours(DWORD n);
  bool IsIndexed() const { return m_head.colorsUsed != 0; }
  BYTE NearestPaletteIndex(DibColor color);
  bool GetPaletteAlpha() const { return m_info.paletteAlpha != 0; }
  void SetPaletteAlpha(bool on) { m_info.paletteAlpha = on ? 1 : 0; }

  // ---- transparency ----
  bool IsTransparent() const { return m_info.transIndex >= 0; }
  std::int32_t GetTransIndex() const { return m_info.transIndex; }
  void SetTransIndex(std::int32_t index);
  DibColor GetTransColor() const;
  void SetTransColor(DibColor color);

  // ---- pixels (checked) ----
  bool ContainsPoint(std::int32_t x, std::int32_t row) const;
  BYTE GetPixelIndex(std::int32_t x, std::int32_t row) const;
  DibColor GetPixelColor(std::int32_t x, std::int32_t row, bool withAlpha = true) const;
  void SetPixelIndex(std::int32_t x, std::int32_t row, BYTE index);
  void SetPixelColor(std::int32_t x, std::int32_t row, DibColor color, bool withAlpha = false);
  // ---- pixels (unchecked: the caller keeps x and row inside) ----
  BYTE PixelIndexAt(std::int32_t x, std::int32_t row) const;
  DibColor PixelColorAt(std::int32_t x, std::int32_t row) const;
  void PutPixelIndexAt(std::int32_t x, std::int32_t row, BYTE index);
  void PutPixelColorAt(std::int32_t x, std::int32_t row, DibColor color);
  BYTE* PixelAddress24(std::int32_t x, std::int32_t row) const;
  void SwapRedBlue(BYTE* buffer, std::int32_t length) const;
  // Turns 16 or 32-bit pixels (rows of the file's layout) into the picture's 24-bit rows, each
  // channel widened to 8 bits; with an alpha mask (and the picture's alpha mask made) the alpha
  // too. The 16-bit source may be the picture's own pixel area.
  void ExpandBitFields(const BYTE* source, DWORD redMask, DWORD greenMask, DWORD blueMask, BYTE bits,
                       DWORD alphaMask = 0);

  // ---- alpha mask ----
  bool AlphaIsValid() const { return m_alpha != nullptr; }
  bool AlphaCreate();
  void AlphaDelete();
  void AlphaInvert();
  bool AlphaFromGray(const CDibImage* source);
  void AlphaSet(std::int32_t x, std::int32_t row, BYTE value);
  BYTE AlphaGet(std::int32_t x, std::int32_t row) const;
  BYTE AlphaAt(std::int32_t x, std::int32_t row) const;
  bool AlphaFlip();
  bool AlphaMirror();
  BYTE* AlphaMask() const { return m_alpha; }

  // ---- selection mask ----
  bool SelectionIsValid() const { return m_selection != nullptr; }
  bool SelectionCreate();
  void SelectionDelete();
  bool SelectionIsInside(std::int32_t x, std::int32_t row) const;
  void SelectionSet(std::int32_t x, std::int32_t row, BYTE value);
  BYTE SelectionAt(std::int32_t x, std::int32_t row) const;
  bool SelectionFlip();
  bool SelectionMirror();
  RECT GetSelectionBox() const { return m_info.selectionBox; }
  void SetSelectionBox(const RECT& box) { m_info.selectionBox = box; }

  // ---- information ----
  DWORD GetWidth() const { return static_cast<DWORD>(m_head.width); }
  DWORD GetHeight() const { return static_cast<DWORD>(m_head.height); }
  DWORD GetEffWidth() const { return m_info.effWidth; }
  WORD GetBitCount() const { return m_head.bitCount; }
  const DibHeader& GetHeader() const { return m_head; }
  static int FormatIndex(DWORD formatId);
  DWORD GetFormatOption(DWORD formatId) const;
  bool SetFormatOption(DWORD option, DWORD formatId);
  std::int32_t GetXDpi() const { return m_info.xDpi; }
  std::int32_t GetYDpi() const { return m_info.yDpi; }
  void SetXDpi(std::int32_t dpi);
  void SetYDpi(std::int32_t dpi);
  std::int32_t GetJpegQuality() const { return static_cast<std::int32_t>(m_info.quality + 0.5f); }
  void SetJpegQuality(float quality) { m_info.quality = quality; }
  BYTE GetJpegScale() const { return m_info.jpegScale; }
  void SetJpegScale(BYTE scale) { m_info.jpegScale = scale; }
  void SetStopFlag(std::int32_t stop) { m_info.stopWord = stop; }
  std::int32_t GetStopFlag() const { return m_info.stopWord; }
  std::int32_t GetProgress() const { return m_info.progress; }
  void SetDisposal(BYTE disposal) { m_info.disposal = disposal; }
  BYTE GetDisposal() const { return m_info.disposal; }
  std::int32_t GetXOffset() const { return m_info.xOffset; }
  std::int32_t GetYOffset() const { return m_info.yOffset; }
  const char* LastErrorText() const { return m_info.lastError; }
  // A size-only answer: the size and format of a picture whose pixels were not decoded. A size
  // outside 1 to 2^31 - 1 is refused (false, with its text) and nothing is stored.
  bool SetSizeOnly(std::uint64_t width, std::uint64_t height, DWORD formatId);
  // True for a width and height of 1 to 2^31 - 1; otherwise false with the last error text set.
  bool CheckSize(std::uint64_t width, std::uint64_t height);
  // Stores at most 255 characters.
  void SetLastErrorText(const char* text);
  const DibInfo& GetInfo() const { return m_info; }
  // Puts back information saved from GetInfo, keeping this picture's own row stride.
  void RestoreInfo(const DibInfo& info) {
    const DWORD stride = m_info.effWidth;
    m_info = info;
    m_info.effWidth = stride;
  }

  WORD LeToHost16(WORD v) const;
  DWORD LeToHost32(DWORD v) const;
  void HeaderToHost(DibHeader& header) const;

  // ---- transforms (dib_transform.cpp) ----
  bool Flip(bool withSelection, bool withAlpha);
  bool Mirror(bool withSelection, bool withAlpha);
  bool RotateLeft(CDibImage* destination = nullptr);
  bool RotateRight(CDibImage* destination = nullptr);
  bool Invert();

 protected:
  void InitDefaults(DWORD formatId);
  // The dispatcher's body; Decode catches whatever leaves it.
  bool DecodeWith(CDibFile* file, DWORD formatId);
  // Runs a decoder body: a thrown text becomes the last error text (the empty text keeps the
  // previous one) and the answer false. A size-only request ends like a decode, by returning
  // true once SetSizeOnly has taken the size.
  template <class Body>
  bool RunDecoder(DWORD formatId, Body&& body);
  bool RotateImpl(bool left, CDibImage* destination);
  std::uint64_t MaskBytes() const { return static_cast<std::uint64_t>(GetWidth()) * GetHeight(); }

  BYTE* m_dib = nullptr;  // header copy, palette, rows
  DibHeader m_head;
  DibInfo m_info;
  BYTE* m_bits = nullptr;             // first pixel row inside m_dib
  CDibImage* m_sharedFrom = nullptr;  // non-null: a view of another picture's buffers
  BYTE* m_selection = nullptr;
  BYTE* m_alpha = nullptr;
  std::vector<std::unique_ptr<CDibImage>> m_layers;  // never filled here
  std::vector<std::unique_ptr<CDibImage>> m_frames;
};

template <class Body>
bool CDibImage::RunDecoder(DWORD formatId, Body&& body) {
  // The id is set again by the decoder once it has read a header of its kind: an id left over from
  // an earlier picture must not pass for this file's.
  (void)formatId;
  m_info.formatId = 0;
  try {
    return body();
  } catch (const char* text) {
    if (text != nullptr && text[0] != 0) SetLastErrorText(text);
  } catch (const std::bad_alloc&) {
    SetLastErrorText("can't allocate memory");
  }
  return false;
}
