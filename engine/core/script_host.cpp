#include "engine/core/script_host.h"

#include <cstdlib>
#include <cstring>

#include "engine/base/day_log.h"
#include "engine/core/engine_core.h"
#include "engine/core/game_base.h"
#include "engine/script/script_text.h"
#include "platform/base/text.h"

ScriptHost::ScriptHost() : m_expression(std::make_unique<ScriptExpressionState>()) {}

ScriptHost::~ScriptHost() = default;

int ScriptHost::LoadScriptText(const char* text) {
  if (!text) return -1;
  // One UTF-8 text inside, so a GBK file and its UTF-8 twin give the same definitions.
  const std::string source = platform::DecodeTextFile(text);
  std::size_t position = 0;
  int blocks = 0;
  for (;;) {
    ScriptValue block = SplitScriptBlocks(source, &position);
    if (block.IsUnset()) break;
    ++blocks;
    std::string body = block.GetText();
    StripScriptComments(&body);
    const ScriptValue compiled = CompileScriptBlock(*this, body);
    if (compiled.IsUnset()) return -1;
    auto record = std::make_unique<ScriptInstance>();
    if (!record->Load(compiled)) {
      ReportError(record->GetErrorText());
      return -1;
    }
    record->SetGlobals(&m_globals);
    const std::string name = record->GetName();
    // The first definition of a name wins, across files too; a later one is dropped silently.
    if (m_definitions.find(name) == m_definitions.end()) m_definitions.emplace(name, std::move(record));
  }
  return blocks;
}

const ScriptInstance* ScriptHost::FindDefinition(const std::string& name) const {
  auto it = m_definitions.find(name);
  return it == m_definitions.end() ? nullptr : it->second.get();
}

void ScriptHost::ReportError(const std::string& text) {
  if (!m_core) {
    GameLog("%s", text.c_str());
    return;
  }
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  m_core->PushCommand(SYSCB_MESSAGE_BOX, ArgBlock{copy, text.size() + 1, ArgRelease::kHeap});
}
