// Discards, flowers and out-tiles: their layouts, adding tiles, the rows rebuilt from the table
// snapshot, the last discard taken into the out-tile, and what the painters show (entity state and
// a picture of every seat's discards, flowers and out-tiles).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/resources/resource_manager.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"
#include "tests/engine/resources/picture_fixtures.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

// Checks the records of four views for discards, flowers and out-tiles, first as plain data and
// then as entities on a painted table. The game subclass opens its tile rows to the tests and can
// write meld calls down as text instead of laying them. One fixture lays out the rows, adds tiles
// or reads them from snapshot words, and compares the records. The other starts the table, paints
// a row, and follows a record's nObject through the binding table to its entity. Both set the host
// and the game data first, then lay out the areas, then add tiles; painting comes last.
class AreaGame : public CQuboGame {
 public:
  MJTileRecord& Discard(int v, int i) { return m_discard[v][i]; }
  MJTileRecord& Flower(int v, int i) { return m_flower[v][i]; }
  MJTileRecord& OutTile(int v) { return m_outTile[v]; }
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  // The number of flower places LayoutFlowers gets through the override below; a test sets it to 0
  // to see the row cleared without being laid out.
  int flowers = 8;
  int GetFlowerCount() const override { return flowers; }

  // The meld families' calls: "<family> <view>: words 3-10".
  bool recordMelds = false;
  std::vector<std::string> melds;
  // Reads m[3] to m[10], so a caller's array needs at least eleven words. The text starts with the
  // family and the view passed as p.
  void Note(const char* family, int p, const std::int32_t* m) {
    std::string s = std::string(family) + " " + std::to_string(p) + ":";
    for (int w = 3; w <= 10; ++w) s += " " + std::to_string(m[w]);
    melds.push_back(s);
  }
  // With recordMelds on, the base class is not called: the meld is only noted and no meld record
  // is written. The four overrides below work the same way.
  void AddPungMeld(int p, const std::int32_t* m) override {
    recordMelds ? Note("pung", p, m) : CQuboGame::AddPungMeld(p, m);
  }
  void AddChowMeld(int p, const std::int32_t* m) override {
    recordMelds ? Note("chow", p, m) : CQuboGame::AddChowMeld(p, m);
  }
  void AddExposedKongMeld(int p, const std::int32_t* m) override {
    recordMelds ? Note("exposed", p, m) : CQuboGame::AddExposedKongMeld(p, m);
  }
  void AddConcealedKongMeld(int p, const std::int32_t* m) override {
    recordMelds ? Note("concealed", p, m) : CQuboGame::AddConcealedKongMeld(p, m);
  }
  void AddAddedKongMeld(int p, const std::int32_t* m) override {
    recordMelds ? Note("added", p, m) : CQuboGame::AddAddedKongMeld(p, m);
  }
};

// The records alone: no engine, the tile dimensions of the large screen.
class AreaRecordsTest : public testing::Test {
 protected:
  void SetUp() override {
    host.chair = 0;  // views 0, 1, 2, 3 = chairs 1, 2, 3, 0
    host.gameData = &data;
    game.SetTileDimensions(FALSE);
    game.LayoutDiscards();
    // This also gives the out-tile records face 1, which matters to later steps because AddDiscard
    // takes a new tile's face from its view's out-tile.
    game.ClearOutTiles();
    game.LayoutFlowers();
  }
  // Constructing the host installs it as the game's host and destroying it removes it. Declared
  // first, it outlives both the data it points to and the game.
  FakeGameHost host;
  KeptGameData data;
  AreaGame game;
};

