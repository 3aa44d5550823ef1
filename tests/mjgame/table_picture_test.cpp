// The table as the game draws it with the generated pictures: the four hand rows (own face up with
// a drawn tile, two hidden, one revealed) with pungs from every side, a chow and the three kinds
// of kong, a dimmed and a wild-kind own tile, the wall; and the win burst with its sparks. Both
// are written as PNG pictures for people.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/resources/resource_manager.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"
#include "mjrules/table_helpers.h"
#include "mjrules/tiles.h"
#include "tests/engine/resources/picture_fixtures.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"
#include "tests/mjgame/tile_lists.h"

namespace {

using mjtest::Msg;

class PictureGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  MJTileRecord& OutTile(int v) { return m_outTile[v]; }
  const std::list<UINT>& Tracked() const { return m_trackedEntities; }
};

// Channel averages of a rectangle of the window's picture, over the places where the picture
// (an image record) is opaque at the same offset from (sx, 0).
struct Average {
  double r = 0, g = 0, b = 0;
  double Light() const { return r + g + b; }
};

Average AverageOver(const platform::Surface& screen, int left, int top, const ImageRecord& sheet, int sx,
                    int w, int h, bool fromSheet) {
  Average a;
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = restest::RecordPixel(sheet, sx + x, y);
      if (p >> 24 != 255) continue;
      const std::uint32_t c = fromSheet ? p : screen.Pixel(left + x, top + y);
      a.r += (c >> 16) & 0xFF;
      a.g += (c >> 8) & 0xFF;
      a.b += c & 0xFF;
      ++n;
    }
  if (n) a.r /= n, a.g /= n, a.b /= n;
  return a;
}

class TablePictureTest : public testing::Test {
 protected:
  void SetUp() override {
    t.host.chair = 0;  // views 0, 1, 2, 3 = chairs 1, 2, 3, 0
    t.host.gameData = &data;
    t.host.iniPath = t.dir.File("game.ini");
    data.start[11] = 0;   // the own chair deals
    data.start[34] = 4;   // the round's wild tile: 5 万 (codes 4, 13, 22, 31)
    data.start[35] = -1;  // no second wild tile
    data.start[29] = 1;   // another seat's concealed kong shows its top face up
    t.Start();
    game().SetSystemBarHeight(40);
    game().InitEntityTable();
    game().CreateTileControls();
  }
  void TearDown() override { t.viewHost.OnDestroy(); }
  PictureGame& game() { return t.game; }
  // Records 1.. of a row hold the codes as hand tiles (face 1 up, 2 standing backs); the rest of
  // the hand records are empty.
  void Deal(int p, const std::vector<int>& codes, int face) {
    for (int i = 1; i <= 13; ++i) {
      MJTileRecord& r = game().Hand(p, i);
      r.nUsed = i <= static_cast<int>(codes.size());
      r.nInHand = r.nUsed;
      r.nCode = r.nUsed ? codes[static_cast<std::size_t>(i - 1)] : 200;
      r.nFace = face;
    }
  }

  // Keeps the first n hand tiles of row p (record 0 among them only with the drawn tile).
  void KeepHandTiles(int p, int n, bool drawn) {
    int kept = 0;
    for (int i = 0; i <= 13; ++i) {
      MJTileRecord& r = game().Hand(p, i);
      if (!r.nUsed || !r.nInHand) continue;
      if ((i == 0 && !drawn) || kept == n) {
        r.nUsed = r.nInHand = 0;
        continue;
      }
      ++kept;
    }
  }

  KeptGameData data;
  mjtest::TableHarness<PictureGame> t;
};

