// The notification sink in the real main frame with its panes: every game notice reaching its
// handler of the game with the client's steps in order, the room's notices (the table's ends,
// scores, look-on asks, calls, the hall), this game's exit request and answer, and notices coming
// through the wire from the test game server.
#include "client/notification_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/countdown_box.h"
#include "client/frame_panes.h"
#include "client/qubo_app.h"
#include "client/system_icons.h"
#include "mjgame/game_host.h"
#include "net/base/game_notices.h"
#include "net/client/game_keys.h"
#include "platform/base/byte_reader.h"
#include "platform/base/text.h"
#include "platform/hall/hall_channel.h"
#include "platform/shell/shell.h"
#include "tests/client/app_test_support.h"
#include "tests/client/dialog_test_support.h"
#include "tests/client/pane_frame.h"
#include "tests/client/table_peers.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/support/sound_record.h"
#include "tests/support/test_output.h"

namespace {

using Calls = std::vector<std::string>;

// Every recorded step of the game, the game data, the seats and the panes, in order.
Calls* g_journal = nullptr;
// Outside a test's SetUp and TearDown the journal pointer is null, and a step taken then is
// dropped instead of written through a dead pointer.
void Note(const std::string& what) {
  if (g_journal) g_journal->push_back(what);
}
// The length is the one the handler received, so "Game.OnPung 48" also proves that the whole
// record was passed on and not just a part of it.
std::string Sized(const char* name, std::size_t length) {
  return std::string(name) + " " + std::to_string(length);
}

// The game data and the seats of the application, their sink steps written down and done.
class RecordingOptions : public CQuboGameOptions {
 public:
  // The note is written before the base runs, so the journal orders steps by when they begin. The
  // base still stores the record, which lets a test read the banker's chair back afterwards.
  std::int32_t* StoreRoundStart(const void* record, std::size_t bytes) override {
    Note("StoreRoundStart");
    return CQuboGameOptions::StoreRoundStart(record, bytes);
  }
  int StoreRoundEnd(const void* record, std::size_t bytes) override {
    Note("StoreRoundEnd");
    return CQuboGameOptions::StoreRoundEnd(record, bytes);
  }
};

class RecordingSeats : public CQuboSeatHelper {
 public:
  // Seats read the game data of the running application, which in these tests is its
  // RecordingOptions, so both work on the same stored round.
  CMJGameData* GetGameData() override { return GetClientApp() ? GetClientApp()->GetGameData() : nullptr; }
  void OnRoundStart() override {
    Note("Seats.OnRoundStart");
    CQuboSeatHelper::OnRoundStart();
  }
  // The chair is noted as it arrives, before the base turns it into a seat: this user's chair 1
  // ends up as seat 3.
  void SetReady(int chair) override {
    Note("Seats.SetReady " + std::to_string(chair));
    CQuboSeatHelper::SetReady(chair);
  }
};

// The game's notice handlers written down with the length they got; the clock's state where the
// order of the table view's step matters.
class SinkGame : public CQuboGame {
 public:
  // A nonzero timer id means that the clock runs. Adding this to a note shows whether the table
  // view had already acted when the game's handler was called: at a round end the clock is stopped
  // by then.
  static std::string Clock() { return GetClientApp()->GetTableTimerId() ? "clock running" : "clock stopped"; }
  // The notice handlers from here to OnWinChance only write their note and leave the base out, so
  // records made of zeros are never played as a real round.
  void OnRoundStart() override { Note("Game.OnRoundStart"); }
  void OnDealHand(const std::uint8_t*, std::size_t n) override { Note(Sized("Game.OnDealHand", n)); }
  void OnRoundEnd(const std::uint8_t*, std::size_t n) override {
    Note(Sized("Game.OnRoundEnd", n) + " " + Clock());
  }
  void OnLookOnPermission(const std::uint8_t*, std::size_t n) override {
    Note(Sized("Game.OnLookOnPermission", n));
  }
  void OnPlayerLeftOrBack(const std::uint8_t*, std::size_t n) override {
    Note(Sized("Game.OnPlayerLeftOrBack", n));
  }
  void OnTileDrawn(const std::uint8_t*, std::size_t n) override { Note(Sized("Game.OnTileDrawn", n)); }
  void OnDiscard(const std::uint8_t*, std::size_t n) override {
    Note(Sized("Game.OnDiscard", n) + " " + Clock());
  }
  void OnTurnTimeout(const std::uint8_t*, std::size_t n) override { Note(Sized("Game.OnTurnTimeout", n)); }
  void OnFlower(const std::uint8_t*, std::size_t n) override { Note(Sized("Game.OnFlower", n)); }
  void OnPung(const std::uint8_t*, std::size_t n) override { Note(Sized("Game.OnPung", n)); }
  void OnChow(const std::uint8_t*, std::size_t n) override { Note(Sized("Game.OnChow", n)); }
  // Three notice ids share this handler, so the id goes into the note: "Game.OnKong 229195 48" is
  // the exposed kong, 229197 the one from the hand and 229199 the one on a pung.
  void OnKong(std::int32_t id, const std::uint8_t*, std::size_t n) override {
    Note(Sized(("Game.OnKong " + std::to_string(id)).c_str(), n));
  }
  void OnPungAnnounce(const std::uint8_t*, std::size_t n) override { Note(Sized("Game.OnPungAnnounce", n)); }
  void OnChowAnnounce(const std::uint8_t*, std::size_t n) override { Note(Sized("Game.OnChowAnnounce", n)); }
  void OnWinChance(const std::uint8_t*, std::size_t n) override { Note(Sized("Game.OnWinChance", n)); }
  // Unlike the notice handlers above, this one goes on to the base, so the ready sprite step
  // really runs.
  void ShowReadySprite(int chair) override {
    Note("Game.ShowReadySprite " + std::to_string(chair));
    CQuboGame::ShowReadySprite(chair);
  }
};

}  // namespace

