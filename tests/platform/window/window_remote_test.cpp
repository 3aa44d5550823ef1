// Window ids of the hall: calls for them go over the hall link, and what the hall sends reaches
// our windows on the thread that marked the id, in its loop and while it waits in its own send.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/base/clock.h"
#include "platform/hall/hall_channel.h"
#include "platform/thread/sync.h"
#include "platform/window/window.h"
#include "tests/support/local_hall.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::HallChannel;
using platform::HallMessage;

// The one message that makes OnHall send something back; it answers anything else at once.
constexpr UINT kReady = 0x9105;
constexpr UINT kPing = WM_APP + 7;

// What our test window saw: each message with the thread it ran on and WM_COPYDATA's bytes.
struct SeenMessage {
  // A kPing fills just the first three fields; dwData and bytes keep their empty defaults, so a
  // test can tell the two kinds apart.
  UINT message = 0;
  WPARAM wParam = 0;
  DWORD thread = 0;
  std::uintptr_t dwData = 0;
  std::vector<std::uint8_t> bytes;
};
std::mutex g_seenLock;
std::vector<SeenMessage> g_seen;

// Answers 55 to both recorded messages, a value unlike the 33 of OnHall, so a test can tell whose
// answer came back.
LRESULT CALLBACK_Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA || message == kPing) {
    SeenMessage s;
    s.message = message;
    s.wParam = wParam;
    s.thread = GetCurrentThreadId();
    if (message == WM_COPYDATA) {
      const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      s.dwData = copy->dwData;
      const auto* b = static_cast<const std::uint8_t*>(copy->lpData);
      // Copied because the sender's buffer may be used no longer than this call lasts, while the
      // tests look at the bytes afterwards.
      s.bytes.assign(b, b + copy->cbData);
    }
    std::lock_guard lock(g_seenLock);
    g_seen.push_back(std::move(s));
    return 55;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class RemoteWindowTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kHall = 0x4A000001;

  void SetUp() override {
    platform::SetHallEndpointDir(dir_.Path() + "halls");
    {
      std::lock_guard lock(g_seenLock);
      g_seen.clear();
    }
    WNDCLASS wc;
    wc.lpfnWndProc = CALLBACK_Proc;
    wc.lpszClassName = "RemoteTestWindow";
    // The result is ignored: SetUp runs for each test, and a class name that is already registered
    // is refused.
    RegisterClass(&wc);
    window_ =
        CreateWindowEx(0, "RemoteTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(hall_.Start(kHall));
    // Marked on the test's own thread, which makes it the thread where the hall's messages to
    // window_ must run.
    platform::SetRemoteWindow(Hall());
  }
  // Marks are dropped first, so that ids marked by one test do not reach the next, and the hall
  // stops dispatching before the window it may send to is destroyed.
  void TearDown() override {
    platform::ForgetRemoteWindows();
    hall_.StopDispatching();
    hall_.Close();
    DestroyWindow(window_);
    platform::SetHallEndpointDir("");
  }
  static HWND Hall() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(kHall)); }

  // The hall records what comes; on ready it sends a record back from inside its handler.
  LRESULT OnHall(HallChannel& channel, const HallMessage& m) {
    // wParam of kReady carries the id of our window, which becomes the target of the record sent
    // back. The send blocks inside this handler, so 33 is returned only after our window has
    // answered or 5 s have passed.
    if (m.message == kReady) {
      HallMessage room;
      room.target = static_cast<std::uint32_t>(m.wParam);
      room.message = WM_COPYDATA;
      room.wParam = kHall;
      room.copyData = true;
      room.dwData = 1;
      room.data = {9, 8, 7};
      LRESULT r = 0;
      // Holds the window's answer, or -1 when the send failed.
      roomAnswered_ = channel.Send(room, 5000, &r) ? r : -1;
    }
    return 33;
  }
  std::vector<HallMessage> Received() { return hall_.Received(); }
  std::vector<SeenMessage> SeenNow() {
    std::lock_guard lock(g_seenLock);
    return g_seen;
  }
  // Runs this thread's loop until done() holds (at most 5 s).
  template <typename Done>
  bool PumpUntil(Done done) {
    // The difference of two unsigned tick counts stays right even when the counter wraps between
    // them.
    const DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < 5000) {
      MSG msg;
      // A message sent from elsewhere is handled inside GetMessage without making it return. The
      // 20 ms timer makes it return anyway, so done() and the time limit are looked at again; its
      // WM_TIMER goes to DefWindowProc and is not recorded.
      UINT_PTR timer = SetTimer(window_, 1, 20, nullptr);
      if (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
      KillTimer(window_, timer);
    }
    return done();
  }

  testsupport::TempDir dir_;
  std::atomic<LRESULT> roomAnswered_{0};
  HWND window_ = nullptr;
  // Declared last and so destroyed first: its handler captures this and writes roomAnswered_,
  // which must still exist.
  testsupport::LocalHall hall_{
      [this](HallChannel& channel, const HallMessage& m) { return OnHall(channel, m); }};
};

