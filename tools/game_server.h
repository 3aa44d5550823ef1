// A game server for tests, on loopback only: it listens on 127.0.0.1 (port 0 by default: the
// system picks one, Port() tells it), takes the greeting, decodes requests with the codec key it
// is given, and answers from a script keyed on request id, or through a handler function per
// request id (the test table plays a round so). Fault switches make it send what a broken or
// hostile server would. One connection at a time; a new one starts from a fresh state
// (the script stays). It stops when the object goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/zfk/zfk_peer.h"
#include "platform/net/socket.h"
#include "platform/thread/sync.h"

// What can be wrong with what the server sends.
struct GameServerFaults {
  bool badChecksum = false;    // the CRC word does not match
  bool badLengthWord = false;  // the payload length word is not L - 56
  bool dribble = false;        // the bytes go out one at a time
  bool cutShort = false;       // the connection ends inside the first packet
  bool twice = false;          // the whole message goes out twice in one write (a duplicate)
};

// How the server answers one request id.
struct GameServerRule {
  enum class Action {
    kReply,    // a reply with code and data (split into packets of `fragment` bytes), when wanted
    kNoReply,  // nothing
    kClose,    // the connection is closed
    kStall,    // the connection is read no more and nothing is sent
  };
  Action action = Action::kReply;
  std::int32_t code = 10;
  std::vector<std::uint8_t> data;
  std::size_t fragment = 4000;
  // Added to the request's sequence in the reply: non-zero answers a request nobody sent.
  std::int32_t sequenceOffset = 0;
  GameServerFaults faults;
};

// The bytes of 32-bit words as the protocol writes them (little-endian), for rules' data.
std::vector<std::uint8_t> WordBytes(std::initializer_list<std::int32_t> words);

// Parses one script line, e.g. "reply 201001 10 1100000000000000 fragment=8 dribble",
// "silent 229010", "close 201130", "stall 201020". Fault words: badcrc, badlength, dribble,
// cutshort, twice, unknownseq. False (with the reason in error) for anything else; blank and '#' lines give
// false with an empty error.
bool ParseGameServerRule(const std::string& line, std::int32_t& requestId, GameServerRule& rule,
                         std::string& error);

// A request as the server received it.
struct GameServerRequest {
  std::int32_t sequence = 0;
  bool replyWanted = false;
  std::int32_t code = 0;
  std::int32_t words[4] = {};
  std::vector<std::uint8_t> data;
};

// A handler of one request id: it runs on the server thread for each such request (after the
// request is recorded), answers with SendReply when the request wants a reply (or not at all) and
// may push notifications.
using GameRequestHandler = std::function<void(const GameServerRequest& request)>;

class CTestGameServer : private IZfkMessageSink {
 public:
  struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    const std::uint8_t* key = nullptr;  // must outlive the server
    int keyBits = 128;
    std::uint32_t cipherFlags = 0x100;
    std::uint32_t compressionFlags = 0;
    // Keep the requests for WaitRequest (the newest 10000); benchmarks switch it off.
    bool recordRequests = true;
    // Every client packet must carry a right CRC: one without it breaks the connection.
    bool strictChecksum = true;
  };

  explicit CTestGameServer(Options options);
  ~CTestGameServer();
  CTestGameServer(const CTestGameServer&) = delete;
  CTestGameServer& operator=(const CTestGameServer&) = delete;

  // Binds, listens and starts the server thread; false when it cannot.
  bool Start();
  int Port() const { return m_port; }
  void Stop();

  // The script. Requests without a rule get the default rule (no reply at first).
  void SetRule(std::int32_t requestId, const GameServerRule& rule);
  void SetDefaultRule(const GameServerRule& rule);
  // A handler takes the place of the rules for its id; an empty one removes it. A handler that is
  // running when it is removed finishes its call.
  void SetHandler(std::int32_t requestId, GameRequestHandler handler);

  // Things the test does at any time on the current connection; false when there is none.
  bool PushNotification(std::int32_t code, const std::vector<std::uint8_t>& data, std::size_t fragment = 4000,
                        const GameServerFaults& faults = {});
  bool SendReply(std::int32_t sequence, std::int32_t code, const std::vector<std::uint8_t>& data,
                 std::size_t fragment = 4000, const GameServerFaults& faults = {});
  void CloseConnection();

  // What the server saw, waiting up to timeoutMs: the raw greeting bytes ([u32 N][N bytes]) of
  // the current connection, and the requests in order.
  bool WaitGreeting(std::vector<std::uint8_t>& greeting, DWORD timeoutMs);
  bool WaitRequest(GameServerRequest& request, DWORD timeoutMs);
  int ConnectionCount() const;

 private:
  void Run();
  void Accept();
  void ReadConnection();
  void DropConnection();
  void OnPeerMessage(ZfkSourcePtr source, ZfkMessagePtr message) override;
  bool SendMessage(std::uint32_t kind, std::int32_t sequence, std::int32_t code,
                   const std::vector<std::uint8_t>& data, std::size_t fragment,
                   const GameServerFaults& faults);

  Options m_options;
  SOCKET m_listener = INVALID_SOCKET;
  int m_port = 0;
  CSocketWakeup m_stop;
  CThread m_thread;

  mutable std::mutex m_lock;  // script, observations, the connection's socket
  std::condition_variable m_cv;
  std::map<std::int32_t, std::shared_ptr<const GameServerRule>> m_rules;
  std::shared_ptr<const GameServerRule> m_defaultRule;
  std::map<std::int32_t, std::shared_ptr<const GameRequestHandler>> m_handlers;
  std::vector<std::uint8_t> m_greeting;
  bool m_greetingDone = false;
  std::deque<GameServerRequest> m_requests;
  int m_connections = 0;

  SOCKET m_conn = INVALID_SOCKET;
  bool m_stalled = false;
  std::unique_ptr<ZfkPeer> m_peer;
  std::vector<std::uint8_t> m_readBlock;  // the server thread's
  std::atomic<std::uint32_t> m_serial{0};
  std::atomic<std::int32_t> m_sequence{0};

  std::mutex m_sendLock;  // the encoder and its buffers; taken before m_lock
  CZfkPacketCodec m_codec;
  std::vector<std::uint8_t> m_plain, m_encoded, m_wire;
};
