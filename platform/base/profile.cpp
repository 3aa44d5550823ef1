/*
 * Reads and edits ini files by parsing the whole file into an IniDocument, a list of lines that
 * keep their original text beside the parsed name and value. Lookups use the parsed fields, while
 * Serialize writes the text, so lines that were not edited come back unchanged. Each read loads
 * the file afresh, and each write loads, edits and replaces it. g_profileMutex covers these steps,
 * so the threads of this process take turns.
 */
#include "platform/base/profile.h"

#include <strings.h>

#include <cstring>
#include <mutex>

#include "platform/base/path.h"
#include "platform/base/text.h"

namespace platform {
namespace {

std::mutex g_profileMutex;

std::string_view Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Takes off one pair only, and only when both ends are the same quote character; a lone quote mark
// is shorter than two characters and stays.
std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

// Callers hold g_profileMutex. A file that cannot be read gives an empty document, so reads fall
// back to their defaults and a write can start a new file.
IniDocument LoadDocument(std::string_view file) {
  const auto bytes = ReadFileBytes(file);
  return bytes ? IniDocument::Parse(*bytes) : IniDocument{};
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  // Remembered so that Serialize can put the mark back in front.
  doc.m_bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  const std::string text = DecodeTextFile(bytes);
  // One CRLF anywhere makes CRLF the ending for lines added later; lines already present keep
  // their own.
  if (text.find("\r\n") != std::string::npos) doc.m_eol = "\r\n";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    Line line;
    if (end == std::string::npos) {
      end = text.size();
    } else {
      line.eol = "\n";
    }
    std::string_view raw(text.data() + pos, end - pos);
    pos = end + 1;
    // A '\r' is part of the line end only when a '\n' follows it; on a last line without '\n' it
    // stays in the text, so Serialize gives it back.
    if (!line.eol.empty() && !raw.empty() && raw.back() == '\r') {
      raw.remove_suffix(1);
      line.eol = "\r\n";
    }
    line.text = std::string(raw);
    const std::string_view t = Trim(raw);
    if (!t.empty() && t.front() == '[') {
      const size_t close = t.find(']');
      line.kind = Kind::Section;
      // Text after the bracket is ignored, and without a closing bracket the rest of the line is
      // the name: "[ Main ] x" and "[Main" both give "Main".
      line.name = std::string(
          Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    } else if (!t.empty() && t.front() != ';') {
      const size_t eq = t.find('=');
      // A line without '=' or with nothing before it stays Kind::Other: lookups pass over it, but
      // it is still written back. The first '=' splits, so "a=b=c" has the value "b=c".
      if (eq != std::string_view::npos && eq > 0) {
        line.kind = Kind::Key;
        line.name = std::string(Trim(t.substr(0, eq)));
        line.value = Unquote(Trim(t.substr(eq + 1)));
      }
    }
    doc.m_lines.push_back(std::move(line));
  }
  return doc;
}

std::string IniDocument::Serialize() const {
  std::string out = m_bom ? "\xEF\xBB\xBF" : "";
  for (const Line& l : m_lines) {
    out += l.text;
    out += l.eol;
  }
  return out;
}

size_t IniDocument::FindSection(std::string_view section) const {
  for (size_t i = 0; i < m_lines.size(); ++i) {
    if (m_lines[i].kind == Kind::Section && SameName(m_lines[i].name, section)) return i;
  }
  return std::string::npos;
}

// One past the section's last line: the index of the next header, or the line count when no header
// follows.
size_t IniDocument::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < m_lines.size() && m_lines[i].kind != Kind::Section) ++i;
  return i;
}

// Reads on through every section of that name, not just the first, and returns the first matching
// key.
std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  bool inSection = false;
  for (const Line& l : m_lines) {
    if (l.kind == Kind::Section) {
      inSection = SameName(l.name, section);
    } else if (inSection && l.kind == Kind::Key && SameName(l.name, key)) {
      return l.value;
    }
  }
  return std::nullopt;
}

IniDocument::Line IniDocument::MakeLine(Kind kind, std::string name, std::string value) const {
  Line line;
  line.kind = kind;
  // The text is built first because the name and value are moved away below. They are stored as
  // given; trimming and unquoting happen only when the written file is parsed again.
  if (kind == Kind::Section) line.text = "[" + name + "]";
  if (kind == Kind::Key) line.text = name + "=" + value;
  line.name = std::move(name);
  line.value = std::move(value);
  line.eol = m_eol;
  return line;
}

