/*
 * Records what the communication thread and the main frame receive, so that a test can check it
 * from another thread. Both write into one process-wide record under its lock, and it outlives a
 * single test, so a test clears it first. Thread messages are noted and then passed on to the base
 * class, while the frame's two recorded messages stop here. Copied data goes from the frame to the
 * application, which gets the frame as its sink.
 */
#include "tests/client/app_test_support.h"

namespace apptest {

bool NextClosedRecord(CTestHall& hall, HallGameClosedRecord& record, platform::HallMessage* raw) {
  platform::HallMessage m;
  while (hall.WaitMessage(m, 5000)) {
    if (CTestHall::ClosedRecordOf(m, record)) {
      if (raw) *raw = m;
      return true;
    }
  }
  return false;
}

Record& Seen() {
  static Record record;
  return record;
}

IMPLEMENT_DYNCREATE(CTestCommThread, CGameCommThread)

BOOL CTestCommThread::OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  Record& seen = Seen();
  if (message == UM_WAIT_TEXT) {
    const char* text = reinterpret_cast<const char*>(wParam);
    // The text is copied here because the base class call below frees it. A text abc with lParam 0
    // is stored as abc|0.
    std::lock_guard g(seen.lock);
    seen.waitTexts.push_back(text ? std::string(text) + "|" + std::to_string(lParam) : "hide");
  } else if (message == UM_COMM_TARGET) {
    std::lock_guard g(seen.lock);
    seen.targets.push_back(reinterpret_cast<HWND>(wParam));
  }
  return CGameCommThread::OnThreadMessage(message, wParam, lParam);  // frees the text
}

IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)

BOOL CTestFrame::OnCopyData(CWnd*, COPYDATASTRUCT* data) {
  CGameApp* app = GetClientApp();
  return app ? app->OnCopyData(m_hWnd, data, this) : FALSE;
}

BOOL CTestFrame::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  Record& seen = Seen();
  if (message == UM_ROOM_DATA) {
    std::lock_guard g(seen.lock);
    ++seen.roomData;
    seen.events.push_back("room data");
    *result = 0;
    return TRUE;
  }
  if (message == UM_SHOW_DETAILS) {
    std::lock_guard g(seen.lock);
    // Stores a copy of the record, so the entry does not depend on how long the sender keeps its
    // own.
    seen.details.push_back(*reinterpret_cast<PlayerRecord*>(wParam));
    *result = 0;
    return TRUE;
  }
  return CFrameWnd::OnMessage(message, wParam, lParam, result);
}

void CTestFrame::OnHallLookerEnter(const PlayerRecord& record) {
  std::lock_guard g(Seen().lock);
  Seen().lookers.push_back(record);
}

void CTestFrame::OnHallTableUser(const HallTableUser& user) {
  std::lock_guard g(Seen().lock);
  Seen().tableUsers.push_back(user);
}

}  // namespace apptest
