// Arbitrary bytes as a compiled script, stepped statement by statement: every statement, scan and
// jump must stay inside the text, and no arithmetic may trap. The run stops once the instance has
// done kWorkBudget units of work (statements, names bound, characters read or copied), so a
// statement of many names or long texts counts for what it does; a call (12000) is answered as a
// script function's is, its arguments joined into one text (no longer than a text may be, or the
// run stops) and split back as its results, and the script goes on.
#include <cstdint>
#include <string>

#include "engine/script/script_instance.h"

namespace {

// About ten thousand statements of ordinary length, and little enough that every input ends well
// within 100 ms under the sanitizers.
constexpr std::uint64_t kWorkBudget = 200000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptVariables globals;
  ScriptInstance instance;
  instance.Load(ScriptValue::String(std::string(reinterpret_cast<const char*>(data), size)));
  instance.SetGlobals(&globals);
  while (instance.GetWork() < kWorkBudget) {
    const int status = instance.ExecuteStatement();
    if (status != SCRIPT_NEXT && status != SCRIPT_CALL) break;
    if (status == SCRIPT_CALL) {
      if (instance.JoinedLength() > kScriptValueTextLimit) break;
      const std::string joined = instance.JoinValues();
      instance.ClearValues();
      instance.SplitScriptArgs(joined);
    }
  }
  return 0;
}
