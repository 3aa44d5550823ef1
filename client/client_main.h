// The program's life: ClientMain runs the application object that exists (the program's one
// global, or a test's) on the calling thread and gives its exit code. SIGTERM and SIGINT take the
// close box's road: their handler only writes to a pipe; a watcher thread wakes the UI thread,
// which posts WM_CLOSE to the main window. A signal that comes before the main window exists ends
// the start as failed. A signal during the start ends the boxes that hold it (each answers as
// cancelled) and any later one until the start is over; with a main window the close road then
// runs once the start is over. The fatal road of a missing game file ends the process at once
// with its code, without the static destructors.
#pragma once

#include <string>

#include "platform/base/types.h"

// WM_CLOSE's wParam when a signal asks for the close: the main window ends any dialog that is up
// and takes the close road without asking (other windows see a plain WM_CLOSE).
inline constexpr WPARAM CLOSE_BY_SIGNAL = 0x5349474E;

// Runs the application's start, loop and exit; the exit code (1 without an application object or
// when a signal ended the start). The handlers of SIGTERM and SIGINT are restored on return, and
// the fatal road's end goes back to its default.
int ClientMain(int argc, char** argv);

// The command line as ClientMain was given it, arguments joined by single spaces (the hall's line
// for the application's own parser); empty outside ClientMain.
const std::string& ClientCommandLine();

// Signals ClientMain has turned into closes so far (for logs and tests).
int ClientSignalCount();

// True once a signal that came before the main window existed has ended the start (the UI thread
// is woken then); it stays so until the next ClientMain.
bool ClientStartEndedBySignal();
