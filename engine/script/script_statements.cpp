// The statements of the compiled form, executed one at a time on a script instance. Positions
// are bytes of the UTF-8 compiled text; every scan stops at its end.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/script/script_instance.h"
#include "engine/script/script_text.h"

namespace {

using Handler = int (ScriptInstance::*)();

constexpr std::string_view kTrue = "TRUE";

// The run time's own texts.
std::string Format(const char* format, std::string_view a, std::string_view b = {}) {
  std::string out;
  const char* first = std::strstr(format, "%s");
  if (!first) return format;
  out.append(format, first);
  out.append(a);
  const char* rest = first + 2;
  if (const char* second = std::strstr(rest, "%s")) {
    out.append(rest, second);
    out.append(b);
    out.append(second + 2);
  } else {
    out.append(rest);
  }
  return out;
}

}  // namespace

namespace {

// A keyword's first eight bytes and its length: unique among the keywords, and cheap to compare.
struct KeywordKey {
  std::uint64_t head = 0;
  std::size_t length = 0;
  bool operator<(const KeywordKey& o) const { return head != o.head ? head < o.head : length < o.length; }
  bool operator==(const KeywordKey& o) const { return head == o.head && length == o.length; }
};

KeywordKey KeyOf(std::string_view word) {
  KeywordKey key;
  if (!word.empty()) std::memcpy(&key.head, word.data(), std::min<std::size_t>(word.size(), sizeof key.head));
  key.length = word.size();
  return key;
}

struct Keyword {
  KeywordKey key;
  std::string_view word;
  Handler handler;
};

}  // namespace

// The keyword table, sorted by key for a binary search; the empty word is a stray ';' or a
// character of a word over 16, eaten one character at a time.
int ScriptInstance::ExecuteStatement() {
  static const std::vector<Keyword> kStatements = [] {
    const std::pair<std::string_view, Handler> words[] = {
        {script_words::kVariable, &ScriptInstance::StatementVariable},
        {script_words::kGlobal, &ScriptInstance::StatementGlobal},
        {script_words::kTakeIn, &ScriptInstance::StatementTakeIn},
        {script_words::kPushOut, &ScriptInstance::StatementPushOut},
        {script_words::kFunction, &ScriptInstance::StatementFunction},
        {script_words::kJump, &ScriptInstance::StatementJump},
        {script_words::kLabel, &ScriptInstance::StatementLabel},
        {script_words::kOperate, &ScriptInstance::StatementOperate},
        {script_words::kBegin, &ScriptInstance::StatementBegin},
        {script_words::kEnd, &ScriptInstance::StatementEnd},
        {script_words::kInterpreter, &ScriptInstance::StatementInterpreter},
        {script_words::kMatch, &ScriptInstance::StatementMatch},
        {script_words::kIf, &ScriptInstance::StatementIf},
        {script_words::kElseIf, &ScriptInstance::StatementIf},
        {script_words::kElse, &ScriptInstance::StatementElse},
        {script_words::kWhileStart, &ScriptInstance::StatementWhileStart},
        {script_words::kWhile, &ScriptInstance::StatementWhile},
        {script_words::kBreak, &ScriptInstance::StatementBreak},
        {script_words::kForStart, &ScriptInstance::StatementForStart},
        {script_words::kForBegin, &ScriptInstance::StatementForBegin},
        {script_words::kForIf, &ScriptInstance::StatementForIf},
        {"{", &ScriptInstance::StatementOpen},
        {"}", &ScriptInstance::StatementClose},
        {script_words::kReturn, &ScriptInstance::StatementEnd},
        {script_words::kParallel, &ScriptInstance::StatementParallel},
        {script_words::kDefaultType, &ScriptInstance::StatementType<0>},
        {script_words::kInteger, &ScriptInstance::StatementType<1>},
        {script_words::kDouble, &ScriptInstance::StatementType<3>},
        {script_words::kString, &ScriptInstance::StatementType<4>},
        {script_words::kHandle, &ScriptInstance::StatementType<2>},
        {"", &ScriptInstance::StatementEmpty},
    };
    std::vector<Keyword> table;
    for (const auto& [word, handler] : words) table.push_back(Keyword{KeyOf(word), word, handler});
    std::sort(table.begin(), table.end(), [](const Keyword& a, const Keyword& b) { return a.key < b.key; });
    return table;
  }();
  if (m_readPosition >= Text().size()) {
    m_status = SCRIPT_FINISHED;
    return SCRIPT_FINISHED;
  }
  if (m_status == SCRIPT_FINISHED || m_status == SCRIPT_SUSPENDED) return m_status;
  m_status = SCRIPT_NEXT;
  std::size_t used = 0, scanned = 0;
  const std::string_view rest = Rest();
  const std::string_view word = SplitStatementView(rest, &used, &scanned);
  Charge(1 + scanned);  // every byte looked at, a refused word's too
  if (word.empty() && scanned > used) {
    // A word over 16 is eaten one character at a time until the rest of it fits or a '}' in it
    // is reached, each step a statement of the empty word; taken here in one step, so the word is
    // read once, not once a character.
    m_readPosition += static_cast<std::uint32_t>(EatWideWord(rest, scanned));
    return SCRIPT_NEXT;
  }
  m_readPosition += static_cast<std::uint32_t>(used);
  const KeywordKey key = KeyOf(word);
  const auto it = std::lower_bound(kStatements.begin(), kStatements.end(), key,
                                   [](const Keyword& k, const KeywordKey& v) { return k.key < v; });
  if (it == kStatements.end() || !(it->key == key) || it->word != word)
    return Fail(Format("脚本调用了一个无法识别的符号:%s!", word));
  return (this->*(it->handler))();
}

