/*
 * Finds where the words, names, prefixes, suffixes, conditions and blocks of a script begin and
 * end. Nothing is remembered between calls: a reader gets the text from the current position on
 * and reports in consumed how far it went, and the statements add that to their read position
 * before the next read. The view readers return pieces of the caller's text, so that text must
 * outlive them. Limits apply to width, not bytes, and a part over its limit comes back empty.
 */
#include "engine/script/script_text.h"

#include <algorithm>
#include <array>

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
  return text;
}

// The part read, or an empty SVT_UNSET value with the reader's message when it is too wide.
ScriptValue Checked(std::string_view part, std::size_t limit, const char* message, std::string_view text,
                    std::string* error) {
  if (ScriptTextWidth(part) <= limit) return ScriptValue::String(part);
  if (error) {
    *error = message;
    // The message takes in the whole text handed to the reader, not just the part that was too
    // wide, so it can be as long as the rest of the script.
    error->append(text);
  }
  return ScriptValue();
}

}  // namespace

// An ASCII byte counts 1 and any other character 2, however many bytes it has: 变量x is 7 bytes in
// UTF-8 and has width 5.
std::size_t ScriptTextWidth(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      width += 1;
    else if (byte >= 0xC0)
      width += 2;  // a lead byte; continuation bytes (0x80-0xBF) add nothing
  }
  return width;
}

// The length comes from the continuation bytes that really follow, up to 4 in all, so a character
// cut off by the end of the text is never overrun. A stray continuation byte in front counts as
// one character. Only empty text gives 0, which is why callers that must advance take at least 1.
std::size_t ScriptCharLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0xC0) return 1;
  std::size_t length = 1;
  while (length < text.size() && length < 4 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    ++length;
  return length;
}

bool IsPlainScriptWord(std::string_view word) {
  using namespace script_words;
  static constexpr std::array<std::string_view, 10> kWords = {
      kParallel, kInteger, kDouble, kHandle, kString, kDefaultType, kMatchEnd, "{", "}", kBreak};
  for (const std::string_view w : kWords)
    if (w == word) return true;
  return false;
}

std::string_view SplitStatementView(std::string_view text, std::size_t* consumed, std::size_t* scanned) {
  std::size_t i = 0;
  while (i < text.size() && IsBlankChar(text[i])) ++i;
  // A brace is a word by itself and needs no blank or ';' after it.
  if (i < text.size() && (text[i] == '{' || text[i] == '}')) {
    *consumed = i + 1;
    if (scanned) *scanned = i + 1;
    return text.substr(i, 1);
  }
  // A '{' ends a word but a '}' does not: ab{ gives ab, while ab} is read whole.
  std::size_t j = i;
  while (j < text.size() && !IsBlankChar(text[j]) && text[j] != ';' && text[j] != '(' && text[j] != '{') ++j;
  if (scanned) *scanned = j;
  const std::string_view word = text.substr(i, j - i);
  if (ScriptTextWidth(word) > kScriptWordLimit) {
    *consumed = 0;
    // Nothing is consumed although scanned lies past the word. ExecuteStatement tells a word that
    // is too wide from a truly empty one by scanned being greater than consumed.
    return {};
  }
  *consumed = j;
  // One blank or ';' after a word goes with it, while '(' and '{' stay for the next reader. After
  // an empty word a ';' is left in place, so the caller has to step over it.
  if (!word.empty() && j < text.size() && (IsBlankChar(text[j]) || text[j] == ';')) ++*consumed;
  return word;
}

// Answers how many bytes to skip; wordEnd is the scanned count from SplitStatementView. With a
// limit of 16, a word of 20 ASCII letters loses its first 4, and the 16 left are read as the next
// word.
std::size_t EatWideWord(std::string_view text, std::size_t wordEnd) {
  wordEnd = std::min(wordEnd, text.size());
  std::size_t start = 0;
  while (start < wordEnd && IsBlankChar(text[start])) ++start;
  std::size_t width = ScriptTextWidth(text.substr(start, wordEnd - start));
  // Each step is one character, as one statement of the empty word eats it; a blank before the
  // word leaves the word as wide as it was. A '}' inside the word stops the eating: it is read as
  // a word by itself.
  std::size_t p = 0;
  while (width > kScriptWordLimit && p < wordEnd && !(p >= start && text[p] == '}')) {
    const std::size_t length = std::max<std::size_t>(1, ScriptCharLength(text.substr(p)));
    if (p >= start) width -= ScriptTextWidth(text.substr(p, length));
    p += length;
  }
  return p;
}

ScriptValue SplitStatement(std::string_view text, std::size_t* consumed) {
  return ScriptValue::String(SplitStatementView(text, consumed));
}

ScriptValue CheckFunctionNameLength(std::string_view text, std::size_t* consumed, std::string* error) {
  std::size_t i = 0;
  while (i < text.size() && IsBlankChar(text[i])) ++i;
  std::size_t j = i;
  while (j < text.size() && !IsDelimiterChar(text[j]) && !IsBlankChar(text[j])) ++j;
  *consumed = j;
  // A missing name is not an error here: it gives empty text without a message, and StatementBegin
  // then fails with its own.
  return Checked(text.substr(i, j - i), kScriptNameLimit, "函数名超长:", text, error);
}

