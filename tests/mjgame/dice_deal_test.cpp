// The round's opening: the dice Applies and the deal's waits as the engine holds them, the table's
// own Apply callbacks called directly, and the whole opening on the harness's fake clock, with its
// pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/controls/game_controls.h"
#include "engine/core/engine_core.h"
#include "engine/resources/image_blitter.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_applies.h"
#include "mjgame/table_images.h"
#include "tests/engine/resources/picture_fixtures.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

// The game notes when each stage of the opening arrives (the fake clock's tick) and runs it.
class DiceGame : public CQuboGame {
 public:
  struct Stage {
    UINT command;
    int view;
    DWORD at;
  };
  std::vector<Stage> stages;

  void PlayDealAnimationFwd() override {
    Note(CTL_DICE_DONE, -1);
    CQuboGame::PlayDealAnimationFwd();
  }
  void PaintSeatHandWithSound(int view) override {
    Note(CTL_DEAL_SEAT_DONE, view);
    CQuboGame::PaintSeatHandWithSound(view);
  }
  void DealAnimationStep() override {
    Note(CTL_DEAL_STEP, -1);
    CQuboGame::DealAnimationStep();
  }
  void ShowFlowersWithSound(int view) override { Note(CTL_DEAL_AREAS_DONE, view); }
  void FinishDealSequence() override { Note(CTL_DEAL_FINISH, -1); }

  // The first arrival of a command (its tick), or 0.
  DWORD At(UINT command) const {
    for (const Stage& s : stages)
      if (s.command == command) return s.at;
    return 0;
  }
  std::vector<int> ViewsOf(UINT command) const {
    std::vector<int> out;
    for (const Stage& s : stages)
      if (s.command == command) out.push_back(s.view);
    return out;
  }
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  MJTileRecord& Flower(int v, int i) { return m_flower[v][i]; }
  UINT DiceChain(int side) const { return m_diceApplyGroups[side]; }

 private:
  void Note(UINT command, int view) { stages.push_back(Stage{command, view, GetTickCount()}); }
};

class DiceDealTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallGameControls();
    t.host.chair = 0;
    t.host.gameData = &data;
    t.host.iniPath = t.dir.File("game.ini");
    data.start[34] = data.start[35] = data.start[36] = -1;
    data.start[11] = 3;  // the banker: chair 3, the previous chair, at view position 2
    t.Start();
    t.Run();
    // The own hand's faces, sorted, as the round's start stores them; the start button pressed.
    int own[32];
    CMJTableGame::ClearCodeList(own);
    const int hand[13] = {0, 4, 8, 16, 17, 48, 52, 56, 96, 100, 104, 108, 109};
    std::copy(hand, hand + 13, own);
    game.StoreHandCodesFrom1(3, own);
    game.SortHandTiles(&game.Hand(3, 0), 1, 13);
    game.ShowControl(game.GetStartButton(), 0);
  }
  void TearDown() override { t.viewHost.OnDestroy(); }

  void SetDice(int a, int b, int c, int d) {
    data.start[23] = a;
    data.start[24] = b;
    data.start[25] = c;
    data.start[26] = d;
  }
  // The next Apply id the engine will hand out (one id is used up asking).
  UINT NextApplyId() { return game.Engine().NextApplyId() + 1; }
  // The Applies requested from id first on, as the engine holds them once they are handed over
  // (no time passes, so none of them steps).
  std::vector<const Apply*> RequestedFrom(UINT first) {
    game.Engine().RunApplies();
    std::vector<const Apply*> out;
    for (UINT id = first; id < first + 16; ++id)
      if (const Apply* a = game.Engine().FindApply(id)) out.push_back(a);
    return out;
  }
  // Runs frames until the command has arrived or ms have passed.
  void RunUntil(UINT command, int ms) {
    for (int left = ms; left > 0 && !game.At(command); left -= 30) t.Run();
  }
  int SoundsOf(int id, int flags) const {
    int n = 0;
    for (const auto& s : t.host.sounds) n += s.first == id && s.second == flags;
    return n;
  }

  KeptGameData data;
  mjtest::TableHarness<DiceGame> t;
  DiceGame& game = t.game;
};

// --- The dice's requests ----------------------------------------------------------------------------