int ScriptInstance::Fail(std::string_view text) {
  SetErrorText(text);
  return SCRIPT_ERROR;
}

std::string_view ScriptInstance::Rest() const {
  const std::string_view text = Text();
  return m_readPosition < text.size() ? text.substr(m_readPosition) : std::string_view();
}

// Reader overflows leave their message in the error text; the statement goes on with an empty part.
// The parts are views into the text, which no statement changes.
std::string_view ScriptInstance::ReadPrefix() {
  std::size_t used = 0;
  std::string error;
  std::string_view part;
  if (!ReadPrefixView(Rest(), &used, &part, &error)) SetErrorText(error);
  m_readPosition += static_cast<std::uint32_t>(used);
  Charge(used);
  return part;
}

std::string_view ScriptInstance::ReadSuffix(bool* ok) {
  std::size_t used = 0;
  std::string error;
  std::string_view part;
  const bool read = ReadSuffixView(Rest(), &used, &part, &error);
  if (!read) SetErrorText(error);
  if (ok) *ok = read;
  m_readPosition += static_cast<std::uint32_t>(used);
  Charge(used);
  return part;
}

// The value keeps its text as written (quotes too): 变量 x = 1 + 2; gives x the text 1 + 2.
int ScriptInstance::StatementVariable() {
  const std::string_view name = ReadPrefix();
  const std::string_view value = ReadSuffix();
  SetVariable(name, ScriptValue::String(value));
  return SCRIPT_NEXT;
}

// Globals live as long as the host: a second definition by any instance fails, so a second run of
// a script that defines one fails too (kept as the language has it).
int ScriptInstance::StatementGlobal() {
  const std::string_view name = ReadPrefix();
  const std::string_view value = ReadSuffix();
  if (!m_globals) return SCRIPT_NEXT;
  if (m_globals->find(name) != m_globals->end())
    return Fail(Format("脚本%s全局变量%s重复定义!", m_name.Text(), name));
  m_globals->emplace(std::string(name), ScriptValue::String(value));
  return SCRIPT_NEXT;
}

int ScriptInstance::StatementTakeIn() { return BindNames(m_readPosition); }

