/*
 * Pins down how the byte buffer sizes its storage and moves its bytes. One test follows size and
 * capacity through appends, a consume, a clear and explicit growth; the other follows the contents
 * as bytes are added at both ends and taken from the front.
 */
#include "net/base/byte_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::string Contents(const CByteBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.GetData()), b.GetSize());
}
}  // namespace

TEST(ByteBuffer, GrowthRoundsToKilobytesAndNeverShrinks) {
  // The steps run on one buffer, so sizes add up: 1 + 1023 + 1 + 5000 = 6025, which rounds up to 6
  // * 1024 = 6144.
  struct Step {
    size_t append;
    size_t size;
    size_t capacity;
  };
  CByteBuffer b;
  EXPECT_EQ(b.GetCapacity(), 0u);
  std::vector<char> chunk(5000, 'x');
  for (const Step& s :
       std::vector<Step>{{1, 1, 1024}, {1023, 1024, 1024}, {1, 1025, 2048}, {5000, 6025, 6144}}) {
    ASSERT_TRUE(b.Append(chunk.data(), s.append));
    EXPECT_EQ(b.GetSize(), s.size);
    EXPECT_EQ(b.GetCapacity(), s.capacity);
  }
  EXPECT_EQ(b.Consume(6000), 6000u);
  EXPECT_EQ(b.GetCapacity(), 6144u);
  b.Clear();
  EXPECT_EQ(b.GetSize(), 0u);
  EXPECT_EQ(b.GetCapacity(), 6144u);

  CByteBuffer fresh;
  // Clearing a buffer that never held anything still gives it the first kilobyte.
  fresh.Clear();
  EXPECT_EQ(fresh.GetCapacity(), 1024u);
  EXPECT_TRUE(fresh.Reserve(10));
  EXPECT_EQ(fresh.GetCapacity(), 1024u);
  // The argument is the total wanted, not an addition: 1024 + 1025 would have needed 3072.
  EXPECT_TRUE(fresh.Grow(1025));
  EXPECT_EQ(fresh.GetCapacity(), 2048u);
}

TEST(ByteBuffer, AppendPrependReadConsume) {
  CByteBuffer b;
  ASSERT_TRUE(b.Append("world", 5));
  ASSERT_TRUE(b.Prepend("hello ", 6));
  EXPECT_EQ(Contents(b), "hello world");

  char out[16] = {};
  EXPECT_EQ(b.Read(out, 6), 6u);
  EXPECT_EQ(std::string(out, 6), "hello ");
  EXPECT_EQ(Contents(b), "world");
  // More than the used size but within the capacity: takes what there is.
  EXPECT_EQ(b.Read(out, 100), 5u);
  EXPECT_EQ(std::string(out, 5), "world");
  EXPECT_EQ(b.GetSize(), 0u);

  ASSERT_TRUE(b.Append("abc", 3));
  // Beyond the capacity: refused, nothing moves.
  EXPECT_EQ(b.Consume(b.GetCapacity() + 1), 0u);
  EXPECT_EQ(b.Read(out, b.GetCapacity() + 1), 0u);
  EXPECT_EQ(Contents(b), "abc");
  EXPECT_EQ(b.Consume(1), 1u);
  EXPECT_EQ(Contents(b), "bc");
  // With two bytes left, offset 2 (the end) still gives a pointer; offset 3 does not.
  EXPECT_EQ(b.GetData(3), nullptr);
  EXPECT_NE(b.GetData(2), nullptr);
}
