#include "net/client/comm_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "net/base/zfk_log.h"
#include "net/client/wait_dialog.h"
#include "net/client/zfk_window_target.h"
#include "platform/base/clock.h"
#include "platform/thread/sync.h"
#include "tests/net/client/fake_app.h"
#include "tests/net/client/recording_display.h"
#include "tests/support/temp_dir.h"

namespace clienttest {
namespace {

constexpr DWORD kWaitMs = 5000;

// What the test window took out of the deliveries relayed to it, in order; it frees them.
struct Taken {
  std::int32_t code;
  std::vector<std::uint8_t> data;
};
std::vector<Taken>* g_taken = nullptr;

LRESULT RelayTargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != ZFK_MSG_NOTIFY) return DefWindowProc(hwnd, message, wParam, lParam);
  ZfkSourcePtr source;
  ZfkMessagePtr record;
  ZfkTakeNotify(wParam, lParam, source, record);
  if (g_taken) g_taken->push_back({record->code, {record->data, record->data + record->length}});
  return 0;
}

ZfkMessagePtr Record(std::int32_t code, std::size_t n) {
  ZfkMessagePtr m = ZfkNewMessage();
  m->code = code;
  m->length = static_cast<std::int32_t>(n);
  if (n) {
    m->data = new std::uint8_t[n];
    std::memset(m->data, code & 0xFF, n);
  }
  return m;
}

// A communication thread that a test can stall inside a handler, to play a thread that does not
// answer in time.
constexpr UINT kStallMessage = WM_APP + 77;
CEvent* g_stalled = nullptr;
CEvent* g_release = nullptr;

class StallingCommThread : public CGameCommThread {
  DECLARE_DYNCREATE(StallingCommThread)
 public:
  BOOL OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kStallMessage) return CGameCommThread::OnThreadMessage(message, wParam, lParam);
    g_stalled->Set();
    g_release->Wait(10 * kWaitMs);
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(StallingCommThread, CGameCommThread)

class CommThreadTest : public ConnectionTest {
 protected:
  static void SetUpTestSuite() {
    previous_ = platform::SetDisplay(std::make_unique<RecordingDisplay>());
    WNDCLASS wc;
    wc.lpfnWndProc = &RelayTargetProc;
    wc.lpszClassName = "CommRelayTarget";
    RegisterClass(&wc);
  }
  static void TearDownTestSuite() { platform::SetDisplay(std::move(previous_)); }
  void SetUp() override {
    ConnectionTest::SetUp();
    g_taken = &taken_;
    g_stalled = &stalled_;
    g_release = &release_;
    window_ = NewWindow();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    release_.Set();
    StopCommThread();
    SetCommStopLateHook({});
    ConnectionTest::TearDown();
    DestroyWindow(window_);
    PumpAll();
    g_taken = nullptr;
  }

