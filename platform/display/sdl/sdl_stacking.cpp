// Activation and stacking on the display's thread: a press or a request activates a window, or the
// dialog that disables it; with no window manager the display keeps owned windows above their owner
// and pop-ups above all, as a manager would.
#include "platform/display/sdl/sdl_display_internal.h"

namespace platform::sdl_detail {

void SdlDisplay::ActivateOnPress(Uint32 windowId) {
  if (SDL_Window* window = SDL_GetWindowFromID(windowId)) ActivateWindow(IdOf(window), true);
}

int SdlDisplay::IdOf(SDL_Window* window) const {
  for (const auto& [id, native] : m_windows)
    if (native.window == window) return id;
  return 0;
}

int SdlDisplay::ActivationTarget(int id) const {
  // An owner is made before the windows it owns, so the walk ends.
  for (;;) {
    auto it = m_windows.find(id);
    if (it == m_windows.end() || it->second.enabled) return id;
    int last = 0;
    std::uint64_t lastActive = 0;
    for (const auto& [otherId, other] : m_windows)
      if (other.owner == id && other.role == DisplayWindowKind::Role::kOwned && other.shown &&
          (!last || other.lastActive > lastActive)) {
        last = otherId;
        lastActive = other.lastActive;
      }
    if (!last) return id;
    id = last;
  }
}

void SdlDisplay::AppendWithOwned(int id, int skip, std::vector<SDL_Window*>& order) const {
  auto it = m_windows.find(id);
  if (it == m_windows.end() || id == skip || !it->second.shown) return;
  order.push_back(it->second.window);
  std::vector<SDL_Window*> owned;
  for (const auto& [otherId, other] : m_windows)
    if (other.owner == id && other.role == DisplayWindowKind::Role::kOwned && other.shown)
      owned.push_back(other.window);
  for (SDL_Window* window : X11StackingOrder(owned)) AppendWithOwned(IdOf(window), skip, order);
}

void SdlDisplay::RaiseWithOwned(int id, int target) {
  std::vector<SDL_Window*> order;
  AppendWithOwned(id, target == id ? 0 : target, order);
  if (target != id) AppendWithOwned(target, 0, order);
  std::vector<SDL_Window*> popups;
  for (const auto& [otherId, other] : m_windows)
    if (other.role == DisplayWindowKind::Role::kPopup && other.shown) popups.push_back(other.window);
  for (SDL_Window* window : X11StackingOrder(popups)) order.push_back(window);
  RaiseX11Windows(order);
}

void SdlDisplay::ActivateWindow(int id, bool pressed) {
  auto it = m_windows.find(id);
  // A pop-up never takes the keyboard (and lies above every window already).
  if (it == m_windows.end() || it->second.role == DisplayWindowKind::Role::kPopup || !it->second.shown)
    return;
  const int target = ActivationTarget(id);
  NativeWindow& chosen = m_windows.at(target);
  if (pressed && target == id && SDL_GetKeyboardFocus() == chosen.window) return;
  chosen.lastActive = ++m_activations;
  if (X11WindowManagerRunning(chosen.window)) {
    AskX11Activation(chosen.window);
    return;
  }
  RaiseWithOwned(id, target);
  // X's own focus, not SDL's: SDL hears of a focus the display gave only once its event arrives,
  // and a request made before that (SetForegroundWindow right after a press moved the keyboard)
  // would find SDL's word stale and leave the keyboard where it was.
  if (X11WindowHasFocus(chosen.window)) return;
  FocusX11Window(chosen.window);
  // X tells SDL of the focus only after the press; the program hears it first, as from a window
  // manager that activates on the press.
  if (pressed && chosen.sink) chosen.sink(DisplayInput::Focus(true));
}

void SdlDisplay::KeepOwnedAbove(int id) {
  auto it = m_windows.find(id);
  if (it == m_windows.end()) return;
  it->second.lastActive = ++m_activations;
  if (!X11WindowManagerRunning(it->second.window)) RaiseWithOwned(id, id);
}

}  // namespace platform::sdl_detail
