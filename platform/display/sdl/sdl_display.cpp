#include "platform/display/sdl/sdl_display.h"

#include "platform/display/sdl/sdl_display_internal.h"

namespace platform {
namespace {

// Virtual key codes of the keys the client reads.
UINT VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + static_cast<UINT>(key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE:
      return 0x08;
    case SDLK_TAB:
      return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 0x0D;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return 0x11;
    case SDLK_LALT:
    case SDLK_RALT:
      return 0x12;
    case SDLK_ESCAPE:
      return 0x1B;
    case SDLK_SPACE:
      return 0x20;
    case SDLK_PAGEUP:
      return 0x21;
    case SDLK_PAGEDOWN:
      return 0x22;
    case SDLK_END:
      return 0x23;
    case SDLK_HOME:
      return 0x24;
    case SDLK_LEFT:
      return 0x25;
    case SDLK_UP:
      return 0x26;
    case SDLK_RIGHT:
      return 0x27;
    case SDLK_DOWN:
      return 0x28;
    case SDLK_INSERT:
      return 0x2D;
    case SDLK_DELETE:
      return 0x2E;
    default:
      return 0;
  }
}

}  // namespace

namespace sdl_detail {

// --- The display and its thread ------------------------------------------------------------

bool SdlDisplay::Start() {
  m_thread = std::thread([this] { Run(); });
  std::unique_lock lock(m_mutex);
  m_cv.wait(lock, [this] { return m_started || m_failed; });
  if (m_failed) {
    lock.unlock();
    m_thread.join();
    return false;
  }
  return true;
}

SdlDisplay::~SdlDisplay() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  SDL_Event wake{};
  wake.type = m_wakeEvent;
  SDL_PushEvent(&wake);
  m_thread.join();
}

std::unique_ptr<DisplayWindow> SdlDisplay::CreateWindow(int x, int y, int width, int height,
                                                        const DisplayWindowKind& kind) {
  width = std::max(0, width);
  height = std::max(0, height);
  int id;
  {
    std::lock_guard lock(m_mutex);
    id = ++m_nextId;
  }
  auto made = std::make_unique<SdlWindow>(this, id, width, height);
  const auto* owner = dynamic_cast<const SdlWindow*>(kind.owner);
  const int ownerId = owner ? owner->Id() : 0;
  Request([this, id, x, y, width, height, kind, ownerId,
           image = made->Image()](std::map<int, NativeWindow>& windows) {
    // Hidden until shown; the surface is filled by the first paint. A pop-up is override-redirect
    // (SDL's pop-up menu kind): the window manager never frames, lists or activates it.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (kind.role == DisplayWindowKind::Role::kPopup)
      flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_BORDERLESS;
    if (!kind.caption) flags |= SDL_WINDOW_BORDERLESS;
    if (kind.sizable && kind.role != DisplayWindowKind::Role::kPopup) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* window = SDL_CreateWindow("", x, y, std::max(1, width), std::max(1, height), flags);
    if (!window) {
      std::fprintf(stderr, "display: cannot make a window: %s\n", SDL_GetError());
      return;
    }
    NativeWindow& native = windows[id];
    native.window = window;
    native.image = image;
    native.role = kind.role;
    native.caption = kind.caption && kind.role != DisplayWindowKind::Role::kPopup;
    auto owned = windows.find(ownerId);
    native.owner = owned != windows.end() ? ownerId : 0;
    if (kind.role == DisplayWindowKind::Role::kOwned)
      MarkX11Dialog(window, owned != windows.end() ? owned->second.window : nullptr);
    else
      MarkX11Unowned(window);
    if (image) m_presenter->Attach(*image, window);
  });
  return made;
}

void SdlDisplay::ShowWholePicture(SDL_Window* window) {
  for (auto& [id, native] : m_windows)
    if (native.window == window && native.image && m_presenter->PutAll(*native.image)) return;
  SDL_UpdateWindowSurface(window);
}

