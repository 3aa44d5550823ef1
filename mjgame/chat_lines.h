// The game's own lines in the chat pane: the colours of the system's tag and text, a line made
// from a printf format with those colours and up to two names, and the line handed to the pane.
#pragma once

#include <string>

// COLORREF values, written in decimal into a line's colour marks: the tag "[系统]" red, the text
// dark green.
inline constexpr int CHAT_SYSTEM_TAG_COLOR = 255;
inline constexpr int CHAT_SYSTEM_TEXT_COLOR = 4953725;

// The line of a format that takes the tag's and the text's colour (two %d) and up to two names
// (%s; a name never acts as markup); empty when the format makes nothing.
std::string FormatChatLine(const char* format, int tag, int text, const std::string& a,
                           const std::string& b = std::string());
// The line to the chat pane's sink (nothing without one).
void WriteChatLine(const std::string& line);
