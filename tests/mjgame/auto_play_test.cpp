// Automatic play: the hand evaluation's scores, the discard it chooses from the table's rows, the
// [AI] weights of the game ini, and the step on the clock's ticks (which button it presses, the
// own kong, the chow's first fitting pair, the discard) on an entered table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjrules/tiles.h"
#include "tests/mjgame/auto_play_game.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"
#include "tests/support/temp_dir.h"

namespace {

using Calls = std::vector<std::string>;

using AIGame = mjtest::NotedMovesGame;
using Codes = mjtest::TileCodes;

// --- The hand's value ---------------------------------------------------------------------------

TEST(EvaluateHandTest, ScoresTheHandLeftWithoutTheLastTile) {
  struct Case {
    const char* name;
    std::vector<int> hand;     // kinds; the last is the tile left out
    std::vector<int> seen;     // kinds seen elsewhere on the table
    std::map<int, int> melds;  // own meld tiles per suit
    int expected;
  };
  const Case cases[] = {
      // A live pair is the eyes (100), 1-2-3 a chow (100), four tiles of one suit 4 shape each.
      {"the example of the rules", {1, 1, 2, 3, 9}, {}, {}, 216},
      {"a triplet whose fourth may come", {5, 5, 5, 31}, {}, {}, 214},
      {"a triplet whose fourth is gone", {5, 5, 5, 31}, {5}, {}, 209},
      {"a pair of honours", {31, 31, 1}, {}, {}, 104},
      {"two live pairs", {1, 1, 5, 5, 9}, {}, {}, 221},
      {"two tiles of a run", {1, 2, 9}, {}, {}, 54},
      {"two tiles of a run whose third is gone", {1, 2, 9}, {3, 3, 3, 3}, {}, 4},
      {"melds in two suits take the shape away", {1, 2, 3, 9}, {}, {{1, 3}, {2, 3}}, 100},
      {"one pung in the hand's suit keeps it", {1, 2, 3, 9}, {1, 1, 1}, {{0, 3}}, 109},
  };
  FakeGameHost host;
  AIGame game;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Codes codes(game);
    int tiles[QUBO_AI_HAND];
    for (int& t : tiles) t = -1;
    int unseen[QUBO_AI_KINDS];
    for (int& u : unseen) u = 4;
    for (std::size_t i = 0; i < c.hand.size(); ++i) {
      tiles[i] = codes.Of(c.hand[i]);
      --unseen[c.hand[i]];
    }
    for (int k : c.seen) --unseen[k];
    int melds[QUBO_AI_SUITS] = {};
    for (const auto& [suit, n] : c.melds) melds[suit] = n;
    EXPECT_EQ(game.EvaluateHand(tiles, unseen, melds, static_cast<int>(c.hand.size()) - 1), c.expected);
  }
}

// --- The discard choice --------------------------------------------------------------------------

class ChooseAutoActionTest : public testing::Test {
 protected:
  void SetUp() override {
    host.gameData = &data;
    data.start[34] = -1;
    data.start[35] = -1;
  }
  void OwnHand(const std::vector<int>& kinds, int first = 0) { game.OwnHand(codes, kinds, first); }

  FakeGameHost host;
  KeptGameData data;
  AIGame game;
  Codes codes{game};
};

TEST_F(ChooseAutoActionTest, TiesGoToTheLowestIndex) {
  // Either odd tile leaves the pair of 5s with one more tile: 105 both.
  OwnHand({5, 5, 11, 21});
  EXPECT_EQ(game.ChooseAutoAction(), 2);
}

TEST_F(ChooseAutoActionTest, RoomOption8DiscardsTheFirstTileOfTheWildKind) {
  OwnHand({1, 1, 2, 3, 9, 24, 9, 31, 24});
  data.start[34] = codes.Of(24);  // the round's wild tile, of kind 24
  host.roomOptions = 8;
  EXPECT_EQ(game.ChooseAutoAction(), 5);
  host.roomOptions = 0;
  EXPECT_NE(game.ChooseAutoAction(), 5);
}

TEST_F(ChooseAutoActionTest, AFullHandWithNothingSeenLetsTheFirstOfFourGo) {
  const std::vector<int> kinds = {8, 8, 8, 13, 14, 15, 15, 15, 15, 21, 21, 24, 24, 35};
  OwnHand(kinds);
  // The rules' own choice, kept: breaking the four 15s leaves a triplet and a chow (661), more
  // than letting the lone honour go (571).
  EXPECT_EQ(game.ChooseAutoAction(), 5);
  int tiles[QUBO_AI_HAND];
  for (int& t : tiles) t = -1;
  int unseen[QUBO_AI_KINDS];
  for (int& u : unseen) u = 4;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    tiles[i] = game.Hand(3, static_cast<int>(i)).nCode;
    --unseen[kinds[i]];
  }
  int melds[QUBO_AI_SUITS] = {};
  EXPECT_EQ(game.EvaluateHand(tiles, unseen, melds, 5), 661);
  EXPECT_EQ(game.EvaluateHand(tiles, unseen, melds, 13), 571);
}

