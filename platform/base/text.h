// Text encodings at the edges of the program. Text is UTF-8 inside; the game server's and the
// hall's records and every fixed-size text field are GBK (code page 936), NUL-terminated within
// the field. Conversions never split a character: a cut happens at a character boundary, a byte
// that is not valid in the source encoding becomes '?', and an unfinished character at the end
// is dropped.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

bool IsValidUtf8(std::string_view text);

std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// The longest prefix of `utf8` of at most `maxBytes` bytes that ends on a character boundary.
size_t Utf8PrefixLength(std::string_view utf8, size_t maxBytes);
// The same for GBK text: a lead byte (0x81-0xFE) and the byte after it stay together.
size_t GbkPrefixLength(std::string_view gbk, size_t maxBytes);

// Writes `utf8` as GBK into a fixed field of `size` bytes, NUL-terminated and cut at a character
// boundary; the rest of the field is zeroed. Returns false when the text had to be cut.
bool WriteGbkField(std::string_view utf8, char* field, size_t size);
// Reads a GBK field of `size` bytes up to its first NUL (or its end) as UTF-8.
std::string ReadGbkField(const char* field, size_t size);

// The text of a file the program reads: UTF-8 (a byte-order mark is dropped), or GBK when the
// bytes are not valid UTF-8.
std::string DecodeTextFile(std::string_view bytes);

// printf-style formatting into at most maxBytes - 1 bytes: a longer result is cut at a UTF-8
// character boundary, never overflowing anything.
std::string FormatV(size_t maxBytes, const char* format, va_list args);

// The text without the line ends (CR and LF) at its end.
std::string_view StripLineEnd(std::string_view text);

}  // namespace platform
