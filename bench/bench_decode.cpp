// Decoding pictures from memory: our BMP, GIF and TGA decoders against stb_image on the same
// bytes, our PNG decoder against libpng's simplified reader filling a plain buffer, and our JPEG
// decoder against libjpeg-turbo called directly into a plain buffer.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "bench/bench_pictures.h"
#include "image/dib_image.h"
#include "tests/image/image_bytes.h"
// After the project's TRUE and FALSE, which the library defines only where they are not.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace {

// The BMP, TGA and JPEG builders all use this size, and the byte rates below are computed from it.
// The GIFs have sizes of their own.
constexpr int kWidth = 1024, kHeight = 768;

using benchpictures::PhotoPng;
using benchpictures::PhotoSample;

// Appends the least significant byte first, as BMP headers need, whatever the byte order of the
// machine: 54 becomes 36 00 00 00 in hex.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The file is built on the first call and kept for later ones. Callers fetch it before their timed
// loop, so building it is not measured.
const std::vector<std::uint8_t>& Bmp24() {
  static const std::vector<std::uint8_t> file = [] {
    // BMP rows fill whole groups of four bytes. Here 1024 * 3 = 3072 is already a multiple of 4,
    // so the padding added after each row is empty; another width could need up to three bytes.
    const std::uint32_t stride = (kWidth * 3 + 3) & ~3u;
    std::vector<std::uint8_t> out = {'B', 'M'};
    // The pixels start after a 14-byte file header and a 40-byte info header, hence 54. The whole
    // file is 54 + 3072 * 768 = 2,359,350 bytes.
    Put32(out, 54 + stride * kHeight);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, kWidth);
    Put32(out, kHeight);
    // Two 16-bit fields, low byte first: one plane, 24 bits per pixel.
    out.push_back(1), out.push_back(0), out.push_back(24), out.push_back(0);
    // The last six fields of the info header. Only the second, the size of the pixel data, is set;
    // 0 in the first means uncompressed.
    for (int i = 0; i < 6; ++i) Put32(out, i == 1 ? stride * kHeight : 0);
    std::uint32_t noise = 1;
    // The height in the header is positive, so rows are stored from the bottom up and row 0 here
    // is the picture's lowest line.
    for (int row = 0; row < kHeight; ++row) {
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) out.push_back(PhotoSample(x, row, c, noise));
      out.resize(out.size() + (stride - kWidth * 3), 0);
    }
    return out;
  }();
  return file;
}

// A 640 x 480 GIF of 256 colours: soft gradients with noise, LZW-coded as GIF encoders do
// (clear code when the table is full).
const std::vector<std::uint8_t>& Gif256() {
  static const std::vector<std::uint8_t> file = [] {
    constexpr int w = 640, h = 480;
    // The logical screen size is stored low byte first: 640 as 80 02 and 480 as E0 01 in hex. In
    // 0xF7 the top bit announces a global colour table and the low three bits, 7, give its length
    // as 2^(7+1) = 256 entries.
    std::vector<std::uint8_t> out = {'G',    'I',      'F',    '8',  '9', 'a', w & 0xFF,
                                     w >> 8, h & 0xFF, h >> 8, 0xF7, 0,   0};
    for (int i = 0; i < 256; ++i)
      out.insert(out.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(i * 7)});
    // One image covering the screen, not interlaced and without a colour table of its own. The
    // final 8 is the LZW minimum code size, from which follow the clear code 256, the end code
    // 257, the first free code 258 and the starting width of 9 bits used below.
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, w & 0xFF, w >> 8, h & 0xFF, h >> 8, 0, 8});
    std::vector<std::uint8_t> pixels(w * h);
    std::uint32_t noise = 7;
    // The sum reaches 213 + 95 + 2 = 310 in the lower right corner, and the cast wraps it to 54,
    // so the indices stay within the 256 colours.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels[y * w + x] =
            static_cast<std::uint8_t>((x / 3 + y / 5) + (((noise = noise * 1103515245u + 12345u) >> 16) % 3));
    // LZW with a dense child table: code x byte -> code.
    std::vector<std::int16_t> child(4096 * 256, -1);
    std::vector<std::uint8_t> packed;
    std::uint32_t bits = 0;
    int count = 0, size = 9, next = 258;
    // Puts the code above the bits still waiting and writes out whole bytes, low bits first. At
    // most 7 bits wait between calls, so with a 12-bit code 19 bits are in use and 32 suffice. The
    // first call, 256 in 9 bits, writes a 0 byte and leaves a single 1 bit waiting.
    auto emit = [&](int code) {
      bits |= static_cast<std::uint32_t>(code) << count;
      for (count += size; count >= 8; count -= 8, bits >>= 8)
        packed.push_back(static_cast<std::uint8_t>(bits));
    };
    emit(256);
    // The code of the longest string matched so far. It has not been written yet, which is why one
    // more emit is needed after the loop.
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
      const int k = pixels[i];
      // The string with this pixel added already has a code, so it grows on and nothing is
      // written.
      if (child[prefix * 256 + k] >= 0) {
        prefix = child[prefix * 256 + k];
        continue;
      }
      emit(prefix);
      if (next < 4096) {
        child[prefix * 256 + k] = static_cast<std::int16_t>(next++);
        // The decoder adds its entries one code later than the encoder, so the width grows only
        // once code 512 itself has been handed out (next is 513), not when 511 has. Widening
        // earlier would put the two out of step. Codes never exceed 12 bits.
        if (next > (1 << size) && size < 12) ++size;
      } else {
        // The clear code goes out at the old width, before size returns to 9. The table must be
        // emptied together with next, or old entries would yield codes the decoder has forgotten.
        emit(256);
        std::fill(child.begin(), child.end(), -1);
        next = 258;
        size = 9;
      }
      // The pixel that broke the match begins the next string.
      prefix = k;
    }
    emit(prefix);
    emit(257);
    // The last byte is filled up with zero bits.
    if (count > 0) packed.push_back(static_cast<std::uint8_t>(bits));
    // GIF data travels in blocks of at most 255 bytes, each led by its length. The zero length
    // after the loop ends the data, and 0x3B ends the file.
    for (size_t i = 0; i < packed.size(); i += 255) {
      const size_t n = std::min<size_t>(255, packed.size() - i);
      out.push_back(static_cast<std::uint8_t>(n));
      out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                 packed.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
  }();
  return file;
}