ScriptValue CheckConditionLength(std::string_view text, std::size_t* consumed, std::string* error) {
  *consumed = 0;
  const std::size_t open = text.find('(');
  std::size_t close = std::string_view::npos;
  if (open != std::string_view::npos) {
    // Counting depth lets a condition hold parentheses of its own: (a(b)c) gives a(b)c and
    // consumes 7 bytes.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
      if (text[i] == '(') ++depth;
      if (text[i] == ')' && --depth == 0) {
        close = i;
        break;
      }
    }
  }
  if (close == std::string_view::npos) {
    // No '(' or no ')' closing it in the rest of the text: an empty part, nothing read.
    if (error) *error = std::string("条件超长:").append(text);
    return ScriptValue();
  }
  *consumed = close + 1;
  return Checked(text.substr(open + 1, close - open - 1), kScriptTextLimit, "条件超长:", text, error);
}

bool ReadPrefixView(std::string_view text, std::size_t* consumed, std::string_view* part,
                    std::string* error) {
  // With x = 1; the part is x and 3 bytes are consumed, which leaves the value for ReadSuffixView.
  // Consumed is set even when the part is too wide, so the caller still moves on.
  const std::size_t end = text.find_first_of("=;");
  *consumed = end == std::string_view::npos ? text.size() : end + 1;
  *part = Trim(text.substr(0, end));
  if (ScriptTextWidth(*part) <= kScriptPrefixLimit) return true;
  if (error) *error = std::string("前缀超长:").append(text);
  *part = {};
  return false;
}

bool ReadSuffixView(std::string_view text, std::size_t* consumed, std::string_view* part,
                    std::string* error) {
  // A ';' inside quotes belongs to the value, and the quotes stay in the part.
  const std::size_t end = FindScriptCharOutsideQuotes(text, ';', 0);
  *consumed = end < text.size() ? end + 1 : text.size();
  *part = Trim(text.substr(0, end));
  if (ScriptTextWidth(*part) <= kScriptTextLimit) return true;
  if (error) *error = std::string("后缀超长:").append(text);
  *part = {};
  return false;
}

ScriptValue CheckPrefixLength(std::string_view text, std::size_t* consumed, std::string* error) {
  std::string_view part;
  return ReadPrefixView(text, consumed, &part, error) ? ScriptValue::String(part) : ScriptValue();
}

ScriptValue CheckSuffixLength(std::string_view text, std::size_t* consumed, std::string* error) {
  std::string_view part;
  return ReadSuffixView(text, consumed, &part, error) ? ScriptValue::String(part) : ScriptValue();
}

// The start must lie outside quotes, as the scan assumes so. Not found is text.size(), not npos,
// so callers compare with the size.
std::size_t FindScriptCharOutsideQuotes(std::string_view text, char ch, std::size_t start) {
  bool quoted = false;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] == ch && !quoted) return i;
    if (text[i] == '"') quoted = !quoted;
  }
  return text.size();
}

bool HasAssignment(std::string_view statement) {
  bool quoted = false;
  for (std::size_t i = 0; i < statement.size(); ++i) {
    const char c = statement[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ';') return false;
    if (c != '=') continue;
    const char before = i > 0 ? statement[i - 1] : '\0';
    const char after = i + 1 < statement.size() ? statement[i + 1] : '\0';
    // Leaves out >=, <=, != and both characters of ==, so a == b has no assignment while x = a ==
    // b has one at its first '='.
    if (before != '>' && before != '<' && before != '=' && before != '!' && after != '=') return true;
  }
  return false;
}

int CountListItems(std::string_view text) {
  int count = 0, depth = 0;
  bool content = false, quoted = false;
  for (const char c : text) {
    if (quoted) {
      if (c == '"') {
        quoted = false;
        if (depth == 0) content = true;  // a closing quote makes an item: "" is one
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // An unmatched ')' is ignored; a negative depth would keep later commas from counting.
      if (depth > 0) --depth;
    } else if (depth == 0 && c == ',') {
      ++count;
      content = false;
    } else if (depth == 0 && !IsBlankChar(c) && !IsDelimiterChar(c)) {
      content = true;
    }
  }
  // The last item has no comma after it and counts only if it has content: a,b gives 2, a, gives 1
  // and empty text 0. Commas inside parentheses or quotes do not count, so a,f(b,c) gives 2.
  return content ? count + 1 : count;
}

std::size_t FindClosingParenthesis(std::string_view text) {
  // Starts at 1 because the text begins just after the opening parenthesis: a(b)c)d gives 5.
  int depth = 1;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (quoted) continue;
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// Returns the next block, from its opening word through the first ';' after its end word, and
// moves position past it, so repeated calls walk through the text. When no complete block is left,
// the value is unset and position stays as it was.
ScriptValue SplitScriptBlocks(std::string_view text, std::size_t* position) {
  using namespace script_words;
  if (*position > text.size()) return ScriptValue();
  const std::size_t begin = text.find(kBegin, *position);
  if (begin == std::string_view::npos) return ScriptValue();
  const std::size_t end = text.find(kEnd, begin + kBegin.size());
  if (end == std::string_view::npos) return ScriptValue();
  const std::size_t semicolon = text.find(';', end + kEnd.size());
  if (semicolon == std::string_view::npos) return ScriptValue();
  *position = semicolon + 1;
  return ScriptValue::String(text.substr(begin, semicolon + 1 - begin));
}

void StripScriptComments(std::string* text) {
  std::string out;
  out.reserve(text->size());
  std::size_t i = 0;
  while (i < text->size()) {
    const std::size_t comment = text->find("//", i);
    if (comment == std::string::npos) {
      out.append(*text, i, std::string::npos);
      break;
    }
    out.append(*text, i, comment - i);
    const std::size_t lineEnd = text->find('\n', comment + 2);
    // The newline goes with the comment, so the next line follows directly on what stood before
    // it.
    i = lineEnd == std::string::npos ? text->size() : lineEnd + 1;
  }
  *text = std::move(out);
}
