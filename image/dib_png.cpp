/*
 * Decodes a PNG through libpng into a picture whose rows run bottom-up, with any alpha channel
 * kept in a plane of its own. Decode runs ReadPng inside RunDecoder; ReadPng checks the signature,
 * reads the header, creates the picture, sets palette and transparency, and then moves the rows
 * pass by pass. ReadData feeds the library from the CDibFile, and OnPngError stores the message in
 * the image and jumps back to the setjmp in ReadPng. What that recovery has to free sits in
 * PngDecodeContext, so ReleasePng can clean up from whatever point the decode had reached.
 */
#include "image/dib_png.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

// Everything the decode changes after the library's recovery point is set lives here, so a
// return through longjmp finds current values (no locals of the jumping function are changed).
struct PngDecodeContext {
  // Borrowed, like file: ReleasePng frees the library's structures and the row buffer but leaves
  // these two alone.
  CDibImagePNG* image = nullptr;
  CDibFile* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Allocated after the setjmp, so the recovery branch must read it through the context and not
  // from a local.
  BYTE* row = nullptr;
};

namespace {

// png_error does not return, so a short read never hands a partly filled buffer back to the
// library. The length test comes first because the cast to DWORD would cut a larger request.
void ReadData(png_structp png, png_bytep data, png_size_t length) {
  CDibFile* file = static_cast<CDibFile*>(png_get_io_ptr(png));
  if (file == nullptr || length > 0xFFFFFFFFu || file->Read(data, 1, static_cast<DWORD>(length)) != length) {
    png_error(png, "Read Error");
  }
}

// libpng requires that an error handler does not return; the jump lands in the setjmp branch of
// ReadPng, after the text has been stored.
void OnPngError(png_structp png, png_const_charp message) {
  CDibImage* image = static_cast<CDibImage*>(png_get_error_ptr(png));
  if (image != nullptr) image->SetLastErrorText(message);
  png_longjmp(png, 1);
}

// Warnings are not errors: they are dropped rather than printed.
void OnWarning(png_structp, png_const_charp) {}

// Accepts a context at any stage: free takes null, info is passed only if it was made, and the
// cleared pointers make a second call do nothing.
void ReleasePng(PngDecodeContext* ctx) {
  std::free(ctx->row);
  ctx->row = nullptr;
  if (ctx->png != nullptr)
    png_destroy_read_struct(&ctx->png, ctx->info != nullptr ? &ctx->info : nullptr, nullptr);
  ctx->png = nullptr;
  ctx->info = nullptr;
}

// The body of the decode. It holds no object with a destructor: a library error jumps back to
// the setjmp below, which releases the context and answers false.
// Refuses a file whose signature is not a PNG's with the library's own texts, before the
// library's structures are made (detect mode tries every format). A file too short to hold the
// signature is left to the library.
bool SignatureRefused(PngDecodeContext* ctx) {
  static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  BYTE head[8] = {};
  // The position is put back after the peek because the library reads and checks the signature
  // itself.
  const std::int32_t start = ctx->file->Tell();
  const DWORD got = ctx->file->Read(head, 1, sizeof head);
  ctx->file->Seek(start, 0);
  if (got != sizeof head || std::memcmp(head, kSignature, sizeof head) == 0) return false;
  // Wrong bytes within the first four mean another format. If only the later ones differ, line
  // endings were probably converted: 0D 0A turned into 0A fails at the fifth byte and gives the
  // second text.
  ctx->image->SetLastErrorText(
      std::memcmp(head, kSignature, 4) != 0 ? "Not a PNG file" : "PNG file corrupted by ASCII conversion");
  return true;
}

bool ReadPng(PngDecodeContext* ctx) {
  if (ctx->file == nullptr || SignatureRefused(ctx)) return false;
  ctx->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (ctx->png == nullptr) {
    ctx->image->SetLastErrorText("Failed to create PNG structure");
    return false;
  }
  ctx->info = png_create_info_struct(ctx->png);
  if (ctx->info == nullptr) {
    ReleasePng(ctx);
    ctx->image->SetLastErrorText("Failed to initialize PNG info structure");
    return false;
  }
  // Answers 0 when first passed and 1 after png_longjmp. It has to stand before the first library
  // call that can fail on file data, and this function must not return while such calls are still
  // to come.
  if (setjmp(png_jmpbuf(ctx->png))) {
    ReleasePng(ctx);
    return false;
  }
  png_set_read_fn(ctx->png, ctx->file, ReadData);
  png_set_error_fn(ctx->png, ctx->image, OnPngError, OnWarning);
  png_read_info(ctx->png, ctx->info);

  CDibImagePNG* image = ctx->image;
  png_structp png = ctx->png;
  png_infop info = ctx->info;
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int colorType = png_get_color_type(png, info);
  const int interlace = png_get_interlace_type(png, info);

  // A stop flag of -1 asks for the dimensions only, so this leaves before any pixel memory is
  // allocated.
  if (image->GetStopFlag() == -1) {
    const bool sized = image->SetSizeOnly(width, height, DIBIMAGE_FORMAT_PNG);
    ReleasePng(ctx);
    return sized;
  }
  int channels = 0;
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
      channels = 1;
      break;
    case PNG_COLOR_TYPE_RGB:
      channels = 3;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      channels = 1;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      channels = 2;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      channels = 4;
      break;
    default:
      image->SetLastErrorText("unknown PNG color type");
      png_longjmp(png, 1);
  }
  const int pixelDepth = depth * channels;
  // The file's own depth survives only for one channel of at most 8 bits: a 4-bit palette picture
  // stays 4, 16-bit gray becomes 8, gray with alpha becomes 8 plus the alpha plane, and 16-bit
  // RGBA (64 bits) becomes 24 plus the alpha plane.
  DWORD bitCount = static_cast<DWORD>(pixelDepth);
  if (channels == 1 && depth > 8) bitCount = 8;
  if (channels == 2) bitCount = 8;
  if (channels >= 3) bitCount = 24;
  if (image->Create(width, height, bitCount, DIBIMAGE_FORMAT_PNG) == nullptr) png_longjmp(png, 1);

