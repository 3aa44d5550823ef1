// The test hall as a program: it plays the hall for one table of four.
//   qubo_test_hall [--client PATH] [--id N] [--user N] [--host H] [--port N] [--notice HOST]
//                  [--advert HOST] [--seconds N] [--chair N]
// The user sits at --chair (0 unless given), the three others in the chairs after his; chair c is
// user 1001 + c unless --user names the user's own id.
// It listens on its window id's endpoint, prints the command line, starts the client with it
// (when given), sends the room data (naming the notice's and the advert page's web hosts when
// given) from inside its answer to the client's ready message, and prints every message that comes
// back until the client ends or the seconds have passed.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/test_hall/test_hall.h"

extern char** environ;

namespace {

void Print(const platform::HallMessage& m) {
  HallGameClosedRecord closed;
  if (CTestHall::ClosedRecordOf(m, closed)) {
    std::printf(
        "closed (kind %u): window %u user %d table %d chair %d look-on %d disconnect %d game %d newer "
        "%d.%d\n",
        m.dwData, closed.mainWindow, closed.userId, closed.table, closed.chair, closed.lookOn,
        closed.disconnectClock, closed.gameId, closed.serverNewerMajor, closed.serverNewerMinor);
  } else if (m.message == HALL_MSG_GAME_READY) {
    std::printf("ready: window %llu table %lld\n", static_cast<unsigned long long>(m.wParam),
                static_cast<long long>(m.lParam));
  } else if (m.message == HALL_MSG_FORWARD) {
    std::printf("forward: window %llu word %lld\n", static_cast<unsigned long long>(m.wParam),
                static_cast<long long>(m.lParam));
  } else if (m.message == HALL_MSG_SHOW_USER) {
    std::printf("show user: window %llu user %lld\n", static_cast<unsigned long long>(m.wParam),
                static_cast<long long>(m.lParam));
  } else {
    std::printf("message 0x%X wParam %llu lParam %lld, %zu bytes\n", m.message,
                static_cast<unsigned long long>(m.wParam), static_cast<long long>(m.lParam), m.data.size());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string client;
  HallCommandLine line;
  line.gameId = 3;
  line.host = "127.0.0.1";
  line.roomId = 1;
  line.userId = 0;  // 1001 + the chair unless --user names another
  line.table = 0;
  line.chair = 0;
  line.title = "测试大厅";
  std::uint32_t id = 0;
  int seconds = 60;
  std::string noticeHost;
  std::string advertHost;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--client") {
      client = value;
    } else if (option == "--id") {
      id = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (option == "--user") {
      line.userId = std::atoi(value.c_str());
    } else if (option == "--host") {
      line.host = value;
    } else if (option == "--port") {
      line.port = std::atoi(value.c_str());
    } else if (option == "--notice") {
      noticeHost = value;
    } else if (option == "--advert") {
      advertHost = value;
    } else if (option == "--seconds") {
      seconds = std::atoi(value.c_str());
    } else if (option == "--chair") {
      line.chair = std::atoi(value.c_str());
      if (line.chair < 0 || line.chair > 3) {
        std::fprintf(stderr, "--chair wants 0 to 3\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  CTestHall hall;
  if (!hall.Start(id)) {
    std::fprintf(stderr, "the hall's endpoint cannot be made (%s)\n", platform::HallEndpointDir().c_str());
    return 1;
  }
  HallRoomData room;
  room.SetRoomText(20, 64, "测试区");
  room.SetRoomText(212, 68, "测试房间");
  if (!noticeHost.empty()) room.SetRoomText(148, 64, noticeHost);
  if (!advertHost.empty()) room.SetRoomText(84, 64, advertHost);
  // The user at his chair, the other three in the chairs after his, listed in chair order; chair c
  // is user 1001 + c, as at the test table.
  if (line.userId == 0) line.userId = 1001 + line.chair;
  // Names of people, not of winds: a wind's name on a seat of another wind reads as a fault.
  const char* names[] = {"我", "张三", "李四", "王五"};
  const int portraits[] = {0, 5, 9, 14};  // four of the hall folder's portraits, one face each
  for (int chair = 0; chair < 4; ++chair) {
    const int k = (chair - line.chair + 4) % 4;  // seats after the user's
    room.players.push_back(SeatedPlayer(k == 0 ? line.userId : 1001 + chair, chair, names[k]));
    room.players.back().portrait = portraits[k];
  }
  hall.SendRoomDataOnReady(room);
  const std::string commandLine = hall.CommandLine(line);
  std::printf("hall window %u\ncommand line %s\n", hall.WindowId(), commandLine.c_str());
  std::fflush(stdout);

  pid_t pid = 0;
  if (!client.empty()) {
    char* args[] = {client.data(), const_cast<char*>(commandLine.c_str()), nullptr};
    if (posix_spawn(&pid, client.c_str(), nullptr, nullptr, args, environ) != 0) {
      std::fprintf(stderr, "cannot start %s\n", client.c_str());
      return 1;
    }
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    platform::HallMessage message;
    if (hall.WaitMessage(message, 200)) {
      Print(message);
      continue;
    }
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
      std::printf("client ended with %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      pid = 0;
      break;
    }
  }
  if (pid > 0) std::printf("time is up; the client still runs\n");
  return 0;
}
