// The decoder table of the dispatcher: one entry per decoder class, in the order that detect
// mode tries them. A decoder is a CDibImage subclass with a Decode (stream) operation that
// throws texts inside and catches them at its entry (CDibImage::RunDecoder).
#pragma once

#include <cstddef>

#include "image/dib_image.h"

// Bytes that hold any decoder: the dispatcher makes each decoder it tries in a room of this size
// on its own stack, not on the heap (detect mode tries up to nine for one file).
inline constexpr std::size_t DIB_DECODER_ROOM = 2048;

struct DibDecoderEntry {
  DWORD formatId;  // the explicit id that selects this decoder
  bool detect;     // tried in detect mode
  // Makes the decoder in `room` (DIB_DECODER_ROOM bytes, aligned for any object); the caller
  // ends it through its virtual destructor.
  CDibImage* (*make)(void* room);
  // Runs the decoder's Decode; formatId is the id asked for (0 in detect mode).
  bool (*decode)(CDibImage* decoder, CDibFile* file, DWORD formatId);
};

// The table, in detect order, and its length.
const DibDecoderEntry* DibDecoderTable(size_t* count);