TEST_F(AreaRecordsTest, DiscardsLieInRowsAndLayersAndFlowersInARow) {
  struct Place {
    int view, record, x, y, z;
  };
  // The z values order the tiles: record 0 has 100, record 20 has 200 and record 29 has 300 in the
  // views listed. The direction within a layer depends on the view: record 10 starts a second row
  // with z 110 in view 0 but 90 in view 1, and view 2 is down to 192 at record 28.
  const Place discards[] = {{0, 0, 33, 0, 100},   {0, 10, 0, 0, 110},  {1, 0, 234, 25, 100},
                            {1, 10, 234, 0, 90},  {3, 20, 13, 8, 200}, {3, 29, 26, 0, 300},
                            {2, 35, 16, 25, 300}, {0, 20, 16, 6, 200}, {0, 29, 16, 17, 300},
                            {1, 20, 221, 8, 200}, {2, 0, 0, 189, 100}, {2, 28, 16, 4, 192}};
  for (const Place& p : discards) {
    const MJTileRecord& r = game.Discard(p.view, p.record);
    EXPECT_EQ(r.nX, p.x) << p.view << "/" << p.record;
    EXPECT_EQ(r.nY, p.y) << p.view << "/" << p.record;
    EXPECT_EQ(r.nZ, p.z) << p.view << "/" << p.record;
  }
  for (int v = 0; v < 4; ++v)
    for (int i = 0; i < MJ_DISCARD_ROW_RECORDS; ++i) {
      ASSERT_EQ(game.Discard(v, i).nRow, v);
      ASSERT_EQ(game.Discard(v, i).nFace, 1);
      ASSERT_EQ(game.Discard(v, i).nUsed, 0);
    }

  // Here z is 1000 plus the record's index. Views 1 and 3 run in opposite directions, so view 1's
  // first flower and view 3's eighth share x 182.
  const Place flowers[] = {
      {1, 0, 182, 0, 1000}, {3, 7, 182, 0, 1007}, {0, 2, 0, 42, 1002}, {2, 0, 0, 147, 1000}};
  for (const Place& p : flowers) {
    const MJTileRecord& r = game.Flower(p.view, p.record);
    EXPECT_EQ(r.nX, p.x) << p.view << "/" << p.record;
    EXPECT_EQ(r.nY, p.y) << p.view << "/" << p.record;
    EXPECT_EQ(r.nZ, p.z) << p.view << "/" << p.record;
    EXPECT_EQ(r.nRow, p.view);
  }
  EXPECT_EQ(game.Flower(1, 8).nZ, 0) << "only the first eight places are laid out";
  // Without flower places the layout only clears.
  game.Flower(2, 0).nUsed = 1;
  // The used flag set just before must go as well, along with the place and the row number the
  // earlier layout had given.
  game.flowers = 0;
  game.LayoutFlowers();
  EXPECT_EQ(game.Flower(2, 0).nUsed, 0);
  EXPECT_EQ(game.Flower(2, 0).nZ, 0);
  EXPECT_EQ(game.Flower(2, 0).nRow, 0);

  // Out-tiles: face up at z 3000 in their own view.
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(game.OutTile(v).nRow, v);
    EXPECT_EQ(game.OutTile(v).nZ, 3000);
    EXPECT_EQ(game.OutTile(v).nFace, 1);
  }
}