void SdlDisplay::ShowFramed(NativeWindow& native, bool visible) {
  SDL_Window* window = native.window;
  native.shown = visible;
  if (!visible) {
    if (native.mapPending) {
      native.mapPending = false;
      WithdrawX11Window(window);  // SDL never heard of the show
      return;
    }
    SDL_HideWindow(window);
    return;
  }
  if (native.mapPending || !(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN)) return;
  // SDL's own show waits without end for a window manager to map the window, and the whole
  // display would stop with it: the map is asked here, and one not done at once lands in X's map
  // report (MapLanded).
  if (!RequestX11Map(window)) {
    native.mapPending = true;
    return;
  }
  // Mapped now: SDL only marks it shown (and gives it the keyboard with no manager). Presents made
  // while the window was unmapped showed nothing, and the map's expose is handled only after the
  // requests queued behind this one: the picture is shown now, so whoever waits for this request
  // finds it on the screen.
  SDL_ShowWindow(window);
  ShowWholePicture(window);
}

void SdlDisplay::MapLanded(Uint32 windowId) {
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  for (auto& [id, native] : m_windows) {
    // A pop-up is mapped and unmapped through X alone, never by a manager.
    if (native.window != window || native.role == DisplayWindowKind::Role::kPopup) continue;
    const bool pending = native.mapPending;
    native.mapPending = false;
    // Mapped after the program hid it (the manager had the map before the withdrawal): hidden
    // again, as the program last asked.
    if (!native.shown) {
      SDL_HideWindow(window);
      return;
    }
    if (!pending) return;  // mapped at once: the show did the rest
    if (!X11WindowManagerRunning(window)) FocusX11Window(window);
    ShowWholePicture(window);
    if (native.Maximized()) DeliverGeometry(windowId);
    return;
  }
}

void SdlDisplay::FollowXEvent(const SDL_SysWMmsg& message) {
  for (auto& [id, native] : m_windows) {
    if (!X11WindowStateChanged(message, native.window)) continue;
    native.ReadMaximized();
    return;
  }
}

void SdlDisplay::SetSystemCursor(int id) {
  Request([this, id](std::map<int, NativeWindow>&) { ShowCursorLocked(id); });
}

void SdlDisplay::ShowCursorLocked(int id) {
  if (id == 0) {
    SDL_ShowCursor(SDL_DISABLE);
    m_currentCursor = 0;
    return;
  }
  if (id >= kFirstPictureCursor) {
    auto it = m_pictureCursors.find(id);
    if (it != m_pictureCursors.end()) {
      SDL_SetCursor(it->second);
      SDL_ShowCursor(SDL_ENABLE);
      m_currentCursor = id;
      return;
    }
    id = 32512;  // a cursor that could not be made or is gone: the arrow
  }
  SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
  switch (id) {
    case 32513:
      shape = SDL_SYSTEM_CURSOR_IBEAM;
      break;
    case 32514:
      shape = SDL_SYSTEM_CURSOR_WAIT;
      break;
    case 32515:
      shape = SDL_SYSTEM_CURSOR_CROSSHAIR;
      break;
    case 32646:
      shape = SDL_SYSTEM_CURSOR_SIZEALL;
      break;
    case 32648:
      shape = SDL_SYSTEM_CURSOR_NO;
      break;
    case 32649:
      shape = SDL_SYSTEM_CURSOR_HAND;
      break;
    default:
      id = 32512;
      break;
  }
  SDL_Cursor*& cursor = m_cursors[shape];
  if (!cursor) cursor = SDL_CreateSystemCursor(shape);
  if (cursor) SDL_SetCursor(cursor);
  SDL_ShowCursor(SDL_ENABLE);
  m_currentCursor = id;
}

int SdlDisplay::CreatePictureCursor(const Surface& picture, int hotX, int hotY) {
  if (picture.Empty() || hotX < 0 || hotY < 0 || hotX >= picture.Width() || hotY >= picture.Height())
    return 0;
  int id;
  {
    std::lock_guard lock(m_mutex);
    id = m_nextCursor++;
  }
  Request(
      [this, id, hotX, hotY, copy = std::make_shared<PictureCopy>(picture)](std::map<int, NativeWindow>&) {
        SDL_Surface* surface = copy->MakeSurface();
        SDL_Cursor* cursor = surface ? SDL_CreateColorCursor(surface, hotX, hotY) : nullptr;
        if (surface) SDL_FreeSurface(surface);  // SDL keeps its own copy in the cursor
        if (!cursor) {
          std::fprintf(stderr, "display: cannot make a cursor from a picture: %s\n", SDL_GetError());
          return;  // showing it shows the arrow
        }
        m_pictureCursors[id] = cursor;
      });
  return id;
}

