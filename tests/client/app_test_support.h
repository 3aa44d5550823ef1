// What the application's tests share: an application whose hall start, pauses and main frame
// are the test's, a frame that takes the hall's records, a communication thread that records
// what it is told, and room data for a table.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "client/qubo_app.h"
#include "net/client/zfk_window_target.h"
#include "tools/test_hall/test_hall.h"

namespace apptest {

// What the test communication thread and the test frame saw (any thread).
struct Record {
  std::mutex lock;
  std::vector<std::string> waitTexts;  // "text|seconds", "hide" for wParam 0
  std::vector<HWND> targets;           // UM_COMM_TARGET windows
  std::vector<std::string> events;     // the order of things that matter across threads
  std::vector<PlayerRecord> lookers, details;
  std::vector<HallTableUser> tableUsers;
  int roomData = 0;
  void Event(std::string e) {
    std::lock_guard g(lock);
    events.push_back(std::move(e));
  }
  void Clear() {
    std::lock_guard g(lock);
    waitTexts.clear();
    targets.clear();
    events.clear();
    lookers.clear();
    details.clear();
    tableUsers.clear();
    roomData = 0;
  }
};
Record& Seen();

// The communication thread, recording the wait texts and relay windows it is told.
class CTestCommThread : public CGameCommThread {
  DECLARE_DYNCREATE(CTestCommThread)
 public:
  BOOL OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The main frame as tests see it: the hall's records go to the application, what comes back is
// recorded.
class CTestFrame : public CFrameWnd, public IHallRecordSink {
  DECLARE_DYNCREATE(CTestFrame)
 public:
  void OnHallLookerEnter(const PlayerRecord& record) override;
  void OnHallTableUser(const HallTableUser& user) override;

 protected:
  BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class TestApp : public CQuboApp {
 public:
  TestApp() {
    Services().sleep = [this](DWORD ms) { sleeps.push_back(ms); };
  }
  BOOL StartHall() override {
    ++hallStarts;
    return TRUE;
  }
  int hallStarts = 0;
  std::vector<DWORD> sleeps;
  const CRuntimeClass* commClass = RUNTIME_CLASS(CTestCommThread);

 protected:
  const CRuntimeClass* GetCommThreadClass() const override { return commClass; }
  const CRuntimeClass* GetMainFrameClass() const override { return RUNTIME_CLASS(CTestFrame); }
};

// The next closed record the test hall received (other messages are passed over), waiting at most
// 5 s for each message; raw gets its message.
bool NextClosedRecord(CTestHall& hall, HallGameClosedRecord& record, platform::HallMessage* raw = nullptr);

// The hall's command line of the application's tests: game 7 on 127.0.0.1, room 3, user 102 at
// table 5, chair 1.
inline HallCommandLine TableFiveLine() {
  HallCommandLine line;
  line.gameId = 7;
  line.host = "127.0.0.1";
  line.roomId = 3;
  line.userId = 102;
  line.table = 5;
  line.chair = 1;
  return line;
}

inline PlayerRecord Player(std::int32_t userId, std::int32_t chair, std::int32_t lookOn, const char* name,
                           const char* nick = "") {
  PlayerRecord p;
  p.userId = userId;
  p.chair = chair;
  p.lookOn = lookOn;
  p.userName = PlayerRecord::Gbk(name);
  p.nickname = PlayerRecord::Gbk(nick);
  return p;
}

// Four players at chairs 0-3 (user ids 101-104), one looker-on (201 watching chair 1).
inline HallRoomData Table() {
  HallRoomData d;
  d.room[4] = 0x4000;
  d.room[70] = 30;
  for (int w = 73; w <= 79; ++w) d.room[static_cast<std::size_t>(w)] = w * 10;
  d.SetRoomText(20, 64, "东区");
  d.SetRoomText(84, 64, "ads.example");
  d.SetRoomText(212, 68, "一号房");
  const char* names[] = {"东", "南", "西", "北"};
  for (int c = 0; c < 4; ++c) d.players.push_back(Player(101 + c, c, 0, names[c], c == 1 ? "小南" : ""));
  d.lookers.push_back(Player(201, 1, 1, "看客"));
  return d;
}

}  // namespace apptest
