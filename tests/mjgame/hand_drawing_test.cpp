#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

class DrawGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  void PointClockAt(int view) { m_clock.words[4] = 2 * view; }
};

// A sheet of 47 frames of w x h, each a colour of its own.
platform::Surface Sheet(int w, int h, int frames, std::uint32_t base) {
  platform::Surface s(w * frames, h);
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s.SetPixel(f * w + x, y, base + static_cast<std::uint32_t>(f) * 0x050301u);
  return s;
}

class HandDrawingTest : public testing::Test {
 protected:
  void SetUp() override {
    table.Start();
    table.host.gameData = &data;
    data.start[34] = data.start[35] = -1;
    const struct {
      const char* name;
      int w, h, frames;
    } sheets[] = {{"正面大图", 54, 77, 47},  {"正面中图0", 33, 32, 47}, {"正面中图1", 26, 36, 47},
                  {"正面中图2", 33, 32, 47}, {"正面中图3", 26, 36, 47}, {"背面0", 33, 32, 1},
                  {"背面1", 26, 36, 1},      {"侧面0", 19, 49, 1},      {"侧面1", 26, 37, 1},
                  {"侧面2", 19, 49, 1}};
    std::uint32_t base = 0xFF203040;
    for (const auto& sh : sheets) {
      ids[sh.name] = mjtest::RegisterTestPicture(sh.name, Sheet(sh.w, sh.h, sh.frames, base), table.dir);
      base += 0x101010;
    }
    game.InitEntityTable();
    game.CreateTileControls();
    game.ResetHandRows();
  }
  void TearDown() override { table.viewHost.OnDestroy(); }
  Entity* EntityOf(int p, int i) {
    TileEntityBinding* b = game.GetBinding(game.Hand(p, i).nObject);
    return b ? b->entity : nullptr;
  }
  UINT PictureOf(int p, int i) { return ImageEntity::Info(EntityOf(p, i))->resourceId; }

  std::map<std::string, UINT> ids;
  KeptGameData data;
  mjtest::TableHarness<DrawGame> table;
  DrawGame& game = table.game;
};

TEST_F(HandDrawingTest, HiddenHandsShowStandingBacks) {
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < 14; ++i) game.Hand(p, i).nUsed = 1;
    game.ApplyHandData(p);
    for (int i = 0; i < 14; ++i) {
      ASSERT_NE(EntityOf(p, i), nullptr) << p << " " << i;
      EXPECT_EQ(PictureOf(p, i), ids[std::string("侧面") + std::to_string(p)]);
    }
  }
  Entity* e = EntityOf(1, 3);
  EXPECT_EQ(e->GetWidth(), 26);
  EXPECT_EQ(e->GetHeight(), 37);
  EXPECT_EQ(EntityOf(0, 2)->GetWidth(), 19);
  EXPECT_EQ(EntityOf(0, 2)->GetHeight(), 49);
}

TEST_F(HandDrawingTest, AFaceDownHandTileStopsTheRowBeforeItIsBound) {
  for (int i = 1; i < 14; ++i) game.Hand(1, i).nUsed = 1;
  game.Hand(1, 4).nFace = 0;
  game.ApplyHandData(1);
  EXPECT_TRUE(table.Logged("错误的游戏数据，1号位手上的麻将nFace不能为0"));
  EXPECT_NE(game.Hand(1, 3).nObject, 0);
  for (int i = 4; i < 14; ++i) EXPECT_EQ(game.Hand(1, i).nObject, 0) << i;
  int bound = 0;
  for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) bound += game.GetBinding(i)->kind != 0;
  EXPECT_EQ(bound, 3);
  game.Hand(2, 1).nUsed = 1;
  game.Hand(2, 1).nFace = 3;
  game.ApplyHandData(2);
  EXPECT_TRUE(table.Logged("错误的游戏数据，2号位手上的麻将nFace不能为0"));
}

TEST_F(HandDrawingTest, ALookerOnSeesBacksAndGetsOnlyLookingControls) {
  table.host.lookOn = TRUE;
  game.PointClockAt(3);
  for (int i = 1; i < 14; ++i) game.Hand(3, i).nUsed = 1;  // codes 200
  game.ApplyHandData(3);
  Entity* e = EntityOf(3, 5);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(PictureOf(3, 5), ids["正面大图"]);
  EXPECT_EQ(ImageEntity::Info(e)->sx, 46 * 54);
  ControlRecord* control = game.GetTileControl(game.GetBinding(game.Hand(3, 5).nObject)->control);
  ASSERT_NE(control, nullptr);
  ASSERT_NE(control->GetEventSlot(2), nullptr);
  EXPECT_EQ(control->GetEventSlot(2)->command, 210009);
  EXPECT_EQ(control->GetEventSlot(6), nullptr);
  EXPECT_EQ(control->GetEventSlot(8), nullptr);
}

