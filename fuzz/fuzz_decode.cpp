// The image decoders (BMP, ICO, GIF, PNG, TGA, WBMP, JPEG, TIFF, JPEG-2000) on arbitrary file
// bytes, decoded from memory: the first byte chooses the format id, the rest is the file. No
// crash, no leak, no access out of bounds. The library's limits are lowered, so headers that
// claim huge sizes reach every size check without the fuzzer allocating what they claim.
#include <cstdint>

#include "image/dib_image.h"

namespace {

// Small enough that making and reading back the largest picture stays quick (thousands of inputs
// a second): headers that claim more reach the size checks, which is what they are for.
void LowerLimits() {
  DibLimits limits;
  limits.maxPictureBytes = 1u << 14;
  limits.maxKeptFrameBytes = 1u << 17;
  limits.maxFrames = 64;
  limits.maxComposedPixels = 1u << 16;
  limits.maxTiles = 64;  // pictures this small come in a few tiles
  DibSetLimits(limits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool lowered = (LowerLimits(), true);
  (void)lowered;
  if (size < 1 || size > (64u << 20)) return 0;
  // The format id as it stands (0 detects; ids without a decoder fail at once), so a seed keeps
  // its meaning when more decoders join.
  const DWORD id = data[0];
  // The file is read in place: a memory stream never writes its caller's bytes, and the input
  // (libFuzzer's copy, or the corpus player's) ends where the file does, so a read past the end
  // is still caught.
  const DWORD length = static_cast<DWORD>(size - 1);
  BYTE* const file = length != 0 ? const_cast<BYTE*>(data + 1) : nullptr;

  // The size-only answer must be a size the picture could have.
  CDibImage probe;
  probe.SetStopFlag(-1);
  if (probe.Decode(file, length, id) && (probe.GetWidth() == 0 || probe.GetWidth() > 0x7FFFFFFFu ||
                                         probe.GetHeight() == 0 || probe.GetHeight() > 0x7FFFFFFFu)) {
    __builtin_trap();
  }

  CDibImage image;
  if (!image.Decode(file, length, id)) {
    if (image.IsValid()) __builtin_trap();  // a failed decode into an empty picture leaves it empty
    return 0;
  }
  // Read back what the engine's loader reads, sampled: through the pixel accessors the first 256
  // pixels (every place inside a byte of 1 and 4-bit rows) and the last one of the first, middle
  // and last rows; directly, the first and last byte of every row and of its alpha mask row, so a
  // block or mask too short for its rows is read past its end. Every pixel of a narrow, tall
  // picture through the accessors would cost many times its decode.
  std::uint32_t sum = 0;
  const int width = static_cast<int>(image.GetWidth()), height = static_cast<int>(image.GetHeight());
  auto readPixel = [&](int x, int row) {
    const DibColor c = image.GetPixelColor(x, row, true);
    sum += c.blue + c.green + c.red + c.alpha + image.GetPixelIndex(x, row) + image.AlphaGet(x, row);
  };
  for (const int row : {0, height / 2, height - 1}) {
    for (int x = 0; x < width && x < 256; ++x) readPixel(x, row);
    readPixel(width - 1, row);
  }
  const std::size_t stride = image.GetEffWidth();
  const BYTE* const alpha = image.AlphaMask();
  for (int row = 0; row < height && image.IsValid(); ++row) {
    const BYTE* const bytes = image.RowAddress(row);
    sum += bytes[0] + bytes[stride - 1];
    if (alpha != nullptr) {
      const BYTE* const mask = alpha + static_cast<std::size_t>(row) * width;
      sum += mask[0] + mask[width - 1];
    }
  }
  // Outside the picture: the answers for points that are not there.
  sum += image.GetPixelColor(-1, height, true).red + image.GetPixelIndex(width, -1);
  for (int i = 0; i < 256; ++i) sum += image.GetPaletteColor(static_cast<BYTE>(i)).red;
  sum += image.GetTransColor().red + static_cast<std::uint32_t>(image.GetTransIndex());
  // The engine's road for animations: decode again keeping every frame, then copy each frame
  // into the object that owns them.
  const std::int32_t frames = image.GetNumFrames();
  if (frames > 1) {
    image.SetRetrieveAllFrames(true);
    image.SetFrame(frames - 1);
    if (image.Decode(file, length, id)) {
      for (std::int32_t i = 0; i < image.GetNumFrames(); ++i) {
        const CDibImage* frame = image.GetFrame(i);
        if (frame == nullptr) continue;
        image.Copy(frame, true, true, true);
        sum += image.GetFrameDelay() + image.GetPixelIndex(0, 0);
      }
    }
  }
  volatile std::uint32_t sink = sum;
  (void)sink;
  return 0;
}