// A 1024 x 768 run-length TGA of 24 bits: bands of one colour broken by short raw stretches.
const std::vector<std::uint8_t>& TgaRle() {
  static const std::vector<std::uint8_t> file = [] {
    // The 18-byte TGA header: type 10 is run-length coded true colour, with no identification
    // field and no colour map. The descriptor 0 puts the origin at the lower left, so the first
    // row written is the bottom one.
    std::vector<std::uint8_t> out = {
        0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, kWidth & 0xFF, kWidth >> 8, kHeight & 0xFF, kHeight >> 8, 24, 0};
    std::uint32_t noise = 3;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth;) {
        noise = noise * 1103515245u + 12345u;
        // Packets hold 1 to 40 pixels, within the format's 128, and are cut at the end of the row
        // so that none runs into the next.
        const int n = std::min<int>(kWidth - x, 1 + static_cast<int>((noise >> 16) % 40));
        if ((noise >> 8) & 1) {
          // A run has the top bit set and stores its length less one, followed by a single pixel:
          // 5 equal pixels become 0x84 and three bytes. A raw packet leaves the bit clear: 5
          // pixels become 0x04 and fifteen bytes.
          out.push_back(static_cast<std::uint8_t>(0x80 | (n - 1)));
          out.insert(out.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                 static_cast<std::uint8_t>(n)});
        } else {
          out.push_back(static_cast<std::uint8_t>(n - 1));
          for (int i = 0; i < n; ++i)
            out.insert(out.end(), {static_cast<std::uint8_t>(x + i), static_cast<std::uint8_t>(y), 9});
        }
        x += n;
      }
    }
    return out;
  }();
  return file;
}

// Our decoder and stb_image on the same bytes.
void DecodeOurs(benchmark::State& state, const std::vector<std::uint8_t>& source, DWORD format,
                std::int64_t pixels) {
  // A copy, so the shared static bytes stay as built whatever the decoder does with its input.
  std::vector<std::uint8_t> file = source;
  for (auto _ : state) {
    CDibImage image(file.data(), static_cast<DWORD>(file.size()), format);
    // SkipWithError does not leave the body; the loop ends at its next check, so the lines below
    // still run once.
    if (!image.IsValid()) state.SkipWithError(image.LastErrorText());
    benchmark::DoNotOptimize(image.GetBits());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pixels);
}

void DecodeStb(benchmark::State& state, const std::vector<std::uint8_t>& file, std::int64_t pixels) {
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    // The final 0 asks for the channel count the decoder finds in the file, so no conversion to
    // another count is timed.
    stbi_uc* decoded = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 0);
    if (decoded == nullptr) state.SkipWithError(stbi_failure_reason());
    benchmark::DoNotOptimize(decoded);
    // Also reached after a failure, where freeing null does nothing.
    stbi_image_free(decoded);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pixels);
}

