/*
 * Checks the CRC-32 class from its parts up to whole buffers: known values, the lookup table and
 * bit reflection, then random data compared with zlib. Compute does a buffer in one call, while
 * Update carries a running value through pieces, and the last test ties the two together.
 */
#include "net/base/zfk_crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

TEST(ZfkCrc32, CheckValueAndEmptyInput) {
  const CZfkCrc32 crc;
  EXPECT_EQ(crc.Compute("123456789", 9), 0xCBF43926u);
  // A null pointer yields 0 even with a length of 10, so the pointer must be tested before any
  // byte is read.
  EXPECT_EQ(crc.Compute(nullptr, 10), 0u);
  EXPECT_EQ(crc.Compute("x", 0), 0u);
}

TEST(ZfkCrc32, TableAndReflect) {
  const CZfkCrc32 crc;
  EXPECT_EQ(crc.Table()[0], 0u);
  EXPECT_EQ(crc.Table()[1], 0x77073096u);
  EXPECT_EQ(crc.Table()[255], 0x2D02EF8Du);
  EXPECT_EQ(CZfkCrc32::Reflect(0x1, 8), 0x80u);
  EXPECT_EQ(CZfkCrc32::Reflect(0x04C11DB7u, 32), 0xEDB88320u);
  EXPECT_EQ(CZfkCrc32::Reflect(0xFF, 0), 0u);
  // Only the lowest bit takes part, so the second set bit of 3 is dropped.
  EXPECT_EQ(CZfkCrc32::Reflect(0x3, 1), 1u);
  EXPECT_EQ(CZfkCrc32::Reflect(0x1, 40), 0x80000000u);  // no more than the word's 32 bits
}

// Every size from 0 to 600 (all the tails of the folds by 16, 64 and 256 bytes) and some large ones,
// at every alignment of the first byte, against zlib.
TEST(ZfkCrc32, MatchesZlibOnRandomBuffers) {
  std::mt19937 rng(20261212);
  // The 16 extra bytes keep the largest size in range at offset 15.
  std::vector<unsigned char> data(70000 + 16);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  const CZfkCrc32 crc;
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 600; ++n) sizes.push_back(n);
  for (size_t n : {1023u, 1024u, 4000u, 4096u, 65535u, 70000u}) sizes.push_back(n);
  for (size_t n : sizes) {
    for (size_t offset = 0; offset < 16; ++offset) {
      const unsigned char* p = data.data() + offset;
      const uint32_t expected = n ? static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n))) : 0u;
      ASSERT_EQ(crc.Compute(p, n), expected) << "size " << n << " offset " << offset;
    }
  }
}

TEST(ZfkCrc32, UpdateInPiecesEqualsWhole) {
  std::vector<unsigned char> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
  const CZfkCrc32 crc;
  for (size_t cut : {0u, 1u, 63u, 64u, 65u, 1000u, 4999u}) {
    // The caller supplies the all-ones start and inverts the result at the end; Update does
    // neither. Doing either between pieces would break the chain.
    uint32_t running = 0xFFFFFFFFu;
    crc.Update(data.data(), cut, running);
    crc.Update(data.data() + cut, data.size() - cut, running);
    EXPECT_EQ(~running, crc.Compute(data.data(), data.size())) << "cut " << cut;
  }
}
