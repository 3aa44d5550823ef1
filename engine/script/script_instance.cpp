/*
 * Holds one script's compiled text and the state of its run. Load stores the text and has
 * ParseHeader take the name and parameter count from its first statement. Values travel over
 * m_values: SplitScriptArgs appends to it, PopValue takes from its end, and GetParamValue copies
 * an entry into a local variable. Failures in the header, the parameters or the block stack leave
 * an error text and return false or 0.
 */
#include "engine/script/script_instance.h"

#include <algorithm>

#include "engine/script/script_text.h"

// The copy gets a completion object of its own, since m_completion owns its target. The work count
// and m_pushOuts are not carried over.
ScriptInstance::ScriptInstance(const ScriptInstance& other)
    : m_completion(other.m_completion ? std::make_unique<ScriptCompletion>(*other.m_completion) : nullptr),
      m_parallelCount(other.m_parallelCount),
      m_paramCount(other.m_paramCount),
      m_source(ScriptValue::String(other.m_source.Text())),
      m_caller(other.m_caller),
      m_name(other.m_name),
      m_errorText(other.m_errorText),
      m_version(other.m_version),
      m_readPosition(other.m_readPosition),
      m_status(other.m_status),
      m_id(other.m_id),
      m_awaitedId(other.m_awaitedId),
      m_defaultType(other.m_defaultType),
      m_blockDepth(other.m_blockDepth),
      m_functionName(other.m_functionName),
      m_values(other.m_values),
      m_locals(other.m_locals),
      m_globals(other.m_globals) {
  for (int i = 0; i < kBlockLimit; ++i) m_blocks[i] = other.m_blocks[i];
}

std::string ScriptInterruptedText(std::string_view script) {
  return std::string("<color=255>调用脚本<rgb=0,0,255;>")
      .append(script)
      .append("<rgb=255,255,255>失败,串行调用被打断!");
}

bool ScriptInstance::Load(const ScriptValue& compiled) {
  // Values and locals are dropped just when a script was loaded before, so values pushed ahead of
  // the first Load survive it.
  if (!m_source.Text().empty()) {
    m_values.clear();
    m_locals.clear();

    m_version = 0.0;
    m_readPosition = 0;
    m_functionName.ClearType();
  }
  m_source = compiled;
  m_version = 1.0;
  m_readPosition = 0;
  m_status = 0;
  m_work = 0;
  m_pushOuts.clear();
  return ParseHeader();
}

// A begin word followed by f(a,b); gives the name f and 2 parameters. On failure the new source
// stays stored.
bool ScriptInstance::ParseHeader() {
  const std::string_view text = Text();
  const std::size_t begin = text.find(script_words::kBegin);
  if (begin == std::string_view::npos) {
    SetErrorText("脚本名为空!");
    return false;
  }
  const std::size_t afterWord = begin + script_words::kBegin.size();
  std::size_t used = 0;
  std::string error;
  m_name = CheckFunctionNameLength(text.substr(afterWord), &used, &error);
  if (m_name.Text().empty()) {
    // An over-long name keeps its reader's message, which says more than an empty name.
    SetErrorText(error.empty() ? "脚本名为空!" : error);
    return false;
  }
  // The parentheses are looked for in the header statement alone, not in the statements after it.
  const std::size_t headerEnd =
      std::min(FindScriptCharOutsideQuotes(text, ';', begin), text.find('\n', begin));
  const std::string_view header =
      text.substr(begin, headerEnd == std::string_view::npos ? text.npos : headerEnd - begin);
  const std::size_t nameEnd = afterWord + used - begin;
  const std::size_t open = header.find('(', nameEnd);
  // Without a "(" close becomes npos as well, so the one test below covers both parentheses.
  const std::size_t close = open == std::string_view::npos ? open : header.find(')', open);
  if (close == std::string_view::npos) {
    SetErrorText(std::string("脚本头缺少参数括号:").append(header));
    return false;
  }
  m_paramCount = static_cast<std::uint8_t>(CountListItems(header.substr(open + 1, close - open - 1)));
  return true;
}

