#include "image/dib_jpg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

// Byte sizes of the Exif value formats 1 to 12.
constexpr DWORD kFormatBytes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr std::int32_t kMaxNesting = 4;
// Sub-directory and link chains are bounded in depth; this bounds their total, so a block whose
// directories all point at each other costs little.
constexpr std::int32_t kMaxDirectories = 32;

float UnitFactor(std::int32_t unit, float keep) {
  switch (unit) {
    case 1:
    case 2:
      return 1.0f;  // inch
    case 3:
      return 0.3937007874f;  // centimetre
    case 4:
      return 0.03937007874f;  // millimetre
    case 5:
      return 0.00003937007874f;  // micrometre
    default:
      return keep;
  }
}

// Numbers from the file may lie outside any target type: they are clamped, never converted
// out of range.
std::int32_t ToInt(double v) {
  if (!(v == v)) return 0;
  return v <= -2147483648.0 ? INT32_MIN : v >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(v);
}
DWORD ToDword(double v) {
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(v);
}
float ToFloat(double v) {
  if (!(v == v)) return 0.0f;
  constexpr double kMax = 3.0e38;
  return static_cast<float>(v < -kMax ? -kMax : v > kMax ? kMax : v);
}

// Copies at most `limit` characters, never more than the value's own `count` bytes, stopping at
// a zero byte; always terminates.
void CopyText(char* to, size_t limit, const BYTE* from, std::uint64_t count) {
  size_t n = 0;
  while (n < limit && n < count && from[n] != 0) {
    to[n] = static_cast<char>(from[n]);
    ++n;
  }
  to[n] = 0;
}

}  // namespace

// ---- Exif reader ----

CDibExifReader::CDibExifReader(DibExifInfo* info) : m_info(info) {
  if (m_info == nullptr) {
    m_info = new DibExifInfo;
    m_ownsInfo = true;
  }
  std::memset(m_info, 0, sizeof *m_info);
}

CDibExifReader::~CDibExifReader() {
  for (Section& s : m_sections) std::free(s.data);
  if (m_ownsInfo) delete m_info;
}

void CDibExifReader::SetError(const char* text) {
  std::strncpy(m_lastError, text, sizeof m_lastError - 1);
  m_lastError[sizeof m_lastError - 1] = 0;
}

void CDibExifReader::DropLastSection() {
  --m_sectionsRead;
  std::free(m_sections[m_sectionsRead].data);
  m_sections[m_sectionsRead] = Section{};
}

bool CDibExifReader::ReadSections(CDibFile* file, std::int32_t readMode) {
  if (file == nullptr) return false;
  if (file->GetC() != 0xFF || file->GetC() != 0xD8) return false;
  bool haveComment = false;
  for (;;) {
    if (m_sectionsRead >= kMaxSections) {
      SetError("Too many sections in jpg file");
      return false;
    }
    int marker = 0;
    for (int fill = 0;;) {
      marker = file->GetC();
      if (marker != 0xFF) break;
      if (++fill >= 7) {
        SetError("too many padding bytes");
        return false;
      }
    }
    const int high = marker < 0 ? -1 : file->GetC();
    const int low = high < 0 ? -1 : file->GetC();
    if (low < 0) {
      SetError("Premature end of file?");
      return false;
    }
    const DWORD length = static_cast<DWORD>((high << 8) | low);
    if (length < 2) {
      SetError("invalid marker");
      return false;
    }
    // The length is the file's word: the bytes must be there before a block that long is made.
    const std::int32_t here = file->Tell(), size = file->Size();
    if (here < 0 || size < here || static_cast<DWORD>(size - here) < length - 2) {
      SetError("Premature end of file?");
      return false;
    }
    BYTE* data = static_cast<BYTE*>(std::malloc(length));
    if (data == nullptr) {
      SetError("Could not allocate memory");
      return false;
    }
    data[0] = static_cast<BYTE>(high);
    data[1] = static_cast<BYTE>(low);
    m_sections[m_sectionsRead] = Section{data, marker, length};
    ++m_sectionsRead;
    if (file->Read(data + 2, 1, length - 2) != length - 2) {
      SetError("Premature end of file?");
      return false;
    }

    switch (marker) {
      case 0xDA: {  // start of scan: the image data follows
        if ((readMode & 2) == 0) return true;
        if (m_sectionsRead >= kMaxSections) {
          SetError("Too many sections in jpg file");
          return false;
        }
        const std::int32_t here = file->Tell();
        const std::int32_t size = file->Size();
        const DWORD rest = size > here && here >= 0 ? static_cast<DWORD>(size - here) : 0;
        BYTE* image = static_cast<BYTE*>(std::malloc(rest > 0 ? rest : 1));
        if (image == nullptr) {
          SetError("could not allocate data for entire image");
          return false;
        }
        m_sections[m_sectionsRead] = Section{image, 0x123, rest};
        ++m_sectionsRead;
        if (file->Read(image, 1, rest) != rest) {
          SetError("could not read the rest of the image");
          return false;
        }
        return true;
      }
      case 0xD9:
        SetError("No image in jpeg!");
        return false;
      case 0xFE:
        if (haveComment || (readMode & 1) == 0) {
          DropLastSection();
        } else {
          ProcessComment(data, static_cast<std::int32_t>(length));
          haveComment = true;
        }
        break;
      case 0xE1:
        if ((readMode & 1) != 0 && length >= 6 && std::memcmp(data + 2, "Exif", 4) == 0) {
          m_info->isExif = ProcessExif(data + 2, length - 2);
        } else {
          DropLastSection();
        }
        break;
      case 0xE0:
        DropLastSection();
        break;
      default:
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
          ProcessFrameHeader(data, static_cast<std::int32_t>(length), marker);
        break;
    }
  }
}

