// The ini profile functions over real files. Section and key names match without regard to
// ASCII case; values are trimmed of blanks and of one pair of enclosing quotes. Files are read
// as UTF-8, or as GBK when they are not valid UTF-8; writing keeps every other line (sections,
// comments, broken lines) as it was and stores the file as UTF-8. A relative file name is taken
// from the program's folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

// Copies the value (or `defaultValue`, or "" when that is null) into `out`, cut to size - 1 bytes
// at a character boundary and NUL-terminated; returns the number of bytes copied.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                               DWORD size, const char* file);
// The value read as an integer: optional blanks and sign, then "0x" and hex digits or decimal
// digits up to the first other character; a value without digits gives 0. A missing or empty
// value gives `defaultValue`. Negative values come back as their 32-bit pattern.
UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* file);
// Sets key = value in section, creating the file and the section when missing. A null value
// deletes the key, a null key deletes the whole section. FALSE when the file cannot be written.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);

namespace platform {

// One ini file held as its lines, so that it can be changed and written back unharmed.
class IniDocument {
 public:
  static IniDocument Parse(std::string_view text);
  std::string Serialize() const;

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  void Set(std::string_view section, std::string_view key, std::string_view value);
  void RemoveKey(std::string_view section, std::string_view key);
  void RemoveSection(std::string_view section);

 private:
  enum class Kind { Section, Key, Other };
  struct Line {
    Kind kind = Kind::Other;
    std::string text;      // the line as read, without its line end
    std::string_view eol;  // its own line end: "\r\n", "\n", or "" for a last line without one
                           // (always one of these literals)
    std::string name;      // section or key name, trimmed
    std::string value;     // key value, trimmed and unquoted
  };
  // Index of the first line of the section named `section` (its header), or npos.
  size_t FindSection(std::string_view section) const;
  size_t SectionEnd(size_t header) const;
  Line MakeLine(Kind kind, std::string name, std::string value) const;
  // Gives the last line an end before lines are added behind it.
  void EndLastLine();

  std::vector<Line> m_lines;
  std::string_view m_eol = "\n";
  bool m_bom = false;
};

std::string ReadProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                              std::string_view file);
int ParseProfileInt(std::string_view value, int defaultValue);

}  // namespace platform
