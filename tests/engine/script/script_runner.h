// Runs compiled scripts in the tests: a block compiled from source (or compiled text written by
// hand) loaded into an instance with its own globals, stepped until a statement answers anything
// but 10500 (函数 stops it with 12000).
#pragma once

#include <string>

#include "engine/script/script_compiler.h"
#include "engine/script/script_instance.h"
#include "tests/engine/script/script_test_support.h"

namespace scripttest {

class ScriptRunner {
 public:
  // Source statements inside "脚本开始 t(<params>);" ... "脚本结束;".
  static std::string Source(const std::string& body, const std::string& params = "") {
    return "脚本开始 t(" + params + ");\r\n" + body + "\r\n脚本结束;";
  }

  // Compiles the block; false when it does not compile or load.
  bool Compile(const std::string& block) {
    const ScriptValue compiled = CompileScriptBlock(host, block);
    if (compiled.IsUnset()) return false;
    return LoadCompiled(compiled.Text());
  }
  bool LoadCompiled(const std::string& text) {
    const bool loaded = instance.Load(ScriptValue::String(text));
    instance.SetGlobals(&globals);
    return loaded;
  }
  // Steps at most limit statements; the first status other than 10500.
  int Run(const std::string& arguments = "", int limit = 100000) {
    if (!arguments.empty()) instance.SplitScriptArgs(arguments);
    int status = SCRIPT_NEXT;
    for (int i = 0; i < limit && status == SCRIPT_NEXT; ++i) status = instance.ExecuteStatement();
    return status;
  }
  // A local's text, or "(none)".
  std::string Local(const std::string& name) const {
    const auto it = instance.GetLocals().find(name);
    return it == instance.GetLocals().end() ? "(none)" : it->second.Text();
  }

  TestCompileHost host;
  ScriptVariables globals;
  ScriptInstance instance;
};

}  // namespace scripttest
