// A 32-bit picture in memory: the pixels behind a bitmap, a window or a display surface.
// Pixels are 0xAARRGGBB words, rows top to bottom, no padding between rows unless the surface
// asks for it (SetRowPadding): Row(y) and Stride() always give the layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class Surface {
 public:
  Surface() = default;
  // A surface of width x height pixels, all 0. A size that is negative or too large to hold
  // gives an empty surface (0 x 0).
  Surface(int width, int height) { Resize(width, height); }
  // Copies hold their pixels themselves, also a copy of a surface over outside memory.
  Surface(const Surface& other);
  Surface& operator=(const Surface& other);
  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;
  ~Surface() { Release(); }

  // Changes the size; the pixels become 0. False (and an empty surface) for a size out of reach.
  bool Resize(int width, int height);
  // Draws from now on into `pixels`, width x height words that the caller owns and keeps until
  // the next Resize, UseMemory or the surface's end (a window's picture shared with the X
  // server); the surface's own pixels are freed. False (surface unchanged) for a size out of reach.
  bool UseMemory(std::uint32_t* pixels, int width, int height);
  // A picture made for a moment (a screenshot's copy of the screen) may take the last of
  // its 2 MiB pages whole from its next Resize on: quicker to make, up to 2 MiB more while it
  // lives. Others take small pages there. A move carries this with the pixels; a copy does not.
  void SetShortLived(bool shortLived) { m_shortLived = shortLived; }
  bool ShortLived() const { return m_shortLived; }
  // From the next Resize on, rows whose length in bytes is a multiple of 1 KiB (a 1024-pixel
  // screen's) are laid out 16 pixels apart more: such rows all fall on the same few sets of the
  // processor's caches, so the rows of a small area drawn anew each frame would push each other
  // out. Own pixels only; a move carries it with the pixels, a copy does not.
  void SetRowPadding(bool pad) { m_padRows = pad; }
  int Width() const { return m_width; }
  // Pixels from the start of one row to the start of the next.
  int Stride() const { return m_stride; }
  // The stride a Resize to `width` would give, padding as asked.
  int StrideFor(int width) const;
  int Height() const { return m_height; }
  bool Empty() const { return m_width == 0 || m_height == 0; }

  std::uint32_t* Row(int y) { return m_data + static_cast<std::size_t>(y) * m_stride; }
  const std::uint32_t* Row(int y) const { return m_data + static_cast<std::size_t>(y) * m_stride; }
  // The pixel at (x, y), or 0 outside the surface.
  std::uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, std::uint32_t value);
  void Fill(std::uint32_t value);

  // Largest side accepted: keeps width * height * 4 well inside the address space.
  static constexpr int kMaxSide = 16384;

 private:
  static bool SizeInReach(int width, int height) {
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide;
  }
  // The words the rows span, padding included.
  std::size_t Count() const { return static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(m_height); }
  // Own pixels for `count` words, all 0 (false when the memory cannot be had); the old ones go.
  bool Allocate(std::size_t count);
  // The own pixels go back; the surface draws nowhere until the next Resize or UseMemory.
  void Release();

  int m_width = 0;
  int m_height = 0;
  int m_stride = 0;
  std::uint32_t* m_data = nullptr;  // the own pixels or the outside memory
  std::size_t m_ownBytes = 0;       // the own pixels' block (0 over outside memory or none)
  bool m_mapped = false;            // the block is a mapping of its own (large pictures)
  bool m_outside = false;
  bool m_shortLived = false;
  bool m_padRows = false;
};

}  // namespace platform
