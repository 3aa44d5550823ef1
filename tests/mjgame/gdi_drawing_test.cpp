// The general table drawn with GDI from the default skin's pictures into 796 x 632 memory DCs:
// the whole table, three players, the clock and the stake text, the region repaints through a
// window standing in for the GDI view, the dice and a skin without the winning sign. Every
// picture is saved as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mjgame/mj_table_game.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/skin/skin.h"
#include "platform/window/framework.h"
#include "tests/mjgame/gdi_game.h"
#include "tests/mjgame/tile_lists.h"
#include "tests/support/generated_skins.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace {

using mjtest::GdiGame;

constexpr int kW = 796, kH = 632;
constexpr std::uint32_t kBluePixel = 0xFF0000FF, kGreenPixel = 0xFF00FF00;

// A memory DC over a 796 x 632 picture, filled with the host's background.
class Canvas {
 public:
  explicit Canvas(COLORREF background) {
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateCompatibleBitmap(m_dc, kW, kH);
    m_old = SelectObject(m_dc, m_bitmap);
    RECT all{0, 0, kW, kH};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(m_dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  HDC dc() const { return m_dc; }
  const platform::Surface& surface() const { return *platform::GetDCSurface(m_dc); }
  std::uint32_t At(int x, int y) const { return surface().Pixel(x, y); }
  void Save(const std::string& name) const {
    EXPECT_TRUE(platform::SaveSurfacePng(surface(), testsupport::TestOutputFile(name)));
  }

 private:
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
};

// The pixel of a skin picture.
std::uint32_t PicturePixel(const GdiGame& game, int slot, int x, int y) {
  HBITMAP picture = game.GetGdiPicture(slot);
  return picture ? picture->surface.Pixel(x, y) : 0;
}

// Whether the canvas shows the picture's frame (frame x0) at `at` on every pixel the picture does
// not key (at least `minimum` of them compared).
::testing::AssertionResult ShowsFrame(const Canvas& c, const GdiGame& game, int slot, int x0, SIZE size,
                                      POINT at, std::uint32_t key, int minimum = 50) {
  int compared = 0;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      const std::uint32_t want = PicturePixel(game, slot, x0 + x, y);
      if (want == key) continue;
      ++compared;
      if (c.At(at.x + x, at.y + y) != want)
        return ::testing::AssertionFailure() << GdiPictureName(slot) << " differs at " << x << "," << y;
    }
  if (compared < minimum) return ::testing::AssertionFailure() << "only " << compared << " pixels compared";
  return ::testing::AssertionSuccess();
}

class GdiDrawingTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testsupport::LinkDefaultSkin(dir.File("skins/skin1"), &error)) << error;
    ASSERT_TRUE(SkinLoad(dir.File("skins/skin1/skin.ini").c_str(), 1));
    game.LoadTableResources();
    for (int code = 0; code < 152; ++code) codeOfColumn.emplace(game.TileImageIndex(code), code);
    data().start[14] = 1;  // a round in play
    data().start[10] = 10;
    setup.host.chairNames[0] = "Lan";
  }
  void TearDown() override { SkinUnload(); }
  KeptGameData& data() { return setup.data; }
  int Code(int column) { return codeOfColumn.at(column); }

  // The table of the whole-table test: every area in use.
  void LayTable() {
    game.flowers = 8;
    game.LayoutWall();
    game.SetWallUsed(1);
    data().start[33] = 40;  // the wild indicator in the wall, lifted
    data().start[36] = Code(31);
    game.SetWallFromGameState();
    game.Wall(40).nLifted = 1;
    for (int i : {0, 1, 2, 3, 150, 151}) game.Wall(i).nUsed = 0;  // drawn from front and tail
    game.ResetHandRows();
    for (int v = 0; v < MJ_SEATS; ++v)
      for (int i = 1; i <= 13; ++i) game.Hand(v, i).nUsed = 1;
    // The top seat's hand shown face up (a laid-down row), the own row's codes.
    for (int i = 1; i <= 13; ++i) {
      game.Hand(1, i).nCode = Code(i + 8);
      game.Hand(1, i).nFace = 1;
      game.Hand(1, i).nDir = 3;
      game.Hand(3, i).nCode = Code(i - 1);
    }
    game.Hand(3, 3).nDimmed = 1;
    game.Hand(3, 5).nRaised = 1;
    game.Hand(3, 8).nRaised = 1;
    game.Hand(3, 8).nDrag = 1;
    game.Hand(3, 8).nX = game.Hand(3, 9).nX + 20;  // dragged halfway over its neighbour
    // A pung in the left row, a pung made a kong in the right row.
    int ids[4] = {};
    game.TileIdsOfKind(Code(27), ids);
    std::vector<std::int32_t> pung = mjtest::Msg(1, 0, ids[0], ids[1], ids[2]);
    game.AddPungMeld(0, pung.data());
    game.TileIdsOfKind(Code(28), ids);
    pung = mjtest::Msg(3, 2, ids[0], ids[1], ids[2]);
    game.AddPungMeld(2, pung.data());
    std::vector<std::int32_t> kong = mjtest::Msg(3, 3, ids[3], -1, -1);
    game.AddAddedKongMeld(2, kong.data());
    game.LayoutDiscards();
    for (int v = 0; v < MJ_SEATS; ++v)
      for (int k = 0; k < 12; ++k) game.AddDiscard(v, Code((v * 7 + k * 3) % 34));
    game.Discard(3, 4).nFace = 0;  // face down in the engine's rule
    game.LayoutFlowers();
    for (int v = 0; v < MJ_SEATS; ++v)
      for (int k = 0; k <= v; ++k) game.AddFlowerRecord(v, Code(34 + k));
    for (int v = 0; v < MJ_SEATS; ++v) {
      game.OutTile(v).nUsed = 1;
      game.OutTile(v).nCode = Code(20 + v);
    }
    game.OutTile(2).nWin = 1;
    game.ResetClock();
    std::int32_t* clock = game.ClockWords();
    clock[0] = clock[3] = 1;
    clock[2] = 7;
    clock[4] = 6;
  }
  RECT Rect(void (CMJGame::*get)(int, RECT*), int v) {
    RECT r{};
    (game.*get)(v, &r);
    return r;
  }

  testsupport::TempProgramDir dir;
  mjtest::GdiTableSetup setup;
  GdiGame game;
  std::map<int, int> codeOfColumn;
};

