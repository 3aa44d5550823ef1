/*
 * Keeps the used bytes packed at the start of one block, so adding at the back is a plain copy
 * while adding or taking at the front shifts what is already there. Append and Prepend get their
 * room from Grow, and Read hands over to Consume for the removal. The used size goes up only after
 * Grow has succeeded, so it stays within the capacity.
 */
#include "net/base/byte_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {
constexpr std::size_t kBlock = 1024;
}

void CByteBuffer::Clear() {
  m_used = 0;
  if (m_capacity < kBlock) Grow(kBlock);
}

std::uint8_t* CByteBuffer::GetData(std::size_t offset) {
  // An offset equal to the used size passes and gives the position just past the last byte.
  return (m_data && offset <= m_used) ? m_data.get() + offset : nullptr;
}

const std::uint8_t* CByteBuffer::GetData(std::size_t offset) const {
  return (m_data && offset <= m_used) ? m_data.get() + offset : nullptr;
}

bool CByteBuffer::Grow(std::size_t n) {
  if (n <= m_capacity) return true;
  if (n > std::numeric_limits<std::size_t>::max() - (kBlock - 1)) return false;
  // Whole blocks: 1 becomes 1024 and 1025 becomes 2048. The check above keeps this addition from
  // wrapping.
  const std::size_t capacity = (n + kBlock - 1) / kBlock * kBlock;
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[capacity]);
  // The old block and its bytes are still in place on this return.
  if (!block) return false;
  if (m_used) std::memcpy(block.get(), m_data.get(), m_used);
  m_data = std::move(block);
  m_capacity = capacity;
  return true;
}

bool CByteBuffer::Reserve(std::size_t n) { return n <= m_used || Grow(n); }

bool CByteBuffer::Append(const void* bytes, std::size_t n) {
  if (n == 0) return true;
  if (!bytes || n > std::numeric_limits<std::size_t>::max() - m_used || !Grow(m_used + n)) return false;
  std::memcpy(m_data.get() + m_used, bytes, n);
  m_used += n;
  return true;
}

bool CByteBuffer::Prepend(const void* bytes, std::size_t n) {
  if (n == 0) return true;
  if (!bytes || n > std::numeric_limits<std::size_t>::max() - m_used || !Grow(m_used + n)) return false;
  // The two ranges overlap whenever n is below the used size, hence memmove.
  std::memmove(m_data.get() + n, m_data.get(), m_used);
  std::memcpy(m_data.get(), bytes, n);
  m_used += n;
  return true;
}

std::size_t CByteBuffer::Read(void* destination, std::size_t n) {
  if (!destination && n != 0) return 0;
  if (n > m_capacity) return 0;
  const std::size_t taken = std::min(n, m_used);
  if (taken) std::memcpy(destination, m_data.get(), taken);
  return Consume(taken);
}

std::size_t CByteBuffer::Consume(std::size_t n) {
  if (n > m_capacity) return 0;
  const std::size_t taken = std::min(n, m_used);
  if (taken) std::memmove(m_data.get(), m_data.get() + taken, m_used - taken);
  m_used -= taken;
  return taken;
}