void BM_DecodeGif(benchmark::State& state) { DecodeOurs(state, Gif256(), DIBIMAGE_FORMAT_GIF, 640 * 480); }
void BM_DecodeGifReference(benchmark::State& state) { DecodeStb(state, Gif256(), 640 * 480); }
// A few kilobytes that claim much: a 4096 x 4096 screen and 200 frames of one pixel each, their
// colour tables differing (so the screen is composed in true colour). The loader's road (the
// first decode, then the one that keeps every frame) and a decode of the last frame alone must
// each end, loaded or refused, in well under a second.
constexpr int kSparseScreen = 4096, kSparseFrames = 200;
// The same with 16 frames: 2^28 screen pixels in all, just within the limit, so every frame is
// composed (in true colour, disposals 1, 2 and 3 in turn).
constexpr int kLimitFrames = 16;
// Frames sit at spread positions wrapped to the screen: frame 199 lies at 199 * 13 = 2587 across
// and 5771 - 4096 = 1675 down. Pixel indices run from 0 to 3.
std::vector<std::uint8_t> GifOfSparseFrames(int count) {
  std::vector<imagetest::GifFrame> frames;
  for (int f = 0; f < count; ++f) {
    imagetest::GifFrame frame;
    frame.control = true;
    frame.disposal = 1 + f % 3;
    frame.left = f * 13 % kSparseScreen, frame.top = f * 29 % kSparseScreen;
    frame.pixels = {static_cast<std::uint8_t>(f % 4)};
    frame.localTable = imagetest::GifTable(f % 2 == 0 ? 4 : 8);
    frames.push_back(frame);
  }
  return imagetest::GifFile(kSparseScreen, kSparseScreen, imagetest::GifTable(4), frames).Data();
}
const std::vector<std::uint8_t>& GifSparseFrames() {
  static const std::vector<std::uint8_t> file = GifOfSparseFrames(kSparseFrames);
  return file;
}

void BM_DecodeGifLastFrameAtTheLimit(benchmark::State& state) {
  std::vector<std::uint8_t> file = GifOfSparseFrames(kLimitFrames);
  for (auto _ : state) {
    CDibImage last;
    // Frames count from 0, so this picks the last one. It has to be set before Decode, which reads
    // the choice.
    last.SetFrame(kLimitFrames - 1);
    if (!last.Decode(file.data(), static_cast<DWORD>(file.size()), DIBIMAGE_FORMAT_GIF))
      state.SkipWithError(last.LastErrorText());
    benchmark::DoNotOptimize(last.GetBits());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLimitFrames);
}

void BM_DecodeGifSparseFrames(benchmark::State& state) {
  std::vector<std::uint8_t> file = GifSparseFrames();
  for (auto _ : state) {
    CDibImage image(file.data(), static_cast<DWORD>(file.size()), DIBIMAGE_FORMAT_GIF);
    // The first decode supplies the frame count that decides whether the second is made. A refusal
    // is an accepted outcome here, so no error is reported.
    if (image.IsValid() && image.GetNumFrames() > 1) {
      image.SetRetrieveAllFrames(true);
      image.SetFrame(image.GetNumFrames() - 1);
      image.Decode(file.data(), static_cast<DWORD>(file.size()), DIBIMAGE_FORMAT_GIF);
    }
    benchmark::DoNotOptimize(image.GetBits());
    // A new object, so it starts without the keep-all-frames setting made on the other one.
    CDibImage last;
    last.SetFrame(kSparseFrames - 1);
    last.Decode(file.data(), static_cast<DWORD>(file.size()), DIBIMAGE_FORMAT_GIF);
    benchmark::DoNotOptimize(last.GetBits());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSparseFrames);
}
// stb_image composes the first frame only (all of them would be 200 screens of 64 MB).
void BM_DecodeGifSparseFramesReference(benchmark::State& state) {
  // The last argument is used as the item count. Passing the frame count, as our side does, makes
  // the two rates comparable by time per file.
  DecodeStb(state, GifSparseFrames(), kSparseFrames);
}

void BM_DecodeTga(benchmark::State& state) {
  DecodeOurs(state, TgaRle(), DIBIMAGE_FORMAT_TGA, kWidth * kHeight);
}
void BM_DecodeTgaReference(benchmark::State& state) { DecodeStb(state, TgaRle(), kWidth * kHeight); }

