// What a table's client talks to in the application's tests: its program folder, a fake clock
// as the time source, the HTTP peer (the notice), the game server and the hall. Fixtures take it
// as a base, so the peers are made before the fixture's own members and outlive them.
#pragma once

#include <memory>
#include <string>

#include "net/client/game_keys.h"
#include "platform/base/clock.h"
#include "platform/hall/hall_channel.h"
#include "platform/shell/shell.h"
#include "tests/client/app_test_support.h"
#include "tests/client/dialog_test_support.h"
#include "tests/support/temp_dir.h"
#include "tools/game_server.h"
#include "tools/http_peer/http_peer.h"
#include "tools/test_hall/test_hall.h"

namespace apptest {

struct TablePeers {
  testsupport::TempProgramDir m_dir;
  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_time{&m_clock};
  CHttpPeer m_peer;
  std::unique_ptr<CTestGameServer> m_server;
  CTestHall m_hall;

  // The memory display, the peers started, the hall link's endpoints and the system folder in the
  // program folder.
  ::testing::AssertionResult StartPeers() {
    clienttest::UseMemoryDisplay();
    Seen().Clear();
    platform::SetHallEndpointDir(m_dir.Path() + "halls");
    platform::SetSystemDirectory(m_dir.Path() + "system/");
    CTestGameServer::Options options;
    options.key = kGameKeyTable;
    m_server = std::make_unique<CTestGameServer>(options);
    if (!m_peer.Start() || !m_server->Start() || !m_hall.Start())
      return ::testing::AssertionFailure() << "a peer did not start";
    return ::testing::AssertionSuccess();
  }
  // The application as start-up leaves it at the table: the engine-drawn table (view kind 2), the
  // hall's command line of table five, the communication thread and the connection to the game
  // server, whose table entry is answered 200500 and leaving 10. Requests wait at most 3 s for a
  // reply (the fake clock never ends a wait). With relayNotices the server's notices go through
  // the communication thread to the main window, as in the program.
  ::testing::AssertionResult ConnectApp(CQuboApp& app, bool relayNotices) {
    app.SetTableViewKind(2);
    app.SetCommandLine(m_hall.CommandLine(TableFiveLine()));
    if (!app.ParseCommandLine() || !app.StartCommThread()) return ::testing::AssertionFailure() << "no start";
    CQuboServerClient* server = app.GetConnection();
    server->SetupCodecKey();
    server->SetReplyWaitForTests(3000);
    if (relayNotices) server->SetCommThreadId(GetCommThreadTarget());
    BOOL proxyFailed = FALSE;
    if (!server->Connect("", "127.0.0.1", m_server->Port(), &proxyFailed))
      return ::testing::AssertionFailure() << "no connection";
    GameServerRule ok;
    ok.code = RC_ENTER_OK;
    m_server->SetRule(REQ_ENTER_TABLE, ok);
    GameServerRule leave;
    leave.code = 10;
    m_server->SetRule(REQ_LEAVE_TABLE, leave);
    return ::testing::AssertionSuccess();
  }
  // Undoes StartPeers' settings (the application and its windows gone first).
  void StopPeers() {
    platform::ForgetRemoteWindows();
    platform::SetSystemDirectory("");
    platform::SetHallEndpointDir("");
  }
  // The UI thread's loop until no message is left, without WM_QUIT (the frame's end posts it);
  // the number of WM_QUITs passed over.
  static int Drain() {
    int quits = 0;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        ++quits;
        continue;
      }
      if (AfxPreTranslateMessage(&m)) continue;
      DispatchMessage(&m);
    }
    return quits;
  }

  // Waits (at most 10 s) until the communication thread has taken a wait text that contains
  // `part` (it takes them on its own thread, after the post).
  static bool SawWaitText(const std::string& part) {
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard g(Seen().lock);
        for (const std::string& text : Seen().waitTexts)
          if (text.find(part) != std::string::npos) return true;
      }
      CEvent(false).Wait(10);
    }
    return false;
  }

  // The table's room data: four players, this user at chair 1, the notice from the HTTP peer
  // every `noticeSeconds` (word 70; 0: none).
  HallRoomData Room(int noticeSeconds) const {
    HallRoomData data = Table();
    data.room[3] = 9;
    data.room[4] = 0;
    data.room[70] = noticeSeconds;
    data.SetRoomText(148, 64, ("127.0.0.1:" + std::to_string(m_peer.Port())).c_str());
    return data;
  }
};

}  // namespace apptest
