// The four message-box icons (information, error, warning, question) as small pictures of our
// own, drawn once in code at 32 x 32 and kept for the life of the program.
#pragma once

#include "platform/window/icon.h"

enum class SystemIcon { kInformation, kError, kWarning, kQuestion };

// The icon of that kind; the same handle every time (never destroyed by the caller).
HICON GetSystemIcon(SystemIcon kind);
