/*
 * Does the script language's arithmetic, comparison and number conversion on values held as text.
 * The two-value operators go through Arithmetic and Compare, which pick integer, double or text
 * handling from the left operand's type and read the texts with ScriptTextToInt or
 * ScriptTextToDouble; numeric results are written back as text by the constructors. Texts are
 * shared between copies, so a change either swaps in a new string through SetText or first
 * detaches through OwnText.
 */
#include "engine/script/script_value.h"

#include <string.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Integer arithmetic is signed 32-bit and wraps; done on unsigned words so nothing is undefined.
int Wrap(std::uint32_t value) { return static_cast<int>(value); }

int IntegerOp(char op, int left, int right) {
  const auto l = static_cast<std::uint32_t>(left), r = static_cast<std::uint32_t>(right);
  switch (op) {
    case '+':
      return Wrap(l + r);
    case '-':
      return Wrap(l - r);
    case '*':
      return Wrap(l * r);
    default:
      // A divisor of 0 gives 0, and the one quotient that does not fit wraps to itself.
      if (right == 0) return 0;
      if (left == std::numeric_limits<int>::min() && right == -1) return left;
      return left / right;
  }
}

// A division by zero is left to floating point: 1.0 / 0.0 is written as "inf", a spelling
// ScriptTextToDouble does not accept, so the next operation reads it as 0.
double DoubleOp(char op, double left, double right) {
  switch (op) {
    case '+':
      return left + right;
    case '-':
      return left - right;
    case '*':
      return left * right;
    default:
      return left / right;
  }
}

// The right operand is read in the left one's kind: integer "7" + text "2.9" reads 2 and gives 9.
// An integer result keeps the left flag, a double result takes the right one.
ScriptValue Arithmetic(char op, const ScriptValue& left, const ScriptValue& right) {
  const std::uint8_t type = left.GetType();
  if (IsScriptIntegerKind(type))
    return ScriptValue(IntegerOp(op, left.ToInt(), right.ToInt()), left.GetFlag());
  if (type == SVT_DOUBLE)
    return ScriptValue(DoubleOp(op, left.ToDouble(), right.ToDouble()), right.GetFlag());
  // For texts '*' joins just as '+' does. JoinsTexts must agree with the types that reach this
  // point, because the rvalue operator+ relies on it to skip this function.
  if (op == '+' || op == '*') {
    std::string text;
    text.reserve(left.Text().size() + right.Text().size());
    text.append(left.Text()).append(right.Text());
    ScriptValue result = ScriptValue::TakeString(std::move(text));
    result.SetType(SVT_STRING, left.GetFlag());
    return result;
  }
  // Text subtraction: the first occurrence of the right text (which is the right text itself),
  // else the left value unchanged. memmem's search takes time linear in the two lengths.
  const std::string& l = left.Text();
  const std::string& r = right.Text();
  // An empty right text counts as found, so the result is then the empty text. "abc" - "b" gives
  // "b"; "abc" - "x" gives the left value with its own type and flag.
  if (r.empty() || memmem(l.data(), l.size(), r.data(), r.size()) != nullptr) {
    ScriptValue result = right;
    result.SetType(SVT_STRING, 0);
    return result;
  }
  return left;
}

// -1, 0 or 1 by the left operand's type.
int Compare(const ScriptValue& left, const ScriptValue& right) {
  const std::uint8_t type = left.GetType();
  if (IsScriptIntegerKind(type)) {
    const int l = left.ToInt(), r = right.ToInt();
    // Compared rather than subtracted, since the difference of two ints can overflow.
    return l < r ? -1 : (l > r ? 1 : 0);
  }
  if (type == SVT_DOUBLE) {
    const double l = left.ToDouble(), r = right.ToDouble();
    return l < r ? -1 : (l > r ? 1 : 0);
  }
  // Digits get no special treatment here: as texts, "10" sorts before "9".
  const int c = left.Text().compare(right.Text());  // char_traits<char> compares unsigned bytes
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// Reads the leading number and ignores what follows: " -12abc" gives -12, and a text without
// leading digits gives 0.
int ScriptTextToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Beyond 32 bits the value saturates.
  std::int64_t value = 0;
  // 2147483648, the magnitude of the smallest int: it fits once negated, while a positive result
  // must stop one lower.
  constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<int>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping at each digit keeps the next value * 10 within 64 bits however long the text is.
    // "3000000000" ends at the cap and returns 2147483647, with a minus sign -2147483648.
    if (value > kCap) value = kCap;
  }
  if (negative) return static_cast<int>(-value);
  return static_cast<int>(value >= kCap ? kCap - 1 : value);
}

