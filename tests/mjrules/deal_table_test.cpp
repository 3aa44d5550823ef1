/*
 * Runs the dealing table through a round's steps: shuffling, dealing, choosing banker and wild,
 * bidding, moving and discarding tiles, and writing the state record. The wall holds each tile's
 * id, state and holder, while the table also keeps counts by kind for each chair; several tests
 * recount the wall to prove that the two still agree. A dealing chair is set before DealTiles is
 * called directly, whereas ChooseBanker does the shuffle and the deal itself. The fixture's fake
 * clock and fixed random seed make times and shuffles repeatable. The last test feeds extreme
 * construction values to the same calls.
 */
#include "mjrules/deal_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "mjrules/table_helpers.h"
#include "platform/base/clock.h"
#include "platform/base/path.h"
#include "platform/base/profile.h"
#include "tests/mjrules/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using mjtest::MakeUser;
using mjtest::RecordReader;
using mjtest::SeatAll;

// The 136-tile game's deal values, with the Mahjong suit and rank of a tile.
class MahjongDealTable : public CTileDealTable {
 public:
  // Settings not named here keep the defaults of TableConfig, which several expected values below
  // rest on.
  explicit MahjongDealTable(int setAside = 0, RuleFlags rules = GAME_RULE_FLAGS)
      : CTileDealTable(TableConfig{.rules = rules, .setAsideCount = setAside}) {}
  // Suit and rank are read with a rule word of 0 whatever rules the table has, so the tests can
  // compute the same values with TileSuitOf(id, 0).
  int SuitOfTile(int tile) override { return TileSuitOf(tile, 0); }
  int RankOfTile(int tile) override { return TileRankOf(tile, 0); }
};

// A base table with its own suit and rank: every tile a kind of its own (index id + 1).
CTileDealTable SmallTable(int tiles = 8, RuleFlags rules = 0) {
  // One copy per kind makes a tile's kind follow from its id: tile 61 is kind 62. A table of more
  // than 63 tiles therefore has tiles whose kind has no place in a 64-entry count table.
  return CTileDealTable(TableConfig{.tableId = 1,
                                    .stakeSetting = 1,
                                    .rules = rules,
                                    .tileCount = tiles,
                                    .copiesPerKind = 1,
                                    .kindCount = 9,
                                    .secondKindCount = 9,
                                    .summaryValue1 = 5,
                                    .summaryValue2 = 6});
}

class DealTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A start other than 0 lets a test tell a tick that was stamped from one that was never set.
    m_clock.SetTicks(10000);
    SeedRandom(777);
  }
  // Each chair's kind counts agree with the entries it holds.
  static void ExpectCountsConsistent(CTileDealTable& t) {
    // Recounts the held tiles from the wall and compares them with the counts the table updates on
    // each deal, move and discard. A change that touches only one of the two fails here.
    for (int c = 0; c < t.ChairCount(); ++c) {
      std::vector<int> held(64, 0);
      for (const WallEntry& e : t.GetWall()) {
        const int kind = t.KindOfTile(e.id);
        // Kinds outside 0-63 are left out of the recount because the table has no counter for them
        // either.
        if (e.state == TILE_STATE_HELD && e.holder == c && kind >= 0 && kind < 64)
          ++held[static_cast<std::size_t>(kind)];
      }
      // A failed ASSERT leaves only this helper; the calling test goes on.
      for (int k = 0; k < 64; ++k)
        ASSERT_EQ(t.KindCountOf(c, k), held[static_cast<std::size_t>(k)]) << c << "/" << k;
    }
  }
  // Must be declared before m_use, which holds its address: members are destroyed in reverse
  // order, so the clock outlives the time source that points to it.
  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_use{&m_clock};
};