  static HWND NewWindow() {
    return CreateWindowEx(0, "CommRelayTarget", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  static RecordingDisplay& Display() { return *static_cast<RecordingDisplay*>(platform::GetDisplay()); }
  static void PumpAll() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  // Dispatches this thread's messages until the window took `count` deliveries (about 5 s at most).
  void PumpUntil(std::size_t count) {
    for (int round = 0; round < 500 && taken_.size() < count; ++round) {
      PumpAll();
      if (taken_.size() < count) platform::WaitForSentMessage(10);
    }
    EXPECT_EQ(taken_.size(), count);
  }
  // Posts one delivery to the communication thread as the connection's worker does.
  static bool Post(std::int32_t code, std::size_t n = 8) {
    return CZfkWindowTarget::ForThread(GetCommThreadId())
        ->PostNotify(std::make_unique<ZfkSource>(), Record(code, n));
  }
  // Deliveries are handled in order: once this one reached the window (the target), everything
  // posted before it was handled, and the thread's windows exist.
  void Fence() {
    const std::size_t before = taken_.size();
    ASSERT_TRUE(Post(kFenceCode));
    PumpUntil(before + 1);
    ASSERT_EQ(taken_.back().code, kFenceCode);
    taken_.pop_back();
  }
  static std::vector<std::int32_t> Codes(const std::vector<Taken>& taken) {
    std::vector<std::int32_t> codes;
    for (const Taken& t : taken) codes.push_back(t.code);
    return codes;
  }
  HWND Dialog() { return GetCommThread()->GetWaitDialog()->m_hWnd; }

  static constexpr std::int32_t kFenceCode = 999;
  static std::unique_ptr<platform::DisplayBackend> previous_;
  HWND window_ = nullptr;
  std::vector<Taken> taken_;
  CEvent stalled_{true};
  CEvent release_{true};
};
std::unique_ptr<platform::DisplayBackend> CommThreadTest::previous_;

// Deliveries that come before the relay target is named are freed; after it they reach the
// window in the order they were posted, with their data.
TEST_F(CommThreadTest, DeliveriesBeforeTheTargetAreFreedAfterItRelayedInOrder) {
  ASSERT_TRUE(StartCommThread());
  const std::uint64_t freed = CGameCommThread::FreedCount(), relayed = CGameCommThread::RelayedCount();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Post(100 + i, 4000));
  ASSERT_TRUE(SetCommTarget(window_));
  std::vector<std::int32_t> expected;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(Post(200 + i, static_cast<std::size_t>(i) * 300));
    expected.push_back(200 + i);
  }
  PumpUntil(20);
  EXPECT_EQ(Codes(taken_), expected);
  for (std::size_t i = 0; i < taken_.size(); ++i)
    EXPECT_EQ(taken_[i].data, std::vector<std::uint8_t>(i * 300, static_cast<std::uint8_t>(200 + i)));
  EXPECT_EQ(CGameCommThread::FreedCount() - freed, 3u);
  EXPECT_EQ(CGameCommThread::RelayedCount() - relayed, 20u);
}

// A relay to a window that is gone frees both records at once; one relayed to a window that goes
// before taking it is freed by the drop function.
TEST_F(CommThreadTest, RelaysThatCannotArriveAreFreed) {
  ASSERT_TRUE(StartCommThread());
  HWND gone = NewWindow();
  DestroyWindow(gone);
  const std::uint64_t freed = CGameCommThread::FreedCount(), dropped = ZfkDroppedNotifyCount();
  ASSERT_TRUE(SetCommTarget(gone));
  ASSERT_TRUE(Post(1, 64));
  ASSERT_TRUE(SetCommTarget(window_));
  Fence();
  EXPECT_EQ(CGameCommThread::FreedCount() - freed, 1u);
  EXPECT_TRUE(taken_.empty());

  HWND going = NewWindow();
  ASSERT_TRUE(SetCommTarget(going));
  ASSERT_TRUE(Post(2, 64));
  MSG queued;
  for (int round = 0;
       round < 500 && !PeekMessage(&queued, going, ZFK_MSG_NOTIFY, ZFK_MSG_NOTIFY, PM_NOREMOVE); ++round)
    platform::WaitForSentMessage(10);
  DestroyWindow(going);
  EXPECT_EQ(ZfkDroppedNotifyCount() - dropped, 1u);
  EXPECT_EQ(CGameCommThread::FreedCount() - freed, 1u);
}

// The server's notifications and the end of the connection come through the thread to the window
// in order.
TEST_F(CommThreadTest, TheServersNotificationsReachTheTargetThroughTheThread) {
  ASSERT_TRUE(StartCommThread());
  ASSERT_TRUE(SetCommTarget(window_));
  conn_.SetCommThreadId(GetCommThreadTarget());
  Connect();
  std::vector<std::uint8_t> greeting;
  ASSERT_TRUE(server_->WaitGreeting(greeting, kWaitMs));
  ASSERT_TRUE(server_->PushNotification(221170, std::vector<std::uint8_t>(9000, 7)));
  ASSERT_TRUE(server_->PushNotification(229160, std::vector<std::uint8_t>(12, 3)));
  PumpUntil(2);
  server_->CloseConnection();
  PumpUntil(3);
  EXPECT_EQ(Codes(taken_), (std::vector<std::int32_t>{221170, 229160, NTF_SOCKET_CLOSED}));
  EXPECT_EQ(taken_[0].data, std::vector<std::uint8_t>(9000, 7));
}

