// The first view of a table on the generated pictures: the operation buttons and bars, the begin
// step, the repaint by area kind, the info panel, the ready signs and treasure canvases; and the
// pictures of the first view, the clock at each seat and the whole table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/scene/canvas_entity.h"
#include "mjgame/table_scene.h"
#include "tests/mjgame/first_view_table.h"

namespace {

using mjtest::FirstViewTest;

// What a button shows and answers: blend, matte, source x and slots 2-5 and 8.
struct ButtonState {
  double blend;
  UINT matte;
  int sx;
  std::vector<int> slots;
  bool operator==(const ButtonState&) const = default;
};

ButtonState StateOf(mjtest::FirstViewGame& game, ControlRecord* record) {
  Entity* e = game.Ent(record);
  const ImageInfo* info = ImageEntity::Info(e);
  ButtonState s{e->GetBlend(), info->matte, info->sx, {}};
  for (int k : {2, 3, 4, 5, 8}) {
    const ControlEventSlot* slot = record->GetEventSlot(k);
    s.slots.push_back(slot ? static_cast<int>(slot->command) : 0);
  }
  return s;
}

std::vector<ButtonState> AllButtons(mjtest::FirstViewGame& game) {
  std::vector<ButtonState> out;
  for (int n = 1; n <= 5; ++n) out.push_back(StateOf(game, game.GetOperationButton(n)));
  return out;
}

TEST_F(FirstViewTest, OperationButtonsSwitchOneByOneAndKeepTheirFaces) {
  // Numbers outside 1-5 change nothing, whatever state they ask for.
  for (int enabled : {0, 1}) {
    game.ShowAllOperationButtons(enabled);
    const std::vector<ButtonState> before = AllButtons(game);
    game.SetOperationButton(6, !enabled);
    game.SetOperationButton(0, !enabled);
    EXPECT_EQ(AllButtons(game), before) << enabled;
  }
  game.ShowAllOperationButtons(1);
  const int fw = game.FrameWidth();
  // Kong on then off, chow off: each keeps its own face of the strip.
  game.SetOperationButton(2, 1);
  game.SetOperationButton(2, 0);
  EXPECT_EQ(StateOf(game, game.GetOperationButton(2)).sx, fw);
  game.SetOperationButton(3, 0);
  EXPECT_EQ(StateOf(game, game.GetOperationButton(3)).sx, 2 * fw);
  EXPECT_EQ(StateOf(game, game.GetOperationButton(5)).sx, 4 * fw);
  // An enabled button hovers (210034) and clicks through the engine's looks.
  ButtonState on = StateOf(game, game.GetOperationButton(1));
  EXPECT_DOUBLE_EQ(on.blend, 0.8);
  EXPECT_EQ(on.slots[0], CTL_BAR_ARROW);
  EXPECT_NE(on.slots[4], 0);
}

TEST_F(FirstViewTest, AfterTheTurnStateEveryButtonIsOffAndTheOwnTurnGetsItsOffers) {
  data.start[13] = 1;  // the next chair plays
  data.start[15] = 8;
  game.ShowAllOperationButtons(1);
  game.ShowTurnState();
  for (int n = 1; n <= 5; ++n) {
    const ButtonState s = StateOf(game, game.GetOperationButton(n));
    EXPECT_DOUBLE_EQ(s.blend, 0.3) << n;
    EXPECT_EQ(s.slots, (std::vector<int>{0, 0, 0, 0, 0})) << n;
  }
  EXPECT_EQ(game.Ent(game.GetOperationBar()->GetRecord())->IsVisible(), 1);
  EXPECT_EQ(game.Ent(game.GetSystemBarFrame()->GetRecord())->IsVisible(), 1);
  EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), "CheckOwnKongs"), 0);
  // The own chair's turn: the selectable tiles, the own kongs, the win offer of the game data.
  data.start[13] = 0;
  game.calls.clear();
  game.ShowTurnState();
  EXPECT_EQ(game.calls, (std::vector<std::string>{"ShowSlidingPanel", "MarkSelectableTiles", "CheckOwnKongs",
                                                  "SetWinOffer 8"}));
}