TEST_F(DealTableTest, BaseDealGivesEveryTileInTurnOrder) {
  MahjongDealTable t;
  SeatAll(t);
  t.Shuffle();
  ASSERT_EQ(t.GetWall().size(), 136u);
  // 136 tiles for 4 chairs give 136 / 4 = 34 rounds.
  EXPECT_EQ(t.RoundsToDeal(), 34);
  t.SetFirstDealChair(1);
  ASSERT_EQ(t.DealTiles(), 1);
  int chair = 1;
  for (std::size_t p = 0; p < 136; ++p) {
    const WallEntry& e = t.GetWall()[p];
    EXPECT_EQ(e.state, TILE_STATE_HELD);
    ASSERT_EQ(e.holder, chair) << p;
    // Adding 3 modulo 4 steps one chair down, so the deal from chair 1 goes 1, 0, 3, 2 and then 1
    // again.
    chair = (chair + 3) % 4;
  }
  for (int c = 0; c < 4; ++c) EXPECT_EQ(t.ChairTileCount(c), 34);
  ExpectCountsConsistent(t);
  // The wall is a permutation of the ids, with suits and ranks from the table's own operations.
  std::vector<int> ids;
  for (const WallEntry& e : t.GetWall()) {
    ids.push_back(e.id);
    EXPECT_EQ(e.suit, TileSuitOf(e.id, 0));
    EXPECT_EQ(e.spare, -1);
  }
  // After sorting, each id must equal its index, which rules out a missing and a repeated tile at
  // once.
  std::sort(ids.begin(), ids.end());
  for (int i = 0; i < 136; ++i) EXPECT_EQ(ids[static_cast<std::size_t>(i)], i);
}

TEST_F(DealTableTest, ChooseBankerShufflesDealsAndPicksTheWild) {
  MahjongDealTable t(4);
  SeatAll(t);
  t.ChooseBanker();
  // The banker depends on the random draw, so only the range is checked, and the first actor
  // against it.
  EXPECT_TRUE(t.Banker() >= 0 && t.Banker() < 4);
  EXPECT_EQ(t.FirstActor(), t.Banker());
  // Position 68 lies among the 132 dealt entries: the wild is named by a tile that is also in some
  // chair's hand, not by one of the set-aside tiles.
  EXPECT_EQ(t.WildPositionValue(), 68);
  EXPECT_EQ(t.WildTile(), t.GetWall()[68].id);
  // The set-aside tiles come off first: (136 - 4) / 4 = 33 rounds.
  EXPECT_EQ(t.RoundsToDeal(), 33);
  int total = 0;
  for (int c = 0; c < 4; ++c) total += t.ChairTileCount(c);
  EXPECT_EQ(total, 132);
  // The set-aside tiles are the four entries after the dealt ones.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.SetAsideTile(i), t.GetWall()[static_cast<std::size_t>(132 + i)].id);
  EXPECT_EQ(t.IsWildKindTile(t.WildTile()), 1);
}

TEST_F(DealTableTest, ShuffleWithAnEmptyFirstChair) {
  MahjongDealTable t;
  // Only chair 2 is taken, so the shuffle cannot rely on a player in chair 0.
  t.AddUser(MakeUser(5), 2);
  t.Shuffle();
  EXPECT_EQ(t.GetWall().size(), 136u);
  t.Shuffle();  // the wall is rebuilt, not appended to
  EXPECT_EQ(t.GetWall().size(), 136u);
}

TEST_F(DealTableTest, KindIndexesOutsideTheTableAreSkipped) {
  CTileDealTable t = SmallTable(80);
  // The -1 at the end is an empty place. It must not be taken as a tile of kind -1 + 1 = 0, which
  // would raise the result to 3.
  const std::int32_t ids[] = {61, 62, 63, 70, -1};
  std::int32_t counts[64] = {};
  EXPECT_EQ(t.CountKinds(ids, 5, counts), 2);  // kinds 62 and 63; 64 and 71 have no place
  EXPECT_EQ(counts[63], 1);
  SeatAll(t);
  t.Shuffle();
  t.SetFirstDealChair(0);
  t.DealTiles();
  ExpectCountsConsistent(t);
  int counted = 0;
  for (int c = 0; c < 4; ++c) counted += t.ChairTileCount(c);
  EXPECT_EQ(counted, 63);  // ids 0-62 only

  CTileDealTable full = SmallTable(8);
  full.Shuffle();
  EXPECT_EQ(full.IsFullSet(), 1);
  // The length is right, but 6 appears twice and 7 is missing, so a check of the size alone would
  // not notice.
  std::vector<std::int32_t> dup = {0, 1, 2, 3, 4, 5, 6, 6};
  CTileDealTable broken = SmallTable(8);
  broken.BuildWall(dup);
  EXPECT_EQ(broken.IsFullSet(), 0);
}