// Wait texts through the thread: a text for 3 s shows and hides 3 s of the tick count later; a
// text to stay shows until the hide.
TEST_F(CommThreadTest, WaitTextsShowAndHideTheDialog) {
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  ASSERT_TRUE(StartCommThread());
  ASSERT_TRUE(SetCommTarget(window_));
  Fence();
  const HWND dialog = Dialog();
  const platform::Surface* surface = platform::GetWindowSurface(dialog);
  ASSERT_NE(surface, nullptr);
  // Shown and painted after `before` presents: the text was set and the hiding time started
  // before that paint.
  auto presents = [&] { return Display().Get(surface).presents; };
  auto shownAndPainted = [&](int before) {
    return Display().WaitFor(
        surface, [before](const RecordingDisplay::Record& r) { return r.shown && r.presents > before; },
        kWaitMs);
  };
  auto hidden = [](const RecordingDisplay::Record& r) { return !r.shown; };

  int before = presents();
  ASSERT_TRUE(ShowWaitTextFor("正在进入游戏，请稍候...", 3));
  ASSERT_TRUE(shownAndPainted(before));
  EXPECT_EQ(platform::GetWindowTextString(GetDlgItem(dialog, IDC_WAIT_TEXT)), "正在进入游戏，请稍候...");
  clock.Advance(3000);
  EXPECT_TRUE(Display().WaitFor(surface, hidden, kWaitMs));

  before = presents();
  ASSERT_TRUE(ShowWaitText("正在连接服务器...", TRUE));
  ASSERT_TRUE(shownAndPainted(before));
  EXPECT_EQ(platform::GetWindowTextString(GetDlgItem(dialog, IDC_WAIT_TEXT)), "正在连接服务器...");
  ASSERT_TRUE(ShowWaitText(nullptr, FALSE));
  EXPECT_TRUE(Display().WaitFor(surface, hidden, kWaitMs));
}

// The UI thread waits in a request while the dialog, on its own thread, keeps animating: the
// server answers only once the bar was seen to move three times during the wait.
TEST_F(CommThreadTest, TheBarMovesWhileTheUiThreadWaitsForTheServer) {
  ASSERT_TRUE(StartCommThread());
  ASSERT_TRUE(SetCommTarget(window_));
  Fence();
  const HWND dialog = Dialog();
  const platform::Surface* surface = platform::GetWindowSurface(dialog);
  RECT bar, box;
  GetWindowRect(GetDlgItem(dialog, IDC_WAIT_BAR), &bar);
  GetWindowRect(dialog, &box);
  OffsetRect(&bar, -box.left, -box.top);
  const int row = (bar.top + bar.bottom) / 2;
  // A record has a picture once the window was presented; before that its frame is empty.
  auto pictured = [&](const RecordingDisplay::Record& r) {
    return r.frame.Width() == box.right - box.left && r.frame.Height() == box.bottom - box.top;
  };
  auto barPixels = [&](const platform::Surface& frame) {
    return std::vector<std::uint32_t>(frame.Row(row) + bar.left, frame.Row(row) + bar.right);
  };
  ASSERT_TRUE(ShowWaitText("正在检查游戏版本...", TRUE));
  ASSERT_TRUE(Display().WaitFor(
      surface, [](const RecordingDisplay::Record& r) { return r.shown; }, kWaitMs));

  Connect();
  Silent(REQ_VERSION_CHECK);
  conn_.SetReplyWaitForTests(30000);
  std::atomic<int> moves{0};
  CThread serverSide([&] {
    GameServerRequest request;
    if (!server_->WaitRequest(request, kWaitMs)) return;
    // The next record with a picture presented after `seen` presents, taken as the waiter sees it.
    RecordingDisplay::Record now;
    auto nextPicture = [&](int seen) {
      return Display().WaitFor(
          surface,
          [&](const RecordingDisplay::Record& r) {
            if (r.presents <= seen || !pictured(r)) return false;
            now = r;
            return true;
          },
          kWaitMs);
    };
    if (nextPicture(0)) {
      RecordingDisplay::Record last = now;
      while (moves < 3 && nextPicture(last.presents)) {
        if (barPixels(now.frame) != barPixels(last.frame)) ++moves;
        last = now;
      }
    }
    server_->SendReply(request.sequence, RC_OK, Words({17, 0, 0, 0, 0, 0, 0}));
  });
  std::string text;
  std::int32_t major = -1, minor = -1;
  EXPECT_TRUE(conn_.CheckVersion(text, major, minor)) << text;
  serverSide.Join();
  EXPECT_EQ(moves.load(), 3) << "frames of the bar while the UI thread waited";
}

