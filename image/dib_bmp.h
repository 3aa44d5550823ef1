// Decoders of Windows and OS/2 bitmaps (BMP, bare DIBs) and of icon and cursor files (ICO).
#pragma once

#include "image/dib_image.h"

class CDibImageBMP : public CDibImage {
 public:
  CDibImageBMP() : CDibImage(DIBIMAGE_FORMAT_BMP) {}
  bool Decode(CDibFile* file);
  // Reads the info header at the stream's position and normalises it (core and longer headers
  // become the 40-byte layout; image size and colour count filled in) and leaves the stream after
  // the whole header. A longer header's red, green, blue and alpha masks go to `masks` (zeros
  // where the header has none). False when unacceptable.
  bool ReadInfoHeader(CDibFile* file, DibHeader& header, DWORD* masks = nullptr);

 private:
  bool DecodeBody(CDibFile* file);
  void DecodeRle(CDibFile* file, bool fourBit);
};

class CDibImageICO : public CDibImage {
 public:
  CDibImageICO() : CDibImage(DIBIMAGE_FORMAT_ICO) {}
  bool Decode(CDibFile* file);

 private:
  bool DecodeBody(CDibFile* file);
};
