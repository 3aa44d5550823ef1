// The real qubo_client as a child on the memory display, started with the hall's command line
// against the test game server and the test hall of this process: it reaches the table, and
// SIGTERM takes the close box's road (the closed record, exit code 0), also while the exit-request
// dialog is up; a start held by the box of a missing picture is ended by SIGTERM with the fatal code, without
// a crash. Every wait is bounded; on failure the child is killed by its pid and what the peers saw is told.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/client/game_ids.h"
#include "net/client/game_keys.h"
#include "net/client/hall_records.h"
#include "tests/support/temp_dir.h"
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
  // The hall's line for user 102 at table 2, chair 1 of game 7 on this server.
  std::string CommandLine() {
    HallCommandLine line;
    line.gameId = 7;
    line.host = "127.0.0.1";
    line.roomId = 3;
    line.userId = 102;
    line.table = 2;
    line.chair = 1;
    line.title = "雀友-二号桌";
    line.port = m_server.Port();
    return m_hall.CommandLine(line);
  }
  // Starts the program on the memory display with the hall's line; its stderr goes to errFile
  // when one is named. The sanitizers keep the caller's options. `display` replaces the display's
  // variables (none: no display is named at all).
  void Spawn(const std::string& program, std::string commandLine, const std::string& errFile = "",
             std::vector<std::string> env = {"QUBO_DISPLAY=memory", "SDL_VIDEODRIVER=dummy"}) {
    std::string arg0 = program;
    char* argv[] = {arg0.data(), commandLine.data(), nullptr};
    env.push_back("SDL_AUDIODRIVER=dummy");
    for (const char* name :
         {"HOME", "PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "XDG_RUNTIME_DIR", "TMPDIR"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errFile.empty())
      posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = ::posix_spawn(&m_child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << program;
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_child, 0));
    ASSERT_GE(m_pidfd, 0);
    m_seen.push_back("child: started " + std::to_string(m_child));
  }
  // Waits until a file of dir whose name starts with prefix holds text (told by inotify, so no
  // polling); false when it does not within timeoutMs.
  bool WaitForFileText(const std::string& dir, const std::string& prefix, const std::string& text,
                       int timeoutMs) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0) return false;
    ::inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool found = false;
    for (;;) {
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        m_fileText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (m_fileText.find(text) != std::string::npos) found = true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (found || left.count() <= 0) break;
      pollfd p{watch, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) == 1) {
        char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
      }
    }
    ::close(watch);
    if (!found) m_seen.push_back("no \"" + text + "\" in " + dir + prefix + "*");
    return found;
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

  void StartAtTable(std::int32_t leaveCode);
  void ExpectCloseRoad();

  CTestGameServer m_server;
  CTestHall m_hall;
  pid_t m_child = -1;
  int m_pidfd = -1;
  std::vector<std::string> m_seen;
  std::vector<GameServerRequest> m_requests;
  std::string m_fileText;  // the last file WaitForFileText read
};

// The program at the table: the server answers the leave with leaveCode.
void ClientProgramTest::StartAtTable(std::int32_t leaveCode) {
  GameServerRule version;
  version.code = RC_OK;
  version.data = WordBytes({17, 0, 0, 0, 0, 0, 0});
  m_server.SetRule(REQ_VERSION_CHECK, version);
  GameServerRule entry;
  entry.code = 200500;
  m_server.SetRule(REQ_ENTER_TABLE, entry);
  GameServerRule leave;
  leave.code = leaveCode;
  m_server.SetRule(REQ_LEAVE_TABLE, leave);
  ASSERT_TRUE(m_server.Start());
  ASSERT_TRUE(m_hall.Start());
  HallRoomData room;
  room.SetRoomText(212, 68, "测试房间");
  room.players = {SeatedPlayer(1001, 0, "东家"), SeatedPlayer(102, 1, "我"), SeatedPlayer(1003, 2, "西家"),
                  SeatedPlayer(1004, 3, "北家")};
  m_hall.SendRoomDataOnReady(room);
  ASSERT_NO_FATAL_FAILURE(Spawn(QUBO_CLIENT_PATH, CommandLine()));

  ASSERT_TRUE(WaitForRequest(REQ_VERSION_CHECK));
  ASSERT_TRUE(WaitForHall(HALL_MSG_GAME_READY));
}

// After SIGTERM: the closed record to the hall, exit code 0, and the seat given back after the
// leave was asked.
void ClientProgramTest::ExpectCloseRoad() {
  HallGameClosedRecord closed;
  platform::HallMessage raw;
  ASSERT_TRUE(WaitForHall(0, &closed, &raw));
  EXPECT_EQ(raw.dwData, 2u);
  EXPECT_EQ(closed.userId, 102);
  EXPECT_EQ(closed.table, 2);
  EXPECT_EQ(closed.chair, 1);
  EXPECT_EQ(closed.gameId, 7);
  EXPECT_EQ(WaitForExit(STEP_MS), 0);
  ASSERT_TRUE(WaitForRequest(REQ_LEAVE_TABLE));
  // The seat request that follows the leave: the own user at its own table and chair.
  GameServerRequest seat;
  bool afterLeave = false;
  for (const GameServerRequest& r : m_requests) {
    if (r.code == REQ_LEAVE_TABLE) afterLeave = true;
    if (afterLeave && r.code == REQ_SEAT_USER) {
      seat = r;
      break;
    }
  }
  GameServerRequest next;
  while (seat.code != REQ_SEAT_USER && m_server.WaitRequest(next, STEP_MS)) {
    m_seen.push_back("server: request " + std::to_string(next.code));
    m_requests.push_back(next);
    if (next.code == REQ_SEAT_USER) seat = next;
  }
  ASSERT_EQ(seat.code, REQ_SEAT_USER);
  ASSERT_GE(seat.data.size(), 32u);
  EXPECT_EQ(Word(seat.data, 0), 102);  // the user
  EXPECT_EQ(Word(seat.data, 2), 2);    // the table
  EXPECT_EQ(Word(seat.data, 3), 1);    // the chair
}

