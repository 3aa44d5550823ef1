/*
 * Runs a small TCP server on one background thread, so that client code can be tested against
 * scripted answers and faults. The thread polls the stop event, the listener and at most one
 * client; a client's first bytes are its greeting, and what follows goes to a ZfkPeer, which hands
 * decoded messages back to OnPeerMessage. There a handler or else a rule picks the answer, which
 * SendMessage encodes, cuts into packets, damages if asked and sends. m_lock guards the state
 * shared with the test's threads. m_sendLock guards the send buffers and is taken before m_lock,
 * an order to keep.
 */
#include "tools/game_server.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <sstream>

#include "net/base/zfk_crc32.h"
#include "net/base/zfk_log.h"
#include "platform/base/byte_reader.h"

namespace {

// Limits the value of the length word, so the 4 bytes of the word itself come on top: a greeting
// takes up to 1028 bytes.
constexpr std::size_t kMaxGreeting = 1024;

// The greeting's length word, once its 4 bytes are in.
std::size_t GreetingLength(const std::vector<std::uint8_t>& greeting) {
  return platform::ByteReader(greeting.data(), greeting.size()).U32();
}

// Writes the CRC of a packet of `size` bytes again after a field of it was changed.
void ResealChecksum(std::uint8_t* packet, std::size_t size) {
  static const CZfkCrc32 crc;
  // The checksum field covers bytes 12 to 19, a word of 1 and then the CRC. It lies inside the
  // summed range, so it has to be zero while the sum is made.
  platform::ByteWriter(packet + 12, 8).Zeros(8);
  const std::uint32_t value = crc.Compute(packet, size);
  platform::ByteWriter words(packet + 12, 8);
  words.U32(1);
  words.U32(value);
}
// When this many requests are waiting unread, the oldest makes room for the newest.
constexpr std::size_t kMaxRecorded = 10000;

// Reads two digits per byte, in either case: "0aFF" gives 10, 255. Empty text succeeds with no
// bytes. On a bad digit, out keeps the bytes read before it.
bool ParseHex(const std::string& text, std::vector<std::uint8_t>& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto digit = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return true;
}

// stoll throws when there is no number or it overflows, hence the catch. It also stops quietly at
// the first foreign character, so the count of used characters is what refuses "12x". value may
// have changed even when the result is false.
bool ParseInt(const std::string& text, long long low, long long high, long long& value) {
  try {
    std::size_t used = 0;
    value = std::stoll(text, &used, 10);
    return used == text.size() && value >= low && value <= high;
  } catch (...) {
    return false;
  }
}

}  // namespace

// Lays the words out low byte first: 258 becomes 02 01 00 00 and -2 becomes FE FF FF FF.
std::vector<std::uint8_t> WordBytes(std::initializer_list<std::int32_t> words) {
  std::vector<std::uint8_t> out;
  for (std::int32_t w : words)
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(w) >> (8 * i)));
  return out;
}