int ScriptInstance::BindNames(std::size_t position) {
  const std::string_view text = Text();
  std::size_t p = position;
  int index = 0;
  for (;;) {
    while (p < text.size() && IsBlankChar(text[p])) ++p;
    const std::size_t start = p;
    while (p < text.size() && !IsDelimiterChar(text[p]) && !IsBlankChar(text[p])) ++p;
    const std::string_view name = text.substr(start, p - start);
    while (p < text.size() && text[p] != ',' && text[p] != ';' && text[p] != ')') ++p;
    const bool comma = p < text.size() && text[p] == ',';
    // A failing bind is charged for the names bound and the bytes scanned as a whole one is.
    if (comma && name.empty()) {
      Charge(index + p - position);
      return Fail("传入：接受参数名不能为空!");
    }
    if (!name.empty() && !GetParamValue(index++, name)) {
      Charge(index + p - position);
      return SCRIPT_ERROR;
    }
    if (!comma) break;
    ++p;
  }
  const std::size_t semicolon = text.find(';', p);
  Charge(index + std::min(semicolon, text.size()) - position);
  m_readPosition =
      static_cast<std::uint32_t>(semicolon == std::string_view::npos ? text.size() : semicolon + 1);
  return SCRIPT_NEXT;
}

int ScriptInstance::StatementPushOut() {
  ClearValues();
  PushOutList& list = m_pushOuts[m_readPosition];
  if (list.next == 0 || list.localCount != m_locals.size()) ReadPushOutList(&list);
  for (const PushOutList::Item& item : list.items) PushValue(item.local ? *item.local : item.value);
  Charge(list.items.size());
  m_readPosition = list.next;
  return SCRIPT_NEXT;
}

void ScriptInstance::ReadPushOutList(PushOutList* list) {
  list->items.clear();
  list->localCount = m_locals.size();
  const std::string_view text = Text();
  std::size_t p = m_readPosition;
  for (;;) {
    while (p < text.size() && IsBlankChar(text[p])) ++p;
    const std::size_t start = p;
    bool quoted = false;
    for (; p < text.size(); ++p) {
      if (text[p] == '"')
        quoted = !quoted;
      else if (!quoted && (IsDelimiterChar(text[p]) || IsBlankChar(text[p])))
        break;
    }
    const std::string_view item = text.substr(start, p - start);
    quoted = false;
    for (; p < text.size(); ++p) {
      if (text[p] == '"')
        quoted = !quoted;
      else if (!quoted && (text[p] == ',' || text[p] == ';'))
        break;
    }
    const bool comma = p < text.size() && text[p] == ',';
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') {
      list->items.push_back({nullptr, ScriptValue::String(item.substr(1, item.size() - 2))});
    } else if (!item.empty()) {
      // A local variable gives its value (globals are not looked up); anything else its own text.
      const auto local = m_locals.find(item);
      if (local != m_locals.end())
        list->items.push_back({&local->second, ScriptValue()});
      else
        list->items.push_back({nullptr, ScriptValue::String(item)});
    } else if (comma) {
      list->items.push_back({nullptr, ScriptValue()});
    }
    if (!comma) break;
    ++p;
  }
  Charge(p - m_readPosition);
  list->next = static_cast<std::uint32_t>(p < text.size() ? p + 1 : text.size());
}

int ScriptInstance::StatementFunction() {
  const std::string_view name = ReadPrefix();
  if (!name.empty() && name.front() == '@')
    m_functionName = GetVariable(name.substr(1));
  else
    m_functionName = ScriptValue::String(name);
  m_status = SCRIPT_CALL;
  return SCRIPT_CALL;
}

