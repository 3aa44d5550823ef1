// A memory stream that records every read and seek, for the dispatcher tests.
#pragma once

#include <cstdint>
#include <vector>

#include "image/dib_file.h"

namespace imagetest {

class RecordingFile : public CDibMemFile {
 public:
  RecordingFile(BYTE* buffer, DWORD size) : CDibMemFile(buffer, size) {}
  DWORD Read(void* buffer, DWORD size, DWORD count) override {
    ++reads;
    return CDibMemFile::Read(buffer, size, count);
  }
  std::int32_t GetC() override {
    ++reads;
    return CDibMemFile::GetC();
  }
  bool Seek(std::int32_t offset, std::int32_t origin) override {
    const bool ok = CDibMemFile::Seek(offset, origin);
    if (origin == 0) seeksToStart.push_back(offset);
    return ok;
  }
  int reads = 0;
  std::vector<std::int32_t> seeksToStart;  // offsets of every seek from the start
};

}  // namespace imagetest
