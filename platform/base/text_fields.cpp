/*
 * Trims blanks from text held in a char array or a string, and turns decimals parted by blanks
 * into a colour. Only ' ' is trimmed; tabs stay.
 */
#include "platform/base/text_fields.h"

#include <cstdlib>
#include <cstring>

char* TrimSpaces(char* text) {
  if (!text) return text;
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
  std::size_t start = 0;
  while (text[start] == ' ') ++start;
  // The + 1 moves the terminating NUL along with the text; memmove is needed because the two
  // ranges can overlap.
  if (start) std::memmove(text, text + start, length - start + 1);
  return text;
}

std::string TrimSpaces(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

COLORREF ParseRgbColor(const char* text, COLORREF defaultColor) {
  if (!text || !*text) return defaultColor;
  std::string rest = text;
  // The text is cut after its first blank and trimmed of blanks; without a blank it stays as it is.
  auto next = [&rest] {
    const std::size_t blank = rest.find(' ');
    if (blank == std::string::npos) return;
    rest.erase(0, blank + 1);
    const std::size_t first = rest.find_first_not_of(' ');
    rest = first == std::string::npos ? std::string()
                                      : rest.substr(first, rest.find_last_not_of(' ') - first + 1);
  };
  const int red = std::atoi(rest.c_str());
  next();
  const int green = std::atoi(rest.c_str());
  next();
  const int blue = std::atoi(rest.c_str());
  // "255 128 0" gives 0x000080FF. "64" has no blank to cut at, so all three parts read 64 and give
  // 0x00404040.
  return static_cast<COLORREF>((red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16);
}
