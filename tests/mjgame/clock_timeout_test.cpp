// The clock's time-out on an entered table: what each situation of the own seat sends (through a
// connection that answers from a script), which buttons it leaves, the waiting flag and mode after
// it, and the count of own time-outs that switches automatic play on.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mjrules/tiles.h"
#include "tests/mjgame/auto_play_game.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/scripted_connection.h"
#include "tests/mjgame/table_harness.h"
#include "tests/net/client/fake_app.h"

namespace {

using Calls = std::vector<std::string>;
using Ids = std::vector<std::int32_t>;

// Goes into start word 18 before the table starts. After an own draw the countdown must read this
// value again, which is how the cases tell that the clock was set anew.
constexpr int kTurnSeconds = 15;
constexpr int kClaimSeconds = 8;
// Any non-zero id serves for a running clock; the stopped-clock case puts 0 in its place.
constexpr UINT_PTR kClockTimer = 10001;

// The win and the switch written down too (the switch still runs).
class TimeoutGame : public mjtest::NotedMovesGame {
 public:
  MJTileRecord& Out(int v) { return m_outTile[v]; }
  std::int32_t* Clock() { return m_clock.words; }
  int& Waiting() { return m_waitingDecision; }

  // The base is not called, so a win shows up in calls alone and sends no request of its own.
  int DoWin() override {
    calls.push_back("DoWin");
    return 1;
  }
  // The base must run as well: the last test reads the state and the sign that the real switch
  // leaves behind.
  void ToggleAutoPlay() override {
    calls.push_back("ToggleAutoPlay");
    CQuboGame::ToggleAutoPlay();
  }
};

class ClockTimeoutTest : public testing::Test {
 protected:
  // The host's data, connection and timer id are all in place before Start, so the table is
  // entered with them.
  void SetUp() override {
    SetGameApp(&app);
    t.host.gameData = &data;
    t.host.connection = &conn;
    t.host.clockTimerId = kClockTimer;
    data.start[18] = kTurnSeconds;
    data.start[39] = kClaimSeconds;
    data.start[34] = -1;
    data.start[35] = -1;
    t.Start();
    game.LayoutAllAreas();
  }
  // The app is a member of the fixture, so the global pointer to it is dropped before the fixture
  // is destroyed.
  void TearDown() override { SetGameApp(nullptr); }

  // Copy n (0-3) of a kind's four tiles.
  int Code(int kind, int n) {
    int ids[4] = {-1, -1, -1, -1};
    game.TileIdsOfKind(FirstTileOfKind(kind, QUBO_RULE_FLAGS), ids);
    return ids[n];
  }
  // The own hand of kinds from record 1; with drawn, record 0 holds a tile of kind 31.
  void OwnHand(const std::vector<int>& kinds, bool drawn) {
    std::vector<int> all = kinds;
    // Kind 31 goes in front, so the given kinds begin at record 1: {3, 4, 9, 12, 12} puts the 12s
    // in records 4 and 5.
    all.insert(all.begin(), 31);
    mjtest::TileCodes codes(game);
    game.OwnHand(codes, all, 0);
    if (!drawn) game.Hand(3, 0) = MJTileRecord{};
  }
  int ClickableButtons() {
    int n = 0;
    for (int b = 1; b <= 5; ++b) n += game.GetOperationButton(b) && game.GetOperationButton(b)->IsClickable();
    return n;
  }
  // Covers records 0-13 only, not melds from 14 on. A tile both raised and dimmed counts twice,
  // which does no harm where 0 is expected.
  int MarkedTiles() {
    int n = 0;
    for (int i = 0; i < 14; ++i) n += game.Hand(3, i).nRaised + game.Hand(3, i).nDimmed;
    return n;
  }