TEST_F(FirstViewTest, ALookerOnNeverGetsTheBarsShown) {
  t.host.lookOn = TRUE;
  data.start[13] = 0;
  game.EnableOperationButtons(1);
  game.ShowTurnState();
  EXPECT_EQ(game.Ent(game.GetOperationBar()->GetRecord())->IsVisible(), 0);
  EXPECT_EQ(game.Ent(game.GetSystemBarFrame()->GetRecord())->IsVisible(), 0);
  EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), "CheckOwnKongs"), 0);
  // The reset leaves a looker-on's buttons as they are.
  game.ShowAllOperationButtons(1);
  game.ResetOperationButtons();
  EXPECT_DOUBLE_EQ(StateOf(game, game.GetOperationButton(1)).blend, 0.8);
}

TEST_F(FirstViewTest, TheOperationBarHoldsTheChowButtonOnlyWithTheChowRule) {
  ControlRecord* chow = game.GetOperationButton(3);
  for (int allowed : {0, 1, 0}) {
    data.start[28] = allowed;
    game.LayoutOperationButtons();
    BUTTONFRAME* bar = game.GetOperationBar();
    ASSERT_EQ(bar->GetCount(), allowed ? 5 : 4);
    const ControlRecord* order[4] = {game.GetOperationButton(5), game.GetOperationButton(4),
                                     game.GetOperationButton(2), game.GetOperationButton(1)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bar->GetButton(i), order[i]) << allowed << " " << i;
    if (allowed) {
      EXPECT_EQ(bar->GetButton(4), chow);
    }
    // Rebuilt while the bar is hidden, its parts and buttons stay out of sight.
    EXPECT_EQ(game.FindEntity(bar->PartEntity(2))->IsVisible(), 0);
    EXPECT_EQ(game.Ent(game.GetOperationButton(1))->IsVisible(), 0);
    for (int i = 0; i < bar->GetCount(); ++i) EXPECT_NE(allowed ? nullptr : bar->GetButton(i), chow);
  }
  // Out of the bar the chow button is out of sight.
  game.EnableOperationButtons(1);
  EXPECT_EQ(game.Ent(chow)->IsVisible(), 0);
  EXPECT_EQ(game.Ent(game.GetOperationButton(1))->IsVisible(), 1);
  // The bar stands above the own hand area, clear of the own tiles, right of the table's middle.
  RECT own{};
  game.GetHandAreaRect(3, &own);
  Entity* barFrame = game.Ent(game.GetOperationBar()->GetRecord());
  EXPECT_LE(barFrame->GetY() + game.GetOperationBar()->GetHeight() / 2, own.top);
  EXPECT_GT(barFrame->GetY(), own.top - 80);
  EXPECT_GT(barFrame->GetX(), game.GetScreenWidth() / 2);
  // Start and look-on buttons stand at their anchors.
  const int w = game.GetScreenWidth(), h = game.GetScreenHeight();
  EXPECT_EQ(game.Ent(game.GetStartButton())->GetX(), w / 2);
  EXPECT_EQ(game.Ent(game.GetStartButton())->GetY(), 6 * h / 7);
  EXPECT_EQ(game.Ent(game.GetLookOnButton())->GetX(), 40);
  EXPECT_EQ(game.Ent(game.GetLookOnButton())->GetY(), h - 16);
}

TEST_F(FirstViewTest, ResettingTheButtonsClosesAnOpenOperationMode) {
  game.ShowAllOperationButtons(1);
  game.ResetOperationButtons();
  for (int n = 1; n <= 5; ++n) EXPECT_DOUBLE_EQ(StateOf(game, game.GetOperationButton(n)).blend, 0.3);
  EXPECT_TRUE(game.calls.empty());
  game.SetOperationMode(3);
  game.ResetOperationButtons();
  EXPECT_EQ(game.GetOperationMode(), 0);
  EXPECT_EQ(game.calls, (std::vector<std::string>{"ClearHandMarks", "ApplyHandData 3"}));
}

