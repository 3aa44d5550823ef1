// Pictures of the own row with a kong choice marked and of the round end with every hand laid
// down, drawn by the engine with the generated art and saved as PNG for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/controls/game_controls.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"
#include "tests/mjgame/tile_lists.h"

namespace {

using mjtest::CodeList;
using mjtest::Msg;

// The variant with its records and tile entries reachable.
class PictureGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  TileEntityBinding& Binding(int i) { return m_tileBinding[i]; }
};

// A table entered on the harness with the generated pictures: its whole scene built, no round yet.
class HandPictures : public testing::Test {
 protected:
  void SetUp() override {
    InstallGameControls();
    t.host.gameData = &data;
    t.host.iniPath = t.dir.File("game.ini");
    data.start[34] = data.start[35] = data.start[36] = -1;
    t.Start();
  }
  void TearDown() override { t.viewHost.OnDestroy(); }
  Entity* EntityOf(int p, int i) {
    const int entry = game.Hand(p, i).nObject;
    return entry ? game.Binding(entry).entity : nullptr;
  }
  // The picture under a record's entity, and the sum of its channels.
  std::vector<std::uint32_t> PixelsOf(int p, int i) {
    Entity* e = EntityOf(p, i);
    std::vector<std::uint32_t> out;
    if (!e) return out;
    const platform::Surface& picture = t.Picture();
    const int left = e->GetX() - e->GetWidth() / 2, top = e->GetY() - e->GetHeight() / 2;
    for (int y = top; y < top + e->GetHeight(); ++y)
      for (int x = left; x < left + e->GetWidth(); ++x) out.push_back(picture.Pixel(x, y));
    return out;
  }
  static long Brightness(const std::vector<std::uint32_t>& pixels) {
    long sum = 0;
    for (std::uint32_t p : pixels) sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    return sum;
  }
  int IndexOf(int p, int code) {
    for (int i = 0; i < 18; ++i)
      if (game.Hand(p, i).nUsed && game.Hand(p, i).nCode == code) return i;
    return -1;
  }

  KeptGameData data;
  mjtest::TableHarness<PictureGame> t;
  PictureGame& game = t.game;
};

