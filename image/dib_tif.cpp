#include "image/dib_tif.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "image/dib_library.h"

namespace {

// libtiff's calls, looked up when the first TIFF picture is decoded (image/dib_library.h).
// clang-format off
#define QUBO_TIFF_CALLS(X)                                                                   \
  X(TIFFClientOpenExt) X(TIFFClose) X(TIFFComputeStrip) X(TIFFComputeTile) X(TIFFGetField)   \
  X(TIFFGetFieldDefaulted) X(TIFFIsTiled) X(TIFFNumberOfDirectories) X(TIFFOpenOptionsAlloc) \
  X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetErrorHandlerExtR)                               \
  X(TIFFOpenOptionsSetMaxSingleMemAlloc) X(TIFFOpenOptionsSetWarningHandlerExtR)             \
  X(TIFFReadEncodedStrip) X(TIFFReadEncodedTile) X(TIFFReadRGBAImage) X(TIFFSetDirectory)    \
  X(TIFFSetField) X(TIFFStripSize64) X(TIFFTileRowSize64) X(TIFFTileSize64)
// clang-format on

// TiffCalls/Tiff(): null when libtiff cannot be loaded or lacks one of the calls.
DIB_LIBRARY_CALLS(TiffCalls, Tiff, QUBO_TIFF_CALLS, "libtiff.so.6", "libtiff.so")

// Decode buffers above this size are refused: a page's samples (up to 4 of up to 32 bits) take at
// most this many times the picture's own pixel bytes.
std::uint64_t MaxBuffer() { return 4 * DibGetLimits().maxPictureBytes; }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  if (size <= 0) return 0;
  const DWORD n = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
  return static_cast<tmsize_t>(static_cast<CDibFile*>(handle)->Read(buffer, 1, n));
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  if (size <= 0) return 0;
  const DWORD n = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
  return static_cast<tmsize_t>(static_cast<CDibFile*>(handle)->Write(buffer, 1, n));
}

toff_t SeekProc(thandle_t handle, toff_t offset, int origin) {
  const toff_t failed = static_cast<toff_t>(-1);
  if (offset == failed) return failed;
  // The stream's positions are 32-bit: a larger offset cannot be reached.
  const auto signedOffset = static_cast<std::int64_t>(offset);
  if (signedOffset > 0x7FFFFFFF || signedOffset < -0x7FFFFFFF) return failed;
  CDibFile* file = static_cast<CDibFile*>(handle);
  if (!file->Seek(static_cast<std::int32_t>(signedOffset), origin)) return failed;
  if (origin == SEEK_SET) return offset;
  const std::int32_t at = file->Tell();
  return at < 0 ? failed : static_cast<toff_t>(at);
}

int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) {
  const std::int32_t size = static_cast<CDibFile*>(handle)->Size();
  return size < 0 ? 0 : static_cast<toff_t>(size);
}

// A memory stream is mapped: its bytes are there already. libtiff reads some pages only through a
// map (uncompressed tiles through its RGBA reader fail without one: "Invalid tile byte count").
// Other streams have no map.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  auto* memory = dynamic_cast<CDibMemFile*>(static_cast<CDibFile*>(handle));
  if (memory == nullptr || memory->Buffer() == nullptr || memory->Size() <= 0) return 0;
  // libtiff opened for reading only reads through the map.
  *base = const_cast<BYTE*>(memory->Buffer());
  *size = static_cast<toff_t>(memory->Size());
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// Answering 1 keeps the library's global handlers (which print) from being called.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Every decode buffer is checked against the limit before it is allocated.
void CheckBuffer(std::uint64_t size) {
  if (size > MaxBuffer()) throw "CDibImageTIF can't allocate memory";
}

