// The general table's notices and clock on the GDI table view, in the view's test application: the
// notices written by the record writers and handed to the application's notification sink, the
// own chair 1, the host's pauses recorded instead of waited. The round's start with its dice, deal,
// turn display, clock and wild indicator; the round's end; players leaving and coming back; the
// claim buttons' reset; the turn handlers where the general table differs; the clock's moves; and
// a whole round of the test table played into the view, saved as pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/mj_game_table_view.h"
#include "client/notification_sink.h"
#include "client/qubo_app.h"
#include "mjgame/gdi_pictures.h"
#include "mjgame/mj_game.h"
#include "net/base/game_notices.h"
#include "net/client/game_ids.h"
#include "net/client/game_keys.h"
#include "net/zfk/zfk_notify.h"
#include "platform/base/clock.h"
#include "platform/display/display.h"
#include "platform/skin/skin.h"
#include "tests/client/dialog_test_support.h"
#include "tests/client/gdi_view_app.h"
#include "tests/support/generated_skins.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"
#include "tools/game_server.h"
#include "tools/test_table.h"

namespace {

using gditest::Calls;
constexpr int kWidth = 796, kHeight = 632;
constexpr int kOwnChair = 1;
// Own chair 1: chair 2 sits at view 0, chair 3 at view 1, chair 0 at view 2.
constexpr int kChairAtView0 = 2, kChairAtView1 = 3, kChairAtView2 = 0;

// The general table with what the tests look at written down: the steps of the round's start, the
// clock's frames, the voices and the clock's time-outs (the own moves' time-out is not under test
// here: it is only counted).
class HandlerGame : public CMJGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  MJTileRecord& Wall(int i) { return m_wall[i]; }
  MJTileRecord& OutTile(int v) { return m_outTile[v]; }
  MJTileRecord& Discard(int v, int i) { return m_discard[v][i]; }
  std::int32_t* Clock() { return m_clock.words; }
  std::int32_t* ClaimEntry(int k) { return ClaimBlockEntry(k); }
  // The automatic draw and discard armed, as the own moves' time-out arms them.
  void ArmAutoTimers() {
    m_timer10 = 10;
    m_timer11 = 11;
  }

  void ShowReadyIcon() override { calls.push_back("ShowReadyIcon"); }
  void RollDiceTwice() override {
    calls.push_back("dice");
    CMJGame::RollDiceTwice();
  }
  void PlayDealAnimation() override {
    calls.push_back("deal");
    CMJGame::PlayDealAnimation();
  }
  void ShowTurnState() override {
    calls.push_back("ShowTurnState");
    CMJGame::ShowTurnState();
  }
  void StartClock() override {
    calls.push_back("StartClock");
    CMJGame::StartClock();
  }
  void PaintClock() override {
    calls.push_back("clock " + std::to_string(m_clock.words[4]));
    CMJGame::PaintClock();
  }
  void PlayActionSound(int seat, const std::string& name) override {
    voices.push_back(std::to_string(seat) + " " + name);
  }
  void OnClockTimeout() override { ++timeouts; }

  Calls calls;
  Calls voices;
  int timeouts = 0;
};

using HandlerApp = gditest::GdiApp<HandlerGame>;
using gditest::RecordingHost;

Calls g_chat;
void RecordChat(const char* text) { g_chat.push_back(text); }

// Bytes of a record made by its writer.
template <typename Rec, typename Writer>
std::vector<std::uint8_t> Bytes(const Rec& rec, Writer write, std::size_t capacity) {
  std::vector<std::uint8_t> out(capacity);
  out.resize(write(rec, out.data(), out.size()));
  return out;
}

class GdiHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clienttest::UseMemoryDisplay();
    std::string error;
    ASSERT_TRUE(testsupport::LinkDefaultSkin(m_dir.File("skins/skin1"), &error)) << error;
    m_app = std::make_unique<HandlerApp>();
    m_host = std::make_unique<RecordingHost>(*m_app);
    m_app->SetTableViewKind(1);
    m_app->SetRole(kOwnChair, false);
    m_app->SetGameSettings(1, 0, 1);  // silent: the deal waits 500 ms a seat
    m_app->Services().sleep = [this](DWORD ms) { game().calls.push_back("sleep " + std::to_string(ms)); };
    ASSERT_EQ(m_app->GetSkin()->Load(), TRUE);
    m_oldChat = GetChatLineSink();
    SetChatLineSink(RecordChat);
    g_chat.clear();
    ASSERT_TRUE(
        m_parent.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0));
    m_view = new CMJGameTableView;
    ASSERT_TRUE(m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &m_parent,
                               AFX_IDW_PANE_FIRST, nullptr));
    m_view->OnInitialUpdate();
    m_view->OnSkinChanged();
    m_view->MoveWindow(1, 1, kWidth - 2, kHeight - 2, TRUE);
    m_view->SendMessage(UM_TABLE_READY);
    clienttest::Pump();
    game().calls.clear();
  }
  void TearDown() override {
    SetChatLineSink(m_oldChat);
    if (m_parent.m_hWnd) m_parent.DestroyWindow();
    clienttest::Pump();
    m_app->GetSkin()->Unload();
    m_host.reset();
    m_app.reset();
  }
  HandlerGame& game() { return m_app->game; }
  // A notice through the application's notification sink.
  void Notice(std::int32_t id, const std::vector<std::uint8_t>& bytes) {
    m_app->GetEventHandler()->Dispatch(id, bytes.data(), bytes.size());
  }
  // The round-start record: banker chair 0 (view 2), its turn with a drawn tile, turn 15 s, claim
  // 5 s, dice 3 5 2 6, the own thirteen tiles, the wild indicator at wall index `indicator`.
  RoundStartRecord StartRecord(int indicator) {
    RoundStartRecord rec{};
    std::fill(std::begin(rec.startList), std::end(rec.startList), -1);
    for (auto& list : rec.flowers) std::fill(std::begin(list), std::end(list), -1);
    std::int32_t* w = rec.state;
    w[RS_BANKER] = kChairAtView2;
    w[RS_CURRENT_CHAIR] = kChairAtView2;
    w[RS_OPTIONS] = 0x101;  // in play, the current chair holds a drawn tile
    w[RS_TURN_SECONDS] = 15;
    w[RS_CLAIM_SECONDS] = 5;
    const std::int32_t dice[4] = {3, 5, 2, 6};
    std::copy(dice, dice + 4, w + RS_DICE);
    w[RS_WILD_INDICATOR_INDEX] = indicator;
    w[RS_WILD_INDICATOR_TILE] = indicator >= 0 ? 44 : -1;
    w[RS_WILD_TILE] = w[RS_WILD_TILE_2] = -1;
    w[RS_FRONT_INDEX] = 0;
    w[RS_WALL_START] = 0;
    for (int c = 0; c < 4; ++c) rec.chairWords[c] = 13;
    // The own tiles in an order the sort changes: 4 x 12, 4 x 11, ..., 4 x 0.
    for (int i = 0; i < 13; ++i) rec.startList[i] = 4 * (12 - i);
    std::reverse(rec.startList, rec.startList + 13);
    return rec;
  }
  void StartRound(int indicator = -1) {
    const RoundStartRecord rec = StartRecord(indicator);
    Notice(NTF_ROUND_START, Bytes(rec, WriteRoundStart, ROUND_START_BYTES));
  }
  bool Visible(int id) const { return ::IsWindowVisible(::GetDlgItem(m_view->m_hWnd, id)) != FALSE; }
  CSkinButton* Button(int id) { return m_view->GetClaimButton(id); }
  void SavePicture(const char* name) {
    const platform::Surface* s = platform::GetWindowSurface(m_parent.m_hWnd);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile(name)));
  }

  testsupport::TempProgramDir m_dir;
  // Time stands still: no view timer fires unless a test sends it.
  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_time{&m_clock};
  std::unique_ptr<HandlerApp> m_app;
  std::unique_ptr<RecordingHost> m_host;
  CWnd m_parent;
  CMJGameTableView* m_view = nullptr;
  ChatLineSink m_oldChat = nullptr;
};