double ScriptTextToDouble(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  // The sign is taken here because from_chars accepts no '+'. A second sign, as in "--5", fails
  // the check below and gives 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Decimal numbers only: no hexadecimal, infinity or NaN spellings.
  if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0.0;
  double value = 0.0;
  const char* begin = text.data() + i;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  // On a range error from_chars leaves value untouched, so the result is chosen from the
  // exponent's sign: "1e-999" becomes 0 and "1e999" HUGE_VAL.
  if (error == std::errc::result_out_of_range) {
    const std::string_view rest(begin, static_cast<std::size_t>(end - begin));
    const std::size_t e = rest.find_first_of("eE");
    value = (e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-') ? 0.0 : HUGE_VAL;
  } else if (error != std::errc()) {
    // Reached when no number could be read, as for a lone ".".
    value = 0.0;
  }
  return negative ? -value : value;
}

std::string ScriptIntText(int value) { return std::to_string(value); }
std::string ScriptUnsignedText(unsigned value) { return std::to_string(value); }

std::string ScriptDoubleText(double value) {
  // "%f" without the locale, written whole however long (1e15 needs 23 characters).
  char buffer[400];
  // The largest double has 309 digits before the point; with sign, point and six decimals that is
  // 317 characters, within the buffer.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "0.000000";
  return std::string(buffer, result.ptr);
}

ScriptValue::ScriptValue(int value, std::uint8_t flag) : m_type(SVT_INTEGER), m_flag(flag) {
  SetText(ScriptIntText(value));
}
ScriptValue::ScriptValue(bool value, std::uint8_t flag) : m_type(SVT_BOOLEAN), m_flag(flag) {
  SetText(value ? "TRUE" : "FALSE");
}
ScriptValue::ScriptValue(double value, std::uint8_t flag) : m_type(SVT_DOUBLE), m_flag(flag) {
  SetText(ScriptDoubleText(value));
}
ScriptValue::ScriptValue(unsigned value, std::uint8_t flag) : m_type(SVT_UNSIGNED), m_flag(flag) {
  SetText(ScriptUnsignedText(value));
}

ScriptValue ScriptValue::String(std::string_view text) {
  ScriptValue value;
  value.SetText(std::string(text));
  value.SetType(SVT_STRING, 0);
  return value;
}

ScriptValue ScriptValue::TakeString(std::string&& text) {
  ScriptValue value;
  value.SetText(std::move(text));
  value.SetType(SVT_STRING, 0);
  return value;
}

// Gives Text() something to refer to when m_text is null.
const std::string& ScriptValue::EmptyText() {
  static const std::string empty;
  return empty;
}

// Every in-place append goes through here; writing to m_text directly would also change the copies
// that share it.
std::string& ScriptValue::OwnText() {
  if (!m_text)
    m_text = std::make_shared<std::string>();
  else if (m_text.use_count() > 1)
    m_text = std::make_shared<std::string>(*m_text);
  return *m_text;
}

// Replaces the pointer instead of writing through it, so values sharing the old text keep it. Type
// and flag are left to the caller.
void ScriptValue::SetText(std::string text) {
  if (text.empty())
    m_text.reset();
  else
    m_text = std::make_shared<std::string>(std::move(text));
}

// "-5" becomes an integer, "1.5" a double, "1e5" or "1 2" a string. Points are not counted, so
// "1.2.3" is typed double and reads as 1.2. The flag stays as it was.
void ScriptValue::InferType() {
  const std::string& text = Text();
  if (text.empty()) {
    m_type = SVT_INTEGER;
    return;
  }
  bool point = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '.') {
      point = true;
      continue;
    }
    if ((c == '+' || c == '-') && i == 0) continue;
    m_type = SVT_STRING;
    return;
  }
  m_type = point ? SVT_DOUBLE : SVT_INTEGER;
}

