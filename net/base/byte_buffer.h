// A growable byte buffer: a block whose capacity is a multiple of 1024 and never shrinks, with
// bytes added at either end and taken from the front. Not thread-safe: owners lock around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CByteBuffer {
 public:
  CByteBuffer() = default;
  virtual ~CByteBuffer() = default;
  CByteBuffer(const CByteBuffer&) = delete;
  CByteBuffer& operator=(const CByteBuffer&) = delete;

  // Empties the buffer; a capacity below 1024 becomes 1024.
  void Clear();
  std::size_t GetSize() const { return m_used; }
  std::size_t GetCapacity() const { return m_capacity; }
  // The byte at offset, or null when offset is beyond the used bytes.
  std::uint8_t* GetData(std::size_t offset = 0);
  const std::uint8_t* GetData(std::size_t offset = 0) const;

  // Both return false only when the new size cannot be held.
  bool Append(const void* bytes, std::size_t n);
  bool Prepend(const void* bytes, std::size_t n);
  // Copy from the front and remove / remove from the front: 0 (nothing moves) when n exceeds the
  // capacity, else at most the used size; the result is the number of bytes taken.
  std::size_t Read(void* destination, std::size_t n);
  std::size_t Consume(std::size_t n);

  // Makes room for n bytes in all (the capacity becomes n rounded up to 1024); nothing when n is
  // within the capacity.
  bool Grow(std::size_t n);
  // The same, only when n exceeds the used size.
  bool Reserve(std::size_t n);

 private:
  std::unique_ptr<std::uint8_t[]> m_data;
  std::size_t m_used = 0;
  std::size_t m_capacity = 0;
};
