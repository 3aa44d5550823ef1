#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "engine/scene/canvas_entity.h"
#include "engine/scene/picture_entity.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

class WallGame : public CQuboGame {
 public:
  MJTileRecord& Wall(int i) { return m_wall[i]; }
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  Entity*& WildCaption() { return m_wildCaption; }
  Entity*& WildTileCanvas() { return m_wildTileCanvas; }
  int tileCount = 136;
  int GetTileCount() const override { return tileCount; }
};

class WallTest : public testing::Test {
 protected:
  void SetUp() override {
    table.Start();
    table.host.gameData = &data;
    data.start[36] = -1;  // no wild indicator unless a test sets one
  }
  void TearDown() override { table.viewHost.OnDestroy(); }

  // The wall indices cleared by the game state, after a fresh layout with every tile present.
  std::set<int> Cleared() {
    game.LayoutWall();
    game.SetWallUsed(1);
    game.SetWallFromGameState();
    std::set<int> out;
    for (int i = 0; i < MJ_WALL_RECORDS; ++i)
      if (i < game.tileCount && !game.Wall(i).nUsed) out.insert(i);
    return out;
  }

  KeptGameData data;
  mjtest::TableHarness<WallGame> table;
  WallGame& game = table.game;
};

TEST_F(WallTest, StacksPerSideByTileAndSeatCount) {
  struct Case {
    int tiles, seats;
    int stacks[4];
  };
  const Case cases[] = {{136, 4, {17, 17, 17, 17}}, {152, 4, {19, 19, 19, 19}}, {138, 4, {18, 17, 17, 17}},
                        {140, 4, {18, 17, 18, 17}}, {142, 4, {18, 18, 18, 17}}, {136, 3, {23, 22, 0, 23}},
                        {132, 3, {22, 22, 0, 22}},  {134, 3, {23, 22, 0, 22}},  {137, 4, {-7, -7, -7, -7}},
                        {136, 5, {-7, -7, -7, -7}}};
  for (const Case& c : cases) {
    game.tileCount = c.tiles;
    game.SetSeatCount(c.seats);
    int out[4] = {-7, -7, -7, -7};
    game.GetStacksPerSide(out);
    EXPECT_TRUE(std::equal(out, out + 4, c.stacks))
        << c.tiles << " " << c.seats << ": " << out[0] << " " << out[1] << " " << out[2] << " " << out[3];
  }
}

TEST_F(WallTest, EachViewHoldsItsSideOfTheWall) {
  // {own chair, view, first record, last record}
  const int cases[][4] = {{0, 0, 0, 33},   {0, 1, 34, 67}, {0, 2, 68, 101}, {0, 3, 102, 135},
                          {2, 0, 68, 101}, {2, 3, 34, 67}, {1, 3, 0, 33}};
  for (const auto& c : cases) {
    table.host.chair = c[0];
    game.LayoutWall();
    EXPECT_EQ(game.GetWallSideStart(c[1]), c[2]);
    for (int i = c[2]; i <= c[3]; ++i) ASSERT_EQ(game.Wall(i).nRow, c[1]) << c[0] << " " << i;
  }
  table.host.chair = 0;
  game.LayoutWall();
  // View 2 runs top to bottom: stack 0 at nY 0 and 10, stack 16 at 208 and 218.
  EXPECT_EQ(game.Wall(68).nY, 0);
  EXPECT_EQ(game.Wall(69).nY, 10);
  EXPECT_EQ(game.Wall(68 + 32).nY, 208);
  EXPECT_EQ(game.Wall(68 + 33).nY, 218);
  EXPECT_EQ(game.Wall(68).nZ, 68 + 1400);
  // View 0 runs bottom to top, the lower tile 9 below the upper.
  EXPECT_EQ(game.Wall(0).nY, 241 - 13 - 20);
  for (int j = 0; j < 17; ++j) EXPECT_EQ(game.Wall(2 * j + 1).nY, game.Wall(2 * j).nY + 9);
  EXPECT_EQ(game.Wall(1).nZ, 1200);      // u is the upper record of the stack
  EXPECT_EQ(game.Wall(2).nZ, 1400 - 2);  // upper tiles higher up the side lie under the lower ones
  EXPECT_EQ(game.Wall(3).nZ, 1200 - 2);
  // View 3 runs right to left.
  EXPECT_EQ(game.Wall(102).nX, 289 - 17);
  EXPECT_EQ(game.Wall(103).nY, 10);
  // Nothing is in the wall until the round marks it.
  EXPECT_EQ(game.Wall(5).nUsed, 0);
  RECT tile{};
  game.GetWallTileRect(68, &tile);
  EXPECT_EQ(tile.left, 618);
  EXPECT_EQ(tile.right - tile.left, 22);
  EXPECT_EQ(tile.bottom - tile.top, 13);
  game.GetWallTileRect(34, &tile);
  EXPECT_EQ(tile.right - tile.left, 17);
  EXPECT_EQ(tile.bottom - tile.top, 26);
}