TEST_F(HandDrawingTest, ChangingOneRecordRebindsOneEntryAndTintsAreApplied) {
  const int codes[] = {0, 9, 18, 27, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  for (int i = 1; i < 14; ++i) {
    game.Hand(3, i).nUsed = 1;
    game.Hand(3, i).nCode = codes[i - 1];
  }
  game.ApplyHandData(3);
  int before[14];
  for (int i = 0; i < 14; ++i) before[i] = game.Hand(3, i).nObject;
  game.Hand(3, 6).nCode = 51;
  game.ApplyHandData(3);
  for (int i = 0; i < 14; ++i) {
    if (i == 6) continue;
    EXPECT_EQ(game.Hand(3, i).nObject, before[i]) << i;
  }
  EXPECT_NE(game.Hand(3, 6).nObject, 0);
  int bound = 0;
  for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) bound += game.GetBinding(i)->kind != 0;
  EXPECT_EQ(bound, 13);
  EXPECT_EQ(ImageEntity::Info(EntityOf(3, 6))->sx, game.TileImageIndex(51) * 54);

  // A dimmed tile is darker; a tile of the wild kind redder, the wild tint last.
  data.start[34] = 4;  // the round's wild tile: rank 5 of suit 0
  game.Hand(3, 2).nDimmed = 1;
  game.Hand(3, 3).nCode = 13;  // rank 5 of suit 0: the wild kind
  game.Hand(3, 3).nDimmed = 1;
  game.ApplyHandData(3);
  EXPECT_EQ(ImageEntity::Info(EntityOf(3, 2))->matte, 0u);
  EXPECT_DOUBLE_EQ(EntityOf(3, 2)->GetBlend(), 0.6);
  EXPECT_EQ(ImageEntity::Info(EntityOf(3, 3))->matte, 0x120AF5u);
  EXPECT_DOUBLE_EQ(EntityOf(3, 3)->GetBlend(), 0.7);
  EXPECT_DOUBLE_EQ(EntityOf(3, 4)->GetBlend(), 1.0);
}

}  // namespace

namespace {

// The sheet, frame and place of one record by row, kind, face and orientation: hand tiles of the
// other rows face up in the row's own orientation, meld tiles face up by their nDir, face-down
// meld tiles on the row's back (only in the row's own orientation), the own hand on the own tile
// sheet whatever its face. The entity's centre is the record's place plus half the frame, its z
// the record's, its area kind 2 or 3; only the own row dims.
TEST_F(HandDrawingTest, EachRecordGetsTheSheetOfItsRowKindFaceAndOrientation) {
  const int code = 5;
  const int column = game.TileImageIndex(code);
  struct Case {
    int p, inHand, face, dir;
    const char* sheet;  // nullptr: the record gets no frame
    int w, h;
    bool indexed;  // the frame's column is the tile's
  };
  const Case cases[] = {
      {0, 1, 1, 2, "正面中图2", 33, 32, true}, {1, 1, 1, 3, "正面中图3", 26, 36, true},
      {2, 1, 1, 0, "正面中图0", 33, 32, true}, {3, 1, 0, 1, "正面大图", 54, 77, true},
      {0, 0, 1, 1, "正面中图1", 26, 36, true}, {0, 0, 1, 2, "正面中图2", 33, 32, true},
      {1, 0, 1, 0, "正面中图0", 33, 32, true}, {2, 0, 1, 3, "正面中图3", 26, 36, true},
      {3, 0, 1, 2, "正面中图2", 33, 32, true}, {0, 0, 0, 2, "背面0", 33, 32, false},
      {1, 0, 0, 3, "背面1", 26, 36, false},    {2, 0, 0, 0, "背面0", 33, 32, false},
      {3, 0, 0, 1, "背面1", 26, 36, false},    {3, 0, 0, 2, "背面1", 26, 36, false},
      {0, 0, 0, 1, nullptr, 0, 0, false},      {1, 0, 1, 1, nullptr, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.p << " in hand " << c.inHand << " face " << c.face
                                    << " dir " << c.dir);
    game.ResetHandRows();
    for (int i = 0; i < 18; ++i) game.Hand(c.p, i).nUsed = 0;
    const int i = c.inHand ? 4 : 16;
    MJTileRecord& r = game.Hand(c.p, i);
    r.nUsed = 1;
    r.nInHand = c.inHand;
    r.nFace = c.face;
    r.nDir = c.dir;
    r.nCode = code;
    r.nX = 7;
    r.nY = 9;
    r.nZ = 2345;
    r.nDimmed = c.p == 3 ? 0 : 1;  // dimming is the own row's only
    game.ApplyHandData(c.p);
    if (!c.sheet) {
      EXPECT_EQ(r.nObject, 0);
      continue;
    }
    Entity* e = EntityOf(c.p, i);
    ASSERT_NE(e, nullptr);
    const ImageInfo* info = ImageEntity::Info(e);
    EXPECT_EQ(info->resourceId, ids[c.sheet]);
    EXPECT_EQ(info->sx, c.indexed ? column * c.w : 0);
    EXPECT_EQ(e->GetWidth(), c.w);
    EXPECT_EQ(e->GetHeight(), c.h);
    RECT area{};
    game.GetHandAreaRect(c.p, &area);
    EXPECT_EQ(e->GetX(), area.left + 7 + c.w / 2);
    EXPECT_EQ(e->GetY(), area.top + 9 + c.h / 2);
    EXPECT_EQ(e->GetZ(), 2345);
    EXPECT_DOUBLE_EQ(e->GetBlend(), 1.0);
    EXPECT_EQ(game.GetBinding(r.nObject)->kind, c.inHand ? 2 : 3);
  }
}

}  // namespace