TEST_F(GdiDrawingTest, TheWholeTable) {
  LayTable();
  Canvas c(setup.host.gdiBackground);
  game.DrawAllAreas(c.dc());
  c.Save("gdi_whole_table.png");

  const RECT own = Rect(&CMJGame::GetHandAreaRect, 3);
  // The dimmed tile comes from the dimmed picture.
  const MJTileRecord& dimmed = game.Hand(3, 3);
  EXPECT_TRUE(ShowsFrame(c, game, GDI_LARGE2, game.TileImageIndex(dimmed.nCode) * 42, SIZE{42, 60},
                         POINT{own.left + dimmed.nX, own.top + dimmed.nY}, kBluePixel));
  // The raised tile stands at the area's top, the dragged one over its neighbour there too.
  const MJTileRecord& raised = game.Hand(3, 5);
  EXPECT_TRUE(ShowsFrame(c, game, GDI_LARGE1, game.TileImageIndex(raised.nCode) * 42, SIZE{42, 60},
                         POINT{own.left + raised.nX, own.top}, kBluePixel));
  const MJTileRecord& dragged = game.Hand(3, 8);
  EXPECT_TRUE(ShowsFrame(c, game, GDI_LARGE1, game.TileImageIndex(dragged.nCode) * 42, SIZE{42, 60},
                         POINT{own.left + dragged.nX, own.top}, kBluePixel));
  // A discard that would lie face down shows its face (upright, as the own seat reads it).
  const RECT discards3 = Rect(&CMJGame::GetDiscardAreaRect, 3);
  const MJTileRecord& down = game.Discard(3, 4);
  EXPECT_TRUE(ShowsFrame(c, game, GDI_MIDDLE0 + 1, game.TileImageIndex(down.nCode) * 26, SIZE{26, 36},
                         POINT{discards3.left + down.nX, discards3.top + down.nY}, kBluePixel));
  // The winning out-tile from the winning sign, the others from the own tiles.
  const RECT out2 = Rect(&CMJGame::GetOutTileRect, 2), out0 = Rect(&CMJGame::GetOutTileRect, 0);
  EXPECT_TRUE(ShowsFrame(c, game, GDI_HU, game.TileImageIndex(game.OutTile(2).nCode) * 42, SIZE{42, 60},
                         POINT{out2.left, out2.top}, kBluePixel));
  EXPECT_TRUE(ShowsFrame(c, game, GDI_LARGE1, game.TileImageIndex(game.OutTile(0).nCode) * 42, SIZE{42, 60},
                         POINT{out0.left, out0.top}, kBluePixel));
  // On the top side the upper tile of a stack covers the lower one's overlap: the stack's last
  // pixels are the upper tile's.
  RECT top{};
  game.GetWallSideRect(1, &top);
  const int b = game.GetWallSideStart(1);
  const MJTileRecord& upper = game.Wall(b + 6);
  EXPECT_TRUE(ShowsFrame(c, game, GDI_SMALLBACK1, 0, SIZE{17, 26},
                         POINT{top.left + upper.nX, top.top + upper.nY}, kBluePixel));
  // The lifted indicator enlarged at the wall click rectangle.
  RECT click{};
  game.GetWallClickRect(&click);
  EXPECT_TRUE(
      ShowsFrame(c, game, GDI_LARGE1, 31 * 42, SIZE{42, 60}, POINT{click.left, click.top}, kBluePixel));
  // No key colour is left anywhere.
  int keyed = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) keyed += c.At(x, y) == kBluePixel || c.At(x, y) == kGreenPixel;
  EXPECT_EQ(keyed, 0);
}

