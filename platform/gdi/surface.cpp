#include "platform/gdi/surface.h"

#include <algorithm>

namespace platform {

bool Surface::Resize(int width, int height) {
  // Each side is bounded before the multiply, so the pixel count cannot overflow.
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
    m_width = m_height = 0;
    m_pixels.clear();
    return false;
  }
  m_width = width;
  m_height = height;
  m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
  return true;
}

std::uint32_t Surface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  return Row(y)[x];
}

void Surface::SetPixel(int x, int y, std::uint32_t value) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  Row(y)[x] = value;
}

void Surface::Fill(std::uint32_t value) { std::fill(m_pixels.begin(), m_pixels.end(), value); }

}  // namespace platform
