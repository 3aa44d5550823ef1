// A fake application and game object for the server link's tests, and a fixture that connects a
// Mahjong connection to the test game server holding the game's key.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "net/client/game_keys.h"
#include "net/client/mj_connection.h"
#include "platform/base/byte_reader.h"
#include "tools/game_server.h"

namespace clienttest {

using Bytes = std::vector<std::uint8_t>;

// Keeps its own copy of the records handed to the game, in the order they come, so a test can look
// at them after the caller's memory is gone.
class FakeGame : public IMJGame {
 public:
  void RecordGameMessage(std::int32_t id, const void* record) override {
    // The interface passes no length, so a fixed 64 bytes are copied; the record must have at
    // least that many readable bytes.
    logged.push_back(
        {id, Bytes(static_cast<const std::uint8_t*>(record), static_cast<const std::uint8_t*>(record) + 64)});
  }
  std::vector<std::pair<std::int32_t, Bytes>> logged;
};

class FakeApp : public IGameApp {
 public:
  FakeApp() {
    // Word i holds 1000 + i, so a value in a sent record points to its source: 1026 is word 26.
    // Word 0 is then replaced by the user id.
    for (int i = 0; i < PLAYER_RECORD_WORDS; ++i) own[static_cast<std::size_t>(i)] = 1000 + i;
    own[0] = userId;
    dataBuffer.fill(0xEE);
  }
  std::int32_t GetUserId() const override { return userId; }
  std::int32_t GetRoomId() const override { return 12; }
  std::int32_t GetTableId() const override { return 3; }
  std::int32_t GetChairId() const override { return 2; }
  BOOL IsLookOn() const override { return lookOn; }
  std::int32_t GetGameId() const override { return 77; }
  const std::int32_t* FindPlayer(std::int32_t id) const override {
    return (havePlayer && id == userId) ? own.data() : nullptr;
  }
  std::int32_t GetPlayerChair(std::int32_t id) const override { return id == 4242 ? 1 : -1; }
  // Each room word returns its own number, so two words swapped in a sent record show up in a byte
  // comparison.
  std::int32_t GetRoomWord73() const override { return 73; }
  std::int32_t GetRoomWord74() const override { return 74; }
  std::int32_t GetRoomWord76() const override { return 76; }
  std::int32_t GetRoomWord77() const override { return 77; }
  std::int32_t GetRoomWord78() const override { return 78; }
  std::int32_t GetRoomWord79() const override { return 79; }
  std::int32_t GetFlagWord() const override { return 0x55; }
  BOOL IsQuickCatch() const override { return TRUE; }
  void SetGameRunning(BOOL running) override { gameRunning = running; }
  std::uint8_t* GetGameDataBuffer() override { return dataBuffer.data(); }
  std::size_t GetGameDataCapacity() const override { return capacity; }
  IMJGame* GetGame() override { return &game; }
  void OnNetworkError() override { ++networkErrors; }
  void GetMachineUniqueId(char* buffer) override {
    // Clearing the whole field first gives the bytes behind the 12 characters a fixed value; the
    // tests compare whole records, tail included.
    std::memset(buffer, 0, MACHINE_ID_BYTES);
    std::strcpy(buffer, "00e04c680001");
  }

  std::int32_t userId = 5001;
  std::array<std::int32_t, PLAYER_RECORD_WORDS> own{};
  bool havePlayer = true;
  BOOL lookOn = FALSE;
  // Starts as neither TRUE nor FALSE, so a test can tell that SetGameRunning was called at all.
  int gameRunning = -1;
  std::array<std::uint8_t, 256> dataBuffer{};
  std::size_t capacity = 200;  // less than the buffer: bytes beyond it must stay 0xEE
  FakeGame game;
  int networkErrors = 0;
};

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGameApp(&app_);
    CTestGameServer::Options options;
    options.key = kGameKeyTable;
    server_ = std::make_unique<CTestGameServer>(options);
    ASSERT_TRUE(server_->Start());
    conn_.SetupCodecKey();
    conn_.SetCommThreadId(queue_);
    // Replies the server gives come at once; only a silent rule makes a request wait its time-out,
    // and Silent shortens that wait.
    conn_.SetReplyWaitForTests(5000);
  }
  // The connection is closed while the application is still registered; the global pointer is then
  // cleared because app_ dies with the fixture.
  void TearDown() override {
    conn_.Close();
    SetGameApp(nullptr);
  }
  void Connect() {
    // Starts as TRUE so that the check below proves Connect wrote the flag.
    BOOL proxyFailed = TRUE;
    ASSERT_TRUE(conn_.Connect("", "127.0.0.1", server_->Port(), &proxyFailed));
    EXPECT_FALSE(proxyFailed);
  }
  // Sets the rule only. The 300 ms wait left by an earlier Silent stays in force.
  void Answer(std::int32_t id, std::int32_t code, Bytes data = {}) {
    GameServerRule rule;
    rule.code = code;
    rule.data = std::move(data);
    server_->SetRule(id, rule);
  }
  void Silent(std::int32_t id) {
    conn_.SetReplyWaitForTests(300);
    GameServerRule rule;
    rule.action = GameServerRule::Action::kNoReply;
    server_->SetRule(id, rule);
  }
  // The next request the server saw.
  GameServerRequest Seen() {
    GameServerRequest r;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function must
    // return one.
    EXPECT_TRUE(server_->WaitRequest(r, 5000));
    return r;
  }
  static Bytes Words(std::initializer_list<std::int32_t> words) {
    Bytes b(4 * words.size());
    platform::ByteWriter out(b.data(), b.size());
    for (std::int32_t w : words) out.I32(w);
    return b;
  }

  FakeApp app_;
  std::unique_ptr<CTestGameServer> server_;
  std::shared_ptr<CZfkThreadQueue> queue_ = std::make_shared<CZfkThreadQueue>();
  // Declared last, so it is destroyed first, while the queue, the server and the application still
  // exist.
  CMJConnection conn_;
};

}  // namespace clienttest
