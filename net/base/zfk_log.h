// The network log: a thread-safe daily log file, "<program folder><name><yyyymmdd>.log". Each
// line starts with the date and time; with flag 0x8 it ends in exactly one CR LF, with flag
// 0x80000 it is appended to the file (otherwise it goes nowhere). The application names it
// "Game", so it shares the engine's day log file; both append whole lines under one lock.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t ZFK_LOG_CRLF = 0x8;
inline constexpr std::uint32_t ZFK_LOG_FILE = 0x80000;
inline constexpr std::uint32_t ZFK_LOG_DEFAULT_FLAGS = 0x00080008;

// Sets the log name (when not null; cut to 255 bytes) and the flags (when not 0). Runs once at
// start-up; the defaults are "ZFKLog" and 0x00080008.
void ZfkLogInit(const char* name, std::uint32_t flags);
// Ends the log at exit; a line written afterwards still goes to the same file.
void ZfkLogShutdown();
// Writes one printf-style line; a message longer than 4095 bytes is cut.
void ZfkLogWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));
