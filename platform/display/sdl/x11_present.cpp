#include "platform/display/sdl/x11_present.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>

#include "platform/display/sdl/x11_screen.h"

// Last: X's headers define short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace platform {

struct X11WindowImage {
  XImage* image = nullptr;  // null for an empty picture or once released
  XShmSegmentInfo segment{};
  Window window = 0;  // 0 until attached
  GC gc = nullptr;
  bool released = false;
  bool refused = false;  // the window's visual differs from the screen's: SDL shows it
};

struct X11Presenter::Connection {
  Display* display = nullptr;
  Visual* visual = nullptr;
};

namespace {

// The shared-memory picture for width x height, attached on both sides; the segment is marked
// for removal at once, so it goes with the last of the two detaches (also when the program dies).
XImage* MakeSharedImage(Display* x, Visual* visual, int width, int height, XShmSegmentInfo* segment) {
  XImage* image = XShmCreateImage(x, visual, 24, ZPixmap, nullptr, segment, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
  if (!image) return nullptr;
  // Our surfaces have no padding between rows: a padded image cannot be their pixels.
  if (image->bits_per_pixel != 32 || image->bytes_per_line != width * 4) {
    XDestroyImage(image);
    return nullptr;
  }
  segment->shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height),
             IPC_CREAT | 0600);
  if (segment->shmid < 0) {
    XDestroyImage(image);
    return nullptr;
  }
  void* memory = shmat(segment->shmid, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    shmctl(segment->shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    return nullptr;
  }
  segment->shmaddr = image->data = static_cast<char*>(memory);
  segment->readOnly = True;  // the server only reads the pictures
  const unsigned long errors = X11ErrorCount();
  const bool attached = XShmAttach(x, segment) != 0;
  XSync(x, False);  // the server has attached (or refused) before the segment is marked
  shmctl(segment->shmid, IPC_RMID, nullptr);
  if (!attached || X11ErrorCount() != errors) {
    std::fprintf(stderr, "display: the X server did not take a shared-memory picture\n");
    shmdt(memory);
    image->data = nullptr;
    XDestroyImage(image);
    return nullptr;
  }
  return image;
}

// Detaches and frees the picture; requests sent before still read it on the server's side.
void FreeSharedImage(Display* x, X11WindowImage& w) {
  if (!w.image) return;
  XShmDetach(x, &w.segment);
  XFlush(x);
  shmdt(w.segment.shmaddr);
  w.image->data = nullptr;  // not the heap's: XDestroyImage would free it
  XDestroyImage(w.image);
  w.image = nullptr;
  w.segment = XShmSegmentInfo{};
}

// The image for the surface: a shared picture of that size, or nothing for an empty size.
bool GiveSurfacePicture(Display* x, Visual* visual, X11WindowImage& w, Surface* surface, int width,
                        int height) {
  if (width <= 0 || height <= 0 || width > Surface::kMaxSide || height > Surface::kMaxSide) {
    surface->Resize(std::max(0, width), std::max(0, height));
    return true;
  }
  XImage* image = MakeSharedImage(x, visual, width, height, &w.segment);
  if (!image) return false;
  w.image = image;
  surface->UseMemory(reinterpret_cast<std::uint32_t*>(image->data), width, height);
  return true;
}

void PutRect(Display* x, X11WindowImage& w, int left, int top, int right, int bottom) {
  left = std::max(0, left);
  top = std::max(0, top);
  right = std::min(right, w.image->width);
  bottom = std::min(bottom, w.image->height);
  if (left >= right || top >= bottom) return;
  XShmPutImage(x, w.window, w.gc, w.image, left, top, left, top, static_cast<unsigned>(right - left),
               static_cast<unsigned>(bottom - top), False);
}

}  // namespace

