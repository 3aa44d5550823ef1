// The engine's day log: every failure of the engine is one line in
// "<program folder>Game<yyyy><mm><dd>.log", the file the network log writes too.
#pragma once

#include <string>

// Appends "yyyy/mm/dd     hh:mm:ss      <message>" and one CR LF. The message is cut at 1023
// bytes; a line that cannot be written is lost without a word.
void GameLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text that the last-error box shows for a failed system call:
// "<context> 由于以下错误而失败: <system text of errno>".
std::string LastErrorText(const char* context);

// Shows LastErrorText(context) in a message box captioned "错误" with the error icon.
void ShowLastError(const char* context);