namespace sinktest {

// The panes' sink operations written down; the chat pane also shows what it was asked, the
// player list the values of the table's records after a scores notice.
class RecordingChat : public CMJGameChatView {
  DECLARE_DYNCREATE(RecordingChat)
 public:
  void AppendRoundInfo() override { Show("Chat.AppendRoundInfo", "【新一局开始】"); }
  void AppendRoundResult() override { Show("Chat.AppendRoundResult", "【本局结束】"); }
  // Word 0 of the record is the user who is ready; his name is looked up in the application's
  // records, which must therefore hold him.
  void AppendReadyLine(const std::uint8_t* data, std::size_t n) override {
    Show(Sized("Chat.AppendReadyLine", n), Name(data, n, 0) + " 已经开始");
  }
  void AppendLookOnPermitLine(const std::uint8_t*, std::size_t n) override {
    Note(Sized("Chat.AppendLookOnPermitLine", n));
  }
  // The text begins at byte 48, after the head whose word 0 is the speaker. The subtraction is
  // unsigned, so the record must have at least 48 bytes; the routing test pins the chat's needed
  // length at 49.
  void AppendChatFrom(const std::uint8_t* data, std::size_t n) override {
    Show(
        Sized("Chat.AppendChatFrom", n),
        Name(data, n, 0) + "说: " + platform::ReadGbkField(reinterpret_cast<const char*>(data + 48), n - 48));
  }
  void AppendCallLine(const std::uint8_t*, std::size_t n) override { Note(Sized("Chat.AppendCallLine", n)); }
  void AppendLookOnLeave(const PlayerRecord& record) override {
    Note("Chat.AppendLookOnLeave " + std::to_string(record.userId));
  }

 protected:
  // Lines sent to the pane as a message carry their text as a pointer in wParam. A null pointer is
  // not noted, and either way the message goes on to the base, so the line also appears in the
  // log.
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == UM_CHAT_APPEND && wParam)
      Note(std::string("Chat.Line ") + reinterpret_cast<const char*>(wParam));
    return CMJGameChatView::OnMessage(message, wParam, lParam, result);
  }

 private:
  // The word index counts in 4-byte steps, so word 0 reads bytes 0 to 3. The record must reach
  // past that word, as the remaining length is computed without a check.
  static std::string Name(const std::uint8_t* data, std::size_t n, std::size_t word) {
    platform::ByteReader r(data + 4 * word, n - 4 * word);
    return GetClientApp()->GetUserName(r.I32());
  }
  void Show(const std::string& note, const std::string& line) {
    Note(note);
    GetLog().AppendMarkup((line + "\n").c_str());  // shown without a line of its own in the journal
  }
};
IMPLEMENT_DYNCREATE(RecordingChat, CMJGameChatView)

class RecordingPlayers : public CPlayerView {
  DECLARE_DYNCREATE(RecordingPlayers)
 public:
  // Only the call is noted. The base is left out, so the list itself drops no row here.
  void RemovePlayer(PlayerRecord* record) override {
    Note("Players.RemovePlayer " + std::to_string(record->userId));
  }
  void UpdateRoundScores(const std::uint8_t*, std::size_t n) override {
    Note(Sized("Players.UpdateRoundScores", n));
  }
  void RefreshPlayerValues(const std::uint8_t* data, std::size_t n) override {
    Note(Sized("Players.RefreshPlayerValues", n));
    CPlayerView::RefreshPlayerValues(data, n);  // the rows show the new values
  }
  // Both asks are noted in place of the base's work, so a test sees who asked and why without the
  // player list having to act on it.
  void ShowLookOnAsk(std::int32_t user) override { Note("Players.ShowLookOnAsk " + std::to_string(user)); }
  void ShowExitAsk(std::int32_t user, const std::string& reason) override {
    Note("Players.ShowExitAsk " + std::to_string(user) + " " + reason);
  }
};
IMPLEMENT_DYNCREATE(RecordingPlayers, CPlayerView)

}  // namespace sinktest

namespace {

using apptest::CTestCommThread;

// Hands out the recording game, game data and seats wherever the application asks for its own.
// They are members of this class, so they are destroyed before the CQuboApp part is.
class SinkApp : public CQuboApp {
 public:
  SinkGame* GetGame() override { return &m_sinkGame; }
  RecordingOptions* GetGameData() override { return &m_recordingOptions; }
  RecordingSeats* GetSeatHelper() override { return &m_recordingSeats; }

 protected:
  // The thread and the main frame are named by their runtime class, so start-up runs as usual but
  // with the test's classes in these two places.
  const CRuntimeClass* GetCommThreadClass() const override { return RUNTIME_CLASS(CTestCommThread); }
  const CRuntimeClass* GetMainFrameClass() const override {
    return &panetest::CPaneTestFrame::classCPaneTestFrame;
  }

