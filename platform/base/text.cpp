/*
 * Converts text between UTF-8 and GBK through iconv, and checks, cuts and formats it. Both
 * conversions run through one Converter loop, each with its own function for passing over a bad
 * sequence. The field functions build on these: writing converts first and then cuts the GBK
 * bytes, since the field's size counts those, and reading stops at the first NUL before it
 * converts. DecodeTextFile tries UTF-8 first and takes GBK only when that check fails.
 */
#include "platform/base/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// One converter per thread and direction: an iconv handle keeps state and is not shareable.
class Converter {
 public:
  // iconv_open answers -1 when it has no such converter; Run then returns an empty string and the
  // destructor closes nothing.
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // `skipInvalid` tells how many bytes to pass over at an invalid sequence.
  std::string Run(std::string_view in, size_t (*skipInvalid)(std::string_view)) {
    std::string out;
    if (m_cd == reinterpret_cast<iconv_t>(-1)) return out;
    // Puts the handle back into its initial state, as the call before may have stopped at a bad or
    // unfinished sequence.
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() * 2);
    char buf[1024];
    while (!in.empty()) {
      char* src = const_cast<char*>(in.data());
      size_t srcLeft = in.size();
      char* dst = buf;
      size_t dstLeft = sizeof buf;
      const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
      // Saved before append, which may allocate and change errno.
      const int err = errno;
      out.append(buf, static_cast<size_t>(dst - buf));
      // iconv has moved src past what it converted, so only the rest stays for the next round;
      // after E2BIG that round starts with an empty buffer.
      in.remove_prefix(in.size() - srcLeft);
      if (r != static_cast<size_t>(-1)) break;
      if (err == E2BIG) continue;
      if (err == EINVAL) break;  // unfinished character at the end: dropped
      out += '?';                // EILSEQ or anything else: skip the bad sequence
      in.remove_prefix(std::min(in.size(), skipInvalid(in)));
    }
    return out;
  }

 private:
  iconv_t m_cd;
};

// Only one byte is passed over, so a bad lead byte costs one '?' and the byte after it is tried
// afresh.
size_t SkipGbk(std::string_view in) { return 1; }

size_t SkipUtf8(std::string_view in) {
  // Pass over one whole (possibly unmappable) UTF-8 character.
  const size_t n = Utf8PrefixLength(in, 4);
  size_t len = 1;
  while (len < n && (static_cast<unsigned char>(in[len]) & 0xC0) == 0x80) ++len;
  return len;
}

// 0xC0 and 0xC1 could begin only overlong forms and 0xF5 upwards lies past U+10FFFF, so these give
// 0, as stray continuation bytes do.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t len = Utf8SequenceLength(c);
    if (len == 0 || i + len > text.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    const auto c1 = static_cast<unsigned char>(len > 1 ? text[i + 1] : 0);
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
        (c == 0xF4 && c1 > 0x8F)) {
      return false;
    }
    i += len;
  }
  return true;
}

std::string GbkToUtf8(std::string_view gbk) {
  thread_local Converter conv("UTF-8", "GBK");
  return conv.Run(gbk, SkipGbk);
}

std::string Utf8ToGbk(std::string_view utf8) {
  thread_local Converter conv("GBK", "UTF-8");
  return conv.Run(utf8, SkipUtf8);
}

size_t Utf8PrefixLength(std::string_view utf8, size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8.size();
  // utf8[n] is the first byte left out. With two 3-byte characters and maxBytes 4, byte 4 is a
  // continuation and byte 3 a lead, so the result is 3.
  size_t n = maxBytes;
  // Step back over continuation bytes to the start of the character that would be split.
  while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  return n;
}

size_t GbkPrefixLength(std::string_view gbk, size_t maxBytes) {
  size_t i = 0;
  while (i < gbk.size()) {
    const auto c = static_cast<unsigned char>(gbk[i]);
    // A lead byte with nothing after it counts as one byte. With maxBytes 3, two double-byte
    // characters keep 2 bytes, as 2 + 2 would pass the limit.
    const size_t len = (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
    if (i + len > maxBytes) break;
    i += len;
  }
  return i;
}

bool WriteGbkField(std::string_view utf8, char* field, size_t size) {
  if (!field || size == 0) return utf8.empty();
  const std::string gbk = Utf8ToGbk(utf8);
  const size_t n = GbkPrefixLength(gbk, size - 1);
  std::memcpy(field, gbk.data(), n);
  std::memset(field + n, 0, size - n);
  return n == gbk.size();
}

std::string ReadGbkField(const char* field, size_t size) {
  if (!field) return {};
  const void* nul = std::memchr(field, 0, size);
  const size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size;
  return GbkToUtf8(std::string_view(field, len));
}

std::string DecodeTextFile(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return GbkToUtf8(bytes);
}

std::string FormatV(size_t maxBytes, const char* format, va_list args) {
  if (!format || maxBytes == 0) return {};
  va_list again;
  // vsnprintf uses args up, so the second pass needs a copy taken before the first.
  va_copy(again, args);
  std::vector<char> buf(maxBytes);
  const int n = std::vsnprintf(buf.data(), maxBytes, format, args);
  std::string out;
  if (n >= 0 && static_cast<size_t>(n) < maxBytes) {
    out.assign(buf.data(), static_cast<size_t>(n));
  } else if (n >= 0) {
    // Too long: format it whole once more and cut where no character is split.
    std::vector<char> full(static_cast<size_t>(n) + 1);
    std::vsnprintf(full.data(), full.size(), format, again);
    const std::string_view text(full.data(), static_cast<size_t>(n));
    out.assign(text.substr(0, Utf8PrefixLength(text, maxBytes - 1)));
  }
  va_end(again);
  return out;
}

std::string_view StripLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

}  // namespace platform
