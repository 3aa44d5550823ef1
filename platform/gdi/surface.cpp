#include "platform/gdi/surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Pictures of 2 MiB and more (a window's or the screen's worth) get a mapping of their own in
// 2 MiB pages where the kernel offers them. A fresh picture then costs a few page faults rather
// than one per 4 KiB page, which on some kernels is most of the cost of a screenshot's
// screen-sized copy or a resized window's buffers. Past the last whole large page a picture
// that stays (a window's, a back buffer) takes small pages, so it holds no memory it does not
// use; a short-lived one takes that last large page whole, up to 2 MiB more for a moment.
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = std::size_t{4} << 10;

std::size_t MappedBytes(std::size_t bytes, bool wholeLastPage) {
  const std::size_t page = wholeLastPage ? kLargePage : kSmallPage;
  return (bytes + page - 1) / page * page;
}

// `bytes` (a whole number of small pages) of zeroed memory starting on a large page, or null.
void* MapZeroed(std::size_t bytes) {
  // One large page more than asked, so that an aligned start can be cut out of it.
  const std::size_t span = bytes + kLargePage;
  void* block = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  char* const start = static_cast<char*>(block);
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(start);
  char* const aligned = start + ((kLargePage - address % kLargePage) % kLargePage);
  if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
  char* const end = aligned + bytes;
  if (end < start + span) munmap(end, static_cast<std::size_t>(start + span - end));
  // Only a hint: without large pages the mapping works with small ones.
  madvise(aligned, bytes, MADV_HUGEPAGE);
  return aligned;
}

// Large pictures made for a moment (a screenshot's copy of the screen, a picture of the screen
// read whole) are cut one after the other out of one mapping, so that such pictures fault in as few
// large pages as their pixels fill, and go back to the kernel together, in one unmapping, when
// the last of them is released: nothing is held once they are all gone. The mapping reserves
// four times the first picture's size; a picture that does not fit the rest gets a mapping of
// its own. Pixels are never handed out twice, so each picture comes zeroed.
class MomentPictures {
 public:
  void* Take(std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    if (!m_base) {
      const std::size_t reserve = MappedBytes(bytes, true) * 4;
      m_base = static_cast<char*>(MapZeroed(reserve));
      if (!m_base) return nullptr;
      m_reserved = reserve;
      m_used = 0;
    }
    if (bytes > m_reserved - m_used) return nullptr;
    void* at = m_base + m_used;
    m_used += (bytes + 63) / 64 * 64;  // the next picture starts on a cache line
    ++m_live;
    return at;
  }
  // False when `pixels` are not of this mapping.
  bool Give(void* pixels) {
    std::lock_guard lock(m_mutex);
    char* const at = static_cast<char*>(pixels);
    if (!m_base || at < m_base || at >= m_base + m_reserved) return false;
    if (--m_live == 0) {
      munmap(m_base, m_reserved);
      m_base = nullptr;
      m_reserved = m_used = 0;
    }
    return true;
  }

 private:
  std::mutex m_mutex;
  char* m_base = nullptr;
  std::size_t m_reserved = 0;
  std::size_t m_used = 0;
  int m_live = 0;
};

MomentPictures& Moments() {
  static MomentPictures* const moments = new MomentPictures;  // never destroyed: pictures may outlive statics
  return *moments;
}

}  // namespace

bool Surface::Allocate(std::size_t count) {
  Release();
  const std::size_t bytes = count * sizeof(std::uint32_t);
  if (bytes == 0) return true;
  if (bytes >= kLargePage && m_shortLived) {
    if (void* pixels = Moments().Take(bytes)) {
      m_data = static_cast<std::uint32_t*>(pixels);
      m_ownBytes = bytes;
      m_mapped = true;
      return true;
    }
  }
  if (bytes >= kLargePage) {
    const std::size_t mapped = MappedBytes(bytes, m_shortLived);
    m_data = static_cast<std::uint32_t*>(MapZeroed(mapped));
    if (!m_data) return false;
    m_ownBytes = mapped;
    m_mapped = true;
    return true;
  }
  m_data = static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t)));
  if (!m_data) return false;
  m_ownBytes = bytes;
  return true;
}

void Surface::Release() {
  if (!m_outside && m_data) {
    if (m_mapped) {
      if (!Moments().Give(m_data)) munmap(m_data, m_ownBytes);
    } else {
      std::free(m_data);
    }
  }
  m_data = nullptr;
  m_ownBytes = 0;
  m_mapped = false;
  m_outside = false;
}

Surface::Surface(const Surface& other) { *this = other; }

Surface& Surface::operator=(const Surface& other) {
  if (this == &other) return *this;
  const std::size_t rowWords = static_cast<std::size_t>(other.m_width);
  if (!Allocate(rowWords * static_cast<std::size_t>(other.m_height))) {
    m_width = m_height = m_stride = 0;
    return *this;
  }
  m_width = other.m_width;
  m_height = other.m_height;
  m_stride = other.m_width;  // the copy's rows lie side by side
  if (rowWords == 0) return *this;
  if (other.m_stride == other.m_width) {
    std::memcpy(m_data, other.m_data, Count() * sizeof(std::uint32_t));
  } else {
    for (int y = 0; y < m_height; ++y) std::memcpy(Row(y), other.Row(y), rowWords * sizeof(std::uint32_t));
  }
  return *this;
}

Surface::Surface(Surface&& other) noexcept { *this = std::move(other); }

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this == &other) return *this;
  Release();
  // Outside memory stays the caller's: the surface moved to draws into it as the other did.
  m_data = other.m_data;
  m_ownBytes = other.m_ownBytes;
  m_mapped = other.m_mapped;
  m_outside = other.m_outside;
  m_shortLived = other.m_shortLived;
  m_padRows = other.m_padRows;
  m_width = other.m_width;
  m_height = other.m_height;
  m_stride = other.m_stride;
  other.m_width = other.m_height = other.m_stride = 0;
  other.m_data = nullptr;
  other.m_ownBytes = 0;
  other.m_mapped = false;
  other.m_outside = false;
  return *this;
}

bool Surface::Resize(int width, int height) {
  // Each side is bounded before the multiply, so the pixel count cannot overflow.
  if (!SizeInReach(width, height)) {
    Release();
    m_width = m_height = m_stride = 0;
    return false;
  }
  const int stride = StrideFor(width);
  const std::size_t count = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  // A small picture of the same size keeps its block; a large one takes a fresh mapping, which
  // comes zeroed without touching the old pages.
  const bool sameBlock = !m_outside && m_data && !m_mapped && m_ownBytes == count * sizeof(std::uint32_t);
  if (sameBlock) {
    std::fill_n(m_data, count, 0u);
  } else if (!Allocate(count)) {
    m_width = m_height = m_stride = 0;
    return false;
  }
  m_width = width;
  m_height = height;
  m_stride = stride;
  return true;
}

bool Surface::UseMemory(std::uint32_t* pixels, int width, int height) {
  if (!pixels || !SizeInReach(width, height)) return false;
  Release();  // the own pixels' memory goes back
  m_width = width;
  m_height = height;
  m_stride = width;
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

// The padding between rows is filled too: one run over the block.
void Surface::Fill(std::uint32_t value) { std::fill_n(m_data, Count(), value); }

int Surface::StrideFor(int width) const {
  // 16 pixels (a cache line) more shifts each row onto the next set; rows of other lengths
  // already spread over the sets.
  constexpr int kRowsOnOneSet = 256;  // pixels: 1 KiB
  return m_padRows && width > 0 && width % kRowsOnOneSet == 0 ? width + 16 : width;
}

}  // namespace platform