 private:
  SinkGame m_sinkGame;
  RecordingOptions m_recordingOptions;
  RecordingSeats m_recordingSeats;
};

// A record of `bytes` bytes (zeros) with the given words set.
std::vector<std::uint8_t> Record(std::size_t bytes,
                                 std::initializer_list<std::pair<int, std::int32_t>> words = {}) {
  // The vector starts as zeros, so a word that is not listed reads as 0.
  std::vector<std::uint8_t> r(bytes);
  for (auto [i, v] : words) {
    // Word i lies at byte 4 * i: the pair {3, 2} puts the value 2 into bytes 12 to 15. Each index
    // must fit the record, since the writer is given 4 bytes from that place without looking at
    // the vector's size.
    platform::ByteWriter w(r.data() + 4 * i, 4);
    w.I32(v);
  }
  return r;
}
// The text is given in UTF-8 and stored as GBK, as the notices carry it. The whole field, offset
// plus size, must lie inside the record.
void PutGbk(std::vector<std::uint8_t>& r, std::size_t offset, std::size_t size, const std::string& utf8) {
  platform::WriteGbkField(utf8, reinterpret_cast<char*>(r.data() + offset), size);
}

// The players of these tests: 张三[小张] at chair 0, this user 李四 at chair 1, 王五 and 赵六, and
// the looker-on 看客 watching chair 1.
constexpr std::int32_t kZhang = 101, kLi = 102, kWang = 103, kLooker = 201;

// Each test gets its own peers, application and journal. A test first makes the frame, then
// dispatches notices to the event handler or pushes them from the server, and compares the
// journal, the records or the boxes with what it expects.
class NotificationSinkTest : public ::testing::Test, protected panetest::PaneFramePeers {
 protected:
  void SetUp() override {
    // The panes are chosen before any frame exists. The table pane gets m_viewGame, a game apart
    // from the application's SinkGame, so the clock's ticks are counted there while the notices
    // are noted in the journal.
    panetest::Choice() = {&m_viewGame, &sinktest::RecordingPlayers::classRecordingPlayers,
                          &sinktest::RecordingChat::classRecordingChat};
    g_journal = &m_journal;
    ASSERT_TRUE(StartPeers());
    m_app = std::make_unique<SinkApp>();
    // The application's sleeps return at once, so its waits cost the tests no real time.
    m_app->Services().sleep = [](DWORD) {};
    ASSERT_TRUE(ConnectApp(*m_app, true));  // notices go through the thread to the frame
  }
  void TearDown() override {
    // The hooks go first: the dialog hook holds this fixture and the message box handler may hold
    // a test's locals, so neither may be called any more while the window closes.
    platform::SetModalDialogHook(nullptr);
    platform::SetMessageBoxHandler(nullptr);
    // Several tests have already closed the window, hence the check. A window still open must go
    // while the application lives, and the drain that follows handles its last messages before the
    // application is freed.
    if (CWnd* main = m_app->m_pMainWnd; main && IsWindow(main->m_hWnd)) main->DestroyWindow();
    Drain();
    m_app.reset();
    // The journal is let go only after the application is destroyed, as its recorded objects may
    // still write notes until then.
    g_journal = nullptr;
    StopPeers();
  }
  HallRoomData Players() const {
    HallRoomData room = Room(0);
    const char* names[] = {"张三", "李四", "王五", "赵六"};
    // Only chair 0 gets a nickname, so the leaving text shows both parts for him, "张三[小张]", while
    // the others appear by name alone.
    for (int c = 0; c < 4; ++c) {
      room.players[static_cast<std::size_t>(c)].userName = PlayerRecord::Gbk(names[c]);
      room.players[static_cast<std::size_t>(c)].nickname = PlayerRecord::Gbk(c == 0 ? "小张" : "");
    }
    return room;
  }
  // The table's frame after table entry, its journal empty.
  CMainFrame* MakeFrame(const HallRoomData& room) {
    CMainFrame* frame = MakeTableFrame(*m_app, room);
    // Table entry itself passes through the recorded panes and seats; clearing here leaves a test
    // with just the steps of its own notices.
    m_journal.clear();
    return frame;
  }
  CMainFrame* MakeFrame() { return MakeFrame(Players()); }
  // The length is separate from the buffer, so a test can announce fewer bytes than the record
  // holds without building a second record.
  void Dispatch(std::int32_t id, const std::vector<std::uint8_t>& data, std::size_t length) {
    m_app->GetEventHandler()->Dispatch(id, data.data(), length);
  }
  void Dispatch(std::int32_t id, const std::vector<std::uint8_t>& data) { Dispatch(id, data, data.size()); }
  // Gives null when the table pane is of another class, so the first use in a test should check
  // it.
  CMJGameTableView2* Table(CMainFrame* frame) {
    return dynamic_cast<CMJGameTableView2*>(frame->GetTableView());
  }
  // A countdown box's text, seconds and whether it can be cancelled; pressed with OK.
  struct Box {
    std::string text;
    int seconds = 0;
    bool cancels = false;
    bool info = false;
    bool connected = false;
  };
  std::vector<Box> m_boxes;
  // Must be set before the notice is dispatched, because the box is modal and the dispatch does
  // not return until the box is answered. Each box is described while it is up and then closed
  // with OK.
  void RecordBoxes() {
    platform::SetModalDialogHook([this](UINT id, HWND dialog) {
      EXPECT_EQ(id, IDD_COUNTDOWN_BOX);
      Box box;
      box.text = clienttest::ItemText(dialog, IDC_COUNTDOWN_MESSAGE);
      box.seconds = std::stoi(clienttest::ItemText(dialog, IDC_COUNTDOWN_SECONDS));
      box.cancels = IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)) != FALSE;
      box.info = reinterpret_cast<HICON>(SendDlgItemMessage(dialog, IDC_COUNTDOWN_ICON, STM_GETICON, 0, 0)) ==
                 GetSystemIcon(SystemIcon::kInformation);
      // Sampled while the box is up, so it tells whether the connection was closed before the box
      // or is still open behind it.
      box.connected = m_app->GetConnection()->IsConnected() != FALSE;
      m_boxes.push_back(box);
      // Pressed last, since OK ends the dialog and its controls could not be read afterwards.
      platform::PressDialogControl(dialog, IDOK);
    });
  }

  enginetest::RecordingGame m_viewGame;  // declared first: it outlives the frame
  Calls m_journal;
  std::unique_ptr<SinkApp> m_app;
};

