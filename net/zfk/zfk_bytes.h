// The two small streams that feed the zlib wrappers of the socket library: a source that reads
// from bytes it does not own, a sink that appends to a growable array. Words of the wire are read
// and written with platform/base/byte_reader.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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
