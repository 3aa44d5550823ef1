// The window the program holds: its requests go to the display's thread.
#include "platform/display/sdl/sdl_display_internal.h"

namespace platform::sdl_detail {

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

}  // namespace platform::sdl_detail
