/*
 * Holds an uncompressed picture in one heap block laid out as header, palette and padded pixel
 * rows, with optional selection and alpha masks in blocks of their own. Create checks the
 * requested size against process-wide limits and builds the block; Copy goes through it, while
 * TakeOver and ShareFrom pass existing pointers along. m_head is the working copy of the header at
 * the start of the block, and m_info carries the row stride, the nearest-colour cache and the
 * selection box, so these have to change together with the block. An object with m_sharedFrom set
 * is a view that borrows another picture's buffers, and Destroy refuses to free them.
 */
#include "image/dib_image.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/base/byte_reader.h"

// The reader moves forward with each call, so the order of these lines is the header's byte
// layout. Nothing is validated here, and p must offer DIB_HEADER_SIZE bytes.
void ReadDibHeader(const BYTE* p, DibHeader& h) {
  platform::ByteReader r(p, DIB_HEADER_SIZE);
  h.size = r.U32();
  h.width = r.I32();
  h.height = r.I32();
  h.planes = r.U16();
  h.bitCount = r.U16();
  h.compression = r.U32();
  h.imageSize = r.U32();
  h.xPelsPerMeter = r.I32();
  h.yPelsPerMeter = r.I32();
  h.colorsUsed = r.U32();
  h.colorsImportant = r.U32();
}

// Mirrors ReadDibHeader field for field; a change to the order in one must be made in the other.
// Setters that change m_head call this again to keep the block's own header in step.
void WriteDibHeader(const DibHeader& h, BYTE* p) {
  platform::ByteWriter w(p, DIB_HEADER_SIZE);
  w.U32(h.size);
  w.I32(h.width);
  w.I32(h.height);
  w.U16(h.planes);
  w.U16(h.bitCount);
  w.U32(h.compression);
  w.U32(h.imageSize);
  w.I32(h.xPelsPerMeter);
  w.I32(h.yPelsPerMeter);
  w.U32(h.colorsUsed);
  w.U32(h.colorsImportant);
}

namespace {

// The library's limits, read by every decode; a caller may lower them at any time.
std::atomic<std::uint64_t> g_maxPictureBytes{DibLimits{}.maxPictureBytes};
std::atomic<std::uint64_t> g_maxKeptFrameBytes{DibLimits{}.maxKeptFrameBytes};
std::atomic<std::int32_t> g_maxFrames{DibLimits{}.maxFrames};
std::atomic<std::uint64_t> g_maxComposedPixels{DibLimits{}.maxComposedPixels};
std::atomic<std::int32_t> g_maxTiles{DibLimits{}.maxTiles};

// Clearing by bytes requires DibInfo to stay plain data: a string or container member would be
// corrupted. The layer and frame containers are separate class members for which clear() is used
// instead.
void ZeroInfo(DibInfo& info) { std::memset(static_cast<void*>(&info), 0, sizeof info); }

// The copy comes from malloc because the masks it replaces are released with std::free. Returns
// null when memory runs out, which Copy treats as having no mask to install.
BYTE* DuplicateBlock(const BYTE* source, std::uint64_t size) {
  BYTE* block = static_cast<BYTE*>(std::malloc(static_cast<size_t>(size)));
  if (block != nullptr) std::memcpy(block, source, static_cast<size_t>(size));
  return block;
}

}  // namespace

// Each limit is loaded on its own, so a snapshot taken while another thread is in DibSetLimits may
// mix old and new values.
DibLimits DibGetLimits() {
  DibLimits limits;
  limits.maxPictureBytes = g_maxPictureBytes.load();
  limits.maxKeptFrameBytes = g_maxKeptFrameBytes.load();
  limits.maxFrames = g_maxFrames.load();
  limits.maxComposedPixels = g_maxComposedPixels.load();
  limits.maxTiles = g_maxTiles.load();
  return limits;
}

void DibSetLimits(const DibLimits& limits) {
  g_maxPictureBytes = limits.maxPictureBytes;
  g_maxKeptFrameBytes = limits.maxKeptFrameBytes;
  g_maxFrames = limits.maxFrames;
  g_maxComposedPixels = limits.maxComposedPixels;
  g_maxTiles = limits.maxTiles;
}

// ---- construction ----

CDibImage::CDibImage(DWORD formatId) { InitDefaults(formatId); }

// A constructor cannot return failure: if Create refuses the size, the object exists without a
// block and the reason is in m_info.lastError.
CDibImage::CDibImage(DWORD width, DWORD height, DWORD bitCount, DWORD formatId) {
  InitDefaults(formatId);
  Create(width, height, bitCount, formatId);
}

// The defaults must come first, because Copy ends up in Destroy, which tests m_sharedFrom and
// frees the pointers; uninitialised members would be freed as if they were real blocks.
CDibImage::CDibImage(const CDibImage& source, bool copyPixels, bool copySelection, bool copyAlpha) {
  InitDefaults(source.m_info.formatId);
  Copy(&source, copyPixels, copySelection, copyAlpha);
}

CDibImage::CDibImage(BYTE* buffer, DWORD size, DWORD formatId) {
  InitDefaults(formatId);
  Decode(buffer, size, formatId);
}

// Both calls refuse on a view, so destroying one leaves the buffers of the picture it borrows from
// alone.
CDibImage::~CDibImage() {
  DestroyFrames();
  Destroy();
}