// Each row's lying tiles read from its own seat, as on the engine's table: the own seat's upright,
// the opposite seat's turned, the side seats' with their tops toward the table's middle. Each
// area is drawn alone, so no neighbour covers the tile looked at.
TEST_F(GdiDrawingTest, EachSeatsDiscardsFlowersAndLaidTilesFaceThatSeat) {
  game.flowers = 8;
  game.ResetHandRows();
  game.LayoutDiscards();
  game.LayoutFlowers();
  Canvas all(setup.host.gdiBackground);
  struct Case {
    const char* name;
    int view;
    int orientation;  // of the skin's lying faces: 0 top to the left, 1 upright, 2 top to the right
  } cases[] = {
      {"left seat", 0, 2},
      {"opposite seat", 1, 3},
      {"right seat", 2, 0},
      {"own seat", 3, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int v = k.view;
    game.AddDiscard(v, Code(10 + v));
    game.AddFlowerRecord(v, Code(34 + v));
    MJTileRecord& laid = game.Hand(v, 1);  // a tile of the hand laid down at the round end
    laid.nUsed = laid.nFace = 1;
    laid.nInHand = 0;
    laid.nDir = k.orientation;
    laid.nCode = Code(20 + v);
    laid.nX = laid.nY = 0;  // at the area's corner, whole on the canvas
    const SIZE frame = k.orientation % 2 ? SIZE{26, 36} : SIZE{33, 32};
    const auto shows = [&](void (CMJGame::*draw)(HDC, int), const RECT& area, const MJTileRecord& r) {
      Canvas c(setup.host.gdiBackground);
      (game.*draw)(c.dc(), v);
      (game.*draw)(all.dc(), v);
      return ShowsFrame(c, game, GDI_MIDDLE0 + k.orientation, game.TileImageIndex(r.nCode) * frame.cx, frame,
                        POINT{area.left + r.nX, area.top + r.nY}, kBluePixel);
    };
    EXPECT_TRUE(shows(&CMJGame::DrawDiscards, Rect(&CMJGame::GetDiscardAreaRect, v), game.Discard(v, 0)))
        << "the discard";
    EXPECT_TRUE(shows(&CMJGame::DrawFlowers, Rect(&CMJGame::GetFlowerAreaRect, v), game.Flower(v, 0)))
        << "the flower";
    EXPECT_TRUE(shows(&CMJGame::DrawHands, Rect(&CMJGame::GetHandAreaRect, v), laid)) << "the laid tile";
  }
  all.Save("gdi_rows_facing_their_seats.png");
}

TEST_F(GdiDrawingTest, ThreePlayersLeaveTheTopSeatEmpty) {
  LayTable();
  game.SetPlayerCount(3);
  Canvas c(setup.host.gdiBackground);
  game.DrawAllAreas(c.dc());
  c.Save("gdi_three_players.png");
  const std::uint32_t back = platform::ColorToPixel(setup.host.gdiBackground);
  for (const RECT& r : {Rect(&CMJGame::GetHandAreaRect, 1), Rect(&CMJGame::GetOutTileRect, 1),
                        Rect(&CMJGame::GetFlowerAreaRect, 1)}) {
    int drawn = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) drawn += c.At(x, y) != back;
    EXPECT_EQ(drawn, 0) << r.left << "," << r.top;
  }
  // The other seats are drawn.
  const RECT own = Rect(&CMJGame::GetHandAreaRect, 3);
  EXPECT_NE(c.At(own.left + game.Hand(3, 1).nX + 21, own.top + game.Hand(3, 1).nY + 30), back);
}

