#include "platform/display/sdl/sdl_display.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/display/sdl/x11_present.h"
#include "platform/display/sdl/x11_screen.h"
#include "platform/display/sdl/x11_window.h"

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

class SdlDisplay;

// What the display's thread keeps of one window.
struct NativeWindow {
  SDL_Window* window = nullptr;
  DisplayInputSink sink;
  std::shared_ptr<X11WindowImage> image;  // the presenter's picture of the window, if any
  DisplayWindowKind::Role role = DisplayWindowKind::Role::kMain;
  bool caption = true;
  int owner = 0;            // the owner's id, 0 for none
  bool shown = false;       // the program's wish; SDL marks the window shown once X mapped it
  bool mapPending = false;  // the map is asked of a window manager that has not carried it out yet
  // Maximised as X says (the window manager's _NET_WM_STATE), or as the program asked until X
  // says so: a window manager places a maximised window, not the program.
  bool maximizedByX = false;
  std::optional<bool> maximizeAsked;
  bool Maximized() const { return maximizeAsked.value_or(maximizedByX); }
  // Takes X's word, which ends an ask it agrees with.
  void ReadMaximized() {
    maximizedByX = X11WindowMaximized(window);
    if (maximizeAsked == maximizedByX) maximizeAsked.reset();
  }
  // What the stacking of a window and its dialogs reads besides `shown`: enabled (a modal dialog
  // of its own disables it), and when it was last shown or activated.
  bool enabled = true;
  std::uint64_t lastActive = 0;
};

class SdlWindow final : public DisplayWindow {
 public:
  SdlWindow(SdlDisplay* display, int id, int width, int height);
  ~SdlWindow() override;
  Surface& GetSurface() override { return m_surface; }
  void SetSize(int width, int height) override;
  void SetPosition(int x, int y) override;
  void SetVisible(bool visible) override;
  void SetTitle(const std::string& title) override;
  void SetMinimumSize(int width, int height) override;
  void SetShowState(ShowState state) override;
  void SetInputSink(DisplayInputSink sink) override;
  void Inject(const DisplayInput& input) override;
  void FollowSize(int width, int height) override;
  void SetIcon(const Surface& picture) override;
  void SetEnabled(bool enabled) override;
  void Activate() override;
  void Present(const RECT* rects, int count) override;
  int PresentCount() const override { return m_presents; }
  const std::shared_ptr<X11WindowImage>& Image() const { return m_image; }
  int Id() const { return m_id; }

 private:
  void PresentThroughSdl(const RECT* rects, int count);
  void Resize(int width, int height);

  SdlDisplay* m_display;
  int m_id;
  Surface m_surface;
  // The picture X reads the surface from (the surface's own pixels), when the presenter shows it.
  std::shared_ptr<X11WindowImage> m_image;
  int m_presents = 0;
  SIZE m_minimum{0, 0};  // the bound the window manager was given
};

class SdlDisplay final : public DisplayBackend {
 public:
  bool Start();
  ~SdlDisplay() override;
  const char* Name() const override { return "sdl"; }
  std::unique_ptr<DisplayWindow> CreateWindow(int x, int y, int width, int height,
                                              const DisplayWindowKind& kind) override;
  SIZE GetScreenSize() const override { return m_screen; }
  int GetDpi() const override { return m_dpi; }
  void SetSystemCursor(int id) override;
  int CreatePictureCursor(const Surface& picture, int hotX, int hotY) override;
  void DestroyPictureCursor(int id) override;
  int CurrentCursor() const override { return m_currentCursor.load(); }
  bool CaptureScreen(Surface* out) override;
  bool CaptureScreenArea(const RECT& area, Surface* into, POINT at) override;

  // Runs `request` on the display's thread, in the order given; never waits.
  void Request(std::function<void(std::map<int, NativeWindow>&)> request);
  bool Sync(int timeoutMs);
  // On the display's thread: moves or sizes a window as the program asks; a framed window under a
  // window manager stays inside the work area (the program learns where it went), and a maximised
  // one is left to it.
  void Place(NativeWindow& native, int x, int y, int width, int height);
  // Shows the windows' pictures without the display's thread; null when SDL shows them.
  X11Presenter* Presenter() const { return m_presenter.get(); }
  // Shows the window's whole picture again (on the display's thread).
  void ShowWholePicture(SDL_Window* window);
  // On the display's thread: shows or hides a window that is not a pop-up. The map is asked of X
  // without a wait; one a window manager has not carried out yet is remembered: a second show
  // asks nothing more and a hide withdraws it.
  void ShowFramed(NativeWindow& native, bool visible);
  // On the display's thread: activates the window, or the dialog that disables it; a press on the
  // window that has the keyboard (`pressed`) changes nothing.
  void ActivateWindow(int id, bool pressed);
  // On the display's thread: the window was shown; with no window manager the windows it owns are
  // put back above it and the pop-ups above all.
  void KeepOwnedAbove(int id);

