// The decoder table of the dispatcher: one entry per decoder class, in the order that detect
// mode tries them. A decoder is a CDibImage subclass with a Decode (stream) operation that
// throws texts inside and catches them at its entry (CDibImage::RunDecoder).
#pragma once

#include <memory>

#include "image/dib_image.h"

struct DibDecoderEntry {
  DWORD formatId;  // the explicit id that selects this decoder
  bool detect;     // tried in detect mode
  std::unique_ptr<CDibImage> (*make)();
  // Runs the decoder's Decode; formatId is the id asked for (0 in detect mode).
  bool (*decode)(CDibImage* decoder, CDibFile* file, DWORD formatId);
};

// The table, in detect order, and its length.
const DibDecoderEntry* DibDecoderTable(size_t* count);