void SdlDisplay::DestroyPictureCursor(int id) {
  Request([this, id](std::map<int, NativeWindow>&) {
    auto it = m_pictureCursors.find(id);
    if (it == m_pictureCursors.end()) return;
    if (m_currentCursor == id) ShowCursorLocked(32512);
    SDL_FreeCursor(it->second);
    m_pictureCursors.erase(it);
  });
}

bool SdlDisplay::CaptureScreen(Surface* out) { return out && ScreenReadable() && CaptureX11Screen(out); }

bool SdlDisplay::CaptureScreenArea(const RECT& area, Surface* into, POINT at) {
  return into && ScreenReadable() && CaptureX11ScreenArea(area, into, at);
}

bool SdlDisplay::ScreenReadable() {
  Sync(5000);  // what was presented so far is on the screen
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) return true;
  std::fprintf(stderr, "display: cannot read the screen with the %s video driver\n",
               driver ? driver : "(none)");
  return false;
}

void SdlDisplay::Request(std::function<void(std::map<int, NativeWindow>&)> request) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stop) return;
    m_requests.push_back(std::move(request));
    ++m_requested;
  }
  SDL_Event wake{};
  wake.type = m_wakeEvent;
  SDL_PushEvent(&wake);
}

bool SdlDisplay::Sync(int timeoutMs) {
  // The X server catches up with SDL's connection and the presenter's, so whoever reads the
  // screen afterwards (a screenshot, a test on its own connection) sees everything drawn. The
  // display's thread is asked only when it has run something since it last caught X up: a
  // present alone never goes through it.
  bool ok = true;
  bool ask;
  {
    std::lock_guard lock(m_mutex);
    ask = m_ranSinceRoundTrip || m_done != m_requested;
  }
  if (ask) {
    Request([this](std::map<int, NativeWindow>& windows) {
      if (!windows.empty()) RoundTripX11(windows.begin()->second.window);
      std::lock_guard lock(m_mutex);
      m_ranSinceRoundTrip = false;
    });
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_requested;
    ok = m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_done >= target; });
  }
  if (m_presenter) m_presenter->Sync();
  return ok;
}

void SdlDisplay::RunRequests() {
  for (;;) {
    std::function<void(std::map<int, NativeWindow>&)> request;
    {
      std::lock_guard lock(m_mutex);
      if (m_requests.empty()) return;
      request = std::move(m_requests.front());
      m_requests.pop_front();
      m_ranSinceRoundTrip = true;
    }
    request(m_windows);
    {
      std::lock_guard lock(m_mutex);
      ++m_done;
    }
    m_cv.notify_all();
  }
}

void SdlDisplay::Deliver(Uint32 windowId, const DisplayInput& input) {
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  for (auto& [id, native] : m_windows) {
    if (native.window == window && native.sink) {
      native.sink(input);
      return;
    }
  }
}

void SdlDisplay::Place(NativeWindow& native, int x, int y, int width, int height) {
  SDL_Window* window = native.window;
  const RECT asked{x, y, x + width, y + height};
  RECT placed = asked;
  if (native.caption && X11WindowManagerRunning(window)) {
    // The window manager fills the work area with a maximised window. X is asked again: its report
    // of a restore may still wait behind this request.
    if (native.Maximized()) native.ReadMaximized();
    if (native.Maximized()) return;
    RECT workArea, frame;
    if (X11WorkAreaAndFrame(window, &workArea, &frame)) placed = FitInsideWorkArea(asked, frame, workArea);
  }
  int nowX = 0, nowY = 0, nowWidth = 0, nowHeight = 0;
  SDL_GetWindowPosition(window, &nowX, &nowY);
  SDL_GetWindowSize(window, &nowWidth, &nowHeight);
  const int placedWidth = placed.right - placed.left, placedHeight = placed.bottom - placed.top;
  if (placed.left != nowX || placed.top != nowY) SDL_SetWindowPosition(window, placed.left, placed.top);
  if (placedWidth != nowWidth || placedHeight != nowHeight)
    SDL_SetWindowSize(window, placedWidth, placedHeight);
  // SDL reports no change it made itself: the program hears where the window went instead.
  if (native.sink && (placed.left != asked.left || placed.top != asked.top || placed.right != asked.right ||
                      placed.bottom != asked.bottom))
    native.sink(DisplayInput::Geometry(placed.left, placed.top, placedWidth, placedHeight));
}

