#include "image/dib_jas.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "image/dib_library.h"

namespace {

const BYTE kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const BYTE kCodeStreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};  // start of code stream, then SIZ

constexpr OPJ_UINT32 kMaxComponents = 64;

// OpenJPEG's calls, looked up when the first JPEG-2000 picture is decoded (image/dib_library.h).
// clang-format off
#define QUBO_OPJ_CALLS(X)                                                                          \
  X(opj_create_decompress) X(opj_decode) X(opj_destroy_codec) X(opj_end_decompress)                \
  X(opj_image_destroy) X(opj_read_header) X(opj_set_default_decoder_parameters)                    \
  X(opj_set_error_handler) X(opj_set_info_handler) X(opj_set_warning_handler) X(opj_setup_decoder) \
  X(opj_stream_create) X(opj_stream_destroy) X(opj_stream_set_read_function)                       \
  X(opj_stream_set_seek_function) X(opj_stream_set_skip_function) X(opj_stream_set_user_data)      \
  X(opj_stream_set_user_data_length)
// clang-format on

// OpjCalls/Opj(): null when OpenJPEG cannot be loaded or lacks one of the calls.
DIB_LIBRARY_CALLS(OpjCalls, Opj, QUBO_OPJ_CALLS, "libopenjp2.so.7", "libopenjp2.so")

}  // namespace

// What the library's callbacks and the clean-up need.
struct JasDecodeContext {
  CDibFile* file = nullptr;
  std::int32_t start = 0;  // the stream position where the picture begins
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  char error[256] = {};

  ~JasDecodeContext() {
    if (image != nullptr) Opj()->opj_image_destroy(image);
    if (codec != nullptr) Opj()->opj_destroy_codec(codec);
    if (stream != nullptr) Opj()->opj_stream_destroy(stream);
  }
};

namespace {

OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T count, void* user) {
  JasDecodeContext* ctx = static_cast<JasDecodeContext*>(user);
  const DWORD n = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(count);
  const DWORD got = ctx->file->Read(buffer, 1, n);
  return got == 0 ? static_cast<OPJ_SIZE_T>(-1) : got;
}

OPJ_BOOL SeekStream(OPJ_OFF_T offset, void* user) {
  JasDecodeContext* ctx = static_cast<JasDecodeContext*>(user);
  const std::int64_t to = static_cast<std::int64_t>(ctx->start) + offset;
  if (offset < 0 || to > 0x7FFFFFFF) return OPJ_FALSE;
  return ctx->file->Seek(static_cast<std::int32_t>(to), 0) ? OPJ_TRUE : OPJ_FALSE;
}

OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* user) {
  JasDecodeContext* ctx = static_cast<JasDecodeContext*>(user);
  const std::int32_t here = ctx->file->Tell();
  const std::int64_t to = static_cast<std::int64_t>(here) + count;
  if (here < 0 || to < 0 || to > 0x7FFFFFFF || !ctx->file->Seek(static_cast<std::int32_t>(to), 0)) return -1;
  return count;
}

void OnJasError(const char* message, void* user) {
  JasDecodeContext* ctx = static_cast<JasDecodeContext*>(user);
  if (ctx->error[0] == 0 && message != nullptr) {
    std::strncpy(ctx->error, message, sizeof ctx->error - 1);
    // The library ends its messages with a newline.
    const size_t n = std::strlen(ctx->error);
    if (n > 0 && ctx->error[n - 1] == '\n') ctx->error[n - 1] = 0;
  }
}

void OnQuiet(const char*, void*) {}

