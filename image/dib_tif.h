// The TIFF decoder over libtiff: the library parses directories and decodes strips and tiles;
// this class opens it on a CDibFile, picks one page (the current frame) as the picture, turns
// its samples into the picture's rows and applies the orientation tag. Pages count as frames.
#pragma once

#include "image/dib_image.h"

struct tiff;

class CDibImageTIF : public CDibImage {
 public:
  CDibImageTIF() : CDibImage(DIBIMAGE_FORMAT_TIF) {}
  ~CDibImageTIF() override;
  bool Decode(CDibFile* file);

  // Copies `rows` rows of `columns` bytes from a tile into the strip buffer.
  static void CopyTileRows(BYTE* destination, const BYTE* source, DWORD rows, DWORD columns,
                           DWORD destinationSkip, DWORD sourceSkip);
  // Unpacks `count` samples of `bits` (1 to 32), most significant bit first, into one byte each:
  // up to 8 bits the value, wider samples their top 8 bits.
  static void UnpackSamples(BYTE* destination, const BYTE* source, DWORD count, int bits);
  // Unpacks `count` palette indices wider than 8 bits into 3-byte blue, green, red pixels; an
  // index outside the `entries` of the palette gives black. 16-bit indices are in host order
  // (the library swaps them), others a plain bit string.
  static void UnpackPaletteIndices(BYTE* destination, const BYTE* source, DWORD count, int bits,
                                   const DibColor* palette, DWORD entries);

 private:
  bool DecodePage(CDibFile* file);
  void CloseHandle();

  tiff* m_tif = nullptr;
};

// Opens the library on a stream with our procedures; warnings and errors of this handle are
// dropped. The stream stays open when the handle closes.
tiff* TIFFOpenStream(CDibFile* file, const char* mode);
