// What the window manager is told about the sdl backend's windows where SDL has no call for it:
// a dialog's owner and type, pop-ups shown without taking the focus, a map asked without waiting
// for the manager, the show state and the maximised state the manager keeps, a click's activation
// and the stacking of dialogs above their owners with no window manager to give them, and the work
// area a framed window must stay inside. Each call does nothing when the window is not shown
// through X. Kept apart because X's headers define short macro names.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/display/display_backend.h"

struct SDL_Window;
struct SDL_SysWMmsg;

namespace platform {

// Names `owner` as the window's owner (WM_TRANSIENT_FOR) and makes it a dialog
// (_NET_WM_WINDOW_TYPE_DIALOG), so that any window manager keeps it above its owner and gives it
// the focus when it opens. Called before the window is first shown.
void MarkX11Dialog(SDL_Window* window, SDL_Window* owner);

// Names no owner for a window of nobody's (SDL names the root window when no window manager runs).
// Called before the window is first shown.
void MarkX11Unowned(SDL_Window* window);

// Shows an override-redirect window (a pop-up) above every other, or hides it, without moving the
// keyboard focus: SDL's own show hands the focus to every window it maps when no window manager
// runs. SDL learns of it from the map and unmap X reports. Returns once X has done it.
void ShowX11Popup(SDL_Window* window, bool shown);

// Asks X to map a framed window, waiting for nobody. True when X mapped it at once (nobody
// stands between: its map report is taken here, so SDL's show finds it mapped and only marks it
// shown). False when a window manager maps it in its own time, or never (one that hangs, or ends
// with the request unanswered): SDL then hears of the map from X's report, and SDL's own show,
// which waits for it without end, must not be called meanwhile.
bool RequestX11Map(SDL_Window* window);

// Withdraws a window whose map a window manager has not carried out yet: unmapped, and the manager
// told (ICCCM's synthetic unmap report), so that it forgets the map asked for.
void WithdrawX11Window(SDL_Window* window);

// Asks for the window's show state in the order X wants it: a window the manager does not hold
// (never mapped, hidden, or no manager at all) gets it as hints read at its map (WM_HINTS'
// initial state, _NET_WM_STATE's maximised states); a managed one as requests to the manager.
// False when X does not show the window.
bool SetX11ShowState(SDL_Window* window, DisplayWindow::ShowState state);

// Whether X holds the window maximised both ways (_NET_WM_STATE), as the window manager keeps it.
bool X11WindowMaximized(SDL_Window* window);

// Whether `message` (an X event SDL passed on) reports a change of the window's _NET_WM_STATE.
bool X11WindowStateChanged(const SDL_SysWMmsg& message, SDL_Window* window);

// Whether a window manager runs on the window's screen (it names itself on the root window).
bool X11WindowManagerRunning(SDL_Window* window);

// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW, as the application): it
// comes to the front, its dialogs above it, and takes the keyboard.
void AskX11Activation(SDL_Window* window);

// With no window manager: the windows, in the order given, the last on top, brought above every
// other window (what a manager does for a window and the dialogs it keeps above it).
void RaiseX11Windows(const std::vector<SDL_Window*>& bottomToTop);

// The windows in the order X stacks them now among the root window's children, the lowest first;
// those that are not children of the root (framed by a manager) keep their order, below the rest.
std::vector<SDL_Window*> X11StackingOrder(std::vector<SDL_Window*> windows);

// Hands the keyboard focus to `window` (with no window manager: the owner of a dialog that closes).
void FocusX11Window(SDL_Window* window);
// Whether `window` has the keyboard focus as the X server holds it now (one round trip).
bool X11WindowHasFocus(SDL_Window* window);

// The screen's work area (_NET_WORKAREA of the current desktop, where the window manager gives
// one; else the whole screen) and the frame the window manager put around the window
// (_NET_FRAME_EXTENTS: left, top, right, bottom; zero when it gave none yet). False when the
// window is not shown through X.
bool X11WorkAreaAndFrame(SDL_Window* window, RECT* workArea, RECT* frame);

// The client rectangle `client` moved, and shrunk where it must be, so that it with its frame
// (left, top, right, bottom thicknesses) lies wholly inside `workArea`; kept as it is where it
// already does. A work area smaller than the frame leaves a client of 1 x 1 at its corner.
RECT FitInsideWorkArea(const RECT& client, const RECT& frame, const RECT& workArea);

}  // namespace platform
