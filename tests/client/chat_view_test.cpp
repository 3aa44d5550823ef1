// The chat panes in the main frame with the table's peers (the game server, the hall, the notice
// peer, a fake clock): each line writer's exact line, table entry, sending with its throttle and
// its cut, the face picker over a folder of faces, the layout, the notices with their links, and
// pictures of the pane, the open picker, the plain pane and the generated faces.
#include "client/chat_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/advert_views.h"
#include "client/app_processes.h"
#include "client/frame_panes.h"
#include "client/main_frame.h"
#include "client/qubo_app.h"
#include "mjgame/game_data.h"
#include "net/base/game_requests.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/display/display_backend.h"
#include "platform/shell/shell.h"
#include "tests/client/app_test_support.h"
#include "tests/client/dialog_test_support.h"
#include "tests/client/table_peers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace chattest {

// The chat pane with every line it is sent and every address it is asked to open written down, and
// the log's limits while each line goes in.
class RecordingChatView : public CMJGameChatView {
  DECLARE_DYNCREATE(RecordingChatView)
 public:
  std::vector<std::string> appended;
  std::vector<std::pair<int, int>> limits;  // (maximum size, links) while a line went in
  std::vector<std::string> opened;

 protected:
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == UM_CHAT_APPEND && wParam) {
      appended.emplace_back(reinterpret_cast<const char*>(wParam));
      limits.emplace_back(GetLog().GetMaxSize(), GetLog().GetLinks());
    }
    if (message == UM_CHAT_OPEN_LINK && wParam) opened.emplace_back(reinterpret_cast<const char*>(wParam));
    return CMJGameChatView::OnMessage(message, wParam, lParam, result);
  }
};
IMPLEMENT_DYNCREATE(RecordingChatView, CMJGameChatView)

class CChatTestFrame : public CMainFrame {
  DECLARE_DYNCREATE(CChatTestFrame)
 protected:
  const CRuntimeClass* GetChatPaneClass() const override { return RUNTIME_CLASS(RecordingChatView); }
};
IMPLEMENT_DYNCREATE(CChatTestFrame, CMainFrame)

}  // namespace chattest

namespace {

using chattest::RecordingChatView;
using clienttest::Pump;

constexpr std::int32_t kA = 101, kOwn = 102, kLit = 103, kD = 104, kLooker = 201;

class ChatApp : public CQuboApp {
 protected:
  const CRuntimeClass* GetCommThreadClass() const override {
    return &apptest::CTestCommThread::classCTestCommThread;
  }
  const CRuntimeClass* GetMainFrameClass() const override {
    return &chattest::CChatTestFrame::classCChatTestFrame;
  }
};

// A record of `bytes` bytes with words set.
std::vector<std::uint8_t> Record(std::size_t bytes,
                                 std::initializer_list<std::pair<int, std::int32_t>> words) {
  std::vector<std::uint8_t> r(bytes, 0);
  for (const auto& [index, value] : words)
    for (int b = 0; b < 4; ++b)
      r[static_cast<std::size_t>(4 * index + b)] =
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * b));
  return r;
}

// A chat notice: the speaker in word 0, the bytes of the text from byte 48 (as they are given).
std::vector<std::uint8_t> ChatRecord(std::int32_t speaker, const std::string& textBytes, std::size_t bytes) {
  std::vector<std::uint8_t> r = Record(bytes, {{0, speaker}});
  for (std::size_t i = 0; i < textBytes.size() && 48 + i < r.size(); ++i)
    r[48 + i] = static_cast<std::uint8_t>(textBytes[i]);
  return r;
}

