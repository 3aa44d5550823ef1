// The Exif reader on arbitrary bytes: the whole input as a JPEG file through the marker walker
// (Exif, comments, frame header and the image data after the scan start), and the same bytes as
// one APP1 payload. No crash, no read outside the input, no unbounded walk of directories.
#include <cstdint>
#include <vector>

#include "image/dib_jpg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  // Copies of exactly the input's size, so that any read beyond it is seen.
  std::vector<BYTE> file(data, data + size);
  std::uint32_t sum = 0;
  {
    CDibMemFile stream(file.data(), static_cast<DWORD>(file.size()));
    CDibExifReader reader;
    reader.ReadSections(&stream, 3);
    const DibExifInfo& info = *reader.Info();
    for (DWORD i = 0; i < info.thumbnailSize; ++i) sum += info.thumbnailPointer[i];
    for (const char* p = info.comments; *p != 0; ++p) sum += static_cast<std::uint8_t>(*p);
    sum += static_cast<std::uint32_t>(info.width + info.height + info.orientation);
  }
  {
    std::vector<BYTE> block(data, data + size);
    CDibExifReader reader;
    reader.ProcessExif(block.data(), static_cast<DWORD>(block.size()));
    const DibExifInfo& info = *reader.Info();
    for (DWORD i = 0; i < info.thumbnailSize; ++i) sum += info.thumbnailPointer[i];
    for (const char* p = info.cameraMake; *p != 0; ++p) sum += static_cast<std::uint8_t>(*p);
  }
  volatile std::uint32_t sink = sum;
  (void)sink;
  return 0;
}
