// The general class's own hand under the GDI view's mouse: the rectangle tests of a tile and of
// a drop place, raising by moving over a tile, a right-button drag, the left click that plays a
// raised tile, and the dragged tile's move by source and target. A fake host records the sounds;
// the own hand area is the GDI table's at 796 x 632.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mjgame/mj_game.h"
#include "platform/window/window.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/mjgame/kept_game_data.h"

namespace {

constexpr RECT kOwnArea{98, 558, 698, 628};
constexpr int kTileSound = 29100;

// The general table with the own row's redraws and the own moves written down.
class HandGame : public CMJGame {
 public:
  void ApplyHandData(int p) override { calls.push_back("ApplyHandData " + std::to_string(p)); }
  int OwnDiscard(int i) override {
    calls.push_back("OwnDiscard " + std::to_string(i));
    return 1;
  }
  int OwnFlower(int i) override {
    calls.push_back("OwnFlower " + std::to_string(i));
    return 1;
  }
  int OwnKongFromHand(int code) override {
    calls.push_back("OwnKongFromHand " + std::to_string(code));
    return 1;
  }
  int OwnKongOnPung(int code) override {
    calls.push_back("OwnKongOnPung " + std::to_string(code));
    return 1;
  }
  int QueryIsFlower(int code) override { return code >= 136 ? 1 : 0; }
  MJTileRecord& Own(int i) { return m_hand[3][i]; }
  std::int32_t* Drag() { return m_dragBlock; }
  MJTileRecord& Wall(int i) { return m_wall[i]; }
  void SetMode(int mode) { m_clock.words[10] = mode; }
  void SetClockAt(int position) { m_clock.words[4] = position; }

  std::vector<std::string> calls;
};

// The own row as the GDI layout places it: record 0 (the drawn tile, when there) at the right,
// record i of the hand 42 pixels further left each; codes from 10 up.
void LayRow(HandGame& game, int tiles, bool drawn) {
  for (int i = 0; i < 18; ++i) game.Own(i) = MJTileRecord{};
  for (int i = drawn ? 0 : 1; i <= tiles; ++i) {
    MJTileRecord& r = game.Own(i);
    r.nUsed = r.nInHand = 1;
    r.nCode = 10 + i;
    r.nX = i == 0 ? 558 : 600 - 12 - 42 * (i + 1);
    r.nY = 10;
    r.nFace = 1;
  }
}

std::vector<int> Codes(HandGame& game, int last) {
  std::vector<int> out;
  for (int i = 0; i <= last; ++i) out.push_back(game.Own(i).nCode);
  return out;
}

class GdiHandInputTest : public testing::Test {
 protected:
  void SetUp() override {
    host.viewWidth = 796;
    host.viewHeight = 632;
    RECT area{};
    game.GetHandAreaRect(3, &area);
    ASSERT_EQ(area, kOwnArea);
  }
  // The view point of the middle of own record i (its raised or lowered top alike).
  POINT Middle(int i) { return POINT{kOwnArea.left + game.Own(i).nX + 21, kOwnArea.top + 40}; }

