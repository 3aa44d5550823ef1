// The reader of the engine's own picture files (.pps): a 32-byte header, the palette or the name
// of a global palette, the frames (each a 20-byte header and up to two planes, colour and alpha,
// coded raw, with the run-length code below or with zlib) and an optional trailer word.
//
// Every size in a file is checked against the bytes that remain and against the pixel buffer
// before it is used, and the picture against the image library's limits (DibLimits) before
// anything is allocated; a file that contradicts itself or claims past them is refused with a
// named error and a day-log line, and the record it was to fill is left untouched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/resources/image_record.h"
#include "platform/base/types.h"

inline constexpr std::size_t PPS_HEADER_SIZE = 32;
inline constexpr std::size_t PPS_FRAME_HEADER_SIZE = 20;
inline constexpr std::size_t PPS_PALETTE_NAME_SIZE = 32;

// Coding methods of the header (one for all frames).
inline constexpr BYTE PPS_METHOD_RAW = 1;         // plane 1 is the decoded frame as it stands
inline constexpr BYTE PPS_METHOD_NONE = 2;        // nothing is decoded
inline constexpr BYTE PPS_METHOD_RLE = 3;         // both planes run-length coded
inline constexpr BYTE PPS_METHOD_RLE_ZALPHA = 4;  // colour run-length, alpha zlib
inline constexpr BYTE PPS_METHOD_ZLIB = 5;        // both planes zlib
inline constexpr BYTE PPS_METHOD_MIXED = 6;  // colour zlib with frame flag 0x20, else run-length; alpha zlib

// Frame flags.
inline constexpr WORD PPS_FRAME_INDEXED = 0x01;      // the colour plane holds 8-bit indices
inline constexpr WORD PPS_FRAME_ALPHA = 0x04;        // an alpha plane follows
inline constexpr WORD PPS_FRAME_ZLIB_COLOUR = 0x20;  // method 6: the colour plane is zlib-coded

struct PpsHeader {
  BYTE method = 0;
  UINT flags = 0;
  WORD frameCount = 0;
  WORD width = 0;
  WORD height = 0;
  UINT colorKey = 0;
  UINT decodedSize = 0;
  WORD paletteCount = 0;
};

struct PpsFrameHeader {
  WORD flags = 0;
  UINT value = 0;
  UINT plane1Size = 0;
  UINT plane2Size = 0;
  UINT decodedSize = 0;
};

// Why a file was refused; the field each names is the one a damaged file breaks.
enum class PpsError {
  kNone,
  kShortHeader,          // fewer than 32 bytes
  kBadMagic,             // not 'p' 'p' 's'
  kNoFrames,             // frame count 0
  kNoPixels,             // decoded size 0: no pixels, which the answer 0 could not tell from a failure
  kDecodedSizeTooLarge,  // more than every frame can fill at 4 bytes a pixel
  kDecodedSizeTooSmall,  // less than the picture's frames need in its own layout
  kFramesPastLimit,      // more frames than the image library's limit (DibLimits::maxFrames)
  kFramePastLimit,       // one frame in the picture's layout past DibLimits::maxPictureBytes
  kPixelsPastLimit,      // the decoded size past DibLimits::maxKeptFrameBytes
  kPalettePastEnd,       // the palette or its name runs past the file's end
  kFrameHeaderPastEnd,   // a frame header runs past the file's end
  kPlanePastEnd,         // a plane runs past the file's end
  kFrameSizeTooLarge,    // the frames' decoded sizes run past the pixel buffer
  kFrameSizeNotItsKind,  // a frame's decoded size is not width x height x its bytes a pixel
  kFrameSizesShort,      // the frames' decoded sizes add up to less than the pixel buffer
  kPlanesTooShort,       // a frame's planes cannot expand to its decoded size under their coding
  kTrailerPastEnd,       // the trailer word runs past the file's end
  kNoMemory,
};

// The error's name for log lines and test messages.
const char* PpsErrorName(PpsError error);

class PpsDecoder {
 public:
  // Fills image (all but its id; it is expected empty) from a .pps file and answers the header's
  // decoded size. A
  // refused file answers 0, leaves image as it was and sets Error(). With IMGF_GLOBAL_PALETTE the
  // palette field holds a new 32-byte block with the palette's name, for the loader to resolve.
  UINT Parse(const BYTE* bytes, std::size_t size, ImageRecord* image);
  PpsError Error() const { return m_error; }

  // The bytes a frame of these flags occupies in the pixel buffer: 4 a pixel for colour frames,
  // 2 for index frames with an alpha plane, 1 for index frames without.
  static std::uint64_t FrameSize(const PpsHeader& header, WORD frameFlags);

  // Whether the frame's planes, of the sizes its header gives, can expand to its decoded size
  // under the file's coding: a raw plane gives its own bytes, a run-length plane at most its
  // longest runs, a zlib plane at most zlib's own ratio. Method 2 and unknown methods decode
  // nothing and leave the frame blank: any planes do.
  static bool PlanesCanFill(const PpsFrameHeader& frame, const PpsHeader& header);

  // Decodes one frame of the given method into out (outSize bytes: the frame's decoded size).
  // plane1 and plane2 are the frame's planes as they stand in the file.
  static void DecodeFrame(const BYTE* plane1, std::size_t plane1Size, const BYTE* plane2,
                          std::size_t plane2Size, const PpsFrameHeader& frame, const PpsHeader& header,
                          BYTE* out, std::size_t outSize);

  // One run-length plane into out; the unit is one byte with PPS_FRAME_INDEXED in frameFlags,
  // else three. Stops at the end of the input, at a packet cut short, or when out is full.
  // Answers the bytes written.
  static std::size_t UnpackRle(const BYTE* in, std::size_t inSize, BYTE* out, std::size_t outSize,
                               WORD frameFlags);

  // One zlib plane into out, at most outSize bytes. On an error of zlib the plane is zero-filled
  // and one day-log line is written; answers the bytes written.
  static std::size_t Inflate(const BYTE* in, std::size_t inSize, BYTE* out, std::size_t outSize);

  // Interleaves: mode 32 writes the 3 colour bytes of pixel i and alpha byte i; mode 8 index byte
  // i and alpha byte i. Without an alpha plane (null) the alpha is 255.
  static void MergeAlpha(const BYTE* colour, const BYTE* alpha, BYTE* out, std::size_t pixels, int mode);

 private:
  UINT Refuse(PpsError error);

  PpsError m_error = PpsError::kNone;
};