// Takes "verb id", then a code if the verb is reply, then option words in any order, as in "reply
// 7 0 0aff fragment=2 twice". False with an empty error means a blank or comment line to skip;
// false with a text means a faulty line. After a faulty line, requestId and rule may be partly
// filled in.
bool ParseGameServerRule(const std::string& line, std::int32_t& requestId, GameServerRule& rule,
                         std::string& error) {
  error.clear();
  std::istringstream in(line);
  std::string verb, id;
  if (!(in >> verb) || verb[0] == '#') return false;
  long long value = 0;
  if (!(in >> id) || !ParseInt(id, INT32_MIN, INT32_MAX, value)) {
    error = "request id missing or not a number";
    return false;
  }
  requestId = static_cast<std::int32_t>(value);
  rule = GameServerRule{};
  if (verb == "silent") {
    rule.action = GameServerRule::Action::kNoReply;
  } else if (verb == "close") {
    rule.action = GameServerRule::Action::kClose;
  } else if (verb == "stall") {
    rule.action = GameServerRule::Action::kStall;
  } else if (verb == "reply") {
    std::string code;
    if (!(in >> code) || !ParseInt(code, INT32_MIN, INT32_MAX, value)) {
      error = "reply code missing or not a number";
      return false;
    }
    rule.code = static_cast<std::int32_t>(value);
  } else {
    error = "unknown action \"" + verb + "\"";
    return false;
  }
  std::string word;
  bool haveData = false;
  while (in >> word) {
    if (word == "badcrc") {
      rule.faults.badChecksum = true;
    } else if (word == "badlength") {
      rule.faults.badLengthWord = true;
    } else if (word == "dribble") {
      rule.faults.dribble = true;
    } else if (word == "cutshort") {
      rule.faults.cutShort = true;
    } else if (word == "twice") {
      rule.faults.twice = true;
    } else if (word == "unknownseq") {
      // The answer to request 5 then carries sequence 1005.
      rule.sequenceOffset = 1000;
    } else if (word.rfind("fragment=", 0) == 0) {
      if (!ParseInt(word.substr(9), 1, static_cast<long long>(ZFK_MAX_CHUNK_BYTES), value)) {
        error = "fragment must be 1 to 4000";
        return false;
      }
      // Tried after the option words, none of which could pass as hex. Reply data is accepted
      // once, so a second hex word ends up as an unknown word.
      rule.fragment = static_cast<std::size_t>(value);
    } else if (!haveData && rule.action == GameServerRule::Action::kReply && ParseHex(word, rule.data)) {
      haveData = true;
    } else {
      error = "unknown word \"" + word + "\"";
      return false;
    }
  }
  return true;
}

// The codec is built from m_options because the parameter has been moved from by then, so
// m_options must stay declared before m_codec. Until a default rule is set, requests without a
// rule or handler get no answer.
CTestGameServer::CTestGameServer(Options options)
    : m_options(std::move(options)),
      m_codec(m_options.key, m_options.keyBits, m_options.cipherFlags, m_options.compressionFlags) {
  GameServerRule silent;
  silent.action = GameServerRule::Action::kNoReply;
  m_defaultRule = std::make_shared<const GameServerRule>(silent);
}

CTestGameServer::~CTestGameServer() { Stop(); }

bool CTestGameServer::Start() {
  if (m_thread.IsRunning()) return false;
  m_listener = CreateTcpSocket();
  if (m_listener == INVALID_SOCKET) return false;
  if (!BindSocket(m_listener, m_options.host.c_str(), m_options.port) || !ListenSocket(m_listener, 4)) {
    closesocket(m_listener);
    m_listener = INVALID_SOCKET;
    return false;
  }
  // Read back after binding, since a requested port of 0 lets the system choose one.
  m_port = GetSocketPort(m_listener);
  // Stop leaves the event set, and without this a restarted thread would end at its first poll.
  m_stop.Reset();
  return m_thread.Start([this] { Run(); });
}

// The thread must have ended before the sockets are closed, because it polls and reads them.
void CTestGameServer::Stop() {
  m_stop.Set();
  m_thread.Join();
  DropConnection();
  closesocket(m_listener);
  m_listener = INVALID_SOCKET;
}

// The rule is swapped as a whole behind a shared pointer, so a request being answered on the
// server thread finishes with the rule it already holds.
void CTestGameServer::SetRule(std::int32_t requestId, const GameServerRule& rule) {
  auto shared = std::make_shared<const GameServerRule>(rule);
  std::lock_guard lock(m_lock);
  m_rules[requestId] = std::move(shared);
}

void CTestGameServer::SetDefaultRule(const GameServerRule& rule) {
  auto shared = std::make_shared<const GameServerRule>(rule);
  std::lock_guard lock(m_lock);
  m_defaultRule = std::move(shared);
}

// An empty handler removes the entry, and the request falls back to its rule. A handler that is
// running outlives its replacement, as the server thread holds its own reference.
void CTestGameServer::SetHandler(std::int32_t requestId, GameRequestHandler handler) {
  std::shared_ptr<const GameRequestHandler> shared;
  if (handler) shared = std::make_shared<const GameRequestHandler>(std::move(handler));
  std::lock_guard lock(m_lock);
  if (shared) {
    m_handlers[requestId] = std::move(shared);
  } else {
    m_handlers.erase(requestId);
  }
}

