// Decoders of Truevision TGA pictures (raw and run-length, types 1-3 and 9-11) and of wireless
// bitmaps (WBMP, type 0).
#pragma once

#include "image/dib_image.h"

struct TgaHeader {
  BYTE idLength = 0;
  BYTE colorMapType = 0;
  BYTE imageType = 0;
  WORD colorMapFirst = 0;
  WORD colorMapLength = 0;
  BYTE colorMapEntrySize = 0;
  WORD xOrigin = 0;
  WORD yOrigin = 0;
  WORD width = 0;
  WORD height = 0;
  BYTE pixelDepth = 0;
  BYTE descriptor = 0;  // bit 4 right-to-left, bit 5 top-to-bottom
};

class CDibImageTGA : public CDibImage {
 public:
  CDibImageTGA() : CDibImage(DIBIMAGE_FORMAT_TGA) {}
  bool Decode(CDibFile* file);

 private:
  bool DecodeBody(CDibFile* file);
  // One run-length row; answers the packet byte carried into the next row (255: none).
  BYTE ReadRleRow(BYTE* row, const TgaHeader& header, CDibFile* file, std::int32_t width, std::int32_t y,
                  BYTE carried);
  void ReadRawPixels(BYTE* row, const TgaHeader& header, CDibFile* file, std::int32_t count, std::int32_t y,
                     std::int32_t firstColumn);
  void HeaderToHost(TgaHeader& header) const;
  void ReadColorMap(const TgaHeader& header, CDibFile* file);

  std::int64_t m_runPosition = 0;  // stream position of a carried run's pixel value
};

class CDibImageWBMP : public CDibImage {
 public:
  CDibImageWBMP() : CDibImage(DIBIMAGE_FORMAT_WBMP) {}
  bool Decode(CDibFile* file);
  // One multi-byte integer (7 bits a byte, most significant first). False at the end of the
  // stream, or when the value would not fit in 32 bits.
  bool ReadMultiByteInt(CDibFile* file, DWORD& out);

 private:
  bool DecodeBody(CDibFile* file);
};
