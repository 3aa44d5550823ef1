// A temporary folder for one test, removed with everything in it when the test ends. It can
// also stand in as the program folder, where logs and settings are written.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/path.h"

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder with a trailing '/'.
  const std::string& Path() const { return m_path; }
  std::string File(std::string_view name) const { return m_path + std::string(name); }
  void Write(std::string_view name, std::string_view bytes) const;
  // The file's bytes, or "" when it cannot be read.
  std::string Read(std::string_view name) const;

 private:
  std::string m_path;
};

// A file's bytes, or "" when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// A temporary folder that is also the program folder for the life of the object.
class TempProgramDir : public TempDir {
 public:
  TempProgramDir() : m_scope(Path()) {}

 private:
  platform::ScopedProgramDir m_scope;
};

}  // namespace testsupport