TEST_F(FirstViewTest, TheBeginStepShowsWhatEachUserSeesFirst) {
  struct Case {
    const char* name;
    BOOL lookOn, running;
    int robot, music, roundInPlay;
    bool start, lookOnButton;
    std::vector<std::string> calls;
    std::vector<std::string> hostCalls;
  };
  const std::vector<std::string> repaint = {"PaintWall", "ApplyHandData 3", "ApplyHandData 0",
                                            "ApplyHandData 1", "ApplyHandData 2"};
  const Case cases[] = {
      {"seated before the round", FALSE, FALSE, 0, 0, 0, true, false, {}, {"RefreshSeatPlayers"}},
      {"robot",
       FALSE,
       FALSE,
       1,
       0,
       0,
       true,
       false,
       {"OnStartButton", "ToggleAutoPlay"},
       {"RefreshSeatPlayers"}},
      {"looker-on in a running round",
       TRUE,
       FALSE,
       0,
       0,
       1,
       false,
       true,
       {"ResetForNewRound"},
       {"RefreshSeatPlayers", "RefreshSeatVoices", "CopyRoundOptions"}},
      {"looker-on between rounds",
       TRUE,
       FALSE,
       0,
       0,
       0,
       false,
       true,
       {},
       {"RefreshSeatPlayers", "CopyRoundOptions"}},
      {"back in a running round",
       FALSE,
       TRUE,
       1,
       1,
       1,
       false,
       false,
       {"ResetForNewRound"},
       {"RefreshSeatPlayers", "RefreshSeatVoices", "CopyRoundOptions"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.host.lookOn = c.lookOn;
    t.host.gameRunning = c.running;
    t.host.hostCalls.clear();
    game.SetRobotMode(c.robot);
    game.SetMusicOn(c.music);
    data.start[14] = c.roundInPlay;
    game.ShowControl(game.GetStartButton(), 0);
    game.ShowControl(game.GetLookOnButton(), 0);
    game.calls.clear();
    game.OnGameBegin();
    EXPECT_EQ(game.Ent(game.GetStartButton())->IsVisible(), c.start ? 1 : 0);
    EXPECT_EQ(game.Ent(game.GetLookOnButton())->IsVisible(), c.lookOnButton ? 1 : 0);
    // The calls of the begin step before the repaint, then the whole repaint, then the music.
    std::vector<std::string> before(game.calls.begin(),
                                    std::find(game.calls.begin(), game.calls.end(), "PaintWall"));
    EXPECT_EQ(before, c.calls);
    EXPECT_EQ(t.host.hostCalls, c.hostCalls);
    EXPECT_EQ(game.calls.back() == "ToggleMusic", c.music != 0);
    for (const std::string& call : repaint)
      EXPECT_NE(std::find(game.calls.begin(), game.calls.end(), call), game.calls.end()) << call;
  }
  EXPECT_TRUE(t.Logged("游戏开始!..."));
}

TEST_F(FirstViewTest, RepaintByKindRedrawsTheEntriesOfThatKindAcrossTheWholePool) {
  // Entries of kinds 3 and 2, one of each above the tile count.
  const struct { int entry, kind; } bound[] = {{5, 3}, {200, 3}, {336, 3}, {7, 2}, {250, 2}};
  for (const auto& b : bound) game.Binding(b.entry).kind = b.kind;
  for (const auto& b : bound)
    game.Binding(b.entry).entity->MoveTo(10, 10);  // a change waiting for its redraw
  game.RepaintAreaKind(3);
  for (const auto& b : bound) EXPECT_EQ(game.Binding(b.entry).entity->IsChanged(), b.kind != 3) << b.entry;
  EXPECT_TRUE(game.calls.empty());  // no painter runs for melds
  game.RepaintAreaKind(5);
  EXPECT_EQ(game.calls, (std::vector<std::string>{"PaintDiscards 3", "PaintDiscards 0", "PaintDiscards 1",
                                                  "PaintDiscards 2"}));
  game.calls.clear();
  game.RepaintAreaKind(100);
  for (const auto& b : bound) EXPECT_FALSE(game.Binding(b.entry).entity->IsChanged()) << b.entry;
  for (const char* call : {"PaintWall", "ShowFlowerRecords 1", "PaintOutTile 2", "ShowSeatNameLabel 0"})
    EXPECT_NE(std::find(game.calls.begin(), game.calls.end(), call), game.calls.end()) << call;
}

TEST_F(FirstViewTest, ResetSeatInfoClearsTheMarksAndKeepsTheLabels) {
  game.SetSeatMark(2, MARK_BANKER);
  ASSERT_EQ(game.SeatMarks(2)[0], MARK_BANKER);
  EXPECT_EQ(game.GetSeatInfo(2)->markSprites[0]->IsVisible(), 1);
  Entity* label = game.CreateTextEntity(2, 0, 0, 200, 50, 0xFF00FF, "");
  game.GetSeatInfo(2)->label = label;
  game.ResetSeatInfo();
  EXPECT_EQ(game.SeatMarks(2)[0], 0);
  EXPECT_EQ(game.GetSeatInfo(2)->markSprites[0]->IsVisible(), 0);
  EXPECT_EQ(game.GetSeatInfo(2)->label, label);
}

// The info canvas's pixels.
std::vector<std::uint32_t> CanvasPixels(Entity& canvas) {
  const std::uint32_t* p = CanvasEntity::GetPixels(canvas);
  return std::vector<std::uint32_t>(p, p + canvas.GetWidth() * canvas.GetHeight());
}

TEST_F(FirstViewTest, TheInfoPanelWritesTheStakeOnceAndMarksTheBanker) {
  Entity* canvas = game.GetInfoCanvas();
  ASSERT_NE(canvas, nullptr);
  // What the panel must show, drawn into a second canvas of the same size.
  Entity* expected =
      game.CreateTextEntity(2, -500, -500, canvas->GetWidth(), canvas->GetHeight(), 0xFF00FF, "");
  auto draw = [&](const char* text) {
    CanvasEntity::Clear(*expected);
    game.DrawPlaneImage(expected->GetId(), 30, 50, 30, 30, game.GetImage(TIMG_BUFF), 30, 0, 30, 30, 0, 0.0,
                        1.0, 0xFF00FF, 0);
    game.WritePlaneText(expected->GetId(), 45, 50, text, nullptr);
    return CanvasPixels(*expected);
  };
  const struct {
    int silver, silverPerFan, pointsPerFan;
    const char* text;
    const char* other;
  } cases[] = {{0, 5, 10, " 10 分", " 5 两"}, {1, 5, 10, " 5 两", " 10 分"}};
  for (const auto& c : cases) {
    data.start[21] = c.silver;
    data.start[9] = c.silverPerFan;
    data.start[10] = c.pointsPerFan;
    game.DrawInfoPanel();
    const std::vector<std::uint32_t> first = CanvasPixels(*canvas);
    EXPECT_EQ(first, draw(c.text)) << c.text;
    EXPECT_NE(first, draw(c.other)) << c.text;
    game.DrawInfoPanel();
    EXPECT_EQ(CanvasPixels(*canvas), first) << c.text;  // cleared first: nothing piles up
  }
  RECT r{};
  game.GetInfoTextRect(&r);
  EXPECT_EQ(canvas->IsVisible(), 1);
  EXPECT_EQ(canvas->GetX(), (r.right - r.left) / 2 + r.left + 1);
  EXPECT_EQ(canvas->GetY(), (r.bottom - r.top) / 2 + r.top + 1);
  // The banker's seat carries the mark; the text names nobody.
  game.ResetSeatInfo();
  data.start[11] = 2;  // opposite the own chair 0: view 1
  game.DrawInfoPanel();
  EXPECT_EQ(game.SeatMarks(1)[0], MARK_BANKER);
  for (int v : {0, 2, 3}) EXPECT_EQ(game.SeatMarks(v)[0], 0) << v;
  EXPECT_EQ(game.GetWindMarker(0)->IsVisible(), 1);
}

TEST_F(FirstViewTest, ReadySignsAndTreasureCanvases) {
  for (int chair = 0; chair < 4; ++chair) {
    Entity* sign = game.GetReadySign(chair);
    ASSERT_NE(sign, nullptr);
    const POINT at = game.GetSeatLabelPos(game.ChairToView(chair));
    EXPECT_EQ(sign->GetX(), at.x) << chair;
    EXPECT_EQ(sign->GetY(), at.y) << chair;
    EXPECT_EQ(sign->GetWidth(), 76);
    EXPECT_EQ(ImageEntity::Info(sign)->resourceId, game.GetReadyPicture());
    Entity* popup = game.GetSeatPopup(chair);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetZ(), 32);
    EXPECT_EQ(popup->GetWidth(), 60);
    EXPECT_EQ(popup->GetX(), -100000);
  }
  EXPECT_NE(game.GetReadyPicture(), 0u);
  ASSERT_NE(game.GetLogo(), nullptr);
  EXPECT_EQ(game.GetLogo()->IsVisible(), 1);
  EXPECT_EQ(game.GetLogo()->GetX(), game.GetWorldWidth() / 2 + 28);
  // The wall's game state shows "宝牌" and the wild tile's column in the two canvases.
  data.start[36] = 31;
  data.start[33] = 60;
  data.start[34] = 31;
  game.SetWallFromGameState();
  Entity* caption = game.GetWildCaption();
  Entity* tile = game.GetWildTileCanvas();
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(caption->GetZ(), 10);
  EXPECT_EQ(caption->GetLayer(), 4);
  EXPECT_EQ(caption->IsVisible(), 1);
  EXPECT_EQ(caption->GetX(), 48);
  EXPECT_EQ(caption->GetY(), 41);
  EXPECT_EQ(tile->GetX(), 45);
  EXPECT_EQ(tile->GetY(), 42);
  const std::vector<std::uint32_t> drawn = CanvasPixels(*tile);
  EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](std::uint32_t p) { return (p >> 24) != 0; }),
            40 * 60);
}

}  // namespace