// A label not yet passed is no variable, so a jump to it does nothing (kept as the language has it).
// A position at or past the end (a negative one reads as such) finishes the script.
int ScriptInstance::StatementJump() {
  const std::string_view label = ReadPrefix();
  const auto it = m_locals.find(label);
  if (it == m_locals.end()) return SCRIPT_NEXT;
  m_blockDepth = 0;
  const int target = it->second.ToInt();
  m_readPosition = target < 0 || static_cast<std::size_t>(target) >= Text().size()
                       ? static_cast<std::uint32_t>(Text().size())
                       : static_cast<std::uint32_t>(target);
  return SCRIPT_NEXT;
}

int ScriptInstance::StatementLabel() {
  const std::string_view label = ReadPrefix();
  SetVariable(label, ScriptValue(static_cast<unsigned>(m_readPosition)));
  return SCRIPT_NEXT;
}

int ScriptInstance::StatementOperate() {
  if (GetValueCount() < 2) return Fail(Format("运算传入参数不能小于2,%s", Rest()));
  bool read = false;
  const std::string_view o = ReadSuffix(&read);
  if (!read) return SCRIPT_ERROR;
  ScriptValue a = std::move(m_values[0]), b = std::move(m_values[1]);
  Charge(a.Text().size() + b.Text().size());
  static constexpr std::uint8_t kTypes[] = {SVT_UNSET, SVT_INTEGER, SVT_UNSIGNED, SVT_DOUBLE, SVT_STRING};
  for (ScriptValue* v : {&a, &b}) {
    if (m_defaultType >= 1 && m_defaultType <= 4)
      v->SetType(kTypes[m_defaultType], v->GetFlag());
    else
      v->InferType();
  }
  ClearValues();
  ScriptValue result;
  if ((o == "+" || o == "*") && a.JoinsTexts()) {
    // Both join texts. One longer than a value may hold stops the script, so a loop that keeps
    // appending ends instead of copying ever longer texts.
    if (a.Text().size() + b.Text().size() > kScriptValueTextLimit)
      return Fail(ScriptInterruptedText(m_name.Text()));
    result = std::move(a) + b;
  } else if (o == "+") {
    result = a + b;
  } else if (o == "-") {
    result = a - b;
  } else if (o == "*") {
    result = a * b;
  } else if (o == "/") {
    result = a / b;
  } else if (o == "%") {
    // A divisor reading 0 gives 0, and so does the one remainder that would trap.
    const int l = a.ToInt(), r = b.ToInt();
    result = ScriptValue(r == 0 || (l == std::numeric_limits<int>::min() && r == -1) ? 0 : l % r);
  } else if (o == "==") {
    result = ScriptValue(a == b);
  } else if (o == "!=") {
    result = ScriptValue(a != b);
  } else if (o == "<") {
    result = ScriptValue(a < b);
  } else if (o == ">=") {
    result = ScriptValue(a >= b);
  } else if (o == "<=") {
    result = ScriptValue(a < b || a == b);
  } else if (o == ">") {
    // Integers whatever the types (kept as the language has it).
    result = ScriptValue(a.ToInt() > b.ToInt());
  } else if (o == "&&") {
    result = ScriptValue(a.ToBool() != 0 && b.ToBool() != 0);
  } else if (o == "||") {
    result = ScriptValue(a.ToBool() != 0 || b.ToBool() != 0);
  } else if (o == "&") {
    result = ScriptValue(static_cast<unsigned>(a.ToInt() & b.ToInt()));
  } else if (o == "|") {
    result = ScriptValue(static_cast<unsigned>(a.ToInt() | b.ToInt()));
  } else {
    return Fail(Format("无法匹配的运算操作符%s!", o));
  }
  PushValue(std::move(result));
  return SCRIPT_NEXT;
}

int ScriptInstance::StatementBegin() {
  std::size_t used = 0;
  std::string error;
  m_name = CheckFunctionNameLength(Rest(), &used, &error);
  m_readPosition += static_cast<std::uint32_t>(used);
  if (m_name.Text().empty()) return Fail(error.empty() ? "脚本名为空!" : error);
  const std::string_view text = Text();
  const std::size_t open = text.find('(', m_readPosition);
  const std::size_t semicolon = text.find(';', m_readPosition);
  Charge(used + std::min(open, text.size()) + std::min(semicolon, text.size()) - 2 * m_readPosition);
  if (open == std::string_view::npos || open > semicolon) return BindNames(m_readPosition);
  return BindNames(open + 1);
}