TEST_F(DealTableTest, MovingAndDiscardingKeepCountsConsistent) {
  MahjongDealTable t;
  SeatAll(t);
  t.Shuffle();
  t.SetFirstDealChair(0);
  t.DealTiles();
  const int tile1 = t.FirstHeldTile(1), tile2 = t.FirstHeldTile(2);
  // A refused move gives 0. The three refusals leave the counts at 34 each, which the 33 and 35
  // after the real move confirm.
  EXPECT_EQ(t.MoveTile(tile1, 1), 0);  // already there
  EXPECT_EQ(t.MoveTile(tile1, 7), 0);  // no such chair
  EXPECT_EQ(t.MoveTile(999, 2), 0);
  EXPECT_EQ(t.MoveTile(tile1, 2), 1);
  EXPECT_EQ(t.HolderOf(tile1), 2);
  EXPECT_EQ(t.ChairTileCount(1), 33);
  EXPECT_EQ(t.ChairTileCount(2), 35);
  ExpectCountsConsistent(t);

  // The list has 64 places with -1 for an empty one. The second tile goes in at index 5 to show
  // that gaps are skipped and do not end the list.
  std::vector<std::int32_t> list(64, -1);
  list[0] = tile2;
  list[5] = t.FirstHeldTile(3);  // another chair's tile: the whole discard is refused
  EXPECT_EQ(t.DiscardTiles(2, list.data()), 0);
  list[5] = 999;  // not in the wall
  EXPECT_EQ(t.DiscardTiles(2, list.data()), 0);
  list[5] = tile2;  // listed twice
  EXPECT_EQ(t.DiscardTiles(2, list.data()), 0);
  const std::vector<std::int32_t> none(64, -1);  // nothing listed: nothing is discarded
  EXPECT_EQ(t.DiscardTiles(2, none.data()), 0);
  // After four refusals the valid tile2 is still held and the deal tick is still 0, so the whole
  // list has to be checked before the first tile is changed.
  EXPECT_EQ(t.StateOf(tile2), TILE_STATE_HELD);
  EXPECT_EQ(t.ChairTileCount(2), 35);
  EXPECT_EQ(t.DealTick(), 0u);
  list[5] = tile1;
  // Moves the time on from the deal, so the tick compared below is that of the discard.
  m_clock.Advance(5);
  EXPECT_EQ(t.DiscardTiles(2, list.data()), 1);
  EXPECT_EQ(t.StateOf(tile2), TILE_STATE_DISCARDED);
  EXPECT_EQ(t.StateOf(tile1), TILE_STATE_DISCARDED);
  // Chair 2 had 34 tiles, gained tile1 and now loses both listed ones: 34 + 1 - 2 = 33.
  EXPECT_EQ(t.ChairTileCount(2), 33);
  EXPECT_EQ(t.DealTick(), GetTickCount());
  ExpectCountsConsistent(t);
  EXPECT_EQ(t.MoveTile(tile1, 3), 0);  // a discarded tile no longer moves
  EXPECT_EQ(t.StateOf(999), TILE_STATE_MISSING);
  EXPECT_EQ(t.HolderOf(999), -1);
  EXPECT_EQ(t.IsHeldBy(2, -1), 0);

  // HoldsAll: at least one id, none twice, every one the chair's.
  std::vector<std::int32_t> mine(64, -1);
  t.ListChairTiles(3, mine.data(), 3);
  EXPECT_EQ(t.HoldsAll64(3, mine.data()), 1);
  EXPECT_EQ(t.HoldsAll64(2, mine.data()), 0);
  // Repeats an id the chair does hold, so only the check for duplicates can refuse the list.
  mine[3] = mine[0];
  EXPECT_EQ(t.HoldsAll64(3, mine.data()), 0);
  EXPECT_EQ(t.HoldsAll(3, mine.data(), 0), 0);
}

