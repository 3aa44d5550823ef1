/*
 * Writes the engine's dated log lines and words the last system error for a message box. Each
 * GameLog call takes the local time once, so the file name and the stamp agree even around
 * midnight.
 */
#include "engine/base/day_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/path.h"
#include "platform/base/text.h"
#include "platform/window/window.h"

void GameLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = platform::FormatV(1024, format, args);
  va_end(args);

  SYSTEMTIME t;
  GetLocalTime(&t);
  char name[32];
  std::snprintf(name, sizeof name, "Game%d%02d%02d.log", t.wYear, t.wMonth, t.wDay);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d     %02d:%02d:%02d      ", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  std::string line = stamp;
  // The message's own line end is taken off, so that callers may pass one without doubling it.
  line += platform::StripLineEnd(message);
  line += "\r\n";
  platform::AppendToFile(platform::ProgramDir() + name, line);
}

std::string LastErrorText(const char* context) {
  // Saved first, because building the string may itself change errno.
  const int err = errno;
  std::string text = context ? context : "";
  text += " 由于以下错误而失败: ";
  text += std::strerror(err);
  return text;
}

void ShowLastError(const char* context) {
  const std::string text = LastErrorText(context);
  MessageBox(nullptr, text.c_str(), "错误", MB_OK | MB_ICONERROR);
}
