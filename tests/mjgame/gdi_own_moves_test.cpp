// The general class's own moves under the GDI table view, against the test game server on
// loopback: its operation buttons (start, pung, kong, chow, pass), the discard and the draw, the
// added kong's wait for the seats that may win on it, the clock's time-out with the automatic
// draw and discard it arms for the seat before the own one, and the view timers 4, 7 and 11. A
// window with the view's push buttons stands in for the GDI view; the host records sounds,
// timers and pauses, and the system player's requests are recorded too.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mjgame/claim_block.h"
#include "net/base/game_notices.h"
#include "net/client/game_ids.h"
#include "platform/controls/controls.h"
#include "platform/skin/skin.h"
#include "platform/window/framework.h"
#include "tests/mjgame/gdi_game.h"
#include "tests/mjgame/server_link.h"
#include "tests/support/skin_calls.h"
#include "tests/support/sound_record.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<std::int32_t>;
using mjtest::WordAt;

constexpr int kTurnSeconds = 15;
constexpr int kClaimSeconds = 5;
constexpr int kAutoDelay = 3;
constexpr DWORD kClockStepMs = 100;
constexpr int kOwnSeat = 6, kPrevSeat = 0;  // clock hand positions
constexpr const char* kVoices = "/voices/11/";
// A tile of kind 25 (suit 2, rank 5).
constexpr int kFive = 76;

class MovesGame : public mjtest::GdiGame {
 public:
  std::int32_t* Entry(int k) { return ClaimBlockEntry(k); }
  int& Waiting() { return m_waitingDecision; }
  std::int32_t& Mode() { return ClockWords()[10]; }
  std::int32_t& ClockHand() { return ClockWords()[4]; }
  std::int32_t& ClockFlag() { return ClockWords()[11]; }
  void ApplyHandData(int p) override {
    calls.push_back("ApplyHandData " + std::to_string(p));
    mjtest::GdiGame::ApplyHandData(p);
  }
  void OnClockTimeout() override {
    calls.push_back("OnClockTimeout");
    mjtest::GdiGame::OnClockTimeout();
  }
  std::vector<std::string> calls;
};

Bytes Words(std::vector<std::int32_t> words) {
  Bytes b(words.size() * 4);
  platform::ByteWriter w(b.data(), b.size());
  for (std::int32_t v : words) w.I32(v);
  return b;
}

class GdiOwnMovesTest : public testing::Test {
 protected:
  void SetUp() override {
    SetGameApp(&app);
    app.userId = 1001;
    host().userId = 1001;
    host().chairUsers[1] = 1002;
    host().clockTimerId = 10000;
    host().voiceFolders[3] = kVoices;
    data().start[18] = kTurnSeconds;
    data().start[39] = kClaimSeconds;
    data().start[40] = kAutoDelay;
    ASSERT_TRUE(link.Start());
    host().connection = &link.conn;
    ASSERT_TRUE(view.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 796, 632), nullptr, 0));
    const struct {
      int id;
      const char* caption;
    } buttons[] = {{1800, ""},   {1801, "请求看牌"}, {1810, "过"}, {1811, "胡"},
                   {1812, "豆"}, {1813, "碰"},       {1814, "吃"}};
    for (const auto& b : buttons) {
      auto button = std::make_unique<CButton>();
      ASSERT_TRUE(button->Create(b.caption, WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 24), &view, b.id));
      m_buttons.push_back(std::move(button));
    }
    host().tableView = view.m_hWnd;
    host().gdiWindow = view.m_hWnd;
    game.LayoutAllAreas();
  }
  void TearDown() override {
    link.conn.Close();
    m_buttons.clear();
    view.DestroyWindow();
    SetGameApp(nullptr);
  }
  FakeGameHost& host() { return setup.host; }
  KeptGameData& data() { return setup.data; }
  HWND Button(int id) { return GetDlgItem(view.m_hWnd, id); }
  // The own hand from record 1 (record 0 the drawn tile when given), face up.
  void OwnHand(const std::vector<int>& codes, int drawn = -1) {
    std::vector<int> list = codes;
    list.resize(MJ_CODE_LIST_WORDS, -1);
    game.SetSeatHand(3, list.data());
    if (drawn >= 0) game.SetDrawnTile(3, drawn);
    game.MarkSeatHand(3);
  }
  // The own hand tiles' codes, in ascending order.
  std::vector<int> HandCodes() {
    std::vector<int> out;
    for (int i = 0; i < 18; ++i)
      if (game.Hand(3, i).nUsed && game.Hand(3, i).nInHand) out.push_back(game.Hand(3, i).nCode);
    std::sort(out.begin(), out.end());
    return out;
  }
  int IndexOf(int code) {
    for (int i = 0; i < 18; ++i)
      if (game.Hand(3, i).nUsed && game.Hand(3, i).nCode == code) return i;
    return -1;
  }
  // The voice files the system player was asked for, with their flags.
  std::vector<std::string> Voices() const {
    std::vector<std::string> out;
    for (const platform::SoundRequest& r : voices.Requests())
      if (r.source == platform::SoundRequest::Source::kFile)
        out.push_back(r.file + " " + std::to_string(r.flags));
    return out;
  }
  // The pauses of the moves, without the clock hand's 100 ms steps.
  std::vector<DWORD> MovePauses() const {
    std::vector<DWORD> out;
    for (DWORD ms : setup.host.pauses)
      if (ms != kClockStepMs) out.push_back(ms);
    return out;
  }
  bool HasSound(int id, int flags) const {
    const auto& s = setup.host.sounds;
    return std::find(s.begin(), s.end(), std::make_pair(id, flags)) != s.end();
  }

  mjtest::ServerTableApp app;
  mjtest::GdiTableSetup setup;
  mjtest::ServerLink link;
  testsupport::SoundRecord voices;
  CWnd view;
  std::vector<std::unique_ptr<CButton>> m_buttons;
  MovesGame game;
};