// A buffer for the decode; a failed or oversized allocation is the decoder's memory error.
std::vector<BYTE> Buffer(std::uint64_t size) {
  CheckBuffer(size);
  try {
    return std::vector<BYTE>(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    throw "CDibImageTIF can't allocate memory";
  }
}

std::int32_t Truncate(double v) {
  if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
  return static_cast<std::int32_t>(v);
}

// The shift that brings a row's largest 16-bit sample's highest set bit to bit 7.
int RowShift(const std::uint16_t* samples, size_t count) {
  std::uint16_t largest = 0;
  for (size_t i = 0; i < count; ++i) largest = std::max(largest, samples[i]);
  int shift = 0;
  while ((largest >> shift) > 255) ++shift;
  return shift;
}

// CIE L*a*b* (L scaled to 0-255, a and b signed bytes) to an sRGB byte triple.
void LabToRgb(BYTE lByte, BYTE aByte, BYTE bByte, BYTE* bgr) {
  const double l = lByte * 100.0 / 255.0;
  const double a = static_cast<signed char>(aByte), b = static_cast<signed char>(bByte);
  const double fy = (l + 16) / 116;
  const double fx = fy + a / 500, fz = fy - b / 200;
  const double x = 0.95047 * fx * fx * fx, y = fy * fy * fy, z = 1.0883 * fz * fz * fz;
  const double rgb[3] = {3.240479 * x - 1.53715 * y - 0.498535 * z,
                         -0.969256 * x + 1.875992 * y + 0.041556 * z,
                         0.055648 * x - 0.204043 * y + 1.057311 * z};
  for (int i = 0; i < 3; ++i) {
    double v = rgb[i];
    v = v > 0.00304 ? 1.055 * std::pow(v, 0.41667) - 0.055 : 12.92 * v;
    v *= 255;
    bgr[2 - i] = static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v));
  }
}

}  // namespace

tiff* TIFFOpenStream(CDibFile* file, const char* mode) {
  const TiffCalls* t = Tiff();
  if (t == nullptr) return nullptr;
  TIFFOpenOptions* options = t->TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  t->TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
  t->TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
  t->TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(MaxBuffer()));
  TIFF* tif = t->TIFFClientOpenExt("TIFF IMAGE", mode, static_cast<thandle_t>(file), ReadProc, WriteProc,
                                   SeekProc, CloseProc, SizeProc, MapProc, UnmapProc, options);
  t->TIFFOpenOptionsFree(options);
  return tif;
}

CDibImageTIF::~CDibImageTIF() { CloseHandle(); }

void CDibImageTIF::CloseHandle() {
  if (m_tif != nullptr) Tiff()->TIFFClose(m_tif);  // open only through a loaded library
  m_tif = nullptr;
}

void CDibImageTIF::CopyTileRows(BYTE* destination, const BYTE* source, DWORD rows, DWORD columns,
                                DWORD destinationSkip, DWORD sourceSkip) {
  for (DWORD r = 0; r < rows; ++r) {
    std::memcpy(destination, source, columns);
    destination += destinationSkip;
    source += sourceSkip;
  }
}

void CDibImageTIF::UnpackSamples(BYTE* destination, const BYTE* source, DWORD count, int bits) {
  if (bits < 1 || bits > 32) return;
  std::uint64_t bit = 0;
  for (DWORD i = 0; i < count; ++i) {
    std::uint32_t v = 0;
    for (int b = 0; b < bits; ++b, ++bit) v = (v << 1) | ((source[bit >> 3] >> (7 - (bit & 7))) & 1u);
    destination[i] = static_cast<BYTE>(bits <= 8 ? v & ((1u << bits) - 1) : v >> (bits - 8));
  }
}

void CDibImageTIF::UnpackPaletteIndices(BYTE* destination, const BYTE* source, DWORD count, int bits,
                                        const DibColor* palette, DWORD entries) {
  if (bits < 1 || bits > 32) return;
  std::uint64_t bit = 0;
  for (DWORD i = 0; i < count; ++i, destination += 3) {
    std::uint32_t index = 0;
    if (bits == 16) {
      std::uint16_t v = 0;
      std::memcpy(&v, source + 2 * static_cast<size_t>(i), 2);
      index = v;
    } else {
      for (int b = 0; b < bits; ++b, ++bit)
        index = (index << 1) | ((source[bit >> 3] >> (7 - (bit & 7))) & 1u);
    }
    const DibColor c = index < entries ? palette[index] : DibColor{};
    destination[0] = c.blue;
    destination[1] = c.green;
    destination[2] = c.red;
  }
}

