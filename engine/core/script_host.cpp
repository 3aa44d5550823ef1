#include "engine/core/script_host.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/base/day_log.h"
#include "engine/core/engine_core.h"
#include "engine/core/game_base.h"
#include "engine/script/script_text.h"
#include "platform/base/text.h"

ScriptHost::ScriptHost() : m_expression(std::make_unique<ScriptExpressionState>()) {}

namespace {

// The id of an instance as a command's argument. It is no heap block: the host answers 0 for its
// commands, so the engine never frees it, and a command that reaches no handler keeps it too.
void* IdArgument(std::uint32_t id) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)); }
std::uint32_t IdOf(const void* argument) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(argument));
}

// The function-call error texts: the script's name, then the function's.
std::string CallErrorText(int kind, const std::string& script, const std::string& function) {
  const char* tail = nullptr;
  switch (kind) {
    case 1:
      tail = "参数不足!";
      break;
    case 10:
      tail = "失败!";
      break;
    case 20:
      tail = "失败,参数不合法!";
      break;
    case 30:
      return ScriptInterruptedText(script);
    default:
      return "";
  }
  return "<color=255>脚本<rgb=0,0,255;>" + script + "<rgb=255,255,255>调用函数<rgb=0,255,0>" + function +
         "<rgb=255,255,255>" + tail;
}

// Counts the nested runs of a host for the life of one run.
class RunDepth {
 public:
  explicit RunDepth(int* depth) : m_depth(depth) { ++*m_depth; }
  ~RunDepth() { --*m_depth; }
  RunDepth(const RunDepth&) = delete;
  RunDepth& operator=(const RunDepth&) = delete;

 private:
  int* m_depth;
};

}  // namespace

// Running instances first, then the definitions and the globals.
ScriptHost::~ScriptHost() {
  m_running.clear();
  m_definitions.clear();
  m_globals.clear();
}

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
  // A serial caller of a failed callee has no text of its own: one failure, one message box.
  if (text.empty()) return;
  if (!m_core) {
    GameLog("%s", text.c_str());
    return;
  }
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  m_core->PushCommand(SYSCB_MESSAGE_BOX, ArgBlock{copy, text.size() + 1, ArgRelease::kHeap});
}

int ScriptHost::ReportCallError(ScriptInstance* instance, int kind) {
  ReportError(CallErrorText(kind, instance->GetName(), instance->GetFunctionName()));
  return SCRIPT_ERROR;
}

int ScriptHost::OnEvent(ControlEvent* event) {
  if (event->code != SCRIPT_CMD_RESUME && event->code != SCRIPT_CMD_START) return 1;
  // Only an instance still running: a finished one's id names nothing any more, a failed one is
  // never resumed, and one waiting for a callee goes on when that callee finishes.
  ScriptInstance* instance = FindRunning(IdOf(event->data));
  if (instance && instance->GetStatus() != SCRIPT_ERROR && instance->GetAwaitedId() == 0)
    RunInstance(instance);
  return 0;
}

ScriptInstance* ScriptHost::FindRunning(std::uint32_t id) const {
  if (id == 0) return nullptr;
  for (const auto& instance : m_running)
    if (instance->GetId() == id) return instance.get();
  return nullptr;
}

bool ScriptHost::IsRunning(const ScriptInstance* instance) const {
  for (const auto& running : m_running)
    if (running.get() == instance) return true;
  return false;
}

ScriptInstance* ScriptHost::NewInstance(const ScriptInstance& definition) {
  auto instance = std::make_unique<ScriptInstance>(definition);
  instance->SetId(NextInstanceId());
  m_running.push_back(std::move(instance));
  return m_running.back().get();
}

void ScriptHost::DeleteInstance(const ScriptInstance* instance) {
  m_running.remove_if([instance](const std::unique_ptr<ScriptInstance>& p) { return p.get() == instance; });
}

int ScriptHost::StartScript(const std::string& name, const std::string& arguments) {
  const ScriptInstance* definition = FindDefinition(name);
  if (!definition) {
    ReportError("<break;break;>   脚本运行错误," + name + "不存在!<break;break>");
    return SCRIPT_ERROR;
  }
  ScriptInstance* instance = NewInstance(*definition);
  if (!arguments.empty()) {
    instance->ClearValues();
    instance->SplitScriptArgs(arguments);
  }
  return RunInstance(instance);
}

