// The test game server as a program, for people and scripts:
//   qubo_game_server [--port N] [--portfile FILE] [--script FILE] [--key HEX] [--seconds N]
//                    [--table FILE [--step-ms N] [--first-ms N] [--garble SEED [--garble-notices N]]]
// It listens on 127.0.0.1 (port 0: the system picks one), says where and writes the port to the
// port file, answers from the script (one rule a line, see ParseGameServerRule) with the game's
// key table (or the one given) and ends after the given seconds (60 by default).
// With --table it plays the rounds of the test table from a round script (see test_table.h) for the
// client's chair, the next round on the client's ready after a round's end: the first scripted
// move first-ms after a round's start (6000: the dice and the deal take about 5.5 s), each further
// one step-ms later (600). It prints one line per event (request, notice, a round's start with its
// banker and its end with the winner; the rounds' lines begin with "round") and ends a second
// after the client has left the table (its leave request) once a round is over, or after the given
// seconds (600 by default with a table): the client shows a round's result as long as its player
// likes. With --garble the
// client is first sent garbled notices (200, or the number given) from that seed as it enters the
// table, as a broken server would; the round is then played as scripted. A script error prints
// "FILE:LINE: message" and ends the program with 2.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/client/game_ids.h"
#include "net/client/game_keys.h"
#include "tools/game_server.h"
#include "tools/notice_garbler.h"
#include "tools/test_table.h"

int main(int argc, char** argv) {
  int port = 0, seconds = -1, stepMs = 600, firstMs = 6000, garbleNotices = 200;
  long long garbleSeed = -1;
  std::string portFile, scriptFile, keyHex, tableFile;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--port")
      port = std::atoi(value.c_str());
    else if (option == "--portfile")
      portFile = value;
    else if (option == "--script")
      scriptFile = value;
    else if (option == "--key")
      keyHex = value;
    else if (option == "--seconds")
      seconds = std::atoi(value.c_str());
    else if (option == "--table")
      tableFile = value;
    else if (option == "--step-ms")
      stepMs = std::max(0, std::atoi(value.c_str()));
    else if (option == "--first-ms")
      firstMs = std::max(0, std::atoi(value.c_str()));
    else if (option == "--garble")
      garbleSeed = std::max(0LL, std::atoll(value.c_str()));
    else if (option == "--garble-notices")
      garbleNotices = std::clamp(std::atoi(value.c_str()), 2, 100000);
    else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  // The key table: the game's own, or the given hex bytes zero-filled to 128 bytes.
  std::vector<std::uint8_t> key(kGameKeyTable, kGameKeyTable + GAME_KEY_TABLE_BYTES);
  if (!keyHex.empty()) {
    std::fill(key.begin(), key.end(), 0);
    for (std::size_t i = 0; i + 1 < keyHex.size() && i / 2 < key.size(); i += 2) {
      const int hi = std::isxdigit(static_cast<unsigned char>(keyHex[i])),
                lo = std::isxdigit(static_cast<unsigned char>(keyHex[i + 1]));
      if (!hi || !lo) {
        std::fprintf(stderr, "--key wants hex digits\n");
        return 2;
      }
      key[i / 2] = static_cast<std::uint8_t>(std::stoi(keyHex.substr(i, 2), nullptr, 16));
    }
  }
  CTestGameServer::Options options;
  options.port = port;
  options.key = key.data();
  CTestGameServer server(options);
  if (!scriptFile.empty()) {
    std::ifstream in(scriptFile);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", scriptFile.c_str());
      return 2;
    }
    std::string line, error;
    for (int number = 1; std::getline(in, line); ++number) {
      std::int32_t id = 0;
      GameServerRule rule;
      if (ParseGameServerRule(line, id, rule, error)) {
        server.SetRule(id, rule);
      } else if (!error.empty()) {
        std::fprintf(stderr, "%s:%d: %s\n", scriptFile.c_str(), number, error.c_str());
        return 2;
      }
    }
  }
  TableScript table;
  if (!tableFile.empty()) {
    std::ifstream in(tableFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", tableFile.c_str());
      return 2;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TableScriptError error;
    if (!ParseTableScript(text, table, error)) {
      std::fprintf(stderr, "%s:%d: %s\n", tableFile.c_str(), error.line, error.message.c_str());
      return 2;
    }
  }
  std::atomic<bool> left{false};  // outlives the table, whose sink sets it
  std::unique_ptr<CTestTable> round;
  if (!tableFile.empty()) {
    round = std::make_unique<CTestTable>(server, table);
    round->SetEventSink([&left](const TableEvent& e) {
      std::printf("%s\n", e.Line().c_str());
      std::fflush(stdout);
      if (e.kind == TableEvent::Kind::kRequest && e.id == REQ_LEAVE_TABLE) left = true;
    });
  }
  if (garbleSeed >= 0) {
    if (!round) {
      std::fprintf(stderr, "--garble wants a --table\n");
      return 2;
    }
    round->SendOnEntry(GarbleNotices(static_cast<std::uint32_t>(garbleSeed), garbleNotices));
  }
  if (seconds < 0) seconds = round ? 600 : 60;
  if (!server.Start()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("game server: listening on 127.0.0.1:%d\n", server.Port());
  std::fflush(stdout);
  if (!portFile.empty()) std::ofstream(portFile) << server.Port() << "\n";
  if (!round) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
  }
  round->StartPacing(static_cast<DWORD>(firstMs), static_cast<DWORD>(stepMs));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  auto over = end;
  for (auto now = std::chrono::steady_clock::now(); now < end && now < over;
       now = std::chrono::steady_clock::now()) {
    if (over == end && round->RoundOver() && left) over = now + std::chrono::seconds(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  round.reset();
  return 0;
}