TEST_F(DealTableTest, ListingAndWalkingAreBounded) {
  MahjongDealTable t;
  SeatAll(t);
  t.Shuffle();
  t.SetFirstDealChair(0);
  t.DealTiles();
  // The marker 555 is neither a tile of this wall nor the empty value -1, so an untouched place
  // can be recognised.
  std::vector<std::int32_t> out(8, 555);
  EXPECT_EQ(t.ListChairTiles(0, out.data(), 5), 5);
  EXPECT_NE(out[4], -1);
  EXPECT_EQ(out[5], 555);  // nothing beyond n
  EXPECT_EQ(t.ListChairTiles(0, out.data(), 0), 0);

  MahjongDealTable empty;
  SeatAll(empty);
  empty.SetCurrentChair(0);
  EXPECT_EQ(empty.AdvanceToChairWithTiles(), 0);  // one full turn without tiles, then stop
  // Without tiles anywhere the two walks differ: the advancing one ends on the chair it began
  // with, the searching one gives -1.
  EXPECT_EQ(empty.NextChairWithTiles(0), -1);
  empty.Shuffle();
  empty.SetFirstDealChair(2);
  // Hand chair 2 a single tile.
  std::vector<std::int32_t> one(64, -1);
  // A deal by hand takes three steps: state, holder and kind count. Leaving out the last would
  // make the chair's counts disagree with the wall.
  empty.SetTileState(empty.WallTileAt(0), TILE_STATE_HELD);
  empty.SetTileHolder(empty.WallTileAt(0), 2);
  empty.GiveKindCount(2, empty.WallTileAt(0));
  EXPECT_EQ(empty.AdvanceToChairWithTiles(), 2);  // 3, then 2
  EXPECT_EQ(empty.NextChairWithTiles(0), 2);
}

