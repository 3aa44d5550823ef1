// Picture loading: .pps files through the engine's own parser, every other format through the
// image library, whose bottom-up rows are converted into the engine's ImageRecord (frames of an
// animated picture stacked top to bottom), and the global palettes of ".quad" files.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/day_log.h"
#include "engine/base/engine_util.h"
#include "engine/resources/picture_keep.h"
#include "engine/resources/pps_decoder.h"
#include "engine/resources/resource_manager.h"
#include "image/dib_image.h"

namespace {

struct ExtensionFormat {
  const char* extension;
  DWORD format;
};
// Compared exactly, lower case with the dot; pcx, wmf and mng have no decoder and so load as
// pictures the library cannot decode.
constexpr ExtensionFormat kExtensionFormats[] = {
    {".bmp", DIBIMAGE_FORMAT_BMP}, {".gif", DIBIMAGE_FORMAT_GIF}, {".jpg", DIBIMAGE_FORMAT_JPG},
    {".png", DIBIMAGE_FORMAT_PNG}, {".ico", DIBIMAGE_FORMAT_ICO}, {".tif", DIBIMAGE_FORMAT_TIF},
    {".tga", DIBIMAGE_FORMAT_TGA}, {".pcx", DIBIMAGE_FORMAT_PCX}, {".wbmp", DIBIMAGE_FORMAT_WBMP},
    {".wmf", DIBIMAGE_FORMAT_WMF}, {".mng", DIBIMAGE_FORMAT_MNG},
};

DWORD FormatOfExtension(const std::string& extension) {
  for (const ExtensionFormat& f : kExtensionFormats)
    if (extension == f.extension) return f.format;
  return DIBIMAGE_FORMAT_UNKNOWN;
}

constexpr DibColor kKeyColour = MakeDibColor(0xFF, 0x00, 0xFF);
constexpr UINT kDefaultFrameValue = 100;

COLORREF ColourWord(const DibColor& c) { return RGB(c.red, c.green, c.blue); }

// The palette index of each pixel of one bottom-up row, for 1, 4 and 8 bits a pixel.
void RowIndices(const BYTE* line, WORD bitCount, int width, BYTE* out) {
  switch (bitCount) {
    case 8:
      std::memcpy(out, line, static_cast<std::size_t>(width));
      break;
    case 4:
      for (int x = 0; x < width; ++x) out[x] = (x & 1) ? (line[x >> 1] & 0x0F) : (line[x >> 1] >> 4);
      break;
    case 1:
      for (int x = 0; x < width; ++x) out[x] = (line[x >> 3] >> (7 - (x & 7))) & 1;
      break;
    default:
      std::memset(out, 0, static_cast<std::size_t>(width));
      break;
  }
}

bool SamePalette(const CDibImage& a, const CDibImage& b) {
  const DWORD n = a.GetNumColors();
  if (n != b.GetNumColors()) return false;
  for (DWORD i = 0; i < n && i < 256; ++i) {
    const DibColor ca = a.GetPaletteColor(static_cast<BYTE>(i)), cb = b.GetPaletteColor(static_cast<BYTE>(i));
    if (ca.red != cb.red || ca.green != cb.green || ca.blue != cb.blue) return false;
  }
  return true;
}

// How one frame of the library's picture is written into the record.
struct FrameWriter {
  int width = 0;   // of the record
  int height = 0;  // of one frame of the record
  bool recordIndexed = false;
  bool recordAlpha = false;
  // True colour: pixels equal to this colour are transparent (keyed); indexed: this index.
  bool keyed = false;
  DibColor keyColour;
  int keyIndex = -1;
  std::size_t transparentPixels = 0;