TEST_F(AreaRecordsTest, AddingTilesFillsTheFirstFreePlaceUntilTheRowIsFull) {
  game.AddDiscard(2, 40);
  EXPECT_EQ(game.Discard(2, 0).nUsed, 1);
  EXPECT_EQ(game.Discard(2, 0).nCode, 40);
  EXPECT_EQ(game.Discard(2, 0).nFace, 1);
  // The view's out-tile record lies face down: so does the next discard.
  game.OutTile(2).nFace = 0;
  game.AddDiscard(2, 41);
  EXPECT_EQ(game.Discard(2, 1).nFace, 0);
  // Codes 2 to 35 go into places 2 to 35, which fills the row of 36 together with the two tiles
  // already there.
  for (int i = 2; i < MJ_DISCARD_ROW_RECORDS; ++i) game.AddDiscard(2, i);
  EXPECT_EQ(game.LastDiscardIndex(2), 35);
  game.AddDiscard(2, 99);  // the 37th
  // A tile too many is dropped; it neither replaces the last one nor wraps round to the first
  // place.
  for (int i = 0; i < MJ_DISCARD_ROW_RECORDS; ++i) EXPECT_NE(game.Discard(2, i).nCode, 99);
  EXPECT_EQ(game.LastDiscardIndex(1), -1);
  // Clearing the used flags is enough to empty a row: LastDiscardIndex goes by them, not by the
  // codes left behind.
  game.SetDiscardUsed(0);
  EXPECT_EQ(game.LastDiscardIndex(2), -1);

  for (int i = 0; i < 8; ++i) game.AddFlowerRecord(1, 136 + i);
  EXPECT_EQ(game.CountFlowerRecords(1), 8);
  game.AddFlowerRecord(1, 150);  // full
  for (int i = 0; i < MJ_FLOWER_ROW_RECORDS; ++i) EXPECT_NE(game.Flower(1, i).nCode, 150);
  game.Flower(1, 9).nUsed = 1;  // beyond the eight places: not counted
  EXPECT_EQ(game.CountFlowerRecords(1), 8);

  game.SetOutTilesVisible(1);
  EXPECT_EQ(game.IsOutTileShown(3), 1);
  game.SetOutTilesVisible(0);
  EXPECT_EQ(game.IsOutTileShown(3), 0);
  // A view outside 0-3 changes nothing and answers nothing.
  game.SetOutTilesVisible(1);
  // The out-tiles are switched on first, so a 0 here can only come from the view being out of
  // range.
  EXPECT_EQ(game.IsOutTileShown(4), 0);
  EXPECT_EQ(game.IsOutTileShown(-1), 0);
  // The out-of-range views are tried on both sides, -1 and 4, in calls that would otherwise index
  // the four rows. The painting calls must also return without an engine having been started.
  game.AddDiscard(-1, 7);
  game.AddDiscard(4, 7);
  game.AddFlowerRecord(4, 7);
  game.PaintDiscards(4);
  game.ShowFlowerRecords(-1);
  game.PaintOutTile(9);
  game.ShowFlowersWithSound(4);
  EXPECT_TRUE(host.sounds.empty());
}

