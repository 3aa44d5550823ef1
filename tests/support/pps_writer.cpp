/*
 * Builds picture and palette files as byte vectors in memory, with every number little-endian.
 * WritePps splits each frame into a colour or index plane and an alpha plane, codes them by the
 * chosen method, and gathers the coded frames in a separate buffer. The file header goes out after
 * that, because it holds the total decoded size, and the palette and frames follow it. No state is
 * kept between calls.
 */
#include "tests/support/pps_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace ppswriter {

namespace {

// Low byte first; bits above the lower 16 are dropped, so a count of 65536 would be written as 0.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void PutBytes(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

constexpr std::size_t kMaxPacket = 16383;  // 255 * 64 + 63

// A packet header for count units: the short form up to 63, else the long form.
void PutControl(std::vector<std::uint8_t>& out, std::size_t count, bool run) {
  // The low two bits give the packet kind: 0 short run, 1 short literal, 2 long run, 3 long
  // literal. A run of 200 takes the long form: 200 % 64 = 8 gives the byte 34, then 200 / 64 = 3.
  if (count < 64) {
    out.push_back(static_cast<std::uint8_t>((count << 2) | (run ? 0 : 1)));
  } else {
    out.push_back(static_cast<std::uint8_t>(((count % 64) << 2) | (run ? 2 : 3)));
    out.push_back(static_cast<std::uint8_t>(count / 64));
  }
}

}  // namespace

// With unit 1, A A B B B becomes 9 A A 12 B: a literal of two, then a run of three. unit must not
// be 0, and bytes left over after the last whole unit are not coded.
std::vector<std::uint8_t> RleEncode(const std::vector<std::uint8_t>& plane, std::size_t unit) {
  std::vector<std::uint8_t> out;
  const std::size_t units = plane.size() / unit;
  auto same = [&](std::size_t a, std::size_t b) {
    return std::memcmp(plane.data() + a * unit, plane.data() + b * unit, unit) == 0;
  };
  std::size_t i = 0;
  while (i < units) {
    std::size_t run = 1;
    while (i + run < units && run < kMaxPacket && same(i, i + run)) ++run;
    if (run >= 3) {
      PutControl(out, run, true);
      out.insert(out.end(), plane.begin() + i * unit, plane.begin() + (i + 1) * unit);
      i += run;
      continue;
    }
    // A literal up to the next run of three.
    std::size_t count = 0;
    // The run at i was shorter than three, so the first pass cannot break and count ends at 1 or
    // more; the outer loop therefore moves forward.
    while (i + count < units && count < kMaxPacket) {
      if (i + count + 2 < units && same(i + count, i + count + 1) && same(i + count, i + count + 2)) break;
      ++count;
    }
    PutControl(out, count, false);
    out.insert(out.end(), plane.begin() + i * unit, plane.begin() + (i + count) * unit);
    i += count;
  }
  return out;
}

