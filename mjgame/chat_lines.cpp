#include "mjgame/chat_lines.h"

#include <cstdio>

#include "engine/core/game_base.h"

std::string FormatChatLine(const char* format, int tag, int text, const std::string& a,
                           const std::string& b) {
  const int n = std::snprintf(nullptr, 0, format, tag, text, a.c_str(), b.c_str());
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::snprintf(out.data(), out.size() + 1, format, tag, text, a.c_str(), b.c_str());
  return out;
}

void WriteChatLine(const std::string& line) {
  if (ChatLineSink sink = GetChatLineSink()) sink(line.c_str());
}