bool CDibExifReader::ProcessExif(const BYTE* data, DWORD length) {
  m_info->flashUsed = 0;
  m_info->comments[0] = 0;
  m_widestWidth = 0;
  m_directoriesSeen = 0;
  if (data == nullptr || length < 6 || std::memcmp(data, "Exif\0\0", 6) != 0) {
    SetError("Incorrect Exif header");
    return false;
  }
  if (length < 14) {  // the TIFF header: byte order, 42, first directory offset
    SetError("Incorrect Exif header");
    return false;
  }
  if (data[6] == 'I' && data[7] == 'I') {
    m_motorola = 0;
  } else if (data[6] == 'M' && data[7] == 'M') {
    m_motorola = 1;
  } else {
    SetError("Invalid Exif alignment marker.");
    return false;
  }
  // Every offset is counted from the TIFF header, so the block read from here on starts there.
  const platform::ByteReader block(data + 6, length - 6);
  platform::ByteReader head = block;
  head.Skip(2);  // the byte order, read above
  if (head.U16Order(m_motorola) != 42) {
    SetError("Invalid Exif start (1)");
    return false;
  }
  const DWORD first = head.U32Order(m_motorola);
  if (!ProcessDirectory(block, 8, m_info, 0)) return false;
  if (first > 8) {
    // The offset comes from the file: the directory's entry count must lie inside the block.
    if (static_cast<std::uint64_t>(first) + 2 > block.Size()) {
      SetError("Illegal subdirectory link");
      return false;
    }
    if (!ProcessDirectory(block, first, m_info, 0)) return false;
  }
  if (m_info->focalPlaneXRes != 0)
    m_info->sensorWidth =
        ToFloat(static_cast<double>(m_widestWidth) * m_info->focalPlaneUnits / m_info->focalPlaneXRes);
  return true;
}

