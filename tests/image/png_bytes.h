// PNG fixtures written through libpng's own writer, into memory.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace imagetest {

// Writes a described PNG into a byte vector and, separately, decodes PNG bytes to BGRA as a
// reference to compare with. EncodePng hands the fixture's header, optional chunks and rows to
// libpng, whose write callback appends to the vector. DecodeBgraReference shares no state with it
// and takes any PNG bytes.
struct PngFixture {
  std::uint32_t width = 1, height = 1;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> transAlpha;  // palette tRNS entries
  // Ignored when transAlpha has entries.
  bool hasTransColor = false;
  png_color_16 transColor{};
  bool hasPhys = false;
  std::uint32_t physX = 0, physY = 0;
  int physUnit = PNG_RESOLUTION_METER;
  // Rows top to bottom, in libpng's packed layout (big-endian 16-bit samples, RGB order).
  std::vector<std::vector<std::uint8_t>> rows;
};

inline void PngWriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Passed because a null flush function makes libpng use its default, which treats the io pointer
// as a FILE.
inline void PngFlushNothing(png_structp) {}

inline std::vector<std::uint8_t> EncodePng(const PngFixture& fixture) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error function was given, so libpng's default handler jumps back here on an error in the
  // calls below, and the caller gets an empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWriteToVector, PngFlushNothing);
  // Comes before the palette, whose permitted length depends on colour type and bit depth.
  png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colorType,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!fixture.palette.empty()) {
    png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
  }
  if (!fixture.transAlpha.empty()) {
    png_set_tRNS(png, info, fixture.transAlpha.data(), static_cast<int>(fixture.transAlpha.size()), nullptr);
  } else if (fixture.hasTransColor) {
    png_color_16 color = fixture.transColor;
    png_set_tRNS(png, info, nullptr, 1, &color);
  }
  if (fixture.hasPhys) png_set_pHYs(png, info, fixture.physX, fixture.physY, fixture.physUnit);
  // Writes the chunks that precede the image data, so palette, transparency and resolution must be
  // set by now.
  png_write_info(png, info);
  // Seven passes for Adam7, otherwise one. Each pass is given all the full rows, and libpng picks
  // out the pixels it needs.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (const auto& row : fixture.rows) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libpng's simplified reader on the same bytes: BGRA, 8 bits per channel, rows top to bottom.
inline bool DecodeBgraReference(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& pixels,
                                std::uint32_t& width, std::uint32_t& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it: 2 by 3 pixels need 24 bytes.
  image.format = PNG_FORMAT_BGRA;
  pixels.assign(PNG_IMAGE_SIZE(image), 0);
  width = image.width;
  height = image.height;
  // Stride 0 means rows without padding. On failure here the size and buffer are already set, so
  // only the result tells.
  const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace imagetest