TEST_F(DiceDealTest, TwoRollsQueueEightStepsOnTwoChainsAndOnlyTheLastIssuesTheDiceDone) {
  SetDice(3, 5, 2, 6);
  const UINT first = NextApplyId();
  game.RollDiceTwice();
  const std::vector<const Apply*> queued = RequestedFrom(first);
  ASSERT_EQ(queued.size(), 8u);
  struct Row {
    int die;
    bool hold;
    int interval;
    int chain;
  };
  const Row rows[8] = {{0, false, 60, 0}, {1, false, 60, 1}, {0, true, 30, 0}, {1, true, 30, 1},
                       {2, false, 60, 0}, {3, false, 60, 1}, {2, true, 30, 0}, {3, true, 30, 1}};
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE("row " + std::to_string(k + 1));
    const Apply& a = *queued[k];
    EXPECT_EQ(a.ownerId, game.GetDiceEntity(rows[k].die)->GetId());
    EXPECT_EQ(a.callback, rows[k].hold ? &CQuboGame::DiceSoundCallback : &PlayAnimationCallback);
    EXPECT_EQ(a.params.w[ApplyParams::kInterval], rows[k].interval);
    EXPECT_EQ(a.tag, game.DiceChain(rows[k].chain));
    EXPECT_EQ(a.flags & ~APPLY_CHAIN_HEAD, 0u);
    EXPECT_EQ(a.level, 2u);
    EXPECT_EQ(a.params.completion.command, k == 7 ? static_cast<UINT>(CTL_DICE_DONE) : 0u);
    EXPECT_EQ(a.params.completion.arg, nullptr);
  }
  // The heads of the two chains run; every other step waits for the one before it on its side.
  EXPECT_EQ(queued[0]->suspended, 0u);
  EXPECT_EQ(queued[1]->suspended, 0u);
  for (int k = 2; k < 8; ++k) EXPECT_EQ(queued[k]->suspended, 1u) << k;
  EXPECT_EQ(queued[0]->successor, queued[2]->id);
  EXPECT_EQ(queued[2]->successor, queued[4]->id);
}