int ScriptInstance::StatementEnd() {
  m_status = 0;
  m_readPosition = 0;
  return SCRIPT_FINISHED;
}

int ScriptInstance::StatementInterpreter() {
  const double version = ScriptTextToDouble(ReadPrefix());
  if (version > 1.0) return Fail("脚本版本号过高,请换用更高级的脚本解释器!");
  m_version = version;
  return SCRIPT_NEXT;
}

// The label is found by plain substring: with x = 1 a 标记 10; before 标记 1; is taken (kept as the
// language has it). 匹配完毕 only marks the end: reaching it fails as an unknown word.
int ScriptInstance::StatementMatch() {
  const ScriptValue value = GetVariable(ReadPrefix());
  if (value.IsUnset()) return Fail("匹配语句不能匹配空.");
  const std::string_view text = Text();
  const std::size_t end = text.find(script_words::kMatchEnd, m_readPosition);
  if (end == std::string_view::npos) return Fail("匹配错误，没有正确的结束语.");
  const std::string label = std::string(script_words::kLabel) + ' ' + value.Text();
  const std::size_t at = text.find(label, m_readPosition);
  Charge(2 * (end - m_readPosition) + label.size());
  if (at != std::string_view::npos && at < end) {
    const std::size_t semicolon = FindScriptCharOutsideQuotes(text, ';', at);
    m_readPosition = static_cast<std::uint32_t>(semicolon < text.size() ? semicolon + 1 : text.size());
  } else {
    m_readPosition =
        static_cast<std::uint32_t>(std::min(text.size(), end + script_words::kMatchEnd.size() + 1));
  }
  return SCRIPT_NEXT;
}

int ScriptInstance::TestCondition(bool loop, const char* message) {
  const std::string_view name = ReadPrefix();
  const ScriptValue* value = FindVariable(name);
  if (value) Charge(value->Text().size());
  // An undefined name reads as its own text.
  if (value ? value->ToBool() : ScriptValue::String(name).ToBool()) return SCRIPT_NEXT;
  return loop ? LeaveLoop(message) : SkipBlock(message);
}

int ScriptInstance::StatementIf() { return TestCondition(false, "条件句括号匹配错误!%s"); }
int ScriptInstance::StatementWhile() { return TestCondition(true, "While条件句括号匹配错误!%s"); }
int ScriptInstance::StatementForIf() { return TestCondition(true, "条件句括号匹配错误!%s"); }

int ScriptInstance::StatementElse() {
  if (m_values.empty()) return Fail(Format("Else语法错误，缺乏前置条件%s", Rest()));
  const ScriptValue condition = PopValue();
  Charge(condition.Text().size());
  if (!condition.ToBool()) return SCRIPT_NEXT;
  return SkipBlock("条件句Else括号匹配错误!%s");
}

namespace {

// Where reading goes on after a block: past the ';' that follows the '}' (outside quotes) closing
// it, or at the text's end when no ';' follows; npos when the block has no '}'. With `inside` false
// a block opens at or after `from` and its own '}' ends it; with `inside` true the search starts
// within the block, so the first '}' without its '{' ends it.
std::size_t AfterBlock(std::string_view text, std::size_t from, bool inside) {
  int depth = 0;
  bool quoted = false;
  for (std::size_t p = from; p < text.size(); ++p) {
    const char c = text[p];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '{') ++depth;
    if (c == '}' && (inside ? --depth < 0 : --depth == 0)) {
      const std::size_t semicolon = FindScriptCharOutsideQuotes(text, ';', p);
      return semicolon < text.size() ? semicolon + 1 : text.size();
    }
  }
  return std::string_view::npos;
}

}  // namespace

