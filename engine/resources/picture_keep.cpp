#include "engine/resources/picture_keep.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

#include "engine/resources/resource_manager.h"
#include "platform/base/path.h"

namespace {

// An own palette always holds 256 entries of three bytes, so that any index reads inside it.
constexpr std::size_t kOwnPaletteBytes = 256 * 3;

}  // namespace

bool CopyImageRecord(const ImageRecord& from, ImageRecord* to) {
  if (!to) return false;
  FreeImageRecord(to);
  std::unique_ptr<BYTE[]> pixels, palette;
  std::unique_ptr<UINT[]> frameValues;
  if (from.pixels && from.pixelBytes) {
    pixels.reset(new (std::nothrow) BYTE[from.pixelBytes]);
    if (!pixels) return false;
    std::memcpy(pixels.get(), from.pixels, from.pixelBytes);
  }
  const bool ownPalette = (from.flags & IMGF_OWN_PALETTE) && from.palette;
  if (ownPalette) {
    palette.reset(new (std::nothrow) BYTE[kOwnPaletteBytes]);
    if (!palette) return false;
    std::memcpy(palette.get(), from.palette, kOwnPaletteBytes);
  }
  // The frame values are one per frame wherever they are made.
  if (from.frameValues && from.frameCount) {
    frameValues.reset(new (std::nothrow) UINT[from.frameCount]);
    if (!frameValues) return false;
    std::memcpy(frameValues.get(), from.frameValues, sizeof(UINT) * from.frameCount);
  }
  *to = from;
  to->pixels = pixels.release();
  to->frameValues = frameValues.release();
  if (ownPalette) to->palette = palette.release();
  return true;
}

void PictureKeep::ImageFree::operator()(ImageRecord* image) const {
  FreeImageRecord(image);
  delete image;
}

PictureKeep::PictureKeep() { ResourceManager::Instance().SetPictureKeep(this); }

PictureKeep::~PictureKeep() { ResourceManager::ForgetPictureKeep(this); }

bool PictureKeep::Identify(const std::string& path, FileIdentity* identity) {
  *identity = FileIdentity{};
  struct stat st;
  if (::stat(platform::ResolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  identity->valid = true;
  identity->device = static_cast<std::uint64_t>(st.st_dev);
  identity->file = static_cast<std::uint64_t>(st.st_ino);
  identity->size = static_cast<std::uint64_t>(st.st_size);
  identity->modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  identity->modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return true;
}

PictureKeep::Key PictureKeep::KeyOf(const ResourceRecord& record, UINT lengthAsked,
                                    const FileIdentity& seen) {
  // A length of 0 asks for the rest of the file, which the first read stores back in the record:
  // both ask for the same bytes of the same file.
  const std::uint64_t rest = seen.size > record.offset ? seen.size - record.offset : 0;
  const std::uint64_t length = lengthAsked ? lengthAsked : rest;
  return Key{record.path, record.offset, length, record.extType};
}

UINT PictureKeep::Restore(ResourceRecord& record, ImageRecord* image, FileIdentity* seen) {
  if (!Identify(record.path, seen)) return 0;
  const auto found = m_kept.find(KeyOf(record, record.length, *seen));
  if (found == m_kept.end() || !(found->second.identity == *seen)) return 0;
  if (!CopyImageRecord(*found->second.image, image)) return 0;
  if (record.length == 0) record.length = found->second.length;
  ++m_hits;
  return found->second.loaded;
}

void PictureKeep::Keep(const ResourceRecord& record, UINT lengthAsked, const FileIdentity& seen,
                       const ImageRecord& image, UINT loaded) {
  // A global palette's colours belong to the manager's palette table, which the last release
  // empties: such a picture is decoded again each time.
  if (!loaded || !seen.valid || !image.pixels || (image.flags & IMGF_GLOBAL_PALETTE)) return;
  std::unique_ptr<ImageRecord, ImageFree> copy(new (std::nothrow) ImageRecord);
  if (!copy || !CopyImageRecord(image, copy.get())) return;
  Kept& kept = m_kept[KeyOf(record, lengthAsked, seen)];
  kept.identity = seen;
  kept.image = std::move(copy);
  kept.loaded = loaded;
  kept.length = record.length;
}