// --- Routing ----------------------------------------------------------------------------------------

struct RouteRow {
  const char* name;
  std::int32_t id;
  // Holds exactly as many bytes as the id needs. The test checks this and then announces one byte
  // less.
  std::vector<std::uint8_t> data;
  Calls steps;
};

// The lists give the order of the steps too. At a round start the data is stored before the seats
// and the game are told, and at a round end the scores and the chat's result line come before the
// game's handler.
std::vector<RouteRow> RouteRows() {
  // One record serves the pung, the chow and the three kongs, which all need the same 48 bytes.
  const std::vector<std::uint8_t> meld = Record(MELD_NOTICE_BYTES, {{3, 2}});
  // Word 0 is the user who asks and the reason fills the 64 bytes from byte 16 on, 16 + 64 = 80 in
  // all.
  std::vector<std::uint8_t> exitAsk = Record(80, {{0, kZhang}});
  PutGbk(exitAsk, 16, 64, "家里有事");
  // A length may follow from the record's own words: the deal says 13 in word 2 and holds 12 + 4 *
  // 13 = 64 bytes. The turn time-out needs none, so it has no shorter record to try.
  return {
      {"round start",
       NTF_ROUND_START,
       Record(ROUND_START_BYTES, {{RS_BANKER, 2}}),
       {"StoreRoundStart", "Chat.AppendRoundInfo", "Seats.OnRoundStart", "Game.OnRoundStart"}},
      {"round end",
       NTF_ROUND_END,
       Record(ROUND_END_HEAD_BYTES, {{RE_CHAIR_COUNT, 4}}),
       {"StoreRoundEnd", "Players.UpdateRoundScores 1652", "Chat.AppendRoundResult",
        "Game.OnRoundEnd 1652 clock stopped"}},
      {"ready",
       NTF_READY,
       Record(16, {{0, kWang}, {3, 2}}),
       {"Chat.AppendReadyLine 16", "Seats.SetReady 2", "Game.ShowReadySprite 2"}},
      {"discard", NTF_DISCARD, Record(DISCARD_NOTICE_BYTES), {"Game.OnDiscard 88 clock running"}},
      {"tile drawn", NTF_DRAW, Record(TILE_DRAWN_BYTES), {"Game.OnTileDrawn 12"}},
      {"look-on ask", NTF_ASK_LOOKON, Record(4, {{0, kLooker}}), {"Players.ShowLookOnAsk 201"}},
      {"look-on permission",
       NTF_LOOKON_PERMISSION,
       Record(LOOKON_PERMISSION_BYTES),
       {"Game.OnLookOnPermission 24", "Chat.AppendLookOnPermitLine 24"}},
      {"deal", NTF_DEAL_HAND, Record(12 + 4 * 13, {{1, 1}, {2, 13}}), {"Game.OnDealHand 64"}},
      {"turn time-out", NTF_TURN_TIMEOUT, Record(0), {"Game.OnTurnTimeout 0"}},
      {"pung announced", NTF_PUNG_ANNOUNCE, Record(ACTION_NOTICE_BYTES), {"Game.OnPungAnnounce 16"}},
      {"pung", NTF_PUNG, meld, {"Game.OnPung 48"}},
      {"chow announced", NTF_CHOW_ANNOUNCE, Record(ACTION_NOTICE_BYTES), {"Game.OnChowAnnounce 16"}},
      {"chow", NTF_CHOW, meld, {"Game.OnChow 48"}},
      {"win chance", NTF_WIN_CHANCE, Record(WIN_CHANCE_BYTES), {"Game.OnWinChance 32"}},
      {"exposed kong", NTF_KONG_EXPOSED, meld, {"Game.OnKong 229195 48"}},
      {"kong from hand", NTF_KONG_FROM_HAND, meld, {"Game.OnKong 229197 48"}},
      {"kong on pung", NTF_KONG_ON_PUNG, meld, {"Game.OnKong 229199 48"}},
      {"flower", NTF_FLOWER, Record(FLOWER_NOTICE_BYTES), {"Game.OnFlower 28"}},
      {"player state", NTF_PLAYER_STATE, Record(PLAYER_STATE_BYTES), {"Game.OnPlayerLeftOrBack 32"}},
      {"chat", NTF_CHAT, Record(49), {"Chat.AppendChatFrom 49"}},
      {"call", NTF_CALL_USER, Record(20, {{0, kZhang}, {4, kWang}}), {"Chat.AppendCallLine 20"}},
      {"looker left",
       NTF_LOOKER_LEFT,
       Record(4, {{0, kLooker}}),
       {"Chat.AppendLookOnLeave 201", "Players.RemovePlayer 201"}},
      {"scores", NTF_PLAYER_SCORES, Record(20), {"Players.RefreshPlayerValues 20"}},
      {"exit ask",
       NTF_EXIT_ASK,
       exitAsk,
       {"Players.ShowExitAsk 101 家里有事", "Chat.Line  <c=2906200>张三请求退出 \r\n"}},
      {"exit answer",
       NTF_EXIT_ANSWER,
       Record(24, {{0, kLi}, {4, kZhang}, {5, 1}}),
       {"Chat.Line  <c=2906200>李四答应张三的退出请求 \r\n"}},
  };
}