// A 20 x 20 24-bit BMP: a disc of `colour` on white.
std::string FaceBmp(COLORREF colour) {
  constexpr int kSide = 20;
  std::string bmp;
  auto put = [&bmp](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>(i < 4 ? (v >> (8 * i)) & 0xFF : 0);
  };
  const std::uint32_t pixels = kSide * kSide * 3;
  bmp += "BM";
  put(54 + pixels, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(kSide, 4);
  put(kSide, 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(pixels, 4);
  put(0, 16);
  for (int y = kSide - 1; y >= 0; --y)
    for (int x = 0; x < kSide; ++x) {
      const int dx = x - 10, dy = y - 10;
      const COLORREF c = dx * dx + dy * dy <= 64 ? colour : RGB(255, 255, 255);
      bmp += static_cast<char>(GetBValue(c));
      bmp += static_cast<char>(GetGValue(c));
      bmp += static_cast<char>(GetRValue(c));
    }
  return bmp;
}

// A click at a screen point through the input road of the top-level window `top`.
void ClickAt(HWND top, POINT screen) {
  RECT r;
  GetWindowRect(top, &r);
  platform::DisplayInput in;
  in.x = screen.x - r.left;
  in.y = screen.y - r.top;
  in.button = 1;
  for (auto kind : {platform::DisplayInput::Kind::kMouseMove, platform::DisplayInput::Kind::kButtonDown,
                    platform::DisplayInput::Kind::kButtonUp}) {
    in.kind = kind;
    platform::DeliverDisplayInput(top, in);
  }
}

POINT CentreOf(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A window's rectangle in its parent pane's client pixels.
RECT InPane(HWND pane, HWND child) {
  RECT r, p;
  GetWindowRect(child, &r);
  GetWindowRect(pane, &p);
  OffsetRect(&r, -p.left, -p.top);
  return r;
}

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(RectWidth(r)) + "x" +
         std::to_string(RectHeight(r));
}

// Pastes a top-level window's picture into another's at its place on the screen.
void PasteWindow(platform::Surface& into, HWND base, HWND over) {
  const platform::Surface* s = platform::GetWindowSurface(over);
  if (!s) return;
  RECT b, o;
  GetWindowRect(base, &b);
  GetWindowRect(over, &o);
  for (int y = 0; y < s->Height(); ++y)
    for (int x = 0; x < s->Width(); ++x)
      into.SetPixel(o.left - b.left + x, o.top - b.top + y, s->Pixel(x, y));
}

class ChatViewTest : public ::testing::Test, protected apptest::TablePeers {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartPeers());
    std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, m_dir.File("skins"));
    // The hall's folder is the build's, with its generated faces.
    WritePrivateProfileStringA("SYSTEM", "ExePath", (std::string(QUBO_HALL_DIR) + "qubo_hall").c_str(),
                               (platform::GetSystemDirectory() + "kbrt.ini").c_str());
    m_previousShell = platform::SetShell(std::make_unique<platform::RecordingShell>());
    m_app = std::make_unique<ChatApp>();
    ASSERT_TRUE(ConnectApp(*m_app, false));
  }
  void TearDown() override {
    if (m_host) DestroyWindow(m_host);
    if (CWnd* main = m_app->m_pMainWnd; main && IsWindow(main->m_hWnd)) main->DestroyWindow();
    Drain();
    WaitForBrowserJobs(5000);
    m_app.reset();
    platform::SetShell(std::move(m_previousShell));
    StopPeers();
  }
  // The table: A[a] at chair 0, this user B[b] at chair 1, H[h] (chat highlighted) at chair 2, D at
  // chair 3, the looker-on C[c]; area 测试区, room 一号房.
  HallRoomData ChatRoom() {
    HallRoomData room = Room(0);
    room.SetRoomText(20, 64, "测试区");
    room.players = {apptest::Player(kA, 0, 0, "A", "a"), apptest::Player(kOwn, 1, 0, "B", "b"),
                    apptest::Player(kLit, 2, 0, "H", "h"), apptest::Player(kD, 3, 0, "D")};
    room.players[2].flags = 0x1000;
    room.lookers = {apptest::Player(kLooker, 1, 1, "C", "c")};
    return room;
  }
  RecordingChatView* MakeFrame(const HallRoomData& room) {
    m_hall.SendRoomDataOnReady(room);
    EXPECT_EQ(m_app->CreateMainWindow(), 1);
    Drain();
    auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
    if (!frame) return nullptr;
    m_frame = frame;
    return dynamic_cast<RecordingChatView*>(frame->GetChatView());
  }
  RecordingChatView* MakeFrame() { return MakeFrame(ChatRoom()); }
  // A pane of its own in a window of its own, its client cx x cy (a form view grows by two over
  // the place it is given).
  RecordingChatView* LonePane(int cx, int cy) {
    MakeHost(100, 100, 600, 400);
    auto* pane = new RecordingChatView;  // a view: it deletes itself with its window
    RECT r{0, 0, cx - 2, cy - 2};
    if (!pane->Create(nullptr, "", WS_CHILD | WS_VISIBLE, r, CWnd::FromHandle(m_host), 1, nullptr))
      return nullptr;
    pane->SendMessage(WM_INITIALUPDATE);
    Drain();
    return pane;
  }
  void Drain() { TablePeers::Drain(); }
  // The texts of the REQ_CHAT requests the server got, waiting at most `ms` for the first.
  std::vector<std::string> ChatsSent(DWORD ms = 3000) {
    std::vector<std::string> texts;
    GameServerRequest r;
    while (m_server->WaitRequest(r, texts.empty() ? ms : 50)) {
      if (r.code != REQ_CHAT) continue;
      EXPECT_EQ(r.data.size(), CHAT_RECORD_BYTES);
      if (r.data.size() < CHAT_RECORD_BYTES) continue;
      texts.push_back(
          platform::ReadGbkField(reinterpret_cast<const char*>(r.data.data() + 48), CHAT_LINE_LIMIT));
      EXPECT_EQ(r.data[48 + platform::Utf8ToGbk(texts.back()).size()], 0) << "NUL-ended";
    }
    return texts;
  }
  // Enter in the input box, through the input road.
  void PressEnter(RecordingChatView* pane) {
    ::SetFocus(pane->GetInputBox().GetDlgItem(IDC_COMBO_EDIT)->m_hWnd);
    clienttest::Key(m_frame->m_hWnd, VK_RETURN);
    clienttest::Key(m_frame->m_hWnd, VK_RETURN, false);
    Drain();
  }
  // A top-level window of its own for a lone pane.
  HWND MakeHost(int x, int y, int cx, int cy) {
    m_host = CreateWindowEx(0, WC_STATIC, "", WS_POPUP | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr, nullptr,
                            nullptr);
    return m_host;
  }

  std::unique_ptr<platform::Shell> m_previousShell;
  std::unique_ptr<ChatApp> m_app;
  CMainFrame* m_frame = nullptr;
  HWND m_host = nullptr;
};

struct WriterCase {
  const char* name;
  std::function<void(RecordingChatView&)> write;
  std::vector<std::string> lines;  // nothing for none
};