void SdlDisplay::DeliverGeometry(Uint32 windowId) {
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  if (!window) return;
  // A window manager mapping a maximised window goes through places that are not yet its own (the
  // frame at the window's first size): the program hears the size it has once mapped.
  for (const auto& [id, native] : m_windows)
    if (native.window == window && native.mapPending && native.Maximized()) return;
  DisplayInput in;
  in.kind = DisplayInput::Kind::kGeometry;
  SDL_GetWindowPosition(window, &in.x, &in.y);
  SDL_GetWindowSize(window, &in.width, &in.height);
  Deliver(windowId, in);
}

void SdlDisplay::HandleEvent(const SDL_Event& e) {
  DisplayInput in;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      in.kind = DisplayInput::Kind::kMouseMove;
      in.x = e.motion.x;
      in.y = e.motion.y;
      return Deliver(e.motion.windowID, in);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      in.kind =
          e.type == SDL_MOUSEBUTTONDOWN ? DisplayInput::Kind::kButtonDown : DisplayInput::Kind::kButtonUp;
      in.x = e.button.x;
      in.y = e.button.y;
      in.button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : 3;
      if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_MIDDLE &&
          e.button.button != SDL_BUTTON_RIGHT)
        return;
      in.clicks = e.button.clicks;
      if (e.type == SDL_MOUSEBUTTONDOWN) ActivateOnPress(e.button.windowID);
      return Deliver(e.button.windowID, in);
    case SDL_MOUSEWHEEL: {
      in.kind = DisplayInput::Kind::kWheel;
      in.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (in.wheel == 0) return;
      SDL_GetMouseState(&in.x, &in.y);
      return Deliver(e.wheel.windowID, in);
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.keysym.sym == SDLK_LALT) m_leftAltDown = e.type == SDL_KEYDOWN;
      in.kind = e.type == SDL_KEYDOWN ? DisplayInput::Kind::kKeyDown : DisplayInput::Kind::kKeyUp;
      in.virtualKey = VirtualKey(e.key.keysym.sym);
      if (in.virtualKey == 0) return;
      in.repeat = e.key.repeat != 0;
      in.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      // The right-hand twins and the keypad's Enter are the extended keys of their codes.
      in.extended = e.key.keysym.sym == SDLK_RCTRL || e.key.keysym.sym == SDLK_RALT ||
                    e.key.keysym.sym == SDLK_KP_ENTER;
      if (e.key.keysym.sym == SDLK_RSHIFT) in.scanCode = 0x36;
      return Deliver(e.key.windowID, in);
    case SDL_TEXTINPUT:
      // Alt with a key is a command (a system key), not typing; AltGr still types.
      if (m_leftAltDown) return;
      in.kind = DisplayInput::Kind::kText;
      in.text = e.text.text;
      return Deliver(e.text.windowID, in);
    case SDL_SYSWMEVENT:
      if (e.syswm.msg) FollowXEvent(*e.syswm.msg);
      return;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          in.kind = DisplayInput::Kind::kClose;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          in.kind = DisplayInput::Kind::kFocusGained;
          // Activated by a window manager too: the dialog a press on its disabled owner activates.
          if (auto it = m_windows.find(IdOf(SDL_GetWindowFromID(e.window.windowID))); it != m_windows.end())
            it->second.lastActive = ++m_activations;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          in.kind = DisplayInput::Kind::kFocusLost;
          m_leftAltDown = false;  // its release goes elsewhere
          break;
        case SDL_WINDOWEVENT_LEAVE:
          in.kind = DisplayInput::Kind::kMouseLeave;
          break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          return DeliverGeometry(e.window.windowID);
        case SDL_WINDOWEVENT_SHOWN:
          return MapLanded(e.window.windowID);
        case SDL_WINDOWEVENT_EXPOSED:
          // The window's picture still holds the last frame: show it again.
          if (SDL_Window* window = SDL_GetWindowFromID(e.window.windowID)) ShowWholePicture(window);
          return;
        default:
          return;
      }
      return Deliver(e.window.windowID, in);
    default:
      return;
  }
}

