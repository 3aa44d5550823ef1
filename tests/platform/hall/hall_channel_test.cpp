#include "platform/hall/hall_channel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/base/clock.h"
#include "tests/support/local_hall.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kHall = 0x9000001;
constexpr UINT kReady = 0x9105;

// A hall for one test: its endpoint in a private folder; what it receives is recorded, and a
// dispatcher thread runs it (the handler may send back to the client).
class HallFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHallEndpointDir(dir_.Path() + "halls");
    ASSERT_TRUE(hall_.Start(kHall));
  }
  void TearDown() override {
    HallLink::Reset();
    hall_.StopDispatching();
    hall_.Close();
    SetHallEndpointDir("");
  }

  LRESULT OnHall(HallChannel& channel, const HallMessage& m) {
    if (m.message == kReady && sendOnReady_) {
      // The hall answers the client's ready by sending it the room data from inside its handler.
      HallMessage room;
      room.target = static_cast<std::uint32_t>(m.wParam);
      room.message = HALL_WM_COPYDATA;
      room.copyData = true;
      room.dwData = 1;
      room.data = {1, 2, 3};
      LRESULT r = 0;
      sentFromReady_ = channel.Send(room, 5000, &r) && r == 77;
    }
    return static_cast<LRESULT>(m.message + 1);
  }

  testsupport::TempDir dir_;
  bool sendOnReady_ = false;
  std::atomic<bool> sentFromReady_{false};
  testsupport::LocalHall hall_{
      [this](HallChannel& channel, const HallMessage& m) { return OnHall(channel, m); }};
};

TEST_F(HallFixture, EndpointFolderIsPrivate) {
  struct stat st {};
  ASSERT_EQ(::stat((dir_.Path() + "halls").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(HallEndpointPath(7), dir_.Path() + "halls/7");
  // A folder others can enter is not used.
  const std::string open = dir_.Path() + "open";
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  SetHallEndpointDir(open);
  EXPECT_EQ(HallEndpointPath(7), "");
  SetHallEndpointDir(dir_.Path() + "halls");
}

TEST_F(HallFixture, CopyDataAndResultsCrossTheLink) {
  EXPECT_FALSE(HallLink::IsWindow(kHall)) << "not marked remote";
  HallLink::SetRemoteWindow(kHall, nullptr);
  ASSERT_TRUE(HallLink::IsRemoteWindow(kHall));
  EXPECT_TRUE(HallLink::IsWindow(kHall));
  const Bytes closed(188, 0x5A);
  HallCopyData copy;
  copy.dwData = 2;
  copy.cbData = static_cast<DWORD>(closed.size());
  copy.lpData = closed.data();
  DWORD_PTR result = 0;
  ASSERT_TRUE(HallLink::SendMessageTimeout(kHall, HALL_WM_COPYDATA, 0x10002, reinterpret_cast<LPARAM>(&copy),
                                           5000, &result));
  EXPECT_EQ(result, HALL_WM_COPYDATA + 1u);
  ASSERT_TRUE(HallLink::PostMessage(kHall, 0x9107, 0x10002, 211));
  ASSERT_TRUE(HallLink::PostMessage(kHall, 0x9108, 0x10002, 55));
  ASSERT_TRUE(HallLink::SendMessageTimeout(kHall, kReady, 0x10002, 5, 5000, &result)) << "after the posts";
  const std::vector<HallMessage> received = hall_.Received();
  ASSERT_EQ(received.size(), 4u);
  EXPECT_TRUE(received[0].copyData);
  EXPECT_EQ(received[0].dwData, 2u);
  EXPECT_EQ(received[0].wParam, 0x10002u);
  EXPECT_EQ(received[0].data, closed) << "byte for byte";
  EXPECT_EQ(received[1].message, 0x9107u);
  EXPECT_EQ(received[1].lParam, 211);
  EXPECT_EQ(received[2].message, 0x9108u);
  EXPECT_EQ(received[3].lParam, 5);
}

// The hall sends to the client from inside its handler of the client's send: the client thread,
// waiting for its own result, runs the incoming send, and both complete.
TEST_F(HallFixture, ASendFromInsideTheHallsHandlerReachesTheWaitingClient) {
  sendOnReady_ = true;
  std::thread::id ranOn;
  Bytes got;
  HallLink::SetRemoteWindow(kHall, [&](const HallMessage& m) {
    ranOn = std::this_thread::get_id();
    got = m.data;
    EXPECT_EQ(m.target, 0x10002u);
    return LRESULT{77};
  });
  DWORD_PTR result = 0;
  ASSERT_TRUE(HallLink::SendMessageTimeout(kHall, kReady, 0x10002, 5, 5000, &result));
  EXPECT_EQ(result, kReady + 1u);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(got, (Bytes{1, 2, 3}));
  EXPECT_TRUE(sentFromReady_.load());
}

// A hall that takes messages but never answers: the send gives up after 5 s of the tick count.
TEST_F(HallFixture, ASilentHallTimesOutOnTheTickCount) {
  FakeClock clock;
  ScopedTimeSource use(&clock);
  hall_.StopDispatching();  // nothing runs the hall's messages any more
  HallLink::SetRemoteWindow(kHall, nullptr);
  CEvent done(true);
  BOOL ok = TRUE;
  std::thread client([&] {
    DWORD_PTR result = 0;
    ok = HallLink::SendMessageTimeout(kHall, kReady, 1, 2, 5000, &result);
    done.Set();
  });
  // Real time passes without the tick count: the send keeps waiting.
  EXPECT_EQ(done.Wait(100), WAIT_TIMEOUT);
  clock.Advance(4999);
  EXPECT_EQ(done.Wait(100), WAIT_TIMEOUT) << "not before 5 s";
  clock.Advance(1);
  EXPECT_EQ(done.Wait(5000), WAIT_OBJECT_0);
  client.join();
  EXPECT_FALSE(ok);
}

TEST_F(HallFixture, AVanishedHallIsNoWindow) {
  CEvent ended(true);  // the channel's signal: here only its end
  HallLink::SetRemoteWindow(kHall, nullptr, [&] { ended.Set(); });
  ASSERT_TRUE(HallLink::IsWindow(kHall));
  hall_.Close();
  // The channel ends and the endpoint is gone: no window, and sends fail at once.
  ASSERT_EQ(ended.Wait(5000), WAIT_OBJECT_0);
  EXPECT_FALSE(HallLink::IsWindow(kHall));
  EXPECT_FALSE(HallLink::PostMessage(kHall, 0x9107, 1, 2));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(HallLink::SendMessageTimeout(kHall, kReady, 1, 2, 60000, nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A frame that announces more than the link carries ends that stream and nothing else.
TEST_F(HallFixture, AnOversizedFrameEndsItsStream) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = HallEndpointPath(kHall);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::uint8_t huge[4] = {0xFF, 0xFF, 0xFF, 0x7F};
  ASSERT_EQ(::send(fd, huge, 4, MSG_NOSIGNAL), 4);
  std::uint8_t byte = 0;
  EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "the hall's end closed the stream";
  ::close(fd);
  HallLink::SetRemoteWindow(kHall, nullptr);
  EXPECT_TRUE(HallLink::IsWindow(kHall)) << "other clients go on";
}

}  // namespace
}  // namespace platform
