// The game request records: exact wire sizes, little-endian words, length checks on parsing and
// writing, and the discard's variable length.
#include "net/base/game_requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The default fill is non-zero, so a byte the writer leaves alone stays 0xEE and can't pass for a
// written zero.
std::vector<std::uint8_t> FilledBytes(std::size_t n, std::uint8_t fill = 0xEE) {
  return std::vector<std::uint8_t>(n, fill);
}

// Joins four bytes, low byte first, whatever the byte order of the host; word 25, for example,
// starts at byte 100. Widening to unsigned before the shift keeps the top byte from being shifted
// into a sign bit.
std::int32_t WordAt(const std::vector<std::uint8_t>& b, std::size_t word) {
  const std::size_t i = word * 4;
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[i]) | (static_cast<std::uint32_t>(b[i + 1]) << 8) |
      (static_cast<std::uint32_t>(b[i + 2]) << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24));
}

TEST(GameRequests, ClaimRecordIsWordsInWireOrder) {
  ClaimRequestRecord r;
  r.head = {1001, 7, 3, 2};
  r.fromChair = 0;
  r.tile = 40;
  r.handTiles[0] = 49;
  r.handTiles[1] = 58;
  r.handTiles[2] = -1;
  r.kind = 2;
  // Four spare bytes give the later check at index 64 a byte to read and let a write past the
  // record show up.
  auto b = FilledBytes(CLAIM_REQUEST_BYTES + 4);
  ASSERT_EQ(WriteClaimRequest(r, b.data(), b.size()), 64u);
  EXPECT_EQ(b[0], 0xE9);  // 1001 = 0x3E9, low byte first
  EXPECT_EQ(b[1], 0x03);
  // Ten set words are followed by six zero words, 16 * 4 = 64 bytes. Because the buffer began as
  // 0xEE, the zeros prove that the writer clears the tail rather than skipping it.
  const std::vector<std::int32_t> words = {1001, 7, 3, 2, 0, 40, 49, 58, -1, 2, 0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(WordAt(b, i), words[i]) << i;
  EXPECT_EQ(b[64], 0xEE);  // nothing past the record
  ClaimRequestRecord back;
  ASSERT_TRUE(ParseClaimRequest(b.data(), 64, &back));
  EXPECT_EQ(back.head.userId, 1001);
  EXPECT_EQ(back.head.chairId, 2);
  EXPECT_EQ(back.tile, 40);
  EXPECT_EQ(back.handTiles[2], -1);
  EXPECT_EQ(back.kind, 2);
}

TEST(GameRequests, ShortBuffersAreRefusedAndLeaveTheOutputAlone) {
  // The input is all zeros, so a refused parse that still copied its fields would turn the tile
  // from 99 into 0.
  auto b = FilledBytes(64, 0);
  ClaimRequestRecord claim;
  claim.tile = 99;
  EXPECT_FALSE(ParseClaimRequest(b.data(), 63, &claim));
  EXPECT_EQ(claim.tile, 99);
  EXPECT_FALSE(ParseClaimRequest(nullptr, 64, &claim));
  WinRequestRecord win;
  EXPECT_FALSE(ParseWinRequest(b.data(), 47, &win));
  EXPECT_TRUE(ParseWinRequest(b.data(), 48, &win));
  FlowerRequestRecord flower;
  EXPECT_FALSE(ParseFlowerRequest(b.data(), 43, &flower));
  EXPECT_TRUE(ParseFlowerRequest(b.data(), 44, &flower));
  GameReqHead head;
  EXPECT_FALSE(ParseGameReqHead(b.data(), 15, &head));
  // One byte less than a win record needs; the untouched first byte shows that the length is
  // checked before anything is written.
  auto out = FilledBytes(47);
  EXPECT_EQ(WriteWinRequest(win, out.data(), out.size()), 0u);
  EXPECT_EQ(out[0], 0xEE);
  // The buffer really holds 47 bytes, but the stated capacity of 43 is what decides, one short of
  // the 44 needed.
  EXPECT_EQ(WriteFlowerRequest(flower, out.data(), 43), 0u);
  EXPECT_EQ(WriteClaimRequest(claim, nullptr, 64), 0u);
}

TEST(GameRequests, WinAndFlowerRecordsRoundTrip) {
  WinRequestRecord w;
  w.head = {5, 6, 7, 1};
  w.fromChair = 3;
  w.tile = 77;
  w.situation = 4;
  w.kongForm = 2;
  auto b = FilledBytes(WIN_REQUEST_BYTES);
  ASSERT_EQ(WriteWinRequest(w, b.data(), b.size()), 48u);
  // The two values differ, so swapping situation and kongForm on the wire would fail here, which a
  // round trip alone could not reveal.
  EXPECT_EQ(WordAt(b, 6), 4);
  EXPECT_EQ(WordAt(b, 7), 2);
  WinRequestRecord w2;
  ASSERT_TRUE(ParseWinRequest(b.data(), b.size(), &w2));
  EXPECT_EQ(w2.fromChair, 3);
  EXPECT_EQ(w2.kongForm, 2);

  FlowerRequestRecord f;
  f.head.chairId = 2;
  f.tile = 140;
  auto fb = FilledBytes(FLOWER_REQUEST_BYTES);
  ASSERT_EQ(WriteFlowerRequest(f, fb.data(), fb.size()), 44u);
  // This record has no chair word between head and tile, so the tile is word 4 here but word 5 in
  // a claim or pass.
  EXPECT_EQ(WordAt(fb, 4), 140);
  FlowerRequestRecord f2;
  ASSERT_TRUE(ParseFlowerRequest(fb.data(), fb.size(), &f2));
  EXPECT_EQ(f2.tile, 140);
  EXPECT_EQ(f2.head.chairId, 2);
}

TEST(GameRequests, PassAndDrawRecordsRoundTrip) {
  PassRequestRecord p;
  p.head = {1001, 7, 2, 1};
  p.fromChair = 2;
  p.tile = 40;
  auto pb = FilledBytes(PASS_REQUEST_BYTES + 4);
  ASSERT_EQ(WritePassRequest(p, pb.data(), pb.size()), 40u);
  // Six set words and four zero words make the 40 bytes.
  const std::vector<std::int32_t> passWords = {1001, 7, 2, 1, 2, 40, 0, 0, 0, 0};
  for (std::size_t i = 0; i < passWords.size(); ++i) EXPECT_EQ(WordAt(pb, i), passWords[i]) << i;
  EXPECT_EQ(pb[40], 0xEE);
  PassRequestRecord p2;
  EXPECT_FALSE(ParsePassRequest(pb.data(), 39, &p2));
  ASSERT_TRUE(ParsePassRequest(pb.data(), 40, &p2));
  EXPECT_EQ(p2.tile, 40);

  DrawRequestRecord d;
  d.head = {1003, 7, 2, 3};
  d.ownTable = 2;
  d.ownChair = 1;
  d.ownUser = 1001;
  auto db = FilledBytes(DRAW_REQUEST_BYTES);
  ASSERT_EQ(WriteDrawRequest(d, db.data(), db.size()), 96u);
  EXPECT_EQ(WordAt(db, 0), 1003);
  EXPECT_EQ(WordAt(db, 3), 3);
  EXPECT_EQ(WordAt(db, 6), 1);
  EXPECT_EQ(WordAt(db, 7), 1001);
  // Word 23 is the last of the 96 bytes, so a zero here shows that the record is written to its
  // end.
  EXPECT_EQ(WordAt(db, 23), 0);
  DrawRequestRecord d2;
  EXPECT_FALSE(ParseDrawRequest(db.data(), 95, &d2));
  ASSERT_TRUE(ParseDrawRequest(db.data(), 96, &d2));
  EXPECT_EQ(d2.ownUser, 1001);
  EXPECT_EQ(WriteDrawRequest(d, db.data(), 95), 0u);
}

TEST(GameRequests, DiscardSendsOnlyItsTilesAndChecksTheCount) {
  DiscardRequestRecord d;
  d.head = {9, 8, 7, 1};
  d.ownDiscard = 1;
  d.count = 1;
  d.tiles[0] = 33;
  std::snprintf(d.machineId, sizeof(d.machineId), "%s", "MACHINE-1");
  // The length is 104 fixed bytes plus 4 for each tile: 104 + 1 * 4 = 108. Zero is not a possible
  // length, so it can stand for a count out of range.
  EXPECT_EQ(DiscardRequestLength(1), 108u);
  EXPECT_EQ(DiscardRequestLength(0), 104u);
  EXPECT_EQ(DiscardRequestLength(65), 0u);
  EXPECT_EQ(DiscardRequestLength(-1), 0u);
  auto b = FilledBytes(DISCARD_REQUEST_BYTES);
  ASSERT_EQ(WriteDiscardRequest(d, b.data(), b.size()), 108u);
  // Word 20 is ownDiscard, word 25 the count and word 26, at byte 104, the first tile. The tiles
  // come last, which lets the message end after the ones in use.
  EXPECT_EQ(WordAt(b, 20), 1);
  EXPECT_EQ(WordAt(b, 25), 1);
  EXPECT_EQ(WordAt(b, 26), 33);
  EXPECT_EQ(b[32], 'M');
  EXPECT_EQ(b[108], 0xEE);
  DiscardRequestRecord back;
  ASSERT_TRUE(ParseDiscardRequest(b.data(), 108, &back));
  EXPECT_EQ(back.count, 1);
  EXPECT_EQ(back.tiles[0], 33);
  // The message carried one tile, so the slots after it must read as -1, not as a tile numbered 0.
  EXPECT_EQ(back.tiles[1], -1);
  EXPECT_STREQ(back.machineId, "MACHINE-1");
  // A count whose tiles are not all there, or beyond 64, is refused.
  EXPECT_FALSE(ParseDiscardRequest(b.data(), 107, &back));
  // The other three bytes of the count are still zero from the write above, so changing the low
  // byte makes the count exactly 65.
  b[100] = 65;  // word 25, low byte
  EXPECT_FALSE(ParseDiscardRequest(b.data(), b.size(), &back));
  b[100] = 0xFF;
  b[101] = b[102] = b[103] = 0xFF;  // -1
  EXPECT_FALSE(ParseDiscardRequest(b.data(), b.size(), &back));
  d.count = 70;
  EXPECT_EQ(WriteDiscardRequest(d, b.data(), b.size()), 0u);
  // The machine id is cut to its field even when the sender filled every byte.
  auto full = FilledBytes(104, 'x');
  // Zeroing the bytes around 32 to 79 leaves 'x' only there. The count at byte 100 becomes 0, so
  // 104 bytes are a complete message without tiles.
  for (std::size_t i = 0; i < 32; ++i) full[i] = 0;
  for (std::size_t i = 80; i < 104; ++i) full[i] = 0;
  ASSERT_TRUE(ParseDiscardRequest(full.data(), full.size(), &back));
  // The last byte of the field is kept for the terminator; without it, building the string would
  // read on past the array.
  EXPECT_EQ(std::string(back.machineId).size(), DISCARD_MACHINE_ID_BYTES - 1);
}

}  // namespace
