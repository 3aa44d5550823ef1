// Byte-stream helpers of the socket library: little-endian words at a position, and the two small
// streams that feed the zlib wrappers (a source that reads from bytes it does not own, a sink
// that appends to a growable array). Every record on the wire is read and written through these,
// field by field, never by casting a structure over received bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline std::uint32_t ZfkGetU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
inline std::int32_t ZfkGetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(ZfkGetU32(p)); }
inline void ZfkPutU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void ZfkAppendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.resize(out.size() + 4);
  ZfkPutU32(out.data() + out.size() - 4, v);
}

// Reads from (data, length) with a position; never past the end.
class CZfkByteSource {
 public:
  CZfkByteSource(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length) {}
  // Copies up to n bytes; the result is the number copied (0 at the end).
  std::size_t Read(void* out, std::size_t n) {
    const std::size_t k = std::min(n, m_length - m_position);
    if (k) std::memcpy(out, m_data + m_position, k);
    m_position += k;
    return k;
  }
  std::size_t Remaining() const { return m_length - m_position; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_length;
  std::size_t m_position = 0;
};

// Appends to a growable array, refusing to grow beyond a limit.
class CZfkByteSink {
 public:
  explicit CZfkByteSink(std::size_t limit) : m_limit(limit) {}
  // False (nothing appended) when the limit would be passed.
  bool Write(const void* bytes, std::size_t n) {
    if (n > m_limit - m_bytes.size()) return false;
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), b, b + n);
    return true;
  }
  std::vector<std::uint8_t>& Bytes() { return m_bytes; }

 private:
  std::size_t m_limit;
  std::vector<std::uint8_t> m_bytes;
};
