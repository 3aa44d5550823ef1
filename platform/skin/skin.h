// The skin library: loads a skin (a folder with its skin.ini), serves the pictures named in the
// ini's [BitmapResource] section as bitmaps, and takes the window hooks the client calls. The
// hooks are taken, not acted on: the windows keep their own look. A test can install a hook that
// sees every call in order (SetSkinCallHook), to check the calls of start-up, switching and exit.
// The calls belong to the UI thread; the library also guards its state with a lock.
// The number in each comment is the library's own number for the call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"

// 3: loads the skin whose skin.ini is `iniPath` at start-up; `flags` is recorded (the client
// passes 1). TRUE when the ini is a readable file; otherwise FALSE and no skin is loaded.
// A skin loaded before is unloaded first.
BOOL SkinLoad(const char* iniPath, int flags);
// 5: switches to another skin while running. The old skin's pictures stay valid until the
// switch has finished and are freed then; when the new ini cannot be read the old skin stays
// and the answer is FALSE.
BOOL SkinSwitch(const char* iniPath, int flags);
// 2: unloads the skin and frees every picture it handed out. TRUE also when none was loaded.
BOOL SkinUnload();
// 12: the main window exists (the client passes 0x80).
BOOL SkinMainWindowCreated(HWND window, DWORD flags);
// 39: the window is about to be hidden.
BOOL SkinWindowHiding(HWND window);
// 37: an owner-drawn button of the table view (the client passes 0).
BOOL SkinOwnerDrawButton(HWND button, DWORD flags);

// The picture `name` of the loaded skin: the file that the key `name` of [BitmapResource]
// (any case) names beside skin.ini. The bitmap belongs to the library (never delete it); the
// same handle comes back until the next switch has finished or the unload. Null when no skin
// is loaded, the key is missing or the file is not a readable picture (a log line says which).
HBITMAP skinppGetBitmapRes(const char* name);
// The window's background is to be taken from the picture selected into `dc`.
BOOL skinppSetBackgroundDC(HWND window, HDC dc);
// Whether the library erases the dialog's background.
BOOL skinppSetDialogEraseBkgnd(HWND dialog, BOOL erase);

namespace platform {

// One call to the library: its number (0 for the named calls), its name and its arguments as
// text ("path, 1"; windows and DCs as hexadecimal handles).
struct SkinCall {
  int number = 0;
  std::string name;
  std::string args;
};
// The hook is called under the library's lock with each call as it is made (none: nothing is
// kept); it must not call the library. An empty hook removes it.
using SkinCallHook = std::function<void(const SkinCall&)>;
void SetSkinCallHook(SkinCallHook hook);

// The skin.ini of the loaded skin, or "" when none is loaded.
std::string LoadedSkinIni();

}  // namespace platform
