// The game tests' server side: the application at chair 0 (room 12, table 3) and the test game
// server on loopback with the connection the game's requests go through. Rules answer the
// requests; Seen gives the ids the server saw.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/client/game_ids.h"
#include "net/client/game_keys.h"
#include "net/client/mj_connection.h"
#include "platform/base/byte_reader.h"
#include "tests/net/client/fake_app.h"
#include "tools/game_server.h"

namespace mjtest {

// Chair 0 in room 12 at table 3: the own seat is view 3. The records the connection logs are
// not looked at here.
class ServerTableApp : public clienttest::FakeApp {
 public:
  std::int32_t GetChairId() const override { return 0; }
  IMJGame* GetGame() override { return &records; }
  struct : IMJGame {
    void RecordGameMessage(std::int32_t, const void*) override {}
  } records;
};

class ServerLink {
 public:
  // Starts the server and connects to it; false when either failed.
  bool Start() {
    CTestGameServer::Options options;
    options.key = kGameKeyTable;
    server = std::make_unique<CTestGameServer>(options);
    if (!server->Start()) return false;
    conn.SetupCodecKey();
    conn.SetCommThreadId(queue);
    conn.SetReplyWaitForTests(5000);
    Answer(REQ_KEEPALIVE, RC_OK);  // the fence Seen sends
    BOOL proxyFailed = TRUE;
    return conn.Connect("", "127.0.0.1", server->Port(), &proxyFailed) != FALSE;
  }
  // The server answers request id with code and the bytes.
  void Answer(std::int32_t id, std::int32_t code, std::vector<std::uint8_t> bytes = {}) {
    GameServerRule rule;
    rule.code = code;
    rule.data = std::move(bytes);
    server->SetRule(id, rule);
  }
  // The ids the server saw since the last call. A request that wants no reply may still be on its
  // way when the move that sent it has returned: a keep-alive that wants one, with a number of its
  // own, follows it down the same connection, and once its reply is back the server has seen
  // everything sent before it. Without the connection (a test closed it) whatever comes within a
  // moment is taken.
  std::vector<std::int32_t> Seen(std::vector<GameServerRequest>* requests = nullptr) {
    const std::vector<std::uint8_t> fence = WordBytes({0, 0, 0, 0, ++m_fences});
    std::string text;
    GameReply reply;
    const bool fenced =
        conn.Request(text, {REQ_KEEPALIVE, fence.data(), fence.size(), TRUE}, reply) != FALSE &&
        reply.code == RC_OK;
    std::vector<std::int32_t> ids;
    GameServerRequest r;
    while (server->WaitRequest(r, fenced ? 5000 : 200)) {
      if (fenced && r.code == REQ_KEEPALIVE && r.data.size() >= 4 &&
          std::equal(fence.end() - 4, fence.end(), r.data.end() - 4))
        break;
      ids.push_back(r.code);
      if (requests) requests->push_back(r);
    }
    return ids;
  }

  std::unique_ptr<CTestGameServer> server;
  std::shared_ptr<CZfkThreadQueue> queue = std::make_shared<CZfkThreadQueue>();
  CMJConnection conn;

 private:
  std::int32_t m_fences = 0;
};

// Word n of a request's bytes.
inline std::int32_t WordAt(const std::vector<std::uint8_t>& b, int n) {
  platform::ByteReader r(b.data(), b.size());
  r.Skip(4 * static_cast<std::size_t>(n));
  return r.I32();
}

}  // namespace mjtest