  png_uint_32 xRes = 0, yRes = 0;
  int unit = 0;
  png_get_pHYs(png, info, &xRes, &yRes, &unit);
  if (unit == PNG_RESOLUTION_METER) {
    // Pixels per metre to dots per inch, rounded to nearest: 2835 * 0.0254 + 0.5 is 72.5, whose
    // floor is 72.
    image->SetXDpi(static_cast<std::int32_t>(std::floor(xRes * 0.0254 + 0.5)));
    image->SetYDpi(static_cast<std::int32_t>(std::floor(yRes * 0.0254 + 0.5)));
  } else if (unit == PNG_RESOLUTION_UNKNOWN) {
    // A value that would turn negative in the signed type is stored as 0.
    image->SetXDpi(static_cast<std::int32_t>(xRes > 0x7FFFFFFFu ? 0 : xRes));
    image->SetYDpi(static_cast<std::int32_t>(yRes > 0x7FFFFFFFu ? 0 : yRes));
  }

  png_colorp palette = nullptr;
  int paletteCount = 0;
  if (png_get_PLTE(png, info, &palette, &paletteCount) != 0 && palette != nullptr && paletteCount > 0) {
    BYTE triples[256 * 3];
    const int n = paletteCount > 256 ? 256 : paletteCount;
    for (int i = 0; i < n; ++i) {
      triples[3 * i] = palette[i].red;
      triples[3 * i + 1] = palette[i].green;
      triples[3 * i + 2] = palette[i].blue;
    }
    image->SetPaletteTriples(triples, static_cast<DWORD>(n));
    image->SetImportantColours(static_cast<DWORD>(n));
  } else if (depth == 2) {
    // Two-bit gray without a palette gets the levels 0, 0x55, 0xAA and 0xFF at indexes 0 to 3, the
    // values its samples still have after widening.
    for (int i = 0; i < 4; ++i) image->SetPaletteEntry(static_cast<BYTE>(i), 0x55 * i, 0x55 * i, 0x55 * i);
  } else {
    image->MakeGrayPalette();
  }