TEST_F(GdiOwnMovesTest, StartWorksOnlyWhileTheViewShowsItsButton) {
  ShowWindow(Button(1800), SW_HIDE);
  game.OnStartButton();
  EXPECT_TRUE(host().hostCalls.empty()) << "no ready request without the shown start button";

  ShowWindow(Button(1800), SW_SHOW);
  testsupport::ClearSkinCallLog();
  game.OnStartButton();
  EXPECT_EQ(host().hostCalls, (std::vector<std::string>{"RequestReady", "ShowOwnReady"}));
  EXPECT_TRUE(HasSound(29010, 5));
  const auto log = testsupport::SkinCallLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].number, 39) << "the skin library is told before the button is hidden";
  EXPECT_FALSE(IsWindowVisible(Button(1800)));
  EXPECT_EQ(host().ownReady, Words({1001, 12, 3, 0, 0, 0, 0, 0}));

  // A refused ready request: its text in a box, and the table closes.
  ShowWindow(Button(1800), SW_SHOW);
  host().readyAnswer = FALSE;
  host().readyText = "银子不够";
  game.OnStartButton();
  ASSERT_EQ(host().messageBoxes.size(), 1u);
  EXPECT_EQ(host().messageBoxes[0].first, "银子不够");
  EXPECT_EQ(host().closeRequests, 1);
}

TEST_F(GdiOwnMovesTest, APungAnotherSeatMayWinOnWaitsOnTheClock) {
  OwnHand({40, 41, 60});
  game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OWNER] = 1;
  game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_TILE] = 42;
  game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OTHER_WIN] = 1;
  game.SetCountdown(5);
  game.OnPungButton();
  EXPECT_EQ(link.Seen(), (Ids{REQ_CLAIM_PUNG}));
  EXPECT_EQ(game.GetCountdown(), 4);
  EXPECT_EQ(game.Mode(), 1);
  EXPECT_EQ(Voices(), (std::vector<std::string>{std::string(kVoices) + "peng0.wav 131073"}));

  // On the last second the time-out lays the pung after its pause.
  link.Answer(REQ_PUNG, RC_PENDING);
  game.SetCountdown(1);
  game.OnPungButton();
  EXPECT_EQ(game.GetCountdown(), 1) << "the pung held open asks again in a second";
  EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), "OnClockTimeout"), 1);
  EXPECT_EQ(MovePauses(), (std::vector<DWORD>{500}));
  EXPECT_EQ(link.Seen(), (Ids{REQ_CLAIM_PUNG, REQ_PUNG}));
}

