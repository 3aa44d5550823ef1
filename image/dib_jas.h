// The JPEG-2000 decoder over OpenJPEG: JP2 box files (format id 11) and bare code streams (12).
// The library decodes into components; this class recognises the two formats from their first
// bytes, gives the library a stream over the CDibFile, picks the output layout and copies the
// components into the picture: three components as one colour picture (sYCC turned into RGB
// here), any other set as gray frames, one per component.
#pragma once

#include "image/dib_image.h"

class CDibImageJAS : public CDibImage {
 public:
  CDibImageJAS() : CDibImage(DIBIMAGE_FORMAT_UNKNOWN) {}
  // The format id asked for is not used: the file's first bytes decide.
  bool Decode(CDibFile* file, DWORD formatId);

 private:
  bool DecodeImage(CDibFile* file, struct JasDecodeContext* ctx);
};
