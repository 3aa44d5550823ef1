// The interface a display backend implements: a top-level window's surface and the backend
// that makes them. display.h chooses among the backends; each backend includes only this.
#pragma once

#include <memory>
#include <string>

#include "platform/base/types.h"
#include "platform/gdi/surface.h"

namespace platform {

// One top-level window as the display sees it.
class DisplayWindow {
 public:
  virtual ~DisplayWindow() = default;
  // The picture the window paints into; its size follows SetSize.
  virtual Surface& GetSurface() = 0;
  // Called when the window's client size changes; the surface is cleared to the new size.
  virtual void SetSize(int width, int height) = 0;
  // Called when the window moves on the screen; nothing to do for an off-screen backend.
  virtual void SetPosition(int /*x*/, int /*y*/) {}
  // Called when the window is shown or hidden.
  virtual void SetVisible(bool /*visible*/) {}
  // Called after painting with the rectangles that changed: the backend shows them.
  virtual void Present(const RECT* rects, int count) = 0;
  // How many times Present was called (what a test waits for).
  virtual int PresentCount() const = 0;
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual const char* Name() const = 0;
  // A surface for a new top-level window of the given client size; null when the backend
  // cannot make one (the window then has no picture, and drawing into it goes nowhere).
  virtual std::unique_ptr<DisplayWindow> CreateWindow(int x, int y, int width, int height) = 0;
  // The size of the screen the windows live on.
  virtual SIZE GetScreenSize() const = 0;
};

// Writes the surface as an 8-bit RGB PNG (alpha is left out: window pictures are opaque).
// False when the surface is empty or the file cannot be written.
bool SaveSurfacePng(const Surface& surface, const std::string& path);

}  // namespace platform