// The pointers are cleared before the resolution setters run, since those write into the block
// whenever m_dib is not null. A transIndex of -1 means no transparent index; 0 would name the
// first palette entry.
void CDibImage::InitDefaults(DWORD formatId) {
  m_dib = m_bits = m_selection = m_alpha = nullptr;
  m_sharedFrom = nullptr;
  m_head = DibHeader{};
  ZeroInfo(m_info);
  m_info.formatId = formatId;
  m_info.quality = 90.0f;
  m_info.transIndex = -1;
  SetXDpi(96);
  SetYDpi(96);
  m_info.littleEndian = 1;
}

// Takes 64-bit values so that an oversized dimension is compared as it is, not after being cut
// down to 32 bits.
bool CDibImage::CheckSize(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) {
    SetLastErrorText("CDibImage::Create : width and height must be greater than zero");
    return false;
  }
  if (width > DIBIMAGE_MAX_SIDE || height > DIBIMAGE_MAX_SIDE) {
    SetLastErrorText("CDibImage::Create : width and height must not exceed 2147483647");
    return false;
  }
  return true;
}

// Records dimensions without allocating pixels, so a valid width and height do not prove that a
// block exists. Accessors therefore test m_dib as well as the coordinates.
bool CDibImage::SetSizeOnly(std::uint64_t width, std::uint64_t height, DWORD formatId) {
  if (!CheckSize(width, height)) return false;
  m_head.width = static_cast<std::int32_t>(width);
  m_head.height = static_cast<std::int32_t>(height);
  m_info.formatId = formatId;
  return true;
}

// strncpy adds no terminator when the text fills the buffer, so the last byte is set by hand and
// longer messages are cut.
void CDibImage::SetLastErrorText(const char* text) {
  if (text == nullptr) text = "";
  std::strncpy(m_info.lastError, text, sizeof m_info.lastError - 1);
  m_info.lastError[sizeof m_info.lastError - 1] = 0;
}

// ---- pixel block ----

BYTE* CDibImage::Create(DWORD width, DWORD height, DWORD bitCount, DWORD formatId) {
  // The old block, layers and masks go before the new size is checked, so a failed Create leaves
  // no pixels behind. Frames are kept, and a view fails here because it may not free what it
  // borrows.
  if (!Destroy()) return nullptr;
  if (width == 0 || height == 0) {
    SetLastErrorText("CDibImage::Create : width and height must be greater than zero");
    return nullptr;
  }
  // Depths are rounded up to the next supported one, for example 2 to 4 and 5 to 8; anything above
  // 8, including 32, becomes 24.
  bitCount = bitCount <= 1 ? 1 : bitCount <= 4 ? 4 : bitCount <= 8 ? 8 : 24;

  // All sizes in 64 bits. The pixel data may hold at most the limit's bytes (2^31 bits by
  // default); the block with its padded rows at most 8 times that (a 1-pixel-wide 1 bpp picture
  // pads each bit to 4 bytes).
  const std::uint64_t limitBits = DibGetLimits().maxPictureBytes * 8;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
  // An enormous pixel count is replaced by the largest 64-bit value, because multiplying it by
  // bitCount could wrap around to something small and pass the limit test.
  const std::uint64_t bits = pixels > DIBIMAGE_MAX_MEMORY ? ~0ull : pixels * bitCount;
  const DWORD colors = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
  // Rows are padded to whole 32-bit units. A 24-bit row of 10 pixels has 240 bits: (240 + 31) / 32
  // = 8 units, so 32 bytes for 30 bytes of colour.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  const std::uint64_t imageSize = stride * height;  // width x height <= 2^31 here, so no overflow
  const std::uint64_t blockSize = DIB_HEADER_SIZE + colors * 4ull + imageSize;
  // Two separate tests: the first looks at the unpadded pixel data, ignoring a last partial byte,
  // and the second at the whole block including header, palette and padding.
  if ((bits & ~7ull) > limitBits || blockSize > std::min(limitBits, DIBIMAGE_MAX_MEMORY)) {
    SetLastErrorText("DIBIMAGE_MAX_MEMORY exceeded");
    return nullptr;
  }
  // The header's width and height are signed: a side of 2^31 would read as negative.
  if (!CheckSize(width, height)) return nullptr;

  // Zeroed: rows that a decoder never delivers read as black, not as old heap bytes.
  BYTE* block = static_cast<BYTE*>(std::calloc(static_cast<size_t>(blockSize), 1));
  if (block == nullptr) {
    SetLastErrorText("CDibImage::Create can't allocate memory");
    return nullptr;
  }
  // The resolution and important-colour fields are not touched, which lets Copy assign the
  // source's header first and have them survive into the new block.
  m_head.size = DIB_HEADER_SIZE;
  m_head.width = static_cast<std::int32_t>(width);
  m_head.height = static_cast<std::int32_t>(height);
  m_head.planes = 1;
  m_head.bitCount = static_cast<WORD>(bitCount);
  m_head.compression = 0;
  m_head.imageSize = static_cast<DWORD>(imageSize);
  m_head.colorsUsed = colors;
  m_info.effWidth = static_cast<DWORD>(stride);
  m_info.formatId = formatId;
  m_info.lastColorValid = 0;  // the palette is new

  m_dib = block;
  // Has to follow the header update, since the reset selection box is computed from the new width
  // and height.
  SelectionDelete();
  AlphaDelete();
  WriteDibHeader(m_head, m_dib);
  // m_bits points into the m_dib block, just past the palette; it is never freed by itself and
  // becomes invalid together with m_dib.
  m_bits = m_dib + DIB_HEADER_SIZE + colors * 4;
  return m_dib;
}