 private:
  // Whether the screen can be read (SDL shows the windows through X), once the X server has caught
  // up with what was presented; a line on stderr when not.
  bool ScreenReadable();
  void Run();
  void RunRequests();
  void Deliver(Uint32 windowId, const DisplayInput& input);
  // A press in a window without the keyboard activates it (and tells it so before the press).
  void ActivateOnPress(Uint32 windowId);
  // Our id of an SDL window, 0 for none.
  int IdOf(SDL_Window* window) const;
  // The window that a press on `id` or a request for it activates: `id` itself, or, while a modal
  // dialog disables it, the dialog of its own shown or active last (that one's, while it is
  // disabled in turn).
  int ActivationTarget(int id) const;
  // With no window manager, what one keeps: `id` comes to the front with the windows it owns above
  // it, in the order they lie, then `target` (one of them) with its own above all of those, then
  // every shown pop-up.
  void RaiseWithOwned(int id, int target);
  void AppendWithOwned(int id, int skip, std::vector<SDL_Window*>& order) const;
  void DeliverGeometry(Uint32 windowId);
  // SDL marked a window shown: X mapped it, at once or when the window manager did it at last.
  void MapLanded(Uint32 windowId);
  // An X event SDL passed on: a change of a window's _NET_WM_STATE is followed.
  void FollowXEvent(const SDL_SysWMmsg& message);
  void HandleEvent(const SDL_Event& event);
  void ShowCursorLocked(int id);  // on the display's thread

  std::thread m_thread;
  Uint32 m_wakeEvent = 0;
  SIZE m_screen{};
  int m_dpi = 96;
  int m_nextId = 0;
  int m_nextCursor = kFirstPictureCursor;
  std::atomic<int> m_currentCursor{0};
  bool m_leftAltDown = false;       // the display thread's own
  std::uint64_t m_activations = 0;  // the display thread's own: counts shows and activations

  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_started = false;
  bool m_failed = false;
  bool m_stop = false;
  std::deque<std::function<void(std::map<int, NativeWindow>&)>> m_requests;
  std::uint64_t m_requested = 0;
  std::uint64_t m_done = 0;
  bool m_ranSinceRoundTrip = false;  // a request ran since the last one that caught X up

  std::unique_ptr<X11Presenter> m_presenter;  // made on the display's thread before it starts

  // The display thread's own: windows by our id, the system cursors made so far (by shape) and
  // the picture cursors (by number).
  std::map<int, NativeWindow> m_windows;
  std::map<int, SDL_Cursor*> m_cursors;
  std::map<int, SDL_Cursor*> m_pictureCursors;
};

// An SDL surface over a copy of `picture`'s pixels (0xAARRGGBB words); null for an empty one.
struct PictureCopy {
  explicit PictureCopy(const Surface& picture)
      : width(picture.Width()), height(picture.Height()), pixels(static_cast<size_t>(width) * height) {
    for (int y = 0; y < height; ++y)
      std::memcpy(&pixels[static_cast<size_t>(y) * width], picture.Row(y), static_cast<size_t>(width) * 4);
  }
  // Valid while this copy lives.
  SDL_Surface* MakeSurface() {
    if (width <= 0 || height <= 0) return nullptr;
    return SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                              SDL_PIXELFORMAT_ARGB8888);
  }
  int width;
  int height;
  std::vector<std::uint32_t> pixels;
};

// --- Windows -------------------------------------------------------------------------------

SdlWindow::SdlWindow(SdlDisplay* display, int id, int width, int height) : m_display(display), m_id(id) {
  if (X11Presenter* presenter = display->Presenter())
    m_image = presenter->MakeImage(&m_surface, width, height);
  if (!m_image) m_surface.Resize(width, height);
}

SdlWindow::~SdlWindow() {
  // The picture goes first: no present of this window reaches X after it.
  if (m_image) m_display->Presenter()->ReleaseImage(*m_image);
  const int id = m_id;
  m_display->Request([id](std::map<int, NativeWindow>& windows) {
    auto it = windows.find(id);
    if (it == windows.end()) return;
    // With no window manager nobody else hands the keyboard back to the owner of a closing dialog.
    auto owner = windows.find(it->second.owner);
    if (owner != windows.end() && SDL_GetKeyboardFocus() == it->second.window &&
        !X11WindowManagerRunning(it->second.window))
      FocusX11Window(owner->second.window);
    SDL_DestroyWindow(it->second.window);
    windows.erase(it);
  });
}

