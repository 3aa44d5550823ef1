/*
 * Provides the engine's helpers for files, text, growing arrays and plane geometry. The file
 * helpers rest on the platform layer and report a failed read to the day log. GrowArray is
 * GrowArrayWith bound to the C heap, both point rotations share TurnedOffset, and SegmentsCross
 * decides by the signs of cross products.
 */
#include "engine/base/engine_util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/base/day_log.h"
#include "platform/base/path.h"
#include "platform/base/text.h"

std::string GetProgramDir() { return platform::ProgramDir(); }

std::string GetProgramPath(std::string_view name) {
  return platform::ProgramDir() + platform::ToSlashes(name);
}

// Null means an empty path (not logged) or a failed read (logged). An empty file gives a buffer
// holding only the NUL, so the pointer and not the size tells failure apart.
std::unique_ptr<char[]> ReadWholeFile(std::string_view path, std::size_t* outSize) {
  if (outSize) *outSize = 0;
  if (path.empty()) return nullptr;
  const auto bytes = platform::ReadFileBytes(path);
  if (!bytes) {
    GameLog("文件%s 打开失败!", std::string(path).c_str());
    return nullptr;
  }
  auto buffer = std::make_unique<char[]>(bytes->size() + 1);
  std::memcpy(buffer.get(), bytes->data(), bytes->size());
  buffer[bytes->size()] = '\0';
  if (outSize) *outSize = bytes->size();
  return buffer;
}

int ProgramFileExists(std::string_view name) { return platform::PathExists(name) ? 1 : 0; }

std::string GetFileExtension(std::string_view path) { return platform::SplitPathParts(path).ext; }

std::string GetFileTitle(std::string_view path) { return platform::SplitPathParts(path).name; }

void ToLowerAscii(char* text) {
  if (!text) return;
  // In a two-byte encoding such as GBK the second byte can equal a capital letter: in 0x81 0x41
  // the 0x41 must not be changed, so the pair is skipped. In UTF-8 each byte of a longer character
  // is 0x80 or above, and no skipping is needed.
  const bool utf8 = platform::IsValidUtf8(text);
  for (char* p = text; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 'A' && c <= 'Z') {
      *p = static_cast<char>(c - 'A' + 'a');
    } else if (c >= 0x80 && !utf8) {
      if (!p[1]) break;  // a lead byte at the very end: the terminator is not a trail byte
      ++p;
    }
  }
}

// Cuts at the outermost quotes, so inner ones stay in the result. With no quote or a single one
// the text comes back whole.
std::string StripQuotes(std::string_view text) {
  const size_t first = text.find('"');
  const size_t last = text.rfind('"');
  if (first == std::string_view::npos || first == last) return std::string(text);
  return std::string(text.substr(first + 1, last - first - 1));
}

// Appends to out without clearing it, and returns the size of out, earlier entries included.
// "a,,b" adds "a", "" and "b", but "a," adds only "a", since nothing follows the last comma.
int SplitComma(std::string_view text, std::vector<std::string>& out) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) {
      out.emplace_back(text.substr(pos));
      break;
    }
    out.emplace_back(text.substr(pos, comma - pos));
    pos = comma + 1;
  }
  return static_cast<int>(out.size());
}

int AtoI(const char* text) { return text ? std::atoi(text) : 0; }

// The added elements are zero, from calloc. The old block must come from malloc or its kin, as it
// is freed here.
void* GrowArray(void* old, std::size_t elementSize, int* count, int extra) {
  return GrowArrayWith(
      old, elementSize, count, extra, [](std::size_t bytes) { return std::calloc(1, bytes); },
      [](void* block) { std::free(block); });
}

