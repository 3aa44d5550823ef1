// The image decoders (BMP, ICO, GIF, PNG, TGA, WBMP, JPEG, TIFF, JPEG-2000) on arbitrary file
// bytes, decoded from memory: the first byte chooses the format id, the rest is the file. No
// crash, no leak, no access out of bounds; pictures larger than the fuzzer should spend memory
// on are asked for their size first and skipped.
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/dib_image.h"

namespace {

constexpr std::uint64_t kMaxPixels = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (64u << 20)) return 0;
  // The format id as it stands (0 detects; ids without a decoder fail at once), so a seed keeps
  // its meaning when more decoders join.
  const DWORD id = data[0];
  std::vector<BYTE> file(data + 1, data + size);
  const DWORD length = static_cast<DWORD>(file.size());

  // A GIF whose screen says 0 x 0 takes its size from the first frame, which the size-only
  // answer does not tell: such files are left to the unit tests.
  if (file.size() >= 10 && std::memcmp(file.data(), "GIF8", 4) == 0 && file[6] == 0 && file[7] == 0 &&
      file[8] == 0 && file[9] == 0) {
    return 0;
  }
  CDibImage probe;
  probe.SetStopFlag(-1);
  if (probe.Decode(file.data(), length, id) &&
      static_cast<std::uint64_t>(probe.GetWidth()) * probe.GetHeight() > kMaxPixels) {
    return 0;
  }

  CDibImage image;
  if (!image.Decode(file.data(), length, id)) {
    if (image.IsValid()) __builtin_trap();  // a failed decode into an empty picture leaves it empty
    return 0;
  }
  // Read back everything the engine's loader reads.
  std::uint32_t sum = 0;
  const int width = static_cast<int>(image.GetWidth()), height = static_cast<int>(image.GetHeight());
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      const DibColor c = image.GetPixelColor(x, row, true);
      sum += c.blue + c.green + c.red + c.alpha + image.GetPixelIndex(x, row) + image.AlphaGet(x, row);
    }
  }
  for (int i = 0; i < 256; ++i) sum += image.GetPaletteColor(static_cast<BYTE>(i)).red;
  sum += image.GetTransColor().red + static_cast<std::uint32_t>(image.GetTransIndex());
  // The engine's road for animations: decode again keeping every frame, then copy each frame
  // into the object that owns them.
  const std::int32_t frames = image.GetNumFrames();
  if (frames > 1 && static_cast<std::uint64_t>(frames) * width * height <= kMaxPixels) {
    image.SetRetrieveAllFrames(true);
    image.SetFrame(frames - 1);
    if (image.Decode(file.data(), length, id)) {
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