TEST_F(GdiDrawingTest, ClockDigitsAreHeldToTwoPlaces) {
  game.ResetClock();
  std::int32_t* clock = game.ClockWords();
  RECT face{};
  game.GetClockFaceRect(&face);
  struct Case {
    int countdown, tens, units;
  };
  for (const Case& k : {Case{7, 0, 7}, Case{120, 9, 9}, Case{-3, 0, 0}}) {
    SCOPED_TRACE(k.countdown);
    clock[0] = clock[3] = 1;
    clock[2] = k.countdown;
    clock[4] = 2;
    Canvas c(setup.host.gdiBackground);
    game.DrawClock(c.dc());
    if (k.countdown == 7) c.Save("gdi_clock_7.png");
    EXPECT_TRUE(ShowsFrame(c, game, GDI_CLOCK_DIGIT, k.tens * 8, SIZE{8, 17},
                           POINT{face.left + 24, face.top + 25}, kGreenPixel, 10));
    EXPECT_TRUE(ShowsFrame(c, game, GDI_CLOCK_DIGIT, k.units * 8, SIZE{8, 17},
                           POINT{face.left + 33, face.top + 25}, kGreenPixel, 10));
  }
  clock[0] = 0;
  Canvas empty(setup.host.gdiBackground);
  game.DrawClock(empty.dc());
  const std::uint32_t back = platform::ColorToPixel(setup.host.gdiBackground);
  EXPECT_EQ(empty.At(face.left + 32, face.top + 32), back);
}

TEST_F(GdiDrawingTest, StakeTextNamesTheBankerAndTheStake) {
  RECT r{};
  game.GetInfoTextRect(&r);
  const int h = (r.bottom - r.top) / 3;
  auto yellowIn = [&](const Canvas& c, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += c.At(x, y) == 0xFFFFFF00;
    return n;
  };
  data().start[14] = 0;
  Canvas idle(setup.host.gdiBackground);
  game.DrawStakeText(idle.dc());
  EXPECT_EQ(yellowIn(idle, r.top, r.bottom), 0);

  data().start[14] = 1;
  Canvas c(setup.host.gdiBackground);
  game.DrawStakeText(c.dc());
  c.Save("gdi_stake_text.png");
  EXPECT_GT(yellowIn(c, r.top + h, r.top + h + 18), 20);       // 庄:Lan
  EXPECT_GT(yellowIn(c, r.top + h + 20, r.top + h + 38), 20);  // 番:10 分
  // The second line is the stake in 分: the same text written by the test lands on the same
  // pixels.
  Canvas expected(setup.host.gdiBackground);
  SetBkMode(expected.dc(), TRANSPARENT);
  SetTextColor(expected.dc(), 0xFFFF);
  SelectObject(expected.dc(), game.GetGdiFont(3));
  const std::string line = "番:10 分", banker = "庄:Lan";
  TextOut(expected.dc(), r.left, r.top + h + 20, line.c_str(), static_cast<int>(line.size()));
  TextOut(expected.dc(), r.left, r.top + h, banker.c_str(), static_cast<int>(banker.size()));
  int differ = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) differ += c.At(x, y) != expected.At(x, y);
  EXPECT_EQ(differ, 0);
}

