// The one bounded reader and writer for bytes that come from outside the process (wire records,
// hall records, picture files, Exif blocks). A read past the end gives zeros and marks the reader
// failed, and the failure sticks, so a parser reads a whole record and checks once at its end.
// The writer likewise never runs past its buffer: a write that does not fit writes nothing and
// marks it failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace platform {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* data, std::size_t size)
      : m_data(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0) {}
  explicit ByteReader(std::span<const std::uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

  // Little-endian integers (the wire, BMP, GIF, TGA, Intel Exif).
  std::uint8_t U8() { return static_cast<std::uint8_t>(Le(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Le(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Le(4)); }
  std::uint64_t U64() { return Le(8); }
  std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
  // Big-endian integers (JPEG markers, Motorola Exif, PNG chunks).
  std::uint16_t U16BE() { return static_cast<std::uint16_t>(Be(2)); }
  std::uint32_t U32BE() { return static_cast<std::uint32_t>(Be(4)); }
  // Either order, for formats that name theirs in a header (Exif, TIFF).
  std::uint16_t U16Order(bool bigEndian) { return bigEndian ? U16BE() : U16(); }
  std::uint32_t U32Order(bool bigEndian) { return bigEndian ? U32BE() : U32(); }

  // Copies n bytes to out; when fewer remain, out gets n zeros and the reader fails.
  bool Bytes(void* out, std::size_t n) {
    if (!Fits(n)) {
      if (n) std::memset(out, 0, n);
      return false;
    }
    if (n) std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
  }
  // The next n bytes without copying; an empty span (and a failed reader) when fewer remain.
  std::span<const std::uint8_t> Take(std::size_t n) {
    if (!Fits(n)) return {};
    std::span<const std::uint8_t> s(m_data + m_pos, n);
    m_pos += n;
    return s;
  }
  bool Skip(std::size_t n) {
    if (!Fits(n)) return false;
    m_pos += n;
    return true;
  }
  // Moves to an absolute offset; an offset past the end fails (the end itself is allowed).
  bool Seek(std::size_t offset) {
    if (offset > m_size) return Fail();
    m_pos = offset;
    return true;
  }

  std::size_t Position() const { return m_pos; }
  std::size_t Remaining() const { return m_size - m_pos; }
  std::size_t Size() const { return m_size; }
  const std::uint8_t* Data() const { return m_data; }
  bool Ok() const { return !m_failed; }
  bool Failed() const { return m_failed; }
  // Lets a parser mark the record bad for a reason of its own (a field out of range).
  bool Fail() {
    m_failed = true;
    return false;
  }

 private:
  // True when n more bytes can be read; otherwise the reader moves to its end and fails.
  bool Fits(std::size_t n) {
    if (!m_failed && n <= m_size - m_pos) return true;
    m_pos = m_size;
    return Fail();
  }
  std::uint64_t Le(std::size_t n) {
    if (!Fits(n)) return 0;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{m_data[m_pos + i]} << (8 * i);
    m_pos += n;
    return v;
  }
  std::uint64_t Be(std::size_t n) {
    if (!Fits(n)) return 0;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | m_data[m_pos + i];
    m_pos += n;
    return v;
  }

  const std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_pos = 0;
  bool m_failed = false;
};

class ByteWriter {
 public:
  ByteWriter(void* buffer, std::size_t capacity)
      : m_data(static_cast<std::uint8_t*>(buffer)), m_capacity(buffer ? capacity : 0) {}
  explicit ByteWriter(std::span<std::uint8_t> bytes) : ByteWriter(bytes.data(), bytes.size()) {}

  bool U8(std::uint8_t v) { return Le(v, 1); }
  bool U16(std::uint16_t v) { return Le(v, 2); }
  bool U32(std::uint32_t v) { return Le(v, 4); }
  bool U64(std::uint64_t v) { return Le(v, 8); }
  bool I16(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
  bool I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
  bool I64(std::int64_t v) { return U64(static_cast<std::uint64_t>(v)); }
  bool U16BE(std::uint16_t v) { return Be(v, 2); }
  bool U32BE(std::uint32_t v) { return Be(v, 4); }
  bool Bytes(const void* bytes, std::size_t n) {
    if (!Fits(n)) return false;
    if (n) std::memcpy(m_data + m_pos, bytes, n);
    m_pos += n;
    return true;
  }
  bool Zeros(std::size_t n) {
    if (!Fits(n)) return false;
    if (n) std::memset(m_data + m_pos, 0, n);
    m_pos += n;
    return true;
  }

  std::size_t Position() const { return m_pos; }
  std::size_t Remaining() const { return m_capacity - m_pos; }
  bool Ok() const { return !m_failed; }
  bool Failed() const { return m_failed; }

 private:
  // A write that does not fit writes nothing; the failure sticks.
  bool Fits(std::size_t n) {
    if (!m_failed && n <= m_capacity - m_pos) return true;
    m_failed = true;
    return false;
  }
  bool Le(std::uint64_t v, std::size_t n) {
    if (!Fits(n)) return false;
    for (std::size_t i = 0; i < n; ++i) m_data[m_pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    m_pos += n;
    return true;
  }
  bool Be(std::uint64_t v, std::size_t n) {
    if (!Fits(n)) return false;
    for (std::size_t i = 0; i < n; ++i) m_data[m_pos + i] = static_cast<std::uint8_t>(v >> (8 * (n - 1 - i)));
    m_pos += n;
    return true;
  }

  std::uint8_t* m_data;
  std::size_t m_capacity;
  std::size_t m_pos = 0;
  bool m_failed = false;
};

}  // namespace platform