bool CDibExifReader::ProcessDirectory(const platform::ByteReader& block, std::uint64_t at, DibExifInfo* info,
                                      std::int32_t level) {
  if (level > kMaxNesting) {
    SetError("Maximum directory nesting exceeded (corrupt exif header)");
    return false;
  }
  if (++m_directoriesSeen > kMaxDirectories) {
    SetError("Too many directories in EXIF");
    return false;
  }
  // Offsets from the block's start, in 64 bits: nothing is read before its end is known to be
  // inside (and the reader itself never reads past the block).
  const std::uint64_t length = block.Size();
  const BYTE* const base = block.Data();
  platform::ByteReader r = block;
  if (at + 2 > length || !r.Seek(static_cast<size_t>(at))) {
    SetError("Illegally sized directory");
    return false;
  }
  const DWORD count = r.U16Order(m_motorola);
  const std::uint64_t end = at + 2 + 12ull * count;
  if (end > length) {
    SetError("Illegally sized directory");
    return false;
  }
  DWORD thumbOffset = 0, thumbLength = 0;
  for (DWORD i = 0; i < count; ++i) {
    const WORD tag = r.U16Order(m_motorola);
    const WORD format = r.U16Order(m_motorola);
    const DWORD components = r.U32Order(m_motorola);
    const std::uint64_t valueField = r.Position();  // the value itself, or its offset
    const DWORD offset = r.U32Order(m_motorola);
    if (format < 1 || format > 12) {
      SetError("Illegal format code in EXIF dir");
      return false;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(components) * kFormatBytes[format];
    std::uint64_t valueAt = valueField;
    if (bytes > 4) {
      if (offset + bytes > length) {
        SetError("Illegal pointer offset value in EXIF.");
        return false;
      }
      valueAt = offset;
    }
    const BYTE* value = base + valueAt;
    platform::ByteReader valueReader = block;
    valueReader.Seek(static_cast<size_t>(valueAt));
    // A number needs one whole value of its format; a count of 0 gives 0.
    const double number = bytes >= kFormatBytes[format] ? ConvertValue(valueReader, format) : 0.0;
    const std::int32_t whole = ToInt(number);

    switch (tag) {
      case 0x010F:
        CopyText(info->cameraMake, sizeof info->cameraMake - 1, value, bytes);
        break;
      case 0x0110:
        CopyText(info->cameraModel, sizeof info->cameraModel - 1, value, bytes);
        break;
      case 0x9003:
        CopyText(info->dateTime, sizeof info->dateTime - 1, value, bytes);
        break;
      case 0x9000:
        CopyText(info->version, 4, value, bytes);
        break;
      case 0x9286: {
        std::uint64_t n = bytes;
        while (n > 0 && value[n - 1] == ' ') --n;  // some cameras pad with spaces
        if (n >= 5 && std::memcmp(value, "ASCII", 5) == 0) {
          for (std::uint64_t a = 5; a < 10 && a < n; ++a) {
            if (value[a] != 0 && value[a] != ' ') {
              CopyText(info->comments, 199, value + a, n - a);
              break;
            }
          }
        } else {
          CopyText(info->comments, 199, value, n);
        }
        break;
      }
      case 0x0112:
        if (whole >= 1 && whole <= 8) {
          info->orientation = whole;
        } else {
          info->orientation = 0;
          SetError("Undefined rotation value");
        }
        break;
      case 0x9209:
        info->flashUsed = (whole & 7) != 0 ? 1 : 0;
        break;
      case 0x920A:
        info->focalLength = ToFloat(number);
        break;
      case 0x829A:
        info->exposureTime = ToFloat(number);
        break;
      case 0x9201:
        if (info->exposureTime == 0) info->exposureTime = ToFloat(1.0 / std::exp2(number));
        break;
      case 0x829D:
        info->apertureFNumber = ToFloat(number);
        break;
      case 0x9202:
      case 0x9205:
        if (info->apertureFNumber == 0) info->apertureFNumber = ToFloat(std::exp2(number / 2));
        break;
      case 0x9206:
        info->distance = ToFloat(number);
        break;
      case 0xA002:
      case 0xA003:
        if (whole > m_widestWidth) m_widestWidth = whole;
        break;
      case 0x9204:
        info->exposureBias = ToFloat(number);
        break;
      case 0x9208:
        info->whiteBalance = whole;
        break;
      case 0x9207:
        info->meteringMode = whole;
        break;
      case 0x8822:
        info->exposureProgram = whole;
        break;
      case 0x8827:
        info->isoEquivalent = whole < 50 ? ToInt(whole * 200.0) : whole;
        break;
      case 0x9102:
        info->compressionLevel = whole;
        break;
      case 0xA20E:
        info->focalPlaneXRes = ToFloat(number);
        break;
      case 0xA20F:
        info->focalPlaneYRes = ToFloat(number);
        break;
      case 0xA210:
        info->focalPlaneUnits = UnitFactor(whole, info->focalPlaneUnits);
        break;
      case 0x011A:
        info->xResolution = ToFloat(number);
        break;
      case 0x011B:
        info->yResolution = ToFloat(number);
        break;
      case 0x0128:
        info->resolutionUnit = UnitFactor(whole, info->resolutionUnit);
        break;
      case 0x9203:
        info->brightness = ToFloat(number);
        break;
      case 0x0201:
        thumbOffset = ToDword(number);
        break;
      case 0x0202:
        thumbLength = ToDword(number);
        break;
      case 0x8769:
      case 0xA005: {
        if (offset > 8) {
          if (static_cast<std::uint64_t>(offset) + 2 > length) {
            SetError("Illegal subdirectory link");
            return false;
          }
          if (!ProcessDirectory(block, offset, info, level + 1)) return false;
        }
        break;
      }
      default:
        break;
    }
  }
  // The offset of a following directory (0 for none), when the directory has room for it.
  if (end + 4 <= length) {
    const DWORD link = r.U32Order(m_motorola);
    if (link != 0) {
      if (static_cast<std::uint64_t>(link) + 2 > length) {
        SetError("Illegal subdirectory link");
        return false;
      }
      if (!ProcessDirectory(block, link, info, level + 1)) return false;
    }
  }
  if (thumbOffset != 0 && thumbLength != 0 &&
      static_cast<std::uint64_t>(thumbOffset) + thumbLength <= length) {
    info->thumbnailPointer = base + thumbOffset;
    info->thumbnailSize = thumbLength;
  }
  return true;
}

double CDibExifReader::ConvertValue(platform::ByteReader value, std::int32_t format) const {
  const bool m = m_motorola != 0;
  switch (format) {
    case 1:
      return value.U8();
    case 3:
      return value.U16Order(m);
    case 4:
      return value.U32Order(m);
    // Rationals are real quotients, so 1/250 s is no 0 s (see README).
    case 5: {
      const DWORD num = value.U32Order(m);
      const DWORD den = value.U32Order(m);
      return den == 0 ? 0.0 : static_cast<double>(num) / den;
    }
    case 10: {
      const auto num = static_cast<std::int32_t>(value.U32Order(m));
      const auto den = static_cast<std::int32_t>(value.U32Order(m));
      return den == 0 ? 0.0 : static_cast<double>(num) / den;
    }
    case 6:
      return value.I8();
    case 8:
      return static_cast<std::int16_t>(value.U16Order(m));
    case 9:
      return static_cast<std::int32_t>(value.U32Order(m));
    case 11: {
      const DWORD bits = value.U32Order(m);
      float f = 0;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    case 12: {
      const std::uint64_t first = value.U32Order(m);
      const std::uint64_t second = value.U32Order(m);
      const std::uint64_t bits = m ? (first << 32) | second : (second << 32) | first;
      double d = 0;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    default:
      return 0.0;
  }
}

void CDibExifReader::ProcessComment(const BYTE* data, std::int32_t length) {
  const std::int32_t limit = length > 1000 ? 1000 : length;
  std::int32_t n = 0;
  for (std::int32_t a = 2; a < limit; ++a) {
    const int ch = data[a];
    if (ch == '\r' && a + 1 < length && data[a + 1] == '\n') continue;
    m_info->comments[n++] = (std::isprint(ch) || ch == '\n' || ch == '\t') ? static_cast<char>(ch) : '?';
  }
  m_info->comments[n] = 0;
}

void CDibExifReader::ProcessFrameHeader(const BYTE* data, std::int32_t length, std::int32_t marker) {
  if (length < 8) return;
  platform::ByteReader r(data + 3, 4);  // the frame header's sizes are big-endian
  m_info->height = r.U16BE();
  m_info->width = r.U16BE();
  m_info->isColor = data[7] == 3 ? 1 : 0;
  m_info->process = marker;
}

// ---- JPEG decoder ----

namespace {

// The library decodes a block on its fast road only while the bytes in hand hold a whole worst-case
// block row (a few KiB): small reads put many blocks on the slow, byte-checking road.
constexpr size_t kSourceBufferSize = 64 * 1024;

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  CDibImage* image;
};

// The library's source and destination managers over a CDibFile. Decoding uses the source part
// (`pub`, first, so the library's pointer to it is the adapter's); encoding the destination part.
struct JpegStreamAdapter {
  jpeg_source_mgr pub;
  CDibFile* file;
  JOCTET* buffer;
  DWORD bufferSize;
  boolean startOfFile;
  jpeg_destination_mgr dest;
  JOCTET* outBuffer;
};

constexpr size_t kDestBufferSize = 4096;

const JOCTET kEndMarker[2] = {0xFF, JPEG_EOI};

void OnJpegError(j_common_ptr cinfo) {
  JpegErrorManager* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  char text[JMSG_LENGTH_MAX] = {};
  (*cinfo->err->format_message)(cinfo, text);
  err->image->SetLastErrorText(text);
  longjmp(err->jump, 1);
}

// Warnings and traces are not shown.
void OnJpegMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<JpegStreamAdapter*>(cinfo->src)->startOfFile = TRUE;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  JpegStreamAdapter* src = reinterpret_cast<JpegStreamAdapter*>(cinfo->src);
  const DWORD n = src->file->Read(src->buffer, 1, src->bufferSize);
  if (n == 0) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // A truncated file ends as if its end marker had come.
    src->pub.next_input_byte = kEndMarker;
    src->pub.bytes_in_buffer = 2;
  } else {
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
  }
  src->startOfFile = FALSE;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  size_t n = static_cast<size_t>(count);
  while (n > src->bytes_in_buffer) {
    n -= src->bytes_in_buffer;
    FillInputBuffer(cinfo);
  }
  src->next_input_byte += n;
  src->bytes_in_buffer -= n;
}

void TermSource(j_decompress_ptr) {}

JpegStreamAdapter* DestAdapter(j_compress_ptr cinfo) {
  return reinterpret_cast<JpegStreamAdapter*>(reinterpret_cast<char*>(cinfo->dest) -
                                              offsetof(JpegStreamAdapter, dest));
}

void InitDestination(j_compress_ptr cinfo) {
  JpegStreamAdapter* adapter = DestAdapter(cinfo);
  adapter->outBuffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kDestBufferSize));
  adapter->dest.next_output_byte = adapter->outBuffer;
  adapter->dest.free_in_buffer = kDestBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  JpegStreamAdapter* adapter = DestAdapter(cinfo);
  if (adapter->file->Write(adapter->outBuffer, 1, kDestBufferSize) != kDestBufferSize)
    ERREXIT(cinfo, JERR_FILE_WRITE);
  adapter->dest.next_output_byte = adapter->outBuffer;
  adapter->dest.free_in_buffer = kDestBufferSize;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  JpegStreamAdapter* adapter = DestAdapter(cinfo);
  const DWORD used = static_cast<DWORD>(kDestBufferSize - adapter->dest.free_in_buffer);
  if (used > 0 && adapter->file->Write(adapter->outBuffer, 1, used) != used) ERREXIT(cinfo, JERR_FILE_WRITE);
  if (!adapter->file->Flush() || adapter->file->Error() != 0) ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