int ScriptInstance::SkipBlock(const char* message) {
  const std::size_t next = AfterBlock(Text(), m_readPosition, false);
  Charge((next == std::string_view::npos ? Text().size() : next) - m_readPosition);
  if (next == std::string_view::npos) return Fail(Format(message, ""));
  m_readPosition = static_cast<std::uint32_t>(next);
  return SCRIPT_NEXT;
}

int ScriptInstance::LeaveLoop(const char* message) {
  const std::size_t next = AfterBlock(Text(), m_readPosition, true);
  Charge((next == std::string_view::npos ? Text().size() : next) - m_readPosition);
  if (next == std::string_view::npos) return Fail(Format(message, ""));
  m_readPosition = static_cast<std::uint32_t>(next);
  if (m_blockDepth > 0) --m_blockDepth;
  return SCRIPT_NEXT;
}

int ScriptInstance::StatementWhileStart() { return PushBlock(m_readPosition) ? SCRIPT_NEXT : SCRIPT_ERROR; }

int ScriptInstance::StatementBreak() {
  if (m_blockDepth == 0) return SCRIPT_NEXT;
  const std::string_view text = Text();
  int depth = 0;
  bool quoted = false;
  Charge(text.size() - m_readPosition);  // at most the rest of the text is scanned
  for (std::size_t p = m_readPosition; p < text.size(); ++p) {
    const char c = text[p];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '{') ++depth;
    if (c != '}' || --depth > 0) continue;
    // With no block left there is no loop to leave: fail instead of reading an empty stack.
    if (m_blockDepth == 0) break;
    if (m_blocks[--m_blockDepth] != 0) {
      m_readPosition = static_cast<std::uint32_t>(p + 1);
      return SCRIPT_NEXT;
    }
    depth = 0;
  }
  return Fail(Format("跳出失败!%s", ""));
}

// Without a %ForBeGin% after it (only hand-made text) the loop is broken: an error, not a jump.
int ScriptInstance::StatementForStart() {
  const std::string_view text = Text();
  const std::size_t begin = text.find(script_words::kForBegin, m_readPosition);
  Charge(std::min(begin, text.size()) - m_readPosition);
  if (begin == std::string_view::npos) return Fail(Format("条件句括号匹配错误!%s", Rest()));
  if (!PushBlock(m_readPosition)) return SCRIPT_ERROR;
  m_readPosition = static_cast<std::uint32_t>(begin + script_words::kForBegin.size());
  return SCRIPT_NEXT;
}

int ScriptInstance::StatementForBegin() { return SCRIPT_NEXT; }

int ScriptInstance::StatementOpen() {
  if (!PushBlock(0)) return SCRIPT_ERROR;
  const std::size_t semicolon = Text().find(';', m_readPosition);
  Charge(std::min(semicolon, Text().size()) - m_readPosition);
  m_readPosition =
      static_cast<std::uint32_t>(semicolon == std::string_view::npos ? Text().size() : semicolon + 1);
  return SCRIPT_NEXT;
}

// A loop's "}" goes back to its condition (the entry stays); a plain block's leaves "TRUE" on the
// value stack for a 否则 after it.
int ScriptInstance::StatementClose() {
  if (m_blockDepth == 0) return Fail("右括号匹配错误!少了一个左括号,大哥!");
  const std::uint32_t top = m_blocks[m_blockDepth - 1];
  if (top != 0) {
    m_readPosition = top;
    return SCRIPT_NEXT;
  }
  ClearValues();
  PushValue(ScriptValue::String(kTrue));
  --m_blockDepth;
  return SCRIPT_NEXT;
}

int ScriptInstance::StatementParallel() {
  ++m_parallelCount;
  return SCRIPT_NEXT;
}

// One character, so a message never starts inside one.
int ScriptInstance::StatementEmpty() {
  m_readPosition += static_cast<std::uint32_t>(std::max<std::size_t>(1, ScriptCharLength(Rest())));
  return SCRIPT_NEXT;
}
