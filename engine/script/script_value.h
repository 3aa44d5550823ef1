// The one value type of the script language: a text and a type byte that says how operations
// read the text. Arithmetic and comparisons convert the texts on the spot, the left operand's type
// deciding; no number is ever held in machine form. Numbers are written and read without regard
// to the locale. Copies share the text until one of them changes it, so handing values between
// the stack and the variables costs the same whatever their length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The longest text a value built by the script's own arithmetic may hold: the scripts carry
// dialogue and labels, and a loop that appends without end must stop rather than grow.
inline constexpr std::size_t kScriptValueTextLimit = 4 * 1024;

enum ScriptValueType : std::uint8_t {
  SVT_UNSET = 0,
  SVT_STRING = 5,
  SVT_INTEGER = 10,
  SVT_BOOLEAN = 20,
  SVT_DOUBLE = 30,
  SVT_UNSIGNED = 40,
};

inline bool IsScriptIntegerKind(std::uint8_t type) {
  return type == SVT_INTEGER || type == SVT_BOOLEAN || type == SVT_UNSIGNED;
}

class ScriptValue {
 public:
  ScriptValue() = default;
  explicit ScriptValue(int value, std::uint8_t flag = 0);
  explicit ScriptValue(bool value, std::uint8_t flag = 0);
  explicit ScriptValue(double value, std::uint8_t flag = 0);
  explicit ScriptValue(unsigned value, std::uint8_t flag = 0);
  // A text value (SVT_STRING, flag 0): the text built, then typed.
  static ScriptValue String(std::string_view text);
  // The same from a text it takes over, without copying it.
  static ScriptValue TakeString(std::string&& text);

  std::uint8_t SetType(std::uint8_t type, std::uint8_t flag) {
    m_type = type;
    m_flag = flag;
    return type;
  }
  void ClearType() { m_type = SVT_UNSET; }
  // Types the value from its text alone: integer, double or string.
  void InferType();
  std::uint8_t GetType() const { return m_type; }
  std::uint8_t GetFlag() const { return m_flag; }
  bool IsUnset() const { return m_type == SVT_UNSET; }
  // True when + and * with this value on the left join the two texts (neither number kind).
  bool JoinsTexts() const { return !IsScriptIntegerKind(m_type) && m_type != SVT_DOUBLE; }

  std::string GetText() const { return Text(); }
  const std::string& Text() const { return m_text ? *m_text : EmptyText(); }
  // The byte at index; the terminating zero at the end, and 0 past it.
  char CharAt(std::size_t index) const { return index < Text().size() ? Text()[index] : '\0'; }
  int ToInt() const;
  double ToDouble() const;
  int ToBool() const;
  // The first ch at or after start outside a double-quoted stretch; the text's length when there
  // is none, start itself when start is at or past the end.
  std::size_t FindOutsideQuotes(char ch, std::size_t start) const;

  // A plain string: text copied, SVT_STRING, flag 0.
  ScriptValue& operator=(const char* text);
  // An engine string: text copied, SVT_STRING, the flag kept.
  ScriptValue& operator=(const std::string& text);
  ScriptValue& operator+=(const ScriptValue& right);
  ScriptValue& operator+=(const std::string& text);
  ScriptValue& operator+=(int value);
  ScriptValue& operator+=(double value);
  ScriptValue& operator+=(unsigned value);

  friend ScriptValue operator+(const ScriptValue& left, const ScriptValue& right);
  // The same, appending to the left value's own text where the left operand is a text.
  friend ScriptValue operator+(ScriptValue&& left, const ScriptValue& right);
  friend ScriptValue operator-(const ScriptValue& left, const ScriptValue& right);
  friend ScriptValue operator*(const ScriptValue& left, const ScriptValue& right);
  friend ScriptValue operator/(const ScriptValue& left, const ScriptValue& right);
  friend ScriptValue operator+(const char* left, const ScriptValue& right);

  friend bool operator==(const ScriptValue& left, const ScriptValue& right);
  friend bool operator!=(const ScriptValue& left, const ScriptValue& right) { return !(left == right); }
  friend bool operator<(const ScriptValue& left, const ScriptValue& right);
  friend bool operator>=(const ScriptValue& left, const ScriptValue& right) { return !(left < right); }
  // Against a plain string the texts compare byte for byte, whatever the type.
  friend bool operator==(const ScriptValue& left, const char* right) { return left.Text() == right; }
  friend bool operator!=(const ScriptValue& left, const char* right) { return left.Text() != right; }
  friend bool operator>(const ScriptValue& left, double right) { return left.ToDouble() > right; }

 private:
  static const std::string& EmptyText();
  // The text for changing: a copy of its own first when another value shares it.
  std::string& OwnText();
  void SetText(std::string text);

  std::shared_ptr<std::string> m_text;  // null for the empty text
  std::uint8_t m_type = SVT_UNSET;
  std::uint8_t m_flag = 0;
};

// Reading and writing numbers as the script language does, for the statements and built-ins.
int ScriptTextToInt(std::string_view text);
double ScriptTextToDouble(std::string_view text);
std::string ScriptIntText(int value);
std::string ScriptUnsignedText(unsigned value);
std::string ScriptDoubleText(double value);
