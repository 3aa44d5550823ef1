#include "engine/resources/pps_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "engine/base/day_log.h"
#include "image/dib_image.h"
#include "platform/base/byte_reader.h"

namespace {

// Owns the buffers of a picture being parsed until the whole file has been accepted.
struct ImageBuffers {
  std::unique_ptr<BYTE[]> pixels;
  std::unique_ptr<BYTE[]> palette;
  std::unique_ptr<UINT[]> frameValues;
};

// Colour entries an own palette block always holds, so that any index byte reads inside it.
constexpr std::size_t kPaletteEntries = 256;

// How one plane of a frame is coded.
enum class PlaneCoding { kNothing, kRaw, kRle, kZlib };

struct FrameCodings {
  PlaneCoding colour = PlaneCoding::kNothing;
  PlaneCoding alpha = PlaneCoding::kNothing;  // kNothing: the frame has no alpha plane
};

// The codings of a frame's planes under the file's method and the frame's flags.
FrameCodings CodingsOf(BYTE method, WORD frameFlags) {
  if (method == PPS_METHOD_RAW) return {PlaneCoding::kRaw, PlaneCoding::kNothing};
  if (method < PPS_METHOD_RLE || method > PPS_METHOD_MIXED) return {};  // method 2 and unknown ones
  FrameCodings codings;
  const bool colourZlib =
      method == PPS_METHOD_ZLIB || (method == PPS_METHOD_MIXED && (frameFlags & PPS_FRAME_ZLIB_COLOUR));
  codings.colour = colourZlib ? PlaneCoding::kZlib : PlaneCoding::kRle;
  if (frameFlags & PPS_FRAME_ALPHA)
    codings.alpha = method == PPS_METHOD_RLE ? PlaneCoding::kRle : PlaneCoding::kZlib;
  return codings;
}

// The longest run-length packet: a long run of 255 * 64 + 63 units from two control bytes and one
// unit. A literal gives no more than its own bytes, a short run 63 units from one control byte.
constexpr std::uint64_t kLongestRun = 255 * 64 + 63;
// Deflate's densest code is a 258-byte match in two bits: zlib's own bound of 1032 to 1.
constexpr std::uint64_t kZlibMostRatio = 1032;

// The most bytes a plane of planeSize bytes can expand to under its coding (unit: 1 or 3 bytes).
std::uint64_t MostBytes(PlaneCoding coding, std::uint64_t planeSize, std::uint64_t unit) {
  switch (coding) {
    case PlaneCoding::kNothing:
      return 0;
    case PlaneCoding::kRaw:
      return planeSize;
    case PlaneCoding::kRle:
      return planeSize * kLongestRun * unit / (2 + unit);
    case PlaneCoding::kZlib:
      return planeSize * kZlibMostRatio;
  }
  return 0;
}

// One frame's header and planes, read from in; false when they run past the file's end.
bool ReadFrame(platform::ByteReader& in, PpsFrameHeader* frame, std::span<const std::uint8_t>* plane1,
               std::span<const std::uint8_t>* plane2) {
  frame->flags = in.U16();
  in.Skip(2);
  frame->value = in.U32();
  frame->plane1Size = in.U32();
  frame->plane2Size = in.U32();
  frame->decodedSize = in.U32();
  *plane1 = in.Take(frame->plane1Size);
  *plane2 = in.Take(frame->plane2Size);
  return !in.Failed();
}

}  // namespace

const char* PpsErrorName(PpsError error) {
  switch (error) {
    case PpsError::kNone:
      return "none";
    case PpsError::kShortHeader:
      return "short header";
    case PpsError::kBadMagic:
      return "bad magic";
    case PpsError::kNoFrames:
      return "frame count 0";
    case PpsError::kNoPixels:
      return "decoded size 0";
    case PpsError::kDecodedSizeTooLarge:
      return "decoded size beyond the frames";
    case PpsError::kDecodedSizeTooSmall:
      return "decoded size below the frames";
    case PpsError::kFramesPastLimit:
      return "frame count past the limit";
    case PpsError::kFramePastLimit:
      return "frame past the picture limit";
    case PpsError::kPixelsPastLimit:
      return "decoded size past the memory limit";
    case PpsError::kPalettePastEnd:
      return "palette past the end";
    case PpsError::kFrameHeaderPastEnd:
      return "frame header past the end";
    case PpsError::kPlanePastEnd:
      return "plane past the end";
    case PpsError::kFrameSizeTooLarge:
      return "frame sizes beyond the decoded size";
    case PpsError::kFrameSizeNotItsKind:
      return "frame decoded size not its kind's";
    case PpsError::kFrameSizesShort:
      return "frame sizes short of the decoded size";
    case PpsError::kPlanesTooShort:
      return "planes too short for their frame";
    case PpsError::kTrailerPastEnd:
      return "trailer past the end";
    case PpsError::kNoMemory:
      return "no memory";
  }
  return "unknown";
}