int ScriptValue::ToInt() const { return ScriptTextToInt(Text()); }
double ScriptValue::ToDouble() const { return ScriptTextToDouble(Text()); }

// The words are tested first because ToInt reads both as 0. Other texts return their whole
// integer, so "7" gives 7, not 1.
int ScriptValue::ToBool() const {
  if (Text() == "TRUE") return 1;
  if (Text() == "FALSE") return 0;
  return ToInt();
}

// Scanning assumes start lies outside quotes. In a"b;c";d the search for ';' from 0 returns 6, and
// an unclosed quote hides the rest of the text.
std::size_t ScriptValue::FindOutsideQuotes(char ch, std::size_t start) const {
  const std::string& text = Text();
  if (start >= text.size()) return start;
  bool quoted = false;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] == ch && !quoted) return i;
    if (text[i] == '"') quoted = !quoted;
  }
  return text.size();
}

ScriptValue& ScriptValue::operator=(const char* text) {
  SetText(text ? text : "");
  m_type = SVT_STRING;
  m_flag = 0;
  return *this;
}

// SetText receives its own copy before the old text is released, so assigning a value its own
// Text() works.
ScriptValue& ScriptValue::operator=(const std::string& text) {
  SetText(text);
  m_type = SVT_STRING;
  return *this;
}

ScriptValue& ScriptValue::operator+=(const ScriptValue& right) {
  // With right being this value, the extra reference makes OwnText detach, and "ab" becomes
  // "abab".
  const std::shared_ptr<std::string> appended = right.m_text;  // kept should right be this value
  if (appended) OwnText() += *appended;
  m_type = right.m_type;
  m_flag = right.m_flag;
  return *this;
}

ScriptValue& ScriptValue::operator+=(const std::string& text) {
  OwnText() += text;
  m_type = SVT_STRING;
  return *this;
}

// Appends digits, it does not add: 12 += 3 gives the text "123", typed integer.
ScriptValue& ScriptValue::operator+=(int value) {
  OwnText() += ScriptIntText(value);
  m_type = SVT_INTEGER;
  return *this;
}

ScriptValue& ScriptValue::operator+=(double value) {
  OwnText() += ScriptDoubleText(value);
  m_type = SVT_DOUBLE;
  return *this;
}

ScriptValue& ScriptValue::operator+=(unsigned value) {
  OwnText() += ScriptUnsignedText(value);
  m_type = SVT_UNSIGNED;
  return *this;
}

ScriptValue operator+(const ScriptValue& left, const ScriptValue& right) {
  return Arithmetic('+', left, right);
}
// A chain such as a + b + c keeps growing one temporary instead of building a new text at each
// step.
ScriptValue operator+(ScriptValue&& left, const ScriptValue& right) {
  if (!left.JoinsTexts()) return Arithmetic('+', left, right);
  left.OwnText() += right.Text();
  left.SetType(SVT_STRING, left.GetFlag());
  // Moving hands over the text pointer; a copy would share it and force the next append in the
  // chain to duplicate the text.
  return std::move(left);
}
ScriptValue operator-(const ScriptValue& left, const ScriptValue& right) {
  return Arithmetic('-', left, right);
}
ScriptValue operator*(const ScriptValue& left, const ScriptValue& right) {
  return Arithmetic('*', left, right);
}
ScriptValue operator/(const ScriptValue& left, const ScriptValue& right) {
  return Arithmetic('/', left, right);
}

// Joins texts whatever the right type: "n=" + 5 gives "n=5" as a string.
ScriptValue operator+(const char* left, const ScriptValue& right) {
  return ScriptValue::String(std::string(left ? left : "") + right.Text());
}

// Booleans are an integer kind and "TRUE" and "FALSE" both read 0, so under == every boolean
// equals every other; kept, as 运算 re-types its operands before it compares.
bool operator==(const ScriptValue& left, const ScriptValue& right) { return Compare(left, right) == 0; }
// With mixed types the order depends on the side: integer 10 < text "9" is false, yet text "10" <
// integer 9 is true.
bool operator<(const ScriptValue& left, const ScriptValue& right) { return Compare(left, right) < 0; }
