// Request/reply round trips over loopback through CZfkSocket and the test game server (request
// and reply each carry the payload), beside a TCP ping-pong of the same payload between two
// threads of this process whose client waits for the answer as a request does (a short watch,
// then a blocking receive). Every message of the protocol is enciphered and checksummed, so the
// reference does that work too: each side enciphers what it sends and appends a CRC-32, and
// checks and deciphers what it receives, with the same cipher and CRC code. The ratio of
// BM_RoundTrip to BM_RoundTripReference is the figure: what our framing, threads and system calls
// cost beside the bare stream. BM_RoundTripBareTcp (no cipher, no CRC) and BM_RoundTripWork (the
// protocol work without sockets) show the two halves of the reference's time.
#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "net/base/zfk_crc32.h"
#include "net/zfk/zfk_codec.h"
#include "net/zfk/zfk_socket.h"
#include "tools/game_server.h"

namespace {

std::uint8_t g_key[128] = {7, 1, 2, 3};

void BM_RoundTrip(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  CTestGameServer::Options options;
  options.key = g_key;
  options.recordRequests = false;
  CTestGameServer server(options);
  GameServerRule rule;
  rule.code = 10;
  rule.data.assign(size, 0x5A);
  server.SetRule(1, rule);
  if (!server.Start()) return state.SkipWithError("no server");
  CZfkSocket socket(g_key, 128, 0x100, 0, TRUE, 4000);
  if (!socket.StartNew("127.0.0.1", server.Port(), 5, nullptr, nullptr, FALSE, ZFK_GREETING,
                       ZFK_GREETING_LENGTH, 0)) {
    return state.SkipWithError("no connection");
  }
  std::vector<std::uint8_t> payload(size, 0xA5);
  ZfkSource source;
  source.replyWanted = 1;
  ZfkMessage message;
  message.code = 1;
  message.length = static_cast<std::int32_t>(size);
  message.data = payload.data();
  for (auto _ : state) {
    ZfkMessage reply;
    BOOL timedOut = FALSE;
    if (!socket.SendRequest(source, message, &reply, &timedOut, 5000)) return state.SkipWithError("no reply");
    ZfkFreeMessageData(&reply);
  }
  state.counters["receive_events"] = benchmark::Counter(static_cast<double>(socket.ReceiveEvents()) /
                                                        static_cast<double>(state.iterations()));
  socket.Close();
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
  std::vector<std::uint8_t> payload(size, 0xA5), plain, encoded, wire;
  std::atomic<std::uint32_t> serverSerial{0};
  const auto pack = [&](std::uint32_t kind, std::int32_t sequence, bool replyWanted) {
    ZfkMessage m;
    m.code = 1;
    m.length = static_cast<std::int32_t>(size);
    m.data = payload.data();
    ZfkBuildPlainMessage(m, plain);
    codec.Encode(plain.data(), plain.size(), encoded);
    ZfkPacketHeader h;
    h.kind = kind;
    h.sequence = sequence;
    h.replyWanted = replyWanted ? 1 : 0;
    wire.clear();
    return ZfkBuildPacketsFromStream(encoded.data(), encoded.size(), h, serverSerial, true, 4000, wire);
  };
  for (auto _ : state) {
    const std::int32_t sequence = client.NextSequence();
    client.ExpectReply(sequence);
    wire.clear();
    ZfkMessage request;
    request.code = 1;
    request.length = static_cast<std::int32_t>(size);
    request.data = payload.data();
    ZfkBuildPlainMessage(request, plain);
    codec.Encode(plain.data(), plain.size(), encoded);
    client.BuildStreamPackets(encoded.data(), encoded.size(), sequence, true, true, wire);
    if (!server.Feed(wire.data(), wire.size()) || atServer.sequence != sequence)
      return state.SkipWithError("server");
    pack(ZFK_KIND_REPLY, sequence, false);
    ZfkMessage reply;
    if (!client.Feed(wire.data(), wire.size()) || !client.WaitReply(sequence, 0, &reply)) {
      return state.SkipWithError("client");
    }
    ZfkFreeMessageData(&reply);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

bool SendFull(SOCKET s, const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    const int sent = SocketSend(s, data, n);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool RecvFull(SOCKET s, std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    const int got = SocketRecv(s, data, n);
    if (got <= 0) return false;
    data += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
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

// The ping-pong; sealed: each side seals what it sends and opens what it receives.
void PingPong(benchmark::State& state, bool sealed) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> payload(size, 0xA5);
  Sealer clientSide;
  // Sealed messages of one payload size are all of one size.
  const std::size_t wireSize = sealed ? clientSide.Seal(payload.data(), size).size() : size;
  SOCKET listener = CreateTcpSocket();
  BindSocket(listener, "127.0.0.1", 0);
  ListenSocket(listener, 1);
  SOCKET client = CreateTcpSocket();
  sockaddr_in address{};
  ResolveAddressIPv4("127.0.0.1", GetSocketPort(listener), &address);
  if (!ConnectWithTimeout(client, address, 5000)) return state.SkipWithError("no connection");
  SetSocketNonBlocking(client, FALSE);
  SetSocketNoDelay(client, TRUE);
  SOCKET peer = AcceptSocket(listener, 5000);
  SetSocketNoDelay(peer, TRUE);
  std::thread echo([peer, wireSize, sealed] {
    Sealer serverSide;
    std::vector<std::uint8_t> buffer(wireSize);
    while (RecvFull(peer, buffer.data(), wireSize)) {
      if (sealed) {
        std::size_t offset = 0, length = 0;
        if (!serverSide.Open(buffer, offset, length)) break;
        const std::vector<std::uint8_t>& reply = serverSide.Seal(buffer.data() + offset, length);
        if (!SendFull(peer, reply.data(), reply.size())) break;
        buffer.resize(wireSize);
      } else if (!SendFull(peer, buffer.data(), wireSize)) {
        break;
      }
    }
  });
  std::vector<std::uint8_t> back(wireSize);
  for (auto _ : state) {
    const std::uint8_t* out = payload.data();
    if (sealed) out = clientSide.Seal(payload.data(), size).data();
    if (!SendFull(client, out, wireSize) || !RecvWatched(client, back.data(), wireSize)) {
      state.SkipWithError("echo failed");
      break;
    }
    std::size_t offset = 0, length = 0;
    if (sealed && (!clientSide.Open(back, offset, length) || length != size)) {
      state.SkipWithError("reply refused");
      break;
    }
    back.resize(wireSize);
  }
  ShutdownSocket(client);
  echo.join();
  closesocket(client);
  closesocket(peer);
  closesocket(listener);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_RoundTripReference(benchmark::State& state) { PingPong(state, true); }
void BM_RoundTripBareTcp(benchmark::State& state) { PingPong(state, false); }

}  // namespace

BENCHMARK(BM_RoundTrip)->Arg(64)->Arg(16384)->UseRealTime();
BENCHMARK(BM_RoundTripWork)->Arg(64)->Arg(16384);
BENCHMARK(BM_RoundTripReference)->Arg(64)->Arg(16384)->UseRealTime();
BENCHMARK(BM_RoundTripBareTcp)->Arg(64)->Arg(16384)->UseRealTime();