TEST_F(GdiOwnMovesTest, APungTheServerHoldsOpenWaitsASecondWithoutTheWaitingFlag) {
  OwnHand({40, 41, 60});
  game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OWNER] = 1;
  game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_TILE] = 42;
  game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OPTION_COUNT] = 2;
  game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OPTIONS] = 40;
  game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OPTIONS + 1] = 41;
  game.SetCountdown(6);
  link.Answer(REQ_PUNG, RC_PENDING);
  game.OnPungButton();
  EXPECT_EQ(link.Seen(), (Ids{REQ_CLAIM_PUNG, REQ_PUNG}));
  EXPECT_EQ(game.GetCountdown(), 1);
  EXPECT_EQ(game.Mode(), 1);
  EXPECT_EQ(game.Waiting(), 0);
  EXPECT_EQ(HandCodes(), (std::vector<int>{40, 41, 60})) << "nothing laid";

  // Taken: the pung laid, the clock at the own seat with the turn's time.
  link.Answer(REQ_PUNG, RC_OK);
  game.OutTile(0).nUsed = 1;
  game.OnPungButton();
  EXPECT_EQ(game.Mode(), 0);
  EXPECT_EQ(game.GetCountdown(), kTurnSeconds);
  EXPECT_EQ(game.ClockHand(), kOwnSeat);
  EXPECT_EQ(game.OutTile(0).nUsed, 0) << "the discarder's enlarged tile goes";
}

TEST_F(GdiOwnMovesTest, TheKongButtonTogglesTheOwnChoiceByItsCaptionFromTheTemplatesFirstOne) {
  OwnHand({40, 41, 42, 60}, 43);
  game.ClockHand() = kOwnSeat;
  ASSERT_EQ(platform::GetWindowTextString(Button(1812)), "豆");
  game.OnKongButton();
  EXPECT_EQ(platform::GetWindowTextString(Button(1812)), "消");
  EXPECT_EQ(game.Mode(), 2);
  game.OnKongButton();
  EXPECT_EQ(platform::GetWindowTextString(Button(1812)), "杠");
  EXPECT_EQ(game.Mode(), 0);
  game.OnKongButton();
  EXPECT_EQ(platform::GetWindowTextString(Button(1812)), "消") << "杠 opens it again";
  EXPECT_TRUE(link.Seen().empty());
}

TEST_F(GdiOwnMovesTest, AKongClaimASeatMayWinOnWaitsOnTheClockWithoutTheKong) {
  OwnHand({40, 41, 42, 60});
  game.ClockHand() = kPrevSeat;
  game.Entry(CLAIM_ENTRY_KONG)[CLAIM_FIELD_OWNER] = 1;
  game.Entry(CLAIM_ENTRY_KONG)[CLAIM_FIELD_TILE] = 43;
  game.Entry(CLAIM_ENTRY_KONG)[CLAIM_FIELD_OPTION_COUNT] = 3;
  for (int i = 0; i < 3; ++i) game.Entry(CLAIM_ENTRY_KONG)[CLAIM_FIELD_OPTIONS + i] = 40 + i;
  game.SetCountdown(5);
  // The claim's reply: chair 2's claim flags (word 6) offer it a win.
  std::vector<std::int32_t> reply(12, 0);
  reply[6] = CLAIM_FLAG_WIN;
  link.Answer(REQ_CLAIM_KONG, RC_OK, Words(reply));
  game.OnKongButton();
  EXPECT_EQ(link.Seen(), (Ids{REQ_CLAIM_KONG}));
  EXPECT_EQ(game.Mode(), 2);
  EXPECT_EQ(game.GetCountdown(), 4);

  // No seat may win: the kong is laid at once.
  link.Answer(REQ_CLAIM_KONG, RC_OK, Words(std::vector<std::int32_t>(12, 0)));
  link.Answer(REQ_KONG_EXPOSED, RC_OK, Words({0, 70, 30, 0, 0, 0, 0, 0}));
  game.OnKongButton();
  EXPECT_EQ(link.Seen(), (Ids{REQ_CLAIM_KONG, REQ_KONG_EXPOSED}));
  EXPECT_EQ(MovePauses(), (std::vector<DWORD>{200}));
}

