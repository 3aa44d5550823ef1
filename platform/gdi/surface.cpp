#include "platform/gdi/surface.h"

#include <algorithm>

namespace platform {

Surface::Surface(const Surface& other)
    : m_width(other.m_width), m_height(other.m_height), m_pixels(other.m_data, other.m_data + other.Count()) {
  m_data = m_pixels.data();
}

Surface& Surface::operator=(const Surface& other) {
  if (this == &other) return *this;
  m_pixels.assign(other.m_data, other.m_data + other.Count());
  m_width = other.m_width;
  m_height = other.m_height;
  m_data = m_pixels.data();
  m_outside = false;
  return *this;
}

Surface::Surface(Surface&& other) noexcept { *this = std::move(other); }

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this == &other) return *this;
  // Outside memory stays the caller's: the surface moved to draws into it as the other did.
  m_pixels = std::move(other.m_pixels);
  m_data = other.m_outside ? other.m_data : m_pixels.data();
  m_outside = other.m_outside;
  m_width = other.m_width;
  m_height = other.m_height;
  other.m_width = other.m_height = 0;
  other.m_pixels.clear();
  other.m_data = nullptr;
  other.m_outside = false;
  return *this;
}

bool Surface::Resize(int width, int height) {
  // Each side is bounded before the multiply, so the pixel count cannot overflow.
  if (!SizeInReach(width, height)) {
    m_width = m_height = 0;
    m_pixels.clear();
    m_data = m_pixels.data();
    m_outside = false;
    return false;
  }
  m_width = width;
  m_height = height;
  m_pixels.assign(Count(), 0u);
  m_data = m_pixels.data();
  m_outside = false;
  return true;
}

bool Surface::UseMemory(std::uint32_t* pixels, int width, int height) {
  if (!pixels || !SizeInReach(width, height)) return false;
  m_pixels = std::vector<std::uint32_t>();  // the own pixels' memory goes back
  m_width = width;
  m_height = height;
  m_data = pixels;
  m_outside = true;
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

void Surface::Fill(std::uint32_t value) { std::fill_n(m_data, Count(), value); }

}  // namespace platform
