#include "net/client/zfk_window_target.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/display/display.h"
#include "platform/thread/sync.h"
#include "tests/net/client/fake_app.h"

namespace clienttest {
namespace {

// What the test window took out of its ZFK_MSG_NOTIFY messages.
struct Taken {
  std::int32_t code;
  std::vector<std::uint8_t> data;
};
std::vector<Taken>* g_taken = nullptr;

LRESULT NotifyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == ZFK_MSG_NOTIFY) {
    ZfkSourcePtr source;
    ZfkMessagePtr record;
    ZfkTakeNotify(wParam, lParam, source, record);
    if (g_taken) g_taken->push_back({record->code, {record->data, record->data + record->length}});
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

ZfkMessagePtr Record(std::int32_t code, std::size_t n) {
  ZfkMessagePtr m = ZfkNewMessage();
  m->code = code;
  m->length = static_cast<std::int32_t>(n);
  m->data = new std::uint8_t[n];
  std::memset(m->data, 0x5A, n);
  return m;
}

// Dispatches this thread's messages until `until` holds, waiting at most about 5 s in all.
template <class Done>
void Pump(Done until) {
  for (int round = 0; round < 500 && !until(); ++round) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    if (!until()) platform::WaitForSentMessage(10);
  }
}

class WindowTargetTest : public ConnectionTest {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    WNDCLASS wc;
    wc.lpfnWndProc = &NotifyProc;
    wc.lpszClassName = "ZfkNotifyTest";
    RegisterClass(&wc);
  }
  void SetUp() override {
    ConnectionTest::SetUp();
    g_taken = &taken_;
    window_ = CreateWindowEx(0, "ZfkNotifyTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    ConnectionTest::TearDown();
    if (IsWindow(window_)) DestroyWindow(window_);
    g_taken = nullptr;
  }

  HWND window_ = nullptr;
  std::vector<Taken> taken_;
};

// A notification the server pushes reaches the window through its message queue, posted by the
// connection's worker thread, and the window frees both records.
TEST_F(WindowTargetTest, ServerNotificationsReachTheWindow) {
  conn_.SetCommThreadId(std::make_shared<CZfkWindowTarget>(window_));
  Connect();
  std::vector<std::uint8_t> greeting;
  ASSERT_TRUE(server_->WaitGreeting(greeting, 5000));
  ASSERT_TRUE(server_->PushNotification(221170, std::vector<std::uint8_t>(9000, 7)));
  Pump([&] { return !taken_.empty(); });
  ASSERT_EQ(taken_.size(), 1u);
  EXPECT_EQ(taken_[0].code, 221170);
  EXPECT_EQ(taken_[0].data, std::vector<std::uint8_t>(9000, 7));
}

// A connection with both targets gives each its own records of one notification.
TEST_F(WindowTargetTest, ANotificationReachesAWindowAndAThreadQueue) {
  CZfkSocket socket(kGameKeyTable, GAME_KEY_BITS, ZFK_CIPHER_AES, 0, TRUE, ZFK_GAME_LARGEST_PAYLOAD);
  const auto window = std::make_shared<CZfkWindowTarget>(window_);  // held weakly by the socket
  ASSERT_TRUE(socket.StartNew("127.0.0.1", server_->Port(), 5, window, queue_, FALSE, ZFK_GREETING,
                              ZFK_GREETING_LENGTH, 0));
  std::vector<std::uint8_t> greeting;
  ASSERT_TRUE(server_->WaitGreeting(greeting, 5000));
  ASSERT_TRUE(server_->PushNotification(229160, std::vector<std::uint8_t>(100, 3)));
  Pump([&] { return !taken_.empty(); });
  ASSERT_EQ(taken_.size(), 1u);
  EXPECT_EQ(taken_[0].code, 229160);
  EXPECT_EQ(taken_[0].data, std::vector<std::uint8_t>(100, 3));
  ZfkNotice notice;
  ASSERT_TRUE(queue_->Get(notice, 5000));
  EXPECT_EQ(notice.record->code, 229160);
  EXPECT_EQ(std::vector<std::uint8_t>(notice.record->data, notice.record->data + notice.record->length),
            std::vector<std::uint8_t>(100, 3));
  socket.Close();
}

TEST_F(WindowTargetTest, ThreadTargetsAndGoneWindows) {
  // To a thread's own queue, from another thread.
  auto thread = CZfkWindowTarget::ForThread(GetCurrentThreadId());
  CThread poster([&] { EXPECT_TRUE(thread->PostNotify(std::make_unique<ZfkSource>(), Record(5, 3))); });
  poster.Join();
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(msg.message, ZFK_MSG_NOTIFY);
  ZfkSourcePtr source;
  ZfkMessagePtr record;
  ZfkTakeNotify(msg.wParam, msg.lParam, source, record);
  EXPECT_EQ(record->code, 5);
  EXPECT_EQ(record->length, 3);

  // A window that is gone takes nothing; the records are freed by the failed post.
  CZfkWindowTarget gone(window_);
  DestroyWindow(window_);
  EXPECT_FALSE(gone.PostNotify(std::make_unique<ZfkSource>(), Record(6, 16)));
}

// Deliveries that never reach a procedure are freed by the drop function, and counted: those
// left in the queue of a destroyed window, one taken off the queue but dispatched after its window
// went, and those left in the queue of a thread that ends.
TEST_F(WindowTargetTest, UndeliveredNotificationsAreFreed) {
  CZfkWindowTarget target(window_);
  const std::uint64_t before = ZfkDroppedNotifyCount();
  ASSERT_TRUE(target.PostNotify(std::make_unique<ZfkSource>(), Record(7, 32)));
  ASSERT_TRUE(target.PostNotify(std::make_unique<ZfkSource>(), Record(8, 32)));
  MSG taken;
  ASSERT_TRUE(PeekMessage(&taken, window_, ZFK_MSG_NOTIFY, ZFK_MSG_NOTIFY, PM_REMOVE));
  DestroyWindow(window_);
  EXPECT_EQ(ZfkDroppedNotifyCount(), before + 1) << "the one still queued";
  DispatchMessage(&taken);
  EXPECT_EQ(ZfkDroppedNotifyCount(), before + 2) << "the one dispatched to a window that is gone";
  EXPECT_TRUE(taken_.empty());

  CEvent ready, posted;
  DWORD threadId = 0;
  CThread receiver([&] {
    MSG none;
    PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here
    threadId = GetCurrentThreadId();
    ready.Set();
    posted.Wait(5000);
  });  // ends without taking what was posted
  ASSERT_EQ(ready.Wait(5000), WAIT_OBJECT_0);
  auto toThread = CZfkWindowTarget::ForThread(threadId);
  ASSERT_TRUE(toThread->PostNotify(std::make_unique<ZfkSource>(), Record(9, 32)));
  posted.Set();
  receiver.Join();
  EXPECT_EQ(ZfkDroppedNotifyCount(), before + 3) << "the one left in the ended thread's queue";
}

}  // namespace
}  // namespace clienttest