TEST_F(DealTableTest, Bids) {
  auto bid = [](CTileDealTable& t, int chair, int passed, int value, int* done) {
    // Chair, pass flag and value are the last three of six words; the first three are left at 0
    // here.
    const std::int32_t record[6] = {0, 0, 0, chair, passed, value};
    return t.RecordBid(record, sizeof(record), done);
  };
  int done = -1;
  {
    MahjongDealTable t(0, RULE_BIDS_END_AFTER_ROUND);
    t.SetBanker(2);
    t.SetCurrentChair(0);
    // Turns run downwards, 0, 3, 2 and then 1, so the round of bids is complete only with chair 1
    // below.
    for (int c : {0, 3, 2}) {
      EXPECT_EQ(bid(t, c, 1, 0, &done), 1);
      EXPECT_EQ(done, 0);
    }
    EXPECT_EQ(t.GetCurrentChair(), 1);  // the turn passed on after each bid
    // When all four pass, the best bid stays at its starting 100 and the banker set beforehand is
    // kept.
    bid(t, 1, 1, 0, &done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t.BestBid(), 100);
    EXPECT_EQ(t.Banker(), 2);
  }
  {
    MahjongDealTable t(0, RULE_BIDS_END_AFTER_ROUND);
    bid(t, 0, 1, 0, &done);
    bid(t, 3, 0, 150, &done);
    // 120 is below the standing 150 and must not replace it; chair 1 then wins with 200.
    bid(t, 2, 0, 120, &done);
    bid(t, 1, 0, 200, &done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t.BestBid(), 200);
    EXPECT_EQ(t.Banker(), 1);
  }
  {
    MahjongDealTable t;
    bid(t, 0, 0, 450, &done);  // at the highest-bid threshold: ends at once
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t.Banker(), 0);
    EXPECT_EQ(t.BestBid(), 450);
  }
  {
    MahjongDealTable t(0, RULE_LOW_BIDS_WIN | RULE_BIDS_END_AFTER_ROUND);
    bid(t, 0, 0, 90, &done);
    bid(t, 3, 0, 40, &done);
    bid(t, 2, 0, 70, &done);
    // The pass carries the value 0, which would beat 40 if it were read as a bid. The pass flag
    // has to be looked at first.
    bid(t, 1, 1, 0, &done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t.BestBid(), 40);
    EXPECT_EQ(t.Banker(), 3);
    MahjongDealTable u(0, RULE_LOW_BIDS_WIN);
    // The same value 0 without the pass flag is a real bid and ends the bidding at once, with no
    // full round needed.
    bid(u, 1, 0, 0, &done);  // at the lowest-bid threshold
    EXPECT_EQ(done, 1);
    EXPECT_EQ(u.Banker(), 1);
  }
  {
    MahjongDealTable t;  // bidding never ends by itself: the 33rd bid is ignored
    // 150 stays below the value that ends the bidding, so the 32 places for bids can be filled.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(bid(t, i % 4, 0, 150, &done), 1);
    // 999 would end the bidding if it were looked at. The 0 in done shows that a bid beyond the
    // 32nd is dropped before its value counts.
    EXPECT_EQ(bid(t, 0, 0, 999, &done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(t.BidCount(), 32);
    EXPECT_EQ(bid(t, 9, 0, 150, &done), 0);
    const std::int32_t shortRecord[3] = {0, 0, 0};
    EXPECT_EQ(t.RecordBid(shortRecord, sizeof(shortRecord), &done), 0);
    t.SetBanker(3);
    t.SetStateBits(0x2);
    // Closing the bidding clears bit 0x2, gives the turn to the banker and puts the banker in
    // group 0, apart from chair 0 in group 1.
    EXPECT_EQ(t.FinishBidding(), 1);
    EXPECT_EQ(t.StateBits() & 0x2, 0u);
    EXPECT_EQ(t.GetCurrentChair(), 3);
    EXPECT_EQ(t.Group(3), 0);
    EXPECT_EQ(t.Group(0), 1);
  }
}

TEST_F(DealTableTest, SnapshotShowsOnlyTheViewersTiles) {
  MahjongDealTable t(4);
  SeatAll(t);
  t.ChooseBanker();
  int done = 0;
  const std::int32_t b[6] = {0, 0, 0, 1, 1, 0};
  t.RecordBid(b, sizeof(b), &done);
  // Any chair but the banker will do, since the banker alone is shown the set-aside tiles.
  const int viewer = (t.Banker() + 1) % 4;
  std::vector<std::int32_t> snap(1441, 0x55555555);
  // The record is 1441 words, or 1441 * 4 = 5764 bytes. One word less is refused, and the first
  // word must keep its old value.
  EXPECT_EQ(t.FillStateRecord(snap.data(), 5760, viewer, 0), 0);
  EXPECT_EQ(snap[0], 0x55555555);
  ASSERT_EQ(t.FillStateRecord(snap.data(), 5764, viewer, 0), 1);
  RecordReader r(snap);
  // At takes a byte offset and Word an index of 32-bit words: At(5760) below is word 1440, the
  // last one.
  EXPECT_EQ(r.At(8), 4);
  EXPECT_EQ(r.Word(111), 136);
  EXPECT_EQ(r.Word(112), 4);
  EXPECT_EQ(r.Word(114), 4);  // set-aside count
  EXPECT_EQ(r.Word(115), 49);
  EXPECT_EQ(r.Word(118), 0);  // no 16-int table
  EXPECT_EQ(r.Word(134), 20);
  EXPECT_EQ(r.Word(135), 2);
  EXPECT_EQ(r.Word(136), 0x7fffffff);
  EXPECT_EQ(r.Word(137), 400);
  EXPECT_EQ(r.Word(139), 100);
  EXPECT_EQ(r.Word(140), t.FirstDealChair());
  EXPECT_EQ(r.Word(141), t.FirstActor());
  // The set-aside list fills words 142-173, and the hands start right after it at 174.
  EXPECT_EQ(r.Words(142, 32), std::vector<std::int32_t>(32, -1));  // not the banker
  for (int c = 0; c < 4; ++c) {
    // Each chair has a block of 64 words, so chair 2 starts at 174 + 128 = 302. There are eight
    // blocks even with four chairs, which puts the bid count at 174 + 512 = 686.
    const std::vector<std::int32_t> block = r.Words(174 + 64 * c, 64);
    if (c == viewer) {
      std::vector<std::int32_t> own(64, -1);
      t.ListChairTiles(c, own.data(), 64);
      EXPECT_EQ(block, own);
      // 33 tiles were dealt to each chair, so 31 places of the block stay at -1.
      EXPECT_EQ(std::count(block.begin(), block.end(), -1), 64 - 33);
    } else {
      EXPECT_EQ(block, std::vector<std::int32_t>(64, -1)) << c;
    }
  }
  EXPECT_EQ(r.Words(174 + 64 * 4, 64 * 4), std::vector<std::int32_t>(256, -1));
  EXPECT_EQ(r.Word(686), 1);
  // A stored bid keeps only chair, pass flag and value, the last three words of the record passed
  // in above.
  EXPECT_EQ(r.Words(687, 3), (std::vector<std::int32_t>{1, 1, 0}));
  EXPECT_EQ(r.Word(911), 100);
  EXPECT_EQ(r.Word(912), 0);
  EXPECT_EQ(r.Word(913), 68);
  EXPECT_EQ(r.Word(914), t.WildTile());
  EXPECT_EQ(r.At(5760), 0);

  // The last argument hides the hands, even the viewer's own, but not the banker's view of the
  // set-aside tiles.
  ASSERT_EQ(t.FillStateRecord(snap.data(), 5764, t.Banker(), 1), 1);
  EXPECT_EQ(r.Word(142), t.SetAsideTile(0));  // the banker sees the set-aside tiles
  EXPECT_EQ(r.Words(174 + 64 * t.Banker(), 64), std::vector<std::int32_t>(64, -1));  // no-tiles flag
  ASSERT_EQ(t.FillStateRecord(snap.data(), 5764, -1, 0), 1);  // a looker-on sees no hand
  EXPECT_EQ(r.Words(174, 512), std::vector<std::int32_t>(512, -1));
}

TEST_F(DealTableTest, TestDealFileRoundTrip) {
  testsupport::TempProgramDir dir;
  CTileDealTable t = SmallTable(4);
  std::int32_t list[4] = {2, 0, 3, 1};
  // There is no file yet, so the Made switch reads as 0 and the call writes the list out instead
  // of loading it.
  EXPECT_EQ(t.LoadOrSaveTestDeal(list, 4), 1);  // Made is 0: written
  EXPECT_NE(dir.Read("test.ini").find("2|0|3|1|"), std::string::npos);
  int v = 42;
  // With Made still 0 the value passed in is stored and handed back.
  EXPECT_EQ(t.TestValue("Dice", &v), 42);
  const std::string file = dir.File("test.ini");
  // Made set to 1 turns the same calls from writing to reading.
  WritePrivateProfileStringA("Card", "Made", "1", file.c_str());
  std::int32_t loaded[4] = {9, 9, 9, 9};
  EXPECT_EQ(t.LoadOrSaveTestDeal(loaded, 4), 1);
  EXPECT_EQ(std::vector<std::int32_t>(loaded, loaded + 4), (std::vector<std::int32_t>{2, 0, 3, 1}));
  // Clears the variable first, so that the 42 below can only come from the file.
  v = 0;
  EXPECT_EQ(t.TestValue("Dice", &v), 42);
  EXPECT_EQ(v, 42);
  // A deal that is no permutation of the ids is not used.
  for (const char* total : {"5|3|", "1|1|2|3|", "0|1|2|", "a|b|c|d|", "-1|0|1|2|"}) {
    // The texts cover a value too large, a repeated id, too few fields, letters and a negative id.
    // Each must give 0 and leave the caller's list as it was, with no field already copied.
    WritePrivateProfileStringA("Card", "Total", total, file.c_str());
    std::int32_t keep[4] = {3, 2, 1, 0};
    EXPECT_EQ(t.LoadOrSaveTestDeal(keep, 4), 0) << total;
    EXPECT_EQ(std::vector<std::int32_t>(keep, keep + 4), (std::vector<std::int32_t>{3, 2, 1, 0})) << total;
  }
  // A longer text than the tile count: the first fields count.
  WritePrivateProfileStringA("Card", "Total", "3|2|1|0|7|7|", file.c_str());
  // The first four fields, 3, 2, 1 and 0, are a permutation by themselves, so the two 7s after
  // them do no harm.
  EXPECT_EQ(t.LoadOrSaveTestDeal(loaded, 4), 1);
  EXPECT_EQ(loaded[0], 3);
}

TEST_F(DealTableTest, TestDealFileInAnUnwritableFolderFailsQuietly) {
  testsupport::TempDir dir;
  dir.Write("plain", "x");
  platform::ScopedProgramDir inside(dir.File("plain") + "/");  // a folder inside a file cannot exist
  CTileDealTable t = SmallTable(4);
  std::int32_t list[4] = {0, 1, 2, 3};
  EXPECT_EQ(t.LoadOrSaveTestDeal(list, 4), 0);
  int v = 3;
  // The caller's value comes back unchanged, just as the list below keeps its order when nothing
  // can be stored.
  EXPECT_EQ(t.TestValue("Dice", &v), 3);
  EXPECT_EQ(list[3], 3);
}

TEST_F(DealTableTest, KindsPointsAndHelpers) {
  MahjongDealTable t;
  SeatAll(t);
  t.Shuffle();
  t.SetFirstDealChair(0);
  t.DealTiles();
  // Pick two tiles of the first kind chair 0 holds twice.
  std::int32_t wanted[64] = {};
  int kind = -1;
  // Chair 0 holds 34 tiles and the game has 34 kinds, so a pair is very likely but not certain;
  // the ASSERT after the loop covers the hand without one.
  for (int k = 0; k < 64 && kind < 0; ++k) {
    if (t.KindCountOf(0, k) >= 2) kind = k;
  }
  ASSERT_GE(kind, 0);
  wanted[kind] = 3;
  std::vector<std::int32_t> picked(64, 7);
  const int n = t.PickTilesByKind(wanted, 0, picked.data());
  // Three tiles are asked for, but the chair may hold only two of the kind, and then two are
  // picked.
  EXPECT_EQ(n, std::min(3, t.KindCountOf(0, kind)));
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(t.KindOfTile(picked[static_cast<std::size_t>(i)]), kind);
    EXPECT_EQ(t.HolderOf(picked[static_cast<std::size_t>(i)]), 0);
    EXPECT_EQ(t.StateOf(picked[static_cast<std::size_t>(i)]), TILE_STATE_HELD);  // the real wall is untouched
  }
  // The rest of the list is cleared: the 7 it was filled with is gone right after the last pick.
  EXPECT_EQ(picked[static_cast<std::size_t>(n)], -1);

  std::int32_t flags[64] = {};
  flags[5] = flags[31] = 1;
  // Ids 4 and 13 are both of kind 5 and 108 is of kind 31; 112 and 0 have kinds that are not
  // flagged. The result goes by rising kind and keeps the list order within one kind, so 4, 13,
  // 108.
  const std::int32_t ids[] = {112, 4, 108, 13, 0};
  std::int32_t ordered[5];
  EXPECT_EQ(t.OrderByKind(flags, ids, 5, ordered), 3);
  EXPECT_EQ(std::vector<std::int32_t>(ordered, ordered + 5), (std::vector<std::int32_t>{4, 13, 108, -1, -1}));
  // The first 37 in a shuffled wall may be any of its four copies, 114, 121, 128 or 135. They lie
  // 7 apart, so the remainder by 7 is 2 for all of them.
  EXPECT_EQ(t.FirstWallTileOfKind(37) % 7, 114 % 7);
  EXPECT_EQ(t.FirstWallTileOfKind(10), -1);

  CTileDealTable small = SmallTable(8);
  std::int32_t hand[64];
  std::fill(hand, hand + 64, -1);
  hand[0] = 3;   // rank 4: 5 points
  hand[1] = 8;   // rank 9: 10 points
  hand[2] = 11;  // rank 12: 10 points
  // Rank 1 adds nothing here: 5 + 10 + 10 + 0 = 25.
  hand[3] = 0;
  EXPECT_EQ(small.SumTilePoints(0, hand, 0), 25);
  small.AddPoints(0, hand, 0);
  // A second call adds to the total instead of replacing it, 25 + 25 = 50.
  small.AddPoints(0, hand, 0);
  EXPECT_EQ(small.PointsTotal(), 50);
  std::int32_t list[64] = {};
  list[4] = 2;
  // A negative entry counts as non-zero but lowers the sum: two entries, and 2 - 1 = 1.
  list[7] = -1;
  EXPECT_EQ(small.CountNonZero(list), 2);
  EXPECT_EQ(small.SumKinds(list), 1);
  EXPECT_EQ(small.FirstNonZero(list), 4);
  list[4] = list[7] = 0;
  EXPECT_EQ(small.FirstNonZero2(list), -1);
  // 0x13 and 0x11 differ only in bit 0x2, which the mask leaves out of the comparison.
  EXPECT_EQ(small.SameExceptBits(0x13, 0x11, 0x2), 1);
  std::int32_t copy[64] = {};
  EXPECT_EQ(small.CopyHand(0, hand, 0, 0, copy, sizeof(copy)), 1);
  EXPECT_EQ(copy[2], 11);

  small.MarkTurnStart();
  m_clock.Advance(22000);
  // The limit itself still counts as in time; only the 22001st tick makes the turn overdue.
  EXPECT_EQ(small.IsTurnOverdue(0), 0);
  m_clock.Advance(1);
  EXPECT_EQ(small.IsTurnOverdue(0), 1);

  Wall a, b;
  b.resize(3);
  a.resize(9);
  // Of 9 and 3 entries only 3 are copied.
  EXPECT_EQ(CopyWall(a, b), 3);
}