TEST_F(GdiOwnMovesTest, ChowRunsOnTheClaimTimeAndPassAtTheOwnSeatIsTheTimeOut) {
  OwnHand({40, 44, 60});
  game.ClockHand() = kOwnSeat;
  game.SetCountdown(3);
  game.OnChowButton();
  EXPECT_EQ(game.Entry(CLAIM_ENTRY_CHOW)[CLAIM_FIELD_SECONDS_USED], kClaimSeconds - 3);
  EXPECT_EQ(game.GetCountdown(), kClaimSeconds);
  EXPECT_EQ(game.Mode(), 3);
  EXPECT_EQ(link.Seen(), (Ids{REQ_CLAIM_CHOW}));

  // Pass: at the own seat the time-out moves (here the draw after the previous discard).
  game.Mode() = 0;
  game.OutTile(0).nUsed = 1;
  game.OutTile(0).nCode = 100;
  link.Answer(REQ_DRAW, RC_NO_TILE);
  game.OnPassButton();
  EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), "OnClockTimeout"), 1);
  EXPECT_EQ(link.Seen(), (Ids{REQ_DRAW})) << "no pass request";
  game.ClockHand() = kPrevSeat;
  game.OnPassButton();
  EXPECT_EQ(link.Seen(), (Ids{REQ_PASS}));
}

TEST_F(GdiOwnMovesTest, TheDiscardShowsItsTileAtOnceAndARefusedTileStays) {
  OwnHand({40, 60, 100}, kFive);
  game.ClockHand() = kOwnSeat;
  link.Answer(REQ_DISCARD, RC_DISCARD_REFUSED);
  EXPECT_EQ(game.OwnDiscard(0), 0);
  EXPECT_EQ(HandCodes(), (std::vector<int>{40, 60, kFive, 100})) << "the refused tile stays";
  EXPECT_EQ(game.OutTile(3).nUsed, 0);
  EXPECT_TRUE(Voices().empty());

  link.Answer(REQ_DISCARD, RC_OK);
  EXPECT_EQ(game.OwnDiscard(0), 1);
  EXPECT_EQ(game.OutTile(3).nUsed, 1);
  EXPECT_EQ(game.OutTile(3).nCode, kFive);
  EXPECT_EQ(HandCodes(), (std::vector<int>{40, 60, 100}));
  EXPECT_TRUE(HasSound(29103, 0));
  EXPECT_EQ(Voices(), (std::vector<std::string>{std::string(kVoices) + "25.wav 131073"}));
  EXPECT_EQ(game.GetCountdown(), kClaimSeconds);
  EXPECT_EQ(game.ClockHand(), 4) << "the clock passes to the next seat";
  std::vector<GameServerRequest> sent;
  link.Seen(&sent);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(WordAt(sent[1].data, 25), 1) << "one tile";
  EXPECT_EQ(WordAt(sent[1].data, 26), kFive);
}