TEST_F(ClientProgramTest, SigtermAfterTheStartTakesTheCloseRoad) {
  ASSERT_NO_FATAL_FAILURE(StartAtTable(RC_OK));
  ASSERT_EQ(::kill(m_child, SIGTERM), 0);
  m_seen.push_back("test: SIGTERM sent");
  ExpectCloseRoad();
}

// A player left (hall kind 6): three seconds later the table closes, the server answers the leave
// with "the game runs", and the exit-request dialog waits on a person. SIGTERM ends it and takes
// the close road all the same.
TEST_F(ClientProgramTest, SigtermWhileTheExitRequestDialogIsUpTakesTheCloseRoad) {
  ASSERT_NO_FATAL_FAILURE(StartAtTable(RC_LEAVE_OK));
  HallTableUser left;
  left.hallWindow = m_hall.WindowId();
  left.userId = 1003;
  left.table = 2;
  left.value = 2;
  ASSERT_TRUE(m_hall.SendTableUser(left));
  ASSERT_TRUE(WaitForRequest(REQ_LEAVE_TABLE));
  ASSERT_EQ(::kill(m_child, SIGTERM), 0);
  m_seen.push_back("test: SIGTERM sent");
  ExpectCloseRoad();
}

// The start loads the table's pictures; one is missing, so its box ("...请重新下载游戏!") holds the
// start until a person answers it. SIGTERM ends the box as dismissed, and the program ends with
// the fatal code: no static destructor runs under the live display and communication threads (that
// ended in "Resource deadlock avoided"), and the sanitizers find nothing.
TEST_F(ClientProgramTest, SigtermEndsAStartHeldByTheBoxOfAMissingPicture) {
  GameServerRule version;
  version.code = RC_OK;
  version.data = WordBytes({17, 0, 0, 0, 0, 0, 0});
  m_server.SetRule(REQ_VERSION_CHECK, version);
  ASSERT_TRUE(m_server.Start());
  ASSERT_TRUE(m_hall.Start());
  // A program folder of its own: the program (linked, else copied) and the skins but one picture.
  testsupport::TempDir dir;
  const std::filesystem::path built = QUBO_CLIENT_PATH;
  const std::string program = dir.File("qubo_client");
  std::error_code linked;
  std::filesystem::create_hard_link(built, program, linked);
  if (linked) std::filesystem::copy_file(built, program);
  std::filesystem::copy(built.parent_path() / "skins", dir.File("skins"),
                        std::filesystem::copy_options::recursive);
  const std::string missing = dir.File("skins/Classic/mj_large1024.bmp");
  ASSERT_TRUE(std::filesystem::remove(missing));

  ASSERT_NO_FATAL_FAILURE(Spawn(program, CommandLine(), dir.File("stderr.txt")));
  ASSERT_TRUE(WaitForRequest(REQ_VERSION_CHECK));
  // The day log's line comes right before the box.
  ASSERT_TRUE(WaitForFileText(dir.Path(), "Game", "资源载入错误", STEP_MS)) << m_fileText;
  ASSERT_EQ(::kill(m_child, SIGTERM), 0);
  m_seen.push_back("test: SIGTERM sent");
  EXPECT_EQ(WaitForExit(STEP_MS), 1);
  const std::string err = dir.Read("stderr.txt");
  m_seen.push_back("child's stderr:\n" + err);
  EXPECT_NE(err.find("fatal error: the program ends with code 1"), std::string::npos);
  for (const char* bad : {"Sanitizer", "runtime error", "Resource deadlock", "terminate"})
    EXPECT_EQ(err.find(bad), std::string::npos) << bad;
}

// Started on the real display with no X display named (DISPLAY unset, as in a plain terminal), the
// program says what to do and ends with a failure code before it reaches the server: no crash, no
// invisible table.
TEST_F(ClientProgramTest, WithoutADisplayItSaysWhatToDoAndEnds) {
  ASSERT_TRUE(m_server.Start());
  const testsupport::TempDir dir;
  const std::string err = dir.File("stderr.txt");
  ASSERT_NO_FATAL_FAILURE(Spawn(QUBO_CLIENT_PATH, CommandLine(), err, {"QUBO_DISPLAY=sdl"}));
  EXPECT_EQ(WaitForExit(STEP_MS), 1);
  std::ifstream in(err, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("display: no X display (DISPLAY is not set)"), std::string::npos) << text;
  EXPECT_NE(text.find("xvfb-run"), std::string::npos) << text;
  EXPECT_NE(text.find("qubo_client: no display to show the game on"), std::string::npos) << text;
  GameServerRequest request;
  EXPECT_FALSE(m_server.WaitRequest(request, 0)) << "the server heard from a client without a display";
}

}  // namespace