TEST_F(AreaRecordsTest, TheSnapshotFillsTheRowsItNamesAndNoMore) {
  game.recordMelds = true;
  struct Case {
    // The text for SCOPED_TRACE, so that a failed check names its case.
    const char* what;
    std::function<void()> write;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"chair 1's discards end at -1",
       [&] {
         // The arguments are the list, the chair, the count and the words. The chair is the
         // table's number, not the view: chair 1 is view 0 for a player on chair 0.
         SetSnapshotList(data, SNAPSHOT_DISCARDS, 1, 3, {5, 9, -1});
       },
       [&] {
         EXPECT_EQ(game.Discard(0, 0).nUsed, 1);
         EXPECT_EQ(game.Discard(0, 0).nCode, 5);
         EXPECT_EQ(game.Discard(0, 1).nCode, 9);
         EXPECT_EQ(game.Discard(0, 2).nUsed, 0);
         EXPECT_EQ(game.Discard(0, 2).nCode, 0);
       }},
      {"forty discards named, thirty-six taken",
       [&] { SetSnapshotList(data, SNAPSHOT_DISCARDS, 3, 40, std::vector<std::int32_t>(36, 7)); },
       [&] {
         EXPECT_EQ(game.LastDiscardIndex(2), 35);
         EXPECT_EQ(game.Discard(3, 0).nUsed, 0) << "chair 0's row is not chair 3's overflow";
       }},
      {"a negative count takes none",
       [&] {
         // Two valid codes are written along with the negative count, so a reader that ignored the
         // count would be caught.
         SetSnapshotList(data, SNAPSHOT_DISCARDS, 2, -5, {8, 8});
       },
       [&] { EXPECT_EQ(game.LastDiscardIndex(1), -1); }},
      {"flowers past the eight places left out",
       [&] {
         SetSnapshotList(data, SNAPSHOT_FLOWERS, 0, 10, {136, 137, 138, 139, 140, 141, 142, 143, 144, 145});
       },
       [&] {
         EXPECT_EQ(game.Flower(3, 0).nCode, 136);
         EXPECT_EQ(game.Flower(3, 7).nUsed, 1);
         EXPECT_EQ(game.Flower(3, 8).nUsed, 0);
         EXPECT_EQ(game.Flower(3, 9).nUsed, 0);
         EXPECT_EQ(game.CountFlowerRecords(3), 8);
       }},
      {"codes of no tile left out, the row's tiles following each other",
       [&] {
         // Neither 999 nor -7 ends the list: the 6 behind them is still read, and it takes place 1
         // rather than place 3, so the row has no gap.
         SetSnapshotList(data, SNAPSHOT_DISCARDS, 1, 4, {5, 999, -7, 6});
       },
       [&] {
         EXPECT_EQ(game.Discard(0, 0).nCode, 5);
         EXPECT_EQ(game.Discard(0, 1).nCode, 6);
         EXPECT_EQ(game.LastDiscardIndex(0), 1);
       }},
      {"a pung of chair 2",
       [&] {
         // The seven words come out rearranged. Word 3 is the chair, 2; word 4 is the fifth item,
         // 14; word 5 is the third, 12; words 6 and 7 are the first two, 10 and 11; word 8 is -1.
         // The view passed along is 1, the view of chair 2.
         SetSnapshotList(data, SNAPSHOT_PUNGS, 2, 1, {10, 11, 12, 13, 14, 15, 16});
       },
       [&] { EXPECT_EQ(game.melds, (std::vector<std::string>{"pung 1: 2 14 12 10 11 -1 0 0"})); }},
      {"a chow and the three kongs of chair 0",
       [&] {
         // A chow is rearranged like a pung. A kong has one tile more: its fourth item goes to
         // word 5 and its first three to words 6 to 8, so 30 to 34 become 34 33 30 31 32.
         SetSnapshotList(data, SNAPSHOT_CHOWS, 0, 1, {20, 21, 22, 23, 24, 25, 26});
         SetSnapshotList(data, SNAPSHOT_EXPOSED_KONGS, 0, 1, {30, 31, 32, 33, 34, 35, 36});
         SetSnapshotList(data, SNAPSHOT_CONCEALED_KONGS, 0, 1, {40, 41, 42, 43, 44, 45, 46});
         SetSnapshotList(data, SNAPSHOT_ADDED_KONGS, 0, 1, {50, 51, 52, 53, 54, 55, 56});
       },
       [&] {
         EXPECT_EQ(game.melds, (std::vector<std::string>{
                                   "chow 3: 0 24 22 20 21 -1 0 0", "exposed 3: 0 34 33 30 31 32 0 0",
                                   "concealed 3: 0 44 43 40 41 42 0 0", "added 3: 0 54 53 50 51 52 0 0"}));
       }},
      {"seven pungs named, six laid",
       [&] {
         // Six groups of seven words are written while the count says seven, so a seventh call
         // would mean reading beyond the melds supplied.
         std::vector<std::int32_t> words;
         for (int i = 0; i < 6; ++i) words.insert(words.end(), {i, i, i, i, 3, 0, 0});
         SetSnapshotList(data, SNAPSHOT_PUNGS, 1, 7, words);
       },
       [&] { EXPECT_EQ(game.melds.size(), 6u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one game and one data object, so the words, the noted melds and both rows
    // are reset before the next case writes its list.
    data.start.fill(0);
    game.melds.clear();
    game.LayoutDiscards();
    game.LayoutFlowers();
    c.write();
    game.SetDiscardsFromGameState();
    game.SetFlowersFromGameState();
    game.RebuildAreas();
    c.check();
  }
}

TEST_F(AreaRecordsTest, RebuildingMarksTheHandsAndSkipsWhatHasNoSeat) {
  game.RebuildAreas();
  for (int v = 0; v < 4; ++v) {
    // Places 0 and 14 stay free around the thirteen hand tiles, which lie at 1 to 13.
    EXPECT_EQ(game.Hand(v, 0).nUsed, 0) << v;
    for (int i = 1; i <= 13; ++i) {
      ASSERT_EQ(game.Hand(v, i).nUsed, 1) << v << "/" << i;
      ASSERT_EQ(game.Hand(v, i).nInHand, 1) << v << "/" << i;
    }
    EXPECT_EQ(game.Hand(v, 14).nUsed, 0) << v;
  }
  // A looker-on's own row shows backs.
  host.lookOn = TRUE;
  // Place 0 gets a code of its own first, to show that the backs cover it too although no tile is
  // marked as used there.
  game.Hand(3, 0).nCode = 5;
  game.RebuildAreas();
  for (int i = 0; i <= 13; ++i) EXPECT_EQ(game.Hand(3, i).nCode, 200) << i;
  // Only the looker-on's own row is overwritten; view 1 stands for the others here.
  EXPECT_NE(game.Hand(1, 1).nCode, 200);

  // No snapshot at all: the rows stay empty.
  CMJGameData none;
  host.gameData = &none;
  // Noting is switched on so that a meld laid by mistake would appear in the list.
  game.recordMelds = true;
  game.SetDiscardsFromGameState();
  game.RebuildAreas();
  EXPECT_EQ(game.LastDiscardIndex(0), -1);
  EXPECT_TRUE(game.melds.empty());

  // A chair that maps to no seat (here chair 3, seen from a chair 7 outside the table) is skipped.
  host.gameData = &data;
  host.chair = 7;
  // The discard and the pung are valid in themselves; only the chair they belong to has no view.
  // Code 60 must therefore turn up in no row, not even in that of a neighbouring seat.
  SetSnapshotList(data, SNAPSHOT_DISCARDS, 3, 1, {60});
  SetSnapshotList(data, SNAPSHOT_PUNGS, 3, 1, {1, 2, 3, 4, 5, 6, 7});
  game.SetDiscardsFromGameState();
  game.RebuildAreas();
  for (int v = 0; v < 4; ++v) EXPECT_NE(game.Discard(v, 0).nCode, 60) << v;
  EXPECT_TRUE(game.melds.empty());
}

TEST_F(AreaRecordsTest, TheLastDiscardOfThePreviousSeatBecomesItsOutTile) {
  // The turn passes from higher to lower chairs: before chair 2 came chair 3, which is view 2 when
  // seen from chair 0.
  data.start[13] = 2;  // the current chair: view 1; the seat that played before it: view 2
  game.AddDiscard(2, 30);
  game.AddDiscard(2, 31);
  // Only the tile itself moves over. The out-tile keeps its own x and its z of 3000, so the place
  // of the discard must not be copied along with the code.
  game.OutTile(2).nX = 5;  // a word ClearOutTiles left, kept
  game.TakeLastDiscard();
  EXPECT_EQ(game.OutTile(2).nUsed, 1);
  EXPECT_EQ(game.OutTile(2).nCode, 31);
  EXPECT_EQ(game.OutTile(2).nX, 5);
  EXPECT_EQ(game.OutTile(2).nZ, 3000);
  // The discard leaves its row when it becomes the out-tile; otherwise the same tile would show
  // twice.
  EXPECT_EQ(game.Discard(2, 1).nUsed, 0);
  EXPECT_EQ(game.Discard(2, 0).nUsed, 1);

  // The current chair holds a drawn tile: nothing moves.
  game.ClearOutTiles();
  data.start[14] = 0x100;
  game.TakeLastDiscard();
  EXPECT_EQ(game.OutTile(2).nUsed, 0);
  // Tile 31 left with the first call, so 30 at place 0 is now the last discard, and it must stay
  // there.
  EXPECT_EQ(game.LastDiscardIndex(2), 0);
  // An empty row changes nothing.
  data.start[14] = 0;
  // With chair 0 to play, the seat before it is chair 1, which is view 0.
  data.start[13] = 0;  // the previous seat: view 0, no discards
  game.TakeLastDiscard();
  for (int v = 0; v < 4; ++v) EXPECT_EQ(game.OutTile(v).nUsed, 0) << v;
}

// --- Painting -------------------------------------------------------------------------------------

class AreaPaintTest : public testing::Test {
 protected:
  // Not done in SetUp, because a test may first have to change the host: the small-screen test
  // sets its flag before calling this.
  void Enter() {
    t.host.chair = 0;
    t.host.gameData = &data;
    t.host.iniPath = t.dir.File("game.ini");
    data.start[34] = 4;   // the round's wild tile: 5 万 (kind of 4, 13, 22, 31)
    data.start[35] = -1;  // no second wild tile
    t.Start();
    game().InitEntityTable();
    game().LayoutAllAreas();
  }
  void TearDown() override { t.viewHost.OnDestroy(); }
  AreaGame& game() { return t.game; }
  // A record does not hold its entity: nObject is an index into the binding table. The result is
  // null when there is no binding for it, so callers assert on it before use.
  Entity* EntityOf(const MJTileRecord& r) {
    TileEntityBinding* b = game().GetBinding(r.nObject);
    return b ? b->entity : nullptr;
  }
  static UINT Picture(const char* name) { return ResourceManager::Instance().FindImageId(name); }
  // The binding entries still naming a record of an area.
  int Bindings(int kind, int view, int index) {
    int n = 0;
    // Starts at 1 because nObject 0 means that a record has no entity.
    for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) {
      const TileEntityBinding* b = game().GetBinding(i);
      n += b->kind == kind && b->seat == view && b->index == index ? 1 : 0;
    }
    return n;
  }
  // The out-tile of view 2 showing the win sign: the sign at the own tile size of the screen.
  void CheckWinningOutTile(int w, int h) {
    MJTileRecord& out = game().OutTile(2);
    out.nUsed = 1;
    out.nCode = 5;
    out.nWin = 1;
    game().PaintOutTile(2);
    Entity* e = EntityOf(out);
    ASSERT_NE(e, nullptr);
    const ImageInfo* info = ImageEntity::Info(e);
    EXPECT_EQ(info->resourceId, Picture("胡牌"));
    // The sign's sheet is laid out in columns one tile wide, so the code picks the column: its
    // image index times w.
    EXPECT_EQ(info->sx, game().TileImageIndex(5) * w);
    EXPECT_EQ(info->width, w);
    EXPECT_EQ(info->height, h);
    const ImageRecord* sign = ResourceManager::Instance().GetImage(info->resourceId);
    ASSERT_NE(sign, nullptr);
    // The sheet is checked at 47 columns of the current tile width: 2538 pixels on the large
    // screen, 1974 on the small one.
    EXPECT_EQ(sign->width, 47 * w);
    EXPECT_EQ(sign->height, h);
    RECT place{};
    game().GetOutTileRect(2, &place);
    // An entity's position is its centre, half a tile plus one from the corner in whole numbers. A
    // tile of 54 by 77 lies 28 and 39 from the corner, one of 42 by 60 lies 22 and 31.
    EXPECT_EQ(e->GetX(), place.left + w / 2 + 1);
    EXPECT_EQ(e->GetY(), place.top + h / 2 + 1);
    EXPECT_EQ(e->IsVisible(), 1);
    // Cleared and painted again: the out-tile goes and its entry is free.
    out.nUsed = 0;
    // The entity is read again after this call, so giving up the binding has to hide it and not
    // destroy it.
    game().PaintOutTile(2);
    EXPECT_EQ(out.nObject, 0);
    EXPECT_EQ(e->IsVisible(), 0);
    EXPECT_EQ(Bindings(MJ_AREA_OUT_TILE, 2, 0), 0);
  }

  // Declared before the harness and so destroyed after it, since the harness's host keeps a
  // pointer to this data.
  KeptGameData data;
  mjtest::TableHarness<AreaGame> t;
};

TEST_F(AreaPaintTest, DiscardsShowTheirFaceOrBackAndTheWildKindTinted) {
  Enter();
  game().AddDiscard(1, 10);  // face up, not wild
  game().AddDiscard(1, 13);  // face up, the wild kind
  // Changes only discards added from here on; the two already in the row keep their face.
  game().OutTile(1).nFace = 0;
  game().AddDiscard(1, 22);  // face down, the wild kind
  game().PaintDiscards(1);
  RECT area{};
  game().GetDiscardAreaRect(1, &area);
  const MJTileRecord& up = game().Discard(1, 0);
  Entity* e = EntityOf(up);
  ASSERT_NE(e, nullptr);
  // The centre again: 26 / 2 + 1 = 14 across and 36 / 2 + 1 = 19 down.
  EXPECT_EQ(e->GetX(), area.left + up.nX + 14);
  EXPECT_EQ(e->GetY(), area.top + up.nY + 19);
  EXPECT_EQ(e->GetZ(), up.nZ);
  const ImageInfo* info = ImageEntity::Info(e);
  EXPECT_EQ(info->resourceId, Picture("正面中图3")) << "the opposite seat's discards face it: turned";
  EXPECT_EQ(info->sx, game().TileImageIndex(10) * 26);
  EXPECT_EQ(info->width, 26);
  EXPECT_EQ(info->height, 36);
  EXPECT_EQ(info->matte, 0xFF00FFu);
  EXPECT_EQ(e->GetBlend(), 1.0);

  Entity* wild = EntityOf(game().Discard(1, 1));
  ASSERT_NE(wild, nullptr);
  EXPECT_EQ(ImageEntity::Info(wild)->matte, TABLE_WILD_TINT_KEY);
  EXPECT_EQ(wild->GetBlend(), TABLE_WILD_TINT_BLEND);

  Entity* down = EntityOf(game().Discard(1, 2));
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(ImageEntity::Info(down)->resourceId, Picture("背面1"));
  // The back has a single picture, so code 22 must not choose a column.
  EXPECT_EQ(ImageEntity::Info(down)->sx, 0);
  EXPECT_EQ(ImageEntity::Info(down)->matte, 0xFF00FFu) << "a face-down tile of the wild kind is not tinted";
  EXPECT_EQ(down->GetBlend(), 1.0);

  // A discard taken back (its record cleared) loses its entity at the next painting.
  game().Discard(1, 0).nUsed = 0;
  game().PaintDiscards(1);
  EXPECT_EQ(e->IsVisible(), 0);
  EXPECT_EQ(Bindings(MJ_AREA_DISCARD, 1, 0), 0);
}

TEST_F(AreaPaintTest, TheWinningOutTileOnTheLargeScreen) {
  Enter();
  CheckWinningOutTile(54, 77);
}

TEST_F(AreaPaintTest, TheWinningOutTileOnTheSmallScreen) {
  t.host.smallScreen = TRUE;
  Enter();
  CheckWinningOutTile(42, 60);
}

TEST_F(AreaPaintTest, FlowersSoundOnlyWhereThereAreFlowers) {
  Enter();
  game().AddFlowerRecord(0, 138);
  game().ShowFlowersWithSound(0);
  EXPECT_EQ(t.host.sounds, (std::vector<std::pair<int, int>>{{29103, 5}}));
  Entity* e = EntityOf(game().Flower(0, 0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ImageEntity::Info(e)->resourceId, Picture("正面中图2")) << "the left seat's flowers face it";
  EXPECT_EQ(ImageEntity::Info(e)->sx, game().TileImageIndex(138) * 33);
  RECT area{};
  game().GetFlowerAreaRect(0, &area);
  // The first flower of view 0 lies at 0, 0 in its area, and both halves come to 17: 33 / 2 + 1
  // and 32 / 2 + 1.
  EXPECT_EQ(e->GetX(), area.left + 0 + 33 / 2 + 1);
  EXPECT_EQ(e->GetY(), area.top + 0 + 32 / 2 + 1);
  game().ShowFlowersWithSound(1);
  // View 1 has no flowers, so the one sound is still the one from view 0.
  EXPECT_EQ(t.host.sounds.size(), 1u);
}

TEST_F(AreaPaintTest, EverySeatsDiscardsFlowersAndOutTilesOnTheTable) {
  Enter();
  // Thirty discards a seat (all four layers), the third face down and two of the wild kind; eight
  // flowers a seat; four out-tiles, one of them the win sign.
  for (int v = 0; v < 4; ++v) {
    for (int i = 0; i < 30; ++i) {
      // The face is set on the out-tile before the discard is added, because AddDiscard copies it
      // from there.
      game().OutTile(v).nFace = i == 2 ? 0 : 1;
      const int code = i == 5 || i == 24 ? 13 : (i * 7 + v * 11) % 108;
      // Codes 4, 22 and 31 are of the wild kind as well and move up by one: tile 16 of view 0
      // gives 112 % 108 = 4 and becomes 5.
      game().AddDiscard(v, code == 4 || code == 22 || code == 31 ? code + 1 : code);
    }
    for (int i = 0; i < 8; ++i) game().AddFlowerRecord(v, 136 + i);
    game().OutTile(v).nFace = 1;
  }
  game().SetOutTilesVisible(1);
  // The out-tiles are in use already; only their codes are filled in, 110 to 113.
  for (int v = 0; v < 4; ++v) game().OutTile(v).nCode = 110 + v;
  game().OutTile(1).nWin = 1;
  for (int v = 0; v < 4; ++v) {
    game().PaintDiscards(v);
    game().ShowFlowerRecords(v);
    game().PaintOutTile(v);
  }
  const std::string saved = t.SaveFrame("mjgame-discards-flowers");
  EXPECT_FALSE(saved.empty());

  // The top layer's discards show their face column at their centre.
  const platform::Surface& screen = t.Picture();
  for (int v = 0; v < 4; ++v) {
    // Record 29 was added last, face up, with codes 95, 106, 9 and 20 in views 0 to 3. None of
    // these is of the wild kind, so no tint changes the pixel compared below.
    const MJTileRecord& r = game().Discard(v, 29);
    Entity* e = EntityOf(r);
    ASSERT_NE(e, nullptr);
    const ImageInfo* info = ImageEntity::Info(e);
    const ImageRecord* sheet = ResourceManager::Instance().GetImage(info->resourceId);
    ASSERT_NE(sheet, nullptr);
    // The middle of the tile's own column in the sheet, which has to match the middle of the
    // entity on the screen.
    const int sx = info->sx + info->width / 2, sy = info->height / 2;
    // The mask drops the top byte on both sides, so only the colour is compared.
    const std::uint32_t want = restest::RecordPixel(*sheet, sx, sy) & 0xFFFFFF;
    EXPECT_EQ(screen.Pixel(e->GetLeft() + info->width / 2, e->GetTop() + info->height / 2) & 0xFFFFFF, want)
        << "view " << v;
  }
  // A record cleared leaves no binding once its row is painted again.
  game().Discard(3, 29).nUsed = 0;
  game().PaintDiscards(3);
  EXPECT_EQ(Bindings(MJ_AREA_DISCARD, 3, 29), 0);
  EXPECT_EQ(game().Discard(3, 29).nObject, 0);
}

}  // namespace