void IniDocument::EndLastLine() {
  // Without this, adding "b=2" behind an unfinished last line "a=1" would give the single line
  // "a=1b=2".
  if (!m_lines.empty() && m_lines.back().eol.empty()) m_lines.back().eol = m_eol;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  Line line = MakeLine(Kind::Key, std::string(key), std::string(value));
  // Only the first section of that name is edited. Get searches it first too, so the new value is
  // the one found even if a later section of the same name holds the key.
  const size_t header = FindSection(section);
  if (header == std::string::npos) {
    EndLastLine();
    // One blank line sets a new section off from the text before it, unless the file is empty or
    // already ends in a blank line.
    if (!m_lines.empty() && !Trim(m_lines.back().text).empty())
      m_lines.push_back(MakeLine(Kind::Other, "", ""));
    m_lines.push_back(MakeLine(Kind::Section, std::string(section), ""));
    m_lines.push_back(std::move(line));
    return;
  }
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    if (m_lines[i].kind == Kind::Key && SameName(m_lines[i].name, key)) {
      // The replacement keeps the old line's own ending, so a file with mixed endings changes in
      // this line only.
      line.eol = m_lines[i].eol.empty() ? m_eol : m_lines[i].eol;
      m_lines[i] = std::move(line);
      return;
    }
  }
  // Append after the section's last non-blank line, so a blank line before the next section stays.
  size_t at = end;
  while (at > header + 1 && Trim(m_lines[at - 1].text).empty()) --at;
  // For "[A]", "k=1", a blank line and "[B]", end is 3 and at is 2, so the new key goes between
  // "k=1" and the blank line. Only when at is the end of the file can the line before it lack an
  // ending.
  if (at == m_lines.size()) EndLastLine();
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  const size_t header = FindSection(section);
  if (header == std::string::npos) return;
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    if (m_lines[i].kind == Kind::Key && SameName(m_lines[i].name, key)) {
      m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void IniDocument::RemoveSection(std::string_view section) {
  const size_t header = FindSection(section);
  if (header == std::string::npos) return;
  // Everything up to the next header goes, including the comments and blank lines in between.
  m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(header),
                m_lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
}

std::string ReadProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                              std::string_view file) {
  std::lock_guard lock(g_profileMutex);
  const auto value = LoadDocument(file).Get(section, key);
  // A key that is present but empty gives "", not the default; only a missing key or section does.
  return value ? *value : std::string(Trim(defaultValue));
}

// Works in unsigned arithmetic and applies the sign last: "-0x10" skips the sign, takes base 16,
// collects 16 and returns -16. "12abc" stops at the 'a' and gives 12.
int ParseProfileInt(std::string_view value, int defaultValue) {
  value = Trim(value);
  if (value.empty()) return defaultValue;
  size_t i = 0;
  bool negative = false;
  if (value[i] == '+' || value[i] == '-') negative = value[i++] == '-';
  unsigned base = 10;
  // The length test keeps a lone "0" from being read past its end; it goes on as a decimal digit.
  if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  std::uint32_t result = 0;  // wraps like a 32-bit register
  for (; i < value.size(); ++i) {
    const char c = value[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    // Too large a number keeps its low 32 bits: "4294967297" gives 1.
    result = result * base + digit;
  }
  if (negative) result = 0u - result;
  return static_cast<int>(result);
}

}  // namespace platform

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                               DWORD size, const char* file) {
  // A size of 0 has no room even for the terminator, and size - 1 below would wrap to a huge
  // limit.
  if (!out || size == 0) return 0;
  std::string value;
  if (section && key && file) {
    value = platform::ReadProfileString(section, key, defaultValue ? defaultValue : "", file);
  } else if (defaultValue) {
    value = defaultValue;
  }
  const size_t n = platform::Utf8PrefixLength(value, size - 1);
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* file) {
  if (!section || !key || !file) return static_cast<UINT>(defaultValue);
  // Kept optional so that a missing key is told apart from an empty value; ParseProfileInt handles
  // the empty one. The lock is needed only while the file is read.
  std::optional<std::string> value;
  {
    std::lock_guard lock(platform::g_profileMutex);
    value = platform::LoadDocument(file).Get(section, key);
  }
  if (!value) return static_cast<UINT>(defaultValue);
  return static_cast<UINT>(platform::ParseProfileInt(*value, defaultValue));
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file) {
  if (!section || !file) return FALSE;
  // A line end inside a name or a value would write lines of its own (a new section, other keys).
  const auto oneLine = [](const char* text) { return !text || !std::strpbrk(text, "\r\n"); };
  if (!oneLine(section) || !oneLine(key) || !oneLine(value)) return FALSE;
  // Held from the load to the write: two threads setting different keys would otherwise both start
  // from the old file, and the later write would drop the other's change.
  std::lock_guard lock(platform::g_profileMutex);
  platform::IniDocument doc = platform::LoadDocument(file);
  if (!key) {
    doc.RemoveSection(section);
  } else if (!value) {
    doc.RemoveKey(section, key);
  } else {
    doc.Set(section, key, value);
  }
  return platform::WriteFileAtomic(file, doc.Serialize()) ? TRUE : FALSE;
}
