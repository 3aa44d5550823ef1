// The script host: the engine object that owns a game's scripts. It compiles the script files
// that the resource manager loads into definitions (the first definition of a name wins, across
// files too), keeps the global script variables and the expression compiler's buffers, starts
// scripts by name, runs them statement by statement, calls the built-in functions and other
// scripts, resumes waiting instances on the engine's commands, and shows script errors in the
// engine's message box (command 88). Everything runs on the UI thread.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "engine/core/engine_object.h"
#include "engine/resources/resource_manager.h"
#include "engine/script/script_compiler.h"
#include "engine/script/script_instance.h"

// Commands to the host's control: resume an instance after its wait, start one called in parallel.
// Their argument is the instance's id (not its address), so a command that outlives its instance
// finds nothing to run.
inline constexpr UINT SCRIPT_CMD_RESUME = 131;
inline constexpr UINT SCRIPT_CMD_START = 132;

class ScriptHost : public EngineObject, public ScriptTextSink, public ScriptCompileHost {
 public:
  // Runs nested deeper than this (a script calling or starting itself) fail instead of
  // exhausting the stack.
  static constexpr int kRunDepthLimit = 64;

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

  // Codes 131 and 132 run the instance whose id they carry, when it is still in the running list;
  // 0. Any other code: 1.
  int OnEvent(ControlEvent* event) override;

  // Starts a new instance of the definition with the comma-separated arguments; the result of
  // its run, or 13000 (reported) when there is no such definition.
  int StartScript(const std::string& name, const std::string& arguments);
  // Executes until the instance finishes (10000; it is deleted, its caller gets its results and
  // goes on when it waited for it), waits (11000), is suspended (14000) or fails (13000; reported,
  // it stays in the running list).
  virtual int RunInstance(ScriptInstance* instance);
  // The function named by the instance's current function name: the built-in sets, then
  // CallExtension, then a script (serial, or parallel through command 132).
  virtual int CallFunction(ScriptInstance* instance);
  // Further function names of a derived host; 15000 here.
  virtual int CallExtension(ScriptInstance* instance);
  // Shows a text (rich-text markup allowed) in the engine's message box: a heap copy queued as
  // command 88 for the engine, which frees it. An empty text is not shown; without a core the
  // text goes to the day log.
  virtual void ReportError(const std::string& text) override;
  // Reports the function-call error of kind 1 (too few arguments), 10 (the call failed), 20 (an
  // argument is not valid) or 30 (a serial call was interrupted); 13000.
  virtual int ReportCallError(ScriptInstance* instance, int kind);

  std::uint32_t NextInstanceId() { return ++m_instanceCounter; }
  // Instances started and not finished, the failed ones included.
  int GetRunningCount() const { return static_cast<int>(m_running.size()); }
  // The running instance with that id, or null.
  ScriptInstance* FindRunning(std::uint32_t id) const;

  ScriptExpressionState& GetExpressionState() override { return *m_expression; }

 private:
  // A new running instance of a definition, with the next id.
  ScriptInstance* NewInstance(const ScriptInstance& definition);
  void DeleteInstance(const ScriptInstance* instance);
  bool IsRunning(const ScriptInstance* instance) const;

  // The built-in sets (script_builtins.cpp); 15000 when the name is not theirs.
  int CallGeneralFunction(ScriptInstance& instance);
  int CallPlaneFunction(ScriptInstance& instance);
  int CallEntityFunction(ScriptInstance& instance);
  int CallResourceFunction(ScriptInstance& instance);

  std::uint32_t m_functionSets = 0;
  std::uint32_t m_instanceCounter = 0;
  int m_runDepth = 0;
  std::list<std::unique_ptr<ScriptInstance>> m_running;
  std::map<std::string, std::unique_ptr<ScriptInstance>, std::less<>> m_definitions;
  ScriptVariables m_globals;
  std::unique_ptr<ScriptExpressionState> m_expression;
};
