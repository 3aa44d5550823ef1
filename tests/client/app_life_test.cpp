// The whole life of the program against the test game server and the test hall: start-up with
// its layers in order, the main window, the hall told, the close with its exit code; and every
// road that ends a start early, each telling the hall and ending with exit code 1.
#include <gtest/gtest.h>

#include <atomic>

#include "client/qubo_app.h"
#include "net/base/zfk_log.h"
#include "net/client/game_ids.h"
#include "net/client/game_keys.h"
#include "platform/base/clock.h"
#include "platform/base/profile.h"
#include "platform/hall/hall_channel.h"
#include "platform/shell/shell.h"
#include "platform/skin/skin.h"
#include "platform/thread/sync.h"
#include "tests/client/app_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/skin_calls.h"
#include "tests/support/temp_dir.h"
#include "tools/game_server.h"
#include "tools/test_hall/test_hall.h"

namespace {

using apptest::CTestCommThread;
using apptest::Seen;
using apptest::TestApp;
using Bytes = std::vector<std::uint8_t>;

class AppLifeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Seen().Clear();
    clock_.SetLocalTime(2026, 12, 12, 8, 0, 0);
    platform::SetHallEndpointDir(dir_.Path() + "halls");
    platform::SetSystemDirectory(dir_.Path() + "system/");
    dir_.Write("system/kbrt.ini", "[SYSTEM]\r\nExePath=" + dir_.Path() + "hall/Hall.exe\r\n");
    dir_.Write("skins/skin1/skin.ini", "[SKIN]\r\nName=默认\r\n");
    platform::SetMessageBoxHandler([this](const platform::MessageBoxCall& call) {
      boxes_.push_back(call.text);
      return IDOK;
    });
    SkinUnload();
    testsupport::ClearSkinCallLog();
    CTestGameServer::Options options;
    options.key = kGameKeyTable;
    server_ = std::make_unique<CTestGameServer>(options);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(hall_.Start());
    app_ = std::make_unique<TestApp>();
  }
  void TearDown() override {
    app_.reset();
    server_.reset();
    SkinUnload();
    platform::ForgetRemoteWindows();
    platform::SetMessageBoxHandler(nullptr);
    platform::SetSystemDirectory("");
    platform::SetHallEndpointDir("");
  }
  void CommandLine(int port) {
    HallCommandLine line = apptest::TableFiveLine();
    line.title = "雀友-一号桌";
    line.port = port;
    app_->SetCommandLine(hall_.CommandLine(line));
  }
  void AnswerVersion(std::int32_t major, std::int32_t minor, bool data = true) {
    GameServerRule rule;
    rule.code = RC_OK;
    if (data) rule.data = WordBytes({major, minor, 0, 0, 0, 0, 0});
    server_->SetRule(REQ_VERSION_CHECK, rule);
  }
  std::vector<std::string> SkinCalls() const {
    std::vector<std::string> out;
    for (const platform::SkinCall& call : testsupport::SkinCallLog())
      out.push_back(std::to_string(call.number) + ":" + call.args);
    return out;
  }
  std::vector<std::string> WaitTexts() {
    std::lock_guard g(Seen().lock);
    return Seen().waitTexts;
  }
  // Waits until the communication thread has taken n wait texts.
  bool WaitTextCount(std::size_t n) {
    for (int i = 0; i < 250 && WaitTexts().size() < n; ++i) wake_.Wait(20);
    return WaitTexts().size() >= n;
  }

  testsupport::TempProgramDir dir_;
  platform::FakeClock clock_;
  platform::ScopedTimeSource time_{&clock_};
  std::unique_ptr<CTestGameServer> server_;
  CTestHall hall_;
  std::unique_ptr<TestApp> app_;
  std::vector<std::string> boxes_;
  CEvent wake_{false};
};

