// Placeholder for the script host: an engine object that is registered at start-up; the script language
// follows later.
#pragma once

#include "engine/core/engine_object.h"
#include "engine/resources/resource_manager.h"

class ScriptHost : public EngineObject, public ScriptTextSink {
 public:
  // Script files of the resource manager; the language is not there yet, so the text is taken
  // and nothing runs.
  int LoadScriptText(const char*) override { return 0; }
  // Built-in function groups.
  static constexpr int kPlaneFunctions = 1;
  static constexpr int kEntityFunctions = 2;
  static constexpr int kResourceFunctions = 4;
  void EnableBuiltins(int groups) { m_builtins |= groups; }
  int Builtins() const { return m_builtins; }

 private:
  int m_builtins = 0;
};
