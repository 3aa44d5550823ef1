#include "platform/display/sdl/x11_screen.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <atomic>
#include <cstdio>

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
    std::fprintf(stderr, "display: X error %d (request %d.%d) on resource 0x%lx ignored\n",
                 static_cast<int>(e->error_code), static_cast<int>(e->request_code),
                 static_cast<int>(e->minor_code), static_cast<unsigned long>(e->resourceid));
    return 0;
  });
}

bool CaptureX11Screen(Surface* out) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    std::fprintf(stderr, "display: cannot reach the X server to read the screen\n");
    return false;
  }
  const Window root = DefaultRootWindow(x);
  XWindowAttributes attributes;
  XImage* image = nullptr;
  if (XGetWindowAttributes(x, root, &attributes))
    image = XGetImage(x, root, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  bool ok = false;
  if (!image) {
    std::fprintf(stderr, "display: the X server gave no picture of its screen\n");
  } else if (out->Resize(image->width, image->height)) {
    int rs, rb, gs, gb, bs, bb;
    MaskShape(image->red_mask, &rs, &rb);
    MaskShape(image->green_mask, &gs, &gb);
    MaskShape(image->blue_mask, &bs, &bb);
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int py = 0; py < image->height; ++py) {
      std::uint32_t* row = out->Row(py);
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

void RoundTripX11(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XSync(info.info.x11.display, False);
}

}  // namespace platform