TEST_F(ChooseAutoActionTest, WhatTheTableShowsCounts) {
  // 1-2 waiting on a 3 beside a lone 9: with the 3s still to come the 9 goes; with three 3s
  // discarded and the fourth in a meld of another seat, the run is dead and a tile of it goes.
  OwnHand({1, 2, 9});
  EXPECT_EQ(game.ChooseAutoAction(), 2);
  for (int i = 0; i < 3; ++i) {
    MJTileRecord& d = game.Discard(i, 0);
    d.nCode = codes.Of(3);
    d.nUsed = 1;
    d.nFace = 1;
  }
  MJTileRecord& meld = game.Hand(1, 16);
  meld.nCode = codes.Of(3);
  meld.nUsed = 1;
  meld.nInHand = 0;
  EXPECT_EQ(game.ChooseAutoAction(), 0);
  // A face-down discard tells nothing.
  game.Discard(0, 0).nFace = 0;
  EXPECT_EQ(game.ChooseAutoAction(), 2);
}

TEST_F(ChooseAutoActionTest, WeightsThatMakeEveryHandNegativeStillChooseAHeldTile) {
  QuboAIWeights w;
  w.shape = w.shun = w.jiang = w.pnpn = w.use = -50;
  game.SetAIWeights(w);
  OwnHand({1, 1, 2, 5, 5}, 3);  // records 0-2 hold nothing
  const int i = game.ChooseAutoAction();
  ASSERT_GE(i, 3);
  ASSERT_LE(i, 7);
  EXPECT_EQ(game.Hand(3, i).nUsed, 1);
}

// --- The [AI] weights -----------------------------------------------------------------------------

TEST(LoadAIConfigTest, ReadsTheTenWeightsWithTheirDefaults) {
  testsupport::TempDir dir;
  FakeGameHost host;
  AIGame game;
  host.iniPath = dir.File("qubo.ini");
  dir.Write("qubo.ini", "[GAMESET]\r\nMusic=1\r\n");
  game.LoadAIConfig();
  const QuboAIWeights defaults;
  const QuboAIWeights& w = game.GetAIWeights();
  EXPECT_EQ(std::vector<int>(
                {w.shape, w.shun, w.jiang, w.pnpn, w.gang, w.jiang258, w.w258, w.feng, w.qidui, w.use}),
            std::vector<int>({1, 50, 100, 200, 205, 20, 100, 100, 200, 5}));
  EXPECT_EQ(defaults.shun, 50);

  dir.Write(
      "qubo.ini",
      "[AI]\r\nweight_shape=2\r\nweight_Shun=70\r\nweight_Jiang=90\r\nweight_PnPn=210\r\nweight_Gang=3\r\n"
      "weight_258Jiang=4\r\nweight_258=6\r\nweight_Feng=7\r\nweight_7dui=8\r\nweight_use=-9\r\n");
  game.LoadAIConfig();
  EXPECT_EQ(std::vector<int>(
                {w.shape, w.shun, w.jiang, w.pnpn, w.gang, w.jiang258, w.w258, w.feng, w.qidui, w.use}),
            std::vector<int>({2, 70, 90, 210, 3, 4, 6, 7, 8, -9}));
}

// --- The automatic-play step ----------------------------------------------------------------------

// The bar's actions and the own moves written down instead of sent; the chow's choice writes the
// raised tiles' kinds.
class TickGame : public mjtest::NotedMovesGame {
 public:
  void OnWinButton() override { calls.push_back("win"); }
  void OnKongButton() override { calls.push_back("kong"); }
  void OnPungButton() override { calls.push_back("pung"); }
  void OnChowButton() override { calls.push_back("chow"); }
  void OnPassButton() override { calls.push_back("pass"); }
  int OwnKongFromHand(int code) override {
    calls.push_back("kong from hand " + std::to_string(GetTileKind(code, QUBO_RULE_FLAGS)));
    return 1;
  }
  int OwnKongOnPung(int code) override {
    calls.push_back("kong on pung " + std::to_string(GetTileKind(code, QUBO_RULE_FLAGS)));
    return 1;
  }
  int OwnChowChoice() override {
    std::string raised;
    for (int i = 0; i < 14; ++i)
      if (m_hand[3][i].nRaised)
        raised += " " + std::to_string(GetTileKind(m_hand[3][i].nCode, QUBO_RULE_FLAGS));
    calls.push_back("chow choice" + raised);
    return 1;
  }
};

class AutoPlayTickTest : public testing::Test {
 protected:
  void SetUp() override {
    t.host.gameData = &data;
    data.start[34] = -1;
    data.start[35] = -1;
    t.Start();
    game.SetAutoPlayState(3);
  }
  void Buttons(const std::vector<int>& on) {
    game.ShowAllOperationButtons(0);
    for (int n : on) game.SetOperationButton(n, 1);
  }
  void OwnHand(const std::vector<int>& kinds, int first) { game.OwnHand(codes, kinds, first); }
  // Two clock ticks' worth of automatic play: the first does nothing.
  Calls TwoTicks() {
    game.calls.clear();
    game.SetAutoPlayTicks(0);
    game.AutoPlayTick();
    EXPECT_TRUE(game.calls.empty()) << game.calls.front();
    game.AutoPlayTick();
    return game.calls;
  }