// A sample brought to 8 bits by its own component's precision; signed samples are offset first.
inline BYTE Sample8(const opj_image_comp_t& c, OPJ_INT32 sample) {
  std::int64_t v = sample;
  if (c.sgnd) v += std::int64_t{1} << (c.prec - 1);
  if (c.prec > 8) v >>= (c.prec - 8);
  return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A value of 0 to upper (a precision's largest sample) spread over 0 to 255.
inline BYTE Spread8(int v, int upper) { return static_cast<BYTE>(upper >= 255 ? v : v * 255 / upper); }

// A colour or opacity sample as an 8-bit intensity: precisions below 8 bits are spread over the
// whole byte, so that their largest sample is full intensity.
inline BYTE Intensity8(const opj_image_comp_t& c, OPJ_INT32 sample) {
  const BYTE v = Sample8(c, sample);
  return c.prec >= 8 ? v : Spread8(v, (1 << c.prec) - 1);
}

// The sample of component c that covers pixel (x, y) of component 0 (chroma may be subsampled).
inline OPJ_INT32 SampleAt(const opj_image_t* image, OPJ_UINT32 c, OPJ_UINT32 x, OPJ_UINT32 y) {
  const opj_image_comp_t& base = image->comps[0];
  const opj_image_comp_t& comp = image->comps[c];
  const OPJ_UINT32 cx =
      comp.w == base.w ? x : static_cast<OPJ_UINT32>(static_cast<std::uint64_t>(x) * comp.w / base.w);
  const OPJ_UINT32 cy =
      comp.h == base.h ? y : static_cast<OPJ_UINT32>(static_cast<std::uint64_t>(y) * comp.h / base.h);
  return comp.data[static_cast<size_t>(cy) * comp.w + cx];
}

std::uint32_t Big32(const BYTE* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The code stream's start within a JP2 file: the contents of its first contiguous code-stream
// box; -1 when the boxes do not lead to one (the library then says what is wrong).
std::int64_t FindCodeStream(CDibFile* file, std::int64_t start) {
  const std::int64_t end = file->Size();
  std::int64_t at = start;
  while (end - at >= 8) {
    BYTE box[16];
    if (!file->Seek(static_cast<std::int32_t>(at), 0) || file->Read(box, 1, 8) != 8) return -1;
    std::uint64_t length = Big32(box);
    std::int64_t header = 8;
    if (length == 1) {  // a 64-bit length follows the type
      if (end - at < 16 || file->Read(box + 8, 1, 8) != 8) return -1;
      length = std::uint64_t{Big32(box + 8)} << 32 | Big32(box + 12);
      header = 16;
    } else if (length == 0) {  // the box runs to the end of the file
      length = static_cast<std::uint64_t>(end - at);
    }
    if (std::memcmp(box + 4, "jp2c", 4) == 0) return at + header;
    if (length < static_cast<std::uint64_t>(header) || length > static_cast<std::uint64_t>(end - at))
      return -1;
    at += static_cast<std::int64_t>(length);
  }
  return -1;
}

// Refuses a code stream whose size segment declares more tiles, components or samples than the
// library's limits, before OpenJPEG reads it: the library sets up every tile's coding parameters
// while it reads the header, so a few hundred bytes could keep it busy for seconds. A segment
// that cannot be read is left to the library to report.
void CheckSizeSegment(CDibFile* file, std::int64_t at) {
  constexpr DWORD kFixed = 42;  // the start marker, the size marker and the fields up to Csiz
  BYTE siz[kFixed + 3 * kMaxComponents];
  if (at < 0 || at > 0x7FFFFFFF || !file->Seek(static_cast<std::int32_t>(at), 0) ||
      file->Read(siz, 1, kFixed) != kFixed ||
      std::memcmp(siz, kCodeStreamStart, sizeof kCodeStreamStart) != 0)
    return;
  const std::uint32_t width = Big32(siz + 8), height = Big32(siz + 12);
  const std::uint32_t left = Big32(siz + 16), top = Big32(siz + 20);
  const std::uint32_t tileWidth = Big32(siz + 24), tileHeight = Big32(siz + 28);
  const std::uint32_t tileLeft = Big32(siz + 32), tileTop = Big32(siz + 36);
  const DWORD components = static_cast<DWORD>(siz[40]) << 8 | siz[41];
  if (tileWidth == 0 || tileHeight == 0 || width <= left || height <= top || tileLeft > left || tileTop > top)
    return;
  const std::uint64_t tiles = CeilDiv(width - tileLeft, tileWidth) * CeilDiv(height - tileTop, tileHeight);
  if (tiles > static_cast<std::uint64_t>(DibGetLimits().maxTiles)) throw "error: too many tiles";
  if (components > kMaxComponents) throw "error: too many components";
  if (file->Read(siz + kFixed, 3, components) != components) return;
  // Every sample is held as a 32-bit integer while decoding: four bytes each against the limit.
  std::uint64_t sampleBytes = 0;
  for (DWORD c = 0; c < components; ++c) {
    const BYTE dx = siz[kFixed + 3 * c + 1], dy = siz[kFixed + 3 * c + 2];
    if (dx == 0 || dy == 0) return;
    sampleBytes += (CeilDiv(width, dx) - CeilDiv(left, dx)) * (CeilDiv(height, dy) - CeilDiv(top, dy)) * 4;
  }
  if (sampleBytes > 4 * DibGetLimits().maxPictureBytes) throw "error: too many samples";
}

}  // namespace

bool CDibImageJAS::Decode(CDibFile* file, DWORD) {
  if (file == nullptr) return false;
  JasDecodeContext ctx;
  return RunDecoder(DIBIMAGE_FORMAT_JP2, [&] { return DecodeImage(file, &ctx); });
}

bool CDibImageJAS::DecodeImage(CDibFile* file, JasDecodeContext* ctx) {
  ctx->file = file;
  ctx->start = file->Tell();
  BYTE head[12] = {};
  const DWORD got = file->Read(head, 1, sizeof head);
  file->Seek(ctx->start, 0);
  DWORD id = 0;
  OPJ_CODEC_FORMAT codecFormat = OPJ_CODEC_UNKNOWN;
  if (got >= sizeof kJp2Signature && std::memcmp(head, kJp2Signature, sizeof kJp2Signature) == 0) {
    id = DIBIMAGE_FORMAT_JP2;
    codecFormat = OPJ_CODEC_JP2;
  } else if (got >= sizeof kCodeStreamStart &&
             std::memcmp(head, kCodeStreamStart, sizeof kCodeStreamStart) == 0) {
    id = DIBIMAGE_FORMAT_JPC;
    codecFormat = OPJ_CODEC_J2K;
  } else {
    throw "error: unknowm format";
  }
  CheckSizeSegment(file, id == DIBIMAGE_FORMAT_JP2 ? FindCodeStream(file, ctx->start) : ctx->start);
  file->Seek(ctx->start, 0);
  if (Opj() == nullptr) throw "error: the OpenJPEG library cannot be loaded";
  const OpjCalls& opj = *Opj();

  const std::int32_t size = file->Size();
  const OPJ_UINT64 length = size > ctx->start ? static_cast<OPJ_UINT64>(size - ctx->start) : 0;
  // The library's read buffer need not be larger than the file.
  ctx->stream = opj.opj_stream_create(std::clamp<OPJ_UINT64>(length, 1, OPJ_J2K_STREAM_CHUNK_SIZE), OPJ_TRUE);
  if (ctx->stream == nullptr) throw "error: cannot open standard input";
  opj.opj_stream_set_user_data(ctx->stream, ctx, nullptr);
  opj.opj_stream_set_user_data_length(ctx->stream, length);
  opj.opj_stream_set_read_function(ctx->stream, ReadStream);
  opj.opj_stream_set_seek_function(ctx->stream, SeekStream);
  opj.opj_stream_set_skip_function(ctx->stream, SkipStream);

  ctx->codec = opj.opj_create_decompress(codecFormat);
  if (ctx->codec == nullptr) throw "error: cannot load image data";
  opj.opj_set_error_handler(ctx->codec, OnJasError, ctx);
  opj.opj_set_warning_handler(ctx->codec, OnQuiet, ctx);
  opj.opj_set_info_handler(ctx->codec, OnQuiet, ctx);
  opj_dparameters_t parameters;
  opj.opj_set_default_decoder_parameters(&parameters);
  if (!opj.opj_setup_decoder(ctx->codec, &parameters) ||
      !opj.opj_read_header(ctx->stream, ctx->codec, &ctx->image) || ctx->image == nullptr ||
      ctx->image->numcomps == 0) {
    throw ctx->error[0] != 0 ? ctx->error : "error: cannot load image data";
  }
  opj_image_t* image = ctx->image;
  m_info.formatId = id;

  // The size-only answer comes from the header alone.
  if (m_info.stopWord == -1) {
    if (!SetSizeOnly(image->comps[0].w, image->comps[0].h, id)) throw "";
    return true;
  }
  if (image->numcomps > kMaxComponents) throw "error: too many components";
  // The samples are held as 32-bit integers: four bytes each against the picture limit.
  std::uint64_t sampleBytes = 0;
  for (OPJ_UINT32 c = 0; c < image->numcomps; ++c)
    sampleBytes += static_cast<std::uint64_t>(image->comps[c].w) * image->comps[c].h * 4;
  if (sampleBytes > 4 * DibGetLimits().maxPictureBytes) throw "error: cannot allocate memory";

  if (!opj.opj_decode(ctx->codec, ctx->stream, image) || !opj.opj_end_decompress(ctx->codec, ctx->stream))
    throw ctx->error[0] != 0 ? ctx->error : "error: cannot load image data";
  // A channel-definition box may reorder the components while decoding: every size is taken now,
  // and each component must hold the samples its size says.
  for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    if (comp.data == nullptr || comp.w == 0 || comp.h == 0 || comp.prec == 0 || comp.prec > 31)
      throw "error: cannot load image data";
  }
  const OPJ_UINT32 width = image->comps[0].w, height = image->comps[0].h;

  const opj_image_comp_t* comps = image->comps;
  const bool sameShape = image->numcomps >= 3 && comps[1].w == width && comps[1].h == height &&
                         comps[2].w == width && comps[2].h == height;
  const bool toSrgb = image->numcomps >= 3 && comps[0].prec <= 8;
  // Three components of one shape, or (with up to 8 bits) a colour picture of three or more.
  if (toSrgb || (image->numcomps == 3 && sameShape && comps[1].prec == comps[0].prec &&
                 comps[2].prec == comps[0].prec)) {
    // Chroma subsampled against the luma means sYCC even where the file does not say so.
    const bool sycc =
        toSrgb && (image->color_space == OPJ_CLRSPC_SYCC ||
                   (image->color_space != OPJ_CLRSPC_SRGB && image->numcomps == 3 && comps[0].dx == 1 &&
                    comps[0].dy == 1 && (comps[1].dx != 1 || comps[1].dy != 1)));
    // Chroma planes larger than the luma are not a layout we read.
    for (OPJ_UINT32 c = 1; c < 3; ++c)
      if (comps[c].w > width || comps[c].h > height || comps[c].w == 0 || comps[c].h == 0)
        throw "error: cannot load image data";
    if (Create(width, height, 24, id) == nullptr) throw "";
    for (OPJ_UINT32 y = 0; y < height; ++y) {
      BYTE* line = RowAddress(static_cast<std::int32_t>(height - 1 - y));
      for (OPJ_UINT32 x = 0; x < width; ++x, line += 3) {
        if (sycc) {
          const int upper = (1 << comps[0].prec) - 1;
          const int offset = 1 << (comps[0].prec - 1);
          const int yv = SampleAt(image, 0, x, y) + (comps[0].sgnd ? offset : 0);
          const int cb = SampleAt(image, 1, x, y) - (comps[1].sgnd ? 0 : offset);
          const int cr = SampleAt(image, 2, x, y) - (comps[2].sgnd ? 0 : offset);
          const int rgb[3] = {yv + static_cast<int>(1.402 * cr),
                              yv - static_cast<int>(0.344 * cb + 0.714 * cr),
                              yv + static_cast<int>(1.772 * cb)};
          for (int i = 0; i < 3; ++i) line[2 - i] = Spread8(std::clamp(rgb[i], 0, upper), upper);
        } else {
          line[2] = Intensity8(comps[0], SampleAt(image, 0, x, y));
          line[1] = Intensity8(comps[1], SampleAt(image, 1, x, y));
          line[0] = Intensity8(comps[2], SampleAt(image, 2, x, y));
        }
      }
    }
    // The opacity: the component the file's channel definitions mark as alpha, or the fourth of
    // exactly four.
    OPJ_UINT32 alpha = image->numcomps;
    for (OPJ_UINT32 c = 3; c < image->numcomps && alpha == image->numcomps; ++c)
      if (comps[c].alpha != 0) alpha = c;
    if (alpha == image->numcomps && image->numcomps == 4) alpha = 3;
    if (alpha < image->numcomps) {
      if (!AlphaCreate()) throw "error: cannot allocate memory";
      for (OPJ_UINT32 y = 0; y < height; ++y)
        for (OPJ_UINT32 x = 0; x < width; ++x)
          AlphaSet(static_cast<std::int32_t>(x), static_cast<std::int32_t>(height - 1 - y),
                   Intensity8(comps[alpha], SampleAt(image, alpha, x, y)));
    }
    return true;
  }

  // Every component a gray frame.
  m_info.frameCount = static_cast<std::int32_t>(image->numcomps);
  if (m_info.currentFrame < 0 || m_info.currentFrame >= m_info.frameCount) throw "wrong frame!";
  const opj_image_comp_t& comp = comps[m_info.currentFrame];
  if (Create(comp.w, comp.h, std::min<DWORD>(comp.prec, 8), id) == nullptr) throw "";
  MakeGrayPalette();
  for (OPJ_UINT32 y = 0; y < comp.h; ++y)
    for (OPJ_UINT32 x = 0; x < comp.w; ++x)
      PutPixelIndexAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(comp.h - 1 - y),
                      Sample8(comp, comp.data[static_cast<size_t>(y) * comp.w + x]));
  return true;
}