TEST_F(HandPictures, AKongChoiceThenEveryHandLaidDown) {
  // A round in play: the wall with some tiles drawn, the others' hidden hands, the own hand.
  game.ShowControl(game.GetStartButton(), 0);
  data.start[10] = 10;  // points per fan
  data.start[11] = 0;   // the own chair deals
  data.start[32] = 0;
  data.start[33] = 60;
  data.start[37] = 3;
  data.start[38] = 56;
  game.LayoutAllAreas();
  game.LayoutSeatFrames();
  game.SetWallFromGameState();
  game.PaintWall();
  game.DrawInfoPanel();
  for (int p = 0; p < 3; ++p)
    for (int i = 1; i < 14; ++i) game.Hand(p, i).nUsed = 1;
  const std::vector<int> own = CodeList({5, 14, 23, 32, 41, 50, 59, 0, 1, 76, 77, 108, 124});
  game.SetSeatHand(3, own.data());
  // The own seat (chair 0) pungs 68 from chair 1 with 50 and 59: 41 may now be added to it, and
  // 5, 14, 23, 32 make a concealed kong.
  game.AddPungMeld(3, Msg(0, 1, 68, 50, 59).data());
  // The top seat (chair 2) pungs 100 from chair 3 and lays a concealed kong of 112.
  game.AddPungMeld(1, Msg(2, 3, 100, 91, 82).data());
  game.AddConcealedKongMeld(1, Msg(2, 2, 112, 119, 126, 133).data());
  game.Hand(1, 0).nUsed = 0;                            // and has discarded since
  game.Hand(2, 0).nUsed = game.Hand(2, 0).nInHand = 1;  // the right seat has drawn
  game.Hand(2, 0).nFace = 2;
  game.MarkValidTiles();
  for (int p = 0; p < 4; ++p) game.ApplyHandData(p);
  std::string path = t.SaveFrame("mjgame-hand-marks");
  ASSERT_FALSE(path.empty());
  std::printf("hand marks written to %s\n", path.c_str());

  // The candidates stand as they are, every other own tile darker than its undimmed copy.
  const int candidate = IndexOf(3, 41), dimmed = IndexOf(3, 124);
  ASSERT_GE(candidate, 0);
  ASSERT_GE(dimmed, 0);
  for (int code : {5, 14, 23, 32, 41}) EXPECT_EQ(game.Hand(3, IndexOf(3, code)).nDimmed, 0) << code;
  for (int code : {0, 1, 76, 77, 108, 124}) EXPECT_EQ(game.Hand(3, IndexOf(3, code)).nDimmed, 1) << code;
  const std::vector<std::uint32_t> candidateMarked = PixelsOf(3, candidate),
                                   dimmedMarked = PixelsOf(3, dimmed);
  game.ClearHandMarks();
  game.ApplyHandData(3);
  t.Run();
  const std::vector<std::uint32_t> candidatePlain = PixelsOf(3, candidate), dimmedPlain = PixelsOf(3, dimmed);
  ASSERT_FALSE(dimmedPlain.empty());
  EXPECT_EQ(candidateMarked, candidatePlain);
  EXPECT_LT(Brightness(dimmedMarked), Brightness(dimmedPlain) * 9 / 10);

  // The round end: chair 3 (the right seat) wins on its drawn tile 35, kept apart; every other
  // seat's hand is laid down from its list, the own seat's with the tile it holds to discard.
  data.end[0] = 0x2000000;  // the winning tile is not in the hand's place
  const int winTile = 35;
  std::vector<int> right = CodeList({2, 11, 20, 37, 46, 55, 60, 69, 78, 87, 96, 105, 130, winTile});
  CMJTableGame::RemoveCodeFromList(right.data(), winTile);
  const std::vector<int> left = CodeList({3, 4, 7, 42, 43, 44, 80, 81, 89, 109, 116, 123, 131});
  const std::vector<int> top = CodeList({6, 15, 24, 33, 45, 54, 63});
  std::vector<int> ownLeft;
  for (int i = 0; i < 14; ++i)
    if (game.Hand(3, i).nUsed && game.Hand(3, i).nInHand) ownLeft.push_back(game.Hand(3, i).nCode);
  const std::vector<int> ownList = CodeList(ownLeft);
  game.ShowAllOperationButtons(0);
  game.SetHandWithDrawnTile(2, right.data());
  game.SetDrawnTile(2, winTile);
  game.SetHandWithDrawnTile(0, left.data());
  game.SetHandWithDrawnTile(1, top.data());
  ASSERT_TRUE(game.HasDrawnTile(3));
  game.SetHandTiles(3, ownList.data());
  for (int p = 0; p < 4; ++p) game.ApplyHandData(p);
  path = t.SaveFrame("mjgame-hands-laid-down");
  ASSERT_FALSE(path.empty());
  std::printf("hands laid down written to %s\n", path.c_str());

  // Every tile of every row is shown face up, the concealed kong too.
  const UINT backs[2] = {ResourceManager::Instance().FindImageId("背面0"),
                         ResourceManager::Instance().FindImageId("背面1")};
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 18; ++i) {
      const MJTileRecord& r = game.Hand(p, i);
      if (!r.nUsed) continue;
      SCOPED_TRACE(testing::Message() << "row " << p << " record " << i);
      EXPECT_EQ(r.nFace, 1);
      EXPECT_EQ(r.nInHand, 0);
      Entity* e = EntityOf(p, i);
      ASSERT_NE(e, nullptr);
      EXPECT_TRUE(e->IsVisible());
      const UINT picture = ImageEntity::Info(e)->resourceId;
      EXPECT_NE(picture, backs[0]);
      EXPECT_NE(picture, backs[1]);
    }
  // The winner's tile lies apart from the hand: a gap of more than half a tile before record 1.
  EXPECT_EQ(game.Hand(2, 0).nCode, winTile);
  EXPECT_GT(game.Hand(2, 1).nY - (game.Hand(2, 0).nY + 21), 10);
}

}  // namespace