TEST_F(WallTest, TailAndFrontWalks) {
  struct Case {
    const char* name;
    int start, indicator, tail, front;
    std::set<int> cleared;
  };
  const Case cases[] = {
      {"the last stacks, top first", 0, 60, 3, 0, {134, 135, 132}},
      {"the indicator is stepped over", 10, 8, 2, 10, {9}},
      {"a count the walk jumps over", 10, 8, 1, 10, {9}},
      {"front from the start", 5, 60, 0, 8, {5, 6, 7}},
      {"front wrapping", 134, 60, 0, 2, {134, 135, 0, 1}},
      {"front equal to the start", 20, 60, 0, 20, {}},
      {"a start past the wall", 136 + 5, 60, 0, 8, {5, 6, 7}},
      {"the largest start", INT_MAX, 60, 0, 129, {127, 128}},  // INT_MAX is 127 past a multiple of 136
      {"the smallest start", INT_MIN, 60, 0, 10, {8, 9}},      // INT_MIN is 8 short of one
  };
  for (const Case& c : cases) {
    data.start[32] = c.start;
    data.start[33] = c.indicator;
    data.start[36] = 40;
    data.start[37] = c.tail;
    data.start[38] = c.front;
    EXPECT_EQ(Cleared(), c.cleared) << c.name;
    EXPECT_EQ(game.Wall(c.indicator).nFace, 1) << c.name;
    EXPECT_EQ(game.Wall(c.indicator).nCode, 40) << c.name;
  }
  // A front index outside the wall clears every tile, and no more.
  data.start[32] = 0;
  data.start[37] = 0;
  data.start[38] = 500;
  EXPECT_EQ(Cleared().size(), 136u);
  EXPECT_EQ(game.Wall(136).nUsed, 0);
  EXPECT_EQ(game.Wall(137).nUsed, 0);
}

TEST_F(WallTest, AnIndicatorOutsideTheWallAndAnUnreachableTailWriteNothingOutside) {
  game.Hand(0, 0).nCode = 77;
  data.start[32] = 10;
  data.start[33] = 500;
  data.start[36] = 40;
  data.start[37] = 100000;  // far more than the wall: the walk stops after T steps
  data.start[38] = 10;
  const std::set<int> cleared = Cleared();
  EXPECT_EQ(cleared.size(), 136u);
  for (int i = 136; i < MJ_WALL_RECORDS; ++i) {
    ASSERT_EQ(game.Wall(i).nUsed, 0);
    ASSERT_EQ(game.Wall(i).nCode, 0);
  }
  EXPECT_EQ(game.Hand(0, 0).nCode, 77);
  EXPECT_TRUE(table.Logged("wall: the wild indicator index lies outside the wall; ignored"));
}

TEST_F(WallTest, TheIndicatorIndexRunsFromTheWallsFirstToItsLastTile) {
  data.start[32] = 10;
  data.start[36] = 40;
  data.start[38] = 10;
  for (const int index : {0, 135, 136, -1}) {
    SCOPED_TRACE(index);
    for (int i = 0; i < MJ_WALL_RECORDS; ++i) game.Wall(i).nFace = 0;
    data.start[33] = index;
    Cleared();
    if (index >= 0 && index < 136) {
      EXPECT_EQ(game.Wall(index).nFace, 1);
      EXPECT_EQ(game.Wall(index).nCode, 40);
    }
    for (int i = 136; i < MJ_WALL_RECORDS; ++i) ASSERT_EQ(game.Wall(i).nFace, 0) << i;
  }
  EXPECT_TRUE(table.Logged("wall: the wild indicator index lies outside the wall; ignored"));
}