UINT PpsDecoder::Refuse(PpsError error) {
  m_error = error;
  GameLog("pps:结构加载错误,%s", PpsErrorName(error));
  return 0;
}

UINT PpsDecoder::Parse(const BYTE* bytes, std::size_t size, ImageRecord* image) {
  m_error = PpsError::kNone;
  if (!image) return 0;
  if (!bytes || size < PPS_HEADER_SIZE) return Refuse(PpsError::kShortHeader);
  platform::ByteReader in(bytes, size);
  char magic[3];
  in.Bytes(magic, sizeof magic);
  if (std::memcmp(magic, "pps", 3) != 0) {
    m_error = PpsError::kBadMagic;  // not a .pps file at all: the caller says so
    return 0;
  }
  PpsHeader header;
  header.method = in.U8();
  header.flags = in.U32();
  header.frameCount = in.U16();
  header.width = in.U16();
  header.height = in.U16();
  in.Skip(2);
  header.colorKey = in.U32();
  header.decodedSize = in.U32();
  in.Skip(4);
  header.paletteCount = in.U16();
  in.Skip(2);

  if (header.frameCount == 0) return Refuse(PpsError::kNoFrames);
  if (header.decodedSize == 0) return Refuse(PpsError::kNoPixels);
  // A named global palette wins over an own one, as the palette section holds only the name; the
  // picture must then never free the borrowed colours as its own.
  if (header.flags & IMGF_GLOBAL_PALETTE) header.flags &= ~IMGF_OWN_PALETTE;

  // The decoded size fixes the pixel buffer: no frame can fill more than 4 bytes a pixel, and the
  // blitters read frameCount frames in the picture's own layout, so a buffer outside those bounds
  // contradicts the header. 64-bit products of 16-bit fields cannot overflow.
  const std::uint64_t framePixels = std::uint64_t{header.width} * header.height;
  const std::uint64_t allPixels = framePixels * header.frameCount;
  if (header.decodedSize > allPixels * 4) return Refuse(PpsError::kDecodedSizeTooLarge);
  ImageRecord layout;
  layout.flags = header.flags;
  if (header.decodedSize < allPixels * ImageBytesPerPixel(layout))
    return Refuse(PpsError::kDecodedSizeTooSmall);
  // The image library's limits hold for these pictures too: a few kilobytes of long runs can
  // claim a picture of hundreds of megabytes that obeys every rule above.
  const DibLimits limits = DibGetLimits();
  if (header.frameCount > limits.maxFrames) return Refuse(PpsError::kFramesPastLimit);
  if (framePixels * ImageBytesPerPixel(layout) > limits.maxPictureBytes)
    return Refuse(PpsError::kFramePastLimit);
  if (header.decodedSize > limits.maxKeptFrameBytes) return Refuse(PpsError::kPixelsPastLimit);

  ImageBuffers buffers;
  WORD paletteCount = header.paletteCount;
  if (header.flags & IMGF_GLOBAL_PALETTE) {
    const auto name = in.Take(PPS_PALETTE_NAME_SIZE);
    if (in.Failed()) return Refuse(PpsError::kPalettePastEnd);
    // One byte more than the name field, so a name that fills all 32 bytes still ends.
    buffers.palette.reset(new (std::nothrow) BYTE[PPS_PALETTE_NAME_SIZE + 1]());
    if (!buffers.palette) return Refuse(PpsError::kNoMemory);
    std::memcpy(buffers.palette.get(), name.data(), PPS_PALETTE_NAME_SIZE);
  } else if (header.flags & IMGF_OWN_PALETTE) {
    const auto colours = in.Take(std::size_t{header.paletteCount} * 3);
    if (in.Failed()) return Refuse(PpsError::kPalettePastEnd);
    buffers.palette.reset(new (std::nothrow) BYTE[kPaletteEntries * 3]());
    if (!buffers.palette) return Refuse(PpsError::kNoMemory);
    paletteCount = static_cast<WORD>(std::min<std::size_t>(header.paletteCount, kPaletteEntries));
    std::memcpy(buffers.palette.get(), colours.data(), std::size_t{paletteCount} * 3);
  }

  // The frames and the trailer must all lie in the file, each frame be the size of its kind (a
  // raw frame is copied as it stands, whatever its flags), its planes able to expand to it, and
  // the frames fill the pixel buffer exactly, before anything large is made.
  platform::ByteReader walk = in;
  std::size_t claimed = 0;
  for (WORD i = 0; i < header.frameCount; ++i) {
    if (walk.Remaining() < PPS_FRAME_HEADER_SIZE) return Refuse(PpsError::kFrameHeaderPastEnd);
    PpsFrameHeader frame;
    std::span<const std::uint8_t> plane1, plane2;
    if (!ReadFrame(walk, &frame, &plane1, &plane2)) return Refuse(PpsError::kPlanePastEnd);
    if (frame.decodedSize > header.decodedSize - claimed) return Refuse(PpsError::kFrameSizeTooLarge);
    if (header.method != PPS_METHOD_RAW && frame.decodedSize != FrameSize(header, frame.flags))
      return Refuse(PpsError::kFrameSizeNotItsKind);
    if (!PlanesCanFill(frame, header)) return Refuse(PpsError::kPlanesTooShort);
    claimed += frame.decodedSize;
  }
  if (claimed != header.decodedSize) return Refuse(PpsError::kFrameSizesShort);
  if ((header.flags & IMGF_TRAILER) && walk.Remaining() < 4) return Refuse(PpsError::kTrailerPastEnd);

  if (header.flags & IMGF_FRAME_VALUES) {
    buffers.frameValues.reset(new (std::nothrow) UINT[header.frameCount]());
    if (!buffers.frameValues) return Refuse(PpsError::kNoMemory);
  }
  if (header.decodedSize) {
    buffers.pixels.reset(new (std::nothrow) BYTE[header.decodedSize]());
    if (!buffers.pixels) return Refuse(PpsError::kNoMemory);
  }

  // The walk above has checked every frame against the file and the buffer.
  std::size_t position = 0;
  for (WORD i = 0; i < header.frameCount; ++i) {
    PpsFrameHeader frame;
    std::span<const std::uint8_t> plane1, plane2;
    ReadFrame(in, &frame, &plane1, &plane2);
    DecodeFrame(plane1.data(), plane1.size(), plane2.data(), plane2.size(), frame, header,
                buffers.pixels.get() + position, frame.decodedSize);
    position += frame.decodedSize;
    if (buffers.frameValues) buffers.frameValues[i] = frame.value;
  }
  UINT trailer = 0;
  if (header.flags & IMGF_TRAILER) trailer = in.U32();

  ImageRecord filled;
  filled.id = image->id;
  filled.width = header.width;
  filled.height = header.height;
  filled.pixelBytes = header.decodedSize;
  filled.colorKey = header.colorKey;
  if ((header.flags & IMGF_GLOBAL_PALETTE) && !(header.flags & IMGF_TRANSPARENT))
    filled.colorKey = IMAGE_NO_KEY_INDEX;
  filled.frameCount = header.frameCount;
  filled.flags = header.flags;
  filled.paletteCount = paletteCount;
  filled.trailerHigh = static_cast<WORD>(trailer >> 16);
  filled.trailerLow = static_cast<WORD>(trailer & 0xFFFF);
  filled.pixels = buffers.pixels.release();
  filled.palette = buffers.palette.release();
  filled.frameValues = buffers.frameValues.release();
  *image = filled;
  return header.decodedSize;
}