void BM_DecodeBmp(benchmark::State& state) {
  std::vector<std::uint8_t> file = Bmp24();
  for (auto _ : state) {
    CDibImage image(file.data(), static_cast<DWORD>(file.size()), DIBIMAGE_FORMAT_BMP);
    if (!image.IsValid()) state.SkipWithError(image.LastErrorText());
    benchmark::DoNotOptimize(image.GetBits());
  }
  // Counts the decoded size, three bytes per pixel, not the size of the file; the other BMP, PNG
  // and JPEG rows do the same.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void BM_DecodeBmpReference(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = Bmp24();
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    // The final 3 fixes the result at three channels, the amount of data counted below.
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 3);
    if (pixels == nullptr) state.SkipWithError("stb_image failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void BM_DecodePng(benchmark::State& state) {
  std::vector<std::uint8_t> file = PhotoPng();
  for (auto _ : state) {
    CDibImage image(file.data(), static_cast<DWORD>(file.size()), DIBIMAGE_FORMAT_PNG);
    if (!image.IsValid()) state.SkipWithError(image.LastErrorText());
    benchmark::DoNotOptimize(image.GetBits());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void BM_DecodePngReference(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = PhotoPng();
  std::vector<std::uint8_t> pixels;
  for (auto _ : state) {
    png_image image;
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
      state.SkipWithError("libpng failed");
    // Set between the two calls: the first fills in the picture's dimensions, and PNG_IMAGE_SIZE
    // needs both those and the format.
    image.format = PNG_FORMAT_BGR;
    // The vector outlives the iteration, so only the first round allocates.
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows. This call also releases what the first one
    // allocated, so no separate free is needed.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
      state.SkipWithError("libpng failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

// A 1024 x 768 baseline JPEG of quality 90 (4:2:0, as cameras and editors write them).
const std::vector<std::uint8_t>& JpegRgb() {
  static const std::vector<std::uint8_t> file = [] {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error handler must be in place before the create call, which may already report through
    // it. The standard handler ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The library allocates the output and enlarges it as needed; out and size are final only
    // after jpeg_finish_compress, and the caller frees the buffer.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Defaults depend on in_color_space, so that comes first. The quality comes after, or the
    // defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(kWidth * 3);
    std::uint32_t noise = 5;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) row[x * 3 + c] = PhotoSample(x, y, c, noise);
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copied before the library's buffer is freed.
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
  }();
  return file;
}

void BM_DecodeJpeg(benchmark::State& state) {
  std::vector<std::uint8_t> file = JpegRgb();
  for (auto _ : state) {
    CDibImage image(file.data(), static_cast<DWORD>(file.size()), DIBIMAGE_FORMAT_JPG);
    if (!image.IsValid()) state.SkipWithError(image.LastErrorText());
    benchmark::DoNotOptimize(image.GetBits());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

// The library on its own: memory source, blue-green-red rows into one buffer, a fresh buffer
// per picture as the decoder has.
void BM_DecodeJpegReference(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = JpegRgb();
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header chooses a default output colour space, so this must follow it and precede
    // the start of decompression. The value is a libjpeg-turbo extension.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    // The output dimensions are settled by jpeg_start_decompress.
    const size_t stride = static_cast<size_t>(cinfo.output_width) * 3;
    std::vector<std::uint8_t> pixels(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW rows[4];
      JDIMENSION n = 0;
      // Offers up to four rows a call, fewer near the bottom. The library may deliver fewer than
      // offered, so the outer loop goes by output_scanline, which it advances itself.
      while (n < 4 && cinfo.output_scanline + n < cinfo.output_height) {
        rows[n] = pixels.data() + stride * (cinfo.output_scanline + n);
        ++n;
      }
      jpeg_read_scanlines(&cinfo, rows, n);
    }
    // Valid only once all rows have been read, which the loop above ensures.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

}  // namespace

BENCHMARK(BM_DecodeBmp);
BENCHMARK(BM_DecodeBmpReference);
BENCHMARK(BM_DecodePng);
BENCHMARK(BM_DecodePngReference);
BENCHMARK(BM_DecodeGif);
BENCHMARK(BM_DecodeGifReference);
// Composing 4096 x 4096 screens takes far longer than the other pictures, hence milliseconds.
BENCHMARK(BM_DecodeGifSparseFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGifSparseFramesReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGifLastFrameAtTheLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTga);
BENCHMARK(BM_DecodeTgaReference);
BENCHMARK(BM_DecodeJpeg);
BENCHMARK(BM_DecodeJpegReference);
