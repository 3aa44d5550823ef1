// A keep-alive for decoded pictures, for processes that make and tear down whole games many times
// over the same files (fuzzing, benchmarks). While one is held, the resource manager keeps a copy of
// every picture it decodes from a file, and a later load of the same file takes a copy of it in
// place of decoding again, as long as the file on disk is still the same one, unchanged (device,
// file number, size and modification time, looked up at every load). The records still own their
// pictures: load steps, releases and the last release work as without it. The client holds none.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/resources/image_record.h"
#include "platform/base/types.h"

struct ResourceRecord;

class PictureKeep {
 public:
  // Hands itself to the manager; only one is held at a time (a second replaces the first).
  PictureKeep();
  // Takes itself back from the manager and frees every kept picture.
  ~PictureKeep();
  PictureKeep(const PictureKeep&) = delete;
  PictureKeep& operator=(const PictureKeep&) = delete;

  // What is known of a file on disk; invalid when it could not be looked at.
  struct FileIdentity {
    bool valid = false;
    std::uint64_t device = 0, file = 0, size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
  };

  // Fills image with a copy of the picture kept for the record's file, with the result its decode
  // gave, and sets the record's length as the decode did; 0 when none is kept or the file is not
  // the one it was decoded from. *seen gets the file as it is now, for Keep after a decode.
  UINT Restore(ResourceRecord& record, ImageRecord* image, FileIdentity* seen);
  // Keeps a copy of a picture just decoded for the record (before its load step) from the file as
  // Restore saw it, with the result of the decode and the record's length before the load (part
  // of the key: the same bytes asked for). A picture without pixels, with a borrowed global
  // palette or from a file that could not be looked at is not kept.
  void Keep(const ResourceRecord& record, UINT lengthAsked, const FileIdentity& seen,
            const ImageRecord& image, UINT loaded);

  std::size_t Count() const { return m_kept.size(); }
  // Loads answered from a kept picture, for tests and figures.
  std::size_t Hits() const { return m_hits; }

 private:
  struct ImageFree {
    void operator()(ImageRecord* image) const;
  };
  struct Kept {
    FileIdentity identity;
    std::unique_ptr<ImageRecord, ImageFree> image;
    UINT loaded = 0;
    UINT length = 0;  // the record's length after the decode, for a record that asked for the rest
  };
  // The record's path, its offset, the length of the bytes asked for and its extension type.
  using Key = std::tuple<std::string, UINT, std::uint64_t, UINT>;

  static bool Identify(const std::string& path, FileIdentity* identity);
  static Key KeyOf(const ResourceRecord& record, UINT lengthAsked, const FileIdentity& seen);

  std::map<Key, Kept> m_kept;
  std::size_t m_hits = 0;
};

// A deep copy of from's buffers into to (emptied first); false when memory ran out (to is then
// empty). A borrowed global palette is borrowed again.
bool CopyImageRecord(const ImageRecord& from, ImageRecord* to);
