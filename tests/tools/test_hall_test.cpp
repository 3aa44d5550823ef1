/*
 * Drives CTestHall from the client's end of a HallLink. The fixture starts the hall in a directory
 * of its own, and Connect registers OnClient for what the hall sends. Those messages run either
 * inside the client's own waiting SendMessageTimeout or on the pump thread, which calls
 * RunIncoming. OnClient answers with numbers that differ by kind, so the result the hall gets back
 * shows how far the client got with a message.
 */
#include "tools/test_hall/test_hall.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/clock.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::HallLink;
using platform::HallMessage;

constexpr std::uint32_t kMainWindow = 0x10002;

PlayerRecord Seat(std::int32_t userId, std::int32_t chair, std::int32_t lookOn, const char* name) {
  PlayerRecord p;
  p.userId = userId;
  p.chair = chair;
  p.lookOn = lookOn;
  p.userName = PlayerRecord::Gbk(name);
  return p;
}

HallRoomData Room() {
  HallRoomData d;
  // A mark well inside the room block, read back after the transfer to show that the block arrived
  // in place.
  d.room[73] = 73;
  d.SetRoomText(212, 68, "测试房间");
  d.players = {Seat(1001, 0, 0, "我"), Seat(1002, 1, 0, "南"), Seat(1003, 2, 0, "西"),
               Seat(1004, 3, 0, "北")};
  d.lookers = {Seat(2001, 2, 1, "看")};
  return d;
}

// The client's side as the frame will have it: WM_COPYDATA deciphered and dispatched by kind,
// room data stored in the table, what came recorded.
class TestHallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHallEndpointDir(dir_.Path() + "halls");
    ASSERT_TRUE(hall_.Start());
  }
  void TearDown() override {
    // The flag is set before the wake so that the pump sees it at once. The pump must be joined
    // before Reset, since it may still be in RunIncoming.
    stop_.store(true);
    wake_.Set();
    pump_.Join();
    HallLink::Reset();
    platform::SetHallEndpointDir("");
  }

  void Connect() {
    // Both callbacks capture the fixture, which is why TearDown resets the link before the members
    // go.
    HallLink::SetRemoteWindow(
        hall_.WindowId(), [this](const HallMessage& m) { return OnClient(m); }, [this] { wake_.Set(); });
  }
  // The client's window thread, for what the hall sends while the client waits for nothing.
  void StartClientThread() {
    pump_.Start([this] {
      while (!stop_.load()) {
        // The 50 ms limit bounds how long a stop or an unsignalled message can go unnoticed.
        wake_.Wait(50);
        HallLink::RunIncoming();
      }
    });
  }

  LRESULT OnClient(const HallMessage& m) {
    if (m.message != platform::HALL_WM_COPYDATA || !m.copyData) return 0;
    // Kind and size are recorded before deciphering, so a refused record is counted too, and the
    // size is the enciphered one.
    kinds_.push_back(m.dwData);
    sizes_.push_back(m.data.size());
    Bytes plain;
    if (!HallDecipher(m.data.data(), m.data.size(), plain)) return 0;
    if (m.dwData == HALL_CD_ROOM_DATA)
      return table_.StoreRoomData(plain.data(), plain.size(), 1001, 0, 0) == 1 ? 1 : 2;
    if (m.dwData == HALL_CD_LOOKER_ENTER) {
      PlayerRecord p;
      return ReadHallPlayer(plain.data(), plain.size(), p) ? table_.AddLooker(p) + 100 : 0;
    }
    if (m.dwData == HALL_CD_TABLE_USER) {
      HallTableUser u;
      return HallTableUser::Read(plain.data(), plain.size(), u) ? u.value + 200 : 0;
    }
    if (m.dwData == HALL_CD_SHOW_DETAILS) {
      PlayerRecord p;
      return ReadHallPlayer(plain.data(), plain.size(), p) ? p.userId : 0;
    }
    return 0;
  }

  BOOL AnnounceReady(DWORD_PTR* result = nullptr) {
    return HallLink::SendMessageTimeout(hall_.WindowId(), HALL_MSG_GAME_READY, kMainWindow, 5, 5000, result);
  }

  // Declared before the hall, so the directory is removed after the hall is destroyed.
  testsupport::TempDir dir_;
  CTestHall hall_;
  CEvent wake_{false};
  std::atomic<bool> stop_{false};
  CThread pump_;
  HallTable table_;
  std::vector<std::uint32_t> kinds_;
  std::vector<std::size_t> sizes_;
};

TEST_F(TestHallTest, CommandLineNamesTheHall) {
  HallCommandLine line;
  line.host = "127.0.0.1";
  line.userId = 1001;
  HallCommandLine back;
  ASSERT_EQ(ParseHallCommandLine(hall_.CommandLine(line), back), 12);
  EXPECT_EQ(back.hallWindow, hall_.WindowId());
  EXPECT_EQ(back.userId, 1001);
  HallLink::SetRemoteWindow(back.hallWindow, nullptr);
  EXPECT_TRUE(HallLink::IsWindow(back.hallWindow));
}