void* GrowArrayWith(void* old, std::size_t elementSize, int* count, int extra, void* (*allocate)(std::size_t),
                    void (*release)(void*)) {
  // On each null return old and *count are untouched, so the caller still owns the old block.
  if (!count || elementSize == 0 || *count < 0 || extra < 0) return nullptr;
  const std::size_t n = static_cast<std::size_t>(*count);
  std::size_t elements;
  // An extra of 0 doubles the array: a count of 8 becomes 16, while an extra of 4 makes it 12. A
  // count of 0 stays 0, yet a one-byte block is returned so that null keeps meaning failure.
  if (extra != 0) {
    elements = n + static_cast<std::size_t>(extra);
  } else {
    if (n > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
    elements = n * 2;
  }
  // The new count must fit the caller's int, and its size in bytes must not wrap.
  if (elements > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      elements > std::numeric_limits<std::size_t>::max() / elementSize) {
    return nullptr;
  }
  void* grown = allocate(elements == 0 ? 1 : elements * elementSize);
  if (!grown) return nullptr;
  if (old && n) std::memcpy(grown, old, std::min(n, elements) * elementSize);
  if (old) release(old);
  *count = static_cast<int>(elements);
  return grown;
}

namespace {

// The turned offset (u, v) of (x, y) from the centre, with v counted upward.
void TurnedOffset(double x, double y, double cx, double cy, double angle, bool inverse, double& u,
                  double& v) {
  // v is counted upward while y runs down the screen, so the forward turn is clockwise to the eye:
  // an offset of 10 to the right turned by 90 ends 10 below the centre. The inverse turns it back.
  const double dx = x - cx, dy = cy - y;
  if (angle == 0) {
    u = dx;
    v = dy;
    return;
  }
  const double r = angle * 3.14159 / 180;
  if (!inverse) {
    u = dx * std::cos(r) + dy * std::sin(r);
    v = dy * std::cos(r) - dx * std::sin(r);
  } else {
    u = dx * std::cos(r) - dy * std::sin(r);
    v = dx * std::sin(r) + dy * std::cos(r);
  }
}

}  // namespace

void RotatePointF(double x, double y, double cx, double cy, double angle, bool inverse, double* outX,
                  double* outY) {
  double u, v;
  TurnedOffset(x, y, cx, cy, angle, inverse, u, v);
  if (outX) *outX = cx + u;
  if (outY) *outY = cy - v;
}

POINT RotatePoint(int x, int y, int cx, int cy, double angle, bool inverse) {
  if (angle == 0) return POINT{x, y};
  double u, v;
  TurnedOffset(x, y, cx, cy, angle, inverse, u, v);
  // The offset is rounded, not the final coordinate, so points opposite each other stay symmetric
  // about the centre: 2.5 gives 3 and -2.5 gives -3.
  return POINT{cx + static_cast<LONG>(std::lround(u)), cy - static_cast<LONG>(std::lround(v))};
}

namespace {

int Side(double d) {
  // Values this near zero count as on the line, so that rounding errors do not pick a side.
  if (std::fabs(d) < 1e-7) return 0;
  return d > 0 ? 1 : -1;
}

// Whether the point (px, py), known to lie on the line through A and B, lies between them.
bool Touches(double px, double py, double ax, double ay, double bx, double by) {
  // The product of the directions to both ends is negative between them, zero at an end and
  // positive beyond. With ends 0 and 10, the point 12 gives (-12) x (-2) = 24 and is outside.
  const double dot = (ax - px) * (bx - px) + (ay - py) * (by - py);
  return dot < 1e-7;
}

}  // namespace

int SegmentsCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                  PointF* out) {
  const double d3 = (y3 - y1) * (x2 - x1) - (y2 - y1) * (x3 - x1);
  const double d4 = (y4 - y1) * (x2 - x1) - (x4 - x1) * (y2 - y1);
  const double d1 = (y1 - y3) * (x4 - x3) - (y4 - y3) * (x1 - x3);
  const double d2 = (y2 - y3) * (x4 - x3) - (x2 - x3) * (y4 - y3);
  const int s1 = Side(d1), s2 = Side(d2), s3 = Side(d3), s4 = Side(d4);
  if (s3 * s4 < 0 && s1 * s2 < 0) {
    if (out) {
      // The signs differ here, so d4 - d3 is not zero. For (0, 0)-(4, 4) and (0, 4)-(4, 0), d3 is
      // 16 and d4 is -16, which gives x = -64 / -32 = 2 and likewise y = 2.
      out->x = (x3 * d4 - x4 * d3) / (d4 - d3);
      out->y = (y3 * d4 - y4 * d3) / (d4 - d3);
    }
    return 1;
  }
  // An end lying on the other segment, or an overlap on one line, gives 2 and leaves out
  // unwritten. Segments on one line with a gap between them fail Touches and give 0.
  if ((s3 == 0 && Touches(x3, y3, x1, y1, x2, y2)) || (s4 == 0 && Touches(x4, y4, x1, y1, x2, y2)) ||
      (s1 == 0 && Touches(x1, y1, x3, y3, x4, y4)) || (s2 == 0 && Touches(x2, y2, x3, y3, x4, y4))) {
    return 2;
  }
  return 0;
}