namespace {

// A seat-left latch still set from before the table was entered would keep every seat that
// leaves from being played for: the begin step clears it.
TEST_F(FirstViewTest, TheBeginStepClearsAnOldSeatLeftLatch) {
  game.Clock()[4] = 0;  // the next seat's turn
  game.ArmSeatAutoPlay(0);
  ASSERT_EQ(game.GetTimer9Latch(), 1);
  game.OnGameBegin();
  EXPECT_EQ(game.GetTimer9Latch(), 0);
}

// The logo is the 149 x 132 canvas right of and above the table's middle, with the logo picture
// drawn into it; the ready signs are 76 x 32.
TEST_F(FirstViewTest, TheLogoShowsItsPictureAndTheReadySignsTheirSize) {
  Entity* logo = game.GetLogo();
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->GetX(), game.GetWorldWidth() / 2 + 28);
  EXPECT_EQ(logo->GetY(), game.GetWorldHeight() / 2 - 30);
  EXPECT_EQ(logo->GetWidth(), 149);
  EXPECT_EQ(logo->GetHeight(), 132);
  const std::uint32_t* p = CanvasEntity::GetPixels(*logo);
  ASSERT_NE(p, nullptr);
  const int area = logo->GetWidth() * logo->GetHeight();
  const auto drawn = std::count_if(p, p + area, [](std::uint32_t px) { return (px >> 24) != 0; });
  EXPECT_GT(drawn, area / 4);  // the picture, not an empty canvas
  for (int chair = 0; chair < 4; ++chair) {
    EXPECT_EQ(game.GetReadySign(chair)->GetWidth(), 76) << chair;
    EXPECT_EQ(game.GetReadySign(chair)->GetHeight(), 32) << chair;
  }
}

}  // namespace