  png_bytep transAlpha = nullptr;
  int transCount = 0;
  png_color_16p transColor = nullptr;
  if (png_get_tRNS(png, info, &transAlpha, &transCount, &transColor) != 0) {
    // Transparent values of 16-bit pictures are cut to their top byte, as the pixels are: gray
    // 0x1234 becomes index 0x12.
    const int shift = depth == 16 ? 8 : 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE && transCount >= 1 && transAlpha != nullptr) {
      // The alpha of the first entries. One entry of 0 makes index 0 the transparent index, one
      // of 255 leaves the picture opaque; anything else becomes the palette's alpha.
      if (transCount == 1 && transAlpha[0] == 0) {
        image->SetTransIndex(0);
      } else if (transCount > 1 || transAlpha[0] != 255) {
        const DWORD colors = image->GetNumColors();
        for (DWORD i = 0; i < colors; ++i) {
          const DibColor c = image->GetPaletteColor(static_cast<BYTE>(i));
          // tRNS may list fewer entries than the palette has; the rest are opaque. With 3 alphas
          // and 16 colours, entries 3 to 15 get 255.
          const BYTE alpha = i < static_cast<DWORD>(transCount) ? transAlpha[i] : 255;
          image->SetPaletteEntry(static_cast<BYTE>(i), c.red, c.green, c.blue, alpha);
        }
        image->SetPaletteAlpha(true);
      }
    } else if (transCount == 1 && transColor != nullptr) {
      image->SetTransIndex(transColor->gray >> shift);
    }
    if (channels == 3 && transColor != nullptr) {
      image->SetTransColor(MakeDibColor(static_cast<BYTE>(transColor->red >> shift),
                                        static_cast<BYTE>(transColor->green >> shift),
                                        static_cast<BYTE>(transColor->blue >> shift)));
      image->SetTransIndex(0);
    }
  }

  const bool withAlpha = channels == 2 || channels == 4;
  if (withAlpha && !image->AlphaCreate()) png_longjmp(png, 1);
  // The picture's rows hold blue first, PNG's red first.
  if (colorType & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
  if (image->GetStopFlag() != 0) png_longjmp(png, 1);

  // Answers 7 for an interlaced file and 1 otherwise. It must precede png_read_update_info, after
  // which the row size takes the requested transformations into account.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const size_t stride = image->GetEffWidth();
  // Room for the row as the library gives it and as the picture holds it (2-bit rows widen).
  ctx->row = static_cast<BYTE*>(std::calloc((rowBytes > stride ? rowBytes : stride) + 8, 1));
  if (ctx->row == nullptr) {
    image->SetLastErrorText("can't allocate memory");
    png_longjmp(png, 1);
  }
  image->SetFormatOption(interlace != PNG_INTERLACE_NONE ? 1 : 0, DIBIMAGE_FORMAT_PNG);

  BYTE* buffer = ctx->row;
  // PNG stores 16-bit samples most significant byte first, so the byte at the start of each sample
  // is the one to keep.
  const int sampleBytes = depth == 16 ? 2 : 1;
  const size_t pixelBytes = static_cast<size_t>(channels) * sampleBytes;
  // The smaller of both sizes, so copies overrun neither side: 10 pixels of 16-bit gray take 20
  // bytes from the library but only a 12-byte row in the picture.
  const size_t copyBytes = rowBytes < stride ? rowBytes : stride;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      if (image->GetStopFlag() != 0) png_longjmp(png, 1);
      // PNG sends the top row first while row 0 of the picture is the bottom one: with height 10,
      // y 0 goes to row 9.
      const std::int32_t row = static_cast<std::int32_t>(height - 1 - y);
      BYTE* line = image->RowAddress(row);
      if (withAlpha) {
        if (pass > 0) {
          // The library merges each pass into the previous row contents: rebuild them.
          for (png_uint_32 x = 0; x < width; ++x) {
            // Only the top byte of a 16-bit sample is rebuilt; the low byte may be left over from
            // another row, but it is never copied to the picture.
            BYTE* p = buffer + x * pixelBytes;
            if (channels == 2) {
              p[0] = line[x];
              p[sampleBytes] = image->AlphaAt(static_cast<std::int32_t>(x), row);
            } else {
              p[0] = line[3 * x];
              p[sampleBytes] = line[3 * x + 1];
              p[2 * sampleBytes] = line[3 * x + 2];
              p[3 * sampleBytes] = image->AlphaAt(static_cast<std::int32_t>(x), row);
            }
          }
        }
        png_read_row(png, buffer, nullptr);
        for (png_uint_32 x = 0; x < width; ++x) {
          const BYTE* p = buffer + x * pixelBytes;
          if (channels == 2) {
            line[x] = p[0];
            image->AlphaSet(static_cast<std::int32_t>(x), row, p[sampleBytes]);
          } else {
            line[3 * x] = p[0];
            line[3 * x + 1] = p[sampleBytes];
            line[3 * x + 2] = p[2 * sampleBytes];
            image->AlphaSet(static_cast<std::int32_t>(x), row, p[3 * sampleBytes]);
          }
        }
      } else {
        if (pass > 0) {
          std::memcpy(buffer, line, copyBytes);
          if (depth == 16) {
            // Spreads the kept top bytes back to 16-bit places. It runs from the end because going
            // forward would overwrite samples not yet moved.
            for (size_t i = rowBytes / 2; i-- > 0;) {
              buffer[2 * i] = buffer[i];
              buffer[2 * i + 1] = 0;
            }
          }
        }
        png_read_row(png, buffer, nullptr);
        if (depth == 16) {
          for (size_t i = 0; i < rowBytes / 2; ++i) buffer[i] = buffer[2 * i];  // the most significant byte
        }
        // Widening waits for the last pass, since until then the picture's row must stay in the
        // packed form the library merges into. The widened row is longer than rowBytes, hence the
        // copy of a full stride.
        if (depth == 2 && pass == passes - 1)
          CDibImagePNG::Widen2BitRow(buffer, static_cast<std::int32_t>(width));
        std::memcpy(line, buffer, depth == 2 && pass == passes - 1 ? stride : copyBytes);
      }
    }
  }
  // Freed and cleared before png_read_end, which can still jump to the recovery branch, where
  // ReleasePng would otherwise free it again.
  std::free(ctx->row);
  ctx->row = nullptr;
  png_read_end(png, nullptr);
  ReleasePng(ctx);
  return true;
}

}  // namespace

void CDibImagePNG::Widen2BitRow(BYTE* row, std::int32_t width) {
  // Goes from right to left because the output is twice as long as the input and would overwrite
  // samples not yet read. For width 4 the byte 0x1B (samples 0, 1, 2, 3) becomes 0x01 0x23.
  for (std::int32_t x = width - 1; x >= 0; --x) {
    const BYTE sample = static_cast<BYTE>((row[x / 4] >> (6 - 2 * (x % 4))) & 3);
    BYTE& to = row[x / 2];
    to = (x & 1) ? static_cast<BYTE>((to & 0xF0) | sample) : static_cast<BYTE>((to & 0x0F) | (sample << 4));
  }
}

bool CDibImagePNG::Decode(CDibFile* file) {
  return RunDecoder(DIBIMAGE_FORMAT_PNG, [&] {
    PngDecodeContext ctx;
    ctx.image = this;
    ctx.file = file;
    // The failure becomes an exception only here, after ReadPng has returned and released the
    // context, so no longjmp crosses the C++ frames of RunDecoder.
    if (!ReadPng(&ctx)) throw "";
    return true;
  });
}
