// The real qubo_client as a child on the memory display, started with the hall's command line
// against the test game server and the test hall of this process: it reaches the table, and
// SIGTERM takes the close box's road (the closed record, exit code 0).
// Every wait is bounded; on failure the child is killed by its pid and what the peers saw is told.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/client/game_ids.h"
#include "net/client/game_keys.h"
#include "net/client/hall_records.h"
#include "tools/game_server.h"
#include "tools/test_hall/test_hall.h"

namespace {

constexpr DWORD STEP_MS = 20000;  // each step's bound; a hang fails here, not at CTest's time-out

std::int32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  std::uint32_t w = 0;
  for (int i = 3; i >= 0; --i) w = (w << 8) | bytes[index * 4 + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(w);
}

class ClientProgramTest : public ::testing::Test {
 protected:
  ClientProgramTest() : m_server(Options()) {}
  static CTestGameServer::Options Options() {
    CTestGameServer::Options options;
    options.port = 0;
    options.key = kGameKeyTable;  // the game's own key table, as the client ciphers with it
    return options;
  }
  void TearDown() override {
    if (m_child > 0) {
      ::kill(m_child, SIGKILL);
      ::waitpid(m_child, nullptr, 0);
      m_seen.push_back("child killed");
    }
    if (m_pidfd >= 0) ::close(m_pidfd);
    m_server.Stop();
    if (HasFailure()) {
      std::string all;
      for (const std::string& line : m_seen) all += "  " + line + "\n";
      ADD_FAILURE() << "the peers saw:\n" << all;
    }
  }

  // Requests up to the one wanted, each noted; false when it does not come in time. Requests
  // taken earlier while waiting for another count too.
  bool WaitForRequest(std::int32_t id, GameServerRequest* out = nullptr) {
    for (const GameServerRequest& seen : m_requests) {
      if (seen.code == id) {
        if (out) *out = seen;
        return true;
      }
    }
    GameServerRequest request;
    while (m_server.WaitRequest(request, STEP_MS)) {
      m_seen.push_back("server: request " + std::to_string(request.code));
      m_requests.push_back(request);
      if (request.code == id) {
        if (out) *out = request;
        return true;
      }
    }
    m_seen.push_back("server: no request " + std::to_string(id) + " in time");
    return false;
  }
  bool WaitForHall(UINT message, HallGameClosedRecord* closed = nullptr,
                   platform::HallMessage* raw = nullptr) {
    platform::HallMessage m;
    while (m_hall.WaitMessage(m, STEP_MS)) {
      m_seen.push_back("hall: message 0x" + ToHex(m.message) + " dwData " + std::to_string(m.dwData));
      HallGameClosedRecord record;
      const bool isClosed = CTestHall::ClosedRecordOf(m, record);
      if ((closed && isClosed) || (!closed && m.message == message)) {
        if (closed) *closed = record;
        if (raw) *raw = m;
        return true;
      }
    }
    m_seen.push_back("hall: nothing more in time");
    return false;
  }
  static std::string ToHex(UINT v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
  }
  // The child's exit status, waited for on its pid descriptor; -1 when it does not end in time.
  int WaitForExit(int timeoutMs) {
    pollfd p{m_pidfd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return -1;
    int status = 0;
    if (::waitpid(m_child, &status, 0) != m_child) return -1;
    m_child = -1;
    m_seen.push_back("child: status " + std::to_string(status));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  CTestGameServer m_server;
  CTestHall m_hall;
  pid_t m_child = -1;
  int m_pidfd = -1;
  std::vector<std::string> m_seen;
  std::vector<GameServerRequest> m_requests;
};

TEST_F(ClientProgramTest, SigtermAfterTheStartTakesTheCloseRoad) {
  GameServerRule version;
  version.code = RC_OK;
  version.data = WordBytes({17, 0, 0, 0, 0, 0, 0});
  m_server.SetRule(REQ_VERSION_CHECK, version);
  GameServerRule entry;
  entry.code = 200500;
  m_server.SetRule(REQ_ENTER_TABLE, entry);
  GameServerRule leave;
  leave.code = 10;
  m_server.SetRule(REQ_LEAVE_TABLE, leave);
  ASSERT_TRUE(m_server.Start());
  ASSERT_TRUE(m_hall.Start());
  HallRoomData room;
  room.SetRoomText(212, 68, "测试房间");
  room.players = {SeatedPlayer(1001, 0, "东家"), SeatedPlayer(102, 1, "我"), SeatedPlayer(1003, 2, "西家"),
                  SeatedPlayer(1004, 3, "北家")};
  m_hall.SendRoomDataOnReady(room);
  HallCommandLine line;
  line.gameId = 7;
  line.host = "127.0.0.1";
  line.roomId = 3;
  line.userId = 102;
  line.table = 2;
  line.chair = 1;
  line.title = "雀友-二号桌";
  line.port = m_server.Port();
  std::string commandLine = m_hall.CommandLine(line);

  std::string program = QUBO_CLIENT_PATH;
  char* argv[] = {program.data(), commandLine.data(), nullptr};
  std::vector<std::string> env = {"QUBO_DISPLAY=memory", "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"};
  for (const char* name :
       {"HOME", "PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "XDG_RUNTIME_DIR", "TMPDIR"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  ASSERT_EQ(::posix_spawn(&m_child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0) << program;
  m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_child, 0));
  ASSERT_GE(m_pidfd, 0);
  m_seen.push_back("child: started " + std::to_string(m_child));

  ASSERT_TRUE(WaitForRequest(REQ_VERSION_CHECK));
  ASSERT_TRUE(WaitForHall(HALL_MSG_GAME_READY));

  ASSERT_EQ(::kill(m_child, SIGTERM), 0);
  m_seen.push_back("test: SIGTERM sent");
  HallGameClosedRecord closed;
  platform::HallMessage raw;
  ASSERT_TRUE(WaitForHall(0, &closed, &raw));
  EXPECT_EQ(raw.dwData, 2u);
  EXPECT_EQ(closed.userId, 102);
  EXPECT_EQ(closed.table, 2);
  EXPECT_EQ(closed.chair, 1);
  EXPECT_EQ(closed.gameId, 7);
  EXPECT_EQ(WaitForExit(STEP_MS), 0);
  // The close road asked to leave and gave the seat back before it told the hall.
  EXPECT_TRUE(WaitForRequest(REQ_LEAVE_TABLE));
  GameServerRequest seat;
  ASSERT_TRUE(WaitForRequest(REQ_SEAT_USER, &seat));
  ASSERT_GE(seat.data.size(), 32u);
  EXPECT_EQ(Word(seat.data, 0), 102);  // the user
  EXPECT_EQ(Word(seat.data, 2), 2);    // the table
  EXPECT_EQ(Word(seat.data, 3), 1);    // the chair
}

}  // namespace
