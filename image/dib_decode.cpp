// The decode dispatcher: runs the decoder of a format id, or in detect mode (id 0) each decoder in
// turn from the same stream position, and moves the decoded picture into the caller's object.
#include <cstddef>
#include <cstring>
#include <new>

#include "image/dib_bmp.h"
#include "image/dib_decoders.h"
#include "image/dib_gif.h"
#include "image/dib_image.h"
#include "image/dib_jas.h"
#include "image/dib_jpg.h"
#include "image/dib_png.h"
#include "image/dib_tga.h"
#include "image/dib_tif.h"

namespace {

template <class Decoder>
CDibImage* Make(void* room) {
  // Decoders keep their large tables elsewhere (the GIF decoder's are made at its first frame).
  static_assert(sizeof(Decoder) <= DIB_DECODER_ROOM && alignof(Decoder) <= alignof(std::max_align_t));
  return new (room) Decoder;
}

// A decoder made in a room, ended when it goes out of scope.
class MadeDecoder {
 public:
  MadeDecoder(const DibDecoderEntry& entry, void* room) : m_decoder(entry.make(room)) {}
  ~MadeDecoder() { m_decoder->~CDibImage(); }
  MadeDecoder(const MadeDecoder&) = delete;
  MadeDecoder& operator=(const MadeDecoder&) = delete;
  CDibImage* get() const { return m_decoder; }
  CDibImage* operator->() const { return m_decoder; }

 private:
  CDibImage* m_decoder;
};

template <class Decoder>
bool Run(CDibImage* decoder, CDibFile* file, DWORD) {
  return static_cast<Decoder*>(decoder)->Decode(file);
}

bool RunJas(CDibImage* decoder, CDibFile* file, DWORD formatId) {
  return static_cast<CDibImageJAS*>(decoder)->Decode(file, formatId);
}

// In detect order: BMP, JPG, ICO, GIF, PNG, TIF, TGA, WBMP, then JPEG-2000. Ids without a
// decoder (PCX, WMF, MNG) are absent and fail as unknown.
const DibDecoderEntry kDecoders[] = {
    {DIBIMAGE_FORMAT_BMP, true, Make<CDibImageBMP>, Run<CDibImageBMP>},
    {DIBIMAGE_FORMAT_JPG, true, Make<CDibImageJPG>, Run<CDibImageJPG>},
    {DIBIMAGE_FORMAT_ICO, true, Make<CDibImageICO>, Run<CDibImageICO>},
    {DIBIMAGE_FORMAT_GIF, true, Make<CDibImageGIF>, Run<CDibImageGIF>},
    {DIBIMAGE_FORMAT_PNG, true, Make<CDibImagePNG>, Run<CDibImagePNG>},
    {DIBIMAGE_FORMAT_TIF, true, Make<CDibImageTIF>, Run<CDibImageTIF>},
    {DIBIMAGE_FORMAT_TGA, true, Make<CDibImageTGA>, Run<CDibImageTGA>},
    {DIBIMAGE_FORMAT_WBMP, true, Make<CDibImageWBMP>, Run<CDibImageWBMP>},
    // JPEG-2000 last; one decoder for both ids, tried once in detect mode.
    {DIBIMAGE_FORMAT_JP2, true, Make<CDibImageJAS>, RunJas},
    {DIBIMAGE_FORMAT_JPC, false, Make<CDibImageJAS>, RunJas},
};

const char kUnknownFormat[] = "Decode: Unknown or wrong format";

}  // namespace

const DibDecoderEntry* DibDecoderTable(size_t* count) {
  *count = sizeof kDecoders / sizeof kDecoders[0];
  return kDecoders;
}

bool CDibImage::SetType(DWORD formatId) {
  const bool known = (formatId >= 1 && formatId <= 7) || formatId == DIBIMAGE_FORMAT_WBMP ||
                     formatId == DIBIMAGE_FORMAT_JP2 || formatId == DIBIMAGE_FORMAT_JPC;
  m_info.formatId = known ? formatId : 0;
  return known;
}

bool CDibImage::Decode(BYTE* buffer, DWORD size, DWORD formatId) {
  CDibMemFile file(buffer, size);
  return Decode(&file, formatId);
}

bool CDibImage::Decode(CDibFile* file, DWORD formatId) {
  // The hand-over of a decoded picture runs outside the decoder's own try block: running out of
  // memory there is this image's error, never an exception leaving the library.
  try {
    return DecodeWith(file, formatId);
  } catch (const std::bad_alloc&) {
    SetLastErrorText("can't allocate memory");
  } catch (const char* text) {
    SetLastErrorText(text != nullptr && text[0] != 0 ? text : kUnknownFormat);
  }
  return false;
}

bool CDibImage::DecodeWith(CDibFile* file, DWORD formatId) {
  if (file == nullptr) {
    SetLastErrorText("null file handler");
    return false;
  }
  size_t count = 0;
  const DibDecoderEntry* table = DibDecoderTable(&count);
  alignas(std::max_align_t) unsigned char room[DIB_DECODER_ROOM];

  if (formatId == DIBIMAGE_FORMAT_UNKNOWN) {
    const std::int32_t start = file->Tell();
    for (size_t i = 0; i < count; ++i) {
      const DibDecoderEntry& entry = table[i];
      if (!entry.detect || entry.make == nullptr) continue;
      MadeDecoder decoder(entry, room);
      decoder->CopyInfoFrom(this);
      if (entry.decode(decoder.get(), file, DIBIMAGE_FORMAT_UNKNOWN) && TakeOver(decoder.get(), true))
        return true;
      file->Seek(start, 0);
    }
    SetLastErrorText(kUnknownFormat);
    return false;
  }

  for (size_t i = 0; i < count; ++i) {
    const DibDecoderEntry& entry = table[i];
    if (entry.formatId != formatId || entry.make == nullptr) continue;
    MadeDecoder decoder(entry, room);
    decoder->CopyInfoFrom(this);
    if (entry.decode(decoder.get(), file, formatId)) {
      if (TakeOver(decoder.get(), true)) return true;
      SetLastErrorText(kUnknownFormat);  // a shared view cannot receive a picture
      return false;
    }
    // The caller learns how many frames, pages or icons there are even when the asked one failed.
    if (formatId == DIBIMAGE_FORMAT_GIF || formatId == DIBIMAGE_FORMAT_ICO ||
        formatId == DIBIMAGE_FORMAT_TIF) {
      m_info.frameCount = decoder->m_info.frameCount;
    }
    SetLastErrorText(decoder->m_info.lastError);
    return false;
  }
  SetLastErrorText(kUnknownFormat);
  return false;
}
