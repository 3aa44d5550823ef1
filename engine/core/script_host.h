// The script host: the engine object that owns a game's scripts. It compiles the script files
// that the resource manager loads into definitions (the first definition of a name wins, across
// files too), keeps the global script variables and the expression compiler's buffers, and shows
// script errors in the engine's message box (command 88).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/engine_object.h"
#include "engine/resources/resource_manager.h"
#include "engine/script/script_compiler.h"
#include "engine/script/script_instance.h"

class ScriptHost : public EngineObject, public ScriptTextSink, public ScriptCompileHost {
 public:
  // Function-set flags.
  static constexpr std::uint32_t kPlaneFunctions = 1;
  static constexpr std::uint32_t kEntityFunctions = 2;
  static constexpr std::uint32_t kResourceFunctions = 4;

  ScriptHost();
  ~ScriptHost() override;

  // Compiles and stores every block of a script file (UTF-8 or GBK): the number of blocks read,
  // or -1 when a block failed to compile or to load (definitions stored before it stay).
  int LoadScriptText(const char* text) override;
  int GetScriptCount() const { return static_cast<int>(m_definitions.size()); }
  // The definition of that name, or null.
  const ScriptInstance* FindDefinition(const std::string& name) const;

  void EnablePlaneFunctions() { m_functionSets |= kPlaneFunctions; }
  void EnableEntityFunctions() { m_functionSets |= kEntityFunctions; }
  void EnableResourceFunctions() { m_functionSets |= kResourceFunctions; }
  std::uint32_t GetFunctionSets() const { return m_functionSets; }

  ScriptVariables& GetGlobals() { return m_globals; }

  // Shows a text (rich-text markup allowed) in the engine's message box: a heap copy queued as
  // command 88 for the engine, which frees it. Without a core the text goes to the day log.
  virtual void ReportError(const std::string& text) override;

  ScriptExpressionState& GetExpressionState() override { return *m_expression; }

 private:
  std::uint32_t m_functionSets = 0;
  std::map<std::string, std::unique_ptr<ScriptInstance>, std::less<>> m_definitions;
  ScriptVariables m_globals;
  std::unique_ptr<ScriptExpressionState> m_expression;
};