  FakeGameHost host;
  HandGame game;
};

TEST_F(GdiHandInputTest, ATileIsHitOverItsFortyTwoBySeventyAndAPlaceOverTheAreasDepth) {
  LayRow(game, 1, false);
  game.Own(1).nX = 0;
  struct Case {
    int x, y;
    int tile, place;
  } cases[] = {
      {0, 10, 1, 1},   {41, 79, 1, -1}, {42, 10, -1, -1}, {-1, 10, -1, -1}, {0, 9, -1, 1},
      {0, 80, -1, -1}, {20, 0, -1, 1},  {20, 69, 1, 1},   {20, 70, 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game.HitTestRect1(c.x, c.y), c.tile) << c.x << "," << c.y;
    EXPECT_EQ(game.HitTestRect2(c.x, c.y), c.place) << c.x << "," << c.y;
  }
  game.Own(1).nDimmed = 1;
  EXPECT_EQ(game.HitTestRect1(20, 20), -1) << "a dimmed tile cannot be chosen";
  EXPECT_EQ(game.HitTestRect2(20, 20), 1) << "but it is still a place to drop on";
  game.Own(1).nInHand = 0;
  EXPECT_EQ(game.HitTestRect2(20, 20), -1);
}

TEST_F(GdiHandInputTest, MovingOverATileRaisesItWithTheTileSoundAndLeavingLowersIt) {
  LayRow(game, 13, true);
  POINT p = Middle(4);
  EXPECT_EQ(game.OnHandMouseMove(0, p.x, p.y), 1);
  EXPECT_EQ(game.Own(4).nRaised, 1);
  EXPECT_EQ(host.sounds, (std::vector<std::pair<int, int>>{{kTileSound, 0x11}}));
  EXPECT_EQ(game.calls, std::vector<std::string>{"ApplyHandData 3"});
  EXPECT_EQ(game.OnHandMouseMove(0, p.x + 3, p.y), 1) << "the raised tile again: nothing";
  EXPECT_EQ(host.sounds.size(), 1u);
  p = Middle(5);
  game.OnHandMouseMove(0, p.x, p.y);
  EXPECT_EQ(game.Own(4).nRaised, 0);
  EXPECT_EQ(game.Own(5).nRaised, 1);
  EXPECT_EQ(game.OnHandMouseMove(0, 300, 300), 0) << "out of the area";
  EXPECT_EQ(game.Own(5).nRaised, 0);
  EXPECT_EQ(host.sounds.size(), 3u);
  game.OnHandMouseMove(0, 300, 310);
  EXPECT_EQ(host.sounds.size(), 3u) << "nothing raised: no sound";
  host.lookOn = TRUE;
  p = Middle(2);
  EXPECT_EQ(game.OnHandMouseMove(0, p.x, p.y), 0);
  EXPECT_EQ(game.Own(2).nRaised, 0) << "a looker-on raises nothing";
}

TEST_F(GdiHandInputTest, ARightDragOfARaisedTileDroppedOnAnotherColumnMovesItThere) {
  LayRow(game, 13, true);
  POINT p = Middle(5);
  game.OnHandMouseMove(0, p.x, p.y);
  EXPECT_EQ(game.OnHandMouseDown(MK_RBUTTON, p.x, p.y), 2);
  const int grab = p.x - kOwnArea.left - game.Own(5).nX;
  // A little right of record 2's middle: the drop place is taken one pixel left of the grab.
  const POINT to{Middle(2).x + 5, Middle(2).y};
  game.OnHandMouseMove(MK_RBUTTON, to.x, to.y);
  EXPECT_EQ(game.Own(5).nDrag, 1);
  EXPECT_EQ(game.Own(5).nX, to.x - grab - kOwnArea.left);
  EXPECT_EQ(game.Drag()[5], 1) << "dragging";
  game.OnHandMouseUp(0, to.x, to.y);
  EXPECT_EQ(Codes(game, 6), (std::vector<int>{10, 11, 15, 12, 13, 14, 16}));
  EXPECT_EQ(game.Own(5).nX, 600 - 12 - 42 * 6) << "the record keeps its place";
  EXPECT_EQ(game.Own(5).nDrag, 0);
  EXPECT_EQ(game.Own(5).nRaised, 0);
  EXPECT_EQ(game.Drag()[2], -1) << "the drag ended";
  EXPECT_EQ(game.Drag()[5], 0);
  EXPECT_EQ(host.sounds.back(), (std::pair<int, int>{kTileSound, 0x11}));
  // The first move after the drop raises nothing.
  const POINT again = Middle(2);
  EXPECT_EQ(game.OnHandMouseMove(0, again.x, again.y), 1);
  EXPECT_EQ(game.Own(2).nRaised, 0);
  game.OnHandMouseMove(0, again.x + 1, again.y);
  EXPECT_EQ(game.Own(2).nRaised, 1);
  // A tile not raised starts no drag; nor does any while a choice is open.
  EXPECT_EQ(game.OnHandMouseDown(MK_RBUTTON, Middle(7).x, Middle(7).y), 0);
  game.SetMode(3);
  EXPECT_EQ(game.OnHandMouseDown(MK_RBUTTON, again.x, again.y), 0);
}

TEST_F(GdiHandInputTest, ALeftClickPlaysTheRaisedTileAtTheOwnDecision) {
  struct Case {
    const char* name;
    bool drawn;
    bool raised;
    int clock;
    int mode;
    int code;
    std::vector<std::string> calls;
  } cases[] = {
      {"discard", true, true, 6, 0, 0, {"OwnDiscard 4"}}, {"flower", true, true, 6, 0, 140, {"OwnFlower 4"}},
      {"not raised", true, false, 6, 0, 0, {}},           {"no drawn tile", false, true, 6, 0, 0, {}},
      {"another seat's turn", true, true, 2, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayRow(game, 13, c.drawn);
    game.calls.clear();
    game.SetClockAt(c.clock);
    game.SetMode(c.mode);
    if (c.code) game.Own(4).nCode = c.code;
    game.Own(4).nRaised = c.raised ? 1 : 0;
    const POINT p = Middle(4);
    game.OnHandClick(0, p.x, p.y);
    EXPECT_EQ(game.calls, c.calls);
  }
  // A chow choice: the click toggles the tile.
  LayRow(game, 13, true);
  game.calls.clear();
  game.SetClockAt(6);
  game.SetMode(3);
  game.OnHandClick(0, Middle(4).x, Middle(4).y);
  EXPECT_EQ(game.Own(4).nRaised, 1);
  game.OnHandClick(0, Middle(4).x, Middle(4).y);
  EXPECT_EQ(game.Own(4).nRaised, 0);
  host.lookOn = TRUE;
  game.OnHandClick(0, Middle(4).x, Middle(4).y);
  EXPECT_EQ(game.Own(4).nRaised, 0) << "a looker-on plays nothing";
}

// The kong choice: a click raises the tile, and the record of another copy of its kind decides
// the kong: all four in the hand, or a laid pung that the hand tile completes.
TEST_F(GdiHandInputTest, AKongChoiceClickTakesTheKongTheOtherCopiesOfTheKindMake) {
  // Kind 15 (suit 1, rank 5): ids 40, 49, 58 and 67.
  struct Case {
    const char* name;
    bool pungLaid;
    const char* kong;
  } cases[] = {
      {"four in the hand", false, "OwnKongFromHand 40"},
      {"one in the hand, three in a pung", true, "OwnKongOnPung 40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayRow(game, 10, true);
    game.Own(1).nCode = 40;
    for (int i = 0; i < 3; ++i) {
      MJTileRecord& copy = c.pungLaid ? game.Own(11 + i) : game.Own(2 + i);
      copy.nCode = 49 + 9 * i;
      copy.nUsed = 1;
      copy.nInHand = c.pungLaid ? 0 : 1;
      copy.nMeld = c.pungLaid ? 1 : 0;
    }
    game.calls.clear();
    game.SetClockAt(6);
    game.SetMode(2);
    game.OnHandClick(0, Middle(1).x, Middle(1).y);
    EXPECT_EQ(game.Own(1).nRaised, 1);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"ApplyHandData 3", c.kong}));
  }
}

