// The sdl backend's own pieces, shared by its files: what the display's thread keeps of a window,
// the window the program holds, and the display with its thread. Not for use outside the backend.
#pragma once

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

#include "platform/display/display_backend.h"

namespace platform::sdl_detail {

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

}  // namespace platform::sdl_detail