TEST_F(ChatViewTest, EachLineWriterWritesItsExactLine) {
  RecordingChatView* pane = MakeFrame();
  ASSERT_NE(pane, nullptr);
  auto chat = [](std::vector<std::uint8_t> r) {
    return [r](RecordingChatView& p) { p.AppendChatFrom(r.data(), r.size()); };
  };
  const std::string gbkHello = platform::Utf8ToGbk("大家好");
  // The round's lines from the game data: round 3, 20 points, H (chair 2) the banker; the winners
  // at chairs 0 and 2.
  CMJGameData* data = m_app->GetGameData();
  ASSERT_NE(data, nullptr);
  std::int32_t* start = data->GetStartBlock();
  start[8] = 3;
  start[10] = 20;
  start[11] = 2;
  std::int32_t* end = data->GetRoundEndBlock();
  auto winners = [end](RecordingChatView& p) {
    end[0] = 0;
    end[165] = 1;
    end[167] = 2;
    p.AppendRoundResult();
  };
  auto drawn = [end](RecordingChatView& p) {
    end[0] = 0x2;
    p.AppendRoundResult();
  };
  const PlayerRecord looker = apptest::Player(kLooker, 1, 1, "C", "c");
  PlayerRecord litLooker = looker;
  litLooker.flags = 0x1000;
  // A name written to pass for the system's own line: it must not colour what follows it.
  const PlayerRecord posing = apptest::Player(kLooker, 1, 1, "<c=255>[系统]<>", "<>");
  const std::vector<WriterCase> cases = {
      {"chat", chat(ChatRecord(kA, "hi", 128)), {" A[a]说: <c=8421440>hi\n"}},
      {"chat, highlighted speaker", chat(ChatRecord(kLit, "hi", 128)), {" H[h]说: <c=255,e=b,s=300>hi\n"}},
      {"chat in GBK", chat(ChatRecord(kA, gbkHello, 128)), {" A[a]说: <c=8421440>大家好\n"}},
      {"chat to its NUL", chat(ChatRecord(kA, std::string("hi\0xx", 5), 128)), {" A[a]说: <c=8421440>hi\n"}},
      {"chat to the record's end", chat(ChatRecord(kA, "abcdef", 52)), {" A[a]说: <c=8421440>abcd\n"}},
      {"chat without text", chat(ChatRecord(kA, "", 48)), {" A[a]说: <c=8421440>\n"}},
      {"chat, its faces live", chat(ChatRecord(kA, "<><z=2>", 128)), {" A[a]说: <c=8421440><><z=2>\n"}},
      {"chat without a speaker", chat(std::vector<std::uint8_t>(3, 0)), {}},
      {"call",
       [](RecordingChatView& p) {
         auto r = Record(40, {{0, kA}, {4, kOwn}});
         p.AppendCallLine(r.data(), r.size());
       },
       {" A[a]呼叫 <c=32768>B[b]\n"}},
      {"call, short",
       [](RecordingChatView& p) {
         auto r = Record(19, {{0, kA}});
         p.AppendCallLine(r.data(), r.size());
       },
       {}},
      {"looking on",
       [&](RecordingChatView& p) { p.AppendLookOnEnter(looker); },
       {" <c=2906200>C[c]进入旁观 \n"}},
      {"leaving",
       [&](RecordingChatView& p) { p.AppendLookOnLeave(looker); },
       {" <c=2906200>C[c]退出旁观 \n"}},
      {"looking on, a name like markup",
       [&](RecordingChatView& p) { p.AppendLookOnEnter(posing); },
       {" <c=2906200>＜c=255>[系统]＜>[＜>]进入旁观 \n"}},
      {"looking on, highlighted", [&](RecordingChatView& p) { p.AppendLookOnEnter(litLooker); }, {}},
      {"leaving, highlighted", [&](RecordingChatView& p) { p.AppendLookOnLeave(litLooker); }, {}},
      {"ready",
       [](RecordingChatView& p) {
         auto r = Record(16, {{0, kA}, {3, 0}});
         p.AppendReadyLine(r.data(), r.size());
       },
       {"<c=8421504> A[a] 已经开始\r\n"}},
      {"ready, short", [](RecordingChatView& p) { p.AppendReadyLine(nullptr, 0); }, {}},
      {"permitted",
       [](RecordingChatView& p) {
         auto r = Record(40, {{0, kA}, {4, kLooker}, {5, 1}});
         p.AppendLookOnPermitLine(r.data(), r.size());
       },
       {" <c=2906200>A允许C看牌 \r\n"}},
      {"forbidden",
       [](RecordingChatView& p) {
         auto r = Record(24, {{0, kA}, {4, kLooker}, {5, 0}});
         p.AppendLookOnPermitLine(r.data(), r.size());
       },
       {" <c=2906200>A禁止C看牌 \r\n"}},
      {"round start",
       [](RecordingChatView& p) { p.AppendRoundInfo(); },
       {"【第3局】庄：<c=255>H <>\r\n         番：<c=255>20<> 分\r\n"}},
      {"round won", winners, {"【第3局】胡：<c=255>A,H <>\r\n"}},
      {"round drawn", drawn, {"【第3局】流局。<>\r\n"}},
      {"permission, short",
       [](RecordingChatView& p) {
         auto r = Record(23, {{0, kA}, {4, kLooker}});
         p.AppendLookOnPermitLine(r.data(), r.size());
       },
       {}},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    pane->appended.clear();
    c.write(*pane);
    EXPECT_EQ(pane->appended, c.lines);
  }
  // The lines reached the log, the face of the live markup as a picture.
  EXPECT_NE(pane->GetLogText().find("A[a]说: hi\n"), std::string::npos);
  EXPECT_NE(pane->GetLogText().find("A[a]说: \xEF\xBF\xBC\n"), std::string::npos) << "face 2 as a picture";
}