  // Writes src into the frame at out; parts of the frame that src does not cover stay zero.
  void Write(const CDibImage& src, BYTE* out) {
    const int w = std::min<int>(width, static_cast<int>(src.GetWidth()));
    const int h = std::min<int>(height, static_cast<int>(src.GetHeight()));
    const int srcHeight = static_cast<int>(src.GetHeight()), srcWidth = static_cast<int>(src.GetWidth());
    const BYTE* bits = src.GetBits();
    const BYTE* mask = src.AlphaMask();
    if (!bits || w <= 0 || h <= 0) return;
    const bool srcIndexed = src.GetNumColors() != 0 && src.GetBitCount() <= 8;
    std::vector<BYTE> indices(static_cast<std::size_t>(w));
    // The library's palette as bytes (blue, green, red, alpha), 256 entries, read once.
    DibColor palette[256];
    if (srcIndexed)
      for (int i = 0; i < 256; ++i) palette[i] = src.GetPaletteColor(static_cast<BYTE>(i));
    const bool paletteAlpha = srcIndexed && src.GetPaletteAlpha();
    const int srcTrans = src.GetTransIndex();

    for (int y = 0; y < h; ++y) {
      const int row = srcHeight - 1 - y;  // the library's rows run bottom-up
      const BYTE* line = bits + static_cast<std::size_t>(row) * src.GetEffWidth();
      const BYTE* alphaRow = mask ? mask + static_cast<std::size_t>(row) * srcWidth : nullptr;
      if (recordIndexed && !recordAlpha) {
        // The common case of indexed pictures: the row's indices go straight into the record.
        BYTE* o = out + static_cast<std::size_t>(y) * width;
        RowIndices(line, src.GetBitCount(), w, o);
        if (keyed)
          transparentPixels += static_cast<std::size_t>(std::count(o, o + w, static_cast<BYTE>(keyIndex)));
        continue;
      }
      if (srcIndexed) RowIndices(line, src.GetBitCount(), w, indices.data());
      if (recordIndexed) {  // index and alpha pairs
        BYTE* o = out + static_cast<std::size_t>(y) * width * 2;
        for (int x = 0; x < w; ++x) {
          const BYTE index = indices[x];
          o[2 * x] = index;
          // A frame without a mask among frames with one: opaque but for the key.
          o[2 * x + 1] = alphaRow                     ? alphaRow[x]
                         : paletteAlpha               ? palette[index].alpha
                         : keyed && index == keyIndex ? 0
                                                      : 255;
        }
        continue;
      }
      BYTE* o = out + static_cast<std::size_t>(y) * width * 4;
      if (!srcIndexed && !keyed) {
        // True colour without a key: colours and alpha (the mask, or opaque) in one tight loop.
        for (int x = 0; x < w; ++x, o += 4) {
          const BYTE* p = line + static_cast<std::size_t>(x) * 3;
          o[0] = p[0];
          o[1] = p[1];
          o[2] = p[2];
          o[3] = alphaRow ? alphaRow[x] : 255;
        }
        continue;
      }
      for (int x = 0; x < w; ++x, o += 4) {
        DibColor c;
        bool transparent = false;
        if (srcIndexed) {
          c = palette[indices[x]];
          transparent = srcTrans >= 0 && indices[x] == srcTrans;
        } else {
          const BYTE* p = line + static_cast<std::size_t>(x) * 3;
          c = DibColor{p[0], p[1], p[2], 0};
          transparent =
              keyed && c.blue == keyColour.blue && c.green == keyColour.green && c.red == keyColour.red;
        }
        o[0] = c.blue;
        o[1] = c.green;
        o[2] = c.red;
        if (recordAlpha) {
          o[3] = alphaRow ? alphaRow[x] : (paletteAlpha ? c.alpha : 255);
        } else if (transparent) {
          o[3] = 0;
          ++transparentPixels;
        } else {
          o[3] = 255;
        }
      }
    }
  }
};

}  // namespace

// --- Palettes --------------------------------------------------------------------------------

GlobalPalette* ResourceManager::FindPalette(const char* name) {
  if (!name) return nullptr;
  auto it = m_palettes.find(name);
  return it == m_palettes.end() ? nullptr : &it->second;
}

bool ResourceManager::LoadPalette(ResourceRecord& record) {
  UINT length = 0;
  std::unique_ptr<BYTE[]> bytes = ReadResourceBytes(record.path, 0, &length);
  if (!bytes) return false;
  GlobalPalette palette;
  if (palette.LoadFromBytes(bytes.get(), length) != 0) {
    GameLog("调色板文件%s长度不足", record.path.c_str());
    return false;
  }
  m_palettes.emplace(palette.name, palette);  // a name entered before keeps its palette
  return true;
}

// --- Pictures --------------------------------------------------------------------------------

UINT ResourceManager::LoadImage(ResourceRecord& record) {
  record.bytes.reset();
  record.image.reset(new ImageRecord);
  ImageRecord* image = record.image.get();
  const UINT lengthAsked = record.length;
  PictureKeep::FileIdentity seen;
  UINT loaded = m_pictureKeep ? m_pictureKeep->Restore(record, image, &seen) : 0;
  if (!loaded) {
    loaded = DecodeRecordImage(record, image);
    if (m_pictureKeep) m_pictureKeep->Keep(record, lengthAsked, seen, *image, loaded);
  }
  image->id = record.id;
  if (loaded && record.loadStep) record.loadStep(image, record.loadStepArg);
  return loaded;
}

