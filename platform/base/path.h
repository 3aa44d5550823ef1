// Paths and files. Paths inside the program use '/'; a path written with backslashes is turned
// round by ToSlashes. Relative paths are resolved against the program's folder, never the
// working directory, and a name that does not exist as written is looked up case-insensitively
// in its folder, as the data files name their files in any case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder of the running program, with a trailing '/'.
std::string ProgramDir();

// Makes ProgramDir answer `dir` for the life of the guard (tests point it at a temporary folder).
class ScopedProgramDir {
 public:
  explicit ScopedProgramDir(std::string dir);
  ~ScopedProgramDir();
  ScopedProgramDir(const ScopedProgramDir&) = delete;
  ScopedProgramDir& operator=(const ScopedProgramDir&) = delete;

 private:
  std::optional<std::string> m_previous;
};

std::string ToSlashes(std::string_view path);

// Backslashes become '/', a relative path is put under ProgramDir, and every component that does
// not exist as written is matched case-insensitively. A path with no match is returned with the
// components that did match, so a new file can still be created under it.
std::string ResolvePath(std::string_view path);

struct PathParts {
  std::string dir;   // with its trailing separator, or empty
  std::string name;  // without extension
  std::string ext;   // with its dot, or empty
};
// Splits at the last '/' or '\\' and at the last '.' of the file name.
PathParts SplitPathParts(std::string_view path);

// These resolve the path first.
bool IsFile(std::string_view path);
bool IsDirectory(std::string_view path);
bool PathExists(std::string_view path);
// The read-only attribute of a file: its owner may not write it.
bool IsReadOnlyFile(std::string_view path);
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> ListDirectory(std::string_view dir);

// The file's bytes, at most maxBytes of them from its start (the rest is never read, so a file
// that is huge or never ends costs no more than the cap).
std::optional<std::string> ReadFileBytes(std::string_view path,
                                         std::size_t maxBytes = static_cast<std::size_t>(-1));
// Writes a whole file through a temporary file and a rename, so a failed write never leaves a
// half-written file behind.
bool WriteFileAtomic(std::string_view path, std::string_view data);
// Appends the bytes in one write under one process-wide lock: lines that several threads append
// to the same file never interleave.
bool AppendToFile(std::string_view path, std::string_view data);
bool RemoveFile(std::string_view path);

}  // namespace platform