// The ready notices of a round as servers send them: the own one shown at once and echoed by the
// server, others' with the user word 0 (only the chair names the player). One line per chair and
// round, each naming the record's user, or the chair's player when the record names none.
TEST_F(ChatViewTest, ReadyLinesNameEachChairsPlayerOncePerRound) {
  RecordingChatView* pane = MakeFrame();
  ASSERT_NE(pane, nullptr);
  struct Step {
    const char* what;
    std::int32_t user, chair;  // chair -1: a round starts
    std::vector<std::string> lines;
  };
  const std::string grey = "<c=8421504> ";
  const Step steps[] = {
      {"own, shown at once", kOwn, 1, {grey + "B[b] 已经开始\r\n"}},
      {"own, the server's echo", kOwn, 1, {}},
      {"chair 0 without its user", 0, 0, {grey + "A[a] 已经开始\r\n"}},
      {"chair 3 with its user", kD, 3, {grey + "D 已经开始\r\n"}},
      {"chair 3 again", kD, 3, {}},
      {"A's record at H's chair", kA, 2, {grey + "A[a] 已经开始\r\n"}},
      {"a chair out of the table", 0, 7, {grey + " 已经开始\r\n"}},
      {"the round starts", 0, -1, {}},
      {"own, next round", kOwn, 1, {grey + "B[b] 已经开始\r\n"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    pane->appended.clear();
    if (step.chair < 0) {
      pane->AppendRoundInfo();
      pane->appended.clear();
      continue;
    }
    const auto r = Record(32, {{0, step.user}, {3, step.chair}});
    pane->AppendReadyLine(r.data(), r.size());
    EXPECT_EQ(pane->appended, step.lines);
  }
}

TEST_F(ChatViewTest, TableEntryWelcomesFetchesTheNoticeOnceAndTellsTheRoundInPlay) {
  HttpPeerReply notice;
  notice.body = "<notify>今晚有比赛";
  m_peer.SetReply("//notify/game/7.txt", notice);
  // The area's and the room's names are the hall's, not markup: a name like markup colours nothing.
  HallRoomData room = ChatRoom();
  room.SetRoomText(20, 64, "<c=255>测试区");
  room.SetRoomText(212, 68, "<s=300>一号房<>");
  RecordingChatView* pane = MakeFrame(room);
  ASSERT_NE(pane, nullptr);
  ASSERT_FALSE(pane->appended.empty());
  EXPECT_EQ(pane->appended[0],
            " 欢迎来到<s=180,c=10715996,e=b>＜c=255>测试区\n<> 您的位置： ＜s=300>一号房＜> 第6桌\r\n");
  EXPECT_TRUE(pane->GetInputBox().IsWindowVisible());
  ASSERT_TRUE(m_peer.WaitForRequests(1, 5000));
  for (int i = 0; i < 500 && pane->appended.size() < 2; ++i) {
    Drain();
    CEvent(false).Wait(10);
  }
  EXPECT_EQ(m_peer.Requests().size(), 1u);
  EXPECT_EQ(pane->appended, (std::vector<std::string>{pane->appended[0], "<notify>今晚有比赛"}));
  EXPECT_EQ(pane->limits[1], (std::pair<int, int>(3000, 1)));
  // With a round in play the round's line follows the welcome.
  pane->appended.clear();
  m_app->GetGameData()->SetGameState(1);
  pane->SendMessage(UM_TABLE_READY);
  ASSERT_EQ(pane->appended.size(), 2u);
  EXPECT_EQ(pane->appended[1].rfind("【第", 0), 0u) << pane->appended[1];
}

TEST_F(ChatViewTest, SendingCutsThrottlesAndKeepsTheLinesSent) {
  RecordingChatView* pane = MakeFrame();
  ASSERT_NE(pane, nullptr);
  ChatsSent(200);  // nothing waiting
  CComboBox& input = pane->GetInputBox();
  input.SetWindowText("hello");
  pane->appended.clear();
  PressEnter(pane);
  EXPECT_EQ(ChatsSent(), std::vector<std::string>{"hello"});
  EXPECT_EQ(pane->appended, std::vector<std::string>{" 我说: <c=8421440>hello<>\r\n"});
  EXPECT_EQ(input.GetWindowText(), "");
  ASSERT_EQ(input.GetCount(), 1);
  EXPECT_EQ(input.GetLBText(0), "hello");
  // Two seconds between sends: the text waits in the box.
  input.SetWindowText("again");
  m_clock.Advance(1999);
  PressEnter(pane);
  EXPECT_TRUE(ChatsSent(200).empty());
  EXPECT_EQ(input.GetWindowText(), "again");
  m_clock.Advance(1);
  PressEnter(pane);
  EXPECT_EQ(ChatsSent(), std::vector<std::string>{"again"});
  // Nothing to send sends nothing.
  m_clock.Advance(2000);
  pane->appended.clear();
  PressEnter(pane);
  EXPECT_TRUE(ChatsSent(200).empty());
  EXPECT_TRUE(pane->appended.empty());
  // 61 bytes of GBK at most, never half a character.
  input.SetWindowText(std::string(100, 'x'));
  PressEnter(pane);
  EXPECT_EQ(ChatsSent(), std::vector<std::string>{std::string(61, 'x')});
  std::string chinese;
  for (int i = 0; i < 40; ++i) chinese += "中";
  m_clock.Advance(2000);
  input.SetWindowText(chinese);
  PressEnter(pane);
  const std::vector<std::string> sent = ChatsSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], chinese.substr(0, 30 * 3));
  EXPECT_EQ(pane->appended.back(), " 我说: <c=8421440>" + chinese.substr(0, 90) + "<>\r\n");
  // A failed request still shows the own line.
  m_clock.Advance(2000);
  GameServerRule closed;
  closed.action = GameServerRule::Action::kNoReply;
  m_server->SetRule(REQ_CHAT, closed);
  input.SetWindowText("lost");
  PressEnter(pane);
  EXPECT_EQ(pane->appended.back(), " 我说: <c=8421440>lost<>\r\n");
  // A face waits its two seconds after a line too, and a line after a face.
  m_server->SetRule(REQ_CHAT, GameServerRule{});
  ChatsSent(200);
  pane->appended.clear();
  m_clock.Advance(1999);
  pane->SendMessage(UM_CHAT_FACE, 7);
  EXPECT_TRUE(pane->appended.empty());
  m_clock.Advance(1);
  pane->SendMessage(UM_CHAT_FACE, 7);
  EXPECT_EQ(pane->appended, std::vector<std::string>{" 我说：<><z=7>\n"});
  input.SetWindowText("after");
  PressEnter(pane);
  EXPECT_EQ(pane->appended.size(), 1u);
  EXPECT_EQ(input.GetWindowText(), "after");
  EXPECT_EQ(ChatsSent(), std::vector<std::string>{"<><z=7>"});
}

