// The operation and system bars' actions on an entered table against the test game server on
// loopback: what each sends, what it changes on the table (marks, rows, modes, the buttons' looks,
// the sign, the sparkle) and what it tells the host and the chat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/controls/button_frame.h"
#include "engine/controls/game_controls.h"
#include "engine/core/mouse_input.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/claim_block.h"
#include "net/client/game_ids.h"
#include "platform/base/byte_reader.h"
#include "platform/base/rect.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/server_link.h"
#include "tests/mjgame/table_harness.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

constexpr int kTurnSeconds = 15;
constexpr int kClaimSeconds = 8;
constexpr int kUser = 4242;

// The variant with its records, clock words, entries and style names in reach; the own voices and
// the own melds' senders are recorded (the melds lay nothing here).
class BarGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  std::int32_t* Entry(int k) { return m_claimBlock + CLAIM_ENTRY_WORDS * k; }
  int& Waiting() { return m_waitingDecision; }
  std::int32_t& Mode() { return m_clock.words[10]; }
  std::int32_t& PointTo() { return m_clock.words[4]; }
  std::string* StyleNames() { return m_styleNames; }
  int ButtonFrameX(int n) {
    ControlRecord* r = GetOperationButton(n);
    Entity* e = r ? FindEntity(r->entityId) : nullptr;
    return e ? static_cast<int>(ImageEntity::Info(e)->sx) : -1;
  }
  ControlRecord* AutoPlayBar() { return m_systemBar[kAutoPlayBarPlace]; }
  // The kong button in its cancel look, as an open kong choice shows it.
  void ShowKongCancelLook() { SetOperationButtonFrame(2, 5); }

  void PlayActionSound(int seat, const std::string& name) override {
    calls.push_back("voice " + std::to_string(seat) + " " + name);
  }
  int OwnPung() override {
    calls.push_back("OwnPung");
    return 0;
  }
  int OwnExposedKong() override {
    calls.push_back("OwnExposedKong");
    return 0;
  }
  std::vector<std::string> calls;
};

Lines& ChatLines() {
  static Lines lines;
  return lines;
}
void KeepChatLine(const char* text) { ChatLines().push_back(text ? text : ""); }

using mjtest::WordAt;

Bytes Words(std::initializer_list<std::int32_t> words) {
  Bytes out(4 * words.size());
  platform::ByteWriter w(out.data(), out.size());
  for (std::int32_t v : words) w.I32(v);
  return out;
}

// A copy of a style folder with red and blue swapped in every picture (in the pixels of a 24-bit
// one, in the palette of an 8-bit one): another tile look whose key colour (magenta) stays the key.
void WriteRecolouredStyle(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (entry.path().extension() == ".bmp" && bytes.size() > 54) {
      platform::ByteReader r(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      r.Skip(10);
      const std::uint32_t offset = r.U32();
      const std::uint32_t headerSize = r.U32();
      const std::int32_t width = r.I32(), height = r.I32();
      r.Skip(2);
      if (r.U16() == 8) {
        for (std::size_t at = 14 + headerSize; at + 2 < offset && at + 2 < bytes.size(); at += 4)
          std::swap(bytes[at], bytes[at + 2]);
        std::ofstream(to / entry.path().filename(), std::ios::binary) << bytes;
        continue;
      }
      const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
      for (std::int32_t y = 0; y < (height < 0 ? -height : height); ++y)
        for (std::int32_t x = 0; x < width; ++x) {
          const std::size_t at = offset + y * stride + 3 * static_cast<std::size_t>(x);
          if (at + 2 < bytes.size()) std::swap(bytes[at], bytes[at + 2]);
        }
    }
    std::ofstream(to / entry.path().filename(), std::ios::binary) << bytes;
  }
}

class BarActionsTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallGameControls();
    app.userId = kUser;
    SetGameApp(&app);
    SetChatLineSink(&KeepChatLine);
    ChatLines().clear();
    t.host.gameData = &data;
    t.host.chair = 0;
    t.host.userId = kUser;
    t.host.iniPath = t.dir.File("Qubo.ini");
    data.start[18] = kTurnSeconds;
    data.start[39] = kClaimSeconds;
    data.start[34] = -1;
    data.start[35] = -1;
    // The program folder's skins/: the generated styles and a recoloured copy of Classic.
    const std::filesystem::path skins = t.dir.File("skins");
    std::filesystem::remove(skins);
    std::filesystem::create_directory(skins);
    for (const char* style : {"Common", "Classic", "Rosewood"})
      std::filesystem::create_directory_symlink(std::filesystem::path(QUBO_SKINS_DIR) / style, skins / style);
    WriteRecolouredStyle(std::filesystem::path(QUBO_SKINS_DIR) / "Classic", skins / "Recolour");
    ASSERT_TRUE(link.Start());
    t.host.connection = &link.conn;
  }
  void TearDown() override {
    link.conn.Close();
    SetChatLineSink(nullptr);
    SetGameApp(nullptr);
  }
  // The table entered, the start button put away, the wall and the own hand laid; what the entry
  // did is forgotten.
  void Enter(const std::vector<int>& hand = {5, 14, 23, 40}) {
    t.Start();
    game.ShowControl(game.GetStartButton(), 0);
    game.LayoutAllAreas();
    OwnHand(hand);
    Forget();
  }
  void Forget() {
    game.calls.clear();
    t.host.sounds.clear();
    t.host.hostCalls.clear();
    ChatLines().clear();
  }
  // The own hand from record 1 (record 0 the drawn tile when drawn is not -1), face up, shown.
  void OwnHand(const std::vector<int>& codes, int drawn = -1) {
    std::vector<int> list = codes;
    list.resize(MJ_CODE_LIST_WORDS, -1);
    game.UnbindRecord(&game.Hand(3, 0));  // no drawn tile but the one asked for
    game.Hand(3, 0).nUsed = 0;
    game.ClearHandMarks();
    game.SetSeatHand(3, list.data());
    if (drawn >= 0) game.SetDrawnTile(3, drawn);
    game.MarkSeatHand(3);
    game.ApplyHandData(3);
  }
  void Answer(std::int32_t id, std::int32_t code) { link.Answer(id, code); }
  std::vector<std::int32_t> Seen(std::vector<GameServerRequest>* requests = nullptr) {
    return link.Seen(requests);
  }
  // The command as the bar's control queues it, then the frame that handles it.
  void Press(UINT command) {
    game.SendControlCommand(command, nullptr, 0, 0);
    t.Run();
  }
  // Marked (choosable) and dimmed own hand records 0-13, as "m" / "d" / "." per record in use.
  std::string Marks() {
    std::string out;
    for (int i = 0; i < 14; ++i) {
      const MJTileRecord& r = game.Hand(3, i);
      if (r.nUsed && r.nInHand) out += r.nDimmed ? 'd' : '.';
    }
    return out;
  }
  // The music commands recorded and answered as done; effects play nothing.
  void RecordMusic(Lines& commands) {
    game.Engine().GetSound().SetSystemForTest(SoundObject::System{
        [](const char*, HMODULE, DWORD) { return TRUE; }, [](const char*, UINT) { return TRUE; },
        [&commands](const char* command, char* answer, UINT length) -> MCIERROR {
          commands.push_back(command);
          if (answer && length) answer[0] = '\0';
          return 0;
        }});
  }
  // Whether a day log of any date holds the text (the screenshots move the clock's date).
  bool LoggedAnyDay(const std::string& text) {
    for (const auto& entry : std::filesystem::directory_iterator(t.dir.Path()))
      if (entry.path().filename().string().rfind("Game", 0) == 0 &&
          t.dir.Read(entry.path().filename().string()).find(text) != std::string::npos)
        return true;
    return false;
  }
  // The pixels of own hand record i's entity as the table shows it now, inside its edge.
  std::vector<std::uint32_t> TilePixels(int i) {
    game.Engine().GetScreen()->InvalidateAll();
    t.Run();
    const TileEntityBinding* b = game.GetBinding(game.Hand(3, i).nObject);
    std::vector<std::uint32_t> out;
    if (!b) return out;
    const Entity* e = b->entity;
    const int left = e->GetX() - e->GetWidth() / 2, top = e->GetY() - e->GetHeight() / 2;
    for (int y = top + 6; y < top + e->GetHeight() - 6; ++y)
      for (int x = left + 6; x < left + e->GetWidth() - 6; ++x) out.push_back(t.Picture().Pixel(x, y));
    return out;
  }
  void Click(int x, int y) {
    t.MoveMouse(x, y);
    SendMessage(t.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(t.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    t.Run(60);
  }

  mjtest::ServerTableApp app;
  KeptGameData data;
  // Outlives the game, whose shutdown may still close the music.
  Lines musicCommands;
  mjtest::TableHarness<BarGame> t;
  BarGame& game = t.game;
  mjtest::ServerLink link;
};

// --- Who may press what ----------------------------------------------------------------------------

TEST_F(BarActionsTest, ALookerOnGetsNothingFromThePlayersButtonsAndAPlayerNothingFromTheLookOnRequest) {
  Enter();
  game.PointTo() = 6;
  game.Entry(CLAIM_ENTRY_WIN)[CLAIM_FIELD_OFFERED] = 1;
  for (const BOOL lookOn : {TRUE, FALSE}) {
    SCOPED_TRACE(lookOn);
    t.host.lookOn = lookOn;
    const std::vector<UINT> commands =
        lookOn ? std::vector<UINT>{CTL_START, CTL_CHOW, CTL_PUNG, CTL_KONG, CTL_WIN, CTL_PASS, CTL_AUTOPLAY}
               : std::vector<UINT>{CTL_LOOKON_ASK};
    for (UINT command : commands) Press(command);
    EXPECT_TRUE(Seen().empty());
    EXPECT_TRUE(game.calls.empty());
    EXPECT_TRUE(t.host.hostCalls.empty());
    EXPECT_TRUE(t.host.sounds.empty());
    EXPECT_TRUE(t.host.timers.empty());
    EXPECT_TRUE(ChatLines().empty());
    EXPECT_EQ(game.Mode(), 0);
    EXPECT_EQ(game.ButtonFrameX(2), 40);
    EXPECT_EQ(game.ButtonFrameX(3), 80);
    EXPECT_FALSE(game.GetAutoPlaySign()->IsVisible());
  }
}

// --- Kong, chow, pung and pass ---------------------------------------------------------------------

TEST_F(BarActionsTest, KongOnTheOwnTurnOpensAndClosesTheChoiceButNotWhileTheServerHoldsIt) {
  Enter();
  OwnHand({5, 14, 23, 40, 49, 58, 67, 77}, 90);  // 40, 49, 58, 67: one kind four times
  game.PointTo() = 6;
  Forget();
  const std::string before = Marks();
  Press(CTL_KONG);
  EXPECT_EQ(game.calls, Lines{"voice 3 gang0"});
  EXPECT_EQ(Marks(), "ddd....d") << "only the kong's tiles stay choosable";
  EXPECT_EQ(game.Mode(), 2);
  EXPECT_EQ(game.ButtonFrameX(2), 200);
  Press(CTL_KONG);
  EXPECT_EQ(Marks(), before);
  EXPECT_EQ(game.Mode(), 0);
  EXPECT_EQ(game.ButtonFrameX(2), 40);
  EXPECT_EQ(game.calls, Lines{"voice 3 gang0"}) << "closing plays nothing";

  Press(CTL_KONG);
  game.Waiting() = 1;  // the server holds the kong chosen
  Press(CTL_KONG);
  EXPECT_EQ(game.Mode(), 2);
  EXPECT_EQ(game.ButtonFrameX(2), 200);
  EXPECT_NE(Marks(), before);
  EXPECT_TRUE(Seen().empty());
}

TEST_F(BarActionsTest, KongOnADiscardClaimsFirstAndLaysOnlyWhatTheServerTook) {
  Enter({5, 40, 41, 42});
  game.PointTo() = 0;
  std::int32_t* kong = game.Entry(CLAIM_ENTRY_KONG);
  kong[CLAIM_FIELD_OWNER] = 1;
  kong[CLAIM_FIELD_TILE] = 43;
  kong[CLAIM_FIELD_OPTIONS] = 40;
  kong[CLAIM_FIELD_OPTIONS + 1] = 41;
  kong[CLAIM_FIELD_OPTIONS + 2] = 42;
  for (const std::int32_t code : {RC_OK, 229101}) {
    SCOPED_TRACE(code);
    Forget();
    game.ShowAllOperationButtons(1);
    Answer(REQ_CLAIM_KONG, code);
    Press(CTL_KONG);
    std::vector<GameServerRequest> requests;
    ASSERT_EQ(Seen(&requests), std::vector<std::int32_t>{REQ_CLAIM_KONG});
    EXPECT_EQ(WordAt(requests[0].data, 5), 43);
    EXPECT_EQ(WordAt(requests[0].data, 9), 1) << "the kong's form: on a discard";
    const Lines expected = code == RC_OK ? Lines{"voice 3 gang0", "OwnExposedKong"} : Lines{"voice 3 gang0"};
    EXPECT_EQ(game.calls, expected);
    // A claim the server refused leaves the buttons off: its next notice decides.
    EXPECT_EQ(game.GetOperationButton(4)->GetEventSlot(MEV_CLICK), nullptr);
  }
}

TEST_F(BarActionsTest, ChowOpensItsChoiceWithTheClaimAndClosesItAgain) {
  Enter({5, 14, 15, 23});
  game.PointTo() = 6;
  std::int32_t* chow = game.Entry(CLAIM_ENTRY_CHOW);
  chow[CLAIM_FIELD_OWNER] = 1;
  chow[CLAIM_FIELD_TILE] = 16;
  chow[CLAIM_FIELD_OPTION_COUNT] = 2;
  chow[CLAIM_FIELD_OPTIONS] = 14;
  chow[CLAIM_FIELD_OPTIONS + 1] = 15;
  chow[CLAIM_FIELD_OPTIONS + 2] = -1;
  game.ShowAllOperationButtons(1);
  Answer(REQ_CLAIM_CHOW, RC_OK);
  Press(CTL_CHOW);
  EXPECT_EQ(Seen(), std::vector<std::int32_t>{REQ_CLAIM_CHOW});
  EXPECT_EQ(game.calls, Lines{"voice 3 chi0"});
  EXPECT_EQ(game.GetOperationButton(2)->GetEventSlot(MEV_CLICK), nullptr) << "kong off";
  EXPECT_EQ(game.GetOperationButton(5)->GetEventSlot(MEV_CLICK), nullptr) << "pass off";
  EXPECT_NE(game.GetOperationButton(1)->GetEventSlot(MEV_CLICK), nullptr) << "pung stays";
  EXPECT_EQ(Marks(), "d..d");
  EXPECT_EQ(game.Mode(), 3);
  EXPECT_EQ(game.ButtonFrameX(3), 200);

  Press(CTL_CHOW);
  EXPECT_TRUE(Seen().empty());
  EXPECT_NE(game.GetOperationButton(5)->GetEventSlot(MEV_CLICK), nullptr) << "pass on again";
  EXPECT_EQ(Marks(), "....");
  EXPECT_EQ(game.Mode(), 0);
  EXPECT_EQ(game.ButtonFrameX(3), 80);

  game.PointTo() = 2;  // the clock at another seat: chow does nothing
  Press(CTL_CHOW);
  EXPECT_TRUE(Seen().empty());
  EXPECT_EQ(game.Mode(), 0);
}

TEST_F(BarActionsTest, PungClaimsThenLaysWhateverTheClaimAnsweredAndPassPasses) {
  Enter();
  game.ShowAllOperationButtons(1);
  Answer(REQ_CLAIM_PUNG, 229101);
  Press(CTL_PUNG);
  EXPECT_EQ(Seen(), std::vector<std::int32_t>{REQ_CLAIM_PUNG});
  EXPECT_EQ(game.calls, (Lines{"voice 3 peng0", "OwnPung"}));
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(game.GetOperationButton(n)->GetEventSlot(MEV_CLICK), nullptr) << n;

  Forget();
  game.ShowAllOperationButtons(1);
  Answer(REQ_PASS, RC_OK);
  Press(CTL_PASS);
  EXPECT_EQ(Seen(), std::vector<std::int32_t>{REQ_PASS});
  EXPECT_TRUE(game.calls.empty()) << "no voice";
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(game.GetOperationButton(n)->GetEventSlot(MEV_CLICK), nullptr) << n;
}

// --- Win ---------------------------------------------------------------------------------------------

TEST_F(BarActionsTest, WinSendsOnlyAnOfferedWinAndReadsTheAnswer) {
  Enter();
  struct Case {
    const char* name;
    int offered, drawn;
    std::int32_t answer;
    int result, waiting, mode, situation;
  };
  const Case cases[] = {
      {"no offer", 0, 1, RC_OK, 0, 0, 0, 0},
      {"self-drawn, held open", 1, 1, RC_PENDING, 0, 1, 4, 2},
      {"on a discard, send failed", 1, 0, RC_SEND_FAILED, 0, 0, 0, 1},
      {"on a discard, refused", 1, 0, 229101, 1, 0, 0, 1},
      {"self-drawn, taken", 1, 1, RC_OK, 1, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnHand({5, 14, 23}, c.drawn ? 33 : -1);
    game.Waiting() = 0;
    game.Mode() = 0;
    std::int32_t* win = game.Entry(CLAIM_ENTRY_WIN);
    win[CLAIM_FIELD_OFFERED] = c.offered;
    win[CLAIM_FIELD_OWNER] = 2;
    win[CLAIM_FIELD_TILE] = 33;
    Answer(REQ_WIN, c.answer);
    Forget();
    game.ShowAllOperationButtons(1);
    EXPECT_EQ(game.DoWin(), c.result);
    std::vector<GameServerRequest> requests;
    const std::vector<std::int32_t> seen = Seen(&requests);
    EXPECT_EQ(game.calls, Lines{"voice 3 hu0"});
    EXPECT_EQ(game.GetOperationButton(4)->GetEventSlot(MEV_CLICK), nullptr);
    EXPECT_EQ(game.Waiting(), c.waiting);
    EXPECT_EQ(game.Mode(), c.mode);
    if (!c.offered) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_EQ(seen, std::vector<std::int32_t>{REQ_WIN});
    EXPECT_EQ(WordAt(requests[0].data, 6), c.situation);
    EXPECT_EQ(WordAt(requests[0].data, 4), c.drawn ? 0 : 2) << "the winning tile's owner";
  }
  // The win button is the same request.
  Answer(REQ_WIN, RC_OK);
  game.Entry(CLAIM_ENTRY_WIN)[CLAIM_FIELD_OFFERED] = 1;
  Press(CTL_WIN);
  EXPECT_EQ(Seen(), std::vector<std::int32_t>{REQ_WIN});
}

// --- Start -------------------------------------------------------------------------------------------

TEST_F(BarActionsTest, AStartRefusedShowsWhyAndClosesTheTable) {
  Enter();
  game.ShowControl(game.GetStartButton(), 1);
  t.host.readyAnswer = FALSE;
  t.host.readyText = "您的银子不够,不能开始游戏。";
  Press(CTL_START);
  ASSERT_EQ(t.host.messageBoxes.size(), 1u);
  EXPECT_EQ(t.host.messageBoxes[0].first, "您的银子不够,不能开始游戏。");
  EXPECT_EQ(t.host.messageBoxes[0].second, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(t.host.closeRequests, 1);
  EXPECT_EQ(t.host.hostCalls, Lines{"RequestReady"});
  EXPECT_TRUE(t.host.sounds.empty());
  EXPECT_TRUE(game.FindEntity(game.GetStartButton()->entityId)->IsVisible());
}

TEST_F(BarActionsTest, AStartTakenShowsTheOwnReadyAtOnce) {
  Enter();
  game.ShowControl(game.GetStartButton(), 1);
  game.SetAutoPlayState(2);
  game.SetAutoPlayTicks(5);
  game.OnStartButton();
  EXPECT_EQ(t.host.hostCalls, (Lines{"RequestReady", "ShowOwnReady"}));
  EXPECT_TRUE(t.host.messageBoxes.empty());
  EXPECT_EQ(t.host.closeRequests, 0);
  EXPECT_EQ(t.host.sounds, (std::vector<std::pair<int, int>>{{SND_CLICK, 5}}));
  EXPECT_FALSE(game.FindEntity(game.GetStartButton()->entityId)->IsVisible());
  EXPECT_EQ(t.host.ownReady, Words({kUser, 12, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(game.GetAutoPlayState(), 0);
  EXPECT_EQ(game.GetAutoPlayTicks(), 0);
}

// --- Look-on request ---------------------------------------------------------------------------------

TEST_F(BarActionsTest, ALookerOnAsksTheWatchedPlayerOnceUntilTheLockEnds) {
  t.host.lookOn = TRUE;
  t.host.chairLabels[0] = "张三";
  data.start[14] = 1;  // a round in play
  Enter();
  game.HideSeatTiles(3);
  game.ShowControl(game.GetLookOnButton(), 1);
  Forget();
  Answer(REQ_ASK_LOOKON, RC_OK);
  Press(CTL_LOOKON_ASK);
  EXPECT_EQ(Seen(), std::vector<std::int32_t>{REQ_ASK_LOOKON});
  EXPECT_EQ(t.host.sounds, (std::vector<std::pair<int, int>>{{SND_CLICK, 5}}));
  EXPECT_EQ(t.host.timers, Lines{"set 7 15000"});
  EXPECT_EQ(t.host.hostCalls, Lines{"AskLookOn"});
  EXPECT_EQ(ChatLines(), Lines{" <c=2906200>请求张三给我看牌\r\n"});
  EXPECT_EQ(game.GetLookOnButton()->GetEventSlot(MEV_CLICK), nullptr) << "the default look is off";
  game.OnTimer(7);
  EXPECT_NE(game.GetLookOnButton()->GetEventSlot(MEV_CLICK), nullptr) << "the lock's end gives it back";

  // The watched hand shown face up, or no round in play: nothing.
  for (const int faceUp : {1, 0}) {
    Forget();
    t.host.timers.clear();
    if (faceUp) {
      OwnHand({5, 14});
    } else {
      game.HideSeatTiles(3);
      data.start[14] = 0;
    }
    Press(CTL_LOOKON_ASK);
    EXPECT_TRUE(Seen().empty());
    EXPECT_TRUE(t.host.hostCalls.empty());
    EXPECT_TRUE(t.host.timers.empty());
    EXPECT_TRUE(ChatLines().empty());
  }
}

// --- Screenshot --------------------------------------------------------------------------------------

TEST_F(BarActionsTest, AScreenshotIsNamedByTheTimeAndReportedOnlyWhenWritten) {
  Enter();
  struct Case {
    int month, day, hour, minute, second;
    const char* ending;
    int answer;
  };
  const Case cases[] = {
      {1, 1, 0, 0, 7, "_2012101_7.jpg", 1},
      {3, 5, 9, 5, 3, "_2012305_90503.jpg", 1},
      {12, 31, 23, 59, 59, "_20121231_235959.jpg", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    std::filesystem::remove_all(t.dir.File("temp"));
    t.clock.SetLocalTime(2012, c.month, c.day, c.hour, c.minute, c.second);
    t.host.screenshots.clear();
    t.host.screenshotAnswer = c.answer;
    ChatLines().clear();
    Press(CTL_SCREENSHOT);
    const std::string path = t.dir.File("temp/") + "Qubo_4242" + c.ending;
    EXPECT_EQ(t.host.screenshots, Lines{path});
    EXPECT_TRUE(std::filesystem::is_directory(t.dir.File("temp"))) << "the folder is made when missing";
    if (c.answer)
      EXPECT_EQ(ChatLines(), Lines{"<c=255>[系统]：<c=16711680>游戏截图已保存到" + path + "\r\n"});
    else
      EXPECT_TRUE(ChatLines().empty());
    EXPECT_EQ(LoggedAnyDay("没有保存"), c.answer == 0);
  }
}

// --- Automatic play ----------------------------------------------------------------------------------

TEST_F(BarActionsTest, AutomaticPlayIsSwitchedOnByItsButtonAndOffByAnyClick) {
  Enter();
  t.Run();  // the table's first frame takes in the Applies its build asked for, the sign's among them
  game.EnableOperationButtons(1);
  Entity* sign = game.GetAutoPlaySign();
  MouseInput* input = game.GetMouseInput();
  ASSERT_NE(input, nullptr);
  Press(CTL_AUTOPLAY);
  EXPECT_TRUE(sign->IsVisible());
  EXPECT_EQ(game.GetAutoPlayState(), 3);
  EXPECT_EQ(ChatLines(), Lines{"<c=255>[系统]<c=4953725>游戏已进入系统托管状态，点击鼠标左键解除!\r\n"});
  EXPECT_EQ(game.AutoPlayBar()->GetEventSlot(MEV_CLICK), nullptr);
  ASSERT_NE(input->GetRecord()->GetEventSlot(MEV_CLICK), nullptr);
  EXPECT_EQ(input->GetRecord()->GetEventSlot(MEV_CLICK)->command, 210032);
  EXPECT_EQ(input->GetRecord()->GetEventSlot(MEV_RIGHT_PRESS)->command, 210033);
  // The sign's colour Apply runs again while it is on.
  const Apply* colour = game.Engine().FindApply(game.GetAutoPlaySignApply());
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->suspended, 0u);

  ChatLines().clear();
  Click(500, 300);  // anywhere on the table
  EXPECT_FALSE(sign->IsVisible());
  EXPECT_EQ(game.GetAutoPlayState(), 0);
  EXPECT_EQ(ChatLines(), Lines{"<c=255>[系统]<c=4953725>系统托管终止!\r\n"});
  ASSERT_NE(game.Engine().FindApply(game.GetAutoPlaySignApply()), nullptr);
  EXPECT_NE(game.Engine().FindApply(game.GetAutoPlaySignApply())->suspended, 0u) << "its colour Apply rests";
  EXPECT_EQ(input->GetRecord()->GetEventSlot(MEV_CLICK), nullptr);
  EXPECT_EQ(input->GetRecord()->GetEventSlot(MEV_RIGHT_PRESS), nullptr);
  ASSERT_NE(game.AutoPlayBar()->GetEventSlot(MEV_CLICK), nullptr);
  EXPECT_EQ(game.AutoPlayBar()->GetEventSlot(MEV_CLICK)->command, 210031);
}

// The sign switched on, off and on while its colour changes: every frame drawn from the changed
// areas shows, outside the sign, what a whole redraw of the same table shows (no second sign, no
// piece of one left where it was).
TEST_F(BarActionsTest, TheAutomaticPlaySignIsDrawnOnceInEveryFrame) {
  Enter();
  t.Run();
  game.EnableOperationButtons(1);
  Press(CTL_AUTOPLAY);
  const Entity* sign = game.GetAutoPlaySign();
  const RECT place{sign->GetX() - sign->GetWidth() / 2, sign->GetY() - sign->GetHeight() / 2,
                   sign->GetX() + (sign->GetWidth() + 1) / 2, sign->GetY() + (sign->GetHeight() + 1) / 2};
  for (int frame = 0; frame < 30; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 10) Click(500, 300);
    if (frame == 20) Press(CTL_AUTOPLAY);
    t.Run();
    const platform::Surface changed(t.Picture());
    game.Engine().GetScreen()->InvalidateAll();
    t.Run();
    const platform::Surface& whole = t.Picture();
    int differing = 0;
    for (int y = 0; y < whole.Height(); ++y)
      for (int x = 0; x < whole.Width(); ++x)
        if (!PtInRect(&place, POINT{x, y})) differing += changed.Pixel(x, y) != whole.Pixel(x, y);
    ASSERT_EQ(differing, 0);
  }
}

// Automatic play switched on and off around a claim, a style switch and the round's end: every
// frame the loop paints from the changed areas equals a whole redraw composed at the same moment,
// the sign's place included (no second sign, no sign drawn over itself, none left behind).
TEST_F(BarActionsTest, TheAutomaticPlaySignIsDrawnOnceAroundAClaimAndTheRoundsEnd) {
  Enter();
  t.Run();
  game.StyleNames()[0] = "Classic";
  game.StyleNames()[1] = "Rosewood";
  game.StyleNames()[2] = "Classic";
  // The whole view composed now, with no time passing (no Apply runs), painted into the window.
  const auto wholeNow = [&] {
    game.Engine().GetScreen()->InvalidateAll();
    game.Compose();
    RECT changed{};
    game.TakeChangedDeviceRect(&changed);
    InvalidateRect(t.window, nullptr, FALSE);
    UpdateWindow(t.window);
    return platform::Surface(t.Picture());
  };
  int frame = 0;
  const auto frames = [&](const char* step, int count) {
    SCOPED_TRACE(step);
    for (int i = 0; i < count; ++i, ++frame) {
      t.Run();
      const platform::Surface painted(t.Picture());
      const platform::Surface whole = wholeNow();
      int differing = 0, firstX = -1, firstY = -1;
      for (int y = 0; y < whole.Height(); ++y)
        for (int x = 0; x < whole.Width(); ++x)
          if (painted.Pixel(x, y) != whole.Pixel(x, y) && differing++ == 0) firstX = x, firstY = y;
      if (differing) {
        mjtest::SaveTestPicture(painted, "mjgame-autoplay-sign-painted");
        mjtest::SaveTestPicture(whole, "mjgame-autoplay-sign-whole");
      }
      ASSERT_EQ(differing, 0) << "frame " << frame << ", first at " << firstX << "," << firstY;
    }
  };
  Press(CTL_AUTOPLAY);
  frames("on", 8);
  game.EnableOperationButtons(1);
  frames("a claim offered", 8);
  Click(500, 300);
  frames("off by a click during the claim", 8);
  Press(CTL_AUTOPLAY);
  frames("on again", 4);
  game.EnableOperationButtons(0);
  frames("the claim gone", 8);
  Press(CTL_SKIN_STYLE);
  frames("another style", 8);
  game.EnableOperationButtons(1);
  SendMessage(t.window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 200));
  SendMessage(t.window, WM_RBUTTONUP, 0, MAKELPARAM(300, 200));
  frames("off by a right press", 8);
  Press(CTL_AUTOPLAY);
  frames("on before the round's end", 4);
  game.PrepareNextRound();
  frames("the round's end", 8);
  EXPECT_FALSE(game.GetAutoPlaySign()->IsVisible());
  Press(CTL_AUTOPLAY);
  frames("on between rounds", 8);
}

// The switch may come before the table's first frame has taken in the sign's colour Apply: the
// colours still run while the sign shows, and rest once it is hidden.
TEST_F(BarActionsTest, AutomaticPlaySwitchedBeforeTheFirstFrameStillRunsTheSignsColours) {
  Enter();
  ASSERT_EQ(game.Engine().FindApply(game.GetAutoPlaySignApply()), nullptr) << "taken in already";
  game.ToggleAutoPlay();
  t.Run(300);
  const Apply* colour = game.Engine().FindApply(game.GetAutoPlaySignApply());
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->suspended, 0u);
  EXPECT_TRUE(game.GetAutoPlaySign()->IsVisible());
  game.ToggleAutoPlay();
  t.Run();
  EXPECT_FALSE(game.GetAutoPlaySign()->IsVisible());
  EXPECT_NE(game.Engine().FindApply(game.GetAutoPlaySignApply())->suspended, 0u);
}

// --- Music -------------------------------------------------------------------------------------------

TEST_F(BarActionsTest, MusicOpensTheStylesTuneAndClosesIt) {
  Enter();
  RecordMusic(musicCommands);
  Press(CTL_MUSIC);
  EXPECT_EQ(game.IsMusicOn(), 1);
  EXPECT_TRUE(game.Engine().GetSound().IsMusicOpen());
  EXPECT_TRUE(game.Engine().GetSound().IsMusicPlaying());
  EXPECT_NE(game.Engine().GetSound().MusicPath().find("default.mp3"), std::string::npos);
  EXPECT_NE(game.Engine().GetSound().MusicPath().find("Classic"), std::string::npos);
  Press(CTL_MUSIC);
  EXPECT_EQ(game.IsMusicOn(), 0);
  EXPECT_FALSE(game.Engine().GetSound().IsMusicOpen());
  EXPECT_FALSE(musicCommands.empty());
}

// --- Tile style --------------------------------------------------------------------------------------

TEST_F(BarActionsTest, TheStyleButtonTakesTheNextOtherStyleOrNothing) {
  Enter();
  struct Case {
    const char* names[3];
    int from, to;
  };
  const Case cases[] = {
      {{"Classic", "Classic", "Classic"}, 0, 0},
      {{"Classic", "", ""}, 0, 0},
      {{"Classic", "Classic", "Rosewood"}, 0, 2},
      {{"Rosewood", "Classic", "Rosewood"}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.names[0]) + "," + c.names[1] + "," + c.names[2]);
    game.LoadTileImages(c.names[c.from]);
    for (int i = 0; i < 3; ++i) game.StyleNames()[i] = c.names[i];
    game.SetSkinStyle(c.from);
    Press(CTL_SKIN_STYLE);
    EXPECT_EQ(game.GetSkinStyle(), c.to);
    EXPECT_EQ(game.GetCurrentStyle(), c.names[c.to]);
  }
}

TEST_F(BarActionsTest, AnotherStyleRedrawsTheTilesFromItsOwnPictures) {
  Enter({5, 14, 23, 40});
  RecordMusic(musicCommands);
  game.ToggleMusic();
  const std::vector<std::uint32_t> classic = TilePixels(2);
  ASSERT_FALSE(classic.empty());
  game.StyleNames()[0] = "Classic";
  game.StyleNames()[1] = "Recolour";
  game.StyleNames()[2] = "Classic";
  Press(CTL_SKIN_STYLE);
  EXPECT_EQ(game.GetSkinStyle(), 1);
  const std::vector<std::uint32_t> recoloured = TilePixels(2);
  // The tile shows the new style's own picture: each pixel the old one's with red and blue
  // swapped (none blank, none left over from the released picture).
  ASSERT_EQ(recoloured.size(), classic.size());
  std::size_t swapped = 0, changed = 0;
  for (std::size_t i = 0; i < classic.size(); ++i) {
    const std::uint32_t c = classic[i];
    const std::uint32_t expected = (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
    swapped += recoloured[i] == expected;
    changed += recoloured[i] != c;
  }
  EXPECT_EQ(swapped, classic.size());
  EXPECT_GT(changed, classic.size() / 2);
  const std::string picture = t.SaveFrame("mjgame-style-recoloured");
  ASSERT_FALSE(picture.empty());
  std::printf("recoloured style written to %s\n", picture.c_str());
  // The music plays again, from the new style's folder.
  EXPECT_TRUE(game.Engine().GetSound().IsMusicPlaying());
  EXPECT_NE(game.Engine().GetSound().MusicPath().find("Recolour"), std::string::npos);
  Press(CTL_SKIN_STYLE);
  EXPECT_EQ(game.GetSkinStyle(), 2);
  EXPECT_EQ(TilePixels(2), classic);
}

// A table with no round: the claim bar's buttons stand unlit (or the bar is out of sight), and a
// style switch leaves them so; the bar's pixels before and after differ only by the new style.
TEST_F(BarActionsTest, AStyleSwitchLeavesTheClaimBarAsItWas) {
  Enter();
  game.ShowAllOperationButtons(0);
  t.Run(60);
  struct Look {
    int visible;
    double blend;
  };
  const auto looks = [&] {
    std::vector<Look> out;
    for (int n = 1; n <= 5; ++n) {
      ControlRecord* button = game.GetOperationButton(n);
      Entity* e = button && button->entityId ? game.Engine().FindEntity(button->entityId) : nullptr;
      out.push_back(e ? Look{e->IsVisible(), e->GetBlend()} : Look{-1, -1});
    }
    return out;
  };
  const std::vector<Look> before = looks();
  game.StyleNames()[0] = "Classic";
  game.StyleNames()[1] = "Rosewood";
  game.StyleNames()[2] = "Classic";
  Press(CTL_SKIN_STYLE);
  ASSERT_EQ(game.GetSkinStyle(), 1);
  t.Run(60);
  const std::vector<Look> after = looks();
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(after[n].visible, before[n].visible);
    EXPECT_EQ(after[n].blend, before[n].blend);
  }
  EXPECT_FALSE(t.SaveFrame("mjgame-style-switch-no-round").empty());
}

// --- Sort --------------------------------------------------------------------------------------------
// --- Sort --------------------------------------------------------------------------------------------

TEST_F(BarActionsTest, SortRunsTheSparkleAcrossTheRowThenSortsIt) {
  const std::vector<int> hand = {40, 5, 77, 14, 23};
  Enter(hand);
  // Nothing while a choice is open or a tile dimmed.
  game.Mode() = 3;
  Press(CTL_SORT);
  game.Mode() = 0;
  game.Hand(3, 2).nDimmed = 1;
  Press(CTL_SORT);
  game.Hand(3, 2).nDimmed = 0;
  EXPECT_TRUE(t.host.sounds.empty());
  EXPECT_FALSE(game.GetSortSparkle()->IsVisible());

  // The bars with the kong in its cancel look and the automatic-play sign, for the picture.
  game.EnableOperationButtons(1);
  game.ShowAllOperationButtons(1);
  game.ToggleAutoPlay();
  Forget();
  Press(CTL_SORT);
  EXPECT_EQ(t.host.sounds, (std::vector<std::pair<int, int>>{{29108, 0x11}}));
  Entity* sparkle = game.GetSortSparkle();
  EXPECT_TRUE(sparkle->IsVisible());
  const int startX = sparkle->GetX();
  t.Run(120);
  // Record 0, the drawn-tile place, lies right of the row, whose last tile is its leftmost.
  EXPECT_GT(sparkle->GetX(), startX) << "on its way to record 0";
  Press(CTL_SORT);
  EXPECT_EQ(t.host.sounds.size(), 1u) << "not again while the sparkle runs";
  game.ShowKongCancelLook();
  const std::string picture = t.SaveFrame("mjgame-bar-actions");
  ASSERT_FALSE(picture.empty());
  std::printf("bars, sign and sparkle written to %s\n", picture.c_str());
  t.Run(1500);
  std::vector<int> expected = hand;
  std::stable_sort(expected.begin(), expected.end(),
                   [this](int a, int b) { return game.TileSortKeyOf(a) > game.TileSortKeyOf(b); });
  std::vector<int> codes;
  for (int i = 1; i <= 5; ++i) codes.push_back(game.Hand(3, i).nCode);
  EXPECT_EQ(codes, expected) << "sorted by 210056";
  EXPECT_LT(sparkle->GetBlend(), 0.5) << "faded out";
}

}  // namespace