// A skin without the winning sign: a winning out-tile is not drawn (and nothing is blitted from
// a null picture), an ordinary one is.
TEST_F(GdiDrawingTest, ASkinWithoutTheWinningSignSkipsAWinningOutTile) {
  SkinUnload();
  const std::string ini = dir.File("skins/skin1/skin.ini");
  std::ifstream in(ini);
  std::string text, line;
  while (std::getline(in, line))
    if (line.rfind("MJ_HU=", 0) != 0) text += line + "\n";
  in.close();
  dir.Write("skins/skin1/skin.ini", text);
  ASSERT_TRUE(SkinLoad(ini.c_str(), 1));
  GdiGame bare;
  bare.LoadTableResources();
  EXPECT_EQ(bare.GetGdiPicture(GDI_HU), nullptr);
  EXPECT_NE(bare.GetGdiPicture(GDI_LARGE1), nullptr);
  // The entity-drawn table takes none of them.
  CMJTableGame engine;
  engine.LoadTableResources();
  EXPECT_EQ(engine.GetGdiPicture(GDI_LARGE1), nullptr);
  EXPECT_EQ(engine.GetGdiFont(0), nullptr);
  bare.OutTile(3).nUsed = bare.OutTile(1).nUsed = 1;
  bare.OutTile(3).nCode = bare.OutTile(1).nCode = Code(5);
  bare.OutTile(3).nWin = 1;
  Canvas c(setup.host.gdiBackground);
  bare.DrawOutTile(c.dc(), 3);
  bare.DrawOutTile(c.dc(), 1);
  const std::uint32_t back = platform::ColorToPixel(setup.host.gdiBackground);
  RECT win{}, plain{};
  bare.GetOutTileRect(3, &win);
  bare.GetOutTileRect(1, &plain);
  EXPECT_EQ(c.At(win.left + 21, win.top + 30), back);
  EXPECT_NE(c.At(plain.left + 21, plain.top + 30), back);
}

// --- Region repaints through a window standing in for the GDI view --------------------------------

// Records the drawers the repaints call; the flowers' used part and row 2's discard area can be
// moved where a test needs them.
class RecordingGame : public GdiGame {
 public:
  using GdiGame::RepaintRegion;
  std::vector<std::string> calls;
  RECT usedFlowers{};
  bool flowersMoved = false;
  RECT discards2{};
  bool discards2Moved = false;
  void DrawHands(HDC dc, int v) override {
    calls.push_back("hands " + std::to_string(v));
    GdiGame::DrawHands(dc, v);
  }
  void DrawDiscards(HDC dc, int v) override {
    calls.push_back("discards " + std::to_string(v));
    GdiGame::DrawDiscards(dc, v);
  }
  void DrawFlowers(HDC dc, int v) override {
    calls.push_back("flowers " + std::to_string(v));
    GdiGame::DrawFlowers(dc, v);
  }
  void DrawOutTile(HDC dc, int v) override {
    calls.push_back("out " + std::to_string(v));
    GdiGame::DrawOutTile(dc, v);
  }
  void DrawDice(int a, int b, int frame) override {
    calls.push_back("dice " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(frame));
    GdiGame::DrawDice(a, b, frame);
  }
  void ApplyHandData(int p) override {
    calls.push_back("apply " + std::to_string(p));
    GdiGame::ApplyHandData(p);
  }
  void GetUsedFlowerRect(int v, RECT* out) override {
    if (flowersMoved)
      *out = usedFlowers;
    else
      GdiGame::GetUsedFlowerRect(v, out);
  }
  void GetDiscardAreaRect(int v, RECT* out) override {
    if (v == 2 && discards2Moved)
      *out = discards2;
    else
      GdiGame::GetDiscardAreaRect(v, out);
  }
};