// The own hand is laid again while the pointer rests on a raised tile (a pung, the kong choice
// opened and closed several times): clicks there discard the tile drawn under the pointer or
// nothing, never another.
TEST_F(GdiOwnMovesTest, ClicksAfterTheHandWasLaidAgainDiscardTheTileClickedOrNothing) {
  OwnHand({5, 14, 23, 32, 49, 58, 67, 77, 86, 95, 104});  // 67: a fourth of the pung's kind
  RECT area{};
  game.GetHandAreaRect(3, &area);
  // The pointer rests on the hand's first tile, which rises.
  const POINT p{area.left + game.Hand(3, 1).nX + 21, area.top + 40};
  game.OnHandMouseMove(0, p.x, p.y);
  ASSERT_EQ(game.Hand(3, 1).nRaised, 1);
  // The pung of the previous seat's discard: the own turn, a tile in the drawn-tile place.
  std::int32_t* pung = game.Entry(CLAIM_ENTRY_PUNG);
  pung[CLAIM_FIELD_OWNER] = 1;
  pung[CLAIM_FIELD_TILE] = 40;
  pung[CLAIM_FIELD_OPTIONS] = 49;
  pung[CLAIM_FIELD_OPTIONS + 1] = 58;
  game.OutTile(0).nUsed = 1;
  link.Answer(REQ_PUNG, RC_OK);
  game.OnPungButton();
  link.Seen();
  ASSERT_TRUE(game.HasDrawnTile(3));
  ASSERT_EQ(game.ClockHand(), kOwnSeat);
  ASSERT_EQ(IndexOf(49) >= 0 && game.Hand(3, IndexOf(49)).nMeld != 0, true) << "no pung laid";
  for (int i = 0; i < 6; ++i) game.OnKongButton();
  ASSERT_EQ(game.Mode(), 0);
  game.OnHandMouseMove(0, p.x, p.y);  // the pointer stirs: the tile under it rises
  // The hand tile drawn under the pointer.
  int clicked = -1;
  for (int i = 0; i < 14; ++i) {
    const MJTileRecord& r = game.Hand(3, i);
    const int top = area.top + r.nY - (r.nRaised ? 10 : 0);
    if (r.nUsed && r.nInHand && p.x >= area.left + r.nX && p.x < area.left + r.nX + 42 && p.y >= top &&
        p.y < top + 70)
      clicked = r.nCode;
  }
  ASSERT_NE(clicked, -1);
  const std::vector<int> before = HandCodes();
  link.Answer(REQ_DISCARD, RC_OK);
  for (int i = 0; i < 2; ++i) game.OnHandClick(MK_LBUTTON, p.x, p.y);
  std::vector<GameServerRequest> sent;
  link.Seen(&sent);
  int discards = 0;
  for (const GameServerRequest& r : sent) {
    if (r.code != REQ_DISCARD) continue;
    ++discards;
    EXPECT_EQ(WordAt(r.data, 26), clicked) << "another tile was discarded";
  }
  EXPECT_EQ(discards, 1);
  std::vector<int> after = HandCodes();
  after.push_back(clicked);
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before) << "nothing but the clicked tile leaves the hand";
}

TEST_F(GdiOwnMovesTest, TheAddedKongWaitsWhatIsLeftOfTheClaimTimeWhenASeatMayWin) {
  struct Case {
    int countdown;
    std::vector<DWORD> pauses;
  } cases[] = {{13, {3000, 200}}, {5, {200}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.countdown);
    host().pauses.clear();
    OwnHand({40, 41, 42, 60}, 43);
    game.ClockHand() = kOwnSeat;
    game.SetCountdown(c.countdown);
    std::vector<std::int32_t> reply(12, 0);
    reply[5] = CLAIM_FLAG_WIN;  // chair 1 may rob the kong
    link.Answer(REQ_CLAIM_KONG, RC_OK, Words(reply));
    link.Answer(REQ_KONG_ADDED, RC_OK, Words({0, 70, 30, 0, 0, 0, 0, 0}));
    Ids seenAtPause;
    host().onPause = [&](DWORD ms) {
      if (ms == 3000) seenAtPause = link.Seen();
    };
    EXPECT_EQ(game.OwnKongOnPung(43), 1);
    host().onPause = nullptr;
    EXPECT_EQ(MovePauses(), c.pauses);
    Ids seen = link.Seen();
    seen.insert(seen.begin(), seenAtPause.begin(), seenAtPause.end());
    EXPECT_EQ(seen, (Ids{REQ_CLAIM_KONG, REQ_KONG_ADDED}));
    if (c.countdown == 13) {
      EXPECT_EQ(seenAtPause, (Ids{REQ_CLAIM_KONG})) << "the wait comes before the kong";
    }
  }
}

std::vector<std::string>& ChatLines() {
  static std::vector<std::string> lines;
  return lines;
}
void KeepChatLine(const char* text) { ChatLines().push_back(text ? text : ""); }