// The gate that protects shared buffers: callers that are about to replace the block check the
// result and stop on false. Pointers are nulled after freeing, so a second call does no harm.
bool CDibImage::Destroy() {
  if (m_sharedFrom != nullptr) return false;
  m_layers.clear();
  m_info.layerCount = 0;
  std::free(m_selection);
  std::free(m_alpha);
  std::free(m_dib);
  m_selection = m_alpha = m_dib = m_bits = nullptr;
  return true;
}

bool CDibImage::DestroyFrames() {
  if (m_sharedFrom != nullptr) return false;
  if (!m_frames.empty()) {
    m_frames.clear();
    m_info.frameCount = 0;
  }
  return true;
}

// Computed from m_head, not from the allocation, so it describes real memory only while m_dib is
// set.
DWORD CDibImage::DibSize() const { return m_head.size + m_head.imageSize + m_head.colorsUsed * 4; }

// Row 0 is the first row in memory, which in a DIB of positive height is the bottom line of the
// picture. Returns null for rows outside the picture.
BYTE* CDibImage::RowAddress(std::int32_t row) const {
  if (m_dib == nullptr) return nullptr;
  if (row == 0) return m_bits;
  if (row < 0 || row >= m_head.height) return nullptr;
  return m_bits + static_cast<size_t>(row) * m_info.effWidth;
}

// The value is spread so that one byte covers several pixels: at 4 bits, index 10 becomes 10 * 17
// = 170, or 0xAA, and at 1 bit any non-zero value becomes 0xFF. At 24 bits all three channels get
// the same value. Row padding is filled too.
void CDibImage::FillPixels(BYTE value) {
  if (m_dib == nullptr) return;
  if (m_head.bitCount == 1) value = value != 0 ? 255 : 0;
  if (m_head.bitCount == 4) value = static_cast<BYTE>((value & 15) * 17);
  std::memset(m_bits, value, m_head.imageSize);
}

// ---- moving and sharing ----

bool CDibImage::TakeOver(CDibImage* source, bool withFrames) {
  // A view owns nothing that could be taken; taking it would free the other picture's buffers twice.
  if (source == nullptr || source == this || source->m_sharedFrom != nullptr) return false;
  // Fails when this object is a view. Nothing has been taken from the source yet, so it is still
  // intact.
  if (!Destroy()) return false;
  m_head = source->m_head;
  m_info = source->m_info;
  m_dib = source->m_dib;
  m_bits = source->m_bits;
  m_selection = source->m_selection;
  m_alpha = source->m_alpha;
  m_layers = std::move(source->m_layers);
  // From here the buffers belong to this object; the source must forget its pointers or both
  // destructors would free them.
  source->m_head = DibHeader{};
  ZeroInfo(source->m_info);
  source->m_info.littleEndian = 1;
  source->m_dib = source->m_bits = source->m_selection = source->m_alpha = nullptr;
  source->m_layers.clear();
  if (withFrames) {
    DestroyFrames();
    m_frames = std::move(source->m_frames);
    source->m_frames.clear();
  }
  return true;
}

// Only pointers are copied, so the source must outlive the view, and its pointers must not be
// replaced meanwhile: the view would keep the old addresses. An object that is already a view is
// simply pointed at the new source, with nothing to free.
void CDibImage::ShareFrom(CDibImage* source) {
  if (source == nullptr || source == this) return;
  if (m_sharedFrom == nullptr) {
    // What this object owned would be lost behind the view: free it first.
    DestroyFrames();
    Destroy();
  }
  m_head = source->m_head;
  m_info = source->m_info;
  m_dib = source->m_dib;
  m_bits = source->m_bits;
  m_selection = source->m_selection;
  m_alpha = source->m_alpha;
  m_sharedFrom = source;
}

void CDibImage::CopyInfoFrom(const CDibImage* source) {
  // Refused once a block exists, because m_info also holds that block's row stride; overwriting it
  // would make row addresses wrong.
  if (source != nullptr && m_dib == nullptr) m_info = source->m_info;
}