bool CDibImageTIF::Decode(CDibFile* file) {
  const bool ok = RunDecoder(DIBIMAGE_FORMAT_TIF, [&] { return DecodePage(file); });
  CloseHandle();
  return ok;
}

bool CDibImageTIF::DecodePage(CDibFile* file) {
  if (file == nullptr) throw "Error encountered while opening TIFF file";
  if (Tiff() == nullptr) throw "TIFF: the libtiff library cannot be loaded";
  const TiffCalls& t = *Tiff();
  // Only a TIFF byte-order mark and version (classic or big) opens the library's reader, which
  // sets up a good deal before refusing anything else.
  BYTE head[4] = {};
  const std::int32_t start = file->Tell();
  const DWORD got = file->Read(head, 1, sizeof head);
  file->Seek(start, 0);
  const bool little = head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0;
  const bool big = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
  if (got != sizeof head || !(little || big)) throw "Error encountered while opening TIFF file";
  m_tif = TIFFOpenStream(file, "rb");
  if (m_tif == nullptr) throw "Error encountered while opening TIFF file";
  TIFF* tif = m_tif;
  m_info.frameCount = static_cast<WORD>(t.TIFFNumberOfDirectories(tif));
  if (!t.TIFFSetDirectory(tif, static_cast<tdir_t>(static_cast<WORD>(m_info.currentFrame))))
    throw "Error: page not present in TIFF file";

  std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
  std::uint16_t samples = 1, bits = 1, photometric = 0, orientation = 1, compression = 1;
  t.TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  t.TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  t.TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  t.TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  t.TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  t.TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  t.TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  t.TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);

  if (m_info.stopWord == -1) {
    if (!SetSizeOnly(width, height, DIBIMAGE_FORMAT_TIF)) throw "";
    return true;
  }

  float xRes = 0, yRes = 0;
  std::uint16_t unit = RESUNIT_INCH;
  t.TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (t.TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xRes) && t.TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yRes)) {
    SetXDpi(Truncate(unit == RESUNIT_CENTIMETER ? xRes * 2.54 + 0.5 : xRes));
    SetYDpi(Truncate(unit == RESUNIT_CENTIMETER ? yRes * 2.54 + 0.5 : yRes));
  }
  float xPos = 0, yPos = 0;
  if (t.TIFFGetField(tif, TIFFTAG_XPOSITION, &xPos)) m_info.xOffset = Truncate(xPos);
  if (t.TIFFGetField(tif, TIFFTAG_YPOSITION, &yPos)) m_info.yOffset = Truncate(yPos);

  m_info.transIndex = -1;
  if (rowsPerStrip > height) {
    rowsPerStrip = height;
    t.TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  }

  // RGB with one unassociated (straight) alpha sample, 8 bits, interleaved: the samples are the
  // picture's own colours and alpha, read as they stand. Through the RGBA reader they would be
  // multiplied by their alpha and divided back, off by a few where alpha is low. Orientations
  // that turn the picture a quarter stay with the reader.
  std::uint16_t planar = PLANARCONFIG_CONTIG, extraCount = 0;
  std::uint16_t* extraKinds = nullptr;
  t.TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  t.TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
  const bool straightAlpha = photometric == PHOTOMETRIC_RGB && samples == 4 && bits == 8 &&
                             planar == PLANARCONFIG_CONTIG && extraCount == 1 && extraKinds != nullptr &&
                             extraKinds[0] == EXTRASAMPLE_UNASSALPHA && orientation >= ORIENTATION_TOPLEFT &&
                             orientation <= ORIENTATION_BOTLEFT;
  const bool trueColour = photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_SEPARATED ||
                          photometric == PHOTOMETRIC_YCBCR || photometric == PHOTOMETRIC_LOGL ||
                          photometric == PHOTOMETRIC_LOGLUV;
  const bool grayOrPalette = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                             photometric == PHOTOMETRIC_PALETTE;
  const bool widePalette = photometric == PHOTOMETRIC_PALETTE && bits > 8;
  DWORD bitCount = 8;
  if (trueColour || widePalette) {
    bitCount = 24;
  } else if (grayOrPalette && bits == 1) {
    bitCount = 1;
  } else if (bits == 4) {
    bitCount = 4;
  }

  if (m_info.stopWord != 0) throw "Cancelled";
  if (Create(width, height, bitCount, DIBIMAGE_FORMAT_TIF) == nullptr)
    throw "CDibImageTIF can't create image";
  if (samples == 4 || (samples == 2 && bits == 8)) AlphaCreate();
  SetFormatOption(compression, DIBIMAGE_FORMAT_TIF);

  if (trueColour && !straightAlpha) {
    std::vector<BYTE> raster = Buffer(static_cast<std::uint64_t>(width) * height * 4);
    auto* pixels = reinterpret_cast<std::uint32_t*>(raster.data());
    if (!t.TIFFReadRGBAImage(tif, width, height, pixels, 1)) throw "Corrupted TIFF file!";
    for (std::uint32_t row = 0; row < height; ++row) {
      if (m_info.stopWord != 0) throw "Cancelled";
      BYTE* line = RowAddress(static_cast<std::int32_t>(row));
      const std::uint32_t* p = pixels + static_cast<size_t>(row) * width;
      for (std::uint32_t x = 0; x < width; ++x) {
        BYTE bgr[3] = {static_cast<BYTE>(p[x] >> 16), static_cast<BYTE>(p[x] >> 8), static_cast<BYTE>(p[x])};
        if (samples == 4) {
          // The library's RGBA reader gives colours multiplied by their alpha (associated alpha as
          // stored, unassociated multiplied by it); the picture's colours are straight.
          const unsigned a = p[x] >> 24;
          if (a != 0 && a != 255)
            for (BYTE& c : bgr) c = static_cast<BYTE>(std::min(255u, (c * 255u + a / 2) / a));
          AlphaSet(static_cast<std::int32_t>(x), static_cast<std::int32_t>(row), static_cast<BYTE>(a));
        }
        std::memcpy(line + 3 * x, bgr, 3);
      }
    }
    return true;
  }

  // The palette: a ramp for gray pages, the colour map for palette pages.
  if (widePalette && bits > 24) throw "Too big palette to handle";
  // Samples are unpacked up to 32 bits wide; the library accepts any width it is given.
  if (bits == 0 || bits > 32) throw "Unsupported bits per sample in TIFF file";
  // A palette page's colours come from its colour map, which the library holds with 2^bits entries
  // per channel. A wide palette is a lookup table of that map, sized by the bits per sample and
  // checked against the limits before it is made; without a map every index is black and one
  // entry serves.
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  const bool hasMap = photometric == PHOTOMETRIC_PALETTE && bits <= 24 &&
                      t.TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue;
  const DWORD entries = widePalette ? (hasMap ? 1u << bits : 1u) : std::max(2u, 1u << std::min<int>(bits, 8));
  if (static_cast<std::uint64_t>(entries) * sizeof(DibColor) > MaxBuffer()) throw "Too big palette to handle";
  std::vector<DibColor> palette;
  try {
    palette.resize(entries);
  } catch (const std::bad_alloc&) {
    throw "Unable to allocate TIFF palette";
  }
  if (grayOrPalette && photometric != PHOTOMETRIC_PALETTE) {
    if (bits <= 1) {
      palette[photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0] = MakeDibColor(255, 255, 255);
    } else {
      for (DWORD i = 0; i < entries; ++i) {
        BYTE v = static_cast<BYTE>((255 / (entries - 1)) * i);
        if (photometric == PHOTOMETRIC_MINISWHITE) v = static_cast<BYTE>(255 - v);
        palette[i] = MakeDibColor(v, v, v);
      }
    }
  } else if (hasMap) {
    const DWORD n = std::min<DWORD>(entries, 1u << bits);
    bool wide = widePalette;
    for (DWORD i = 0; i < n && !wide; ++i) wide = red[i] >= 256 || green[i] >= 256 || blue[i] >= 256;
    for (DWORD i = 0; i < n; ++i) {
      palette[i] = wide ? MakeDibColor(static_cast<BYTE>(red[i] * 255u / 65535u),
                                       static_cast<BYTE>(green[i] * 255u / 65535u),
                                       static_cast<BYTE>(blue[i] * 255u / 65535u))
                        : MakeDibColor(static_cast<BYTE>(red[i]), static_cast<BYTE>(green[i]),
                                       static_cast<BYTE>(blue[i]));
    }
  }
  if (!widePalette) SetPaletteQuads(palette.data(), std::min<DWORD>(entries, GetNumColors()));

  if (samples >= 3) {  // CIE L*a*b* and other multi-sample pages outside the true-colour route
    if (Create(width, height, 24, DIBIMAGE_FORMAT_TIF) == nullptr) throw "CDibImageTIF can't create image";
    if (samples == 4) AlphaCreate();
  }

  // Buffers, all sizes in 64 bits.
  const std::uint64_t lineBytes = (static_cast<std::uint64_t>(samples) * bits * width + 7) / 8;
  const std::uint64_t rowSamples = static_cast<std::uint64_t>(samples) * width;
  const bool tiled = t.TIFFIsTiled(tif) != 0;
  std::uint32_t tileWidth = 0, tileLength = 0;
  std::vector<BYTE> tile;
  std::uint64_t tileRowBytes = 0;
  if (tiled) {
    t.TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    t.TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    if (tileWidth == 0 || tileLength == 0) throw "Corrupted tiled TIFF file!";
    rowsPerStrip = tileLength;
    tileRowBytes = static_cast<std::uint64_t>(t.TIFFTileRowSize64(tif));
    tile = Buffer(t.TIFFTileSize64(tif));
    if (tileRowBytes == 0 || tileRowBytes * tileLength > tile.size()) throw "Corrupted tiled TIFF file!";
  }
  if (rowsPerStrip == 0) rowsPerStrip = height;
  const std::uint64_t stripSize = tiled ? 0 : static_cast<std::uint64_t>(t.TIFFStripSize64(tif));
  std::vector<BYTE> strip = Buffer(std::max(stripSize, lineBytes * std::min(rowsPerStrip, height)));
  std::vector<BYTE> narrow = Buffer(rowSamples);  // one row of 8-bit samples
  std::vector<std::uint16_t> wide16;
  std::vector<std::int8_t> rowShift;  // per row, at most 8; -1 for a row never read
  if (bits == 16 && !widePalette) {
    CheckBuffer(rowSamples * 2);
    CheckBuffer(height);
    wide16.resize(static_cast<size_t>(rowSamples));
    rowShift.assign(height, -1);
  }
  std::vector<BYTE> line24;
  if (samples >= 3) line24 = Buffer(rowSamples);

  for (std::uint32_t y0 = 0; y0 < height; y0 += rowsPerStrip) {
    if (m_info.stopWord != 0) throw "Cancelled";
    const std::uint32_t rows = std::min(rowsPerStrip, height - y0);
    if (tiled) {
      for (std::uint32_t tx = 0; tx < width; tx += tileWidth) {
        const ttile_t index = t.TIFFComputeTile(tif, tx, y0, 0, 0);
        if (t.TIFFReadEncodedTile(tif, index, tile.data(), static_cast<tmsize_t>(tile.size())) < 0)
          throw "Corrupted tiled TIFF file!";
        // The last tile of a row reaches past the picture's right edge: only its inside is copied.
        const std::uint64_t at = static_cast<std::uint64_t>(samples) * bits * tx / 8;
        const std::uint64_t columns = std::min(tileRowBytes, lineBytes - at);
        CopyTileRows(strip.data() + at, tile.data(), rows, static_cast<DWORD>(columns),
                     static_cast<DWORD>(lineBytes), static_cast<DWORD>(tileRowBytes));
      }
    } else {
      const tstrip_t index = t.TIFFComputeStrip(tif, y0, 0);
      if (t.TIFFReadEncodedStrip(tif, index, strip.data(), static_cast<tmsize_t>(strip.size())) < 0) break;
    }

    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint32_t y = y0 + r;
      const std::int32_t row = static_cast<std::int32_t>(height - 1 - y);
      const BYTE* source = strip.data() + lineBytes * r;
      BYTE* target = RowAddress(row);
      int sourceBits = bits;
      if (!wide16.empty()) {
        // 16-bit samples: each row keeps its top 8 significant bits for now.
        std::memcpy(wide16.data(), source, static_cast<size_t>(rowSamples) * 2);
        const int shift = RowShift(wide16.data(), wide16.size());
        rowShift[y] = static_cast<std::int8_t>(shift);
        for (size_t i = 0; i < wide16.size(); ++i) narrow[i] = static_cast<BYTE>(wide16[i] >> shift);
        source = narrow.data();
        sourceBits = 8;
      }
      if (samples == 1) {
        if (widePalette) {
          UnpackPaletteIndices(target, source, width, bits, palette.data(), entries);
        } else if (sourceBits != GetBitCount()) {
          UnpackSamples(target, source, width, sourceBits);
        } else {
          const std::uint64_t bytes = (rowSamples * static_cast<unsigned>(sourceBits) + 7) / 8;
          std::memcpy(target, source, static_cast<size_t>(std::min<std::uint64_t>(bytes, GetEffWidth())));
        }
        continue;
      }
      if (sourceBits != 8) {
        UnpackSamples(narrow.data(), source, static_cast<DWORD>(rowSamples), sourceBits);
        source = narrow.data();
      }
      if (samples == 2) {
        if (!AlphaIsValid()) AlphaCreate();
        for (std::uint32_t x = 0; x < width; ++x) {
          SetPixelIndex(static_cast<std::int32_t>(x), row, source[2 * x]);
          AlphaSet(static_cast<std::int32_t>(x), row, source[2 * x + 1]);
        }
        continue;
      }
      for (std::uint32_t x = 0; x < width; ++x) {
        const BYTE* s = source + static_cast<size_t>(x) * samples;
        if (straightAlpha) {
          target[3 * x] = s[2];
          target[3 * x + 1] = s[1];
          target[3 * x + 2] = s[0];
        } else {
          LabToRgb(s[0], s[1], s[2], target + 3 * x);
        }
        if (samples == 4) AlphaSet(static_cast<std::int32_t>(x), row, s[3]);
      }
    }
  }

  // A 16-bit gray page takes the shift of its brightest row throughout.
  if (!rowShift.empty() && samples == 1) {
    const int common = *std::max_element(rowShift.begin(), rowShift.end());
    for (std::uint32_t y = 0; y < height; ++y) {
      if (rowShift[y] < 0 || rowShift[y] >= common) continue;
      BYTE* target = RowAddress(static_cast<std::int32_t>(height - 1 - y));
      for (std::uint32_t x = 0; x < width; ++x)
        target[x] = static_cast<BYTE>(target[x] >> (common - rowShift[y]));
    }
  }

  switch (orientation) {
    case ORIENTATION_TOPRIGHT:
      Mirror(false, true);
      break;
    case ORIENTATION_BOTRIGHT:
      Flip(false, true);
      Mirror(false, true);
      break;
    case ORIENTATION_BOTLEFT:
      Flip(false, true);
      break;
    case ORIENTATION_LEFTTOP:
      RotateRight();
      Mirror(false, true);
      break;
    case ORIENTATION_RIGHTTOP:
      RotateRight();
      break;
    case ORIENTATION_RIGHTBOT:
      RotateLeft();
      Mirror(false, true);
      break;
    case ORIENTATION_LEFTBOT:
      RotateLeft();
      break;
    default:
      break;
  }
  return true;
}