TEST_F(TablePictureTest, TheComposedTableWithEveryKindOfRowAndMeld) {
  // The wall: indicator 4 万 face up at 100, three tiles gone from the tail, 56 from the front.
  data.start[32] = 0;
  data.start[33] = 100;
  data.start[36] = 3;
  data.start[37] = 3;
  data.start[38] = 56;
  game().CreateBankerIcon();
  game().LayoutAllAreas();
  game().LayoutSeatFrames();
  game().SetWallFromGameState();
  game().PaintWall();

  // Own row: a chow of 1-2-3 万 claimed from the left, a pung of 5 条 from across.
  Deal(3, {0, 1, 49, 58, 4, 13, 5, 6, 72, 81, 108, 112, 113}, 1);
  game().AddChowMeld(3, Msg(0, 1, 2, 0, 1).data());
  game().AddPungMeld(3, Msg(0, 2, 40, 49, 58).data());
  // The left seat (hidden): an exposed kong of 9 条 from the own seat, a concealed kong of 北.
  Deal(0, std::vector<int>(13, 200), 2);
  game().AddExposedKongMeld(0, Msg(1, 0, 44, 53, 62, 71, 30).data());
  game().AddConcealedKongMeld(0, Msg(1, 1, 111, 118, 125, 132, 31).data());
  // The seat across (hidden): pungs of 中 from the right seat and of 9 筒 from the left seat.
  Deal(1, std::vector<int>(13, 200), 2);
  game().AddPungMeld(1, Msg(2, 3, 112 + 7, 112 + 14, 112 + 21).data());
  game().AddPungMeld(1, Msg(2, 1, 80, 89, 98).data());
  // The right seat (revealed): a pung of 白 from the left seat grown to an added kong, a pung of
  // 7 万 from the own seat.
  Deal(2, {121, 128, 135, 24, 33, 37, 46, 55, 64, 73, 82, 91, 110}, 1);
  game().AddPungMeld(2, Msg(3, 1, 114, 121, 128).data());
  game().AddAddedKongMeld(2, Msg(3, 3, 135, -1, -1, -1, 27).data());
  game().AddPungMeld(2, Msg(3, 0, 15, 24, 33).data());

  // The seats that do not play now hold no drawn tile; each keeps seven hand tiles.
  for (int p = 0; p < 3; ++p) KeepHandTiles(p, 7, false);

  // The own hand as the round goes on: the drawn tile (5 万, the wild kind) apart, eight tiles
  // sorted, one of them dimmed.
  MJTileRecord* own = &game().Hand(3, 0);
  KeepHandTiles(3, 8, true);
  const int hand[8] = {22, 108, 113, 81, 72, 13, 6, 5};
  int next = 0;
  for (int i = 0; i <= 13 && next < 8; ++i)
    if (own[i].nUsed && own[i].nInHand) own[i].nCode = hand[next++];
  ASSERT_EQ(next, 8);
  ASSERT_TRUE(game().HasDrawnTile(3));
  game().SortHandTiles(own, 1, game().GetLastHandIndex(3));
  own[game().FindHandTile(3, 81)].nDimmed = 1;  // 1 筒 cannot be played now
  for (int p = 0; p < 4; ++p) game().ApplyHandData(p);

  const std::string path = t.SaveFrame("mjgame-composed-table");
  ASSERT_FALSE(path.empty());
  std::printf("composed table written to %s\n", path.c_str());
  const platform::Surface& picture = t.Picture();

  // Every shown record stands where the layout put it; check the own row against its sheet.
  const ImageRecord* sheet = ResourceManager::Instance().GetImage(game().GetImage(TIMG_LARGE));
  ASSERT_NE(sheet, nullptr);
  RECT area{};
  game().GetHandAreaRect(3, &area);
  auto at = [&](int i, bool fromSheet) {
    const MJTileRecord& r = own[i];
    return AverageOver(picture, area.left + r.nX, area.top + r.nY, *sheet,
                       game().TileImageIndex(r.nCode) * 54, 54, 77, fromSheet);
  };
  int plain = -1, dimmed = -1, wild = -1;
  for (int i = 0; i <= 7; ++i) {
    if (own[i].nDimmed)
      dimmed = i;
    else if (GetTileKind(own[i].nCode, QUBO_RULE_FLAGS) == GetTileKind(4, QUBO_RULE_FLAGS))
      wild = i;
    else if (plain < 0)
      plain = i;
  }
  ASSERT_GE(plain, 0);
  ASSERT_GE(dimmed, 0);
  ASSERT_GE(wild, 0);
  // A plain hand tile shows its column of the sheet as it is.
  const Average shown = at(plain, false), drawn = at(plain, true);
  EXPECT_NEAR(shown.r, drawn.r, 3.0);
  EXPECT_NEAR(shown.g, drawn.g, 3.0);
  EXPECT_NEAR(shown.b, drawn.b, 3.0);
  // The dimmed one is darker, the wild one redder than their columns.
  EXPECT_LT(at(dimmed, false).Light(), 0.8 * at(dimmed, true).Light());
  const Average wildShown = at(wild, false), wildDrawn = at(wild, true);
  EXPECT_GT(wildShown.r - (wildShown.g + wildShown.b) / 2,
            wildDrawn.r - (wildDrawn.g + wildDrawn.b) / 2 + 20);

  // Every meld record of every row has an entity on screen.
  for (int p = 0; p < 4; ++p)
    for (int i = 5; i < MJ_HAND_ROW_RECORDS; ++i) {
      const MJTileRecord& r = game().Hand(p, i);
      if (!r.nUsed || r.nInHand) continue;
      TileEntityBinding* b = game().GetBinding(r.nObject);
      ASSERT_NE(b, nullptr) << p << " " << i;
      EXPECT_EQ(b->entity->IsVisible(), 1) << p << " " << i;
    }
  // No key colour reaches the screen.
  int keyPixels = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) keyPixels += (picture.Pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
  EXPECT_EQ(keyPixels, 0);
}