// Copying a view gives another view of the same buffers, whatever the flags say; otherwise the
// result is a deep copy. A mask that cannot be allocated is left out without failing the copy.
void CDibImage::Copy(const CDibImage* source, bool copyPixels, bool copySelection, bool copyAlpha) {
  if (source == nullptr || source == this) return;
  if (source->m_sharedFrom != nullptr) {
    ShareFrom(const_cast<CDibImage*>(source));
    return;
  }
  if (m_sharedFrom != nullptr) return;  // a view has no buffers of its own to copy into
  m_info = source->m_info;
  m_head = source->m_head;
  if (Create(source->GetWidth(), source->GetHeight(), source->GetBitCount(), source->m_info.formatId) ==
      nullptr)
    return;
  if (copyPixels && source->m_dib != nullptr) {
    // The whole block is copied at once, header and palette included, so the palette needs
    // separate handling only in the branch without pixels.
    const DWORD size = std::min(DibSize(), source->DibSize());
    std::memcpy(m_dib, source->m_dib, size);
  } else if (source->m_dib != nullptr) {
    SetPaletteQuads(reinterpret_cast<const DibColor*>(source->PaletteAddress()),
                    std::min<DWORD>(256, source->GetNumColors()));
  }
  const std::uint64_t maskBytes = MaskBytes();
  // Masks are copied byte for byte, so both pictures must have the same mask size.
  if (copySelection && source->m_selection != nullptr && source->MaskBytes() == maskBytes) {
    if (BYTE* mask = DuplicateBlock(source->m_selection, maskBytes)) {
      std::free(m_selection);
      m_selection = mask;
      m_info.selectionBox = source->m_info.selectionBox;  // Create reset it with the old mask
    }
  }
  if (copyAlpha && source->m_alpha != nullptr && source->MaskBytes() == maskBytes) {
    if (BYTE* mask = DuplicateBlock(source->m_alpha, maskBytes)) {
      std::free(m_alpha);
      m_alpha = mask;
    }
  }
}

// ---- frames ----

CDibImage* CDibImage::GetFrame(std::int32_t n) const {
  // A view keeps no frames of its own and asks its source, which may itself be a view and pass the
  // question on.
  if (m_sharedFrom != nullptr) return m_sharedFrom->GetFrame(n);
  // The array holds what it owns; the count may be stale after a Copy from another decode.
  const std::int32_t count =
      std::min<std::int64_t>(m_info.frameCount, static_cast<std::int64_t>(m_frames.size()));
  if (count <= 0) return nullptr;
  // A negative number selects the last frame: with 5 frames, -1 returns frame 4.
  if (n < 0) n = count - 1;
  if (n >= count) return nullptr;
  return m_frames[static_cast<size_t>(n)].get();
}

void CDibImage::SetFrames(std::vector<std::unique_ptr<CDibImage>> frames) {
  if (m_sharedFrom != nullptr) return;
  m_frames = std::move(frames);
  m_info.frameCount = static_cast<std::int32_t>(m_frames.size());
}

// ---- palette ----

BYTE* CDibImage::PaletteAddress() const { return m_dib != nullptr ? m_dib + DIB_HEADER_SIZE : nullptr; }

// Entries are stored as blue, green, red, alpha. An index beyond the palette yields a default
// colour and never reads into the pixels that follow it.
DibColor CDibImage::GetPaletteColor(BYTE index) const {
  if (m_dib == nullptr || m_head.colorsUsed == 0 || index >= m_head.colorsUsed) return DibColor{};
  const BYTE* p = PaletteAddress() + index * 4;
  return DibColor{p[0], p[1], p[2], p[3]};
}

void CDibImage::SetPaletteEntry(BYTE index, BYTE red, BYTE green, BYTE blue, BYTE alpha) {
  // Palette setters drop the cached result of NearestPaletteIndex, since the same colour may now
  // match another entry.
  m_info.lastColorValid = 0;
  if (m_dib == nullptr || index >= m_head.colorsUsed) return;
  BYTE* p = PaletteAddress() + index * 4;
  p[0] = blue;
  p[1] = green;
  p[2] = red;
  p[3] = alpha;
}

void CDibImage::SetPaletteRGB(DWORD n, const BYTE* red, const BYTE* green, const BYTE* blue) {
  m_info.lastColorValid = 0;
  if (m_dib == nullptr || m_head.colorsUsed == 0 || red == nullptr) return;
  // A missing green array falls back to red and a missing blue one to green, so passing only red
  // builds a gray palette. The fourth byte of each entry is left as it was.
  if (green == nullptr) green = red;
  if (blue == nullptr) blue = green;
  n = std::min(n, m_head.colorsUsed);
  BYTE* p = PaletteAddress();
  for (DWORD i = 0; i < n; ++i, p += 4) {
    p[0] = blue[i];
    p[1] = green[i];
    p[2] = red[i];
  }
}

// Input triples are red, green, blue and are turned round into the stored order. Extra entries
// beyond the palette are ignored.
void CDibImage::SetPaletteTriples(const BYTE* triples, DWORD n) {
  m_info.lastColorValid = 0;
  if (m_dib == nullptr || m_head.colorsUsed == 0 || triples == nullptr) return;
  n = std::min(n, m_head.colorsUsed);
  BYTE* p = PaletteAddress();
  for (DWORD i = 0; i < n; ++i, p += 4, triples += 3) {
    p[0] = triples[2];
    p[1] = triples[1];
    p[2] = triples[0];
  }
}

void CDibImage::SetPaletteQuads(const DibColor* entries, DWORD n) {
  m_info.lastColorValid = 0;
  if (m_dib == nullptr || m_head.colorsUsed == 0 || entries == nullptr) return;
  n = std::min(n, m_head.colorsUsed);
  BYTE* p = PaletteAddress();
  for (DWORD i = 0; i < n; ++i, p += 4) {
    p[0] = entries[i].blue;
    p[1] = entries[i].green;
    p[2] = entries[i].red;
    p[3] = entries[i].alpha;
  }
}

