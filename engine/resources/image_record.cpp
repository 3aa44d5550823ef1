#include "engine/resources/image_record.h"

#include <new>

ImageFrameRef GetImageFrameRef(const ImageRecord& image, UINT frame) {
  const UINT count = image.frameCount ? image.frameCount : 1;
  ImageFrameRef ref;
  ref.id = image.id;
  ref.x = 0;
  ref.y = static_cast<int>((frame % count) * image.height);
  ref.width = image.width;
  ref.height = image.height;
  ref.pixels = image.pixels;
  return ref;
}

const BYTE* GetImageFramePixels(const ImageRecord& image, UINT frame) {
  if (!image.pixels) return nullptr;
  const UINT count = image.frameCount ? image.frameCount : 1;
  const std::size_t frameBytes = std::size_t{image.width} * image.height * ImageBytesPerPixel(image);
  const std::size_t offset = std::size_t{frame % count} * frameBytes;
  if (offset + frameBytes > image.pixelBytes) return nullptr;
  return image.pixels + offset;
}

BYTE* AllocImageBytes(std::size_t size) {
  if (size == 0) return nullptr;
  return new (std::nothrow) BYTE[size]();
}

UINT* AllocImageFrameValues(std::size_t count) {
  if (count == 0) return nullptr;
  return new (std::nothrow) UINT[count]();
}

void FreeImageRecord(ImageRecord* image) {
  if (!image) return;
  // Each buffer is freed by what the record holds, not only by its flag: a record whose flag was
  // cleared after the buffer was made must not leak it. The palette is the exception, as a global
  // palette's colours are borrowed and carry no flag of their own.
  delete[] image->frameValues;
  if (image->flags & IMGF_OWN_PALETTE) delete[] image->palette;
  delete[] image->pixels;
  *image = ImageRecord{};
}
