// TIFF fixtures for the image tests, written page by page with libtiff's own writer into a
// temporary file and read back as bytes.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace imagetest {

struct TiffPage {
  std::uint32_t width = 4;
  std::uint32_t height = 3;
  std::uint16_t samples = 1;
  std::uint16_t bits = 8;
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  std::uint32_t rowsPerStrip = 0;  // 0: all rows in one strip
  std::uint32_t tileWidth = 0;     // above 0: a tiled page
  std::uint32_t tileLength = 0;
  float xRes = 0, yRes = 0;  // 0: no resolution tags
  std::uint16_t resUnit = RESUNIT_INCH;
  std::uint16_t extraSample = EXTRASAMPLE_UNASSALPHA;  // the fourth sample's kind
  std::vector<std::uint16_t> red, green, blue;         // the colour map of palette pages
  std::vector<std::uint8_t> rows;                      // packed rows, top row first
};

inline std::uint32_t TiffLineBytes(const TiffPage& p) { return (p.samples * p.bits * p.width + 7) / 8; }

// mode: libtiff's open mode ("w" the host's byte order; "wb", "wl" big or little-endian; an 8
// added: a BigTIFF file).
inline std::vector<std::uint8_t> TiffFile(const std::vector<TiffPage>& pages, const char* mode = "w") {
  testsupport::TempDir dir;
  const std::string path = dir.File("fixture.tif");
  TIFF* tif = TIFFOpen(path.c_str(), mode);
  for (const TiffPage& p : pages) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, p.orientation);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (p.samples == 4) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &p.extraSample);
    if (p.xRes > 0) {
      TIFFSetField(tif, TIFFTAG_XRESOLUTION, p.xRes);
      TIFFSetField(tif, TIFFTAG_YRESOLUTION, p.yRes);
      TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, p.resUnit);
    }
    if (!p.red.empty()) TIFFSetField(tif, TIFFTAG_COLORMAP, p.red.data(), p.green.data(), p.blue.data());
    const std::uint32_t line = TiffLineBytes(p);
    if (p.tileWidth > 0) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tileWidth);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tileLength);
      const std::uint32_t tileLine = (p.samples * p.bits * p.tileWidth + 7) / 8;
      std::vector<std::uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
      for (std::uint32_t ty = 0; ty < p.height; ty += p.tileLength) {
        for (std::uint32_t tx = 0; tx < p.width; tx += p.tileWidth) {
          std::fill(tile.begin(), tile.end(), 0xEE);  // outside the picture: filler
          const std::uint32_t at = p.samples * p.bits * tx / 8;
          for (std::uint32_t r = 0; r < p.tileLength && ty + r < p.height; ++r)
            for (std::uint32_t b = 0; b < tileLine && at + b < line; ++b)
              tile[r * tileLine + b] = p.rows[(ty + r) * line + at + b];
          TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
        }
      }
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip > 0 ? p.rowsPerStrip : p.height);
      std::vector<std::uint8_t> row(line);
      for (std::uint32_t y = 0; y < p.height; ++y) {
        std::copy(p.rows.begin() + y * line, p.rows.begin() + (y + 1) * line, row.begin());
        TIFFWriteScanline(tif, row.data(), y, 0);
      }
    }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  const std::string bytes = dir.Read("fixture.tif");
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace imagetest