TEST_F(RemoteWindowTest, TheHallsIdIsAWindowWhileItsEndpointAnswers) {
  EXPECT_TRUE(platform::IsRemoteWindow(Hall()));
  EXPECT_TRUE(IsWindow(Hall()));
  const HWND unmarked = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(kHall + 1));
  EXPECT_FALSE(platform::IsRemoteWindow(unmarked));
  EXPECT_FALSE(IsWindow(unmarked));
  hall_.Close();  // the hall vanishes; our end of the stream learns it from its reader
  hall_.WaitUntil([] { return !IsWindow(Hall()); });
  EXPECT_FALSE(IsWindow(Hall()));
  EXPECT_FALSE(SendMessageTimeout(Hall(), kPing, 0, 0, SMTO_NORMAL, 1000, nullptr));
  EXPECT_FALSE(PostMessage(Hall(), kPing, 0, 0));
}

TEST_F(RemoteWindowTest, CopyDataAndPostsGoOverTheLink) {
  std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  COPYDATASTRUCT copy;
  copy.dwData = 2;
  copy.cbData = sizeof bytes;
  copy.lpData = bytes;
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeout(Hall(), WM_COPYDATA, reinterpret_cast<WPARAM>(window_),
                                 reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, 5000, &result));
  EXPECT_EQ(result, 33u);
  // A post does not wait for the hall, hence the wait below. The send before it was already
  // answered, so it is the first of the two records.
  EXPECT_TRUE(PostMessage(Hall(), 0x9107, reinterpret_cast<WPARAM>(window_), 211025));
  hall_.WaitUntil([this] { return Received().size() >= 2; });
  const auto got = Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].copyData);
  EXPECT_EQ(got[0].dwData, 2u);
  EXPECT_EQ(got[0].data, std::vector<std::uint8_t>(bytes, bytes + 5));
  EXPECT_EQ(got[0].wParam, reinterpret_cast<std::uintptr_t>(window_));
  EXPECT_EQ(got[1].message, 0x9107u);
  EXPECT_EQ(got[1].lParam, 211025);
}

TEST_F(RemoteWindowTest, WhatTheHallSendsFromItsAnswerReachesTheWindowWhileWeWait) {
  DWORD_PTR result = 0;
  // The order is kReady to OnHall, WM_COPYDATA back to CALLBACK_Proc, 55 to OnHall, then 33 to us.
  // No loop runs here, so the record can be handled only inside this wait.
  ASSERT_TRUE(
      SendMessageTimeout(Hall(), kReady, reinterpret_cast<WPARAM>(window_), 5, SMTO_NORMAL, 5000, &result));
  EXPECT_EQ(result, 33u);
  EXPECT_EQ(roomAnswered_.load(), 55);  // our window answered before our own send returned
  const auto seen = SeenNow();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_COPYDATA));
  EXPECT_EQ(seen[0].thread, GetCurrentThreadId());
  EXPECT_EQ(seen[0].dwData, 1u);
  EXPECT_EQ(seen[0].bytes, (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_EQ(seen[0].wParam, kHall);
}

TEST_F(RemoteWindowTest, WhatTheHallSendsLaterRunsInTheMarkingThreadsLoop) {
  ASSERT_TRUE(PostMessage(Hall(), kPing, reinterpret_cast<WPARAM>(window_), 0));  // opens the link
  hall_.WaitUntil([this] { return !Received().empty(); });
  ASSERT_FALSE(hall_.Channels().empty());
  std::shared_ptr<HallChannel> channel = hall_.Channels().back();
  std::atomic<LRESULT> answer{-1};
  std::atomic<bool> hallDone{false};
  CThread hall;
  hall.Start([&] {
    HallMessage ping;
    ping.target = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window_));
    ping.message = kPing;
    ping.wParam = 4;
    LRESULT r = 0;
    // Codes of answer: -1 is not yet answered, -2 a failed ping, -3 a stray message that failed or
    // got something other than 0.
    answer = channel->Send(ping, 5000, &r) ? r : -2;
    HallMessage stray = ping;  // a message for no window of ours is answered 0
    stray.target = 0x7FFFFFF0;
    // Reset so that a send which succeeds without setting r is not mistaken for an answer of 0.
    r = -1;
    if (!channel->Send(stray, 5000, &r) || r != 0) answer = -3;
    hallDone = true;
  });
  // Both sends are answered from this thread's loop, so it pumps until the hall is done.
  EXPECT_TRUE(PumpUntil([&] { return SeenNow().size() >= 1 && hallDone; }));
  // The checks before this are EXPECT, not ASSERT, so the join is always reached before the locals
  // the thread uses by reference go away.
  hall.Join();
  EXPECT_EQ(answer.load(), 55);
  const auto seen = SeenNow();
  // One record, not two: the stray message never reached the window's procedure.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].thread, GetCurrentThreadId());
  EXPECT_EQ(seen[0].wParam, 4u);
}

TEST_F(RemoteWindowTest, NoLocalWindowIsGivenARemoteId) {
  const auto next = reinterpret_cast<std::uintptr_t>(window_) + 1;
  // Marks the four ids right after window_'s. If that were 0x10, then 0x11 to 0x14 are taken and
  // the new window must get 0x15 or higher.
  for (std::uintptr_t id = next; id < next + 4; ++id) platform::SetRemoteWindow(reinterpret_cast<HWND>(id));
  HWND made =
      CreateWindowEx(0, "RemoteTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(platform::IsRemoteWindow(made));
  EXPECT_GE(reinterpret_cast<std::uintptr_t>(made), next + 4);
  DestroyWindow(made);
}

}  // namespace