// The calls of one kind (their text starting so) in order.
Calls Only(const Calls& calls, const std::string& prefix) {
  Calls out;
  for (const std::string& c : calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

TEST_F(GdiHandlersTest, TheRoundStartsWithTheDiceTheDealTheTurnAndTheClockOneAfterTheOther) {
  ASSERT_TRUE(Visible(IDC_TABLE_START));
  StartRound();
  EXPECT_FALSE(Visible(IDC_TABLE_START)) << "the start button goes first";
  const Calls& calls = game().calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ShowReadyIcon"), 0) << "no ready icons";
  // The steps and the pauses between them, in order: two rolls of nine frames, the deal's seats
  // (500 ms each while silent) and their flowers, then the turn display and the clock.
  Calls steps;
  for (const std::string& c : calls)
    if (c.rfind("clock", 0) != 0) steps.push_back(c);
  Calls want{"dice"};
  for (int roll = 0; roll < 2; ++roll) {
    for (int f = 0; f < 9; ++f) want.push_back("sleep 60");
    want.push_back("sleep 600");
    if (roll == 0) want.push_back("sleep 400");
  }
  want.push_back("deal");
  for (int seat = 0; seat < 4; ++seat) want.push_back("sleep 500");
  for (int seat = 0; seat < 4; ++seat) want.push_back("sleep 300");
  want.push_back("ShowTurnState");
  want.push_back("StartClock");
  EXPECT_EQ(steps, want);
  EXPECT_EQ(game().Engine().GetSystemCallbackCount(), 0) << "no command queued";
  EXPECT_EQ(game().Engine().GetIncomingCount(), 0);
  // The clock at the banker (view 2, hand 4) with its turn time, the view's clock timer running.
  const std::int32_t* clock = game().Clock();
  EXPECT_EQ(clock[0], 1);
  EXPECT_EQ(clock[1], 1);
  EXPECT_EQ(clock[2], 15);
  EXPECT_EQ(clock[3], 1);
  EXPECT_EQ(clock[4], 4);
  EXPECT_EQ(clock[5], 0) << "the drawn hand position is the engine clock's";
  EXPECT_NE(m_view->GetClockTimerId(), 0u);
  // The claim buttons laid out, shown and off (the turn is not the own seat's).
  for (int id : {1810, 1811, 1812, 1813, 1814}) {
    EXPECT_TRUE(Visible(id)) << id;
    EXPECT_FALSE(Button(id)->IsWindowEnabled()) << id;
  }
  // Every seat dealt: the banker's fourteen, the own row from the game data, sorted from record 1.
  EXPECT_EQ(game().Hand(2, 0).nUsed, 1);
  for (int i = 1; i <= 13; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(game().Hand(3, i).nUsed, 1);
    if (i > 1) {
      EXPECT_GE(game().TileSortKeyOf(game().Hand(3, i - 1).nCode),
                game().TileSortKeyOf(game().Hand(3, i).nCode));
    }
  }
  EXPECT_EQ(game().Hand(3, 0).nUsed, 0);
  EXPECT_TRUE(Only(m_host->calls, "timer 3").empty()) << "no wild indicator, no lifted tile";
  SavePicture("gdi-handlers-round-start.png");
}

// A round in play entered on the GDI view (a player coming back): the table ready message rebuilds
// the whole table from the game data's round record and table snapshot.
TEST_F(GdiHandlersTest, ARunningRoundEnteredIsRebuiltFromTheTableSnapshot) {
  RoundStartRecord rec = StartRecord(-1);
  // Chair 2 (view 0) is at its turn with a drawn tile; the own chair holds ten tiles and a pung.
  rec.state[RS_CURRENT_CHAIR] = kChairAtView0;
  rec.state[RS_FRONT_INDEX] = 60;
  rec.chairWords[kOwnChair] = 10;
  std::fill(std::begin(rec.startList), std::end(rec.startList), -1);
  for (int i = 0; i < 10; ++i) rec.startList[i] = 4 * i;
  const std::vector<std::uint8_t> bytes = Bytes(rec, WriteRoundStart, ROUND_START_BYTES);
  CMJGameData* data = m_app->GetGameData();
  ASSERT_NE(data->StoreRoundStart(bytes.data(), bytes.size()), nullptr);
  // The snapshot: chair 0's discards 5 and 9, chair 3's 60; the own pung of kind 15 from chair 0.
  std::int32_t* start = data->GetStartBlock();
  auto list = [&](const TableSnapshotList& l, int chair, std::int32_t count,
                  std::vector<std::int32_t> words) {
    start[MJ_START_SNAPSHOT_WORD + SnapshotCountOffset(l, chair) / 4] = count;
    for (std::size_t i = 0; i < words.size(); ++i)
      start[MJ_START_SNAPSHOT_WORD + (SnapshotEntryOffset(l, chair, 0) / 4) + i] = words[i];
  };
  list(SNAPSHOT_DISCARDS, kChairAtView2, 2, {5, 9});
  list(SNAPSHOT_DISCARDS, kChairAtView1, 1, {60});
  list(SNAPSHOT_PUNGS, kOwnChair, 1, {49, 58, 67, -1, kChairAtView2, 0, 0});
  ASSERT_TRUE(data->IsRoundInPlay());

  m_app->SetRole(kOwnChair, false, true);
  // The start button as the last round's end left it: the rebuilt round hides it.
  ::ShowWindow(::GetDlgItem(m_view->m_hWnd, IDC_TABLE_START), SW_SHOW);
  m_view->SendMessage(UM_TABLE_READY);
  clienttest::Pump();
  EXPECT_FALSE(Visible(IDC_TABLE_START)) << "no start button in a running round";

  // The wall: the sixty tiles before the front index are gone.
  int wall = 0;
  for (int i = 0; i < MJ_WALL_RECORDS; ++i) wall += game().Wall(i).nUsed != 0;
  EXPECT_EQ(wall, std::min(game().GetTileCount(), MJ_WALL_RECORDS) - 60);
  EXPECT_EQ(game().Wall(59).nUsed, 0);
  EXPECT_EQ(game().Wall(60).nUsed, 1);
  // The discards by view, none taken into an out-tile while the seat at its turn holds a tile.
  const auto discards = [&](int v) {
    std::vector<int> codes;
    for (int i = 0; i < MJ_DISCARD_ROW_RECORDS; ++i)
      if (game().Discard(v, i).nUsed) codes.push_back(game().Discard(v, i).nCode);
    return codes;
  };
  EXPECT_EQ(discards(2), (std::vector<int>{5, 9}));
  EXPECT_EQ(discards(1), (std::vector<int>{60}));
  EXPECT_TRUE(discards(0).empty());
  for (int v = 0; v < 4; ++v) EXPECT_EQ(game().OutTile(v).nUsed, 0) << v;
  // The own row: the pung laid, the ten tiles of the game data in the hand, sorted.
  std::vector<int> hand, meld;
  for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) {
    const MJTileRecord& r = game().Hand(3, i);
    if (!r.nUsed) continue;
    if (r.nInHand)
      hand.push_back(r.nCode);
    else if (r.nMeld == 1)
      meld.push_back(r.nCode);
  }
  std::sort(meld.begin(), meld.end());
  EXPECT_EQ(meld, (std::vector<int>{49, 58, 67}));
  // Sorted by kind, highest first: 36 is kind 11, then 8 (9), 16 (8), ... 0 (1).
  EXPECT_EQ(hand, (std::vector<int>{36, 8, 16, 24, 32, 4, 12, 20, 28, 0}));
  // The seat at its turn holds its drawn tile; the clock points at it with the turn time.
  EXPECT_EQ(game().Hand(0, 0).nUsed, 1);
  EXPECT_EQ(game().Hand(3, 0).nUsed, 0);
  EXPECT_EQ(game().Clock()[1], 1) << "running";
  EXPECT_EQ(game().Clock()[4], 0) << "at view 0";
  EXPECT_EQ(game().GetCountdown(), 15);
  EXPECT_NE(m_view->GetClockTimerId(), 0u);
  m_view->Redraw();
  clienttest::Pump();
  SavePicture("gdi-round-entered.png");
}

TEST_F(GdiHandlersTest, AWildIndicatorIsLiftedForTwoSecondsAndOneOutsideTheWallMarksNothing) {
  StartRound(40);
  EXPECT_EQ(game().Wall(40).nLifted, 1);
  EXPECT_EQ(game().Wall(40).nFace, 1) << "the deal turned it face up";
  EXPECT_EQ(Only(m_host->calls, "timer 3"), Calls{"timer 3 2000"});
  SavePicture("gdi-handlers-indicator-lifted.png");
  m_view->SendMessage(WM_TIMER, 3);
  EXPECT_EQ(game().Wall(40).nLifted, 0) << "the tick lays it down";

  m_host->calls.clear();
  StartRound(500);
  for (int i = 0; i < MJ_WALL_RECORDS; ++i) EXPECT_EQ(game().Wall(i).nLifted, 0) << i;
  EXPECT_TRUE(Only(m_host->calls, "timer 3").empty());
}

TEST_F(GdiHandlersTest, TheRoundEndAlwaysSoundsAndShowsTheWinnersTileOnTheWinningFace) {
  StartRound();
  m_host->calls.clear();
  game().voices.clear();
  RoundEndRecord rec{};
  std::int32_t* head = rec.head;
  head[RE_NO_SOUND] = 1;  // the record asks for silence
  head[RE_WINNER_MARKS + kChairAtView0] = 1;
  head[RE_DISCARDER] = kChairAtView2;
  head[RE_WINNER] = kChairAtView0;
  head[RE_WIN_TILE] = 8;
  for (int c = 0; c < 4; ++c) {
    std::int32_t* hand = head + RE_HANDS + 32 * c;
    std::fill(hand, hand + 32, -1);
    for (int i = 0; i < 13; ++i) hand[i] = 4 * i + c % 4;
  }
  Notice(NTF_ROUND_END, Bytes(rec, WriteRoundEnd, ROUND_END_HEAD_WORDS * 4));
  EXPECT_EQ(Only(m_host->calls, "sound"), Calls{"sound 29106 0"}) << "played whatever word 175 says";
  EXPECT_EQ(Only(m_host->calls, "ShowResult"), Calls{"ShowResult"}) << "the round's result shown";
  EXPECT_TRUE(Only(m_host->calls, "AddRoundScore").empty());
  EXPECT_TRUE(game().voices.empty()) << "no seat's voice";
  // The winner (view 0) shows the winning tile on its out-tile with the winning face.
  const MJTileRecord& out = game().OutTile(0);
  EXPECT_EQ(out.nUsed, 1);
  EXPECT_EQ(out.nCode, 8);
  EXPECT_EQ(out.nWin, 1);
  RECT place{};
  game().GetOutTileRect(0, &place);
  HBITMAP hu = game().GetGdiPicture(GDI_HU);
  ASSERT_NE(hu, nullptr);
  HDC picture = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(picture, hu);
  HDC window = ::GetDC(m_view->m_hWnd);
  const int frameX = game().TileImageIndex(8) * 42;
  int compared = 0, same = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 42; ++x) {
      const COLORREF want = GetPixel(picture, frameX + x, y);
      if (want == RGB(0, 0, 255)) continue;  // the key
      ++compared;
      same += GetPixel(window, place.left + x, place.top + y) == want;
    }
  ::ReleaseDC(m_view->m_hWnd, window);
  SelectObject(picture, old);
  DeleteDC(picture);
  EXPECT_GT(compared, 500);
  EXPECT_EQ(same, compared) << "drawn from \"MJ_HU\"";
  // Every hand laid down face up.
  for (int v = 0; v < 4; ++v) EXPECT_EQ(game().Hand(v, 1).nFace, 1) << v;
  SavePicture("gdi-handlers-round-end.png");
}

