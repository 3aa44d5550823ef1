#include "platform/display/sdl/x11_screen.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <atomic>
#include <cstdio>

#include "platform/base/rect.h"
#include "platform/base/system.h"
#include "platform/display/display_backend.h"

// Last: X's headers define short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

// The shift that brings a colour mask's lowest bit to bit 0, and the mask's width.
void MaskShape(unsigned long mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

// One channel scaled to 8 bits (a 5- or 6-bit channel spreads over the whole range).
std::uint32_t Channel(unsigned long pixel, int shift, int bits) {
  if (bits <= 0) return 0;
  const unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
  return bits >= 8 ? static_cast<std::uint32_t>(value >> (bits - 8))
                   : static_cast<std::uint32_t>(value * 255 / ((1ul << bits) - 1));
}

std::atomic<unsigned long> g_errors{0};

}  // namespace

unsigned long X11ErrorCount() { return g_errors.load(); }

void KeepX11ErrorsFromEndingTheProgram() {
  XSetErrorHandler([](Display*, XErrorEvent* e) {
    ++g_errors;
    // The program goes on; only a verbose run tells of it.
    if (platform::VerboseRun())
      std::fprintf(stderr, "display: X error %d (request %d.%d) on resource 0x%lx ignored\n",
                   static_cast<int>(e->error_code), static_cast<int>(e->request_code),
                   static_cast<int>(e->minor_code), static_cast<unsigned long>(e->resourceid));
    return 0;
  });
}

namespace {

// The root window's block `area` (the part of it on the root window and, placed at `at`, inside
// `into`) written into `into` with its corner at `at`; for the whole screen, `into` takes the
// root window's size first and the block is all of it. False (with a line on stderr) when the
// server cannot be reached or its picture read.
bool ReadRootBlock(RECT area, Surface* into, POINT at, bool wholeScreen) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    std::fprintf(stderr, "display: cannot reach the X server to read the screen\n");
    return false;
  }
  const Window root = DefaultRootWindow(x);
  XWindowAttributes attributes;
  XImage* image = nullptr;
  bool ok = false;
  bool sized = false;
  RECT block{};
  if (XGetWindowAttributes(x, root, &attributes)) {
    if (wholeScreen) {
      area = RECT{0, 0, attributes.width, attributes.height};
      sized = into->Resize(attributes.width, attributes.height);
    } else {
      sized = true;
    }
    block = ScreenBlockInside(area, SIZE{attributes.width, attributes.height}, *into, at);
    if (sized && !IsRectEmpty(&block))
      image = XGetImage(x, root, block.left, block.top, static_cast<unsigned>(block.right - block.left),
                        static_cast<unsigned>(block.bottom - block.top), AllPlanes, ZPixmap);
    else
      ok = sized;  // nothing of the block on the screen: nothing to write
  }
  if (!image && !ok) {
    std::fprintf(stderr, "display: the X server gave no picture of its screen\n");
  } else if (image) {
    int rs, rb, gs, gb, bs, bb;
    MaskShape(image->red_mask, &rs, &rb);
    MaskShape(image->green_mask, &gs, &gb);
    MaskShape(image->blue_mask, &bs, &bb);
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int py = 0; py < image->height; ++py) {
      std::uint32_t* row = into->Row(block.top - area.top + at.y + py) + (block.left - area.left + at.x);
      const auto* words =
          reinterpret_cast<const std::uint32_t*>(image->data + static_cast<long>(py) * image->bytes_per_line);
      for (int px = 0; px < image->width; ++px) {
        const unsigned long pixel = direct ? words[px] : XGetPixel(image, px, py);
        row[px] =
            0xFF000000u | Channel(pixel, rs, rb) << 16 | Channel(pixel, gs, gb) << 8 | Channel(pixel, bs, bb);
      }
    }
    ok = true;
  }
  if (image) XDestroyImage(image);
  XCloseDisplay(x);
  return ok;
}

}  // namespace

bool CaptureX11Screen(Surface* out) { return ReadRootBlock(RECT{}, out, POINT{0, 0}, true); }

bool CaptureX11ScreenArea(const RECT& area, Surface* into, POINT at) {
  return ReadRootBlock(area, into, at, false);
}

void RoundTripX11(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XSync(info.info.x11.display, False);
}

}  // namespace platform