// Each id reaches its handler with its steps in order, and a record one byte short of what its id
// needs reaches nothing; ids nobody knows reach nothing either.
TEST_F(NotificationSinkTest, EachIdReachesItsHandlerWithItsStepsAndAShortRecordNothing) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  CMJGameTableView2* table = Table(frame);
  ASSERT_NE(table, nullptr);
  for (const RouteRow& row : RouteRows()) {
    SCOPED_TRACE(row.name);
    const std::size_t minimum = NoticeMinLength(row.id, row.data.data(), row.data.size());
    EXPECT_EQ(minimum, row.data.size()) << "the rows hold exactly what their id needs";
    // The clock runs, its tick 1 ms away: the discard puts it off by a second, the round end stops
    // it, the others leave it.
    table->StartClockTimer();
    m_clock.Advance(999);
    Drain();
    // Cleared after the drain, so that nothing the clock's start or the advance caused is counted
    // among the notice's steps.
    m_journal.clear();
    Dispatch(row.id, row.data);
    EXPECT_EQ(m_journal, row.steps);
    // Cleared after the dispatch, so the count below covers the last millisecond alone.
    m_viewGame.calls.clear();
    m_clock.Advance(1);
    Drain();
    // The tick was due at 1000 ms. A discard at 999 ms moves it to 1999 ms and a round end removes
    // it, so both give 0 here; every other notice gives 1.
    EXPECT_EQ(m_viewGame.Count("OnTimer 10000"), row.id == NTF_DISCARD || row.id == NTF_ROUND_END ? 0 : 1);
    // With a minimum of 0 the subtraction below would wrap round to a huge length.
    if (minimum > 0) {
      m_journal.clear();
      Dispatch(row.id, row.data, minimum - 1);
      EXPECT_EQ(m_journal, Calls{}) << "one byte short";
    }
    Drain();
  }
  m_journal.clear();
  // These records are 2048 bytes long, with a known user in word 0 and a valid chair in word 3, so
  // nothing but the id can be the reason that they are ignored.
  for (std::int32_t id : {0, -1, 123456, 229404, 400008, NTF_SOCKET_CLOSED}) {
    Dispatch(id, Record(2048, {{0, kZhang}, {3, 1}}));
  }
  EXPECT_EQ(m_journal, Calls{}) << "unknown ids call nothing";
  EXPECT_TRUE(IsWindow(frame->m_hWnd));
}

// The frame made by start-up hands the server's notices to the application's handler: through the
// wire from the test game server, a chat, a ready, a round start and a scores notice.
TEST_F(NotificationSinkTest, NoticesThroughTheWireReachThePanesAndTheRecords) {
  std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, m_dir.File("skins"));
  panetest::Choice().tableGame = nullptr;  // the application's game runs in the table pane
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  // The head takes 48 bytes and the text field the remaining 16, where the chat pane reads it.
  std::vector<std::uint8_t> chat = Record(64, {{0, kZhang}});
  PutGbk(chat, 48, 16, "大家好");
  // A head of 20 bytes with the count in word 0, then 52 bytes for each player: 20 + 2 * 52 = 124,
  // the length seen in the journal.
  std::vector<std::uint8_t> scores = Record(20 + 2 * 52, {{0, 2}});
  for (auto [i, user, score, silver] : {std::tuple{0, kZhang, 320, 15000}, std::tuple{1, kWang, -40, 800}}) {
    const std::size_t at = 20 + 52 * static_cast<std::size_t>(i);
    platform::ByteWriter w(scores.data() + at, 20);
    // An entry starts with five words: the user, one left at 0 here, the score, the silver and the
    // value that ends up in word21. The level name fills its other 32 bytes, 20 + 32 = 52.
    for (std::int32_t v : {user, 0, score, silver, 7}) w.I32(v);
    PutGbk(scores, at + 20, 32, i == 0 ? "雀圣" : "新手");
  }
  // The order of these pushes is part of the test, as the journal below expects the notices to be
  // handled in the order they were sent.
  ASSERT_TRUE(m_server->PushNotification(NTF_CHAT, chat));
  ASSERT_TRUE(m_server->PushNotification(NTF_READY, Record(16, {{0, kWang}, {3, 2}})));
  ASSERT_TRUE(m_server->PushNotification(NTF_ROUND_START, Record(ROUND_START_BYTES, {{RS_BANKER, 2}})));
  ASSERT_TRUE(m_server->PushNotification(NTF_PLAYER_SCORES, scores));
  // The four notices' nine steps, waited for at most 10 s.
  for (int i = 0; i < 1000 && m_journal.size() < 9; ++i) {
    Drain();
    // Nobody sets this event, so the wait is a pause of 10 ms in which the connection's thread can
    // hand over the next notice; the drain then runs it on this thread.
    CEvent(false).Wait(10);
  }
  // One step for the chat, three for the ready, four for the round start and one for the scores
  // make the nine that the loop waits for.
  EXPECT_EQ(m_journal, (Calls{"Chat.AppendChatFrom 64", "Chat.AppendReadyLine 16", "Seats.SetReady 2",
                              "Game.ShowReadySprite 2", "StoreRoundStart", "Chat.AppendRoundInfo",
                              "Seats.OnRoundStart", "Game.OnRoundStart", "Players.RefreshPlayerValues 124"}));
  // Only the end is compared, because the log may already hold lines from table entry.
  EXPECT_TRUE(frame->GetChatView()->GetLogText().ends_with("张三说: 大家好\n王五 已经开始\n【新一局开始】\n"))
      << frame->GetChatView()->GetLogText();
  EXPECT_EQ(m_app->GetGameData()->GetBankerChair(), 2);
  const PlayerRecord* zhang = m_app->FindPlayerRecord(kZhang);
  ASSERT_NE(zhang, nullptr);
  EXPECT_EQ(zhang->score, 320);
  EXPECT_EQ(zhang->silver, 15000);
  EXPECT_EQ(zhang->word21, 7);
  // The record keeps the level name in GBK, so it is converted before the comparison.
  EXPECT_EQ(platform::GbkToUtf8(zhang->levelName), "雀圣");
  EXPECT_EQ(m_app->FindPlayerRecord(kWang)->silver, 800);
  // The clock moves 150 ms in five steps with a drain after each, so timers that fall due on the
  // way get to run and draw before the picture is taken.
  for (int i = 0; i < 5; ++i) {
    m_clock.Advance(30);
    Drain();
  }
  const platform::Surface* s = platform::GetWindowSurface(frame->m_hWnd);
  ASSERT_NE(s, nullptr);
  // The picture is saved for looking at; its pixels are not compared with anything.
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("main_frame_notices.png")));
}