TEST_F(GdiHandlersTest, PlayersLeavingAndComingBackGetAChatLineAndNothingElse) {
  struct Case {
    int kind;
    const char* line;
  } cases[] = {
      {1, "<c=255>[系统]<c=4953725>玩家2重新回到了游戏!\r\n"},
      {2, "<c=255>[系统]<c=4953725>玩家2离开了游戏!\r\n"},
      {7, nullptr},
      {8, nullptr},
      {3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    g_chat.clear();
    m_host->calls.clear();
    PlayerStateNotice notice{kChairAtView0, c.kind, -1};
    Notice(NTF_PLAYER_STATE, Bytes(notice, WritePlayerState, PLAYER_STATE_BYTES));
    EXPECT_EQ(g_chat, c.line ? Calls{c.line} : Calls{});
    EXPECT_TRUE(m_host->calls.empty()) << "no sound, no timer, no sprite";
  }
  // A chair not at the table has no seat and no name: nothing is written.
  g_chat.clear();
  PlayerStateNotice stranger{7, 2, -1};
  Notice(NTF_PLAYER_STATE, Bytes(stranger, WritePlayerState, PLAYER_STATE_BYTES));
  EXPECT_TRUE(g_chat.empty());
}

TEST_F(GdiHandlersTest, ResettingTheClaimButtonsLeavesTheWinButtonAndClearsTheMode) {
  game().ShowAllOperationButtons(1);
  game().SetOperationMode(3);
  game().Hand(3, 2).nDimmed = 1;
  game().ResetOperationButtons();
  for (int id : {1810, 1812, 1813, 1814}) EXPECT_FALSE(Button(id)->IsWindowEnabled()) << id;
  EXPECT_TRUE(Button(1811)->IsWindowEnabled()) << "胡 stays on";
  EXPECT_EQ(game().GetOperationMode(), 0);
  EXPECT_EQ(game().Hand(3, 2).nDimmed, 1) << "the mode is cleared directly: the marks stay";
  // A looker-on's buttons are left as they are.
  m_app->SetRole(kOwnChair, true);
  game().ShowAllOperationButtons(1);
  game().SetOperationMode(2);
  game().ResetOperationButtons();
  EXPECT_TRUE(Button(1813)->IsWindowEnabled());
  EXPECT_EQ(game().GetOperationMode(), 2);
}

TEST_F(GdiHandlersTest, TheTurnsTimeOutRunsTheClocksTimeOutOnlyForAPlayerWhoseClaimTimeRuns) {
  // The own claim time on view 0's discard: its out-tile shown, the hand at the own seat (6), 3 s
  // left, a mode set.
  auto arm = [&] {
    game().OutTile(0).nUsed = 1;
    game().OutTile(0).nCode = 12;
    game().Clock()[4] = 6;
    game().SetCountdown(3);
    game().SetOperationMode(1);
    game().timeouts = 0;
    m_host->calls.clear();
  };
  struct Case {
    const char* name;
    void (*spoil)(HandlerApp&);
    bool runs;
  } cases[] = {
      {"all conditions met", [](HandlerApp&) {}, true},
      {"a looker-on", [](HandlerApp& app) { app.SetRole(kOwnChair, true); }, false},
      {"view 0's discard hidden", [](HandlerApp& app) { app.game.OutTile(0).nUsed = 0; }, false},
      {"the hand elsewhere", [](HandlerApp& app) { app.game.Clock()[4] = 4; }, false},
      {"the countdown at 0", [](HandlerApp& app) { app.game.SetCountdown(0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_app->SetRole(kOwnChair, false);
    arm();
    c.spoil(*m_app);
    const int countdown = game().GetCountdown();
    Notice(NTF_TURN_TIMEOUT, std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(game().timeouts, c.runs ? 1 : 0);
    EXPECT_EQ(game().GetOperationMode(), c.runs ? 0 : 1);
    EXPECT_EQ(game().GetCountdown(), c.runs ? 0 : countdown);
  }
}

TEST_F(GdiHandlersTest, TheTurnsTimeOutKillsTheAutomaticTimers) {
  game().ArmAutoTimers();
  Notice(NTF_TURN_TIMEOUT, std::vector<std::uint8_t>(16, 0));
  EXPECT_EQ(Only(m_host->calls, "kill"), (Calls{"kill 10", "kill 11"}));
  EXPECT_EQ(game().timeouts, 0) << "the clock is not at the own seat";
}

TEST_F(GdiHandlersTest, ADrawTakesThePreviousOutTileEvenHiddenAndOnlyTheKongOfFourOwnTilesIsCalled) {
  StartRound();
  // Chair 0 (view 2) discarded 12, which was then hidden; chair 3 (view 1) draws.
  game().OutTile(2).nUsed = 0;
  game().OutTile(2).nCode = 12;
  TileDrawnNotice draw{kChairAtView1, 200, 60};
  Notice(NTF_DRAW, Bytes(draw, WriteTileDrawn, TILE_DRAWN_BYTES));
  EXPECT_EQ(game().Discard(2, 0).nUsed, 1);
  EXPECT_EQ(game().Discard(2, 0).nCode, 12) << "the code goes into the discards all the same";
  EXPECT_EQ(game().Hand(1, 0).nUsed, 1);
  EXPECT_EQ(game().Wall(60).nUsed, 0);
  EXPECT_EQ(game().Clock()[4], 2) << "the hand at view 1";
  EXPECT_EQ(game().GetCountdown(), 15);

  struct Kong {
    std::int32_t id;
    Calls voices;
  } kongs[] = {{NTF_KONG_FROM_HAND, {"1 gang1"}}, {NTF_KONG_EXPOSED, {}}, {NTF_KONG_ON_PUNG, {}}};
  for (const Kong& k : kongs) {
    SCOPED_TRACE(k.id);
    game().voices.clear();
    MeldNotice meld{kChairAtView1, kChairAtView2, {20, 21, 22, 23}, 30, 70};
    Notice(k.id, Bytes(meld, WriteMeldNotice, MELD_NOTICE_BYTES));
    EXPECT_EQ(game().voices, k.voices);
  }
  // A win chance on a pung's kong (form 2) leaves the countdown running.
  game().SetCountdown(9);
  WinChanceNotice chance{kChairAtView1, kChairAtView1, 23, 2, {0, 0, 0, 0}};
  Notice(NTF_WIN_CHANCE, Bytes(chance, WriteWinChance, WIN_CHANCE_BYTES));
  EXPECT_EQ(game().GetCountdown(), 9);
  EXPECT_EQ(game().voices.back(), "1 gang2");
}

TEST_F(GdiHandlersTest, TheClockHandMovesStepByStepWithARepaintAndAPauseEach) {
  game().Clock()[0] = 1;
  game().Clock()[5] = 3;
  game().TC_MoveClockHand(6, 0);
  EXPECT_EQ(game().calls, (Calls{"clock 7", "sleep 100", "clock 0", "sleep 100"}));
  EXPECT_EQ(game().Clock()[4], 0);
  game().calls.clear();
  game().TC_MoveClockHand(4, 0);
  EXPECT_EQ(Only(game().calls, "clock"), (Calls{"clock 3", "clock 2", "clock 1", "clock 0"}));
  // The same seat: the target stored, nothing drawn; a target off the face: nothing at all.
  game().calls.clear();
  game().TC_MoveClockHand(2, 2);
  game().TC_MoveClockHand(2, 9);
  EXPECT_TRUE(game().calls.empty());
  EXPECT_EQ(game().Clock()[4], 2);
  EXPECT_EQ(game().Clock()[5], 3) << "the drawn position is never written";

  // StartClock points the hand at the current chair and leaves word 5 as it was.
  StartRound();
  game().Clock()[5] = 3;
  std::int32_t* start = m_app->GetGameData()->GetStartBlock();
  start[RS_CURRENT_CHAIR] = kOwnChair;
  start[RS_OPTIONS] = 0x1;  // no drawn tile: the claim time
  game().StartClock();
  EXPECT_EQ(game().Clock()[4], 6);
  EXPECT_EQ(game().Clock()[2], 5);
  EXPECT_EQ(game().Clock()[5], 3);
}

TEST_F(GdiHandlersTest, ShortRecordsChairsAtNoSeatAndWallIndexesOffTheWallChangeNothing) {
  StartRound();
  m_host->calls.clear();
  game().calls.clear();
  const std::vector<MJTileRecord> before(&game().Hand(0, 0), &game().Hand(0, 0) + 4 * MJ_HAND_ROW_RECORDS);
  const std::vector<std::int32_t> clock(game().Clock(), game().Clock() + 21);
  // Each handler straight from the game, with a record one word long.
  const std::uint8_t shortRecord[4] = {1, 0, 0, 0};
  CMJGame& g = game();
  g.OnDealHand(shortRecord, sizeof shortRecord);
  g.OnRoundEnd(shortRecord, sizeof shortRecord);
  g.OnPlayerLeftOrBack(shortRecord, sizeof shortRecord);
  g.OnTileDrawn(shortRecord, sizeof shortRecord);
  g.OnDiscard(shortRecord, sizeof shortRecord);
  g.OnFlower(shortRecord, sizeof shortRecord);
  g.OnPung(shortRecord, sizeof shortRecord);
  g.OnChow(shortRecord, sizeof shortRecord);
  for (std::int32_t id : {NTF_KONG_EXPOSED, NTF_KONG_FROM_HAND, NTF_KONG_ON_PUNG})
    g.OnKong(id, shortRecord, 4);
  g.OnPungAnnounce(shortRecord, sizeof shortRecord);
  g.OnChowAnnounce(shortRecord, sizeof shortRecord);
  g.OnWinChance(shortRecord, sizeof shortRecord);
  EXPECT_TRUE(m_host->calls.empty());
  EXPECT_TRUE(game().calls.empty());
  EXPECT_TRUE(g_chat.empty());
  EXPECT_EQ(std::memcmp(before.data(), &game().Hand(0, 0), before.size() * sizeof(MJTileRecord)), 0);
  EXPECT_TRUE(std::equal(clock.begin(), clock.end(), game().Clock()));

  // A draw by a chair at no seat, from a wall index off the wall: no row, no hand, no wall record.
  std::vector<MJTileRecord> wall(&game().Wall(0), &game().Wall(0) + MJ_WALL_RECORDS);
  TileDrawnNotice draw{9, 200, 500};
  Notice(NTF_DRAW, Bytes(draw, WriteTileDrawn, TILE_DRAWN_BYTES));
  MeldNotice kong{-1, 9, {20, 21, 22, 23}, 30, -5};
  Notice(NTF_KONG_EXPOSED, Bytes(kong, WriteMeldNotice, MELD_NOTICE_BYTES));
  DiscardNotice discard{8, {0, 0, 0, 0}, 12};
  Notice(NTF_DISCARD, Bytes(discard, WriteDiscardNotice, DISCARD_NOTICE_BYTES));
  EXPECT_EQ(std::memcmp(before.data(), &game().Hand(0, 0), before.size() * sizeof(MJTileRecord)), 0);
  EXPECT_EQ(std::memcmp(wall.data(), &game().Wall(0), wall.size() * sizeof(MJTileRecord)), 0);
  EXPECT_EQ(game().Clock()[4], clock[4]) << "no hand move for no seat";
}

// --- A round of the test table into the view -------------------------------------------------------

// The client at chair 1 is never asked anything: the banker (chair 0) discards the 9 that chair 3
// pungs, chair 3 discards, and chair 2 draws the red dragon that completes its hand. The client
// holds no pair and no run the discards could open, so no claim is offered to it.
constexpr char kWatchedRoundScript[] = R"(# chair 2 wins on its own draw before the client's turn
own 1
banker 0
dice 3 5 2 6
indicator 36
hand 0 2 5 8 12 15 18 22 25 28 32 33 34 36 9
hand 1 1 4 7 11 14 17 21 24 27 32 33 34 36
hand 2 1 2 3 11 12 13 21 22 23 31 31 31 35
hand 3 9 9 3 6 13 16 19 26 29 5 15 25 34
draws 35
takes 3 pung
takes 2 win
claim-seconds 5
)";

class GdiRoundTest : public GdiHandlersTest {
 protected:
  void SetUp() override {
    GdiHandlersTest::SetUp();
    CTestGameServer::Options options;
    options.key = kGameKeyTable;
    m_server = std::make_unique<CTestGameServer>(options);
    TableScript script;
    TableScriptError error;
    ASSERT_TRUE(ParseTableScript(kWatchedRoundScript, script, error)) << error.line << ": " << error.message;
    m_table = std::make_unique<CTestTable>(*m_server, script);
    ASSERT_TRUE(m_server->Start());
    CQuboServerClient* conn = m_app->GetConnection();
    conn->SetupCodecKey();
    conn->SetReplyWaitForTests(5000);
    conn->SetCommThreadId(m_notices);  // the notices the socket delivers are not read: the table's are
    BOOL proxyFailed = FALSE;
    ASSERT_TRUE(conn->Connect("", "127.0.0.1", m_server->Port(), &proxyFailed));
  }
  void TearDown() override {
    m_app->GetConnection()->Close();
    m_table.reset();
    m_server.reset();
    GdiHandlersTest::TearDown();
  }
  // The table's notices not yet handed on, through the application's sink, in the table's order;
  // their ids.
  std::vector<std::int32_t> DeliverNotices() {
    std::vector<std::int32_t> ids;
    const std::vector<TableEvent> events = m_table->Events();
    for (; m_delivered < events.size(); ++m_delivered) {
      const TableEvent& e = events[m_delivered];
      if (e.kind != TableEvent::Kind::kNotice) continue;
      ids.push_back(e.id);
      Notice(e.id, e.data);
    }
    return ids;
  }
  // Every record in use of a row.
  int InUse(int v) {
    int n = 0;
    for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) n += game().Hand(v, i).nUsed != 0;
    return n;
  }

  std::unique_ptr<CTestGameServer> m_server;
  std::unique_ptr<CTestTable> m_table;
  std::shared_ptr<CZfkThreadQueue> m_notices = std::make_shared<CZfkThreadQueue>();
  std::size_t m_delivered = 0;
};

TEST_F(GdiRoundTest, ARoundOfTheTestTablePlaysOnTheView) {
  std::string text;
  const int handled = m_table->RequestsHandled();
  ASSERT_TRUE(m_host->RequestReady(text)) << text;
  // The answer goes out before the table deals: the round has begun once the request is handled.
  ASSERT_TRUE(m_table->WaitRequestsHandled(handled + 1, 5000));
  ASSERT_TRUE(m_table->RoundStarted());
  EXPECT_EQ(DeliverNotices(), (std::vector<std::int32_t>{NTF_READY, NTF_READY, NTF_READY, NTF_READY,
                                                         NTF_ROUND_START, NTF_DEAL_HAND}));
  // After the deal: the banker's fourteen at view 2, the own thirteen face up and sorted, the clock
  // at the banker.
  EXPECT_FALSE(Visible(IDC_TABLE_START));
  EXPECT_EQ(InUse(2), 14);
  EXPECT_EQ(InUse(3), 13);
  EXPECT_EQ(game().IsHandFaceUp(3), 1);
  // The dealt row sorted at once (no sort sparkle on this table): sort keys fall from record 1 on.
  for (int i = 2; i <= 13; ++i)
    EXPECT_GE(game().TileSortKeyOf(game().Hand(3, i - 1).nCode),
              game().TileSortKeyOf(game().Hand(3, i).nCode))
        << i;
  EXPECT_EQ(game().Clock()[4], 4);
  m_view->Redraw();
  clienttest::Pump();
  SavePicture("gdi-round-dealt.png");

  // The banker's 9 pung by chair 3 (view 1), which discards.
  ASSERT_EQ(m_table->Release(3), 3);
  const std::vector<std::int32_t> mid = DeliverNotices();
  EXPECT_EQ(mid, (std::vector<std::int32_t>{NTF_DISCARD, NTF_PUNG_ANNOUNCE, NTF_PUNG, NTF_DISCARD}));
  EXPECT_EQ(game().voices, (Calls{"1 peng1"}));
  EXPECT_EQ(game().OutTile(2).nUsed, 0) << "the banker's 9 went into the pung";
  EXPECT_EQ(game().OutTile(1).nUsed, 1) << "chair 3's discard lies out";
  EXPECT_EQ(game().Clock()[4], 0) << "the turn passes to view 0";
  EXPECT_EQ(game().GetCountdown(), 5) << "the claim time";
  for (int id : {1810, 1811, 1812, 1813, 1814}) EXPECT_FALSE(Button(id)->IsWindowEnabled()) << id;
  m_view->Redraw();
  clienttest::Pump();
  SavePicture("gdi-round-mid.png");

  // Chair 2 (view 0) draws the red dragon and wins on it.
  m_table->RunToClientDecision();
  ASSERT_TRUE(m_table->RoundOver());
  EXPECT_EQ(m_table->Winner(), kChairAtView0);
  const std::vector<std::int32_t> end = DeliverNotices();
  ASSERT_FALSE(end.empty());
  EXPECT_EQ(end.front(), NTF_DRAW);
  EXPECT_EQ(end.back(), NTF_ROUND_END);
  EXPECT_EQ(game().Discard(1, 0).nUsed, 1) << "chair 3's untaken discard went into its discards";
  EXPECT_EQ(game().OutTile(0).nWin, 1) << "the winner's tile on the winning face";
  for (int v = 0; v < 4; ++v) EXPECT_EQ(game().Hand(v, 1).nFace, 1) << "every hand laid down face up: " << v;
  EXPECT_EQ(std::count(m_host->calls.begin(), m_host->calls.end(), "sound 29106 0"), 1);
  m_view->Redraw();
  clienttest::Pump();
  SavePicture("gdi-round-laid-down.png");
}

}  // namespace