// The draw: a refusal of the server is a chat line and the table stays (no network failure); an
// empty wall is neither; a lost link takes the connection's network-failure road once.
TEST_F(GdiOwnMovesTest, ADrawRefusedIsAChatLineAndOnlyALostLinkIsTheNetworkFailure) {
  SetChatLineSink(&KeepChatLine);
  ChatLines().clear();
  game.ClockHand() = kOwnSeat;
  OwnHand({40, 41, 42});
  const std::vector<int> hand = HandCodes();
  const struct {
    std::int32_t code;
    const char* line;
  } refusals[] = {
      {RC_FAILED, "<c=255>[系统]<c=4953725>摸牌未成功：请求处理失败。\r\n"},
      {RC_SEND_FAILED, "<c=255>[系统]<c=4953725>摸牌未成功：(10100)\r\n"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.code);
    ChatLines().clear();
    link.Answer(REQ_DRAW, r.code);
    EXPECT_EQ(game.RequestDraw(), 0);
    EXPECT_EQ(app.networkErrors, 0);
    EXPECT_EQ(ChatLines(), std::vector<std::string>{r.line});
    EXPECT_EQ(HandCodes(), hand) << "the table stays";
    EXPECT_EQ(game.Hand(3, 0).nUsed, 0);
  }
  ChatLines().clear();
  link.Answer(REQ_DRAW, RC_NO_TILE);
  EXPECT_EQ(game.RequestDraw(), 0);
  EXPECT_EQ(app.networkErrors, 0) << "an empty wall is no failure";
  EXPECT_TRUE(ChatLines().empty());

  // A drawn tile of no kind (or a back) is not laid: the table stays, the wall tile too.
  game.Wall(50).nUsed = 1;
  for (const std::int32_t code : {152, 200, -3}) {
    SCOPED_TRACE(code);
    link.Answer(REQ_DRAW, RC_OK, Words({0, code, 50, 8, 0, 0, 0, 0}));
    EXPECT_EQ(game.RequestDraw(), 0);
    EXPECT_EQ(HandCodes(), hand);
    EXPECT_EQ(game.Hand(3, 0).nUsed, 0);
    EXPECT_EQ(game.Wall(50).nUsed, 1);
  }

  link.Answer(REQ_DRAW, RC_OK, Words({0, 77, 50, 0, 0, 0, 0, 0}));
  EXPECT_EQ(game.RequestDraw(), 1);
  EXPECT_EQ(game.Hand(3, 0).nCode, 77);
  EXPECT_EQ(game.Hand(3, 0).nUsed, 1);
  EXPECT_EQ(game.Wall(50).nUsed, 0);

  GameServerRule close;
  close.action = GameServerRule::Action::kClose;
  link.server->SetRule(REQ_DRAW, close);
  EXPECT_EQ(game.RequestDraw(), 0);
  EXPECT_EQ(app.networkErrors, 1) << "told once, by the connection";
  EXPECT_TRUE(ChatLines().empty());
  SetChatLineSink(nullptr);
}

// The server's notice of the own draw can be taken after the clock has discarded the drawn tile:
// it is still the own draw's echo (the wall tile its reply took), so the previous seat's discard
// is not laid into its row a second time and no drawn tile comes back. A draw the server makes
// for the own seat (another wall tile) is laid.
TEST_F(GdiOwnMovesTest, TheOwnDrawsNoticeTakenAfterTheDiscardIsItsEcho) {
  int ownChair = -1;
  for (int c = 0; c < 4; ++c)
    if (game.ChairToView(c) == 3) ownChair = c;
  ASSERT_GE(ownChair, 0);
  const auto drawn = [&](int tile, int wall) {
    Bytes notice(64);
    notice.resize(WriteTileDrawn(TileDrawnNotice{ownChair, tile, wall}, notice.data(), notice.size()));
    game.OnTileDrawn(notice.data(), notice.size());
  };
  OwnHand({40, 60, 100});
  game.ClockHand() = kOwnSeat;
  game.OutTile(0).nUsed = 1;
  game.OutTile(0).nCode = 4;
  link.Answer(REQ_DRAW, RC_OK, Words({0, kFive, 50, 0, 0, 0, 0, 0}));
  ASSERT_EQ(game.RequestDraw(), 1);
  link.Answer(REQ_DISCARD, RC_OK);
  ASSERT_EQ(game.OwnDiscard(0), 1);
  ASSERT_EQ(game.Hand(3, 0).nUsed, 0);
  const auto discardsOfTheSeatBefore = [&] {
    std::vector<int> codes;
    for (int i = 0; i < MJ_DISCARD_ROW_RECORDS; ++i)
      if (game.Discard(0, i).nUsed) codes.push_back(game.Discard(0, i).nCode);
    return codes;
  };
  EXPECT_EQ(discardsOfTheSeatBefore(), std::vector<int>{4});

  drawn(kFive, 50);
  EXPECT_EQ(discardsOfTheSeatBefore(), std::vector<int>{4}) << "not laid twice";
  EXPECT_EQ(game.Hand(3, 0).nUsed, 0) << "no drawn tile comes back";
  EXPECT_EQ(HandCodes(), (std::vector<int>{40, 60, 100}));

  // The echo is taken once: the server's own draw of the next wall tile is laid.
  drawn(77, 51);
  EXPECT_EQ(game.Hand(3, 0).nUsed, 1);
  EXPECT_EQ(game.Hand(3, 0).nCode, 77);
  EXPECT_EQ(game.Wall(51).nUsed, 0);
}

