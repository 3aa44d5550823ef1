// Writes the engine's own picture files (.pps) and global palette files (.quad), for the tests and
// for the tools that make the game's pictures. Every coding method can be written; the run-length
// coder picks short and long runs and literals as the reader expects them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/resources/image_record.h"
#include "engine/resources/pps_decoder.h"

namespace ppswriter {

// One frame in the engine's pixel layout: 4 bytes a pixel (blue, green, red, alpha) for true
// colour, 1 (index) or 2 (index, alpha) for indexed pictures.
struct PpsFrame {
  std::vector<std::uint8_t> pixels;
  std::uint32_t value = 0;  // the frame value (kept by the reader with IMGF_FRAME_VALUES)
};

struct PpsPicture {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  // IMGF_* bits: the palette flags choose indexed frames, IMGF_ALPHA an alpha plane for them;
  // IMGF_TRAILER is set by the writer when trailer holds a value.
  std::uint32_t flags = 0;
  std::uint32_t colorKey = IMAGE_DEFAULT_COLOR_KEY;
  std::vector<std::uint8_t> palette;  // red, green, blue entries (own palette)
  std::string globalPalette;          // the name of a global palette (IMGF_GLOBAL_PALETTE)
  std::vector<PpsFrame> frames;
  std::optional<std::uint32_t> trailer;
};

struct PpsOptions {
  std::uint8_t method = PPS_METHOD_RLE;
  // True-colour frames: write an alpha plane; without one the reader makes every pixel opaque.
  // Indexed frames carry one exactly when the picture has IMGF_ALPHA.
  bool alphaPlane = true;
  // Method 6: code the colour planes with zlib (frame flag 0x20) instead of run-length.
  bool zlibColour = true;
};

// The run-length code of one plane (unit 1 or 3 bytes).
std::vector<std::uint8_t> RleEncode(const std::vector<std::uint8_t>& plane, std::size_t unit);
// zlib's one-shot compress of the bytes.
std::vector<std::uint8_t> ZlibEncode(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> WritePps(const PpsPicture& picture, const PpsOptions& options = {});

// A global palette file: the 32-byte name, the u16 count and count red, green, blue entries. The
// count written is colours.size() / 3 unless countOverride gives another.
std::vector<std::uint8_t> WriteQuad(const std::string& name, const std::vector<std::uint8_t>& colours,
                                    std::optional<std::uint16_t> countOverride = std::nullopt);

}  // namespace ppswriter