// The wall pictures: backs are green with a dark edge, faces ivory with a coloured band per column.
platform::Surface WallStrip(int w, int h, bool faces) {
  const int columns = faces ? 47 : 1;
  platform::Surface s(w * columns, h);
  for (int c = 0; c < columns; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint32_t p = faces ? 0xFFF8F1DCu : 0xFF1B7A3Du;
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
          p = 0xFF0B3D1Eu;
        else if (faces && y > h / 3 && y < 2 * h / 3 && x > 3 && x < w - 4)
          p = 0xFF000000u | ((40 + c * 5) & 0xFF) << 16 | 0x30 << 8 | ((200 - c * 3) & 0xFF);
        s.SetPixel(c * w + x, y, p);
      }
  return s;
}

void Outline(platform::Surface& s, const RECT& r, std::uint32_t colour) {
  for (int x = r.left; x < r.right; ++x) {
    s.SetPixel(x, r.top, colour);
    s.SetPixel(x, r.bottom - 1, colour);
  }
  for (int y = r.top; y < r.bottom; ++y) {
    s.SetPixel(r.left, y, colour);
    s.SetPixel(r.right - 1, y, colour);
  }
}

TEST_F(WallTest, PictureOfTheLaidOutWallWithTheIndicatorAndTheAreas) {
  ASSERT_NE(mjtest::RegisterTestPicture("牌墙背面0", WallStrip(22, 23, false), table.dir), 0u);
  ASSERT_NE(mjtest::RegisterTestPicture("牌墙背面1", WallStrip(17, 26, false), table.dir), 0u);
  ASSERT_NE(mjtest::RegisterTestPicture("牌墙正面0", WallStrip(22, 23, true), table.dir), 0u);
  ASSERT_NE(mjtest::RegisterTestPicture("牌墙正面1", WallStrip(17, 26, true), table.dir), 0u);
  game.SetSystemBarHeight(40);
  game.InitEntityTable();
  game.CreateTileControls();
  // Indicator at 60 (view 1, face up), three tail tiles gone, the front drawn up to 6.
  data.start[32] = 0;
  data.start[33] = 60;
  data.start[36] = 40;
  data.start[37] = 3;
  data.start[38] = 6;
  game.LayoutAllAreas();
  game.SetWallFromGameState();
  game.PaintWall();
  table.game.Engine().GetScreen()->InvalidateAll();
  table.Run();
  platform::Surface picture = table.Picture();

  // The indicator shows its column of the face strip; cleared places show the table.
  RECT tile{};
  game.GetWallTileRect(60, &tile);
  const int column = game.TileImageIndex(40);
  EXPECT_EQ(picture.Pixel(tile.left + 1 + 8, tile.top + 1 + 13),
            0xFF000000u | ((40 + column * 5) & 0xFF) << 16 | 0x30 << 8 | ((200 - column * 3) & 0xFF));
  for (int i : {0, 1, 2, 3, 4, 5, 132, 134, 135}) {
    game.GetWallTileRect(i, &tile);
    EXPECT_EQ(game.Wall(i).nUsed, 0) << i;
  }
  game.GetWallTileRect(134, &tile);  // an upper tile of view 3: the table cloth shows at its top row
  EXPECT_NE(picture.Pixel(tile.left + 8, tile.top + 3), 0xFF1B7A3Du);
  game.GetWallTileRect(130, &tile);
  EXPECT_EQ(picture.Pixel(tile.left + 8, tile.top + 3), 0xFF1B7A3Du);

  // For people: every area outlined, a colour per kind.
  for (int v = 0; v < 4; ++v) {
    RECT r{};
    game.GetHandAreaRect(v, &r);
    Outline(picture, r, 0xFFFFFFFF);
    game.GetWallSideRect(v, &r);
    Outline(picture, r, 0xFFFFD600);
    game.GetDiscardAreaRect(v, &r);
    Outline(picture, r, 0xFF00B0FF);
    game.GetFlowerAreaRect(v, &r);
    Outline(picture, r, 0xFFFF4081);
    game.GetOutTileRect(v, &r);
    Outline(picture, r, 0xFFB388FF);
  }
  RECT r{};
  game.GetInfoPanelRect(&r);
  Outline(picture, r, 0xFF76FF03);
  game.GetClockFaceRect(&r);
  Outline(picture, r, 0xFFFF6D00);
  EXPECT_FALSE(mjtest::SaveTestPicture(picture, "mjgame-wall-and-areas").empty());
}

}  // namespace