// Everything the decode changes after the recovery point lives here, so a return through
// longjmp finds current values.
struct JpegDecodeContext {
  CDibImageJPG* image;
  CDibFile* file;
  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  JpegStreamAdapter source;
  bool created;
};

namespace {

void ReleaseJpeg(JpegDecodeContext* ctx) {
  if (ctx->created) jpeg_destroy_decompress(&ctx->cinfo);
  ctx->created = false;
  std::free(ctx->source.buffer);
  ctx->source.buffer = nullptr;
}

void SetResolution(CDibImageJPG* image, const DibExifInfo& exif, const jpeg_decompress_struct& cinfo) {
  if (exif.isExif && exif.xResolution != 0 && exif.resolutionUnit != 0) {
    image->SetXDpi(ToInt(static_cast<double>(exif.xResolution) / exif.resolutionUnit));
    image->SetYDpi(ToInt(static_cast<double>(exif.yResolution) / exif.resolutionUnit));
    return;
  }
  const int xd = cinfo.X_density, yd = cinfo.Y_density;
  if (cinfo.density_unit == 0) {
    if (xd > 0 && yd > 0) image->SetYDpi(ToInt(static_cast<double>(image->GetXDpi()) * yd / xd));
  } else if (cinfo.density_unit == 2) {
    image->SetXDpi(static_cast<std::int32_t>(std::floor(xd * 2.54 + 0.5)));
    image->SetYDpi(static_cast<std::int32_t>(std::floor(yd * 2.54 + 0.5)));
  } else {
    image->SetXDpi(xd);
    image->SetYDpi(yd);
  }
}

// Answers true on success, and for a size-only request once the size is set. Holds no object
// with a destructor: a library error jumps back to the setjmp below.
bool ReadJpeg(JpegDecodeContext* ctx) {
  CDibImageJPG* image = ctx->image;
  // A file shorter than the buffer needs no more than its own bytes.
  const std::int32_t here = ctx->file->Tell(), size = ctx->file->Size();
  const std::int64_t rest = here >= 0 && size > here ? std::int64_t{size} - here : 0;
  ctx->source.bufferSize = static_cast<DWORD>(std::clamp<std::int64_t>(rest, 1, kSourceBufferSize));
  ctx->source.buffer = static_cast<JOCTET*>(std::malloc(ctx->source.bufferSize));
  if (ctx->source.buffer == nullptr) {
    image->SetLastErrorText("can't allocate memory");
    return false;
  }
  ctx->cinfo.err = jpeg_std_error(&ctx->err.pub);
  ctx->err.pub.error_exit = OnJpegError;
  ctx->err.pub.output_message = OnJpegMessage;
  ctx->err.image = image;
  if (setjmp(ctx->err.jump)) {
    ReleaseJpeg(ctx);
    return false;
  }
  ctx->created = true;
  jpeg_create_decompress(&ctx->cinfo);
  j_decompress_ptr cinfo = &ctx->cinfo;
  ctx->source.pub.init_source = InitSource;
  ctx->source.pub.fill_input_buffer = FillInputBuffer;
  ctx->source.pub.skip_input_data = SkipInputData;
  ctx->source.pub.resync_to_restart = jpeg_resync_to_restart;
  ctx->source.pub.term_source = TermSource;
  ctx->source.pub.bytes_in_buffer = 0;
  ctx->source.pub.next_input_byte = nullptr;
  ctx->source.file = ctx->file;
  cinfo->src = &ctx->source.pub;
  jpeg_read_header(cinfo, TRUE);

  const DWORD options = image->GetFormatOption(DIBIMAGE_FORMAT_JPG);
  if (options & 0x80) cinfo->out_color_space = JCS_GRAYSCALE;
  if (options & 0x100) {
    cinfo->quantize_colors = TRUE;
    cinfo->desired_number_of_colors = image->GetJpegQuality();
  }
  if (options & 0x200) cinfo->dither_mode = static_cast<J_DITHER_MODE>(image->DitherMode());
  if (options & 0x400) cinfo->two_pass_quantize = FALSE;
  if (options & 0x800) cinfo->do_fancy_upsampling = FALSE;
  // The scale is set only when asked for: this library treats a denominator of 0 as an error.
  if (image->GetJpegScale() > 0) cinfo->scale_denom = image->GetJpegScale();
  // The library writes blue, green, red itself: the rows need no swap afterwards.
  if (cinfo->out_color_space == JCS_RGB && !cinfo->quantize_colors) cinfo->out_color_space = JCS_EXT_BGR;

  jpeg_calc_output_dimensions(cinfo);
  if (image->GetStopFlag() == -1) {
    const bool sized = image->SetSizeOnly(cinfo->output_width, cinfo->output_height, DIBIMAGE_FORMAT_JPG);
    ReleaseJpeg(ctx);
    return sized;
  }
  const int components = cinfo->output_components;
  // The picture is made before the library allocates its buffers, so a size the picture
  // refuses costs nothing.
  if (image->Create(cinfo->output_width, cinfo->output_height, 8 * static_cast<DWORD>(components),
                    DIBIMAGE_FORMAT_JPG) == nullptr) {
    longjmp(ctx->err.jump, 1);
  }
  jpeg_start_decompress(cinfo);
  SetResolution(image, image->ExifInfo(), *cinfo);

  if (cinfo->quantize_colors) {
    const int n = cinfo->actual_number_of_colors;
    JSAMPROW red = cinfo->colormap[0];
    JSAMPROW green = cinfo->out_color_components >= 3 ? cinfo->colormap[1] : red;
    JSAMPROW blue = cinfo->out_color_components >= 3 ? cinfo->colormap[2] : red;
    image->SetPaletteRGB(static_cast<DWORD>(n), red, green, blue);
  } else if (components == 1) {
    image->MakeGrayPalette();
  }

  const JDIMENSION width = cinfo->output_width, height = cinfo->output_height;
  const bool cmyk = components == 4 && !cinfo->quantize_colors;
  // One and three components fill the picture's row exactly and go straight into it; any other
  // count (CMYK, or the odd counts of files with an unknown colour space) passes a row buffer.
  const bool direct = components == 1 || components == 3;
  JSAMPARRAY buffer = direct ? nullptr
                             : (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                           width * static_cast<JDIMENSION>(components), 1);
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
  const size_t copyBytes = rowBytes < image->GetEffWidth() ? rowBytes : image->GetEffWidth();
  while (cinfo->output_scanline < height) {
    if (image->GetStopFlag() != 0) longjmp(ctx->err.jump, 1);
    const JDIMENSION y = cinfo->output_scanline;
    BYTE* line = image->RowAddress(static_cast<std::int32_t>(height - 1 - y));
    if (direct) {
      // Top row last in memory.
      // Up to four rows a call: the library fills as many as its row group gives, fewer calls.
      JSAMPROW rows[4];
      JDIMENSION n = 0;
      while (n < 4 && y + n < height) {
        rows[n] = image->RowAddress(static_cast<std::int32_t>(height - 1 - (y + n)));
        ++n;
      }
      jpeg_read_scanlines(cinfo, rows, n);
      continue;
    }
    jpeg_read_scanlines(cinfo, buffer, 1);
    const BYTE* p = buffer[0];
    if (!cmyk) {
      std::memcpy(line, p, copyBytes);
      continue;
    }
    // Inverted CMYK, as Adobe writes it.
    for (JDIMENSION x = 0; x < width; ++x, p += 4, line += 3) {
      const unsigned k = p[3];
      line[0] = static_cast<BYTE>(p[2] * k / 255);
      line[1] = static_cast<BYTE>(p[1] * k / 255);
      line[2] = static_cast<BYTE>(p[0] * k / 255);
    }
  }
  jpeg_finish_decompress(cinfo);
  ReleaseJpeg(ctx);
  return true;
}

}  // namespace