  KeptGameData data;
  mjtest::TableHarness<TickGame> t;
  TickGame& game = t.game;
  Codes codes{game};
};

TEST_F(AutoPlayTickTest, EverySecondTickTakesTheFirstOfferInItsOrder) {
  struct Case {
    std::vector<int> buttons;
    int clockAt;
    bool drawn;
    Calls calls;
  };
  const Case cases[] = {
      {{1, 2, 4, 5}, 1, false, {"win"}},
      {{1, 2, 5}, 1, false, {"kong"}},  // a kong on a discard
      {{1, 5}, 1, false, {"pung"}},
      {{5}, 1, false, {"pass"}},
      {{}, 1, false, {}},            // neither the own turn nor an offer
      {{}, 3, false, {}},            // the own turn before the draw
      {{}, 3, true, {"discard 3"}},  // the lone honour goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buttons.size() << " buttons, clock at " << c.clockAt);
    codes = Codes(game);
    OwnHand({5, 5, 5, 31}, 0);
    if (!c.drawn) game.Hand(3, 0) = MJTileRecord{};
    game.PointClockAt(c.clockAt);
    Buttons(c.buttons);
    EXPECT_EQ(TwoTicks(), c.calls);
  }
}

TEST_F(AutoPlayTickTest, ALookerOnGetsNothing) {
  t.host.lookOn = TRUE;
  game.PointClockAt(3);
  Buttons({4});
  game.AutoPlayTick();
  game.AutoPlayTick();
  EXPECT_TRUE(game.calls.empty());
}

TEST_F(AutoPlayTickTest, TheChosenFlowerIsLaidOut) {
  OwnHand({5, 5, 5, 31}, 0);
  game.flowerCode = game.Hand(3, 3).nCode;
  game.PointClockAt(3);
  Buttons({});
  EXPECT_EQ(TwoTicks(), (Calls{"flower 3"}));
}

TEST_F(AutoPlayTickTest, AnOwnKongIsDeclaredThenTheTurnGoesOn) {
  // Four 7s in the hand, the other tiles dimmed by the kong choice: the kong of the last 7.
  OwnHand({7, 1, 7, 7, 7, 9}, 0);
  game.Hand(3, 1).nDimmed = 1;
  game.Hand(3, 5).nDimmed = 1;
  game.PointClockAt(3);
  Buttons({2});
  Calls calls = TwoTicks();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "kong");
  EXPECT_EQ(calls[1], "kong from hand 7");
  EXPECT_EQ(calls[2].rfind("discard ", 0), 0u);  // the replacement tile's turn goes on

  // A pung of 7s laid, the fourth drawn: the kong onto the pung.
  codes = Codes(game);
  OwnHand({7, 1, 9}, 0);
  for (int i = 14; i < 17; ++i) {
    MJTileRecord& m = game.Hand(3, i);
    m.nCode = codes.Of(7);
    m.nUsed = 1;
    m.nMeld = 1;
  }
  game.Hand(3, 1).nDimmed = 1;
  game.Hand(3, 2).nDimmed = 1;
  Buttons({2});
  calls = TwoTicks();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1], "kong on pung 7");

  // The last undimmed tile's kind has no other tile in the row: the tick ends there.
  codes = Codes(game);
  OwnHand({7, 1, 9}, 0);
  Buttons({2});
  EXPECT_EQ(TwoTicks(), (Calls{"kong"}));
}

TEST_F(AutoPlayTickTest, AChowIsLaidWithTheFirstPairThatFits) {
  // The previous seat discarded a 5: 3-4, 4-6 and 6-7 all fit; 3-4 comes first in row order.
  OwnHand({2, 3, 4, 6, 7, 9}, 1);
  game.Hand(3, 6).nDimmed = 1;  // the 9 takes no part
  game.Entry(CLAIM_ENTRY_CHOW)[CLAIM_FIELD_TILE] = codes.Of(5);
  game.PointClockAt(3);
  Buttons({3, 5});
  EXPECT_EQ(TwoTicks(), (Calls{"chow", "chow choice 3 4"}));

  // Without a fitting pair every tile is lowered again and nothing is laid.
  game.Entry(CLAIM_ENTRY_CHOW)[CLAIM_FIELD_TILE] = codes.Of(31);
  for (int i = 0; i < 14; ++i) game.Hand(3, i).nRaised = 0;
  EXPECT_EQ(TwoTicks(), (Calls{"chow"}));
  for (int i = 0; i < 14; ++i) EXPECT_EQ(game.Hand(3, i).nRaised, 0) << i;

  // An open choice (the chow button in its cancel look) is closed.
  ControlRecord* chow = game.GetOperationButton(3);
  ImageInfo* info = ImageEntity::Info(game.Engine().FindEntity(chow->entityId));
  ASSERT_NE(info, nullptr);
  info->sx = info->sx / 2 * 5;
  EXPECT_EQ(TwoTicks(), (Calls{"chow"}));
}

}  // namespace
