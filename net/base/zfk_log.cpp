#include "net/base/zfk_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/path.h"
#include "platform/base/text.h"

namespace {

constexpr size_t kMessageBytes = 4096;
constexpr size_t kNameBytes = 256;

std::mutex g_logMutex;
std::string g_name = "ZFKLog";
std::uint32_t g_flags = ZFK_LOG_DEFAULT_FLAGS;

}  // namespace

void ZfkLogInit(const char* name, std::uint32_t flags) {
  std::lock_guard lock(g_logMutex);
  if (name) {
    const std::string_view n(name);
    g_name.assign(n.substr(0, platform::Utf8PrefixLength(n, kNameBytes - 1)));
  }
  if (flags != 0) g_flags = flags;
}

// The lock lives as long as the process, so there is nothing to free: a line that a late thread
// writes after shutdown still reaches the same file instead of touching a freed lock.
void ZfkLogShutdown() {}

void ZfkLogWrite(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = platform::FormatV(kMessageBytes, format, args);
  va_end(args);

  std::lock_guard lock(g_logMutex);
  SYSTEMTIME t;
  GetLocalTime(&t);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d  %02d:%02d:%02d  ", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  std::string line = stamp;
  if (g_flags & ZFK_LOG_CRLF) {
    line += platform::StripLineEnd(message);
    line += "\r\n";
  } else {
    line += message;
  }
  if (g_flags & ZFK_LOG_FILE) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", t.wYear, t.wMonth, t.wDay);
    platform::AppendToFile(platform::ProgramDir() + g_name + date + ".log", line);
  }
}