// Stopping a thread that is stalled with deliveries and wait texts queued behind the stall: the
// stop reports the late thread in the day log and waits for it; once released, the thread
// handles what was queued before the quit (relayed with a target, freed without) and ends with
// its windows destroyed. Posts after the stop fail and free what they carry.
TEST_F(CommThreadTest, StopWaitsForALateThreadAndLeavesNothingQueued) {
  for (const bool withTarget : {true, false}) {
    SCOPED_TRACE(withTarget ? "with a target" : "without a target");
    testsupport::TempProgramDir dir;
    platform::FakeClock clock;
    clock.SetLocalTime(2026, 12, 12, 23, 0, 0);
    platform::ScopedTimeSource time(&clock);
    ZfkLogInit("Comm", ZFK_LOG_DEFAULT_FLAGS);
    taken_.clear();
    stalled_.Reset();
    release_.Reset();

    ASSERT_TRUE(StartCommThread(RUNTIME_CLASS(StallingCommThread)));
    ASSERT_TRUE(SetCommTarget(window_));
    Fence();
    if (!withTarget) {
      ASSERT_TRUE(SetCommTarget(nullptr));
    }
    const HWND dialog = Dialog();
    const DWORD id = GetCommThreadId();
    ASSERT_TRUE(PostThreadMessage(id, kStallMessage, 0, 0));
    ASSERT_EQ(stalled_.Wait(kWaitMs), WAIT_OBJECT_0);
    const std::uint64_t freed = CGameCommThread::FreedCount(), relayed = CGameCommThread::RelayedCount();
    std::vector<std::int32_t> expected;
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(Post(300 + i, 1000));
      expected.push_back(300 + i);
      if (i % 10 == 0) {
        ASSERT_TRUE(ShowWaitTextFor("queued", 1));
      }
    }
    bool late = false;
    SetCommStopLateHook([&] {
      late = true;
      release_.Set();
    });
    StopCommThread(50);
    EXPECT_TRUE(late);
    EXPECT_NE(dir.Read("Comm20261212.log").find("has not ended 50 ms after it was asked to"),
              std::string::npos);
    EXPECT_EQ(GetCommThread(), nullptr);
    EXPECT_FALSE(IsWindow(dialog));

    if (withTarget) {
      PumpUntil(50);
      EXPECT_EQ(Codes(taken_), expected);
      EXPECT_EQ(CGameCommThread::RelayedCount() - relayed, 50u);
      EXPECT_EQ(CGameCommThread::FreedCount() - freed, 0u);
    } else {
      EXPECT_EQ(CGameCommThread::RelayedCount() - relayed, 0u);
      EXPECT_EQ(CGameCommThread::FreedCount() - freed, 50u);
    }
    EXPECT_FALSE(CZfkWindowTarget::ForThread(id)->PostNotify(std::make_unique<ZfkSource>(), Record(1, 100)));
    EXPECT_FALSE(ShowWaitText("too late", TRUE));
    EXPECT_FALSE(SetCommTarget(window_));
    SetCommStopLateHook({});
  }
}

