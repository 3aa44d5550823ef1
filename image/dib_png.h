// The PNG decoder over libpng: the library parses, inflates and unfilters; this class binds it
// to a CDibFile, routes its errors into the last error text and moves rows into the picture.
#pragma once

#include "image/dib_image.h"

class CDibImagePNG : public CDibImage {
 public:
  CDibImagePNG() : CDibImage(DIBIMAGE_FORMAT_PNG) {}
  bool Decode(CDibFile* file);
  // Widens a row of 2-bit samples into 4-bit samples in place; the buffer must hold (width + 1) / 2 bytes.
  static void Widen2BitRow(BYTE* row, std::int32_t width);

 private:
  friend struct PngDecodeContext;
};
