// What a table's client talks to in the application's tests: its program folder, a fake clock
// as the time source, the HTTP peer (the notice), the game server and the hall. Fixtures take it
// as a base, so the peers are made before the fixture's own members and outlive them.
#pragma once

#include <memory>
#include <string>

#include "platform/base/clock.h"
#include "tests/client/app_test_support.h"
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