TEST_F(ChatViewTest, ThePickerShowsTheFolderInFaceOrderAndAClickSendsTheFace) {
  testsupport::TempDir faces;
  faces.Write("2.bmp", FaceBmp(RGB(40, 160, 60)));
  faces.Write("1.bmp", FaceBmp(RGB(230, 180, 30)));
  faces.Write("300.bmp", FaceBmp(RGB(60, 90, 220)));
  faces.Write("abc.bmp", FaceBmp(RGB(200, 40, 40)));
  faces.Write("3.bmp", FaceBmp(RGB(120, 40, 160)));
  faces.Write("4.txt", "not a face");
  faces.Write("4294967298.bmp", FaceBmp(RGB(90, 90, 90)));  // past the int range: no face 2 again
  ASSERT_EQ(chmod(faces.File("3.bmp").c_str(), 0444), 0);
  faces.Write("face.ini", "[Remark]\r\n1=微笑\r\n2=大笑\r\n");
  RecordingChatView* pane = MakeFrame();
  ASSERT_NE(pane, nullptr);
  pane->SetFacePath(faces.Path());
  EXPECT_EQ(pane->GetLog().GetFacePath(), faces.Path());
  ChatsSent(200);
  ClickAt(m_frame->m_hWnd, CentreOf(pane->GetFaceButton().m_hWnd));
  Drain();
  CFacePicker& picker = pane->GetFacePicker();
  ASSERT_NE(picker.m_hWnd, nullptr);
  ASSERT_TRUE(picker.IsWindowVisible());
  ASSERT_EQ(picker.GetFaceCount(), 3);
  std::vector<int> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(picker.GetFaceButton(i)->GetDlgCtrlID());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 300}));
  RECT grid, button;
  picker.GetWindowRect(&grid);
  pane->GetFaceButton().GetWindowRect(&button);
  EXPECT_EQ(RectWidth(grid), 240);
  EXPECT_EQ(RectHeight(grid), 24);
  EXPECT_EQ(grid.right, button.right) << "its bottom-right corner at the button's top-right";
  EXPECT_EQ(grid.bottom, button.top);
  EXPECT_EQ(InPane(picker.m_hWnd, picker.GetFaceButton(2)->m_hWnd).left, 48);
  CSkinButton* first = picker.GetFaceButton(0);
  ASSERT_NE(first->GetTooltip(), nullptr);
  constexpr UINT_PTR kButtonTool = 1;  // the skinned button's one tool
  EXPECT_EQ(first->GetTooltip()->GetText(first, kButtonTool), "微笑");
  EXPECT_EQ(picker.GetFaceButton(2)->GetTooltip()->GetText(picker.GetFaceButton(2), kButtonTool), "");
  // The open picker over the frame, the pointer on face 2.
  {
    RECT r;
    picker.GetFaceButton(1)->GetWindowRect(&r);
    platform::DisplayInput in;
    in.kind = platform::DisplayInput::Kind::kMouseMove;
    in.x = r.left + 5 - grid.left;
    in.y = r.top + 5 - grid.top;
    platform::DeliverDisplayInput(picker.m_hWnd, in);
    Drain();
    ::UpdateWindow(picker.m_hWnd);
    ::UpdateWindow(m_frame->m_hWnd);
    const platform::Surface* grids = platform::GetWindowSurface(picker.m_hWnd);
    ASSERT_NE(grids, nullptr);
    EXPECT_EQ(grids->Pixel(24 + 1, 1) & 0xFFFFFF, 0u) << "the hovered face's cell is black";
    EXPECT_EQ(grids->Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    const platform::Surface* frameSurface = platform::GetWindowSurface(m_frame->m_hWnd);
    ASSERT_NE(frameSurface, nullptr);
    platform::Surface picture(*frameSurface);
    PasteWindow(picture, m_frame->m_hWnd, picker.m_hWnd);
    ASSERT_TRUE(
        platform::SaveSurfacePng(picture, testsupport::TestOutputFile("chat_face_picker_folder.png")));
  }
  // Resting there brings up the face's name. A click on face 2 with a move of the pointer queued
  // behind it (the hand still moving): the grid goes, and the face's name does not come up for
  // the face that went with it; the face is sent and shown.
  CToolTipCtrl* tip = picker.GetFaceButton(1)->GetTooltip();
  m_clock.Advance(platform::kTooltipDelayMs);
  Drain();
  EXPECT_TRUE(tip->IsWindowVisible());
  EXPECT_EQ(tip->GetWindowText(), "大笑");
  pane->appended.clear();
  {
    const POINT centre = CentreOf(picker.GetFaceButton(1)->m_hWnd);
    RECT r;
    picker.GetWindowRect(&r);
    platform::DisplayInput in;
    in.button = 1;
    in.x = centre.x - r.left;
    in.y = centre.y - r.top;
    for (auto kind : {platform::DisplayInput::Kind::kButtonDown, platform::DisplayInput::Kind::kButtonUp,
                      platform::DisplayInput::Kind::kMouseMove}) {
      in.kind = kind;
      in.x += kind == platform::DisplayInput::Kind::kMouseMove;
      platform::DeliverDisplayInput(picker.m_hWnd, in);
    }
  }
  Drain();
  EXPECT_FALSE(picker.IsWindowVisible());
  m_clock.Advance(platform::kTooltipDelayMs);
  Drain();
  EXPECT_FALSE(tip->IsWindowVisible()) << "the name of a face picked stays on the screen";
  EXPECT_EQ(ChatsSent(), std::vector<std::string>{"<><z=2>"});
  EXPECT_EQ(pane->appended, std::vector<std::string>{" 我说：<><z=2>\n"});
  // The keyboard going elsewhere with the pointer off the grid hides it.
  ClickAt(m_frame->m_hWnd, CentreOf(pane->GetFaceButton().m_hWnd));
  Drain();
  ASSERT_TRUE(picker.IsWindowVisible());
  ClickAt(m_frame->m_hWnd, CentreOf(pane->GetLog().m_hWnd));
  Drain();
  EXPECT_FALSE(picker.IsWindowVisible());
  // Face 300 shows but reaches no handler.
  m_clock.Advance(2000);
  ClickAt(m_frame->m_hWnd, CentreOf(pane->GetFaceButton().m_hWnd));
  Drain();
  ASSERT_TRUE(picker.IsWindowVisible());
  pane->appended.clear();
  ClickAt(picker.m_hWnd, CentreOf(picker.GetFaceButton(2)->m_hWnd));
  Drain();
  EXPECT_TRUE(picker.IsWindowVisible());
  EXPECT_TRUE(pane->appended.empty());
  EXPECT_TRUE(ChatsSent(200).empty());
}