// --- The room's notices -------------------------------------------------------------------------

struct LeftRow {
  const char* name;
  std::int32_t chair;
  std::int32_t forced;
  const char* text;
};
// Lets a failing case be reported by its name; without it the test library would print the raw
// bytes of the row.
void PrintTo(const LeftRow& row, std::ostream* out) { *out << row.name; }
class PlayerLeftTest : public NotificationSinkTest, public ::testing::WithParamInterface<LeftRow> {};

TEST_P(PlayerLeftTest, EndsTheTableInTwoLayers) {
  const LeftRow& row = GetParam();
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  // The handle is kept because the frame object must not be touched once the window has closed,
  // while IsWindow can still be asked about the handle.
  const HWND hwnd = frame->m_hWnd;
  Table(frame)->StartClockTimer();
  RecordBoxes();
  apptest::Seen().Clear();
  // Seven words: the chair in word 1, the forced mark in word 2, the score change in word 5 and
  // the silver change in word 6. The losses are negative here but shown without a sign, -500 and
  // -20 as "扣除500两,20分".
  Dispatch(NTF_PLAYER_LEFT, Record(28, {{1, row.chair}, {2, row.forced}, {5, -20}, {6, -500}}));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, row.text);
  EXPECT_EQ(m_boxes[0].seconds, 10);
  EXPECT_TRUE(m_boxes[0].cancels && m_boxes[0].info) << "MB_ICONINFORMATION | MB_OKCANCEL";
  EXPECT_FALSE(m_boxes[0].connected) << "the connection closed before the box";
  EXPECT_EQ(m_app->GetTableTimerId(), 0u) << "the clock stopped";
  EXPECT_TRUE(SawWaitText("hide"));
  EXPECT_FALSE(frame->IsAcceptingHallCommands());
  // A hall kind 6 afterwards is ignored: no close timer.
  HallTableUser user;
  user.userId = kWang;
  user.value = 2;
  frame->OnHallTableUser(user);
  EXPECT_EQ(frame->GetTimerId(TIMER_CLOSE), 0u);
  // Until this drain the close is only a queued message, which is why the checks above can still
  // use the frame.
  Drain();
  EXPECT_FALSE(IsWindow(hwnd)) << "WM_CLOSE ran the close road";
}

// All three records carry the same losses, but only the forced exit mentions them; a plain leave
// shows the short text.
INSTANTIATE_TEST_SUITE_P(Rows, PlayerLeftTest,
                         ::testing::Values(LeftRow{"forced", 0, 1,
                                                   "张三[小张] 已经强行退出，游戏结束。(扣除500两,20分)"},
                                           LeftRow{"left", 0, 0, "张三[小张] 已经离开，游戏结束。"},
                                           // A chair that is no seat names nobody; the table still ends.
                                           LeftRow{"no seat", -3, 0, " 已经离开，游戏结束。"}));

struct EndRow {
  std::int32_t id;
  const char* text;
};
// Names a failing case by its notice id, as the row has no name of its own.
void PrintTo(const EndRow& row, std::ostream* out) { *out << row.id; }
class TableEndTest : public NotificationSinkTest, public ::testing::WithParamInterface<EndRow> {};

// These ends differ from a player's leaving: the box counts 5 seconds instead of 10, offers no
// cancel, and the connection is still up behind it.
TEST_P(TableEndTest, ShowsItsTextFiveSecondsAndCloses) {
  const EndRow& row = GetParam();
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  const HWND hwnd = frame->m_hWnd;
  RecordBoxes();
  Dispatch(row.id, Record(4, {{0, kWang}}));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, row.text);
  EXPECT_EQ(m_boxes[0].seconds, 5);
  EXPECT_FALSE(m_boxes[0].cancels) << "flags 0";
  EXPECT_TRUE(m_boxes[0].connected) << "the connection stays open while the box is up";
  // The close is handled here, after the box has been answered and the dispatch has returned.
  Drain();
  EXPECT_FALSE(IsWindow(hwnd));
}

INSTANTIATE_TEST_SUITE_P(Rows, TableEndTest,
                         ::testing::Values(EndRow{NTF_SILVER_SHORT, "王五的银子不够了，这一桌游戏结束。"},
                                           EndRow{NTF_SCORE_SHORT, "王五的积分不够了，这一桌游戏结束。"},
                                           EndRow{NTF_SCORE_OVER, "王五的积分超出限制，这一桌游戏结束。"}));