  clienttest::FakeApp app;
  KeptGameData data;
  ScriptedConnection conn;
  mjtest::TableHarness<TimeoutGame> t;
  // Refers into the harness, so it has to be declared after t.
  TimeoutGame& game = t.game;
  mjtest::KeptChatLines chat;
};

TEST_F(ClockTimeoutTest, EachSituationOfTheOwnSeat) {
  enum Setup {
    kDrawn = 1,
    kPrevShown = 2,
    kDrawnFlower = 4,
    kRaisedChow = 8,
    kRaisedOnPung = 16,
    kNoClock = 32,
    kLookOn = 64
  };
  struct Case {
    const char* name;
    // clockAt is a view: 3 is the own seat, 1 another one. The modes used are 1 pung, 2 kong, 3
    // chow and 4 win, with 0 for no open choice.
    int setup, waiting, mode, clockAt;
    std::map<std::int32_t, std::int32_t> answers;
    Ids ids;
    Calls calls;
    int waitingAfter, modeAfter;
  };
  // Mode 2 goes four ways. While waiting, the clock at view 1 sends the exposed kong, a raised
  // tile matching a pung sends the added kong, and a drawn tile with nothing raised sends nothing.
  // Not waiting, the choice is closed and the drawn tile discarded.
  const Case cases[] = {
      {"a looker-on's clock", kDrawn | kLookOn, 0, 0, 3, {}, {}, {}, 0, 0},
      {"the view's clock stopped", kDrawn | kNoClock, 0, 0, 3, {}, {}, {}, 0, 0},
      {"a pung the server holds", 0, 1, 1, 1, {{REQ_PUNG, RC_PENDING}}, {REQ_PUNG}, {}, 1, 1},
      {"a claimed kong the server holds",
       0,
       1,
       2,
       1,
       {{REQ_KONG_EXPOSED, RC_PENDING}},
       {REQ_KONG_EXPOSED},
       {},
       0,
       2},
      {"an own kong onto the pung held",
       kDrawn | kRaisedOnPung,
       1,
       2,
       3,
       {{REQ_KONG_ADDED, RC_FAILED}},
       {REQ_KONG_ADDED},
       {},
       0,
       0},
      {"an own kong from the hand held", kDrawn, 1, 2, 3, {}, {}, {}, 0, 0},
      {"a win the server holds", 0, 1, 4, 1, {}, {}, {"DoWin"}, 0, 0},
      {"a chow refused: the own draw",
       kRaisedChow | kPrevShown,
       1,
       3,
       3,
       {{REQ_CHOW, RC_FAILED}},
       {REQ_CHOW, REQ_DRAW},
       {},
       0,
       0},
      {"a drawn flower", kDrawn | kDrawnFlower, 0, 0, 3, {}, {}, {"flower 0"}, 0, 0},
      {"a drawn tile", kDrawn, 1, 0, 3, {}, {}, {"discard 0"}, 0, 0},
      {"an open own kong choice closed, then the discard", kDrawn, 0, 2, 3, {}, {}, {"discard 0"}, 0, 0},
      {"the previous seat's discard: the own draw", kPrevShown, 0, 0, 3, {}, {REQ_DRAW}, {}, 0, 0},
      {"another seat's turn", kPrevShown, 0, 0, 1, {}, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.host.lookOn = (c.setup & kLookOn) ? TRUE : FALSE;
    t.host.clockTimerId = (c.setup & kNoClock) ? 0 : kClockTimer;
    // All cases share one table, so each lays its hand first; the marks, the flower code and the
    // pung below are built on these records.
    OwnHand({3, 4, 9, 12, 12}, c.setup & kDrawn);
    game.ClearHandMarks();
    game.Out(0) = MJTileRecord{};
    if (c.setup & kPrevShown) {
      game.Out(0).nCode = FirstTileOfKind(5, QUBO_RULE_FLAGS);
      game.Out(0).nUsed = 1;
      game.Out(0).nFace = 1;
    }
    game.flowerCode = (c.setup & kDrawnFlower) ? game.Hand(3, 0).nCode : -1;
    if (c.setup & kRaisedChow) {
      game.Hand(3, 1).nRaised = 1;  // 3 and 4 for the 5
      game.Hand(3, 2).nRaised = 1;
      game.Entry(CLAIM_ENTRY_CHOW)[CLAIM_FIELD_TILE] = game.Out(0).nCode;
    }
    if (c.setup & kRaisedOnPung) {
      // A pung of 12s laid; the drawn 12 raised.
      for (int i = 14; i < 17; ++i) {
        // Record 4 is a 12 and serves as the pattern for the meld, so this copy has to come before
        // records 4 and 5 are emptied.
        game.Hand(3, i) = game.Hand(3, 4);
        game.Hand(3, i).nCode = Code(12, i - 14);
        game.Hand(3, i).nInHand = 0;
        game.Hand(3, i).nMeld = 1;
      }
      game.Hand(3, 4) = MJTileRecord{};
      game.Hand(3, 5) = MJTileRecord{};
      // The meld took copies 0-2, leaving copy 3 as the one 12 that can complete the kong without
      // repeating a tile.
      game.Hand(3, 0).nCode = Code(12, 3);
      game.Hand(3, 0).nRaised = 1;
    }
    // All five buttons start clickable, so 0 afterwards shows that the time-out took them away,
    // and 5 that a looker-on's were left alone.
    game.ShowAllOperationButtons(1);
    game.Waiting() = c.waiting;
    game.SetOperationMode(c.mode);
    game.PointClockAt(c.clockAt);
    game.Clock()[1] = 0;
    // Starts from zero, so the 15 seconds expected after a draw can only come from the time-out
    // itself.
    game.SetCountdown(0);
    game.SetAutoPlayState(0);
    conn.answers.clear();
    for (const auto& [id, code] : c.answers) conn.answers[id].code = code;
    // The draw brings a 6 from the wall's index 50.
    conn.answers[REQ_DRAW].words = {0, FirstTileOfKind(6, QUBO_RULE_FLAGS), 50, 0, 0, 0, 0, 0};
    // Cleared last, so nothing sent or noted during the set-up is counted.
    conn.sent.clear();
    game.calls.clear();

    game.OnClockTimeout();

    EXPECT_EQ(conn.TakeIds(), c.ids);
    EXPECT_EQ(game.calls, c.calls);
    EXPECT_EQ(game.Waiting(), c.waitingAfter);
    EXPECT_EQ(game.GetOperationMode(), c.modeAfter);
    EXPECT_EQ(ClickableButtons(), (c.setup & kLookOn) ? 5 : 0);
    // The draw is the last request in both cases that have one, including the chow refused before
    // it.
    const bool drew = !c.ids.empty() && c.ids.back() == REQ_DRAW;
    if (drew) {
      EXPECT_EQ(game.IsClockRunning(), 1);
      EXPECT_EQ(game.GetCountdown(), kTurnSeconds);
      EXPECT_EQ(game.Hand(3, 0).nCode, FirstTileOfKind(6, QUBO_RULE_FLAGS));
    }
    // Closed choices leave no marks; a kong the server holds keeps them.
    if ((c.setup & kRaisedChow) || (c.mode == 2 && !c.waiting)) {
      EXPECT_EQ(MarkedTiles(), 0);
    }
    const bool ownDiscard = !c.calls.empty() && c.calls[0].rfind("discard", 0) == 0;
    // The comparison binds first, then the or, then the choice. Only a time-out that discards or
    // lays a flower counts as one; requests, wins and ignored clocks leave 0.
    EXPECT_EQ(game.GetAutoPlayState(), ownDiscard || c.calls == Calls{"flower 0"} ? 1 : 0);
  }
}

// The state doubles as the count: two time-outs bring it to 2, the sort command sets it back, two
// more reach 2 again, and the third in a row switches to 3.
TEST_F(ClockTimeoutTest, ThreeOwnTimeoutsInARowSwitchAutomaticPlayOn) {
  game.PointClockAt(3);
  const auto timeout = [&] {
    // Each time-out gets a fresh drawn tile in record 0, so each one ends in the same discard.
    OwnHand({3, 4, 9}, true);
    game.OnClockTimeout();
  };
  timeout();
  timeout();
  EXPECT_EQ(game.calls, (Calls{"discard 0", "discard 0"}));
  // A bar command between them starts the count again.
  game.OnCommand(CTL_SORT, nullptr, 0);
  game.calls.clear();
  timeout();
  timeout();
  EXPECT_EQ(game.calls, (Calls{"discard 0", "discard 0"}));
  EXPECT_EQ(game.GetAutoPlayState(), 2);
  timeout();
  // The third time-out still makes its discard, and only then switches automatic play on.
  EXPECT_EQ(game.calls, (Calls{"discard 0", "discard 0", "discard 0", "ToggleAutoPlay"}));
  EXPECT_EQ(chat.Lines(), (Calls{"<c=255>[系统]<c=4953725>游戏已进入系统托管状态，点击鼠标左键解除!\r\n"}));
  EXPECT_EQ(game.GetAutoPlayState(), 3);
  EXPECT_TRUE(game.GetAutoPlaySign()->IsVisible());
}

}  // namespace