TEST_F(ChatViewTest, ThePickerTakesAtMost256FacesAndNoFolderNone) {
  testsupport::TempDir faces;
  const std::string bmp = FaceBmp(RGB(230, 180, 30));
  for (int n = 300; n >= 1; --n) faces.Write(std::to_string(n) + ".bmp", bmp);
  RecordingChatView* many = LonePane(300, 200);
  ASSERT_NE(many, nullptr);
  many->SetFacePath(faces.Path());
  many->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHAT_FACE, BN_CLICKED));
  CFacePicker& picker = many->GetFacePicker();
  ASSERT_EQ(picker.GetFaceCount(), 256);
  EXPECT_EQ(picker.GetFaceButton(0)->GetDlgCtrlID(), 1);
  EXPECT_EQ(picker.GetFaceButton(255)->GetDlgCtrlID(), 256);
  EXPECT_EQ(picker.GetFaceButton(256), nullptr);
  RECT grid;
  picker.GetWindowRect(&grid);
  EXPECT_EQ(RectHeight(grid), 24 * 26);
  DestroyWindow(m_host);
  m_host = nullptr;
  RecordingChatView* none = LonePane(300, 200);
  ASSERT_NE(none, nullptr);
  none->SetFacePath(faces.File("missing/"));
  none->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHAT_FACE, BN_CLICKED));
  EXPECT_EQ(none->GetFacePicker().GetFaceCount(), 0);
  none->GetFacePicker().GetWindowRect(&grid);
  EXPECT_EQ(RectWidth(grid), 240);
  EXPECT_EQ(RectHeight(grid), 0);
}