TEST_F(DealTableTest, ResetsAndRounds) {
  MahjongDealTable t;
  SeatAll(t);
  t.ChooseBanker();
  EXPECT_GE(t.FirstDealChair(), 0);
  // 145 words are 580 bytes, the size passed to PrepareRound below.
  std::vector<std::int32_t> record(145, 0);
  record[1] = 9;
  record[140] = 2;
  EXPECT_EQ(t.PrepareRound(record.data(), 145 * 4, 0), 1);
  EXPECT_TRUE(t.GetWall().empty());  // the round's tiles are gone
  EXPECT_GE(t.FirstDealChair(), 0);  // the dealing chair stays for the round
  EXPECT_EQ(t.WildTile(), -1);
  EXPECT_EQ(t.BestBid(), 100);
  // Preparing a round clears the tiles but keeps the players in their chairs. Reset(1) below
  // removes them together with the dealing chair.
  EXPECT_NE(t.PlayerAt(0), nullptr);
  t.Reset(1);
  EXPECT_EQ(t.FirstDealChair(), -1);
  EXPECT_EQ(t.FirstActor(), -1);
  EXPECT_EQ(t.PlayerAt(0), nullptr);
  std::vector<std::int32_t> result(145, 0);
  EXPECT_EQ(t.BuildRoundResult(result.data(), 560, 0, 0), 0);  // this table's result record is 580 bytes
  EXPECT_EQ(t.BuildRoundResult(result.data(), 580, 0, 0), 1);
}

}  // namespace