// The real hall answers the ready message by sending the room data before its answer returns:
// they reach the client while it waits, and store exactly.
TEST_F(TestHallTest, RoomDataSentFromTheReadyAnswerReachTheWaitingClient) {
  hall_.SendRoomDataOnReady(Room());
  // No client thread is started here, so the room data can reach OnClient only while AnnounceReady
  // waits.
  Connect();
  DWORD_PTR result = 0;
  ASSERT_TRUE(AnnounceReady(&result));
  EXPECT_EQ(result, 1u);
  ASSERT_EQ(kinds_, std::vector<std::uint32_t>{HALL_CD_ROOM_DATA});
  EXPECT_EQ(sizes_[0] % 16, 0u) << "padded to whole blocks";
  // Four players and one looker: 620 + 320 x 5 = 2220 bytes, rounded up to 139 blocks of 16, or
  // 2224.
  EXPECT_EQ(sizes_[0], (620u + 320u * 5 + 15) / 16 * 16);
  EXPECT_EQ(table_.GetChairUserId(3), 1004);
  EXPECT_EQ(table_.FindPlayer(2001)->chair, 2);
  EXPECT_EQ(table_.Data().RoomName(), "测试房间");
  EXPECT_EQ(table_.Room()[73], 73);
  HallMessage ready;
  ASSERT_TRUE(hall_.WaitMessage(ready, 5000));
  EXPECT_EQ(ready.message, HALL_MSG_GAME_READY);
  EXPECT_EQ(ready.wParam, kMainWindow);
  EXPECT_EQ(ready.lParam, 5);
  EXPECT_EQ(hall_.ClientWindow(), kMainWindow);
}

TEST_F(TestHallTest, KindsOnDemand) {
  Connect();
  // Each send below blocks the test thread until the client answers, so another thread has to run
  // the client's side.
  StartClientThread();
  ASSERT_TRUE(AnnounceReady());
  LRESULT result = 0;
  ASSERT_TRUE(hall_.SendRoomData(Room(), &result));
  EXPECT_EQ(result, 1);
  ASSERT_TRUE(hall_.SendLooker(Seat(2002, 1, 1, "又看"), &result));
  EXPECT_EQ(result, 101) << "the first free look-on slot";
  ASSERT_TRUE(hall_.SendTableUser(HallTableUser{hall_.WindowId(), 1002, 0, 1}, &result));
  EXPECT_EQ(result, 201);
  ASSERT_TRUE(hall_.SendDetails(Seat(1003, 2, 0, "西"), &result));
  EXPECT_EQ(result, 1003);
  EXPECT_EQ(kinds_, (std::vector<std::uint32_t>{1, 4, 6, 7}));
  EXPECT_EQ(sizes_[1], 320u);
  EXPECT_EQ(sizes_[2], 16u);
  // A record that is not whole blocks is refused by the client.
  ASSERT_TRUE(hall_.SendCopyData(HALL_CD_ROOM_DATA, Room().Write(), true, &result));
  // 0 rather than 2: HallDecipher failed, so StoreRoomData was not reached.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(table_.GetChairUserId(1), 1002) << "nothing stored";
}

// The closed record reaches the hall byte for byte, with kind 2, or 5 when word 6 is set.
TEST_F(TestHallTest, ClosedRecordsByteForByte) {
  Connect();
  for (std::int32_t disconnect : {0, 30}) {
    HallGameClosedRecord record;
    record.mainWindow = kMainWindow;
    record.userId = 1001;
    record.table = 5;
    record.chair = 0;
    record.disconnectClock = disconnect;
    record.gameId = 3;
    const auto bytes = record.Write();
    platform::HallCopyData copy;
    copy.dwData = record.Kind();
    copy.cbData = static_cast<DWORD>(bytes.size());
    // The copy points into the local bytes, which stay alive until the blocking send returns.
    copy.lpData = bytes.data();
    ASSERT_TRUE(HallLink::SendMessageTimeout(hall_.WindowId(), platform::HALL_WM_COPYDATA, kMainWindow,
                                             reinterpret_cast<LPARAM>(&copy), 5000, nullptr));
    HallMessage got;
    ASSERT_TRUE(hall_.WaitMessage(got, 5000));
    EXPECT_EQ(got.dwData, disconnect ? HALL_CD_GAME_CLOSED_ALT : HALL_CD_GAME_CLOSED);
    EXPECT_EQ(got.wParam, kMainWindow);
    EXPECT_EQ(got.data, Bytes(bytes.begin(), bytes.end()));
    HallGameClosedRecord back;
    ASSERT_TRUE(CTestHall::ClosedRecordOf(got, back));
    EXPECT_EQ(back.disconnectClock, disconnect);
  }
}

TEST_F(TestHallTest, ASilentHallTimesOutAfterFiveSecondsOfTicks) {
  platform::FakeClock clock;
  platform::ScopedTimeSource use(&clock);
  hall_.SetSilent(true);
  Connect();
  CEvent done(true);
  BOOL ok = TRUE;
  CThread client([&] {
    ok = AnnounceReady();
    done.Set();
  });
  // This real wait also lets the client begin its time-out at tick 0. Were it to begin after the
  // first advance, the two advances would not add up to 5000 ticks for it.
  EXPECT_EQ(done.Wait(100), WAIT_TIMEOUT);
  clock.Advance(4999);
  EXPECT_EQ(done.Wait(100), WAIT_TIMEOUT);
  clock.Advance(1);
  ASSERT_EQ(done.Wait(5000), WAIT_OBJECT_0);
  // Joined before ok is read, since the client thread writes it.
  client.Join();
  EXPECT_FALSE(ok);
}

TEST_F(TestHallTest, AVanishedHallIsNoWindow) {
  CEvent ended(true);
  // The last callback also fires when the hall goes away; the test waits for it before asking
  // IsWindow again.
  HallLink::SetRemoteWindow(hall_.WindowId(), nullptr, [&] { ended.Set(); });
  ASSERT_TRUE(HallLink::IsWindow(hall_.WindowId()));
  hall_.Vanish();
  ASSERT_EQ(ended.Wait(5000), WAIT_OBJECT_0);
  EXPECT_FALSE(HallLink::IsWindow(hall_.WindowId()));
  EXPECT_FALSE(AnnounceReady());
}

}  // namespace