CDibImageJPG::CDibImageJPG() : CDibImage(DIBIMAGE_FORMAT_JPG) { std::memset(&m_exif, 0, sizeof m_exif); }

CDibImageJPG::~CDibImageJPG() { m_exifReader.reset(); }

bool CDibImageJPG::ReadExif(CDibFile* file) {
  m_exifReader.reset(new (std::nothrow) CDibExifReader(&m_exif));
  if (m_exifReader == nullptr) return false;
  const std::int32_t start = file->Tell();
  m_exifReader->ReadSections(file, 1);
  file->Seek(start, 0);
  return m_exif.isExif;
}

bool CDibImageJPG::Decode(CDibFile* file) {
  return RunDecoder(DIBIMAGE_FORMAT_JPG, [&] {
    if (file == nullptr) return false;
    // A file that does not start with the start-of-image marker is refused as the library would
    // refuse it, before its reader and the Exif walk are set up (detect mode tries every format).
    BYTE head[2] = {};
    const std::int32_t start = file->Tell();
    const DWORD got = file->Read(head, 1, 2);
    file->Seek(start, 0);
    if (got == 2 && (head[0] != 0xFF || head[1] != 0xD8)) {
      char text[64];
      std::snprintf(text, sizeof text, "Not a JPEG file: starts with 0x%02x 0x%02x", head[0], head[1]);
      SetLastErrorText(text);
      return false;
    }
    ReadExif(file);
    JpegDecodeContext* ctx = new JpegDecodeContext;
    std::memset(ctx, 0, sizeof *ctx);
    ctx->image = this;
    ctx->file = file;
    const bool ok = ReadJpeg(ctx);
    delete ctx;
    if (!ok) throw "";
    return true;
  });
}

void JpegStreamAdapterDest(jpeg_compress_struct* cinfo, CDibFile* file) {
  auto* adapter = static_cast<JpegStreamAdapter*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegStreamAdapter)));
  std::memset(adapter, 0, sizeof *adapter);
  adapter->file = file;
  adapter->dest.init_destination = InitDestination;
  adapter->dest.empty_output_buffer = EmptyOutputBuffer;
  adapter->dest.term_destination = TermDestination;
  cinfo->dest = &adapter->dest;
}
