// JPEG fixtures for the image tests, made with libjpeg's own encoder, and an Exif block builder
// whose directories are written entry by entry (Intel byte order).
#pragma once

// The project's TRUE and FALSE first: the library defines them as macros only where they are not.
#include "tests/image/image_bytes.h"
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace imagetest {

struct JpegPicture {
  int width = 16;
  int height = 8;
  int components = 3;  // 1 gray, 3 RGB, 4 CMYK (written with the Adobe marker), others unknown
  int quality = 100;
  int densityUnit = 0;
  int xDensity = 1;
  int yDensity = 1;
  bool jfif = true;
  std::vector<std::pair<int, std::vector<std::uint8_t>>> markers;  // written after the header
};

// Samples: (x, y, component) -> byte.
template <class Sample>
std::vector<std::uint8_t> JpegFile(const JpegPicture& picture, Sample sample) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = picture.components;
  cinfo.in_color_space = picture.components == 1   ? JCS_GRAYSCALE
                         : picture.components == 3 ? JCS_RGB
                         : picture.components == 4 ? JCS_CMYK
                                                   : JCS_UNKNOWN;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, picture.quality, TRUE);
  cinfo.write_JFIF_header = picture.jfif && picture.components != 4 ? TRUE : FALSE;
  cinfo.density_unit = static_cast<UINT8>(picture.densityUnit);
  cinfo.X_density = static_cast<UINT16>(picture.xDensity);
  cinfo.Y_density = static_cast<UINT16>(picture.yDensity);
  jpeg_start_compress(&cinfo, TRUE);
  for (const auto& [marker, bytes] : picture.markers)
    jpeg_write_marker(&cinfo, marker, bytes.data(), static_cast<unsigned>(bytes.size()));
  std::vector<std::uint8_t> row(static_cast<size_t>(picture.width) * picture.components);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < picture.components; ++c)
        row[static_cast<size_t>(x) * picture.components + c] = sample(x, y, c);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> file(out, out + outSize);
  std::free(out);
  return file;
}

// One directory entry; values above 4 bytes go to the data area and the entry gets their offset.
struct ExifEntry {
  unsigned tag;
  unsigned format;
  std::uint32_t count;
  std::vector<std::uint8_t> value;  // the value bytes (Intel order)
  bool rawOffset = false;           // value holds the 4-byte offset word itself
};

inline ExifEntry ExifAscii(unsigned tag, const std::string& text) {
  std::vector<std::uint8_t> v(text.begin(), text.end());
  v.push_back(0);
  return {tag, 2, static_cast<std::uint32_t>(v.size()), v};
}
inline ExifEntry ExifShort(unsigned tag, unsigned value) {
  return {tag, 3, 1, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}};
}
inline ExifEntry ExifRational(unsigned tag, std::uint32_t num, std::uint32_t den) {
  Bytes b;
  b.U32(num).U32(den);
  return {tag, 5, 1, b.Data()};
}
inline ExifEntry ExifOffset(unsigned tag, unsigned format, std::uint32_t count, std::uint32_t offset) {
  Bytes b;
  b.U32(offset);
  return {tag, format, count, b.Data(), true};
}

// The APP1 payload: "Exif\0\0", the TIFF header with the first directory at 8, directory 0 with
// a link of `next`, then the values. `subEntries`, when given, form an Exif sub-directory that
// an entry 0x8769 of directory 0 points at.
inline std::vector<std::uint8_t> ExifBlock(std::vector<ExifEntry> entries, std::uint32_t next = 0,
                                           const std::vector<ExifEntry>& subEntries = {},
                                           std::uint32_t firstOffset = 8) {
  const bool withSub = !subEntries.empty();
  if (withSub) entries.push_back(ExifOffset(0x8769, 4, 1, 0));  // patched below
  auto dirSize = [](size_t n) { return 2 + 12 * n + 4; };
  const size_t dir0 = 8;
  size_t data = dir0 + dirSize(entries.size());
  const size_t sub = data;
  if (withSub) data += dirSize(subEntries.size());
  Bytes tiff;
  tiff.Raw({'I', 'I'}).U16(42).U32(firstOffset);
  std::vector<std::uint8_t> area;
  auto writeDir = [&](const std::vector<ExifEntry>& list, std::uint32_t link) {
    tiff.U16(static_cast<unsigned>(list.size()));
    for (const ExifEntry& e : list) {
      tiff.U16(e.tag).U16(e.format).U32(e.count);
      if (e.rawOffset || e.value.size() <= 4) {
        std::vector<std::uint8_t> v = e.value;
        v.resize(4, 0);
        tiff.Raw(v);
      } else {
        tiff.U32(static_cast<std::uint32_t>(data + area.size()));
        area.insert(area.end(), e.value.begin(), e.value.end());
      }
    }
    tiff.U32(link);
  };
  if (withSub) entries.back() = ExifOffset(0x8769, 4, 1, static_cast<std::uint32_t>(sub));
  writeDir(entries, next);
  if (withSub) writeDir(subEntries, 0);
  tiff.Raw(area);
  std::vector<std::uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
  block.insert(block.end(), tiff.Data().begin(), tiff.Data().end());
  return block;
}

}  // namespace imagetest