void CTestGameServer::Run() {
  for (;;) {
    SOCKET conn;
    bool stalled;
    {
      std::lock_guard lock(m_lock);
      conn = m_conn;
      stalled = m_stalled;
    }
    pollfd p[3] = {{m_stop.Fd(), POLLIN, 0}, {m_listener, POLLIN, 0}, {conn, POLLIN, 0}};
    // A stalled client is left out of the poll: its unread bytes would wake the loop again and
    // again.
    const nfds_t n = (conn != INVALID_SOCKET && !stalled) ? 3 : 2;
    if (poll(p, n, -1) < 0) continue;
    if (p[0].revents) return;
    if (p[1].revents) Accept();
    // Accept may just have replaced the client that was polled. ReadConnection therefore fetches
    // m_conn afresh and reads without blocking, so a new client with nothing to read does no harm.
    if (n == 3 && p[2].revents) ReadConnection();
  }
}

void CTestGameServer::Accept() {
  const SOCKET s = AcceptSocket(m_listener, 0);
  if (s == INVALID_SOCKET) return;
  DropConnection();  // one client at a time: a new one replaces the old
  SetSocketNoDelay(s, TRUE);
  ZfkCodecParams params;
  params.key = m_options.key;
  params.keyBits = m_options.keyBits;
  params.cipherFlags = m_options.cipherFlags;
  params.compressionFlags = m_options.compressionFlags;
  // State from the previous client is cleared under one lock, so waiting threads see the new
  // connection whole. A stall ends here too, and both counters start again from 0.
  std::lock_guard lock(m_lock);
  m_conn = s;
  m_stalled = false;
  m_greeting.clear();
  m_greetingDone = false;
  m_peer = std::make_unique<ZfkPeer>(static_cast<IZfkMessageSink*>(this), params);
  m_peer->SetRequireChecksum(m_options.strictChecksum);
  m_serial.store(0);
  m_sequence.store(0);
  ++m_connections;
  m_cv.notify_all();
}

// Called on the server thread, or by Stop once that thread has ended; this lets ReadConnection use
// m_peer without the lock. The greeting and recorded requests are kept, so a test can still fetch
// them after the client has gone.
void CTestGameServer::DropConnection() {
  std::lock_guard lock(m_lock);
  if (m_conn != INVALID_SOCKET) closesocket(m_conn);
  m_conn = INVALID_SOCKET;
  m_peer.reset();
}

void CTestGameServer::ReadConnection() {
  // Large reads: the server's own system calls are not what the tests and benchmarks look at.
  std::vector<std::uint8_t>& buffer = m_readBlock;
  buffer.resize(64 * 1024);
  std::uint8_t* const block = buffer.data();
  const std::size_t blockSize = buffer.size();
  for (;;) {
    SOCKET conn;
    {
      std::lock_guard lock(m_lock);
      // Checked on each round, because a message handled in the last one may have started a stall.
      if (m_conn == INVALID_SOCKET || m_stalled) return;
      conn = m_conn;
    }
    const ssize_t got = recv(conn, block, blockSize, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      DropConnection();
      return;
    }
    // Nothing to read yet, or a signal came in; the next poll decides.
    if (got < 0) return;
    const std::uint8_t* data = block;
    std::size_t size = static_cast<std::size_t>(got);
    {
      std::lock_guard lock(m_lock);
      while (!m_greetingDone && size > 0) {
        // First the 4-byte length word is wanted, then as many bytes as it says, however the reads
        // split them. If 20 bytes arrive with a length of 10, the loop takes 4, then 10, and
        // leaves 6 for the peer. A length of 0 completes the greeting at once.
        const std::size_t need = m_greeting.size() < 4 ? 4 : 4 + GreetingLength(m_greeting);
        if (m_greeting.size() >= 4 && need - 4 > kMaxGreeting) break;
        const std::size_t take = std::min(need - m_greeting.size(), size);
        m_greeting.insert(m_greeting.end(), data, data + take);
        data += take;
        size -= take;
        if (m_greeting.size() >= 4 && m_greeting.size() == 4 + GreetingLength(m_greeting)) {
          m_greetingDone = true;
          m_cv.notify_all();
        }
      }
      // With a greeting over the limit there is no telling where packets begin, so the client's
      // bytes are thrown away while the connection stays open.
      if (!m_greetingDone && m_greeting.size() >= 4 && GreetingLength(m_greeting) > kMaxGreeting) size = 0;
    }
    // Fed outside m_lock, since this leads into OnPeerMessage, which takes that lock itself and
    // may run a handler that sends.
    if (size > 0 && m_peer && !m_peer->Feed(data, size)) {
      ZfkLogWrite("test game server: client packet refused (%s)", ZfkRecvErrorName(m_peer->LastError()));
      DropConnection();
      return;
    }
    if (static_cast<std::size_t>(got) < blockSize) return;  // all there was; poll tells of more
  }
}