class GdiRepaintTest : public GdiDrawingTest {
 protected:
  void SetUp() override {
    GdiDrawingTest::SetUp();
    ASSERT_TRUE(view.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, kW, kH), nullptr, 0));
    setup.host.gdiWindow = view.m_hWnd;
    rec.LoadTableResources();
    rec.flowers = 8;
  }
  void TearDown() override {
    view.DestroyWindow();
    GdiDrawingTest::TearDown();
  }
  std::uint32_t ViewPixel(int x, int y) {
    const platform::Surface* s = platform::GetWindowSurface(view.m_hWnd);
    return s ? s->Pixel(x, y) : 0;
  }
  CWnd view;
  RecordingGame rec;
};

TEST_F(GdiRepaintTest, DiscardsRepaintTheFlowersOnlyWhereTheirUsedPartMeetsTheArea) {
  RECT area{};
  rec.GetDiscardAreaRect(0, &area);
  rec.flowersMoved = true;
  rec.usedFlowers = RECT{area.right, area.top, area.right + 30, area.bottom};  // beside it
  rec.PaintDiscards(0);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"discards 0"}));
  rec.calls.clear();
  rec.usedFlowers = RECT{area.right - 5, area.top, area.right + 30, area.bottom};  // into it
  rec.PaintDiscards(0);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"discards 0", "flowers 0"}));
  EXPECT_EQ(setup.host.gdiBackgrounds, 2);
  // Without a GDI view nothing is drawn.
  rec.calls.clear();
  setup.host.gdiWindow = nullptr;
  rec.PaintDiscards(0);
  rec.PaintOutTile(0);
  rec.ApplyHandData(1);
  rec.PaintWall();
  rec.DrawInfoPanel();
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"apply 1"}));
  EXPECT_EQ(setup.host.gdiBackgrounds, 2);
}

TEST_F(GdiRepaintTest, AHandRowRepaintsItsNeighboursAndRowTwosDiscardsWhereTheyMeet) {
  RECT top{};
  rec.GetHandAreaRect(1, &top);
  rec.ApplyHandData(1);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"apply 1", "hands 1"}));
  rec.calls.clear();
  rec.discards2Moved = true;
  rec.discards2 = RECT{top.right - 10, top.top, top.right + 50, top.bottom + 40};
  rec.ApplyHandData(1);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"apply 1", "hands 1", "discards 2"}));
  // The out-tile's region takes only what meets it.
  rec.calls.clear();
  rec.PaintOutTile(3);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"out 3"}));
}