UINT ResourceManager::DecodeRecordImage(ResourceRecord& record, ImageRecord* image) {
  image->id = record.id;
  image->colorKey = IMAGE_DEFAULT_COLOR_KEY;
  image->flags = IMGF_TRANSPARENT;
  if (record.extType == RESEXT_PPS) {
    std::unique_ptr<BYTE[]> bytes = ReadResourceBytes(record.path, record.offset, &record.length);
    if (!bytes) return 0;
    return LoadPps(bytes.get(), record.length, image);
  }
  std::string extension = GetFileExtension(record.path);
  std::vector<char> lowered(extension.begin(), extension.end());
  lowered.push_back('\0');
  ToLowerAscii(lowered.data());
  if (!LoadImageFile(record.path, lowered.data(), image)) {
    GameLog("图片%s加载失败!", record.path.c_str());
    return 0;
  }
  return 1;
}

UINT ResourceManager::LoadPps(const BYTE* bytes, std::size_t size, ImageRecord* image) {
  if (!bytes || !image) return 0;
  PpsDecoder decoder;
  const UINT decoded = decoder.Parse(bytes, size, image);
  if (!decoded || !(image->flags & IMGF_GLOBAL_PALETTE)) return decoded;

  // The palette field holds the palette's name until it is resolved; the colours are borrowed.
  std::unique_ptr<BYTE[]> nameBlock(image->palette);
  image->palette = nullptr;
  const char* name = reinterpret_cast<const char*>(nameBlock.get());
  GlobalPalette* palette = FindPalette(name);
  if (!palette) {
    GameLog("pps:结构加载错误,全局调色板%s未在内存中!", name);
    return 0;
  }
  if (palette->count < image->paletteCount) {
    GameLog("pps:结构加载错误,全局调色板%s长度不匹配!", name);
    return 0;
  }
  image->palette = palette->colours;
  return decoded;
}

bool ResourceManager::LoadImageFile(const std::string& path, const std::string& extension,
                                    ImageRecord* image) {
  if (path.empty()) return false;
  UINT length = 0;
  std::unique_ptr<BYTE[]> bytes = ReadResourceBytes(path, 0, &length);
  if (!bytes) return false;
  bool undecoded = false;
  if (!DecodeImage(bytes.get(), length, extension, image, &undecoded)) return false;
  // A cosmetic file the library cannot read is no broken installation: the empty picture stays.
  if (undecoded) GameLog("图片%s加载失败!", path.c_str());
  return true;
}