// Runs on the server thread from within the peer's Feed, so it must not drop the connection: that
// would destroy the peer in the middle of its call. A handler takes precedence over any rule, a
// stall included.
void CTestGameServer::OnPeerMessage(ZfkSourcePtr source, ZfkMessagePtr message) {
  const bool replyWanted = source->replyWanted != 0;
  std::shared_ptr<const GameRequestHandler> handler;
  {
    std::lock_guard lock(m_lock);
    const auto h = m_handlers.find(message->code);
    if (h != m_handlers.end()) handler = h->second;
  }
  // The request is copied only for those who look at it.
  GameServerRequest request;
  if (m_options.recordRequests || handler) {
    request.sequence = source->sequence;
    request.replyWanted = replyWanted;
    request.code = message->code;
    for (int i = 0; i < 4; ++i) request.words[i] = message->words[i];
    if (message->length > 0) request.data.assign(message->data, message->data + message->length);
  }
  std::shared_ptr<const GameServerRule> rule;
  {
    std::lock_guard lock(m_lock);
    if (m_options.recordRequests) {
      if (m_requests.size() >= kMaxRecorded) m_requests.pop_front();
      m_requests.push_back(request);
    }
    const auto it = m_rules.find(message->code);
    rule = it != m_rules.end() ? it->second : m_defaultRule;
    if (!handler && rule->action == GameServerRule::Action::kStall) m_stalled = true;
  }
  // Waiters wake before the answer is made, so WaitRequest can return a request whose reply is not
  // yet sent.
  m_cv.notify_all();
  if (handler) {
    (*handler)(request);
    return;
  }
  switch (rule->action) {
    case GameServerRule::Action::kReply:
      // A request that wants no reply gets none, as from a real server.
      if (!replyWanted) break;
      SendMessage(ZFK_KIND_REPLY, source->sequence + rule->sequenceOffset, rule->code, rule->data,
                  rule->fragment, rule->faults);
      break;
    case GameServerRule::Action::kClose: {
      std::lock_guard lock(m_lock);
      // Only shut down here; the next read finds the end and drops the connection outside the
      // peer.
      if (m_conn != INVALID_SOCKET) ShutdownSocket(m_conn);
      break;
    }
    case GameServerRule::Action::kNoReply:
    case GameServerRule::Action::kStall:
      break;
  }
}