TEST_F(GdiOwnMovesTest, TheTimeOutLaysWhatWaitedOnTheClockOrMovesTheOwnTurn) {
  struct Case {
    const char* name;
    int hand, mode, drawn;
    bool prevShown, raisedPair;
    Ids sent;
    std::vector<DWORD> pauses;
    int modeAfter;
  } cases[] = {
      {"pung", kPrevSeat, 1, -1, false, false, {REQ_PUNG}, {500}, 1},
      {"kong elsewhere", 2, 2, -1, false, false, {REQ_KONG_EXPOSED}, {500}, 0},
      {"own kong choice", kOwnSeat, 2, -1, false, false, {}, {}, 0},
      {"chow refused", kOwnSeat, 3, -1, false, true, {REQ_CHOW, REQ_DRAW}, {}, 0},
      {"drawn tile", kOwnSeat, 0, kFive, false, false, {REQ_DISCARD}, {}, 0},
      {"previous discard", kOwnSeat, 0, -1, true, false, {REQ_DRAW}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host().pauses.clear();
    game.calls.clear();
    game.ClearHandMarks();
    OwnHand({49, 50, 60}, c.drawn);
    game.ClockHand() = c.hand;
    game.Mode() = c.mode;
    game.OutTile(0).nUsed = c.prevShown ? 1 : 0;
    game.OutTile(0).nCode = 48;
    game.Hand(3, IndexOf(60)).nDimmed = 1;
    if (c.raisedPair) {
      game.Entry(CLAIM_ENTRY_CHOW)[CLAIM_FIELD_TILE] = 48;
      game.Hand(3, IndexOf(49)).nRaised = game.Hand(3, IndexOf(50)).nRaised = 1;  // 5 and 6 after the 4
    }
    link.Answer(REQ_PUNG, RC_PENDING);
    link.Answer(REQ_KONG_EXPOSED, 229999);
    link.Answer(REQ_CHOW, 229999);
    link.Answer(REQ_DRAW, RC_NO_TILE);
    link.Answer(REQ_DISCARD, RC_OK);
    game.OnClockTimeout();
    EXPECT_EQ(link.Seen(), c.sent);
    EXPECT_EQ(MovePauses(), c.pauses);
    EXPECT_EQ(game.Mode(), c.modeAfter);
    if (c.mode == 2 && c.hand == kOwnSeat) {
      EXPECT_EQ(game.Hand(3, IndexOf(60)).nDimmed, 0) << "the marks go";
    }
    if (c.drawn >= 0) {
      EXPECT_EQ(game.OutTile(3).nCode, c.drawn);
    }
  }
}

// The view's clock timer is the turn clock's second: without it the countdown stands and a claim
// window nobody may take never hands the turn to the own seat.
TEST_F(GdiOwnMovesTest, TheViewsClockTimerCountsDownBeepsAndRunsTheTimeOutAtZero) {
  struct Case {
    const char* name;
    int running;
    std::vector<int> beeps;
  } cases[] = {
      {"running clock", 1, {29005, 29004, 29003, 29002, 29001, 29000}},
      {"claim window", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host().sounds.clear();
    game.calls.clear();
    game.ClockHand() = kOwnSeat;
    game.OutTile(0).nUsed = 1;  // the previous seat's discard waits: the time-out draws
    game.OutTile(0).nCode = 48;
    game.ClockWords()[1] = c.running;
    game.SetCountdown(7);
    link.Answer(REQ_DRAW, RC_NO_TILE);
    for (int second = 7; second > 1; --second) game.OnTimer(host().clockTimerId);
    EXPECT_EQ(game.GetCountdown(), 1);
    EXPECT_TRUE(game.calls.empty()) << "no time-out before the last second";
    game.OnTimer(host().clockTimerId);
    EXPECT_EQ(game.GetCountdown(), kTurnSeconds) << "the time-out's draw starts the own turn's time";
    EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), "OnClockTimeout"), 1);
    EXPECT_EQ(link.Seen(), (Ids{REQ_DRAW})) << "the own turn's draw";
    // A tick with the countdown spent changes nothing.
    game.SetCountdown(0);
    game.OnTimer(host().clockTimerId);
    EXPECT_EQ(game.GetCountdown(), 0);
    EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), "OnClockTimeout"), 1);
    std::vector<int> beeps;
    for (const auto& [id, flags] : host().sounds)
      if (id >= 29000 && id <= 29005 && flags == 1) beeps.push_back(id);
    EXPECT_EQ(beeps, c.beeps);
  }
}