// A click on the face-up wild indicator lifts it for a second: view timer 3, whose tick lays it
// down again. A click beside it, or a round without an indicator, is a click on the hand.
TEST_F(GdiHandInputTest, AClickOnTheWildIndicatorLiftsItUntilViewTimerThree) {
  KeptGameData data;
  host.gameData = &data;
  data.start[33] = 20;  // the indicator's wall record
  data.start[36] = 44;  // its tile
  game.LayoutAllAreas();
  game.SetWallFromGameState();
  ASSERT_EQ(game.Wall(20).nFace, 1);
  RECT click{};
  game.GetWallClickRect(&click);
  ASSERT_EQ(click.right - click.left, 42);
  ASSERT_EQ(click.bottom - click.top, 60);
  game.OnHandClick(0, click.left + 5, click.top + 5);
  EXPECT_EQ(host.timers, std::vector<std::string>{"set 3 1000"});
  EXPECT_EQ(game.Wall(20).nLifted, 1);
  game.OnTimer(5);
  EXPECT_EQ(game.Wall(20).nLifted, 1) << "another timer changes nothing";
  game.OnTimer(3);
  EXPECT_EQ(host.timers, (std::vector<std::string>{"set 3 1000", "kill 3"}));
  EXPECT_EQ(game.Wall(20).nLifted, 0);
  game.OnHandClick(0, click.right + 1, click.top + 5);
  data.start[36] = -1;
  game.OnHandClick(0, click.left + 5, click.top + 5);
  EXPECT_EQ(host.timers.size(), 2u);
}

// The dragged tile's move from source s to target t over a row of the drawn tile and five hand
// tiles (codes 10-15, the last tile at record 5).
TEST_F(GdiHandInputTest, TheDraggedTileLandsByItsSourceAndTarget) {
  struct Case {
    const char* name;
    int s, t;
    int dragX;  // the dragged record's x when dropped
    bool drawn;
    std::vector<int> codes;
  } cases[] = {
      {"right lands before the target", 1, 4, 400, true, {10, 12, 13, 11, 14, 15}},
      {"left lands on the target", 4, 1, 400, true, {10, 14, 11, 12, 13, 15}},
      {"beyond the end, still over the row", 2, -1, 300, true, {10, 11, 13, 14, 15, 12}},
      {"beyond the end, off the row", 2, -1, 400, true, {10, 11, 12, 13, 14, 15}},
      {"on its own place", 3, 3, 400, true, {10, 11, 12, 13, 14, 15}},
      {"the drawn tile's place without one", 3, 0, 400, false, {0, 13, 11, 12, 14, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayRow(game, 5, c.drawn);
    host.sounds.clear();
    const int homeX = game.Own(c.s).nX;
    game.Drag()[0] = game.Own(c.s).nCode;
    game.Drag()[1] = 0;
    game.Drag()[2] = c.s;
    game.Drag()[3] = homeX;
    game.Drag()[5] = 1;
    game.Own(c.s).nRaised = game.Own(c.s).nDrag = 1;
    game.Own(c.s).nX = c.dragX;
    game.MoveHandTile(c.t);
    EXPECT_EQ(Codes(game, 5), c.codes);
    EXPECT_EQ(game.Own(c.s).nX, homeX);
    EXPECT_EQ(game.Own(c.s).nRaised, 0);
    EXPECT_EQ(game.Own(c.s).nDrag, 0);
    EXPECT_EQ(host.sounds, (std::vector<std::pair<int, int>>{{kTileSound, 0x11}}));
    EXPECT_EQ(game.Drag()[5], 0);
    EXPECT_EQ(game.Drag()[2], -1);
  }
}

}  // namespace