TEST_F(DiceDealTest, DicePlacesAndFaces) {
  RECT r{};
  game.GetDiceRect(&r);
  EXPECT_EQ(r.left, 406);
  EXPECT_EQ(r.top, 290);
  EXPECT_EQ(r.right, 618);
  EXPECT_EQ(r.bottom, 389);
  struct Case {
    const char* what;
    int dice[4];
    size_t steps;
    int faces[4];  // the animation index each die gets, -1: it keeps what it had
  };
  const Case cases[] = {
      {"two rolls", {3, 5, 2, 6}, 8, {2, 10, 1, 11}},
      {"no second roll", {3, 5, 0, 0}, 4, {2, 10, -1, -1}},
      {"half a second roll", {3, 5, 3, 0}, 4, {2, 10, 2, -1}},
      // Values outside 1-6 have no picture: nothing is read past the twelve animations.
      {"values outside the faces", {7, 13, 0, -2}, 4, {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AnimationDesc* before[4];
    for (int i = 0; i < 4; ++i) before[i] = AnimationEntity::State(game.GetDiceEntity(i))->desc;
    SetDice(c.dice[0], c.dice[1], c.dice[2], c.dice[3]);
    const UINT first = NextApplyId();
    game.RollDiceTwice();
    const std::vector<const Apply*> queued = RequestedFrom(first);
    ASSERT_EQ(queued.size(), c.steps);
    EXPECT_EQ(queued.back()->params.completion.command, static_cast<UINT>(CTL_DICE_DONE));
    for (size_t k = 0; k + 1 < queued.size(); ++k) EXPECT_EQ(queued[k]->params.completion.command, 0u);
    for (int i = 0; i < 4; ++i) {
      Entity* die = game.GetDiceEntity(i);
      // The left dice of both rolls at one place, the right ones beside them.
      EXPECT_EQ(die->GetX(), i % 2 == 0 ? 459 : 565) << i;
      EXPECT_EQ(die->GetY(), 339) << i;
      const AnimationState* s = AnimationEntity::State(die);
      if (c.faces[i] < 0) {
        EXPECT_EQ(s->desc, before[i]) << i;
        continue;
      }
      EXPECT_EQ(s->desc, game.GetDiceAnimation(c.faces[i])) << i;
      EXPECT_EQ(s->flags, 4u) << i;  // paused until its roll step plays it
      EXPECT_FALSE(AnimationEntity::IsPlaying(die)) << i;
    }
  }
}

// --- The callbacks, called directly ------------------------------------------------------------------

class AppliesTest : public testing::Test {
 protected:
  void TearDown() override { SetColourRandom(nullptr); }
  Entity* Make(UINT kind) { return core.CreateEntity(kind, "", 50, 50, 10, 10, 0.0, 1, 1, 1.0); }
  FakeGameHost host;
  EngineCore core;
};

TEST_F(AppliesTest, AHoldStepWaitsASecondOnceThenHides) {
  Entity* e = Make(ENTITY_ANIMATION);
  ApplyParams p = MakeApplyParams(1000, 30, 0, nullptr, 0);
  EXPECT_EQ(HideLaterCallback(e, &p, &core, 1030), 0);
  EXPECT_EQ(p.w[ApplyParams::kInterval], 1000);
  EXPECT_EQ(e->IsVisible(), 1);
  EXPECT_EQ(HideLaterCallback(e, &p, &core, 2030), 1);
  EXPECT_EQ(e->IsVisible(), 0);
  // Made with 100 ms or more, it hides on its first run.
  Entity* other = Make(ENTITY_ANIMATION);
  ApplyParams slow = MakeApplyParams(1000, 100, 0, nullptr, 0);
  EXPECT_EQ(HideLaterCallback(other, &slow, &core, 1100), 1);
  EXPECT_EQ(other->IsVisible(), 0);
  EXPECT_TRUE(host.sounds.empty());
}

TEST_F(AppliesTest, TheVariantsHoldStepPlaysTheDiceSoundOnItsFirstRunOnly) {
  Entity* e = Make(ENTITY_ANIMATION);
  ApplyParams p = MakeApplyParams(1000, 30, 0, nullptr, 0);
  EXPECT_EQ(CQuboGame::DiceSoundCallback(e, &p, &core, 1030), 0);
  EXPECT_EQ(host.sounds, (std::vector<std::pair<int, int>>{{29101, 0x10}}));
  EXPECT_EQ(CQuboGame::DiceSoundCallback(e, &p, &core, 2030), 1);
  EXPECT_EQ(host.sounds.size(), 1u);
  EXPECT_EQ(e->IsVisible(), 0);
}

TEST_F(AppliesTest, ARollStepShowsTheAnimationUntilItsEnd) {
  Entity* e = Make(ENTITY_ANIMATION);
  AnimationDesc strip;
  AnimationDesc::InitStrip(&strip, 9, 0, 106, 99, 60);
  AnimationEntity::Setup(e, &strip, 1.0, 4);
  e->Hide();
  ApplyParams p = MakeApplyParams(1000, 60, 0, nullptr, 0);
  // Paused at first: the first run starts it.
  EXPECT_EQ(PlayAnimationCallback(e, &p, &core, 1060), 0);
  EXPECT_TRUE(AnimationEntity::IsPlaying(e));
  EXPECT_EQ(e->IsVisible(), 1);
  for (DWORD at = 1120; at < 1060 + 540; at += 60) {
    EXPECT_EQ(PlayAnimationCallback(e, &p, &core, at), 0) << at;
    EXPECT_EQ(AnimationEntity::State(e)->frameIndex, (at - 1060) / 60) << at;
  }
  EXPECT_EQ(PlayAnimationCallback(e, &p, &core, 1060 + 540), 1);
  EXPECT_EQ(PlayAnimationCallback(nullptr, &p, &core, 2000), 1);
  delete[] strip.frames;
}

TEST_F(AppliesTest, TheRandomColourReplacesTheOldColourUnlessItDrawsTheKeyOrWhite) {
  Entity* e = Make(ENTITY_CANVAS);
  ASSERT_TRUE(CanvasEntity::Setup(*e, 3, 1, 0));
  const COLORREF old = RGB(200, 40, 60), other = RGB(1, 2, 3);
  CanvasEntity::SetPixel(*e, 0, 0, old);
  CanvasEntity::SetPixel(*e, 1, 0, other);
  CanvasEntity::SetPixel(*e, 2, 0, old);
  const std::vector<std::uint32_t> start(CanvasEntity::GetPixels(*e), CanvasEntity::GetPixels(*e) + 3);
  ApplyParams p = MakeApplyParams(1000, 100, 0, nullptr, 0);
  p.w[7] = 200, p.w[8] = 40, p.w[9] = 60;
  std::vector<int> draws;
  SetColourRandom([&draws] {
    const int v = draws.front();
    draws.erase(draws.begin());
    return v;
  });
  struct Case {
    const char* what;
    int r, g, b;
  };
  for (const Case& c : {Case{"the colour key", 255, 0, 255}, Case{"white", 255, 255, 255},
                        Case{"white drawn above 255", 511, 767, -1}}) {
    SCOPED_TRACE(c.what);
    draws = {c.r, c.g, c.b};
    EXPECT_EQ(RandomColourCallback(e, &p, &core, 1100), 0);
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(std::vector<std::uint32_t>(CanvasEntity::GetPixels(*e), CanvasEntity::GetPixels(*e) + 3),
              start);
    EXPECT_EQ(p.w[7], 200);
    EXPECT_EQ(p.w[8], 40);
    EXPECT_EQ(p.w[9], 60);
  }
  draws = {10, 20, 30};
  EXPECT_EQ(RandomColourCallback(e, &p, &core, 1200), 0);
  const std::uint32_t* px = CanvasEntity::GetPixels(*e);
  EXPECT_EQ(px[0], 0xFF0A141Eu);
  EXPECT_EQ(px[1], start[1]);
  EXPECT_EQ(px[2], 0xFF0A141Eu);
  EXPECT_EQ(p.w[7], 10);
  EXPECT_EQ(p.w[8], 20);
  EXPECT_EQ(p.w[9], 30);
}

// --- The deal --------------------------------------------------------------------------------------

// The view a deal wait carries in its argument word.
int WaitView(const Apply& a) { return *static_cast<const std::int32_t*>(a.params.completion.arg); }

TEST_F(DiceDealTest, TheDealMarksTheHandsAndLaysThemSeatBySeatFromTheBankers) {
  const DealWordCount before = GetDealWordCount();
  const UINT first = NextApplyId();
  game.PlayDealAnimation();
  const std::vector<const Apply*> queued = RequestedFrom(first);
  ASSERT_EQ(queued.size(), 5u);
  const int order[4] = {2, 3, 0, 1};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(queued[k]->callback, &WaitTick);
    EXPECT_EQ(queued[k]->params.w[1], 500 * k);
    EXPECT_EQ(queued[k]->params.completion.command, static_cast<UINT>(CTL_DEAL_SEAT_DONE));
    ASSERT_NE(queued[k]->params.completion.arg, nullptr);
    EXPECT_EQ(WaitView(*queued[k]), order[k]);
  }
  EXPECT_EQ(queued[4]->params.w[1], 2000);
  EXPECT_EQ(queued[4]->params.completion.command, static_cast<UINT>(CTL_DEAL_STEP));
  EXPECT_EQ(queued[4]->params.completion.arg, nullptr);
  EXPECT_EQ(GetDealWordCount().made - before.made, 4);
  // The banker holds fourteen (records 0-13), the others thirteen (1-13).
  for (int v = 0; v < 4; ++v)
    for (int i = 0; i <= 13; ++i) {
      const int held = i > 0 || v == 2 ? 1 : 0;
      EXPECT_EQ(game.Hand(v, i).nUsed, held) << v << " " << i;
      if (held) {
        EXPECT_EQ(game.Hand(v, i).nInHand, 1) << v << " " << i;
      }
    }
  EXPECT_EQ(game.Hand(2, 14).nUsed, 0);

  // Each seat's step plays the discard sound and lays its row; 2 s after the deal began comes the
  // flower step, and without flowers the round's first step 300 ms after it.
  RunUntil(CTL_DEAL_FINISH, 3000);
  EXPECT_EQ(game.ViewsOf(CTL_DEAL_SEAT_DONE), (std::vector<int>{2, 3, 0, 1}));
  EXPECT_EQ(SoundsOf(29103, 1), 4);
  EXPECT_EQ(t.host.sounds.size(), 4u);
  for (int v = 0; v < 4; ++v)
    for (int i = v == 2 ? 0 : 1; i <= 13; ++i) EXPECT_NE(game.Hand(v, i).nObject, 0) << v << " " << i;
  std::vector<DWORD> seats;
  for (const DiceGame::Stage& s : game.stages)
    if (s.command == CTL_DEAL_SEAT_DONE) seats.push_back(s.at);
  ASSERT_EQ(seats.size(), 4u);
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(static_cast<double>(seats[k] - seats[k - 1]), 500, 30) << k;
  EXPECT_NEAR(static_cast<double>(game.At(CTL_DEAL_STEP) - seats[0]), 2000, 30);
  EXPECT_NEAR(static_cast<double>(game.At(CTL_DEAL_FINISH) - game.At(CTL_DEAL_STEP)), 300, 30);
  EXPECT_TRUE(game.ViewsOf(CTL_DEAL_AREAS_DONE).empty());
  // Every word went back with its command.
  EXPECT_EQ(GetDealWordCount().freed - before.freed, 4);
}

// A dealt hand has no melds: a group laid while the dice rolled (a claim a broken server answered
// out of order) goes with the deal, so no row holds more than a hand. Untouched rows stay as dealt.
TEST_F(DiceDealTest, AMeldLaidBeforeTheDealGoesWithIt) {
  for (int i = 15; i <= 17; ++i) {
    MJTileRecord& r = game.Hand(3, i);
    r.nUsed = 1;
    r.nMeld = 1;
    r.nCode = 40;
  }
  game.PlayDealAnimation();
  EXPECT_TRUE(t.Logged("deal: a meld laid before the deal is cleared"));
  for (int v = 0; v < 4; ++v)
    for (int i = 14; i < MJ_HAND_ROW_RECORDS; ++i) EXPECT_EQ(game.Hand(v, i).nUsed, 0) << v << " " << i;
  for (int i = 1; i <= 13; ++i) EXPECT_EQ(game.Hand(3, i).nInHand, 1) << i;
}

TEST_F(DiceDealTest, SeatsWithFlowersShowThem300MsApartAndTheFirstStepFollows) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> flowers;  // view, flowers
    std::vector<int> views;                    // the flower waits' views, 300 ms apart
    int finish;
  };
  const Case cases[] = {
      {"no flowers", {}, {}, 300},
      {"flowers at two seats", {{1, 2}, {3, 1}}, {3, 1}, 900},
      {"every seat", {{0, 1}, {1, 1}, {2, 3}, {3, 1}}, {2, 3, 0, 1}, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int v = 0; v < 4; ++v)
      for (int i = 0; i < 8; ++i) game.Flower(v, i).nUsed = 0;
    for (const auto& [view, count] : c.flowers)
      for (int i = 0; i < count; ++i) game.Flower(view, i).nUsed = 1;
    const UINT first = NextApplyId();
    game.DealAnimationStep();
    const std::vector<const Apply*> queued = RequestedFrom(first);
    ASSERT_EQ(queued.size(), c.views.size() + 1);
    for (size_t k = 0; k < c.views.size(); ++k) {
      EXPECT_EQ(queued[k]->params.w[1], 300 * static_cast<int>(k));
      EXPECT_EQ(queued[k]->params.completion.command, static_cast<UINT>(CTL_DEAL_AREAS_DONE));
      EXPECT_EQ(WaitView(*queued[k]), c.views[k]);
    }
    EXPECT_EQ(queued.back()->params.w[1], c.finish);
    EXPECT_EQ(queued.back()->params.completion.command, static_cast<UINT>(CTL_DEAL_FINISH));
    game.stages.clear();
    RunUntil(CTL_DEAL_FINISH, 2000);
    EXPECT_EQ(game.ViewsOf(CTL_DEAL_AREAS_DONE), c.views);
  }
}

