// Window pictures handed to the X server straight from the presenting thread: each window's
// surface lives in a shared-memory image that X reads, so a present is one request per changed
// rectangle on a connection of the presenter's own, with no copy, no hop to the display's thread
// and no wait for the server. Kept apart because X's headers define short macro names.
#pragma once

#include <memory>
#include <mutex>

#include "platform/base/types.h"
#include "platform/gdi/surface.h"

struct SDL_Window;

namespace platform {

// One window's shared-memory picture; the presenter alone looks inside.
struct X11WindowImage;

class X11Presenter {
 public:
  // Null when the X server cannot be reached, lacks shared memory, or its default visual does not
  // hold 24-bit colour in 32-bit words of our pixels' order (the caller then keeps SDL's surfaces).
  static std::unique_ptr<X11Presenter> Open();
  ~X11Presenter();
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  // A shared-memory picture of width x height (cleared) that `surface` draws into from now on.
  // Null, with the surface left as it was, when no segment can be made.
  std::shared_ptr<X11WindowImage> MakeImage(Surface* surface, int width, int height);
  // A new picture of width x height for the image's surface (cleared); the old one is freed once
  // the server no longer reads it. When none can be made (or the image was released) the image
  // is released and the surface holds its own pixels of the new size.
  void ResizeImage(X11WindowImage& image, Surface* surface, int width, int height);
  // Frees the picture; the surface must not draw into it afterwards. Later calls on it do nothing.
  void ReleaseImage(X11WindowImage& image);

  // The X window that shows the image (from the display's thread once SDL made it); the whole
  // picture is shown at once.
  void Attach(X11WindowImage& image, SDL_Window* window);
  // Shows these rectangles of the picture (clipped to it); before Attach they wait for it. False
  // when the presenter does not show this image (released, or a window of another visual): the
  // caller shows the surface its own way.
  bool Put(X11WindowImage& image, const RECT* rects, int count);
  // Shows the whole picture again (the window was exposed); false as Put.
  bool PutAll(X11WindowImage& image);
  // Waits until the X server has carried out every request of the presenter.
  void Sync();

 private:
  X11Presenter() = default;
  void Release(X11WindowImage& image);  // with the lock held
  struct Connection;
  std::mutex m_mutex;  // every call: the connection and the images are used from several threads
  std::unique_ptr<Connection> m_x;
};

}  // namespace platform
