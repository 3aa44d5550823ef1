// CRC-32 of ISO 3309 / zlib (reflected polynomial 0x04C11DB7, start 0xFFFFFFFF, result
// complemented), the checksum of every packet on the wire.
#pragma once

#include <cstddef>
#include <cstdint>

class CZfkCrc32 {
 public:
  // Builds the byte table.
  CZfkCrc32();

  // The low `bits` bits of value in reverse order; 0 when bits + 1 < 2.
  static std::uint32_t Reflect(std::uint32_t value, int bits);

  // Runs n bytes through the table into a running (not complemented) crc.
  void Update(const void* data, std::size_t n, std::uint32_t& crc) const;

  // The CRC-32 of n bytes; 0 for null data or n = 0. The original could hand the work to a
  // progress-reporting thread when given a window; no caller ever did, so there is no such road.
  std::uint32_t Compute(const void* data, std::size_t n) const;

  const std::uint32_t* Table() const { return m_table[0]; }

 private:
  // m_table[0] is the classic byte table; the others let the portable path take eight bytes a
  // step. Where the processor can multiply without carries the checksum folds 64 bytes a step.
  std::uint32_t m_table[8][256];
};