TEST_F(DiceDealTest, AThreePlayerDealSkipsTheEmptySeat) {
  game.SetPlayerCount(3);
  data.start[11] = 2;  // the previous chair of three: view 2
  const UINT first = NextApplyId();
  game.PlayDealAnimation();
  const std::vector<const Apply*> queued = RequestedFrom(first);
  ASSERT_EQ(queued.size(), 4u);
  const int order[3] = {2, 3, 0};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(queued[k]->params.w[1], 500 * k);
    EXPECT_EQ(WaitView(*queued[k]), order[k]);
  }
  EXPECT_EQ(queued[3]->params.w[1], 1500);
  EXPECT_EQ(queued[3]->params.completion.command, static_cast<UINT>(CTL_DEAL_STEP));
  for (int i = 0; i <= 13; ++i) EXPECT_EQ(game.Hand(1, i).nUsed, 0) << i;
  EXPECT_EQ(game.Hand(0, 13).nUsed, 1);
}

// A banker's chair that maps to no seat marks no hand (logged), but every wait still comes and the
// round still reaches its first step.
TEST_F(DiceDealTest, ABankerWithoutASeatStillLeadsToTheFirstStep) {
  data.start[11] = 7;
  const UINT first = NextApplyId();
  game.PlayDealAnimation();
  const std::vector<const Apply*> queued = RequestedFrom(first);
  ASSERT_EQ(queued.size(), 5u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(WaitView(*queued[k]), -1) << k;
  EXPECT_TRUE(t.Logged("deal: the banker's chair has no seat")) << testing::PrintToString(t.LogLines());
  RunUntil(CTL_DEAL_FINISH, 3000);
  EXPECT_NE(game.At(CTL_DEAL_FINISH), 0u);
  EXPECT_NEAR(static_cast<double>(game.At(CTL_DEAL_FINISH) - game.At(CTL_DEAL_STEP)), 300, 30);
  for (int v = 0; v < 4; ++v)
    for (int i = 0; i <= 13; ++i) EXPECT_EQ(game.Hand(v, i).nUsed, 0) << v << " " << i;
  EXPECT_TRUE(t.host.sounds.empty());
}

// A table torn down in the middle of the deal frees each word still waiting exactly once.
TEST_F(DiceDealTest, ATableTornDownInTheMiddleOfTheDealFreesEveryWaitingWordOnce) {
  const DealWordCount before = GetDealWordCount();
  SetDice(3, 5, 0, 0);
  game.RollDiceTwice();
  RunUntil(CTL_DICE_DONE, 3000);
  t.Run(600);  // two seats laid, two waiting
  ASSERT_EQ(game.ViewsOf(CTL_DEAL_SEAT_DONE).size(), 2u);
  const DealWordCount during = GetDealWordCount();
  EXPECT_EQ(during.made - before.made, 4);
  EXPECT_EQ(during.freed - before.freed, 2);
  t.viewHost.OnDestroy();
  const DealWordCount after = GetDealWordCount();
  EXPECT_EQ(after.made - before.made, 4);
  EXPECT_EQ(after.freed - before.freed, 4);
}

// --- The whole opening on the harness's fake clock ----------------------------------------------------

// The moments follow the engine's step rules: a roll's first step one interval (60 ms) after it
// is queued and its nine frames after that, the hold step 30 ms later and its second run a second
// after its first, every step on the first 30 ms frame at or after its time, and a command handled
// on the frame after it was issued. A roll so takes 1650 ms (about 1.6 s on the screen), and
// CTL_DICE_DONE arrives 30 ms after the last one. The deal's waits count from their first step
// (one frame after their request): the flower step about 2 s and the first step about 2.3 s later.
TEST_F(DiceDealTest, TheWholeOpeningRunsOnTheFakeClock) {
  struct Case {
    const char* what;
    int dice[4];
    DWORD diceDone, finish;
    int diceSounds;
  };
  const Case cases[] = {
      {"two rolls", {3, 5, 2, 6}, 3330, 5700, 4},
      {"one roll", {3, 5, 0, 0}, 1680, 4050, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.stages.clear();
    t.host.sounds.clear();
    game.LayoutAllAreas();
    SetDice(c.dice[0], c.dice[1], c.dice[2], c.dice[3]);
    const DWORD start = GetTickCount();
    game.RollDiceTwice();
    RunUntil(CTL_DEAL_FINISH, 8000);
    EXPECT_NEAR(static_cast<double>(game.At(CTL_DICE_DONE) - start), c.diceDone, 30);
    EXPECT_NEAR(static_cast<double>(game.At(CTL_DEAL_FINISH) - start), c.finish, 30);
    // Each die's stop sounds once; every seat's hand once.
    EXPECT_EQ(SoundsOf(29101, 0x10), c.diceSounds);
    EXPECT_EQ(SoundsOf(29103, 1), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(game.GetDiceEntity(i)->IsVisible(), 0) << i;
  }
}

// The dice strips and the win sign hold no pixels between rolls: the table's entry decodes them
// (a broken file ends the program there) and gives them back, a roll decodes the strips of its
// values, keyed as at the entry, and the deal's end gives them back again, also when a move cut
// the opening short.
TEST_F(DiceDealTest, TheDiceStripsHoldPixelsOnlyFromTheRollToTheDealsEnd) {
  ResourceManager& rm = ResourceManager::Instance();
  auto loadedStrips = [&] {
    std::vector<int> out;
    for (int i = 0; i < 12; ++i)
      if (rm.IsLoaded(game.GetImage(TIMG_DICE1 + i))) out.push_back(i);
    return out;
  };
  EXPECT_EQ(loadedStrips(), std::vector<int>{});
  EXPECT_FALSE(rm.IsLoaded(game.GetImage(TIMG_WIN)));
  EXPECT_TRUE(rm.IsLoaded(game.GetImage(TIMG_TABLE)));
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut by a move" : "whole");
    game.stages.clear();
    game.LayoutAllAreas();
    SetDice(3, 5, 2, 6);
    game.RollDiceTwice();
    // The left die's strips are 1-6, the right die's 7-12.
    EXPECT_EQ(loadedStrips(), (std::vector<int>{1, 2, 10, 11}));
    const ImageRecord* strip = rm.GetImage(game.GetImage(TIMG_DICE1 + 2));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(restest::RecordPixel(*strip, 0, 0), 0x000000FFu) << "the blue corner is clear";
    EXPECT_EQ(restest::RecordPixel(*strip, 8 * 106 + 53, 54) >> 24, 255u);
    if (cut) {
      t.Run();
      game.FinishDealAtOnce();
    } else {
      RunUntil(CTL_DEAL_FINISH, 8000);
      ASSERT_NE(game.At(CTL_DEAL_FINISH), 0u);
    }
    EXPECT_EQ(loadedStrips(), std::vector<int>{});
  }
}

// A move of the round that comes while the dice roll or the hands are dealt ends the opening at
// once, as its last step would (every hand marked, the dice gone, the deal's last step run once),
// and what of the opening was still on its way is dropped; the next round's opening runs whole.
TEST_F(DiceDealTest, AMoveDuringTheOpeningEndsItAtOnceAndDropsItsLaterSteps) {
  struct Case {
    const char* what;
    int at;         // ms after the dice start
    int seatsLaid;  // seats the deal had laid before the move
  };
  const Case cases[] = {
      {"dice tumbling", 300, 0},
      {"half the deal", 3330 + 700, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.stages.clear();
    t.host.sounds.clear();
    for (int v = 0; v < 4; ++v)
      for (int i = 0; i <= 13; ++i) game.Hand(v, i).nUsed = 0;
    game.LayoutAllAreas();
    SetDice(3, 5, 2, 6);
    const DWORD start = GetTickCount();
    game.RollDiceTwice();
    t.Run(static_cast<int>(start + c.at - GetTickCount()));
    EXPECT_EQ(game.ViewsOf(CTL_DEAL_SEAT_DONE).size(), static_cast<std::size_t>(c.seatsLaid));
    EXPECT_EQ(game.At(CTL_DEAL_FINISH), 0u);

    game.FinishDealAtOnce();
    game.FinishDealAtOnce();  // a second move finds the opening over
    EXPECT_EQ(game.ViewsOf(CTL_DEAL_FINISH).size(), 1u);
    for (int v = 0; v < 4; ++v)
      for (int i = v == 2 ? 0 : 1; i <= 13; ++i) EXPECT_EQ(game.Hand(v, i).nUsed, 1) << v << " " << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(game.GetDiceEntity(i)->IsVisible(), 0) << i;

    // Long after the opening's own end: none of its steps came late.
    const std::size_t stages = game.stages.size();
    const std::size_t sounds = t.host.sounds.size();
    t.Run(7000);
    EXPECT_EQ(game.stages.size(), stages);
    EXPECT_EQ(t.host.sounds.size(), sounds);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(game.GetDiceEntity(i)->IsVisible(), 0) << i;
  }
  // The next opening is not cut: it reaches its last step by itself.
  game.stages.clear();
  game.RollDiceTwice();
  RunUntil(CTL_DEAL_FINISH, 8000);
  EXPECT_EQ(game.ViewsOf(CTL_DEAL_SEAT_DONE).size(), 4u);
  EXPECT_EQ(game.ViewsOf(CTL_DEAL_FINISH).size(), 1u);
}

// The dice rectangle's pixels as the window shows them.
std::vector<std::uint32_t> DicePixels(DiceGame& game, const platform::Surface& picture) {
  RECT r{};
  game.GetDiceRect(&r);
  ScreenViewport view{};
  game.GetViewport(&view);
  const int dx = view.centreX - view.halfWidth, dy = view.centreY - view.halfHeight;
  std::vector<std::uint32_t> out;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(picture.Pixel(x - dx, y - dy));
  return out;
}

// Pictures of the opening: the dice tumbling, at rest on 3 and 5 (exactly the last frames of their
// pictures), the deal half way and the table after it.
TEST_F(DiceDealTest, PicturesOfTheOpening) {
  SetDice(3, 5, 2, 6);
  const DWORD start = GetTickCount();
  game.RollDiceTwice();
  t.Run(300);
  for (int i = 0; i < 2; ++i) {
    const AnimationState* s = AnimationEntity::State(game.GetDiceEntity(i));
    EXPECT_TRUE(AnimationEntity::IsPlaying(game.GetDiceEntity(i))) << i;
    EXPECT_GT(s->frameIndex, 0u) << i;
    EXPECT_LT(s->frameIndex, 8u) << i;
  }
  const std::vector<std::uint32_t> tumbling = DicePixels(game, t.Picture());
  EXPECT_FALSE(t.SaveFrame("mjgame-dice-deal-1").empty());

  t.Run(static_cast<int>(start + 1000 - GetTickCount()));
  EXPECT_FALSE(t.SaveFrame("mjgame-dice-deal-2").empty());
  const std::vector<std::uint32_t> atRest = DicePixels(game, t.Picture());
  EXPECT_NE(atRest, tumbling);
  // The same place drawn with the last frames of "骰子3" and "骰子11" instead of the dice.
  Entity* die[2] = {game.GetDiceEntity(0), game.GetDiceEntity(1)};
  Entity* still[2] = {};
  const UINT pictures[2] = {game.GetImage(TIMG_DICE1 + 2), game.GetImage(TIMG_DICE1 + 10)};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(AnimationEntity::State(die[i])->picture, pictures[i]) << i;
    EXPECT_EQ(AnimationEntity::State(die[i])->sx, 8u * 106) << i;
    die[i]->Hide();
    die[i]->Redraw();
    still[i] = game.CreateImageEntity(2, die[i]->GetX(), die[i]->GetY(), pictures[i], 8 * 106, 0, 106, 99, "",
                                      BLIT_NO_MATTE);
    ASSERT_NE(still[i], nullptr);
    still[i]->SetZ(5000);
    still[i]->Show();
    still[i]->Redraw();
  }
  game.Engine().GetScreen()->InvalidateAll();
  t.Run();
  EXPECT_EQ(DicePixels(game, t.Picture()), atRest);
  for (int i = 0; i < 2; ++i) {
    game.Engine().DestroyEntity(still[i]);
    die[i]->Show();
    die[i]->Redraw();
  }

  // Half way through the deal: the banker's (right) and the own hand laid, the other two not yet.
  RunUntil(CTL_DICE_DONE, 3000);
  t.Run(600);
  EXPECT_EQ(game.ViewsOf(CTL_DEAL_SEAT_DONE), (std::vector<int>{2, 3}));
  EXPECT_NE(game.Hand(3, 1).nObject, 0);
  EXPECT_EQ(game.Hand(0, 1).nObject, 0);
  EXPECT_FALSE(t.SaveFrame("mjgame-dice-deal-3").empty());
  RunUntil(CTL_DEAL_FINISH, 3000);
  EXPECT_FALSE(t.SaveFrame("mjgame-dice-deal-4").empty());
  // The dice have gone from the table.
  EXPECT_NE(DicePixels(game, t.Picture()), atRest);
}

// The automatic-play sign's lettering changes colour every 100 ms through its Apply.
TEST_F(DiceDealTest, TheAutomaticPlaySignChangesItsLetteringsColour) {
  Entity* sign = game.GetAutoPlaySign();
  ASSERT_NE(sign, nullptr);
  const Apply* apply = game.Engine().FindApply(game.GetAutoPlaySignApply());
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(apply->callback, &RandomColourCallback);
  EXPECT_EQ(apply->ownerId, sign->GetId());
  EXPECT_EQ(apply->params.w[ApplyParams::kInterval], 100);
  EXPECT_NE(apply->suspended, 0u) << "the hidden sign's colours wait for automatic play";
  auto count = [sign](std::uint32_t pixel) {
    const std::uint32_t* px = CanvasEntity::GetPixels(*sign);
    return std::count(px, px + sign->GetWidth() * sign->GetHeight(), pixel);
  };
  const std::uint32_t letters = 0xFF000000u | (apply->params.w[7] << 16) | (apply->params.w[8] << 8) |
                                static_cast<std::uint32_t>(apply->params.w[9]);
  const auto lettered = count(letters);
  EXPECT_GT(lettered, 100) << "the whole inside of the lettering has the colour";
  std::vector<int> draws = {10, 20, 30};
  SetColourRandom([&draws] {
    if (draws.empty()) return 255;  // white from then on: no further change
    const int v = draws.front();
    draws.erase(draws.begin());
    return v;
  });
  ASSERT_EQ(game.Engine().RestartApply(game.GetAutoPlaySignApply()), 1);  // as automatic play starts
  t.Run(120);
  SetColourRandom(nullptr);
  EXPECT_EQ(count(letters), 0);
  EXPECT_EQ(count(0xFF0A141Eu), lettered);
  // Shown as automatic play shows it, the lettering dark on the blue sign.
  sign->Show();
  sign->Redraw();
  EXPECT_FALSE(t.SaveFrame("mjgame-dice-deal-5").empty());
}

}  // namespace