std::unique_ptr<X11Presenter> X11Presenter::Open() {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return nullptr;
  int major = 0, minor = 0;
  Bool pixmaps = False;
  Visual* visual = DefaultVisual(x, DefaultScreen(x));
  // Our pixels are 0xAARRGGBB words: the server's 24-bit true colour in 32-bit little-endian
  // words takes them as they are (the top byte is not shown).
  const bool fits = XShmQueryVersion(x, &major, &minor, &pixmaps) &&
                    DefaultDepth(x, DefaultScreen(x)) == 24 && visual->c_class == TrueColor &&
                    visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                    visual->blue_mask == 0xFF && ImageByteOrder(x) == LSBFirst;
  if (!fits) {
    XCloseDisplay(x);
    return nullptr;
  }
  std::unique_ptr<X11Presenter> presenter(new X11Presenter);
  presenter->m_x = std::make_unique<Connection>();
  presenter->m_x->display = x;
  presenter->m_x->visual = visual;
  // One picture made and freed proves that the server shares memory with us (a server on
  // another machine cannot).
  X11WindowImage probe;
  Surface surface;
  if (!GiveSurfacePicture(x, visual, probe, &surface, 1, 1)) return nullptr;
  surface = Surface();
  FreeSharedImage(x, probe);
  return presenter;
}

X11Presenter::~X11Presenter() {
  // Pictures of windows still alive stay mapped for their surfaces; the server lets go of them
  // with the connection.
  if (m_x && m_x->display) XCloseDisplay(m_x->display);
}

std::shared_ptr<X11WindowImage> X11Presenter::MakeImage(Surface* surface, int width, int height) {
  std::lock_guard lock(m_mutex);
  auto image = std::make_shared<X11WindowImage>();
  if (!GiveSurfacePicture(m_x->display, m_x->visual, *image, surface, width, height)) return nullptr;
  return image;
}

void X11Presenter::ResizeImage(X11WindowImage& image, Surface* surface, int width, int height) {
  std::lock_guard lock(m_mutex);
  // The image keeps its segment record where X's image points at it: the old picture goes first.
  if (!image.released) {
    FreeSharedImage(m_x->display, image);
    if (GiveSurfacePicture(m_x->display, m_x->visual, image, surface, width, height)) return;
  }
  Release(image);
  surface->Resize(width, height);
}

void X11Presenter::ReleaseImage(X11WindowImage& image) {
  std::lock_guard lock(m_mutex);
  Release(image);
}

void X11Presenter::Release(X11WindowImage& image) {
  if (image.released) return;
  FreeSharedImage(m_x->display, image);
  if (image.gc) XFreeGC(m_x->display, image.gc);
  image.gc = nullptr;
  image.window = 0;
  image.released = true;
  XFlush(m_x->display);
}

void X11Presenter::Attach(X11WindowImage& image, SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  std::lock_guard lock(m_mutex);
  if (image.released) return;
  Display* x = m_x->display;
  XWindowAttributes attributes;
  // The request names no visual, only the depth: a visual of the screen's masks fits, also the
  // direct-colour one SDL may choose (its colour map is the identity ramp, as for SDL's own puts).
  if (!XGetWindowAttributes(x, info.info.x11.window, &attributes) || attributes.depth != 24 ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor) ||
      attributes.visual->red_mask != m_x->visual->red_mask ||
      attributes.visual->green_mask != m_x->visual->green_mask ||
      attributes.visual->blue_mask != m_x->visual->blue_mask) {
    std::fprintf(stderr,
                 "display: a window of another visual than the screen's; its picture goes through SDL\n");
    image.refused = true;
    return;
  }
  image.window = info.info.x11.window;
  XGCValues values{};
  values.graphics_exposures = False;
  image.gc = XCreateGC(x, image.window, GCGraphicsExposures, &values);
  if (image.image) PutRect(x, image, 0, 0, image.image->width, image.image->height);
  XFlush(x);
}

bool X11Presenter::Put(X11WindowImage& image, const RECT* rects, int count) {
  std::lock_guard lock(m_mutex);
  if (image.released || image.refused) return false;
  if (!image.image || !image.window) return true;  // shown whole when attached
  for (int i = 0; i < count; ++i)
    PutRect(m_x->display, image, rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
  XFlush(m_x->display);
  return true;
}

bool X11Presenter::PutAll(X11WindowImage& image) {
  std::lock_guard lock(m_mutex);
  if (image.released || image.refused) return false;
  if (!image.image || !image.window) return true;
  PutRect(m_x->display, image, 0, 0, image.image->width, image.image->height);
  XFlush(m_x->display);
  return true;
}

void X11Presenter::Sync() {
  std::lock_guard lock(m_mutex);
  XSync(m_x->display, False);
}

}  // namespace platform
