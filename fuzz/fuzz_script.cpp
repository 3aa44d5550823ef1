// Script files from anywhere into the script host's loader: splitting into blocks, comments,
// every reader, the expression compiler and the header parse. No input may crash, hang or read
// outside its text. When the trailing byte is odd, the bytes before it are wrapped in a block
// (header and end), so the fuzzer reaches the compiler without having to find both keywords.
#include <cstdint>
#include <string>

#include "engine/core/script_host.h"
#include "platform/base/path.h"

namespace {

// Reports are dropped: the fuzzer cares that they are made safely, not where they go.
class QuietHost : public ScriptHost {
 public:
  void ReportError(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Day-log lines of the compiler go to a folder that does not exist, so nothing is written.
  static platform::ScopedProgramDir noLog("/nonexistent-qubo-fuzz/");
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!text.empty()) {
    const bool wrap = (static_cast<unsigned char>(text.back()) & 1) != 0;
    text.pop_back();
    if (wrap) text = "脚本开始 fuzz(a, b);\r\n" + text + "\r\n脚本结束;";
  }
  QuietHost host;
  host.LoadScriptText(text.c_str());
  return 0;
}
