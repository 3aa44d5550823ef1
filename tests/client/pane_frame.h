// The main frame of the pane tests with the table's peers: its table pane runs a test's game and
// its player list and chat pane are a test's recording classes, chosen before the frame is made;
// the frame made after the hall's room data, and what the game server and the hall were sent.
#pragma once

#include <cstdint>

#include "client/main_frame.h"
#include "client/qubo_app.h"
#include "tests/client/table_peers.h"

class GameBase;

namespace panetest {

// What the next frame takes; null: the frame's own.
struct PaneChoice {
  GameBase* tableGame = nullptr;
  const CRuntimeClass* players = nullptr;
  const CRuntimeClass* chat = nullptr;
};
PaneChoice& Choice();

// The main frame and the Mahjong frame class with the chosen game and panes.
class CPaneTestFrame : public CMainFrame {
  DECLARE_DYNCREATE(CPaneTestFrame)
 protected:
  GameBase* GetTableGame() override;
  const CRuntimeClass* GetPlayerPaneClass() const override;
  const CRuntimeClass* GetChatPaneClass() const override;
};

class CMJPaneTestFrame : public CMJGameFrameWnd {
  DECLARE_DYNCREATE(CMJPaneTestFrame)
 protected:
  GameBase* GetTableGame() override;
  const CRuntimeClass* GetPlayerPaneClass() const override;
  const CRuntimeClass* GetChatPaneClass() const override;
};

// The table's peers with the frame made after the room data and the requests and hall messages
// looked up; the choice is forgotten at the end.
struct PaneFramePeers : apptest::TablePeers {
  ~PaneFramePeers() { Choice() = {}; }

  // The application's main window after the hall's room data and the table's entry.
  CMainFrame* MakeTableFrame(CQuboApp& app, const HallRoomData& room) {
    m_hall.SendRoomDataOnReady(room);
    EXPECT_EQ(app.CreateMainWindow(), 1);
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    EXPECT_NE(frame, nullptr);
    Drain();
    return frame;
  }
  // The next request of `id` the server got (waiting at most 3 s for each), the others passed over.
  bool SeenRequest(std::int32_t id, GameServerRequest* out = nullptr) {
    GameServerRequest r;
    while (m_server->WaitRequest(r, 3000)) {
      if (r.code != id) continue;
      if (out) *out = r;
      return true;
    }
    return false;
  }
  // The next message `id` at the test hall, the same way.
  bool SeenHallMessage(UINT id, platform::HallMessage* out) {
    platform::HallMessage m;
    while (m_hall.WaitMessage(m, 3000)) {
      if (m.message != id) continue;
      *out = m;
      return true;
    }
    return false;
  }
  // A window's id as the hall knows it.
  static std::uint32_t WindowId(HWND hwnd) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd));
  }
};

}  // namespace panetest