TEST_F(NotificationSinkTest, ScoresReachKnownPlayersWithTheLevelNameCutAtACharacter) {
  MakeFrame();
  // Two entries, the second of a user nobody knows; the count says three.
  std::vector<std::uint8_t> scores = Record(20 + 2 * 52, {{0, 3}});
  // Ten characters take 20 bytes in GBK, which fits the notice's field of 32 but not the shorter
  // field of the player's record.
  const std::pair<std::int32_t, const char*> entries[] = {{kWang, "一二三四五六七八九十"}, {999, "无名"}};
  for (std::size_t i = 0; i < 2; ++i) {
    platform::ByteWriter w(scores.data() + 20 + 52 * i, 20);
    // The second word is 55, unlike the score 1234 that follows it, so reading the score from the
    // wrong word would be noticed.
    for (std::int32_t v : {entries[i].first, 55, 1234, 5678, 9}) w.I32(v);
    PutGbk(scores, 20 + 52 * i + 20, 32, entries[i].second);
  }
  // A copy and not a pointer, because a notice changes the record in place and the comparison
  // below would then hold by itself.
  const PlayerRecord lookerBefore = *m_app->FindPlayerRecord(kLooker);
  Dispatch(NTF_PLAYER_SCORES, scores);
  EXPECT_EQ(m_journal, Calls{"Players.RefreshPlayerValues 124"}) << "the list refreshed once, whole record";
  const PlayerRecord* wang = m_app->FindPlayerRecord(kWang);
  EXPECT_EQ(wang->score, 1234);
  EXPECT_EQ(wang->silver, 5678);
  EXPECT_EQ(wang->word21, 9);
  EXPECT_EQ(wang->levelName.size(), 14u) << "20 bytes of name in a field of 15 and its NUL";
  // The field of 15 bytes leaves 14 for the text, which is seven whole characters of 2 bytes each.
  EXPECT_EQ(platform::GbkToUtf8(wang->levelName), "一二三四五六七");
  EXPECT_EQ(m_app->FindPlayerRecord(kLooker)->score, lookerBefore.score);
  // An entry for an unknown user is passed over and does not create a record.
  EXPECT_EQ(m_app->FindPlayerRecord(999), nullptr);

  // A record that ends 40 bytes into its second entry: the cut entry is not read, though its
  // user, score and silver words lie inside the record.
  std::vector<std::uint8_t> cut = Record(20 + 52 + 40, {{0, 2}});
  const std::int32_t known[2][5] = {{kWang, 0, 77, 88, 1}, {kLooker, 0, 4321, 8765, 2}};
  // The second entry starts at byte 72 and its words end at 92, inside the 112 bytes, but the
  // whole entry would need 124.
  for (std::size_t i = 0; i < 2; ++i) {
    platform::ByteWriter w(cut.data() + 20 + 52 * i, 20);
    for (std::int32_t v : known[i]) w.I32(v);
  }
  Dispatch(NTF_PLAYER_SCORES, cut);
  EXPECT_EQ(m_app->FindPlayerRecord(kWang)->score, 77) << "the whole entry is read";
  EXPECT_EQ(m_app->FindPlayerRecord(kLooker)->score, lookerBefore.score) << "the cut entry is not";
  EXPECT_EQ(m_app->FindPlayerRecord(kLooker)->silver, lookerBefore.silver);
}

TEST_F(NotificationSinkTest, ALookOnAskReachesThePlayerListUnlessRefusedOrUnwelcome) {
  struct Case {
    const char* name;
    int rejectKanPaiAsk;
    bool unwelcome;
    Calls steps;
  };
  const Case cases[] = {
      {"asked", 0, false, {"Players.ShowLookOnAsk 201"}},
      {"RejectKanPaiAsk", 1, false, {}},
      {"unwelcome", 0, true, {}},
  };
  MakeFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the mark and the setting are written anew for every case, so no case depends on the one
    // before it.
    m_app->FindPlayerRecord(kLooker)->unwelcomeMark = c.unwelcome ? 1 : 0;
    m_app->SetGameSettings(0, c.rejectKanPaiAsk, 1);
    m_journal.clear();
    Dispatch(NTF_ASK_LOOKON, Record(4, {{0, kLooker}}));
    EXPECT_EQ(m_journal, c.steps);
  }
}

// The chat line is written for both callees; only the sound depends on whether the callee is this
// user, 李四.
TEST_F(NotificationSinkTest, ACallToThisUserRingsAndACallToAnotherOnlyWritesItsLine) {
  MakeFrame();
  struct Case {
    std::int32_t callee;
    std::vector<int> sounds;
  };
  for (const Case& c : {Case{kLi, {SND_CALLED}}, Case{kWang, {}}}) {
    SCOPED_TRACE(c.callee);
    // A null sound stops whatever is still playing, so nothing from an earlier case reaches the
    // record made next.
    PlaySoundA(nullptr, nullptr, 0);
    testsupport::SoundRecord record;
    m_journal.clear();
    // Word 0 is the caller and word 4 the one called, which makes 20 bytes the shortest whole
    // record.
    Dispatch(NTF_CALL_USER, Record(20, {{0, kZhang}, {4, c.callee}}));
    EXPECT_EQ(m_journal, Calls{"Chat.AppendCallLine 20"});
    EXPECT_EQ(record.PlayedIds(), c.sounds);
  }
  platform::ShutdownAudio();
}