TEST_F(GdiOwnMovesTest, TheTimeOutArmsThePlayForTheSeatBeforeTheOwnAndTimerElevenDiscardsForIt) {
  game.ClockHand() = kPrevSeat;
  game.ClockFlag() = 0;
  game.OnClockTimeout();
  EXPECT_EQ(host().timers, (std::vector<std::string>{"set 10 10000"}));
  game.ClockFlag() = 1;
  game.OnClockTimeout();
  EXPECT_EQ(host().timers.back(), "set 10 5000") << "the claim time has passed";
  game.Hand(0, 0).nUsed = 1;  // that seat holds its drawn tile
  game.OnClockTimeout();
  EXPECT_EQ(host().timers.back(), "set 11 5000");
  EXPECT_TRUE(link.Seen().empty());

  // The timer's tick discards for the next chair (chair 1, the seat at view 0), once: the request
  // stops the timer, so a server slow to move the seat gets no second one.
  game.OnTimer(CMJGame::kAutoDiscardTimer);
  EXPECT_EQ(host().timers.back(), "kill 11");
  game.OnTimer(CMJGame::kAutoDiscardTimer);
  std::vector<GameServerRequest> sent;
  EXPECT_EQ(link.Seen(&sent), (Ids{REQ_DISCARD}));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(WordAt(sent[0].data, 0), 1002);
  EXPECT_EQ(WordAt(sent[0].data, 3), 1);
  EXPECT_EQ(WordAt(sent[0].data, 4), 1) << "automatic";
  EXPECT_EQ(WordAt(sent[0].data, 6), 0) << "sent by the own chair";
  EXPECT_EQ(WordAt(sent[0].data, 25), 0) << "the server chooses the tile";
  // Timer 10 draws only for a seat without a drawn tile; a looker-on plays for nobody.
  game.OnTimer(CMJGame::kAutoDrawTimer);
  EXPECT_TRUE(link.Seen().empty());
  host().lookOn = TRUE;
  game.OnClockTimeout();
  game.OnTimer(CMJGame::kAutoDiscardTimer);
  EXPECT_TRUE(link.Seen().empty());
}

TEST_F(GdiOwnMovesTest, ViewTimersEndTheWildMarkAndGiveTheLookOnRequestBack) {
  OwnHand({40, 60}, 77);
  game.MarkWildDrawnTile();
  EXPECT_EQ(game.Hand(3, 0).nMarked, 1);
  EXPECT_EQ(host().timers, (std::vector<std::string>{"set 4 1000"}));
  game.calls.clear();
  game.OnTimer(4);
  EXPECT_EQ(host().timers.back(), "kill 4");
  EXPECT_EQ(game.Hand(3, 0).nMarked, 0) << "the drawn tile shows its face again";
  EXPECT_EQ(game.calls, (std::vector<std::string>{"ApplyHandData 3"}));

  EnableWindow(Button(1801), FALSE);
  game.OnTimer(7);
  EXPECT_EQ(host().timers.back(), "kill 7");
  EXPECT_TRUE(IsWindowEnabled(Button(1801)));
}

}  // namespace