void SdlWindow::Resize(int width, int height) {
  if (m_image)
    m_display->Presenter()->ResizeImage(*m_image, &m_surface, width, height);
  else
    m_surface.Resize(width, height);
}

void SdlWindow::SetSize(int width, int height) {
  if (width == m_surface.Width() && height == m_surface.Height()) return;
  Resize(width, height);
  const int id = m_id;
  X11Presenter* presenter = m_display->Presenter();
  SdlDisplay* display = m_display;
  m_display->Request([id, width, height, presenter, display](std::map<int, NativeWindow>& windows) {
    auto it = windows.find(id);
    if (it == windows.end()) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(it->second.window, &x, &y);
    display->Place(it->second, x, y, std::max(1, width), std::max(1, height));
    // Presents on the presenter's connection may have reached X before the window grew, and the
    // part they lost is not exposed again: once X has the new size, the whole picture is shown.
    if (it->second.image && presenter) {
      RoundTripX11(it->second.window);
      presenter->PutAll(*it->second.image);
    }
  });
}

void SdlWindow::SetPosition(int x, int y) {
  const int id = m_id;
  SdlDisplay* display = m_display;
  m_display->Request([id, x, y, display](std::map<int, NativeWindow>& windows) {
    auto it = windows.find(id);
    if (it == windows.end()) return;
    int width = 1, height = 1;
    SDL_GetWindowSize(it->second.window, &width, &height);
    display->Place(it->second, x, y, width, height);
  });
}

void SdlWindow::SetVisible(bool visible) {
  const int id = m_id;
  SdlDisplay* display = m_display;
  m_display->Request([id, visible, display](std::map<int, NativeWindow>& windows) {
    auto it = windows.find(id);
    if (it == windows.end()) return;
    it->second.shown = visible;
    // A pop-up is mapped through X (SDL's own show would hand it the keyboard). No window manager
    // stands between: once X has the map, its picture is put at once, as for a framed window X maps
    // at once.
    if (it->second.role == DisplayWindowKind::Role::kPopup) {
      ShowX11Popup(it->second.window, visible);
      if (visible) display->ShowWholePicture(it->second.window);
      return;
    }
    const bool wasHidden = (SDL_GetWindowFlags(it->second.window) & SDL_WINDOW_HIDDEN) != 0;
    display->ShowFramed(it->second, visible);
    if (visible && wasHidden) display->KeepOwnedAbove(id);
  });
}

void SdlWindow::SetTitle(const std::string& title) {
  const int id = m_id;
  m_display->Request([id, title](std::map<int, NativeWindow>& windows) {
    auto it = windows.find(id);
    if (it != windows.end()) SDL_SetWindowTitle(it->second.window, title.c_str());
  });
}

void SdlWindow::SetMinimumSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == m_minimum.cx && height == m_minimum.cy) return;
  m_minimum = SIZE{width, height};
  const int id = m_id;
  // SDL takes no bound of 0; a bound of 1 pixel is none. SDL writes it into the window's size
  // hints (WM_NORMAL_HINTS), where the window manager reads it.
  m_display->Request([id, width, height](std::map<int, NativeWindow>& windows) {
    auto it = windows.find(id);
    if (it != windows.end())
      SDL_SetWindowMinimumSize(it->second.window, std::max(1, width), std::max(1, height));
  });
}

void SdlWindow::SetShowState(ShowState state) {
  const int id = m_id;
  m_display->Request([id, state](std::map<int, NativeWindow>& windows) {
    auto it = windows.find(id);
    if (it == windows.end()) return;
    NativeWindow& native = it->second;
    // Held as asked until X agrees; minimising leaves the maximised state as it is.
    if (state != ShowState::kMinimized) {
      const bool maximize = state == ShowState::kMaximized;
      native.maximizedByX = X11WindowMaximized(native.window);
      native.maximizeAsked.reset();
      if (native.maximizedByX != maximize) native.maximizeAsked = maximize;
    }
    if (SetX11ShowState(native.window, state)) return;
    switch (state) {  // not shown through X: SDL's own calls
      case ShowState::kMaximized:
        SDL_MaximizeWindow(native.window);
        break;
      case ShowState::kMinimized:
        SDL_MinimizeWindow(native.window);
        break;
      case ShowState::kNormal:
        SDL_RestoreWindow(native.window);
        break;
    }
  });
}