// Every seat's enlarged last discard stands off the seat's wind disc, name label and two rows of
// discards, which stay whole on the picture while all four are shown, and in front of the seat's
// row: the side seats' level with their rows, the top and own seats' within their rows' length.
TEST_F(TablePictureTest, TheEnlargedLastDiscardsLeaveTheSeatsWindDiscsNamesAndDiscardsInSight) {
  data.start[11] = 0;
  game().LayoutAllAreas();
  game().LayoutSeatFrames();
  const char* names[4] = {"南家", "西家", "北家", "我"};
  for (int v = 0; v < 4; ++v) {
    t.host.seatNames[v] = names[v];
    game().ShowSeatNameLabel(v);
    game().OutTile(v).nFace = 1;  // the discards lie face up
    for (int i = 0; i < 20; ++i) game().AddDiscard(v, (i * 5 + v) % 27);
    game().PaintDiscards(v);
  }
  std::vector<RECT> kept;
  for (int v = 0; v < 4; ++v) {
    kept.push_back(game().GetWindDiscRect(v));
    RECT discards{};
    game().GetDiscardAreaRect(v, &discards);
    kept.push_back(discards);
    // The name label's canvas, turned along the side seats' edges.
    const Entity* label = game().GetSeatInfo(v)->label;
    ASSERT_NE(label, nullptr);
    const bool side = v == 0 || v == 2;
    const int lw = side ? label->GetHeight() : label->GetWidth(),
              lh = side ? label->GetWidth() : label->GetHeight();
    kept.push_back(
        RECT{label->GetX() - lw / 2, label->GetY() - lh / 2, label->GetX() + lw / 2, label->GetY() + lh / 2});
  }
  const auto keptPixels = [&] {
    game().Engine().GetScreen()->InvalidateAll();
    t.Run();
    std::vector<std::uint32_t> out;
    for (const RECT& r : kept)
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) out.push_back(t.Picture().Pixel(x, y));
    return out;
  };
  const std::vector<std::uint32_t> before = keptPixels();
  const platform::Surface bare(t.Picture());
  for (int v = 0; v < 4; ++v) {
    MJTileRecord& out = game().OutTile(v);
    out.nUsed = 1;
    out.nRow = v;
    out.nCode = 40;
    game().PaintOutTile(v);
  }
  const std::vector<std::uint32_t> after = keptPixels();
  EXPECT_FALSE(t.SaveFrame("mjgame-out-tiles-beside-wind-discs").empty());
  EXPECT_TRUE(after == before) << "a disc, a name label or a discard is covered";
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    RECT tile{}, row{};
    game().GetOutTileRect(v, &tile);
    game().GetHandAreaRect(v, &row);
    // Drawn in its place: most of the place shows the tile, not the table.
    int changed = 0;
    for (int y = tile.top; y < tile.bottom; ++y)
      for (int x = tile.left; x < tile.right; ++x) changed += t.Picture().Pixel(x, y) != bare.Pixel(x, y);
    EXPECT_GT(changed, (tile.right - tile.left) * (tile.bottom - tile.top) * 3 / 4);
    if (v == 0 || v == 2) {
      EXPECT_TRUE(v == 0 ? tile.left >= row.right : tile.right <= row.left);
      EXPECT_GE(tile.top, row.top);
      EXPECT_LE(tile.bottom, row.bottom);
    } else {
      EXPECT_TRUE(v == 1 ? tile.top >= row.bottom : tile.bottom <= row.top);
      EXPECT_GE(tile.left, row.left);
      EXPECT_LE(tile.right, row.right);
    }
    game().OutTile(v).nUsed = 0;
    game().PaintOutTile(v);
  }
}