namespace {

TEST(DealTableOddValues, ConstructionValuesOutsideTheArraysAreHeldIn) {
  // This test does not use the fixture, so it brings its own clock. It also sets no seed, and its
  // checks must hold for whatever shuffle comes up.
  platform::FakeClock clock;
  platform::ScopedTimeSource use(&clock);
  struct Case {
    int chairs, tiles, setAside, kindCount, kindBase;
  };
  // The rows go below and above the limits: no chairs and 100, a negative tile count and 5000,
  // more set-aside tiles than the wall has, and kind counts and bases that lead outside the 64
  // counters.
  for (const Case& c : std::vector<Case>{{0, 136, 0, 49, 10},
                                         {100, 136, 0, 49, 10},
                                         {4, -5, 0, 49, 10},
                                         {4, 10, 99, 200, 0},
                                         {3, 7, -3, -1, -10},
                                         {8, 5000, 32, 64, 1}}) {
    CTileDealTable t(TableConfig{.tableId = 1,
                                 .stakeSetting = 1,
                                 .chairCount = c.chairs,
                                 .rules = 0,
                                 .tileCount = c.tiles,
                                 .setAsideCount = c.setAside,
                                 .kindCount = c.kindCount,
                                 .kindBase = c.kindBase,
                                 .secondKindCount = c.kindCount,
                                 .summaryValue1 = 0,
                                 .summaryValue2 = 0});
    EXPECT_GE(t.ChairCount(), 1);
    EXPECT_LE(t.ChairCount(), MAX_CHAIRS);
    SeatAll(t);
    t.ChooseBanker();
    int total = 0;
    for (int ch = 0; ch < t.ChairCount(); ++ch) total += t.ChairTileCount(ch);
    // The total may fall short of the wall: tiles can be set aside, and those of a kind without a
    // counter are not counted, as with the 63 of 80 tiles further up.
    EXPECT_LE(total, static_cast<int>(t.GetWall().size()));
    (void)t.IsFullSet();
    std::vector<std::int32_t> snap(1441, 0);
    EXPECT_EQ(t.FillStateRecord(snap.data(), 5764, 0, 0), 1);
    // Nine of each of 64 kinds is 576 tiles, far more than the 64 places of the pick list.
    std::vector<std::int32_t> pick(64, 0), wanted(64, 9);
    (void)t.PickTilesByKind(wanted.data(), 0, pick.data());
    // Even if no chair has a counted tile, the walk must end on a valid chair and leave the turn
    // there.
    const int advanced = t.AdvanceToChairWithTiles();
    EXPECT_EQ(advanced, t.GetCurrentChair());
    EXPECT_TRUE(t.IsValidChair(advanced));
  }
}

}  // namespace