int ScriptHost::RunInstance(ScriptInstance* instance) {
  const RunDepth depth(&m_runDepth);
  if (m_runDepth > kRunDepthLimit) {
    // A script that calls or starts itself without end: the run that would go too deep fails.
    instance->SetStatus(SCRIPT_ERROR);
    return ReportCallError(instance, 30);
  }
  for (;;) {
    const int status = instance->ExecuteStatement();
    if (status == SCRIPT_FINISHED) break;
    if (status == SCRIPT_ERROR) {
      instance->SetStatus(SCRIPT_ERROR);
      ReportError(instance->GetErrorText());
      return SCRIPT_ERROR;  // the instance stays in the running list and is never resumed
    }
    if (status == SCRIPT_SUSPENDED) return SCRIPT_SUSPENDED;
    if (status != SCRIPT_CALL) continue;
    const int called = CallFunction(instance);
    if (called == SCRIPT_WAIT || called == SCRIPT_SUSPENDED) return called;
    if (called == SCRIPT_ERROR) {
      instance->SetStatus(SCRIPT_ERROR);
      ReportError(instance->GetErrorText());
      return SCRIPT_ERROR;
    }
  }
  // Finished: what the caller needs is read before the instance is deleted. Results travel as
  // text joined by "," (types are lost, a value holding a comma arrives as several).
  ScriptInstance* caller = instance->GetCaller();
  const std::uint32_t id = instance->GetId();
  if (caller && !IsRunning(caller)) caller = nullptr;
  if (caller && instance->JoinedLength() > kScriptValueTextLimit) {
    // Results travel as one text: past the longest a text may be, the run stops as a text
    // operation past it does.
    instance->SetStatus(SCRIPT_ERROR);
    ReportError(ScriptInterruptedText(instance->GetName()));
    return SCRIPT_ERROR;
  }
  if (caller) caller->SplitScriptArgs(instance->JoinValues());
  if (const ScriptCompletion* c = instance->GetCompletion(); c && m_core)
    m_core->PushCommand(c->command, ArgBlock::Borrowed(IdArgument(c->argument)), c->target);
  DeleteInstance(instance);
  if (caller && caller->GetAwaitedId() == id) {
    caller->SetAwaitedId(0);
    RunInstance(caller);
  }
  return SCRIPT_FINISHED;
}

int ScriptHost::CallFunction(ScriptInstance* instance) {
  int result = SCRIPT_NOT_HANDLED;
  try {
    result = CallGeneralFunction(*instance);
    if (result == SCRIPT_NOT_HANDLED && (m_functionSets & kPlaneFunctions))
      result = CallPlaneFunction(*instance);
    if (result == SCRIPT_NOT_HANDLED && (m_functionSets & kEntityFunctions))
      result = CallEntityFunction(*instance);
    if (result == SCRIPT_NOT_HANDLED && (m_functionSets & kResourceFunctions))
      result = CallResourceFunction(*instance);
  } catch (const std::exception&) {
    // Memory refused for what a script asked (a canvas, a text): the call failed.
    return ReportCallError(instance, 10);
  }
  if (result != SCRIPT_NOT_HANDLED) return result;
  result = CallExtension(instance);
  if (result != SCRIPT_NOT_HANDLED) return result;

  const std::string function = instance->GetFunctionName();
  const ScriptInstance* definition = FindDefinition(function);
  if (!definition) {
    ReportError("<color=255>脚本<rgb=0,0,255;>" + instance->GetName() +
                "<rgb=255,255,255>调用了一个不支持的函数<rgb=0,255,0>" + function);
    return SCRIPT_ERROR;
  }
  // The arguments travel as one text, bounded as every text is.
  if (instance->JoinedLength() > kScriptValueTextLimit) return ReportCallError(instance, 30);
  ScriptInstance* callee = NewInstance(*definition);
  callee->ClearValues();
  callee->SplitScriptArgs(instance->JoinValues());
  instance->ClearValues();
  const std::uint32_t calleeId = callee->GetId();
  if (instance->GetParallelCount() > 0) {
    // Started by the command pump later, without a caller: its results are dropped.
    instance->SetParallelCount(instance->GetParallelCount() - 1);
    if (m_core)
      m_core->SendCommand(GetControlId(), SCRIPT_CMD_START, ArgBlock::Borrowed(IdArgument(calleeId)), 1);
    return SCRIPT_NEXT;
  }
  callee->SetCaller(instance);
  const int status = RunInstance(callee);
  if (status == SCRIPT_ERROR) return SCRIPT_ERROR;
  if (status == SCRIPT_WAIT) {
    instance->SetAwaitedId(calleeId);
    instance->SetStatus(SCRIPT_WAIT);
    return SCRIPT_WAIT;
  }
  return SCRIPT_NEXT;
}

int ScriptHost::CallExtension(ScriptInstance*) { return SCRIPT_NOT_HANDLED; }