TEST_F(NotificationSinkTest, AHallForwardGoesToTheHallWindow) {
  CMainFrame* frame = MakeFrame();
  Dispatch(NTF_HALL_FORWARD, Record(4, {{0, 4242}}));
  platform::HallMessage m;
  ASSERT_TRUE(SeenHallMessage(HALL_MSG_FORWARD, &m));
  EXPECT_EQ(m.lParam, 4242);
  // The hall message carries the window as a 32-bit id, so wParam is narrowed before the two are
  // compared.
  EXPECT_EQ(static_cast<std::uint32_t>(m.wParam), WindowId(frame->m_hWnd));
}

TEST_F(NotificationSinkTest, ExitAskAndAnswerLinesAndTheAnswerRequest) {
  CMainFrame* frame = MakeFrame();
  std::vector<std::uint8_t> ask = Record(80, {{0, kZhang}});
  PutGbk(ask, 16, 64, "家里有事");
  Dispatch(NTF_EXIT_ASK, ask);
  // Word 0 is the user who answers, word 4 the one who asked and word 5 the answer: 0 gives "拒绝"
  // here, while the 1 in the routing rows gives "答应".
  Dispatch(NTF_EXIT_ANSWER, Record(24, {{0, kLi}, {4, kZhang}, {5, 0}}));
  EXPECT_EQ(m_journal, (Calls{"Players.ShowExitAsk 101 家里有事", "Chat.Line  <c=2906200>张三请求退出 \r\n",
                              "Chat.Line  <c=2906200>李四拒绝张三的退出请求 \r\n"}));
  EXPECT_TRUE(frame->GetChatView()->GetLogText().ends_with(" 李四拒绝张三的退出请求 \r\n"));
  // The answer this user sends: 40 bytes, no reply awaited.
  EXPECT_TRUE(m_app->GetConnection()->SendExitAnswer(kZhang, TRUE));
  GameServerRequest r;
  ASSERT_TRUE(SeenRequest(REQ_EXIT_ANSWER, &r));
  EXPECT_FALSE(r.replyWanted);
  EXPECT_EQ(r.data.size(), EXIT_ANSWER_RECORD_BYTES);
  // The first four words describe this user, with his chair 1 in word 3. Then come the asker in
  // word 4 and the answer in word 5; words 6 to 9 stay 0.
  EXPECT_EQ(r.data, Record(40, {{0, kLi}, {1, 3}, {2, 5}, {3, 1}, {4, kZhang}, {5, 1}}));
}

TEST_F(NotificationSinkTest, AnExpiredClockTellsTheHallAndDestroysTheWindowWithoutTheCloseRoad) {
  CMainFrame* frame = MakeFrame();
  const HWND hwnd = frame->m_hWnd;
  std::vector<std::string> boxes;
  platform::SetMessageBoxHandler([&](const platform::MessageBoxCall& call) {
    boxes.push_back(call.text + "|" + std::to_string(call.type));
    return IDOK;
  });
  // This notice needs no record, so it must work with a null pointer and a length of 0.
  m_app->GetEventHandler()->Dispatch(NTF_CLOCK_EXPIRED, nullptr, 0);
  EXPECT_EQ(boxes, Calls{"网络连接中断，请重新登录大厅|0"});
  // Checked without a drain: the window is already destroyed when the dispatch returns, whereas
  // the table's ends only queue their close.
  EXPECT_FALSE(IsWindow(hwnd));
  HallGameClosedRecord closed;
  EXPECT_TRUE(apptest::NextClosedRecord(m_hall, closed));
  EXPECT_EQ(closed.mainWindow, WindowId(hwnd));
  Drain();
  GameServerRequest r;
  // Reads every request the server got until none comes for 200 ms. A leave or seat request among
  // them would mean that the usual close had run after all.
  while (m_server->WaitRequest(r, 200)) {
    EXPECT_NE(r.code, REQ_LEAVE_TABLE);
    EXPECT_NE(r.code, REQ_SEAT_USER);
  }
}

// The game's own record after its ready request takes the same road as the notice, through its
// host.
TEST_F(NotificationSinkTest, TheGamesOwnReadyRecordShowsItsSeatAndAShortOrStrayOneNothing) {
  MakeFrame();
  const std::vector<std::uint8_t> own = Record(32, {{0, kLi}, {1, 3}, {2, 5}, {3, 1}});
  // The game finds its host through this global, so it must be the application's own for the call
  // below to reach the recorded panes.
  ASSERT_EQ(GetMJGameHost(), m_app->GetGameHost());
  GetMJGameHost()->ShowOwnReady(own.data(), own.size());
  EXPECT_EQ(m_journal, (Calls{"Chat.AppendReadyLine 32", "Seats.SetReady 1", "Game.ShowReadySprite 1"}));
  // This user sits on chair 1 but is shown at seat 3, so the chair is turned into a seat before
  // the ready mark is set.
  EXPECT_EQ(m_app->GetSeatHelper()->GetSeat(3).ready, 1) << "this user's seat at the bottom";
  m_journal.clear();
  // One byte short of the 16 a ready record needs, although the buffer itself is longer.
  GetMJGameHost()->ShowOwnReady(own.data(), 15);
  EXPECT_EQ(m_journal, Calls{});
  // One below the first chair, one past the last of the four, and the largest value a word can
  // hold. The chat line needs only the user, so it still appears.
  for (std::int32_t chair : {-1, 4, 0x7fffffff}) {
    m_journal.clear();
    Dispatch(NTF_READY, Record(16, {{0, kLi}, {3, chair}}));
    EXPECT_EQ(m_journal, Calls{"Chat.AppendReadyLine 16"}) << chair << ": the line, no seat";
  }
}

}  // namespace