// An empty stack gives an unset value, not an error.
ScriptValue ScriptInstance::PopValue() {
  if (m_values.empty()) return ScriptValue();
  ScriptValue value = std::move(m_values.back());
  m_values.pop_back();
  return value;
}

ScriptValue ScriptInstance::GetValue(int index) const {
  const ScriptValue* value = ValueAt(index);
  return value ? *value : ScriptValue();
}

// Index 0 is the oldest value. The pointer leads into m_values, so a push or pop can invalidate
// it.
const ScriptValue* ScriptInstance::ValueAt(int index) const {
  if (index < 0 || index >= GetValueCount()) return nullptr;
  return &m_values[static_cast<std::size_t>(index)];
}

std::string ScriptInstance::JoinValues() const {
  std::string text;
  for (std::size_t i = 0; i < m_values.size(); ++i) {
    if (i > 0) text += ',';
    text += m_values[i].Text();
  }
  return text;
}

// The length JoinValues would produce, without building the text: "ab" and "c" give 1 + 3 = 4. The
// two have to change together.
std::size_t ScriptInstance::JoinedLength() const {
  std::size_t length = m_values.empty() ? 0 : m_values.size() - 1;
  for (const ScriptValue& value : m_values) length += value.Text().size();
  return length;
}

// Appends to the values already there and returns the total, not the number added. "a , b " adds
// "a" and "b "; a comma as the very last byte adds no empty item.
int ScriptInstance::SplitScriptArgs(std::string_view text) {
  Charge(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlankChar(text[i])) ++i;
    const std::size_t comma = FindScriptCharOutsideQuotes(text, ',', i);
    std::string_view item = text.substr(i, comma - i);
    if (comma >= text.size()) {
      m_values.push_back(ScriptValue::String(item));  // the last item keeps its trailing blanks
      break;
    }
    while (!item.empty() && IsBlankChar(item.back())) item.remove_suffix(1);
    m_values.push_back(ScriptValue::String(item));
    Charge(1);
    i = comma + 1;
  }
  return GetValueCount();
}

// Writes to the locals alone, so a global of the same name is hidden, not changed.
int ScriptInstance::SetVariable(std::string_view name, const ScriptValue& value) {
  auto it = m_locals.find(name);
  if (it == m_locals.end())
    m_locals.emplace(std::string(name), value);
  else
    it->second = value;
  return 1;
}

const ScriptValue* ScriptInstance::FindVariable(std::string_view name) const {
  if (auto it = m_locals.find(name); it != m_locals.end()) return &it->second;
  if (m_globals) {
    if (auto it = m_globals->find(name); it != m_globals->end()) return &it->second;
  }
  return nullptr;
}

// An unknown name comes back as its own text, so a literal such as 12 can be passed through the
// same call.
ScriptValue ScriptInstance::GetVariable(std::string_view name) const {
  const ScriptValue* value = FindVariable(name);
  return value ? *value : ScriptValue::String(name);
}

// Copies the value without popping it, so the indexes of the other parameters hold. With too few
// values the variable is left untouched.
int ScriptInstance::GetParamValue(int index, std::string_view name) {
  const ScriptValue* value = ValueAt(index);
  if (!value) {
    SetErrorText(GetName() + ":GetParamValue错误,传入参数不足!");
    return 0;
  }
  return SetVariable(name, *value);
}

// Entries 0 to m_blockDepth - 1 are in use; a full stack is left unchanged and reported by 0.
int ScriptInstance::PushBlock(std::uint32_t entry) {
  if (m_blockDepth >= kBlockLimit) {
    SetErrorText("段落嵌套过多!");
    return 0;
  }
  m_blocks[m_blockDepth++] = entry;
  return 1;
}