void SdlDisplay::Run() {
  // Closing the last window is the program's business (WM_CLOSE), never SDL's quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A click that brings a window to the front is a click too, as the client's users expect.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Window surfaces in plain memory, sent to X as the changed rectangles (shared memory). The
  // accelerated road draws the whole window through OpenGL at every present: without a GPU
  // (Mesa's software GL) one 64 x 64 change cost 4 ms of CPU instead of 0.07 ms.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Also before the video starts: its X11 driver keeps the handler it finds and puts it back when
  // it closes its connection, where a late error (a wake-up sent to a window already gone) would
  // otherwise meet Xlib's default handler, which ends the program.
  KeepX11ErrorsFromEndingTheProgram();
  // With no X (or Wayland) display named, SDL would fall back on its off-screen driver and the
  // program would run with windows nobody can see: that is no screen at all, unless SDL was told
  // to use a driver that needs none.
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool windowSystemDriver =
      !asked || !*asked || std::strcmp(asked, "x11") == 0 || std::strcmp(asked, "wayland") == 0;
  const bool noDisplay = windowSystemDriver && (!x || !*x) && (!wayland || !*wayland);
  const bool ok = !noDisplay && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SDL_DisplayMode mode{};
  if (ok) {
    m_wakeEvent = SDL_RegisterEvents(1);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
      KeepX11ErrorsFromEndingTheProgram();
      m_presenter = X11Presenter::Open();
    }
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) m_screen = SIZE{mode.w, mode.h};
    float horizontal = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &horizontal, nullptr) == 0 && horizontal >= 1)
      m_dpi = static_cast<int>(horizontal + 0.5f);
    SDL_StartTextInput();
    // X's own events too: a window manager's change of a window's state has no SDL event of its
    // own that can be trusted (SDL takes every map for a restore).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  } else if (noDisplay) {
    std::fprintf(stderr,
                 "display: no X display (DISPLAY is not set): start the program from a desktop session or "
                 "under a virtual X server (xvfb-run -a), or set QUBO_DISPLAY=memory to run it without "
                 "windows\n");
  } else {
    std::fprintf(stderr,
                 "display: no screen to show windows on (%s); is the X server of DISPLAY=%s running?\n",
                 SDL_GetError(), x ? x : "");
  }
  {
    std::lock_guard lock(m_mutex);
    (ok ? m_started : m_failed) = true;
  }
  m_cv.notify_all();
  if (!ok) return;

  for (;;) {
    SDL_Event e;
    if (!SDL_WaitEvent(&e)) continue;
    if (e.type == m_wakeEvent) {
      RunRequests();
      std::lock_guard lock(m_mutex);
      if (m_stop) break;
      continue;
    }
    HandleEvent(e);
  }
  for (auto& [id, native] : m_windows) SDL_DestroyWindow(native.window);
  m_windows.clear();
  SDL_SetCursor(SDL_GetDefaultCursor());
  for (auto& [shape, cursor] : m_cursors) SDL_FreeCursor(cursor);
  m_cursors.clear();
  for (auto& [id, cursor] : m_pictureCursors) SDL_FreeCursor(cursor);
  m_pictureCursors.clear();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace sdl_detail

using sdl_detail::SdlDisplay;

std::unique_ptr<DisplayBackend> CreateSdlDisplay() {
  auto display = std::make_unique<SdlDisplay>();
  if (!display->Start()) return nullptr;
  return display;
}

bool SyncSdlDisplay(DisplayBackend* display, int timeoutMs) {
  auto* sdl = dynamic_cast<SdlDisplay*>(display);
  return sdl && sdl->Sync(timeoutMs);
}

}  // namespace platform