bool ResourceManager::DecodeImage(BYTE* bytes, std::size_t size, const std::string& extension,
                                  ImageRecord* image, bool* undecoded) {
  if (undecoded) *undecoded = false;
  const DWORD format = FormatOfExtension(extension);
  if (format == DIBIMAGE_FORMAT_UNKNOWN || !image) return false;
  if (size > 0xFFFFFFFFu) size = 0;  // the library reads 32-bit sizes; such a file is no picture
  CDibImage dib(bytes, static_cast<DWORD>(size), format);
  const bool gifOrPng = format == DIBIMAGE_FORMAT_GIF || format == DIBIMAGE_FORMAT_PNG;

  const std::uint64_t width = dib.IsValid() ? dib.GetWidth() : 0,
                      height = dib.IsValid() ? dib.GetHeight() : 0;
  const std::int32_t libraryFrames = dib.IsValid() ? dib.GetNumFrames() : 0;
  const std::uint64_t frames = libraryFrames > 0 ? static_cast<std::uint64_t>(libraryFrames) : 1;
  // The record keeps 16-bit sizes and counts and a 32-bit buffer size: a picture beyond them is
  // one the engine cannot hold, and loads as an empty picture like any undecodable file.
  const bool fits =
      width <= 0xFFFF && height <= 0xFFFF && frames <= 0xFFFF && width * height * frames * 4 <= 0xFFFFFFFFu;
  if (!dib.IsValid() || !fits) {
    if (undecoded) *undecoded = true;
    image->flags = 0;  // no pixel, so none is transparent
    image->frameCount = 1;
    return true;
  }

  const bool alpha = dib.AlphaIsValid();
  const DWORD entries = dib.GetPaletteSize() / 4;
  bool indexed = entries >= 1 && entries <= 256;
  // A palette that carries an alpha per entry gives every pixel its entry's alpha.
  const bool paletteAlpha = indexed && dib.GetPaletteAlpha();
  bool recordAlpha = alpha || paletteAlpha;

  UINT key = IMAGE_DEFAULT_COLOR_KEY;
  FrameWriter writer;
  if (indexed) {
    if (gifOrPng) {
      key = static_cast<UINT>(dib.GetTransIndex());
    } else {
      const BYTE nearest = dib.NearestPaletteIndex(kKeyColour);
      const DibColor c = dib.GetPaletteColor(nearest);
      if (c.red == kKeyColour.red && c.green == kKeyColour.green && c.blue == kKeyColour.blue) {
        dib.SetTransIndex(nearest);
        key = nearest;
      } else {
        key = IMAGE_DEFAULT_COLOR_KEY & ~1u;  // 0xFF00FE: matches no index
      }
    }
  } else if (gifOrPng) {
    key = ColourWord(dib.GetTransColor());
    // Only a picture the library calls transparent has a transparent colour; without one its
    // default colour (black) would make every black pixel vanish.
    writer.keyed = dib.IsTransparent();
    writer.keyColour = dib.GetTransColor();
  } else {
    dib.SetTransColor(kKeyColour);
    writer.keyed = true;
    writer.keyColour = kKeyColour;
  }

  // Every frame of an animation: decode again, keeping all of them.
  std::vector<const CDibImage*> sources(static_cast<std::size_t>(frames), nullptr);
  std::vector<UINT> delays(static_cast<std::size_t>(frames), kDefaultFrameValue);
  if (frames > 1) {
    dib.SetRetrieveAllFrames(true);
    dib.SetFrame(static_cast<std::int32_t>(frames - 1));
    dib.Decode(bytes, static_cast<DWORD>(size), format);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      sources[i] = dib.GetFrame(static_cast<std::int32_t>(i));
      if (sources[i]) delays[i] = sources[i]->GetFrameDelay() * 10;  // hundredths to ms
    }
  } else {
    sources[0] = &dib;
  }
  // A later frame may carry an alpha mask the first has not (an animation's area restored to a
  // transparent background): the record keeps alpha for all of them then.
  for (const CDibImage* s : sources)
    if (s && s->AlphaIsValid()) recordAlpha = true;
  const bool missing = std::find(sources.begin(), sources.end(), nullptr) != sources.end();
  if (missing) {
    // The library kept no frame objects (a GIF read in its true-colour mode): the one decoded
    // picture is frame 0 and the others stay transparent.
    GameLog("图片的%u帧只有一帧可用,其余为透明", static_cast<unsigned>(frames));
    if (!sources[0]) sources[0] = &dib;
  }
  // Frames whose palettes differ from the first keep their own colours: the record is then true
  // colour, every frame looked up in its own palette. So is an indexed picture with frames that
  // must be left transparent.
  if (indexed) {
    bool differ = missing;
    for (const CDibImage* s : sources)
      if (s && s != &dib && !SamePalette(*s, *sources[0])) differ = true;
    if (frames > 1 && sources[0] != &dib && !SamePalette(*sources[0], dib)) differ = true;
    if (differ) indexed = false;
  }

  image->width = static_cast<WORD>(width);
  image->height = static_cast<WORD>(height);
  image->frameCount = static_cast<WORD>(frames);
  image->flags = IMGF_TRANSPARENT | (recordAlpha ? IMGF_ALPHA : 0);
  image->colorKey = key;
  const std::size_t framePixels = static_cast<std::size_t>(width * height);
  const std::size_t pixelSize = indexed ? (recordAlpha ? 2 : 1) : 4;
  image->pixelBytes = static_cast<UINT>(framePixels * frames * pixelSize);
  image->pixels = AllocImageBytes(image->pixelBytes);
  if (image->pixelBytes && !image->pixels) return false;
  if (indexed) {
    image->flags |= IMGF_OWN_PALETTE;
    image->paletteCount = static_cast<WORD>(entries);
    image->palette = AllocImageBytes(256 * 3);  // 256 entries, so any index reads inside
    if (!image->palette) return false;
    for (DWORD i = 0; i < entries; ++i) {
      const DibColor c = dib.GetPaletteColor(static_cast<BYTE>(i));
      image->palette[3 * i] = c.red;
      image->palette[3 * i + 1] = c.green;
      image->palette[3 * i + 2] = c.blue;
    }
    writer.keyed = key < 256;
    writer.keyIndex = static_cast<int>(key);
  } else if (entries >= 1 && entries <= 256) {
    // An indexed source made true colour: its frames carry their transparency in the alpha byte.
    key = gifOrPng && sources[0] ? ColourWord(sources[0]->GetTransColor()) : key;
    image->colorKey = key;
  }
  if (libraryFrames > 0) {
    image->flags |= IMGF_FRAME_VALUES;
    image->frameValues = AllocImageFrameValues(frames);
    if (!image->frameValues) return false;
    for (std::size_t i = 0; i < frames; ++i)
      image->frameValues[i] = frames > 1 ? delays[i] : kDefaultFrameValue;
  }

  writer.width = static_cast<int>(width);
  writer.height = static_cast<int>(height);
  writer.recordIndexed = indexed;
  writer.recordAlpha = recordAlpha;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i]) {
      writer.Write(*sources[i], image->pixels + i * framePixels * pixelSize);
    } else {
      writer.transparentPixels += framePixels;  // a missing frame is all transparent
    }
  }
  if (!recordAlpha && writer.transparentPixels == 0) image->flags &= ~IMGF_TRANSPARENT;
  return true;
}
