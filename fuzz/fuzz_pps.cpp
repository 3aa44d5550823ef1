// The .pps reader on arbitrary bytes: the whole input as a picture file. No crash, no leak, no
// access outside the file or the pixel buffer; a picture that parses is read back in the layout
// its flags give. The image library's limits, which the reader obeys, are lowered, so headers that
// claim huge pictures reach the limit checks without the fuzzer allocating what they claim; day-log
// lines go to a folder that does not exist and are dropped.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/resources/pps_decoder.h"
#include "image/dib_image.h"
#include "platform/base/path.h"

namespace {

// A picture of up to 4 MiB in all: quick to make and read back, thousands of inputs a second.
void LowerLimits() {
  DibLimits limits;
  limits.maxPictureBytes = 1u << 20;
  limits.maxKeptFrameBytes = 1u << 22;
  limits.maxFrames = 256;
  DibSetLimits(limits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::ScopedProgramDir quiet("/nonexistent-qubo-fuzz/");
  static const bool lowered = (LowerLimits(), true);
  (void)lowered;
  if (size > (1u << 20)) return 0;
  std::vector<BYTE> file(data, data + size);  // exactly the input's size
  ImageRecord image;
  PpsDecoder decoder;
  if (decoder.Parse(file.data(), file.size(), &image) == 0) {
    if (image.pixels || image.palette || image.frameValues) __builtin_trap();  // refused: untouched
    return 0;
  }
  std::uint32_t sum = 0;
  const std::size_t frameBytes = std::size_t{image.width} * image.height * ImageBytesPerPixel(image);
  if (std::size_t{image.frameCount} * frameBytes > image.pixelBytes) __builtin_trap();
  for (std::size_t i = 0; i < image.pixelBytes; ++i) sum += image.pixels[i];
  if (image.flags & IMGF_OWN_PALETTE)
    for (int i = 0; i < 256 * 3; ++i) sum += image.palette[i];
  if (image.flags & IMGF_FRAME_VALUES)
    for (int i = 0; i < image.frameCount; ++i) sum += image.frameValues[i];
  if (image.flags & IMGF_GLOBAL_PALETTE) {
    sum += static_cast<std::uint32_t>(std::strlen(reinterpret_cast<const char*>(image.palette)));
    delete[] image.palette;  // the name block, which the loader would resolve
    image.palette = nullptr;
  }
  FreeImageRecord(&image);
  volatile std::uint32_t sink = sum;
  (void)sink;
  return 0;
}
