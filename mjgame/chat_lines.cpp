/*
 * Measures a chat line, formats it into a string of that size, and separately passes finished
 * lines to the current sink.
 */
#include "mjgame/chat_lines.h"

#include <cstdio>

#include "engine/core/game_base.h"
#include "net/base/zfk_util.h"

std::string FormatChatLine(const char* format, int tag, int text, const std::string& nameA,
                           const std::string& nameB) {
  // The names are players' own texts: never markup.
  const std::string a = ChatMarkupText(nameA), b = ChatMarkupText(nameB);
  const int n = std::snprintf(nullptr, 0, format, tag, text, a.c_str(), b.c_str());
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  // The extra one makes room for the terminator, which lands on the string's own; without it the
  // last character would be cut.
  if (n > 0) std::snprintf(out.data(), out.size() + 1, format, tag, text, a.c_str(), b.c_str());
  return out;
}

void WriteChatLine(const std::string& line) {
  if (ChatLineSink sink = GetChatLineSink()) sink(line.c_str());
}
