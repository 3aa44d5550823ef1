// Clicks a picture on the X screen as a person would, for bench/round_table: waits until the
// picture (a 24-bit BMP; its magenta pixels are transparent) is shown unscaled somewhere on the
// screen, at full strength or blended with what lies beneath, rests the pointer on its centre, then presses
// and releases the left button a few frames later, through XTest. Prints where it clicked.
//
//   round_table_click PICTURE.bmp [SECONDS]     exit 0 after the click, 1 when not seen in time
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "image/dib_image.h"
// Last: Xlib's macros (None, Bool, Status) would spoil the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

struct Pixel {
  int x, y;
  std::uint32_t rgb;  // 0xRRGGBB
};

// The picture's pixels, top row first, with the place of one transparent (magenta) pixel; false
// when it is no 24-bit BMP with both kinds of pixels.
bool ReadPicture(const char* path, int* width, int* height, std::vector<Pixel>* opaque, Pixel* clear) {
  std::ifstream in(path, std::ios::binary);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  CDibImage dib(bytes.data(), static_cast<DWORD>(bytes.size()), DIBIMAGE_FORMAT_BMP);
  if (!dib.IsValid() || dib.GetBitCount() != 24 || !dib.GetBits()) return false;
  *width = static_cast<int>(dib.GetWidth());
  *height = static_cast<int>(dib.GetHeight());
  bool clearSeen = false;
  for (int y = 0; y < *height; ++y) {
    const BYTE* row = dib.GetBits() + static_cast<std::size_t>(*height - 1 - y) * dib.GetEffWidth();
    for (int x = 0; x < *width; ++x) {
      const BYTE* p = row + 3 * x;  // blue, green, red
      const std::uint32_t rgb = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
      if (rgb != 0xFF00FFu) {
        opaque->push_back(Pixel{x, y, rgb});
      } else if (!clearSeen) {
        *clear = Pixel{x, y, rgb};
        clearSeen = true;
      }
    }
  }
  return !opaque->empty() && clearSeen;
}

int Channel(std::uint32_t rgb, int c) { return static_cast<int>((rgb >> (8 * c)) & 0xFF); }

// Whether the picture is shown with its corner at (x, y). A control may be drawn blended with
// what lies beneath (a resting button at part strength): the strength is worked out from the
// picture's brightest pixel against the background under one of its transparent pixels, and every
// pixel must then be that mix, within a small tolerance for the grain of the felt.
bool ShownAt(XImage* screen, int x, int y, const std::vector<Pixel>& opaque, const Pixel& clear,
             const Pixel& bright, const std::vector<Pixel>& probes) {
  auto rgb = [&](int px, int py) {
    return static_cast<std::uint32_t>(XGetPixel(screen, px, py)) & 0xFFFFFFu;
  };
  const std::uint32_t beneath = rgb(x + clear.x, y + clear.y);
  int c = 0;
  for (int k = 1; k < 3; ++k)
    if (std::abs(Channel(bright.rgb, k) - Channel(beneath, k)) >
        std::abs(Channel(bright.rgb, c) - Channel(beneath, c)))
      c = k;
  const int span = Channel(bright.rgb, c) - Channel(beneath, c);
  if (std::abs(span) < 48) return false;  // the picture would not stand out here
  const double strength =
      static_cast<double>(Channel(rgb(x + bright.x, y + bright.y), c) - Channel(beneath, c)) / span;
  if (strength < 0.3 || strength > 1.05) return false;
  auto fits = [&](const Pixel& p) {
    const std::uint32_t shown = rgb(x + p.x, y + p.y);
    for (int k = 0; k < 3; ++k) {
      const double want = strength * Channel(p.rgb, k) + (1 - strength) * Channel(beneath, k);
      if (std::abs(Channel(shown, k) - want) > 16) return false;
    }
    return true;
  };
  for (const Pixel& p : probes)
    if (!fits(p)) return false;
  for (const Pixel& p : opaque)
    if (!fits(p)) return false;
  return true;
}

// The top-left corner where the picture is shown; false if nowhere.
bool Find(XImage* screen, int width, int height, const std::vector<Pixel>& opaque, const Pixel& clear,
          int* atX, int* atY) {
  Pixel bright = opaque.front();
  auto sum = [](std::uint32_t v) { return Channel(v, 0) + Channel(v, 1) + Channel(v, 2); };
  for (const Pixel& p : opaque)
    if (sum(p.rgb) > sum(bright.rgb)) bright = p;
  std::vector<Pixel> probes;  // a few pixels spread over the picture, tried first
  for (std::size_t i = 0; i < opaque.size(); i += opaque.size() / 8 + 1) probes.push_back(opaque[i]);
  for (int y = 0; y + height <= screen->height; ++y)
    for (int x = 0; x + width <= screen->width; ++x)
      if (ShownAt(screen, x, y, opaque, clear, bright, probes)) {
        *atX = x;
        *atY = y;
        return true;
      }
  return false;
}

void Nap(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: round_table_click PICTURE.bmp [SECONDS]\n");
    return 2;
  }
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
  int width = 0, height = 0;
  std::vector<Pixel> opaque;
  Pixel clear{};
  if (!ReadPicture(argv[1], &width, &height, &opaque, &clear)) {
    std::fprintf(stderr, "round_table_click: %s is no 24-bit BMP with opaque and magenta pixels\n", argv[1]);
    return 2;
  }
  Display* x = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!x || !XTestQueryExtension(x, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "round_table_click: no X display with XTest\n");
    return 2;
  }
  const Window root = DefaultRootWindow(x);
  XWindowAttributes at;
  XGetWindowAttributes(x, root, &at);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int px = 0, py = 0;
  bool found = false;
  while (!found && std::chrono::steady_clock::now() < end) {
    if (XImage* screen = XGetImage(x, root, 0, 0, at.width, at.height, AllPlanes, ZPixmap)) {
      found = Find(screen, width, height, opaque, clear, &px, &py);
      XDestroyImage(screen);
    }
    if (!found) Nap(200);
  }
  if (!found) {
    std::fprintf(stderr, "round_table_click: %s not seen on the screen in %d s\n", argv[1], seconds);
    XCloseDisplay(x);
    return 1;
  }
  // The pointer comes to rest first; the press and the release each a few frames later.
  const int cx = px + width / 2, cy = py + height / 2;
  XTestFakeMotionEvent(x, -1, cx, cy, CurrentTime);
  XFlush(x);
  Nap(300);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XFlush(x);
  Nap(150);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
  XSync(x, False);
  std::printf("clicked %d,%d\n", cx, cy);
  XCloseDisplay(x);
  return 0;
}