bool CTestGameServer::SendMessage(std::uint32_t kind, std::int32_t sequence, std::int32_t code,
                                  const std::vector<std::uint8_t>& data, std::size_t fragment,
                                  const GameServerFaults& faults) {
  // A fragment of 0 becomes 1, and one above the protocol's limit is cut to it.
  fragment = std::clamp<std::size_t>(fragment, 1, ZFK_MAX_CHUNK_BYTES);
  // Held to the end, because the three buffers are reused from call to call and packets of two
  // messages must not mix on the wire.
  std::lock_guard sendLock(m_sendLock);
  ZfkMessage message;
  message.code = code;
  message.length = static_cast<std::int32_t>(data.size());
  message.data = const_cast<std::uint8_t*>(data.data());
  if (!ZfkBuildPlainMessage(message, m_plain) || !m_codec.Encode(m_plain.data(), m_plain.size(), m_encoded)) {
    return false;
  }
  ZfkPacketHeader h;
  h.kind = kind;
  h.sequence = sequence;
  std::vector<std::uint8_t>& wire = m_wire;
  wire.clear();
  if (!ZfkBuildPacketsFromStream(m_encoded.data(), m_encoded.size(), h, m_serial, true, fragment, wire)) {
    return false;
  }
  // Byte 16 belongs to the first packet's CRC, and a XOR with a nonzero value is certain to change
  // it. If the length fault is also asked for, resealing writes a correct CRC over this.
  if (faults.badChecksum) wire[16] ^= 0x5A;
  if (faults.badLengthWord) {
    // The first packet's P no longer matches its L; its CRC is made again, so only the length
    // check can refuse it.
    platform::ByteReader packet(wire.data(), wire.size());
    // The leading word counts the bytes after itself, so the whole packet is 4 longer.
    const std::size_t size = std::size_t{packet.U32()} + 4;
    packet.Skip(ZFK_HEADER_BYTES);
    const std::uint32_t payload = packet.U32();
    // Offset 56 has to be the place just read, 4 + ZFK_HEADER_BYTES.
    platform::ByteWriter(wire.data() + 56, 4).U32(payload + 1);
    ResealChecksum(wire.data(), size);
  }

  if (faults.twice) {
    // Copied first, as inserting a vector's own range into itself is not allowed. The repeat has
    // identical bytes, serial numbers included.
    const std::vector<std::uint8_t> once = wire;
    wire.insert(wire.end(), once.begin(), once.end());
  }

  // Held while sending, so the server thread cannot close the socket under the loop.
  std::lock_guard lock(m_lock);
  if (m_conn == INVALID_SOCKET) return false;
  const std::size_t step = faults.dribble ? 1 : wire.size();
  // Cut short: the connection ends in the middle of the first packet's header.
  const std::size_t end = faults.cutShort ? std::min<std::size_t>(30, wire.size()) : wire.size();
  for (std::size_t at = 0; at < end;) {
    // The socket may take less than offered, so the position moves by what was really sent. If a
    // later send fails, the client has already been given part of the message.
    const int sent = SocketSend(m_conn, wire.data() + at, std::min(step, end - at));
    if (sent <= 0) return false;
    at += static_cast<std::size_t>(sent);
  }
  if (faults.cutShort) ShutdownSocket(m_conn);
  return true;
}

bool CTestGameServer::PushNotification(std::int32_t code, const std::vector<std::uint8_t>& data,
                                       std::size_t fragment, const GameServerFaults& faults) {
  // fetch_add returns the old value, so the first notification on a connection has sequence 1. The
  // number is used up even if sending fails.
  return SendMessage(ZFK_KIND_MESSAGE, m_sequence.fetch_add(1) + 1, code, data, fragment, faults);
}

bool CTestGameServer::SendReply(std::int32_t sequence, std::int32_t code,
                                const std::vector<std::uint8_t>& data, std::size_t fragment,
                                const GameServerFaults& faults) {
  return SendMessage(ZFK_KIND_REPLY, sequence, code, data, fragment, faults);
}

// Closing the handle here could let its number be reused while the server thread still polls it.
void CTestGameServer::CloseConnection() {
  std::lock_guard lock(m_lock);
  // The server thread sees the end and closes the handle itself.
  if (m_conn != INVALID_SOCKET) ShutdownSocket(m_conn);
}

// The bytes include the length word. They are not used up: further calls return the same greeting
// until another client connects.
bool CTestGameServer::WaitGreeting(std::vector<std::uint8_t>& greeting, DWORD timeoutMs) {
  std::unique_lock lock(m_lock);
  if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_greetingDone; }))
    return false;
  greeting = m_greeting;
  return true;
}

// Hands out the oldest request and removes it. Requests are queued only with recordRequests on;
// otherwise this waits out its time and returns false.
bool CTestGameServer::WaitRequest(GameServerRequest& request, DWORD timeoutMs) {
  std::unique_lock lock(m_lock);
  if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_requests.empty(); })) {
    return false;
  }
  request = std::move(m_requests.front());
  m_requests.pop_front();
  return true;
}

// Counts the clients accepted so far, including those that have left.
int CTestGameServer::ConnectionCount() const {
  std::lock_guard lock(m_lock);
  return m_connections;
}
