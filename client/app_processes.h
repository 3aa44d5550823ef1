// The application's operations that start processes: the hall, the program itself again, and
// the browser for a web address. They exist before the application object: it keeps the values
// they need in one `LaunchState` and calls them (the application will hold its state and pass it).
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"
#include "platform/window/window.h"

// Posted to the browser job's window when the browser was started; wParam is the job, which the
// receiver frees (delete).
inline constexpr UINT UM_BROWSER_DONE = 0x9056;

// The hall's command-line fields as the application keeps them.
struct LaunchState {
  int gameId = 0;
  std::string serverHost;
  int roomId = 0;
  std::uint32_t hallWindow = 0;  // the hall window's 32-bit id
  int field4 = 0;
  int userId = 0;
  int table = -1;
  int chair = -1;
  int lookOn = 0;
  int gameRunning = 0;
  std::string windowTitle;
  int serverPort = 0;
};

// Starts the hall program (GetPlatformExePath) without arguments. FALSE when the install record
// names none or it cannot start.
BOOL StartHall();

// The command line that starts the program again at the same table: fields 0-11 of the hall's
// command line, look-on 0 and field 9 1, quoted as one word.
std::string FormatRelaunchCommandLine(const LaunchState& state);
// Marks the game running and not looking on, then starts the program's own file with
// FormatRelaunchCommandLine. FALSE when it cannot start.
BOOL RelaunchSelf(LaunchState& state);
// The same with the caller's arguments (at most 1024 characters) after the program's path.
BOOL RelaunchWithArgs(LaunchState& state, const char* args);

// What OpenInBrowser hands to its thread: the window told when the browser started (or null),
// the address, and whether the browser command could start.
struct BrowserJob {
  HWND window = nullptr;
  char url[260] = {};
  bool opened = false;
};
// Opens an http or https address (under 260 bytes) in the browser on a short thread of its own:
// shows the wait text "正在打开%s..." (the address's first 32 characters) for 20 seconds through
// `showWaitText` (text, seconds), then the thread opens the address and posts UM_BROWSER_DONE
// with its job to `mainWindow` (without a window it frees the job itself). FALSE, with nothing
// started, for a longer address or any other scheme.
BOOL OpenInBrowser(const char* url, HWND mainWindow,
                   const std::function<void(const std::string& text, int seconds)>& showWaitText);
// Waits until every browser thread started so far has finished; false after timeoutMs.
bool WaitForBrowserJobs(int timeoutMs);