std::uint64_t PpsDecoder::FrameSize(const PpsHeader& header, WORD frameFlags) {
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  if (!(frameFlags & PPS_FRAME_INDEXED)) return pixels * 4;
  return pixels * ((frameFlags & PPS_FRAME_ALPHA) ? 2 : 1);
}

bool PpsDecoder::PlanesCanFill(const PpsFrameHeader& frame, const PpsHeader& header) {
  const FrameCodings codings = CodingsOf(header.method, frame.flags);
  if (codings.colour == PlaneCoding::kNothing) return true;  // left blank
  if (codings.colour == PlaneCoding::kRaw)
    return MostBytes(codings.colour, frame.plane1Size, 1) >= frame.decodedSize;
  // The colour plane holds 3 bytes a pixel for colour frames, else one index; an alpha plane one
  // byte a pixel.
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const std::uint64_t unit = (frame.flags & PPS_FRAME_INDEXED) ? 1 : 3;
  if (MostBytes(codings.colour, frame.plane1Size, unit) < pixels * unit) return false;
  return codings.alpha == PlaneCoding::kNothing || MostBytes(codings.alpha, frame.plane2Size, 1) >= pixels;
}

void PpsDecoder::DecodeFrame(const BYTE* plane1, std::size_t plane1Size, const BYTE* plane2,
                             std::size_t plane2Size, const PpsFrameHeader& frame, const PpsHeader& header,
                             BYTE* out, std::size_t outSize) {
  if (!out || outSize == 0) return;
  const BYTE method = header.method;
  if (method == PPS_METHOD_RAW) {
    // The frame as it stands, whatever its flags; only plane 1's own bytes are taken.
    if (plane1) std::memcpy(out, plane1, std::min(outSize, plane1Size));
    return;
  }
  const FrameCodings codings = CodingsOf(method, frame.flags);
  if (codings.colour == PlaneCoding::kNothing) return;  // method 2 and unknown ones: left blank

  const bool indexed = (frame.flags & PPS_FRAME_INDEXED) != 0;
  const bool alpha = codings.alpha != PlaneCoding::kNothing;
  auto decodePlane = [&](const BYTE* in, std::size_t inSize, BYTE* to, std::size_t toSize, PlaneCoding coding,
                         WORD unitFlags) {
    if (coding == PlaneCoding::kZlib)
      Inflate(in, inSize, to, toSize);
    else
      UnpackRle(in, inSize, to, toSize, unitFlags);
  };

  if (indexed && !alpha) {
    decodePlane(plane1, plane1Size, out, outSize, codings.colour, frame.flags);
    return;
  }
  // Only as many pixels as the frame's share of the buffer holds are decoded and merged.
  const std::size_t framePixels = std::size_t{header.width} * header.height;
  const std::size_t pixels = std::min(framePixels, outSize / (indexed ? 2 : 4));
  if (pixels == 0) return;
  std::vector<BYTE> colour(pixels * (indexed ? 1 : 3));
  decodePlane(plane1, plane1Size, colour.data(), colour.size(), codings.colour, frame.flags);
  std::vector<BYTE> alphaPlane;
  if (alpha) {
    alphaPlane.resize(pixels);
    decodePlane(plane2, plane2Size, alphaPlane.data(), alphaPlane.size(), codings.alpha, PPS_FRAME_INDEXED);
  }
  MergeAlpha(colour.data(), alpha ? alphaPlane.data() : nullptr, out, pixels, indexed ? 8 : 32);
}