std::vector<std::uint8_t> ZlibEncode(const std::vector<std::uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  // size goes in as the room available and comes back as the bytes used, hence the resize below.
  if (compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK) return {};
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> WritePps(const PpsPicture& picture, const PpsOptions& options) {
  const bool indexed = (picture.flags & (IMGF_GLOBAL_PALETTE | IMGF_OWN_PALETTE)) != 0;
  const bool indexedAlpha = indexed && (picture.flags & IMGF_ALPHA);
  const std::size_t pixels = std::size_t{picture.width} * picture.height;
  const std::uint8_t method = options.method;

  std::uint32_t flags = picture.flags;
  if (picture.trailer) flags |= IMGF_TRAILER;
  std::uint32_t decodedSize = 0;
  std::vector<std::uint8_t> frames;
  for (const PpsFrame& frame : picture.frames) {
    const bool alpha = indexed ? indexedAlpha : options.alphaPlane;
    std::uint16_t frameFlags = 0;
    if (indexed) frameFlags |= PPS_FRAME_INDEXED;
    if (alpha) frameFlags |= PPS_FRAME_ALPHA;
    // The decoded size counts 4 bytes a pixel for true colour even without an alpha plane: 10 x 10
    // pixels give 400, or 200 for index with alpha.
    const std::uint32_t frameSize = static_cast<std::uint32_t>(pixels * (indexed ? (alpha ? 2 : 1) : 4));

    // Split the frame into its colour (or index) plane and its alpha plane.
    std::vector<std::uint8_t> colour, alphaPlane;
    const std::size_t stride = indexed ? (indexedAlpha ? 2 : 1) : 4;
    // Stops at the last whole pixel present, so a short frame gives short planes while frameSize
    // still follows width and height.
    for (std::size_t p = 0; p < pixels && (p + 1) * stride <= frame.pixels.size(); ++p) {
      const std::uint8_t* px = frame.pixels.data() + p * stride;
      if (indexed) {
        colour.push_back(px[0]);
        if (indexedAlpha) alphaPlane.push_back(px[1]);
      } else {
        colour.insert(colour.end(), px, px + 3);
        alphaPlane.push_back(px[3]);
      }
    }
    if (!alpha) alphaPlane.clear();

    std::vector<std::uint8_t> plane1, plane2;
    const std::size_t unit = indexed ? 1 : 3;
    switch (method) {
      case PPS_METHOD_RAW:
        // Raw frames stay interleaved, alpha included, and leave the second plane empty.
        plane1 = frame.pixels;
        break;
      case PPS_METHOD_NONE:
        break;
      case PPS_METHOD_RLE:
        plane1 = RleEncode(colour, unit);
        if (alpha) plane2 = RleEncode(alphaPlane, 1);
        break;
      case PPS_METHOD_RLE_ZALPHA:
        plane1 = RleEncode(colour, unit);
        if (alpha) plane2 = ZlibEncode(alphaPlane);
        break;
      case PPS_METHOD_ZLIB:
        plane1 = ZlibEncode(colour);
        if (alpha) plane2 = ZlibEncode(alphaPlane);
        break;
      case PPS_METHOD_MIXED:
        if (options.zlibColour) {
          // This method allows either colour coding, so the frame's own flag records which one was
          // used.
          frameFlags |= PPS_FRAME_ZLIB_COLOUR;
          plane1 = ZlibEncode(colour);
        } else {
          plane1 = RleEncode(colour, unit);
        }
        if (alpha) plane2 = ZlibEncode(alphaPlane);
        break;
      default:
        break;
    }
    // A 20-byte frame header; the two plane sizes in it mark where each plane ends.
    PutU16(frames, frameFlags);
    PutU16(frames, 0);
    PutU32(frames, frame.value);
    PutU32(frames, static_cast<std::uint32_t>(plane1.size()));
    PutU32(frames, static_cast<std::uint32_t>(plane2.size()));
    PutU32(frames, frameSize);
    PutBytes(frames, plane1);
    PutBytes(frames, plane2);
    decodedSize += frameSize;
  }

  // The fixed header comes to 32 bytes.
  std::vector<std::uint8_t> out = {'p', 'p', 's', method};
  PutU32(out, flags);
  PutU16(out, static_cast<std::uint32_t>(picture.frames.size()));
  PutU16(out, picture.width);
  PutU16(out, picture.height);
  PutU16(out, 0);
  PutU32(out, picture.colorKey);
  PutU32(out, decodedSize);
  PutU32(out, 0);
  PutU16(out, static_cast<std::uint32_t>(picture.palette.size() / 3));
  PutU16(out, 0);
  // With both palette flags set, the global name wins and the own entries are not written. The
  // name is padded with zeros, or cut without a terminator when too long.
  if (flags & IMGF_GLOBAL_PALETTE) {
    std::vector<std::uint8_t> name(PPS_PALETTE_NAME_SIZE, 0);
    std::memcpy(name.data(), picture.globalPalette.data(),
                std::min(picture.globalPalette.size(), PPS_PALETTE_NAME_SIZE));
    PutBytes(out, name);
  } else if (flags & IMGF_OWN_PALETTE) {
    PutBytes(out, picture.palette);
  }
  PutBytes(out, frames);
  if (picture.trailer) PutU32(out, *picture.trailer);
  return out;
}

std::vector<std::uint8_t> WriteQuad(const std::string& name, const std::vector<std::uint8_t>& colours,
                                    std::optional<std::uint16_t> countOverride) {
  std::vector<std::uint8_t> out(32, 0);
  std::memcpy(out.data(), name.data(), std::min<std::size_t>(name.size(), 32));
  // An override changes the count alone, so the file can claim more or fewer entries than follow.
  PutU16(out, countOverride ? *countOverride : static_cast<std::uint32_t>(colours.size() / 3));
  PutBytes(out, colours);
  return out;
}

}  // namespace ppswriter
