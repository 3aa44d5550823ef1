// The ini reader and writer on arbitrary file bytes: parsing, every lookup and a rewrite must
// neither crash nor lose a line.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/profile.h"
#include "platform/base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::IniDocument doc = platform::IniDocument::Parse(bytes);
  (void)doc.Get("GAMESET", "Music");
  (void)platform::ParseProfileInt(bytes.substr(0, 32), 7);
  const std::string once = doc.Serialize();
  // A UTF-8 file is written back byte for byte; any file reads back as what was written.
  if (platform::IsValidUtf8(bytes) && once != bytes) __builtin_trap();
  if (platform::IniDocument::Parse(once).Serialize() != once) __builtin_trap();
  doc.Set("GAMESET", "Music", "1");
  doc.RemoveKey("SKIN", "Default");
  doc.RemoveSection("AI");
  (void)doc.Serialize();
  return 0;
}