// Each repaint must leave the window as if its region were drawn on a new view-sized picture:
// black, the view's background, the drawing, and only the region copied. The cases are what a
// picture kept from one repaint to the next could let through: an earlier drawing under a
// background that paints nothing, drawing past the region, the DC's colours, modes and objects
// that an earlier drawing left, and a region reaching past the view.
TEST_F(GdiRepaintTest, EachRepaintShowsItsRegionAsDrawnOnANewPicture) {
  using Draw = std::function<void(HDC)>;
  struct Step {
    RECT region;
    Draw draw;
  };
  auto fill = [](COLORREF colour) -> Draw {
    return [colour](HDC dc) {
      RECT all{0, 0, 4000, 4000};
      HBRUSH brush = CreateSolidBrush(colour);
      FillRect(dc, &all, brush);
      DeleteObject(brush);
    };
  };
  auto nothing = [](HDC) {};
  HFONT font = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "黑体");
  HPEN pen = CreatePen(PS_SOLID, 5, RGB(250, 200, 0));
  // Leaves its DC with another font, pen, colours and modes selected.
  const Draw leaveState = [&](HDC dc) {
    SelectObject(dc, font);
    SelectObject(dc, pen);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    SetBkMode(dc, OPAQUE);
  };
  // Text and a line in whatever state the DC is in.
  const Draw useState = [](HDC dc) {
    TextOut(dc, 110, 110, "Stake 500", 9);
    MoveToEx(dc, 100, 150, nullptr);
    LineTo(dc, 300, 150);
  };
  const struct {
    const char* name;
    bool background;
    std::vector<Step> steps;
  } kCases[] = {
      {"an earlier drawing under a background that paints nothing",
       false,
       {{RECT{100, 100, 300, 200}, fill(RGB(200, 0, 0))}, {RECT{150, 150, 350, 250}, nothing}}},
      {"an earlier drawing under the view's background",
       true,
       {{RECT{100, 100, 300, 200}, fill(RGB(200, 0, 0))}, {RECT{150, 150, 350, 250}, nothing}}},
      {"drawing past the region", true, {{RECT{200, 200, 260, 240}, fill(RGB(0, 200, 0))}}},
      {"the DC's state an earlier drawing left",
       true,
       {{RECT{0, 0, 10, 10}, leaveState}, {RECT{100, 100, 320, 160}, useState}}},
      {"a region past the view, then one inside it",
       false,
       {{RECT{kW - 40, kH - 30, kW + 60, kH + 50}, fill(RGB(0, 0, 200))},
        {RECT{kW - 80, kH - 60, kW - 10, kH - 5}, nothing}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    setup.host.gdiBackgroundPainted = c.background;
    // The window starts from a colour no step draws; the expected picture from the same.
    Canvas expected(RGB(90, 90, 90));
    HDC window = ::GetDC(view.m_hWnd);
    BitBlt(window, 0, 0, kW, kH, expected.dc(), 0, 0, SRCCOPY);
    for (const Step& step : c.steps) {
      rec.RepaintRegion(step.region, step.draw);
      const int w = std::max<int>(kW, step.region.right), h = std::max<int>(kH, step.region.bottom);
      HDC off = CreateCompatibleDC(nullptr);
      HBITMAP picture = CreateCompatibleBitmap(nullptr, w, h);
      HGDIOBJ old = SelectObject(off, picture);
      setup.host.PaintGdiTableBackground(off);
      step.draw(off);
      const RECT& r = step.region;
      BitBlt(expected.dc(), r.left, r.top, r.right - r.left, r.bottom - r.top, off, r.left, r.top, SRCCOPY);
      SelectObject(off, old);
      DeleteObject(picture);
      DeleteDC(off);
    }
    int differ = 0;
    POINT first{-1, -1};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (ViewPixel(x, y) != expected.At(x, y) && differ++ == 0) first = POINT{x, y};
    EXPECT_EQ(differ, 0) << "first at " << first.x << "," << first.y;
    ::ReleaseDC(view.m_hWnd, window);
    const std::string name = "gdi_repaint_" + std::to_string(&c - kCases);
    EXPECT_TRUE(platform::SaveSurfacePng(*platform::GetWindowSurface(view.m_hWnd),
                                         testsupport::TestOutputFile(name + ".png")));
    if (differ) expected.Save(name + "_expected.png");
  }
  DeleteObject(font);
  DeleteObject(pen);
}

TEST_F(GdiRepaintTest, TheOutTileReachesTheWindow) {
  rec.OutTile(3).nUsed = 1;
  rec.OutTile(3).nCode = Code(12);
  rec.PaintOutTile(3);
  RECT place{};
  rec.GetOutTileRect(3, &place);
  int same = 0, compared = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 42; ++x) {
      const std::uint32_t want = PicturePixel(rec, GDI_LARGE1, 12 * 42 + x, y);
      if (want == kBluePixel) continue;
      ++compared;
      same += ViewPixel(place.left + x, place.top + y) == want;
    }
  EXPECT_GT(compared, 500);
  EXPECT_EQ(same, compared);
}