// A thread still stalled after the second wait as well: the stop reports it twice and returns,
// forgetting the thread without killing it; released later, the thread ends by itself.
TEST_F(CommThreadTest, StopLeavesAThreadStillStalledAfterTheSecondWaitRunning) {
  testsupport::TempProgramDir dir;
  platform::FakeClock clock;
  clock.SetLocalTime(2026, 12, 12, 23, 0, 0);
  platform::ScopedTimeSource time(&clock);
  ZfkLogInit("Comm", ZFK_LOG_DEFAULT_FLAGS);
  stalled_.Reset();
  release_.Reset();
  ASSERT_TRUE(StartCommThread(RUNTIME_CLASS(StallingCommThread)));
  CGameCommThread* thread = GetCommThread();
  ASSERT_TRUE(PostThreadMessage(GetCommThreadId(), kStallMessage, 0, 0));
  ASSERT_EQ(stalled_.Wait(kWaitMs), WAIT_OBJECT_0);

  StopCommThread(20, 20);
  const std::string log = dir.Read("Comm20261212.log");
  EXPECT_NE(log.find("has not ended 20 ms after it was asked to"), std::string::npos);
  EXPECT_NE(log.find("has still not ended 20 ms later; left running"), std::string::npos);
  EXPECT_EQ(GetCommThread(), nullptr);
  EXPECT_EQ(thread->WaitForExit(0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the thread was not left running";

  release_.Set();
  EXPECT_EQ(thread->WaitForExit(kWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
}

// A class that cannot be a communication thread fails the start with its message; a running
// thread is not started twice.
TEST_F(CommThreadTest, StartFailsWithItsMessageAndRunsOnce) {
  std::vector<platform::MessageBoxCall> boxes;
  platform::SetMessageBoxHandler([&](const platform::MessageBoxCall& call) {
    boxes.push_back(call);
    return IDOK;
  });
  EXPECT_FALSE(StartCommThread(RUNTIME_CLASS(CWinThread)));
  EXPECT_FALSE(StartCommThread(nullptr));
  platform::SetMessageBoxHandler({});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "通讯线程创建失败。");
  EXPECT_EQ(boxes[0].type & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(GetCommThread(), nullptr);
  EXPECT_EQ(GetCommThreadTarget(), nullptr) << "no queue to deliver to";
  EXPECT_FALSE(ShowWaitTextFor("nobody", 3));

  ASSERT_TRUE(StartCommThread());
  CGameCommThread* first = GetCommThread();
  EXPECT_TRUE(StartCommThread());
  EXPECT_EQ(GetCommThread(), first);
  StopCommThread();
  EXPECT_EQ(GetCommThread(), nullptr);
  StopCommThread();  // nothing to stop
}

// A user-interface thread of another class is no communication thread: the start fails with its
// message rather than keeping it as one.
class OtherUiThread : public CWinThread {
  DECLARE_DYNCREATE(OtherUiThread)
 public:
  BOOL InitInstance() override { return FALSE; }  // ends at once
};
IMPLEMENT_DYNCREATE(OtherUiThread, CWinThread)

TEST_F(CommThreadTest, AThreadOfAnotherClassIsRefused) {
  int boxes = 0;
  platform::SetMessageBoxHandler([&](const platform::MessageBoxCall& call) {
    boxes += call.text == "通讯线程创建失败。";
    return IDOK;
  });
  EXPECT_FALSE(StartCommThread(RUNTIME_CLASS(OtherUiThread)));
  platform::SetMessageBoxHandler({});
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(GetCommThread(), nullptr);
}

}  // namespace
}  // namespace clienttest
