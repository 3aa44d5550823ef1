// Marked-up text from anywhere (scripts, server texts, captions) into the rich-text layout and
// drawing, the measurement and the caption fitter: no input may crash, hang, or write outside
// the target. The trailing six bytes choose the target size, the start point, the font size and
// the wrap and margins; the glyphs come from the fake rasterizer so sizes up to 300 stay fast.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/rich_text.h"
#include "platform/gdi/glyphs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    platform::UseGlyphRasterizer(platform::MakeFakeRasterizer());
    return true;
  }();
  (void)installed;
  std::uint8_t options[6] = {40, 30, 0, 0, 16, 1};
  if (size >= sizeof options) {
    size -= sizeof options;
    for (std::size_t i = 0; i < sizeof options; ++i) options[i] = data[size + i];
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int width = 1 + options[0], height = 1 + options[1];
  const int x = static_cast<std::int8_t>(options[2]), y = static_cast<std::int8_t>(options[3]);

  static RichText renderer;
  static const bool made = renderer.CreateSurface();
  (void)made;
  TextFormat format;
  SetFormatFace(&format, "宋体");
  format.size = options[4];
  format.wrap = options[5] & 1;
  format.leftMargin = (options[5] & 2) ? -8 : (options[5] >> 4);
  format.rightMargin = (options[5] & 4) ? 3 : 0;
  format.pitch = (options[5] & 8) ? -2 : 1;
  renderer.SetFormat(format);

  // Guard words around the target catch a write past either end even without the sanitizers.
  constexpr std::uint32_t kGuard = 0xA5A5A5A5u;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height + 2, 0);
  pixels.front() = pixels.back() = kGuard;
  renderer.DrawText(pixels.data() + 1, width, height, x, y, text.c_str());
  if (pixels.front() != kGuard || pixels.back() != kGuard) __builtin_trap();

  int w = 0, h = 0;
  renderer.SetFormat(format);
  renderer.MeasureText(x, y, text.c_str(), &w, &h);

  std::string caption = text.substr(0, 64);
  TextFormat style;
  FitCaptionLayout(width, height, &caption, &style, options[2] & 7, options[3] & 7,
                   (options[4] & 1) ? 0 : options[4] & 31);
  return 0;
}