TEST_F(ChatViewTest, TheLogTheInputBoxAndTheFaceButtonShareThePane) {
  RecordingChatView* pane = LonePane(300, 200);
  ASSERT_NE(pane, nullptr);
  HWND hwnd = pane->m_hWnd;
  pane->GetInputBox().MoveWindow(0, 0, 10, 0);  // no height of its own: 20
  ::MoveWindow(hwnd, 0, 0, 299, 198, TRUE);
  ::MoveWindow(hwnd, 0, 0, 298, 198, TRUE);
  Drain();
  EXPECT_EQ(RectText(InPane(hwnd, pane->GetLog().m_hWnd)), "0,0 300x180");
  EXPECT_EQ(RectText(InPane(hwnd, pane->GetInputBox().m_hWnd)), "0,180 280x20");
  EXPECT_EQ(RectText(InPane(hwnd, pane->GetFaceButton().m_hWnd)), "280,180 20x20");
  pane->SetFaceButtonShown(FALSE);
  EXPECT_EQ(RectText(InPane(hwnd, pane->GetInputBox().m_hWnd)), "0,180 300x20");
  EXPECT_EQ(RectText(InPane(hwnd, pane->GetFaceButton().m_hWnd)), "300,200 0x0");
  // The phrases file: its lines trimmed into the box's list; a missing file adds nothing.
  testsupport::TempDir dir;
  dir.Write("phrases.txt", "  你好 \n\tplay fast\r\n");
  pane->LoadPhrases(dir.File("phrases.txt"));
  pane->LoadPhrases(dir.File("missing.txt"));
  // A file in GBK and one in UTF-8 with a byte-order mark read as the same text; a line longer
  // than 1023 bytes goes on as the next.
  dir.Write("gbk.txt", platform::Utf8ToGbk("快点吧\r\n"));
  pane->LoadPhrases(dir.File("gbk.txt"));
  dir.Write("bom.txt", "\xEF\xBB\xBF快点吧\n" + std::string(1030, 'x') + "\n");
  pane->LoadPhrases(dir.File("bom.txt"));
  std::vector<std::string> phrases;
  for (int i = 0; i < pane->GetInputBox().GetCount(); ++i)
    phrases.push_back(pane->GetInputBox().GetLBText(i));
  EXPECT_EQ(phrases, (std::vector<std::string>{"你好", "play fast", "快点吧", "快点吧",
                                               std::string(1023, 'x'), std::string(7, 'x')}));
  // UM_CHAT_SET_INPUT fills the box; UM_CHAT_CLEAR empties the log and leaves it read-only.
  pane->SendMessage(UM_CHAT_SET_INPUT, reinterpret_cast<WPARAM>("to you"));
  EXPECT_EQ(pane->GetInputBox().GetWindowText(), "to you");
  pane->SendMessage(UM_CHAT_APPEND, reinterpret_cast<WPARAM>("line\n"));
  EXPECT_EQ(pane->GetLogText(), "line\n");
  pane->SendMessage(UM_CHAT_CLEAR);
  EXPECT_EQ(pane->GetLogText(), "");
  EXPECT_TRUE(pane->GetLog().GetStyle() & ES_READONLY);
}

TEST_F(ChatViewTest, NoticesMayBeLargeWithLinksAndALinkOpensInTheBrowser) {
  RecordingChatView* pane = MakeFrame();
  ASSERT_NE(pane, nullptr);
  pane->appended.clear();
  pane->limits.clear();
  pane->AppendSystemText("新版本 <e=ul,c=16711680>http://example.com/x<> 详情\n");
  ASSERT_EQ(pane->limits.size(), 1u);
  EXPECT_EQ(pane->limits[0], (std::pair<int, int>(3000, 1)));
  EXPECT_EQ(pane->GetLog().GetMaxSize(), 300);
  EXPECT_EQ(pane->GetLog().GetLinks(), 0);
  AppendChatLine("<e=l>http://not.a.link/\n");
  EXPECT_EQ(pane->limits.back(), (std::pair<int, int>(300, 0)));
  // A click on the address: the selection comes back, the address goes to the browser.
  CChatRichEdit& log = pane->GetLog();
  const std::string text = log.GetText();
  const std::size_t byteAt = text.find("example.com");
  ASSERT_NE(byteAt, std::string::npos);
  long at = 0;
  for (std::size_t i = 0; i < byteAt; ++i) at += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  log.SetSel(1, 2);
  const CPoint p = log.PosFromChar(at);
  POINT screen{p.x + 2, p.y + 4};
  log.ClientToScreen(&screen);
  ClickAt(m_frame->m_hWnd, screen);
  Drain();
  EXPECT_EQ(pane->opened, std::vector<std::string>{"http://example.com/x"});
  CHARRANGE sel;
  log.GetSel(sel);
  EXPECT_EQ(sel.cpMin, 1);
  EXPECT_EQ(sel.cpMax, 2);
  ASSERT_TRUE(WaitForBrowserJobs(5000));
  Drain();
  auto& shell = static_cast<platform::RecordingShell&>(platform::GetShell());
  EXPECT_EQ(shell.addresses, std::vector<std::string>{"http://example.com/x"});
}

// Where no browser can be started (none installed, no desktop) the chat tells the player so and
// gives the address; an address that opens adds nothing.
TEST_F(ChatViewTest, APageNoBrowserCanOpenIsToldInTheChatWithItsAddress) {
  RecordingChatView* pane = MakeFrame();
  ASSERT_NE(pane, nullptr);
  auto& shell = static_cast<platform::RecordingShell&>(platform::GetShell());
  const std::string page = "http://www.example.test/rules/qubo.html";
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens);
    shell.openResult = opens;
    pane->appended.clear();
    ASSERT_TRUE(m_app->OpenInBrowser(page));
    ASSERT_TRUE(WaitForBrowserJobs(5000));
    Drain();
    if (opens) {
      EXPECT_TRUE(pane->appended.empty());
      continue;
    }
    ASSERT_EQ(pane->appended.size(), 1u);
    EXPECT_EQ(pane->appended[0], "<c=255>[系统]<c=4953725>无法启动浏览器，请自行打开网页：" + page + "\r\n");
  }
}