std::size_t PpsDecoder::UnpackRle(const BYTE* in, std::size_t inSize, BYTE* out, std::size_t outSize,
                                  WORD frameFlags) {
  if (!in || !out) return 0;
  const std::size_t unit = (frameFlags & PPS_FRAME_INDEXED) ? 1 : 3;
  std::size_t i = 0, o = 0;
  while (i < inSize) {
    const BYTE control = in[i++];
    const unsigned kind = control & 3;
    std::size_t count = control >> 2;
    if (kind >= 2) {  // long forms: a second byte counts 64s
      if (i >= inSize) break;
      count += std::size_t{in[i++]} * 64;
    }
    if (kind == 0 || kind == 2) {  // run of one unit
      if (inSize - i < unit) break;
      const BYTE* value = in + i;
      i += unit;
      const std::size_t fit = std::min(count, (outSize - o) / unit);
      if (unit == 1) {
        std::memset(out + o, value[0], fit);
        o += fit;
      } else {
        for (std::size_t k = 0; k < fit; ++k, o += unit) std::memcpy(out + o, value, unit);
      }
      if (fit < count) break;  // the plane says more than its buffer holds
    } else {                   // literal units
      const std::size_t bytes = count * unit;
      if (inSize - i < bytes) break;
      const std::size_t fit = std::min(bytes, (outSize - o) / unit * unit);
      std::memcpy(out + o, in + i, fit);
      o += fit;
      i += bytes;
      if (fit < bytes) break;
    }
  }
  return o;
}

std::size_t PpsDecoder::Inflate(const BYTE* in, std::size_t inSize, BYTE* out, std::size_t outSize) {
  if (!in || inSize == 0 || !out || outSize == 0) return 0;
  uLongf written = static_cast<uLongf>(outSize);
  const int result = uncompress(out, &written, in, static_cast<uLong>(inSize));
  if (result != Z_OK) {
    std::memset(out, 0, outSize);
    GameLog("pps:平面解压失败(zlib %d),以空白代替", result);
    return 0;
  }
  return written;
}

void PpsDecoder::MergeAlpha(const BYTE* colour, const BYTE* alpha, BYTE* out, std::size_t pixels, int mode) {
  if (mode == 32) {
    for (std::size_t i = 0; i < pixels; ++i) {
      out[4 * i] = colour[3 * i];
      out[4 * i + 1] = colour[3 * i + 1];
      out[4 * i + 2] = colour[3 * i + 2];
      out[4 * i + 3] = alpha ? alpha[i] : 255;
    }
  } else {
    for (std::size_t i = 0; i < pixels; ++i) {
      out[2 * i] = colour[i];
      out[2 * i + 1] = alpha ? alpha[i] : 255;
    }
  }
}