TEST_F(GdiRepaintTest, DiceRollTwiceWithTheirPauses) {
  data().start[23] = 3;
  data().start[24] = 5;
  data().start[25] = 2;
  data().start[26] = 6;
  bool checked = false;
  RECT dice{};
  rec.GetDiceRect(&dice);
  // At the first roll's last frame the window shows "DICE3" and "DICE11"'s last frames.
  setup.host.onPause = [&](DWORD ms) {
    if (checked || rec.calls.size() != 9) return;
    checked = true;
    int differ = 0, compared = 0;
    for (int slot : {GDI_DICE1 + 2, GDI_DICE1 + 10}) {
      const int dx = slot == GDI_DICE1 + 2 ? 0 : GDI_DIE_W;
      for (int y = 0; y < GDI_DIE_H; ++y)
        for (int x = 0; x < GDI_DIE_W; ++x) {
          const std::uint32_t want = PicturePixel(rec, slot, 8 * GDI_DIE_W + x, y);
          if (want == kBluePixel) continue;
          ++compared;
          differ += ViewPixel(dice.left + dx + x, dice.top + y) != want;
        }
    }
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(differ, 0);
    const platform::Surface* s = platform::GetWindowSurface(view.m_hWnd);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("gdi_dice.png")));
  };
  rec.RollDiceTwice();
  EXPECT_TRUE(checked);
  ASSERT_EQ(rec.calls.size(), 18u);
  EXPECT_EQ(rec.calls[8], "dice 3 5 8");
  EXPECT_EQ(rec.calls[9], "dice 2 6 0");
  std::vector<DWORD> pauses(9, 60);
  pauses.push_back(600);
  pauses.push_back(400);
  pauses.insert(pauses.end(), 9, 60);
  pauses.push_back(600);
  EXPECT_EQ(setup.host.pauses, pauses);
  EXPECT_EQ(setup.host.sounds, (std::vector<std::pair<int, int>>{{29101, 1}, {29101, 1}}));
}

TEST_F(GdiRepaintTest, TheDealShowsEachSeatFromTheBankersWithItsPauses) {
  data().start[11] = 1;  // the banker at chair 1: view 0, then 1, 2 and the own seat
  rec.ResetHandRows();
  rec.LayoutFlowers();
  rec.AddFlowerRecord(2, Code(35));
  for (bool silent : {true, false}) {
    SCOPED_TRACE(silent);
    setup.host.silent = silent;
    setup.host.pauses.clear();
    setup.host.sounds.clear();
    rec.calls.clear();
    rec.PlayDealAnimation();
    std::vector<std::string> steps;
    for (const std::string& call : rec.calls)
      if (call.rfind("apply", 0) == 0 || call.rfind("flowers", 0) == 0) steps.push_back(call);
    EXPECT_EQ(steps, (std::vector<std::string>{"apply 0", "apply 1", "apply 2", "apply 3", "flowers 0",
                                               "flowers 1", "flowers 2", "flowers 3"}));
    std::vector<DWORD> pauses = silent ? std::vector<DWORD>(4, 500) : std::vector<DWORD>{};
    pauses.insert(pauses.end(), 4, 300);
    EXPECT_EQ(setup.host.pauses, pauses);
    std::vector<std::pair<int, int>> sounds =
        silent ? std::vector<std::pair<int, int>>{} : std::vector<std::pair<int, int>>(4, {29102, 0});
    sounds.push_back({29103, 0});  // the seat with a flower
    EXPECT_EQ(setup.host.sounds, sounds);
  }
  // The banker's fourteen, the others' thirteen.
  EXPECT_EQ(rec.Hand(0, 0).nUsed, 1);
  EXPECT_EQ(rec.Hand(1, 0).nUsed, 0);
  for (int v = 0; v < MJ_SEATS; ++v) EXPECT_EQ(rec.Hand(v, 13).nUsed, 1);
  const platform::Surface* s = platform::GetWindowSurface(view.m_hWnd);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("gdi_deal.png")));
}

}  // namespace
