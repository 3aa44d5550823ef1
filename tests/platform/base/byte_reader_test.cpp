#include "platform/base/byte_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using platform::ByteReader;
using platform::ByteWriter;

namespace {
const std::array<std::uint8_t, 9> kBytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF};
}

// Each row reads one value after skipping some bytes: the value, whether the reader is still good,
// and where it stands afterwards. A read that does not fit gives 0, fails and moves to the end.
TEST(ByteReader, ReadsAndEdgesTable) {
  struct Case {
    const char* name;
    std::size_t skip;
    std::uint64_t (*read)(ByteReader&);
    std::uint64_t value;
    bool ok;
    std::size_t position;
  };
  const Case cases[] = {
      {"u8 first", 0, [](ByteReader& r) -> std::uint64_t { return r.U8(); }, 0x01, true, 1},
      {"u16 le", 0, [](ByteReader& r) -> std::uint64_t { return r.U16(); }, 0x0201, true, 2},
      {"u32 le", 0, [](ByteReader& r) -> std::uint64_t { return r.U32(); }, 0x04030201, true, 4},
      {"u64 le", 0, [](ByteReader& r) -> std::uint64_t { return r.U64(); }, 0x0807060504030201ull, true, 8},
      {"u16 be", 0, [](ByteReader& r) -> std::uint64_t { return r.U16BE(); }, 0x0102, true, 2},
      {"u32 be", 0, [](ByteReader& r) -> std::uint64_t { return r.U32BE(); }, 0x01020304, true, 4},
      {"i8 sign", 8, [](ByteReader& r) -> std::uint64_t { return static_cast<std::uint64_t>(r.I8()); },
       static_cast<std::uint64_t>(-1), true, 9},
      {"u32 last four", 5, [](ByteReader& r) -> std::uint64_t { return r.U32(); }, 0xFF080706, true, 9},
      {"u32 one short", 6, [](ByteReader& r) -> std::uint64_t { return r.U32(); }, 0, false, 9},
      {"u8 at end", 9, [](ByteReader& r) -> std::uint64_t { return r.U8(); }, 0, false, 9},
      {"u64 one short", 2, [](ByteReader& r) -> std::uint64_t { return r.U64(); }, 0, false, 9},
  };
  for (const Case& c : cases) {
    ByteReader r(kBytes.data(), kBytes.size());
    ASSERT_TRUE(r.Skip(c.skip)) << c.name;
    EXPECT_EQ(c.read(r), c.value) << c.name;
    EXPECT_EQ(r.Ok(), c.ok) << c.name;
    EXPECT_EQ(r.Position(), c.position) << c.name;
  }
}

TEST(ByteReader, FailureSticksAndCopiesZeros) {
  ByteReader r(kBytes.data(), kBytes.size());
  std::array<std::uint8_t, 4> out{9, 9, 9, 9};
  EXPECT_TRUE(r.Skip(7));
  EXPECT_FALSE(r.Bytes(out.data(), out.size()));  // two bytes remain, four asked
  EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(r.Failed());
  // Once failed, even reads that would fit a fresh reader give zeros.
  EXPECT_TRUE(r.Seek(0));
  EXPECT_EQ(r.U8(), 0);
  EXPECT_TRUE(r.Failed());
  EXPECT_TRUE(r.Take(1).empty());
}

TEST(ByteReader, SeekTakeAndSizesNearTheLimits) {
  ByteReader r(kBytes.data(), kBytes.size());
  EXPECT_TRUE(r.Seek(9));  // the end itself is a position
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(r.Seek(3));
  auto s = r.Take(2);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0], 0x04);
  // A huge length never wraps the position round.
  EXPECT_FALSE(r.Skip(SIZE_MAX));
  EXPECT_EQ(r.Position(), r.Size());
  ByteReader far(kBytes.data(), kBytes.size());
  EXPECT_FALSE(far.Seek(10));
  EXPECT_TRUE(far.Failed());
  // A reader over nothing answers zeros and fails.
  ByteReader none(nullptr, 100);
  EXPECT_EQ(none.Size(), 0u);
  EXPECT_EQ(none.U16(), 0);
  EXPECT_TRUE(none.Failed());
}

TEST(ByteWriter, WritesInOrderAndNeverPastItsBuffer) {
  std::array<std::uint8_t, 8> buf{};
  buf.fill(0xEE);
  ByteWriter w(buf.data(), buf.size());
  EXPECT_TRUE(w.U16(0x0201));
  EXPECT_TRUE(w.U32BE(0x03040506));
  EXPECT_FALSE(w.U32(0xFFFFFFFF));  // two bytes left: nothing written
  EXPECT_EQ(buf[6], 0xEE);
  EXPECT_FALSE(w.U8(1));  // the failure sticks
  EXPECT_EQ(w.Position(), 6u);
  EXPECT_EQ(buf[0], 0x01);
  EXPECT_EQ(buf[1], 0x02);
  EXPECT_EQ(buf[2], 0x03);
  EXPECT_EQ(buf[5], 0x06);
  // Writing what a reader reads back gives the same values.
  std::array<std::uint8_t, 12> rec{};
  ByteWriter out(rec.data(), rec.size());
  out.I32(-5);
  out.U64(0x1122334455667788ull);
  EXPECT_TRUE(out.Ok());
  EXPECT_FALSE(out.Zeros(1));
  ByteReader in(rec.data(), rec.size());
  EXPECT_EQ(in.I32(), -5);
  EXPECT_EQ(in.U64(), 0x1122334455667788ull);
  EXPECT_TRUE(in.Ok());
}