TEST_F(TablePictureTest, TheWinBurstGrowsItsSparksRiseAndTheNextLayoutDeletesThemAll) {
  SeedRandom(2026);
  t.Run();  // the engine's clock has its first reading, which new Applies start from
  game().ShowScorePopup(0);
  const std::vector<UINT> tracked(game().Tracked().begin(), game().Tracked().end());
  ASSERT_EQ(tracked.size(), 51u);
  EngineCore& engine = game().Engine();
  Entity* burst = engine.FindEntity(tracked[0]);
  ASSERT_NE(burst, nullptr);
  const POINT label = game().GetSeatLabelPos(0);
  EXPECT_EQ(burst->GetX(), label.x);
  EXPECT_EQ(burst->GetY(), label.y);
  EXPECT_EQ(burst->GetZ(), 5000);
  EXPECT_EQ(burst->IsVisible(), 1);
  EXPECT_EQ(burst->GetWidth(), 27);  // half the own tile
  EXPECT_EQ(burst->GetHeight(), 38);
  EXPECT_EQ(ImageEntity::Info(burst)->sx, 46 * 54);
  EXPECT_EQ(ImageEntity::Info(burst)->resourceId, game().GetImage(TIMG_WIN));
  ASSERT_FALSE(t.host.sounds.empty());
  EXPECT_EQ(t.host.sounds.back(), (std::pair<int, int>{SND_WIN_BURST, 0x11}));

  // Fifty sparks on a grid of 10 x 5 places 100 and 20 apart, each within the particle
  // picture's size of its place, hidden until their delay has passed.
  std::set<int> columns, rows;
  std::vector<POINT> start;
  for (std::size_t k = 1; k < tracked.size(); ++k) {
    Entity* spark = engine.FindEntity(tracked[k]);
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->IsVisible(), 0);
    const int col = static_cast<int>(k - 1) % 10, row = static_cast<int>(k - 1) / 10;
    const int x0 = 1024 / 2 - 500 + 100 * col, y0 = label.y - 50 + 20 * row;
    EXPECT_GE(spark->GetX(), x0);
    EXPECT_LE(spark->GetX(), x0 + 80);
    EXPECT_GE(spark->GetY(), y0);
    EXPECT_LE(spark->GetY(), y0 + 20);
    start.push_back(POINT{spark->GetX(), spark->GetY()});
  }
  t.Run(1200);
  EXPECT_EQ(burst->GetWidth(), 108);  // twice the own tile
  EXPECT_EQ(burst->GetHeight(), 154);
  int visible = 0, risen = 0;
  for (std::size_t k = 1; k < tracked.size(); ++k) {
    Entity* spark = engine.FindEntity(tracked[k]);
    ASSERT_NE(spark, nullptr) << k;
    visible += spark->IsVisible();
    risen += spark->GetY() < start[k - 1].y && spark->GetX() == start[k - 1].x;
  }
  EXPECT_EQ(visible, 50);
  EXPECT_EQ(risen, 50);
  EXPECT_FALSE(t.SaveFrame("mjgame-win-burst").empty());

  // The next layout of the areas deletes the burst and every spark.
  game().LayoutAllAreas();
  for (UINT id : tracked) EXPECT_EQ(engine.FindEntity(id), nullptr) << id;
  EXPECT_TRUE(game().Tracked().empty());
}

TEST_F(TablePictureTest, SparksGoAtTheEndOfTheirLife) {
  t.Run();
  game().ShowScorePopup(2);
  const std::vector<UINT> tracked(game().Tracked().begin(), game().Tracked().end());
  ASSERT_EQ(tracked.size(), 51u);
  t.Run(5400);
  EngineCore& engine = game().Engine();
  EXPECT_NE(engine.FindEntity(tracked[0]), nullptr);  // the burst stays until the next layout
  for (std::size_t k = 1; k < tracked.size(); ++k) EXPECT_EQ(engine.FindEntity(tracked[k]), nullptr) << k;
  game().ShowScorePopup(7);  // no such seat: nothing
  EXPECT_EQ(game().Tracked().size(), 51u);
}

}  // namespace
