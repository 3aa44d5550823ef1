/*
 * Small helpers for powers of two, memory and text copies, path pieces, version flags, random ids
 * and chat text. They keep no state between calls and work on buffers the caller owns.
 * GetWindowsVersion queries the system and lets WindowsVersionFlags classify the answer;
 * FillRandomIdIfEmpty draws bytes through FillRandomBytes and spells them with BytesToHex.
 * SplitFieldList cuts up its input text and returns pointers into it, so that text must outlive
 * the fields.
 */
#include "net/base/zfk_util.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/path.h"

std::int32_t IntPow2(int n) {
  if (n >= 32) return 0;  // every bit doubled out of the word
  std::uint32_t v = 1;    // doubling in unsigned arithmetic: 2^31 and beyond wrap, never overflow
  for (int i = 0; i < n; ++i) v <<= 1;
  // n = 31 gives the bits 0x80000000, which come back here as a negative number; DwordPow2 returns
  // the same bits as 2147483648.
  return static_cast<std::int32_t>(v);
}

std::uint32_t DwordPow2(int n) {
  if (n >= 32) return 0;
  std::uint32_t v = 1;
  for (int i = 0; i < n; ++i) v <<= 1;
  return v;
}

int ZeroDwords(void* words, std::size_t n) {
  if (words && n) std::memset(words, 0, n * sizeof(std::uint32_t));
  return 0;
}

void CopyText(char* destination, const char* source, int n) {
  if (!destination || !source) return;
  if (n == -1) {
    std::strcpy(destination, source);
  } else if (n > 0) {
    std::strncpy(destination, source, static_cast<std::size_t>(n));
  }
}

std::string SplitPath(std::string_view path, int mode) {
  std::string_view drive;
  if (path.size() >= 2 && path[1] == ':') {
    // The drive comes off first, so the split below sees only the rest. For "C:\a\b.txt", drive
    // plus extension gives "C:.txt".
    drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  const platform::PathParts parts = platform::SplitPathParts(path);
  std::string out;
  if (mode & SPLIT_DRIVE) out += drive;
  if (mode & SPLIT_DIR) out += parts.dir;
  if (mode & SPLIT_NAME) out += parts.name;
  if (mode & SPLIT_EXT) out += parts.ext;
  return out;
}

int FileExists(std::string_view path, int wantDirectory) {
  if (path.empty()) return 0;
  return (wantDirectory ? platform::IsDirectory(path) : platform::IsFile(path)) ? 1 : 0;
}

int GetModuleDir(std::string& output) {
  output = platform::ProgramDir();
  return 1;
}

void BytesToHex(const void* bytes, std::size_t n, std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  auto p = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; p && i < n; ++i) {
    text += kDigits[p[i] >> 4];
    text += kDigits[p[i] & 0xF];
  }
}

std::uint32_t WindowsVersionFlags(const platform::OsVersionInfo& v) {
  std::uint32_t flags = 0;
  switch (v.platformId) {
    case 0:
      return 0x1;
    case 1:
      // True for 4.0 and for majors below 4, so 4.10 gets only 0x4 and 4.90 only 0x8.
      if (v.major < 5 && !(v.major == 4 && v.minor != 0)) flags |= 0x2;
      if (v.minor == 10) flags |= 0x4;
      if (v.minor == 90) flags |= 0x8;
      return flags;
    case 2:
      break;
    default:
      return 0;
  }
  if (v.major < 5) {
    flags |= 0x10;
  } else if (v.major == 5) {
    if (v.minor == 0) flags |= 0x20;
    if (v.minor == 1) flags |= 0x40;
  } else if (v.major == 6) {
    if (v.minor == 0) flags |= 0x80;
    if (v.minor == 1) flags |= 0x100;
  } else {
    flags |= 0x10000000;
  }
  // Version 6.1 with product type 1 gives 0x100 + 0x20000 = 0x20100. The registry name counts only
  // when the product type is absent.
  if (v.hasProductType) {
    if (v.productType == 1) flags |= 0x20000;
    if (v.productType == 2) flags |= 0x80000;
    if (v.productType == 3) flags |= 0x40000;
  } else if (v.registryProductType) {
    if (strcasecmp(v.registryProductType, "WINNT") == 0) flags |= 0x10000;
    if (strcasecmp(v.registryProductType, "SERVERNT") == 0) flags |= 0x40000;
  }
  return flags;
}

int GetWindowsVersion(std::uint32_t& flags) {
  flags = WindowsVersionFlags(platform::QueryOsVersion());
  return flags != 0 ? 1 : 0;
}

int FillRandomBytes(void* buffer, std::size_t n) {
  auto p = static_cast<std::uint8_t*>(buffer);
  if (!p) return 0;
  while (n > 0) {
    std::uint8_t id[16];
    if (UuidCreate(id) == RPC_S_UUID_NO_ADDRESS) return 0;
    // n = 20 takes 16 bytes from the first identifier and 4 from the second.
    const std::size_t take = n < 16 ? n : 16;
    std::memcpy(p, id, take);
    p += take;
    n -= take;
  }
  return 1;
}

int FillRandomIdIfEmpty(char* text, std::size_t capacity) {
  if (!text || text[0] != '\0' || capacity < 31) return 0;
  std::uint8_t bytes[32];
  if (!FillRandomBytes(bytes, sizeof bytes)) return 0;
  std::string hex;
  BytesToHex(bytes, sizeof bytes, hex);
  // The first 15 of the 32 bytes give these 30 digits; the NUL makes 31, the least capacity
  // accepted above.
  std::memcpy(text, hex.data(), 30);
  text[30] = '\0';
  return 1;
}

int SplitFieldList(char* text, char** fields, int max, char** rest) {
  if (rest) *rest = nullptr;
  if (!text || !fields || max <= 0) return 0;
  int count = 0;
  char* start = text;
  for (;;) {
    fields[count++] = start;
    char* bar = std::strchr(start, '|');
    if (!bar) break;
    *bar = '\0';
    // With max = 2, "a|b|c" gives the fields a and b with rest at c, while "a|b|" leaves rest
    // null.
    if (count == max) {
      if (rest && bar[1] != '\0') *rest = bar + 1;  // only when text follows the bar
      break;
    }
    start = bar + 1;
  }
  return count;
}

std::string ChatMarkupText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // In UTF-8 the byte '<' never occurs inside a longer character, so looking at single bytes is
  // enough.
  for (const char c : text) {
    if (c == '<')
      out += "＜";
    else
      out += c;
  }
  return out;
}