void CDibImage::MakeGrayPalette() {
  // At least two entries are needed, or the step below would divide by zero.
  if (m_dib == nullptr || m_head.colorsUsed < 2) return;
  m_info.lastColorValid = 0;
  // The step spreads the entries over 0 to 255: 255 for 2 colours, 17 for 16 and 1 for 256.
  const DWORD step = 255 / (m_head.colorsUsed - 1);
  BYTE* p = PaletteAddress();
  for (DWORD i = 0; i < m_head.colorsUsed; ++i, p += 4) {
    p[0] = p[1] = p[2] = static_cast<BYTE>(step * i);
  }
}

// True only if each entry's gray equals its own index, so that an index can be used directly as a
// gray value. The 256-colour palette from MakeGrayPalette passes; its 16-colour one does not, as
// entry 1 is 17.
bool CDibImage::HasGrayRamp() const {
  if (m_dib == nullptr || m_head.colorsUsed == 0) return false;
  const BYTE* p = PaletteAddress();
  for (DWORD i = 0; i < m_head.colorsUsed; ++i, p += 4) {
    if (p[0] != i || p[1] != i || p[2] != i) return false;
  }
  return true;
}

void CDibImage::SetImportantColours(DWORD n) {
  // Zero stands for no restriction: NearestPaletteIndex then searches the whole palette. Counts
  // over 256 are treated the same way, and smaller ones are capped at what the bit depth can
  // address.
  if (n == 0 || n > 256) {
    n = 0;
  } else if (m_head.bitCount == 1) {
    n = std::min<DWORD>(n, 2);
  } else if (m_head.bitCount == 4) {
    n = std::min<DWORD>(n, 16);
  } else if (m_head.bitCount != 8) {
    return;
  }
  m_head.colorsImportant = n;
  if (m_dib != nullptr) WriteDibHeader(m_head, m_dib);
}

BYTE CDibImage::NearestPaletteIndex(DibColor color) {
  if (m_dib == nullptr || m_head.colorsUsed == 0) return 0;
  // Runs of equal pixels are common, so the last answer is kept in m_info and a repeated colour
  // skips the search. This is why the method is not const.
  if (m_info.lastColorValid && m_info.lastColor == color) return m_info.lastColorIndex;
  m_info.lastColor = color;
  m_info.lastColorValid = 1;
  // Never search beyond the palette, whatever the important-colour count says.
  DWORD n = m_head.colorsImportant != 0 ? m_head.colorsImportant : m_head.colorsUsed;
  n = std::min(n, m_head.colorsUsed);
  // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry examined
  // always replaces it. On a tie the lower index stays.
  std::int64_t best = 200000;
  BYTE bestIndex = 0;
  const BYTE* p = PaletteAddress();
  for (DWORD i = 0; i < n; ++i, p += 4) {
    const std::int64_t db = p[0] - color.blue, dg = p[1] - color.green, dr = p[2] - color.red;
    const std::int64_t distance = db * db + dg * dg + dr * dr;
    if (distance == 0) {
      bestIndex = static_cast<BYTE>(i);
      break;
    }
    if (distance < best) {
      best = distance;
      bestIndex = static_cast<BYTE>(i);
    }
  }
  m_info.lastColorIndex = bestIndex;
  return bestIndex;
}

// ---- transparency ----

void CDibImage::SetTransIndex(std::int32_t index) {
  // An index past the palette becomes 0, while a negative one is kept and means no transparency.
  // With no palette, every non-negative index becomes 0.
  m_info.transIndex = index < static_cast<std::int64_t>(m_head.colorsUsed) ? index : 0;
}

DibColor CDibImage::GetTransColor() const {
  if (m_head.bitCount < 24 && m_info.transIndex >= 0) {
    return GetPaletteColor(static_cast<BYTE>(m_info.transIndex));
  }
  return m_info.transColor;
}

void CDibImage::SetTransColor(DibColor color) {
  // PixelColorAt hands this alpha out with each 24-bit pixel, so it is forced to a fixed value
  // here.
  color.alpha = 0;
  m_info.transColor = color;
}

// ---- pixels ----

bool CDibImage::ContainsPoint(std::int32_t x, std::int32_t row) const {
  return x >= 0 && row >= 0 && x < m_head.width && row < m_head.height;
}

// No checks: the caller must have a block and a point inside the picture. The leftmost pixel sits
// in the highest bits, so at 1 bit x = 10 is byte 1 shifted right by 5, and at 4 bits an even x is
// the upper half.
BYTE CDibImage::PixelIndexAt(std::int32_t x, std::int32_t row) const {
  const BYTE* line = m_bits + static_cast<size_t>(row) * m_info.effWidth;
  switch (m_head.bitCount) {
    case 8:
      return line[x];
    case 4: {
      const BYTE b = line[x >> 1];
      return static_cast<BYTE>((x & 1) ? (b & 0x0F) : (b >> 4));
    }
    case 1:
      return static_cast<BYTE>((line[x >> 3] >> (7 - (x & 7))) & 1);
    default:
      return 0;
  }
}

