/*
 * Turns the program's paths into real ones and does the file work on them. ResolvePath is the
 * centre: the file functions pass their argument through it, and it takes the folder for relative
 * paths from ProgramDir. That folder is the executable's own unless a ScopedProgramDir overrides
 * it; g_dirMutex guards the override. Whole-file writes and appends share WriteAll, but only
 * appends take a lock, as each whole-file write works on its own temporary file.
 */
#include "platform/base/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

namespace platform {
namespace {

std::mutex g_dirMutex;
std::optional<std::string> g_programDirOverride;
std::mutex g_appendMutex;

std::string ExecutableDir() {
  std::string buf(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  // readlink adds no terminator and returns the length, so the buffer is cut to it before the
  // search for the last slash.
  buf.resize(static_cast<size_t>(n));
  const size_t slash = buf.rfind('/');
  return slash == std::string::npos ? std::string("./") : buf.substr(0, slash + 1);
}

bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Finds `name` in `dir` ignoring ASCII case; empty when there is none.
std::string FindNoCase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (struct dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// write may take fewer bytes than asked, so the loop drops what was taken and goes on with the
// rest; a call interrupted by a signal is repeated.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string ProgramDir() {
  std::lock_guard lock(g_dirMutex);
  // The override is tested first, so the executable's folder is looked up only when first needed,
  // and is then kept for the life of the process.
  if (g_programDirOverride) return *g_programDirOverride;
  static const std::string dir = ExecutableDir();
  return dir;
}

ScopedProgramDir::ScopedProgramDir(std::string dir) {
  // ResolvePath joins folder and name without adding a separator, so the slash must be there
  // already.
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::lock_guard lock(g_dirMutex);
  m_previous = g_programDirOverride;
  g_programDirOverride = std::move(dir);
}

// Each guard puts back the value it found, so nested guards must end in the reverse order of their
// creation.
ScopedProgramDir::~ScopedProgramDir() {
  std::lock_guard lock(g_dirMutex);
  g_programDirOverride = m_previous;
}

std::string ToSlashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string ResolvePath(std::string_view path) {
  std::string p = ToSlashes(path);
  if (p.empty() || p[0] != '/') p = ProgramDir() + p;
  // A path that exists as written is returned at once, which saves the folder scans below and
  // prefers the exact spelling over another that differs in case.
  if (Exists(p)) return p;

  // Walk the components, keeping each that exists and matching the others without case.
  std::string out = "/";
  // With "/data/ui/main.txt" on disk, "/data/UI/Main.TXT" makes out grow from "/" to "/data/",
  // "/data/ui/" and "/data/ui/main.txt". Position 1 skips the leading slash, which out already
  // holds.
  size_t pos = 1;
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    const std::string part = p.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;
    std::string candidate = out + part;
    // A component without a match stays as written; the scans below it then find no folder to
    // open, so the rest stays as written too.
    if (!Exists(candidate) && part != "." && part != "..") {
      const std::string match = FindNoCase(out, part);
      if (!match.empty()) candidate = out + match;
    }
    out = candidate;
    if (next < p.size()) out += '/';
  }
  if (!p.empty() && p.back() == '/' && out.back() != '/') out += '/';
  return out;
}

PathParts SplitPathParts(std::string_view path) {
  PathParts parts;
  const size_t slash = path.find_last_of("/\\");
  std::string_view file = path;
  if (slash != std::string_view::npos) {
    parts.dir = std::string(path.substr(0, slash + 1));
    file = path.substr(slash + 1);
  }
  // The dot is searched for in the file part only, so one in a folder name does not count: "a.b/c"
  // has the name "c" and no extension. "x.tar.gz" splits into "x.tar" and ".gz".
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) {
    parts.name = std::string(file);
  } else {
    parts.name = std::string(file.substr(0, dot));
    parts.ext = std::string(file.substr(dot));
  }
  return parts;
}

bool IsFile(std::string_view path) {
  struct stat st;
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsReadOnlyFile(std::string_view path) {
  struct stat st;
  // Looks at the owner's write bit alone, not at whether this process could write the file; a
  // missing file answers false.
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool IsDirectory(std::string_view path) {
  struct stat st;
  return ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(std::string_view path) { return Exists(ResolvePath(path)); }

std::vector<std::string> ListDirectory(std::string_view dir) {
  std::vector<std::string> names;
  DIR* d = opendir(ResolvePath(dir).c_str());
  if (!d) return names;
  while (struct dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  closedir(d);
  // readdir gives no particular order. The sort compares bytes, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

// An empty file gives an empty string, while a failed open or read gives nullopt, even if some
// bytes had already arrived.
std::optional<std::string> ReadFileBytes(std::string_view path, size_t maxBytes) {
  const int fd = ::open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buf[65536];
  while (data.size() < maxBytes) {
    // The last request shrinks to what the cap leaves: with maxBytes 100000, a full first read of
    // 65536 bytes is followed by a request for at most 34464.
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, maxBytes - data.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

bool WriteFileAtomic(std::string_view path, std::string_view data) {
  const std::string target = ResolvePath(path);
  // A name of its own for every write, so two writers of one file never share a temporary file.
  static std::atomic<unsigned> counter{0};
  // The temporary file lies beside the target because rename cannot cross file systems.
  const std::string temp =
      target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The data is flushed to disk before the rename, so that a crash does not leave the target's
  // name on contents that were never stored.
  const bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  // close stands first so that the descriptor is released whatever happened before; the rename is
  // reached only when the write, the flush and the close all succeeded.
  if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool AppendToFile(std::string_view path, std::string_view data) {
  const std::string target = ResolvePath(path);
  std::lock_guard lock(g_appendMutex);
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, data);
  // close comes before ok for the same reason: the other order would skip it after a failed write.
  return ::close(fd) == 0 && ok;
}

bool RemoveFile(std::string_view path) { return ::unlink(ResolvePath(path).c_str()) == 0; }

}  // namespace platform
