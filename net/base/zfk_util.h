// Small free functions of the base library that the socket library, the table rules, the
// widgets and the application share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/system.h"
#include "platform/base/types.h"

// 2 to the power n by doubling; 1 for n below 1.
std::int32_t IntPow2(int n);
std::uint32_t DwordPow2(int n);
// Sets n 32-bit words to 0; returns 0.
int ZeroDwords(void* words, std::size_t n);

// Nothing when either pointer is null; n = -1 copies the whole text with its NUL; otherwise
// copies at most n characters, padding with NULs like strncpy (no NUL when the text is longer).
void CopyText(char* destination, const char* source, int n);

// The selected parts of path, in the order drive (mode bit 1), directory (2), file name (4) and
// extension (8). The directory keeps its trailing separator, the extension its dot; a drive is
// only ever there in a path written as "X:...".
inline constexpr int SPLIT_DRIVE = 1;
inline constexpr int SPLIT_DIR = 2;
inline constexpr int SPLIT_NAME = 4;
inline constexpr int SPLIT_EXT = 8;
std::string SplitPath(std::string_view path, int mode);

// 1 when path names an existing folder (wantDirectory non-zero) or an existing file (0).
int FileExists(std::string_view path, int wantDirectory);
// The folder of the running program with its trailing separator; returns 1.
int GetModuleDir(std::string& output);

// Appends two lower-case hex digits for each byte.
void BytesToHex(const void* bytes, std::size_t n, std::string& text);

// The version flags of a system description; 0 when it cannot be classified.
std::uint32_t WindowsVersionFlags(const platform::OsVersionInfo& info);
// The flags of this system; 1 on success.
int GetWindowsVersion(std::uint32_t& flags);

// Fills n bytes from new random identifiers, 16 bytes at a time; 0 when no identifier came.
int FillRandomBytes(void* buffer, std::size_t n);
// For an empty text of at least 31 bytes: stores 30 random hex characters and a NUL and gives 1.
// A non-empty text stays as it is: 0.
int FillRandomIdIfEmpty(char* text, std::size_t capacity);

// Splits text in place at every '|' into at most `max` fields: each '|' that ends a field becomes
// a NUL. When the max-th field is ended by a '|' with text behind it, rest points at that text,
// else rest is null.
// Empty fields count, and an empty text is one empty field; null text gives 0.
int SplitFieldList(char* text, char** fields, int max, char** rest);

// A text the program did not write itself (a user's name, a room's name) made fit to stand in chat
// markup: the markup has no escape and every '<' opens a tag, so each '<' becomes the full-width
// "＜", which reads the same and opens nothing.
std::string ChatMarkupText(std::string_view text);
