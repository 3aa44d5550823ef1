// Request/reply round trips over loopback through CZfkSocket (request and reply each carry the
// payload), beside a TCP ping-pong of the same payload whose client waits for the answer as a
// request does (a short watch, then a blocking receive). Every message of the protocol is
// enciphered and checksummed, so the reference does that work too: each side enciphers what it
// sends and appends a CRC-32, and checks and deciphers what it receives, with the same cipher and
// CRC code. Both rows talk to the same server loop (one blocking read and one send per message),
// which answers each in its own format, so the ratio of BM_RoundTrip to BM_RoundTripReference is
// what our framing, threads and system calls cost the client beside the bare stream.
// BM_RoundTripBareTcp (no cipher, no CRC) and BM_RoundTripWork (the protocol work without
// sockets) show the two halves of the reference's time. On a loaded machine the two rows, run one
// after the other, see different loads; BM_RoundTripAlternating runs both in turns and gives the
// ratio of one run.
#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "net/base/zfk_crc32.h"
#include "net/zfk/zfk_codec.h"
#include "net/zfk/zfk_socket.h"
#include "platform/base/byte_reader.h"

namespace {

std::uint8_t g_key[128] = {7, 1, 2, 3};

bool SendFull(SOCKET s, const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    const int sent = SocketSend(s, data, n);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

// The server side of every row: one thread that accepts one connection, then blocks in a read of
// up to 64 KiB, hands the bytes to its answer and sends what the answer wrote. It ends when the
// client closes its side.
class EchoPeer {
 public:
  // Takes received bytes; appends to `out` what goes back. False ends the connection.
  using Answer = std::function<bool(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out)>;

  explicit EchoPeer(Answer answer) : m_answer(std::move(answer)) {}
  // An answer object that cannot be copied, kept alive by the peer.
  template <class T>
  static Answer Shared(std::shared_ptr<T> answer) {
    return [answer](const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) {
      return (*answer)(data, n, out);
    };
  }
  ~EchoPeer() {
    const SOCKET conn = m_conn.load();
    if (conn != INVALID_SOCKET) ShutdownSocket(conn);
    if (m_thread.joinable()) m_thread.join();
    closesocket(m_conn.load());
    closesocket(m_listener);
  }

  bool Start() {
    m_listener = CreateTcpSocket();
    if (!BindSocket(m_listener, "127.0.0.1", 0) || !ListenSocket(m_listener, 1)) return false;
    m_thread = std::thread([this] { Run(); });
    return true;
  }
  int Port() const { return GetSocketPort(m_listener); }

 private:
  void Run() {
    const SOCKET conn = AcceptSocket(m_listener, 5000);
    if (conn == INVALID_SOCKET) return;
    SetSocketNoDelay(conn, TRUE);
    m_conn.store(conn);
    std::vector<std::uint8_t> block(64 * 1024), out;
    for (;;) {
      const int got = SocketRecv(conn, block.data(), block.size());
      if (got <= 0) break;
      out.clear();
      if (!m_answer(block.data(), static_cast<std::size_t>(got), out)) break;
      if (!out.empty() && !SendFull(conn, out.data(), out.size())) break;
    }
    ShutdownSocket(conn);
  }

  Answer m_answer;
  SOCKET m_listener = INVALID_SOCKET;
  std::atomic<SOCKET> m_conn{INVALID_SOCKET};
  std::thread m_thread;
};

// The server's answer to our connection: it passes over the greeting, takes the requests as a
// strict peer (every packet checked) and answers each with a reply of code 10 and `size` bytes,
// built by the library's own sending road (enciphered straight into its packets), so it does the
// protocol's work and no copying besides, as the reference's server does.
class ProtocolAnswer : private IZfkMessageSink {
 public:
  explicit ProtocolAnswer(std::size_t size)
      : m_peer(this, Params()), m_codec(g_key, 128, 0x100, 0), m_data(size, 0x5A) {
    m_peer.SetRequireChecksum(true);
  }

  bool operator()(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) {
    while (n > 0 && (m_greeting.size() < 4 || m_greeting.size() < 4 + GreetingLength())) {
      const std::size_t need = m_greeting.size() < 4 ? 4 : 4 + GreetingLength();
      const std::size_t take = std::min(need - m_greeting.size(), n);
      m_greeting.insert(m_greeting.end(), data, data + take);
      data += take;
      n -= take;
    }
    m_out = &out;
    return n == 0 || m_peer.Feed(data, n);
  }

 private:
  static ZfkCodecParams Params() {
    ZfkCodecParams params;
    params.key = g_key;
    params.keyBits = 128;
    params.cipherFlags = 0x100;
    return params;
  }
  std::size_t GreetingLength() const { return platform::ByteReader(m_greeting.data(), 4).U32(); }

  void OnPeerMessage(ZfkSourcePtr source, ZfkMessagePtr message) override {
    ZfkFreeMessageData(message.get());
    if (!source->replyWanted) return;
    ZfkMessage reply;
    reply.code = 10;
    reply.length = static_cast<std::int32_t>(m_data.size());
    reply.data = m_data.data();
    // The reply is enciphered straight into its packets, as the client's requests are.
    ZfkPacketHeader h;
    h.kind = ZFK_KIND_REPLY;
    h.sequence = source->sequence;
    const std::size_t start = m_out->size();
    const std::size_t size = ZfkEncodeIntoPackets(reply, m_codec, ZFK_GAME_LARGEST_PAYLOAD, *m_out);
    ZfkSealPackets(m_out->data() + start, size, h, m_serial, true, ZFK_GAME_LARGEST_PAYLOAD);
  }

  ZfkPeer m_peer;
  CZfkPacketCodec m_codec;
  std::vector<std::uint8_t> m_data, m_greeting;
  std::atomic<std::uint32_t> m_serial{0};
  std::vector<std::uint8_t>* m_out = nullptr;
};

// Our side of BM_RoundTrip: a CZfkSocket connected to the protocol server, sending requests of
// `size` bytes that wait for their replies.
class ProtocolClient {
 public:
  explicit ProtocolClient(std::size_t size)
      : m_server(EchoPeer::Shared(std::make_shared<ProtocolAnswer>(size))),
        m_socket(g_key, 128, 0x100, 0, TRUE, 4000),
        m_payload(size, 0xA5) {
    m_source.replyWanted = 1;
    m_message.code = 1;
    m_message.length = static_cast<std::int32_t>(size);
    m_message.data = m_payload.data();
  }
  ~ProtocolClient() { m_socket.Close(); }
  // Null, or what went wrong.
  const char* Start() {
    if (!m_server.Start()) return "no server";
    if (!m_socket.StartNew("127.0.0.1", m_server.Port(), 5, nullptr, nullptr, FALSE, ZFK_GREETING,
                           ZFK_GREETING_LENGTH, 0)) {
      return "no connection";
    }
    return nullptr;
  }
  const char* RoundTrip() {
    ZfkMessage reply;
    BOOL timedOut = FALSE;
    if (!m_socket.SendRequest(m_source, m_message, &reply, &timedOut, 5000)) return "no reply";
    const bool whole = reply.length == m_message.length;
    ZfkFreeMessageData(&reply);
    return whole ? nullptr : "short reply";
  }
  const CZfkSocket& Socket() const { return m_socket; }

 private:
  EchoPeer m_server;
  CZfkSocket m_socket;
  std::vector<std::uint8_t> m_payload;
  ZfkSource m_source;
  ZfkMessage m_message;
};

void BM_RoundTrip(benchmark::State& state) {
  ProtocolClient client(static_cast<std::size_t>(state.range(0)));
  if (const char* error = client.Start()) return state.SkipWithError(error);
  for (auto _ : state) {
    if (const char* error = client.RoundTrip()) return state.SkipWithError(error);
  }
  state.counters["receive_events"] = benchmark::Counter(static_cast<double>(client.Socket().ReceiveEvents()) /
                                                        static_cast<double>(state.iterations()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The protocol work of one round trip without sockets: the request encoded and split into
// packets, checked and decoded by the server's peer, the reply encoded and decoded by ours. Not a
// comparison: it shows how much of BM_RoundTrip no transport can save.
class Collect : public IZfkMessageSink {
 public:
  void OnPeerMessage(ZfkSourcePtr source, ZfkMessagePtr message) override {
    sequence = source->sequence;
    ZfkFreeMessageData(message.get());
  }
  std::int32_t sequence = 0;
};

void BM_RoundTripWork(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  ZfkCodecParams params;
  params.key = g_key;
  params.keyBits = 128;
  params.cipherFlags = 0x100;
  params.checksum = true;
  params.largestPayload = 4000;
  Collect atServer;
  ZfkPeer client(nullptr, params), server(&atServer, params);
  CZfkPacketCodec codec(g_key, 128, 0x100, 0);
  std::vector<std::uint8_t> payload(size, 0xA5), wire;
  std::atomic<std::uint32_t> serverSerial{0};
  ZfkMessage m;
  m.code = 1;
  m.length = static_cast<std::int32_t>(size);
  m.data = payload.data();
  // Both sides encipher their message straight into its packets, as the socket does.
  for (auto _ : state) {
    const std::int32_t sequence = client.NextSequence();
    client.ExpectReply(sequence);
    wire.clear();
    const std::size_t requestBytes = ZfkEncodeIntoPackets(m, codec, 4000, wire);
    client.SealPackets(wire.data(), requestBytes, 4000, sequence, true, true);
    if (!server.Feed(wire.data(), wire.size()) || atServer.sequence != sequence)
      return state.SkipWithError("server");
    wire.clear();
    ZfkPacketHeader h;
    h.kind = ZFK_KIND_REPLY;
    h.sequence = sequence;
    const std::size_t replyBytes = ZfkEncodeIntoPackets(m, codec, 4000, wire);
    ZfkSealPackets(wire.data(), replyBytes, h, serverSerial, true, 4000);
    ZfkMessage reply;
    if (!client.Feed(wire.data(), wire.size()) || !client.WaitReply(sequence, 0, &reply)) {
      return state.SkipWithError("client");
    }
    ZfkFreeMessageData(&reply);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Receives n bytes the way a request waits for its reply: it watches for them with non-blocking
// receives for 200 microseconds, then blocks, so the reference pays for the same wake-ups.
bool RecvWatched(SOCKET s, std::uint8_t* data, std::size_t n) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
  while (n > 0) {
    const bool watching = std::chrono::steady_clock::now() < until;
    const ssize_t got = ::recv(s, data, n, watching ? MSG_DONTWAIT : 0);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR || (watching && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
      return false;
    }
    data += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// A message of the reference as it crosses the stream: the enciphered payload, then the CRC-32
// of those bytes (4 bytes, little-endian).
class Sealer {
 public:
  Sealer() : m_codec(g_key, 128, 0x100, 0) {}
  const std::vector<std::uint8_t>& Seal(const std::uint8_t* plain, std::size_t n) {
    m_codec.Encode(plain, n, m_wire);
    const std::uint32_t crc = m_crc.Compute(m_wire.data(), m_wire.size());
    for (int i = 0; i < 4; ++i) m_wire.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return m_wire;
  }
  // Checks and deciphers wire in place: the plain bytes are wire[offset, offset + length).
  bool Open(std::vector<std::uint8_t>& wire, std::size_t& offset, std::size_t& length) {
    if (wire.size() < 4) return false;
    const std::size_t body = wire.size() - 4;
    std::uint32_t crc = 0;
    for (int i = 0; i < 4; ++i) crc |= std::uint32_t{wire[body + i]} << (8 * i);
    if (m_crc.Compute(wire.data(), body) != crc) return false;
    wire.resize(body);
    return m_codec.Decode(wire, offset, length) != 0;
  }

 private:
  CZfkPacketCodec m_codec;
  CZfkCrc32 m_crc;
  std::vector<std::uint8_t> m_wire;
};

// The server's answer in the ping-pong: it gathers one message of wireSize bytes and sends it
// back, sealed again when the messages are sealed.
class EchoAnswer {
 public:
  EchoAnswer(std::size_t wireSize, bool sealed) : m_wireSize(wireSize), m_sealed(sealed) {}
  bool operator()(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) {
    m_message.insert(m_message.end(), data, data + n);
    if (m_message.size() < m_wireSize) return true;
    if (m_message.size() > m_wireSize) return false;  // one message at a time
    if (m_sealed) {
      std::size_t offset = 0, length = 0;
      if (!m_sealer.Open(m_message, offset, length)) return false;
      out = m_sealer.Seal(m_message.data() + offset, length);
    } else {
      out = m_message;
    }
    m_message.clear();
    return true;
  }

 private:
  std::size_t m_wireSize;
  bool m_sealed;
  Sealer m_sealer;
  std::vector<std::uint8_t> m_message;
};

// The client of the ping-pong; sealed: each side seals what it sends and opens what it receives.
class PingPongClient {
 public:
  PingPongClient(std::size_t size, bool sealed)
      : m_size(size),
        m_sealed(sealed),
        m_payload(size, 0xA5),
        // Sealed messages of one payload size are all of one size.
        m_wireSize(sealed ? m_sealer.Seal(m_payload.data(), size).size() : size),
        m_server(EchoPeer::Shared(std::make_shared<EchoAnswer>(m_wireSize, sealed))),
        m_back(m_wireSize) {}
  ~PingPongClient() { closesocket(m_client); }
  const char* Start() {
    if (!m_server.Start()) return "no server";
    m_client = CreateTcpSocket();
    sockaddr_in address{};
    ResolveAddressIPv4("127.0.0.1", m_server.Port(), &address);
    if (!ConnectWithTimeout(m_client, address, 5000)) return "no connection";
    SetSocketNonBlocking(m_client, FALSE);
    SetSocketNoDelay(m_client, TRUE);
    return nullptr;
  }
  const char* RoundTrip() {
    const std::uint8_t* out = m_sealed ? m_sealer.Seal(m_payload.data(), m_size).data() : m_payload.data();
    if (!SendFull(m_client, out, m_wireSize) || !RecvWatched(m_client, m_back.data(), m_wireSize)) {
      return "echo failed";
    }
    std::size_t offset = 0, length = 0;
    if (m_sealed && (!m_sealer.Open(m_back, offset, length) || length != m_size)) return "reply refused";
    m_back.resize(m_wireSize);
    return nullptr;
  }

 private:
  std::size_t m_size;
  bool m_sealed;
  std::vector<std::uint8_t> m_payload;
  Sealer m_sealer;
  std::size_t m_wireSize;
  EchoPeer m_server;
  std::vector<std::uint8_t> m_back;
  SOCKET m_client = INVALID_SOCKET;
};

void PingPong(benchmark::State& state, bool sealed) {
  PingPongClient client(static_cast<std::size_t>(state.range(0)), sealed);
  if (const char* error = client.Start()) return state.SkipWithError(error);
  for (auto _ : state) {
    if (const char* error = client.RoundTrip()) return state.SkipWithError(error);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_RoundTripReference(benchmark::State& state) { PingPong(state, true); }
void BM_RoundTripBareTcp(benchmark::State& state) { PingPong(state, false); }

// BM_RoundTrip and BM_RoundTripReference in one run, over two connections open side by side, in
// alternating batches of 20 round trips, so that a change of load on a busy machine falls on both
// alike: the counters give each one's median time of a round trip (microseconds) and the median
// of the batches' ratios (reference time / ours), the figure the two rows give on a quiet machine.
void BM_RoundTripAlternating(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  ProtocolClient ours(size);
  PingPongClient reference(size, true);
  if (const char* error = ours.Start()) return state.SkipWithError(error);
  if (const char* error = reference.Start()) return state.SkipWithError(error);
  constexpr int kBatch = 20;
  std::vector<double> oursUs, referenceUs, ratios;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) {
      if (const char* error = ours.RoundTrip()) return state.SkipWithError(error);
    }
    const auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) {
      if (const char* error = reference.RoundTrip()) return state.SkipWithError(error);
    }
    const auto t2 = std::chrono::steady_clock::now();
    oursUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / kBatch);
    referenceUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count() / kBatch);
    ratios.push_back(referenceUs.back() / oursUs.back());
  }
  const auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["ours_us"] = median(oursUs);
  state.counters["reference_us"] = median(referenceUs);
  state.counters["ratio"] = median(ratios);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kBatch);
}

}  // namespace

BENCHMARK(BM_RoundTrip)->Arg(64)->Arg(16384)->UseRealTime();
BENCHMARK(BM_RoundTripWork)->Arg(64)->Arg(16384);
BENCHMARK(BM_RoundTripReference)->Arg(64)->Arg(16384)->UseRealTime();
BENCHMARK(BM_RoundTripBareTcp)->Arg(64)->Arg(16384)->UseRealTime();
BENCHMARK(BM_RoundTripAlternating)->Arg(64)->Arg(16384)->Iterations(1000)->UseRealTime();
