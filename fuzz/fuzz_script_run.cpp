// Arbitrary bytes as a compiled script, stepped statement by statement: every statement, scan and
// jump must stay inside the text, and no arithmetic may trap. At most 10,000 statements run; a
// call (12000) is answered as done, so the script goes on.
#include <cstdint>
#include <string>

#include "engine/script/script_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptVariables globals;
  ScriptInstance instance;
  instance.Load(ScriptValue::String(std::string(reinterpret_cast<const char*>(data), size)));
  instance.SetGlobals(&globals);
  for (int i = 0; i < 10000; ++i) {
    const int status = instance.ExecuteStatement();
    if (status != SCRIPT_NEXT && status != SCRIPT_CALL) break;
  }
  return 0;
}