namespace {

// Whoever asks to show the bars, a looker-on never gets them: the claim offers show them
// directly, not only through the turn display.
TEST_F(FirstViewTest, ALookerOnAskingForTheBarsGetsThemHidden) {
  game.EnableOperationButtons(1);
  ASSERT_EQ(game.Ent(game.GetOperationBar()->GetRecord())->IsVisible(), 1);
  t.host.lookOn = TRUE;
  game.EnableOperationButtons(1);
  EXPECT_EQ(game.Ent(game.GetOperationBar()->GetRecord())->IsVisible(), 0);
  EXPECT_EQ(game.Ent(game.GetSystemBarFrame()->GetRecord())->IsVisible(), 0);
}

}  // namespace

namespace {

// Each area kind runs its own painter for every seat and nothing else; 100 runs them all, the
// clock and the name labels too, and redraws every bound entry from entry 1 on.
TEST_F(FirstViewTest, EachAreaKindRunsItsOwnPainter) {
  const struct {
    int kind;
    const char* painter;  // its call for view 0; nullptr: none
  } cases[] = {{1, "PaintWall"},           {2, "ApplyHandData 0"}, {3, nullptr},
               {4, "ShowFlowerRecords 0"}, {5, "PaintDiscards 0"}, {6, "PaintOutTile 0"}};
  const char* painters[] = {"PaintWall", "ApplyHandData 0", "ShowFlowerRecords 0", "PaintDiscards 0",
                            "PaintOutTile 0"};
  for (const auto& c : cases) {
    game.calls.clear();
    game.paintedHand.clear();
    game.RepaintAreaKind(c.kind);
    for (const char* p : painters) {
      const bool expected = c.painter && std::string(p) == c.painter;
      EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), p), expected ? 1 : 0)
          << "kind " << c.kind << ": " << p;
    }
    EXPECT_TRUE(game.paintedHand.empty()) << "kind " << c.kind << " paints no clock";
  }
  game.calls.clear();
  game.RepaintAreaKind(100);
  for (const char* p : painters) EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), p), 1) << p;
  EXPECT_EQ(game.paintedHand.size(), 1u);
  // The pool's first entry is 1.
  game.Binding(1).kind = 3;
  game.Binding(1).entity->MoveTo(10, 10);
  game.RepaintAreaKind(3);
  EXPECT_FALSE(game.Binding(1).entity->IsChanged());
}

}  // namespace

namespace {

// Outside the small screen the system bar stands right-aligned at the table view's width, half
// its height and 4 more above the bottom; the operation bar's centre is its half width, the left
// seat's hand-area width and 20 more left of the screen's right edge.
TEST_F(FirstViewTest, TheBarsStandAtTheirAnchors) {
  data.start[28] = 1;
  game.LayoutOperationButtons();
  const int w = game.GetScreenWidth(), h = game.GetScreenHeight();
  BUTTONFRAME* system = game.GetSystemBarFrame();
  Entity* systemFrame = game.Ent(system->GetRecord());
  EXPECT_EQ(systemFrame->GetX(), game.GetTableViewWidth() - system->GetWidth() / 2);
  EXPECT_EQ(systemFrame->GetY(), h - (system->GetHeight() / 2 + 4));
  RECT left{};
  game.GetHandAreaRect(0, &left);
  BUTTONFRAME* bar = game.GetOperationBar();
  EXPECT_EQ(game.Ent(bar->GetRecord())->GetX(), w - bar->GetWidth() / 2 - (left.right - left.left) - 20);
}

}  // namespace