// Below 8 bits a byte is shared by neighbouring pixels, so only the target bits are replaced.
// Surplus bits of the index are dropped. The same preconditions as PixelIndexAt apply.
void CDibImage::PutPixelIndexAt(std::int32_t x, std::int32_t row, BYTE index) {
  BYTE* line = m_bits + static_cast<size_t>(row) * m_info.effWidth;
  switch (m_head.bitCount) {
    case 8:
      line[x] = index;
      break;
    case 4: {
      BYTE& b = line[x >> 1];
      b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (index & 0x0F))
                  : static_cast<BYTE>((b & 0x0F) | (index << 4));
      break;
    }
    case 1: {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      BYTE& b = line[x >> 3];
      b = (index & 1) ? static_cast<BYTE>(b | bit) : static_cast<BYTE>(b & ~bit);
      break;
    }
    default:
      break;
  }
}

DibColor CDibImage::PixelColorAt(std::int32_t x, std::int32_t row) const {
  if (m_head.colorsUsed != 0) return GetPaletteColor(PixelIndexAt(x, row));
  const BYTE* p = PixelAddress24(x, row);
  return DibColor{p[0], p[1], p[2], m_info.transColor.alpha};
}

// In a palette picture the colour is replaced by its nearest entry, so reading it back may give a
// different one. Alpha is not stored here; SetPixelColor does that through the mask.
void CDibImage::PutPixelColorAt(std::int32_t x, std::int32_t row, DibColor color) {
  if (m_head.colorsUsed != 0) {
    PutPixelIndexAt(x, row, NearestPaletteIndex(color));
    return;
  }
  BYTE* p = PixelAddress24(x, row);
  p[0] = color.blue;
  p[1] = color.green;
  p[2] = color.red;
}

BYTE* CDibImage::PixelAddress24(std::int32_t x, std::int32_t row) const {
  return m_bits + static_cast<size_t>(row) * m_info.effWidth + static_cast<size_t>(x) * 3;
}

BYTE CDibImage::GetPixelIndex(std::int32_t x, std::int32_t row) const {
  if (m_dib == nullptr || m_head.colorsUsed == 0) return 0;
  if (ContainsPoint(x, row)) return PixelIndexAt(x, row);
  if (m_info.transIndex >= 0) return static_cast<BYTE>(m_info.transIndex);
  return m_bits[0];
}

DibColor CDibImage::GetPixelColor(std::int32_t x, std::int32_t row, bool withAlpha) const {
  if (m_dib != nullptr && ContainsPoint(x, row)) {
    DibColor color = PixelColorAt(x, row);
    if (withAlpha && m_alpha != nullptr) color.alpha = AlphaAt(x, row);
    return color;
  }
  // Outside the picture the transparent colour is used if one is set, otherwise pixel (0, 0). The
  // recursive call is made only when that pixel exists, so it ends in the branch above.
  if (m_info.transIndex < 0) {
    // Pixel (0, 0) stands for the outside; a picture that does not contain it has no such pixel.
    return m_dib != nullptr && ContainsPoint(0, 0) ? GetPixelColor(0, 0, true) : m_info.transColor;
  }
  if (m_head.bitCount < 24) return GetPaletteColor(static_cast<BYTE>(m_info.transIndex));
  return m_info.transColor;
}

void CDibImage::SetPixelIndex(std::int32_t x, std::int32_t row, BYTE index) {
  if (m_dib == nullptr || m_head.colorsUsed == 0 || !ContainsPoint(x, row)) return;
  PutPixelIndexAt(x, row, index);
}

void CDibImage::SetPixelColor(std::int32_t x, std::int32_t row, DibColor color, bool withAlpha) {
  if (m_dib == nullptr || !ContainsPoint(x, row)) return;
  PutPixelColorAt(x, row, color);
  if (withAlpha) AlphaSet(x, row, color.alpha);
}

void CDibImage::SwapRedBlue(BYTE* buffer, std::int32_t length) const {
  if (m_head.colorsUsed != 0 || buffer == nullptr || length <= 0) return;
  // The length is cut to one row's real pixels, leaving out the padding: for a width of 10, at
  // most 30 of the 32 bytes. An incomplete triple at the end is not touched.
  std::int64_t n = std::min<std::int64_t>(length, m_info.effWidth);
  n = std::min<std::int64_t>(n, static_cast<std::int64_t>(GetWidth()) * 3);
  for (std::int64_t i = 0; i + 2 < n; i += 3) std::swap(buffer[i], buffer[i + 2]);
}

// ---- alpha mask ----

bool CDibImage::AlphaCreate() {
  // A mask is a byte a pixel: up to 8 times a 1-bit picture, so it has its own check.
  if (m_alpha == nullptr && m_dib != nullptr && MaskBytes() <= DibGetLimits().maxPictureBytes) {
    m_alpha = static_cast<BYTE*>(std::malloc(static_cast<size_t>(MaskBytes())));
    // A new mask starts fully opaque, so adding one does not change how the picture looks. An
    // existing mask is kept as it is and also counts as success.
    if (m_alpha != nullptr) std::memset(m_alpha, 255, static_cast<size_t>(MaskBytes()));
  }
  return m_alpha != nullptr;
}

void CDibImage::AlphaDelete() {
  if (m_sharedFrom != nullptr) {
    m_alpha = nullptr;  // the view only lets go of the other picture's mask
    return;
  }
  std::free(m_alpha);
  m_alpha = nullptr;
}