void SdlWindow::SetInputSink(DisplayInputSink sink) {
  const int id = m_id;
  m_display->Request([id, sink = std::move(sink)](std::map<int, NativeWindow>& windows) mutable {
    auto it = windows.find(id);
    if (it != windows.end()) it->second.sink = std::move(sink);
  });
}

void SdlWindow::Inject(const DisplayInput& input) {
  const int id = m_id;
  m_display->Request([id, input](std::map<int, NativeWindow>& windows) {
    auto it = windows.find(id);
    if (it != windows.end() && it->second.sink) it->second.sink(input);
  });
}

void SdlWindow::FollowSize(int width, int height) {
  if (width != m_surface.Width() || height != m_surface.Height()) Resize(width, height);
}

void SdlWindow::SetIcon(const Surface& picture) {
  const int id = m_id;
  m_display->Request(
      [id, copy = std::make_shared<PictureCopy>(picture)](std::map<int, NativeWindow>& windows) {
        auto it = windows.find(id);
        if (it == windows.end()) return;
        if (SDL_Surface* icon = copy->MakeSurface()) {
          SDL_SetWindowIcon(it->second.window, icon);
          SDL_FreeSurface(icon);
        }
      });
}

void SdlWindow::SetEnabled(bool enabled) {
  const int id = m_id;
  m_display->Request([id, enabled](std::map<int, NativeWindow>& windows) {
    auto it = windows.find(id);
    if (it != windows.end()) it->second.enabled = enabled;
  });
}

void SdlWindow::Activate() {
  const int id = m_id;
  SdlDisplay* display = m_display;
  m_display->Request([id, display](std::map<int, NativeWindow>&) { display->ActivateWindow(id, false); });
}

void SdlWindow::Present(const RECT* rects, int count) {
  ++m_presents;
  if (m_image && m_display->Presenter()->Put(*m_image, rects, count)) return;
  PresentThroughSdl(rects, count);
}

void SdlWindow::PresentThroughSdl(const RECT* rects, int count) {
  // The changed pixels are copied now: the surface goes on changing on the caller's thread.
  struct Block {
    SDL_Rect rect;
    std::shared_ptr<std::uint32_t[]> pixels;  // not zeroed first: every word is copied over
  };
  std::vector<Block> blocks;
  for (int i = 0; i < count; ++i) {
    const int left = std::max<int>(0, rects[i].left), top = std::max<int>(0, rects[i].top);
    const int right = std::min<int>(m_surface.Width(), rects[i].right);
    const int bottom = std::min<int>(m_surface.Height(), rects[i].bottom);
    if (left >= right || top >= bottom) continue;
    Block block{{left, top, right - left, bottom - top}, {}};
    block.pixels =
        std::make_shared_for_overwrite<std::uint32_t[]>(static_cast<size_t>(block.rect.w) * block.rect.h);
    for (int y = top; y < bottom; ++y) {
      std::memcpy(&block.pixels[static_cast<size_t>(y - top) * block.rect.w], m_surface.Row(y) + left,
                  static_cast<size_t>(block.rect.w) * 4);
    }
    blocks.push_back(std::move(block));
  }
  if (blocks.empty()) return;
  const int id = m_id;
  m_display->Request([id, blocks = std::move(blocks)](std::map<int, NativeWindow>& windows) {
    auto it = windows.find(id);
    if (it == windows.end()) return;
    SDL_Surface* target = SDL_GetWindowSurface(it->second.window);
    if (!target || SDL_MUSTLOCK(target) || target->format->BytesPerPixel != 4) return;
    std::vector<SDL_Rect> shown;
    for (const Block& block : blocks) {
      SDL_Rect r = block.rect;
      if (r.x + r.w > target->w) r.w = target->w - r.x;
      if (r.y + r.h > target->h) r.h = target->h - r.y;
      if (r.w <= 0 || r.h <= 0) continue;
      for (int y = 0; y < r.h; ++y) {
        auto* row =
            reinterpret_cast<std::uint8_t*>(target->pixels) + static_cast<size_t>(r.y + y) * target->pitch;
        std::memcpy(row + static_cast<size_t>(r.x) * 4, &block.pixels[static_cast<size_t>(y) * block.rect.w],
                    static_cast<size_t>(r.w) * 4);
      }
      shown.push_back(r);
    }
    if (!shown.empty())
      SDL_UpdateWindowSurfaceRects(it->second.window, shown.data(), static_cast<int>(shown.size()));
  });
}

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
  if (SDL_GetKeyboardFocus() == chosen.window) return;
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

}  // namespace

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