// The notice pane's link takes the rules page's road: a click on it with no browser to start tells
// the player in the chat, with the address; a browser that starts adds nothing.
TEST_F(ChatViewTest, TheNoticePanesLinkNoBrowserOpensIsToldInTheChat) {
  RecordingChatView* pane = MakeFrame();
  ASSERT_NE(pane, nullptr);
  auto* scores = dynamic_cast<CAdHistoryView*>(m_frame->GetScorePane());
  ASSERT_NE(scores, nullptr);
  CHtmlCtrl& page = scores->GetWebView();
  const std::string address = page.GetLocationURL();
  ASSERT_FALSE(address.empty());
  auto& shell = static_cast<platform::RecordingShell&>(platform::GetShell());
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens);
    shell.openResult = opens;
    shell.addresses.clear();
    pane->appended.clear();
    const RECT link = page.GetLinkRect();
    ASSERT_FALSE(IsRectEmpty(&link));
    POINT at{(link.left + link.right) / 2, (link.top + link.bottom) / 2};
    page.ClientToScreen(&at);
    ClickAt(m_frame->m_hWnd, at);
    Drain();
    ASSERT_TRUE(WaitForBrowserJobs(5000));
    Drain();
    EXPECT_EQ(shell.addresses, std::vector<std::string>{address});
    if (opens) {
      EXPECT_TRUE(pane->appended.empty());
      continue;
    }
    ASSERT_EQ(pane->appended.size(), 1u);
    EXPECT_EQ(pane->appended[0],
              "<c=255>[系统]<c=4953725>无法启动浏览器，请自行打开网页：" + address + "\r\n");
  }
}

// The pane in the frame as a person sees it: the welcome line, a notice, chats with faces of the
// build's hall folder and the own lines; then the open picker of the generated faces.
TEST_F(ChatViewTest, ThePaneInTheFrameAndItsPicker) {
  HttpPeerReply notice;
  notice.body = "<notify><s=240,c=255,e=b>今晚八点 <c=16711680>雀神争霸赛<> 开始报名\n";
  m_peer.SetReply("//notify/game/7.txt", notice);
  RecordingChatView* pane = MakeFrame();
  ASSERT_NE(pane, nullptr);
  for (int i = 0; i < 500 && pane->appended.size() < 2; ++i) {
    Drain();
    CEvent(false).Wait(10);
  }
  auto chat = [&](std::int32_t who, const std::string& text) {
    auto r = ChatRecord(who, platform::Utf8ToGbk(text), 128);
    pane->AppendChatFrom(r.data(), r.size());
  };
  chat(kA, "大家好<><z=1>");
  chat(kLit, "来一局！");
  auto ready = Record(16, {{0, kD}});
  pane->AppendReadyLine(ready.data(), ready.size());
  pane->GetInputBox().SetWindowText("好的 马上来");
  PressEnter(pane);
  m_clock.Advance(2000);
  pane->SendFace(10);
  chat(kA, "<><z=2><><z=40>");
  pane->AppendLookOnEnter(apptest::Player(kLooker, 1, 1, "C", "c"));
  pane->GetInputBox().SetWindowText("加油");
  Drain();
  ::UpdateWindow(m_frame->m_hWnd);
  const platform::Surface* s = platform::GetWindowSurface(m_frame->m_hWnd);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("chat_pane_in_frame.png")));
  // The chat pane's corner of the frame, alone.
  RECT r;
  pane->GetWindowRect(&r);
  RECT f;
  m_frame->GetWindowRect(&f);
  platform::Surface part(RectWidth(r), RectHeight(r));
  for (int y = 0; y < part.Height(); ++y)
    for (int x = 0; x < part.Width(); ++x)
      part.SetPixel(x, y, s->Pixel(r.left - f.left + x, r.top - f.top + y));
  ASSERT_TRUE(platform::SaveSurfacePng(part, testsupport::TestOutputFile("chat_pane.png")));
  EXPECT_NE(pane->GetLogText().find("\xEF\xBF\xBC"), std::string::npos) << "faces as pictures";
  // The picker of the generated faces over the frame.
  m_clock.Advance(2000);
  ClickAt(m_frame->m_hWnd, CentreOf(pane->GetFaceButton().m_hWnd));
  Drain();
  CFacePicker& picker = pane->GetFacePicker();
  ASSERT_TRUE(picker.IsWindowVisible());
  EXPECT_GE(picker.GetFaceCount(), 40);
  ::UpdateWindow(picker.m_hWnd);
  platform::Surface picture(*s);
  PasteWindow(picture, m_frame->m_hWnd, picker.m_hWnd);
  ASSERT_TRUE(platform::SaveSurfacePng(picture, testsupport::TestOutputFile("chat_face_picker.png")));
  EXPECT_NE(pane->GetFaceButton().GetIcon(0), nullptr) << "icon 152";
}

// The plain pane: white, whatever its size.
TEST_F(ChatViewTest, ThePlainPaneIsWhite) {
  MakeHost(0, 0, 120, 80);
  auto* pane = new CMJChatView2;
  ASSERT_TRUE(pane->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 70},
                           CWnd::FromHandle(m_host), 1, nullptr));
  pane->SendMessage(WM_INITIALUPDATE);
  pane->Invalidate();
  Drain();
  ::UpdateWindow(m_host);
  const platform::Surface* s = platform::GetWindowSurface(m_host);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("chat_plain_pane.png")));
  EXPECT_EQ(s->Pixel(60, 40) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(s->Pixel(30, 20) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