void CDibImage::AlphaInvert() {
  if (m_alpha == nullptr) return;
  const size_t n = static_cast<size_t>(MaskBytes());
  for (size_t i = 0; i < n; ++i) m_alpha[i] = static_cast<BYTE>(~m_alpha[i]);
}

bool CDibImage::AlphaFromGray(const CDibImage* source) {
  // HasGrayRamp also guarantees that the source has a block and a palette, which the unchecked
  // PixelIndexAt below relies on.
  if (source == nullptr || !source->HasGrayRamp() || m_dib == nullptr) return false;
  if (source->GetWidth() != GetWidth() || source->GetHeight() != GetHeight()) return false;
  if (!AlphaCreate()) return false;
  const std::int32_t width = m_head.width, height = m_head.height;
  // Per pixel, so 1 and 4 bpp sources are read inside their shorter rows.
  for (std::int32_t row = 0; row < height; ++row) {
    // Mask rows are exactly width bytes with no padding, so they must not be addressed with the
    // pixel rows' effWidth.
    BYTE* mask = m_alpha + static_cast<size_t>(row) * width;
    for (std::int32_t x = 0; x < width; ++x) mask[x] = source->PixelIndexAt(x, row);
  }
  return true;
}

void CDibImage::AlphaSet(std::int32_t x, std::int32_t row, BYTE value) {
  if (m_alpha != nullptr && ContainsPoint(x, row))
    m_alpha[static_cast<size_t>(row) * m_head.width + x] = value;
}

BYTE CDibImage::AlphaGet(std::int32_t x, std::int32_t row) const {
  // Zero is returned both for a missing mask and for a point outside, so the result alone cannot
  // tell these from a stored 0.
  if (m_alpha == nullptr || !ContainsPoint(x, row)) return 0;
  return m_alpha[static_cast<size_t>(row) * m_head.width + x];
}

BYTE CDibImage::AlphaAt(std::int32_t x, std::int32_t row) const {
  return m_alpha[static_cast<size_t>(row) * m_head.width + x];
}

namespace {

// Swaps rows from the outside in, using one spare line; with 5 rows, 0 and 4 then 1 and 3 change
// places and row 2 stays. The line is allocated before anything moves, so failure leaves the mask
// unchanged.
bool FlipMask(BYTE* mask, std::int32_t width, std::int32_t height) {
  if (mask == nullptr) return false;
  std::unique_ptr<BYTE[]> line(new (std::nothrow) BYTE[static_cast<size_t>(width)]);
  if (!line) return false;
  for (std::int32_t r = 0; r < height / 2; ++r) {
    BYTE* a = mask + static_cast<size_t>(r) * width;
    BYTE* b = mask + static_cast<size_t>(height - 1 - r) * width;
    std::memcpy(line.get(), a, width);
    std::memcpy(a, b, width);
    std::memcpy(b, line.get(), width);
  }
  return true;
}

// Builds a new block and leaves the input alone; the caller takes ownership and must release it
// with std::free.
BYTE* MirrorMask(const BYTE* mask, std::int32_t width, std::int32_t height) {
  BYTE* mirrored = static_cast<BYTE*>(std::malloc(static_cast<size_t>(width) * height));
  if (mirrored == nullptr) return nullptr;
  for (std::int32_t r = 0; r < height; ++r) {
    const BYTE* from = mask + static_cast<size_t>(r) * width;
    BYTE* to = mirrored + static_cast<size_t>(r) * width;
    for (std::int32_t x = 0; x < width; ++x) to[x] = from[width - 1 - x];
  }
  return mirrored;
}

}  // namespace

bool CDibImage::AlphaFlip() { return FlipMask(m_alpha, m_head.width, m_head.height); }

bool CDibImage::AlphaMirror() {
  if (m_alpha == nullptr) return false;
  BYTE* mirrored = MirrorMask(m_alpha, m_head.width, m_head.height);
  // The old mask is released only once the mirrored one exists, so running out of memory loses
  // nothing.
  if (mirrored == nullptr) return false;
  std::free(m_alpha);
  m_alpha = mirrored;
  return true;
}

// ---- selection mask ----

void CDibImage::SelectionDelete() {
  if (m_sharedFrom == nullptr) std::free(m_selection);
  m_selection = nullptr;
  // The box is deliberately inside out, with left at the width and right at 0, which marks it as
  // empty.
  m_info.selectionBox = RECT{m_head.width, 0, 0, m_head.height};
}

bool CDibImage::SelectionCreate() {
  // Any earlier selection is gone even if the new mask is then refused. The new one is all zero,
  // so nothing is selected until SelectionSet marks pixels.
  SelectionDelete();
  if (m_dib == nullptr || MaskBytes() > DibGetLimits().maxPictureBytes) return false;
  m_selection = static_cast<BYTE*>(std::calloc(static_cast<size_t>(MaskBytes()), 1));
  return m_selection != nullptr;
}

bool CDibImage::SelectionIsInside(std::int32_t x, std::int32_t row) const {
  // Without a mask there is no restriction, so every point counts as selected, even one outside
  // the picture.
  if (m_selection == nullptr) return true;
  return ContainsPoint(x, row) && m_selection[static_cast<size_t>(row) * m_head.width + x] != 0;
}