TEST_F(AppLifeTest, AWholeLifeFromTheHallsCommandLineToAClose) {
  AnswerVersion(17, 0);
  CommandLine(server_->Port());
  std::atomic<int> exitCode{-1};
  CThread ui;
  ui.Start([&] { exitCode = app_->RunApplication(); });

  platform::HallMessage ready;
  ASSERT_TRUE(hall_.WaitMessage(ready, 10000));
  ASSERT_EQ(ready.message, HALL_MSG_GAME_READY);
  EXPECT_EQ(ready.lParam, 5);  // the table
  const HWND main = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(ready.wParam));
  ASSERT_TRUE(IsWindow(main));
  // The title comes from the command line, set once the hall has been told.
  for (int i = 0; i < 250 && platform::GetWindowTextString(main) != "雀友-一号桌"; ++i) wake_.Wait(20);
  EXPECT_EQ(platform::GetWindowTextString(main), "雀友-一号桌");
  EXPECT_TRUE(IsZoomed(main));
  EXPECT_EQ(GetWindowLong(main, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  // The skin was loaded with (path, 1) before anything else reached the server.
  const std::string skin1 = dir_.File("skins/skin1/skin.ini");
  EXPECT_EQ(SkinCalls(), std::vector<std::string>{"3:" + skin1 + ", 1"});
  // The greeting with its NUL, then the version check.
  Bytes greeting;
  ASSERT_TRUE(server_->WaitGreeting(greeting, 5000));
  const std::string text = "Lvwjt! Qpgn Pedltkk.";
  ASSERT_EQ(greeting.size(), 4 + text.size() + 1);
  EXPECT_EQ(std::string(greeting.begin() + 4, greeting.end()), std::string(text.c_str(), text.size() + 1));
  GameServerRequest version;
  ASSERT_TRUE(server_->WaitRequest(version, 5000));
  EXPECT_EQ(version.code, REQ_VERSION_CHECK);
  // The wait text while connecting, hidden once the version was accepted; the relay window is the
  // main window.
  ASSERT_TRUE(WaitTextCount(2));
  EXPECT_EQ(WaitTexts(), (std::vector<std::string>{"正在连接游戏服务器......|0", "hide"}));
  {
    std::lock_guard g(Seen().lock);
    EXPECT_EQ(Seen().targets, std::vector<HWND>{main});
  }
  // The network log is "Game" in the program folder.
  ZfkLogWrite("life test line");
  EXPECT_NE(dir_.Read("Game20261212.log").find("life test line"), std::string::npos);

  PostMessage(main, WM_CLOSE, 0, 0);
  ui.Join();
  EXPECT_EQ(exitCode.load(), 0);
  EXPECT_EQ(platform::ReadProfileString("GAMESET", "QuickCatch", "", dir_.File("Qubo.ini")), "1");
  EXPECT_EQ(SkinCalls().back(), "2:");
  EXPECT_EQ(app_->GetCommThread(), nullptr);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(AppLifeTest, EveryFailedStartShowsItsTextTellsTheHallAndEndsWithOne) {
  const int closedPort = testsupport::FreeLoopbackPort();
  struct Case {
    const char* what;
    int road;  // 0 no server, 1 proxy down, 2 version answered
    std::int32_t major, minor;
    bool data;
    std::string text;
    DWORD pause;
    std::int32_t newerMajor, newerMinor;
  } cases[] = {
      {"no server", 0, 0, 0, true, "无法连接游戏服务器，请稍后再试。", 2000, 0, 0},
      {"proxy down", 1, 0, 0, true, "无法连接代理服务器【127.0.0.1】，请检查设置是否正确。", 2000, 0, 0},
      {"server busy", 2, 0, 0, false, "服务器繁忙，请稍候再试。", 3000, 0, 0},
      {"program too old", 2, 18, 0, true, "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", 3000, 18, 0},
      {"server older", 2, 16, 5, true, "服务正在更新中，请稍候再试。", 3000, 0, 0},
      {"program needs update", 2, 17, 1, true, "您的游戏程序需要更新。", 3000, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seen().Clear();
    SkinUnload();
    testsupport::ClearSkinCallLog();
    app_.reset();
    app_ = std::make_unique<TestApp>();
    dir_.Write("hall/DadiZero.ini", c.road == 1 ? "[PROXY]\r\nNeed=1\r\nSock=3\r\nHost=127.0.0.1\r\nPort=" +
                                                      std::to_string(closedPort) + "\r\n"
                                                : "[PROXY]\r\nNeed=0\r\n");
    AnswerVersion(c.major, c.minor, c.data);
    CommandLine(c.road == 0 ? closedPort : server_->Port());
    EXPECT_EQ(app_->RunApplication(), 1);
    EXPECT_EQ(app_->sleeps, std::vector<DWORD>{c.pause});
    HallGameClosedRecord record;
    platform::HallMessage raw;
    ASSERT_TRUE(apptest::NextClosedRecord(hall_, record, &raw));
    EXPECT_EQ(raw.dwData, HALL_CD_GAME_CLOSED);
    EXPECT_EQ(record.mainWindow, 0u);
    EXPECT_EQ(record.userId, 102);
    EXPECT_EQ(record.serverNewerMajor, c.newerMajor);
    EXPECT_EQ(record.serverNewerMinor, c.newerMinor);
    // The exit chain ran after the failed start: the skin unloaded, the thread stopped.
    EXPECT_EQ(SkinCalls().back(), "2:");
    EXPECT_EQ(app_->GetCommThread(), nullptr);
    ASSERT_TRUE(WaitTextCount(2));
    EXPECT_EQ(WaitTexts(), (std::vector<std::string>{"正在连接游戏服务器......|0", c.text + "|0"}));
  }
}

TEST_F(AppLifeTest, WithoutTheHallsCommandLineTheStartEndsAtOnce) {
  app_->SetCommandLine("");
  EXPECT_EQ(app_->RunApplication(), 1);
  EXPECT_EQ(boxes_, std::vector<std::string>{"该程序必须从游戏大厅中启动,是否启动游戏大厅？"});
  EXPECT_EQ(app_->hallStarts, 0);  // the scripted box answered IDOK, not IDYES
  EXPECT_EQ(server_->ConnectionCount(), 0);
  EXPECT_EQ(SkinCalls().back(), "2:");  // the skin loaded first is unloaded again
}

TEST_F(AppLifeTest, WithoutACommunicationThreadTheStartEndsWithItsText) {
  AnswerVersion(17, 0);
  CommandLine(server_->Port());
  app_->commClass = nullptr;
  EXPECT_EQ(app_->RunApplication(), 1);
  EXPECT_EQ(boxes_, std::vector<std::string>{"通讯线程创建失败。"});
  EXPECT_EQ(server_->ConnectionCount(), 0);
}

// A communication thread that does not end on UM_COMM_QUIT: it is never killed; stopping it
// logs the late thread and waits for it.
class CStubbornCommThread : public CGameCommThread {
  DECLARE_DYNCREATE(CStubbornCommThread)
 public:
  BOOL OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != UM_COMM_QUIT) return CGameCommThread::OnThreadMessage(message, wParam, lParam);
    ++quits;
    return TRUE;
  }
  static std::atomic<int> quits;
};
std::atomic<int> CStubbornCommThread::quits{0};
IMPLEMENT_DYNCREATE(CStubbornCommThread, CGameCommThread)

TEST_F(AppLifeTest, StoppingTheCommunicationThreadNeverKillsIt) {
  app_->commClass = RUNTIME_CLASS(CStubbornCommThread);
  ASSERT_TRUE(app_->StartCommThread());
  const DWORD id = app_->GetCommThread()->m_nThreadID;
  ZfkLogInit("Game", 0xA001D);
  // Once the late thread is logged, the test lets it end by a quit of its own loop.
  SetCommStopLateHook([id] { PostThreadMessage(id, WM_QUIT, 0, 0); });
  app_->StopCommThread();
  SetCommStopLateHook(nullptr);
  EXPECT_EQ(app_->GetCommThread(), nullptr);
  EXPECT_EQ(CStubbornCommThread::quits.load(), 1);
  EXPECT_NE(dir_.Read("Game20261212.log").find("communication thread"), std::string::npos);
  app_->StopCommThread();  // a second call does nothing
  EXPECT_EQ(CStubbornCommThread::quits.load(), 1);
}

}  // namespace
