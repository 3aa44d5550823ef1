// Small text helpers that settings readers on every level share: trimming blanks and the
// "r g b" colour texts skins write.
#pragma once

#include <string>

#include "platform/base/types.h"

// Removes blanks (' ' only) at both ends, in place; returns text.
char* TrimSpaces(char* text);
std::string TrimSpaces(std::string text);

// "r g b" (decimals) as a COLORREF, each part masked to 8 bits; a missing part repeats the one
// before; the default for an empty or null text. Skins write their colours so.
COLORREF ParseRgbColor(const char* text, COLORREF defaultColor);