void CDibImage::SelectionSet(std::int32_t x, std::int32_t row, BYTE value) {
  if (m_selection != nullptr && ContainsPoint(x, row)) {
    // Only the mask changes; the selection box is not widened to include the point.
    m_selection[static_cast<size_t>(row) * m_head.width + x] = value;
  }
}

BYTE CDibImage::SelectionAt(std::int32_t x, std::int32_t row) const {
  return m_selection[static_cast<size_t>(row) * m_head.width + x];
}

bool CDibImage::SelectionFlip() {
  if (!FlipMask(m_selection, m_head.width, m_head.height)) return false;
  RECT& box = m_info.selectionBox;
  const LONG top = box.top;
  // The bottom edge is exclusive, so the edges trade places without an extra 1: in a height of 10,
  // a box from 2 to 5 becomes 5 to 8. The old top is saved because it is overwritten before bottom
  // needs it.
  box.top = m_head.height - box.bottom;
  box.bottom = m_head.height - top;
  return true;
}

bool CDibImage::SelectionMirror() {
  if (m_selection == nullptr) return false;
  BYTE* mirrored = MirrorMask(m_selection, m_head.width, m_head.height);
  if (mirrored == nullptr) return false;
  std::free(m_selection);
  m_selection = mirrored;
  RECT& box = m_info.selectionBox;
  const LONG left = box.left;
  // Same exchange as in SelectionFlip, on the horizontal edges. An empty box, left at the width
  // and right at 0, comes out unchanged and so stays empty.
  box.left = m_head.width - box.right;
  box.right = m_head.width - left;
  return true;
}

// ---- information ----

int CDibImage::FormatIndex(DWORD formatId) {
  if (formatId <= 7) return static_cast<int>(formatId);
  switch (formatId) {
    case DIBIMAGE_FORMAT_WBMP:
      return 8;
    case DIBIMAGE_FORMAT_JP2:
      return 9;
    case DIBIMAGE_FORMAT_JPC:
      return 10;
    default:
      return 0;
  }
}

DWORD CDibImage::GetFormatOption(DWORD formatId) const {
  int slot = FormatIndex(formatId);
  if (slot == 0) slot = FormatIndex(m_info.formatId);
  return m_info.formatOptions[slot];
}

bool CDibImage::SetFormatOption(DWORD option, DWORD formatId) {
  int slot = FormatIndex(formatId);
  if (slot == 0) slot = FormatIndex(m_info.formatId);
  m_info.formatOptions[slot] = option;
  return true;
}

namespace {
// Resolutions come from files: a value whose pixels per metre leave the header's field is clamped.
std::int32_t PelsPerMeter(std::int32_t dpi) {
  // Rounds to the nearest whole number: 96 dpi gives 3779.53, stored as 3780. The range test is
  // made on the double, because converting an out-of-range value to an integer is undefined;
  // clamping starts near 54.5 million dpi.
  const double pels = std::floor(dpi * 39.37007874015748 + 0.5);
  return pels >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(pels);
}
}  // namespace

void CDibImage::SetXDpi(std::int32_t dpi) {
  // Zero and negative resolutions, which a file may well contain, fall back to 96. m_info keeps
  // the dpi as given, as converting back from the header would be subject to rounding.
  if (dpi < 1) dpi = 96;
  m_info.xDpi = dpi;
  m_head.xPelsPerMeter = PelsPerMeter(dpi);
  if (m_dib != nullptr) WriteDibHeader(m_head, m_dib);
}

void CDibImage::SetYDpi(std::int32_t dpi) {
  if (dpi < 1) dpi = 96;
  m_info.yDpi = dpi;
  m_head.yPelsPerMeter = PelsPerMeter(dpi);
  if (m_dib != nullptr) WriteDibHeader(m_head, m_dib);
}

WORD CDibImage::LeToHost16(WORD v) const {
  // The flag describes the host: a little-endian one uses the value unchanged, otherwise the bytes
  // are swapped, 0x1234 becoming 0x3412.
  return m_info.littleEndian ? v : static_cast<WORD>((v >> 8) | (v << 8));
}

DWORD CDibImage::LeToHost32(DWORD v) const {
  return m_info.littleEndian ? v : ((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24));
}

// Applying this twice on a big-endian host would swap the fields back, so it belongs exactly once
// after raw header bytes are loaded. Signed fields pass through DWORD so that the right shifts do
// not drag the sign bit along.
void CDibImage::HeaderToHost(DibHeader& h) const {
  h.size = LeToHost32(h.size);
  h.width = static_cast<std::int32_t>(LeToHost32(static_cast<DWORD>(h.width)));
  h.height = static_cast<std::int32_t>(LeToHost32(static_cast<DWORD>(h.height)));
  h.planes = LeToHost16(h.planes);
  h.bitCount = LeToHost16(h.bitCount);
  h.compression = LeToHost32(h.compression);
  h.imageSize = LeToHost32(h.imageSize);
  h.xPelsPerMeter = static_cast<std::int32_t>(LeToHost32(static_cast<DWORD>(h.xPelsPerMeter)));
  h.yPelsPerMeter = static_cast<std::int32_t>(LeToHost32(static_cast<DWORD>(h.yPelsPerMeter)));
  h.colorsUsed = LeToHost32(h.colorsUsed);
  h.colorsImportant = LeToHost32(h.colorsImportant);
}
