#include "net/zfk/zfk_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/net/zfk/zfk_test_util.h"
#include "tests/support/log_capture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Delivery {
  std::int32_t sequence, replyWanted, connectionId, code;
  Bytes data;
  bool operator==(const Delivery&) const = default;
};

class Collect : public IZfkMessageSink {
 public:
  void OnPeerMessage(ZfkSourcePtr source, ZfkMessagePtr message) override {
    got.push_back({source->sequence, source->replyWanted, source->connectionId, message->code,
                   Bytes(message->data, message->data + message->length)});
  }
  std::vector<Delivery> got;
};

// A peer with its sink, fed by the test.
struct Receiver {
  explicit Receiver(const ZfkCodecParams& p = zfktest::GameParams()) : peer(&sink, p) {
    peer.SetIdentity(17, 3);
  }
  Collect sink;
  ZfkPeer peer;
};

// A packet from raw fields: [L][header][P][payload], optionally with a right CRC.
Bytes RawPacket(std::uint32_t L, ZfkPacketHeader h, std::uint32_t P, const Bytes& payload) {
  Bytes b(4 + L, 0);
  zfktest::PutU32(b.data(), L);
  std::uint8_t head[52];
  h.Write(head);
  std::memcpy(b.data() + 4, head, std::min<std::size_t>(52, L));
  if (L >= 56) {
    zfktest::PutU32(b.data() + 56, P);
    std::memcpy(b.data() + 60, payload.data(), std::min<std::size_t>(payload.size(), L - 56));
  }
  return b;
}

ZfkPacketHeader Head(std::uint32_t kind, std::int32_t sequence, std::int32_t fragment, bool last) {
  ZfkPacketHeader h;
  h.kind = kind;
  h.sequence = sequence;
  h.fragment = fragment;
  h.last = last ? 1 : 0;
  return h;
}

TEST(ZfkPeerSend, FragmentationTable) {
  struct Case {
    std::size_t encoded;
    std::vector<std::uint32_t> payloads;
  } cases[] = {{4000, {4000}}, {4001, {4000, 1}}, {8000, {4000, 4000}}, {1, {1}}};
  for (const Case& c : cases) {
    ZfkPeer peer(nullptr, zfktest::GameParams());
    const Bytes encoded = zfktest::Pattern(c.encoded);
    CByteBuffer source, chunks;
    source.Append(encoded.data(), encoded.size());
    ZfkSplitChunks(source, chunks, 4000);
    const std::int32_t sequence = peer.NextSequence();
    Bytes wire;
    ASSERT_EQ(peer.BuildPackets(chunks, sequence, true, true, wire), 1);
    std::size_t at = 0;
    for (std::size_t i = 0; i < c.payloads.size(); ++i) {
      ASSERT_LE(at + 60, wire.size());
      const ZfkPacketHeader h = ZfkPacketHeader::Read(wire.data() + at + 4);
      EXPECT_EQ(zfktest::GetU32(wire.data() + at), 56 + c.payloads[i]);
      EXPECT_EQ(zfktest::GetU32(wire.data() + at + 56), c.payloads[i]);
      EXPECT_EQ(h.kind, ZFK_KIND_MESSAGE);
      EXPECT_EQ(h.serial, i + 1);
      EXPECT_EQ(h.sequence, 1);
      EXPECT_EQ(h.fragment, static_cast<std::int32_t>(i + 1));
      EXPECT_EQ(h.last, i + 1 == c.payloads.size() ? 1u : 0u) << c.encoded << " packet " << i;
      EXPECT_EQ(h.replyWanted, 1u);
      EXPECT_EQ(h.checksumFlag, 1u);
      EXPECT_TRUE(ZfkPacketChecksumOk(wire.data() + at, 60 + c.payloads[i]));
      at += 60 + c.payloads[i];
    }
    EXPECT_EQ(at, wire.size());
  }
}

// L decides as soon as its 4 bytes are in, however the input cuts them, before anything else of
// the packet is buffered.
TEST(ZfkPeerReceive, LengthRuleTable) {
  struct Case {
    std::int32_t L;
    bool accepted;
  } cases[] = {{24, true},    {25, false},         {56, false}, {57, true}, {4056, true},
               {4057, false}, {0x7FFFFFFF, false}, {-1, false}, {0, false}};
  for (const Case& c : cases) {
    // An accepted length comes with the rest of its packet (a message fragment that is not the
    // last), a refused one with bytes that must not be buffered.
    const std::uint32_t P = c.L > 24 ? static_cast<std::uint32_t>(c.L - 56) : 0;
    Bytes packet =
        c.accepted ? RawPacket(static_cast<std::uint32_t>(c.L), Head(ZFK_KIND_MESSAGE, 1, 1, false), P, Bytes(P))
                   : Bytes(12, 0x11);
    zfktest::PutU32(packet.data(), static_cast<std::uint32_t>(c.L));
    // The packet fed in two parts, the first ending inside or just after its length word, or whole.
    for (const std::size_t first : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, packet.size()}) {
      SCOPED_TRACE(testing::Message() << "L " << c.L << ", first part " << first);
      Receiver r;
      bool accepted = r.peer.Feed(packet.data(), first);
      EXPECT_EQ(accepted, first < 4 || c.accepted);
      if (accepted && first < packet.size()) accepted = r.peer.Feed(packet.data() + first, packet.size() - first);
      EXPECT_EQ(accepted, c.accepted);
      if (!c.accepted) {
        EXPECT_EQ(r.peer.LastError(), ZfkRecvError::kBadLength);
        EXPECT_EQ(r.peer.BufferedBytes(), 0u);
        continue;
      }
      EXPECT_FALSE(r.peer.IsBroken());
      EXPECT_EQ(r.peer.MessageBytes(), P);
    }
  }
}

// Packets that break the stream: refused once, every later byte dropped.
TEST(ZfkPeerReceive, RefusedPacketsBreakTheInputOnce) {
  const auto params = zfktest::GameParams();
  struct Case {
    const char* what;
    ZfkRecvError error;
    Bytes packet;
  };
  std::atomic<std::uint32_t> serial{0};
  Bytes good = zfktest::WireOf(ZFK_KIND_MESSAGE, 1, 100, zfktest::Pattern(30), params, serial);
  Bytes badCrc = good;
  badCrc.back() ^= 1;
  Bytes badP = RawPacket(60, Head(ZFK_KIND_MESSAGE, 1, 1, true), 3, Bytes(4));
  std::vector<Case> cases = {
      {"bad CRC", ZfkRecvError::kBadChecksum, badCrc},
      {"P not L - 56", ZfkRecvError::kBadPayloadLength, badP},
      {"kind 3", ZfkRecvError::kBadKind, RawPacket(57, Head(3, 1, 1, true), 1, Bytes(1))},
      {"kind 0", ZfkRecvError::kBadKind, RawPacket(57, Head(0, 1, 1, true), 1, Bytes(1))},
      {"kind 3, short body", ZfkRecvError::kBadKind, RawPacket(24, Head(3, 1, 1, true), 0, {})},
      {"sequence 0", ZfkRecvError::kBadSequence, RawPacket(57, Head(1, 0, 1, true), 1, Bytes(1))},
      {"negative sequence", ZfkRecvError::kBadSequence, RawPacket(57, Head(1, -4, 1, true), 1, Bytes(1))},
      {"fragment 0", ZfkRecvError::kBadFragment, RawPacket(57, Head(1, 1, 0, true), 1, Bytes(1))},
      {"reply with no request waiting", ZfkRecvError::kUnexpectedReply,
       zfktest::WireOf(ZFK_KIND_REPLY, 1, 10, {}, params, serial)},
  };
  for (const Case& c : cases) {
    Receiver r;
    Bytes stream = c.packet;
    const Bytes after = zfktest::WireOf(ZFK_KIND_MESSAGE, 2, 101, {}, params, serial);
    stream.insert(stream.end(), after.begin(), after.end());
    EXPECT_FALSE(r.peer.Feed(stream.data(), stream.size())) << c.what;
    EXPECT_EQ(r.peer.LastError(), c.error) << c.what << ": " << ZfkRecvErrorName(r.peer.LastError());
    EXPECT_TRUE(r.peer.Feed(after.data(), after.size())) << c.what << ": only one refusal";
    EXPECT_TRUE(r.sink.got.empty()) << c.what << ": nothing delivered after the refusal";
  }
  // A packet without a checksum passes without the test.
  Receiver r;
  Bytes plainPacket = RawPacket(57, Head(ZFK_KIND_MESSAGE, 1, 1, false), 1, Bytes{7});
  EXPECT_TRUE(r.peer.Feed(plainPacket.data(), plainPacket.size()));
}

// A strict peer takes only packets with a checksum: flag 0 is refused whatever the checksum word
// holds.
TEST(ZfkPeerReceive, AStrictPeerRefusesPacketsWithoutAChecksum) {
  const Bytes payload = {7};
  Bytes packet;
  ZfkBuildPacket(Head(ZFK_KIND_MESSAGE, 1, 1, false), payload.data(), payload.size(), true, packet);
  const std::uint32_t crc = zfktest::GetU32(packet.data() + 16);
  struct Case {
    const char* what;
    std::uint32_t flag, crc;
    bool accepted;
  } cases[] = {
      {"a right checksum", 1, crc, true},
      {"no checksum", 0, 0, false},
      {"no checksum, a checksum word", 0, crc, false},
  };
  for (const Case& c : cases) {
    Receiver r;
    r.peer.SetRequireChecksum(true);
    Bytes p = packet;
    zfktest::PutU32(p.data() + 12, c.flag);
    zfktest::PutU32(p.data() + 16, c.crc);
    EXPECT_EQ(r.peer.Feed(p.data(), p.size()), c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(r.peer.LastError(), ZfkRecvError::kBadChecksum) << c.what;
    }
  }
}

TEST(ZfkPeerReceive, NotificationDeliveredWithItsSource) {
  const auto params = zfktest::GameParams();
  std::atomic<std::uint32_t> serial{0};
  const Bytes data = zfktest::Pattern(9000);
  const Bytes wire = zfktest::WireOf(ZFK_KIND_MESSAGE, 5, 221000, data, params, serial, true);
  Receiver r;
  ASSERT_TRUE(r.peer.Feed(wire.data(), wire.size()));
  ASSERT_EQ(r.sink.got.size(), 1u);
  EXPECT_EQ(r.sink.got[0], (Delivery{5, 1, 3, 221000, data}));
}

// The packets of one message's wire bytes, one by one.
std::vector<Bytes> PacketsOf(const Bytes& wire) {
  std::vector<Bytes> packets;
  for (std::size_t at = 0; at < wire.size();) {
    const std::size_t n = zfktest::GetU32(wire.data() + at) + 4;
    packets.emplace_back(wire.begin() + static_cast<std::ptrdiff_t>(at),
                         wire.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  return packets;
}

// A fragment that does not follow the message under way drops that message (nothing of it is
// held any more); the connection goes on and the next message arrives.
TEST(ZfkPeerReceive, OutOfOrderFragmentsDropOnlyThatMessage) {
  const auto params = zfktest::GameParams(64);
  std::atomic<std::uint32_t> serial{0};
  const std::vector<Bytes> first =
      PacketsOf(zfktest::WireOf(ZFK_KIND_MESSAGE, 1, 7, zfktest::Pattern(200), params, serial));
  const std::vector<Bytes> other =
      PacketsOf(zfktest::WireOf(ZFK_KIND_MESSAGE, 2, 9, zfktest::Pattern(200, 3), params, serial));
  ASSERT_GE(first.size(), 4u);
  const Bytes second = zfktest::WireOf(ZFK_KIND_MESSAGE, 3, 8, zfktest::Pattern(150), params, serial);
  struct Case {
    const char* what;
    Bytes after;  // what follows the first message's fragment 1
  } cases[] = {
      {"its fragment 3", first[2]},
      {"fragment 2 of another message", other[1]},
  };
  for (const Case& c : cases) {
    Receiver r(params);
    ASSERT_TRUE(r.peer.Feed(first[0].data(), first[0].size())) << c.what;
    ASSERT_TRUE(r.peer.Feed(c.after.data(), c.after.size())) << c.what;
    EXPECT_EQ(r.peer.MessageBytes(), 0u) << c.what;
    ASSERT_TRUE(r.peer.Feed(second.data(), second.size())) << c.what;
    ASSERT_EQ(r.sink.got.size(), 1u) << c.what;
    EXPECT_EQ(r.sink.got[0].code, 8) << c.what;
    EXPECT_FALSE(r.peer.IsBroken()) << c.what;
  }
}

// A message may reach the size cap but not pass it: the packet that passes it breaks the input with
// one refusal, for a notification as for a reply.
TEST(ZfkPeerReceive, OversizedMessagesAreRefusedOnce) {
  const struct {
    std::uint32_t kind;
    ZfkRecvError error;
  } cases[] = {{ZFK_KIND_MESSAGE, ZfkRecvError::kMessageTooLarge},
               {ZFK_KIND_REPLY, ZfkRecvError::kReplyTooLarge}};
  // Full payloads up to the cap, the rest of it, then one byte beyond and a full payload more.
  std::vector<std::size_t> sizes(ZFK_MAX_MESSAGE_BYTES / 4000, 4000);
  sizes.push_back(ZFK_MAX_MESSAGE_BYTES % 4000);
  const std::size_t passing = sizes.size();
  sizes.push_back(1);
  sizes.push_back(4000);
  const Bytes payload(4000, 0xAB);
  for (const auto& c : cases) {
    Receiver r;
    r.peer.ExpectReply(1);
    std::uint32_t serial = 0;
    int refusals = 0;
    std::size_t refusedAt = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      ZfkPacketHeader h = Head(c.kind, 1, static_cast<std::int32_t>(i + 1), false);
      h.serial = ++serial;
      Bytes wire;
      ZfkBuildPacket(h, payload.data(), sizes[i], true, wire);
      if (!r.peer.Feed(wire.data(), wire.size()) && refusals++ == 0) refusedAt = i;
      ASSERT_LE(r.peer.MessageBytes(), ZFK_MAX_MESSAGE_BYTES);
    }
    EXPECT_EQ(refusals, 1) << c.kind;
    EXPECT_EQ(refusedAt, passing) << c.kind;
    EXPECT_EQ(r.peer.LastError(), c.error) << c.kind;
    EXPECT_TRUE(r.sink.got.empty());
  }
}

// Fragment 1 starts a message: a receiver that joins in the middle of one skips its rest, and a
// message that never finished gives way to the next one.
TEST(ZfkPeerReceive, FragmentOneStartsAMessage) {
  const auto params = zfktest::GameParams(32);
  std::atomic<std::uint32_t> serial{0};
  const Bytes first = zfktest::WireOf(ZFK_KIND_MESSAGE, 1, 300, zfktest::Pattern(100, 1), params, serial);
  const Bytes second = zfktest::WireOf(ZFK_KIND_MESSAGE, 2, 301, zfktest::Pattern(90, 2), params, serial);
  const std::size_t firstPacket = zfktest::GetU32(first.data()) + 4;
  Receiver joinsLate(params);
  const std::size_t secondPacket = zfktest::GetU32(first.data() + firstPacket) + 4;
  ASSERT_TRUE(joinsLate.peer.Feed(first.data() + firstPacket, secondPacket));
  EXPECT_EQ(joinsLate.peer.MessageBytes(), 0u) << "nothing is held of a message seen from its middle";
  ASSERT_TRUE(joinsLate.peer.Feed(first.data() + firstPacket + secondPacket,
                                  first.size() - firstPacket - secondPacket));
  ASSERT_TRUE(joinsLate.peer.Feed(second.data(), second.size()));
  ASSERT_EQ(joinsLate.sink.got.size(), 1u);
  EXPECT_EQ(joinsLate.sink.got[0].code, 301);

  Receiver unfinished(params);
  ASSERT_TRUE(unfinished.peer.Feed(first.data(), firstPacket));
  ASSERT_TRUE(unfinished.peer.Feed(second.data(), second.size()));
  ASSERT_EQ(unfinished.sink.got.size(), 1u);
  EXPECT_EQ(unfinished.sink.got[0].code, 301);
  EXPECT_EQ(unfinished.sink.got[0].data, zfktest::Pattern(90, 2));
  EXPECT_FALSE(unfinished.peer.IsBroken());
}

TEST(ZfkPeerReply, ReplyRoad) {
  const auto params = zfktest::GameParams(64);
  std::atomic<std::uint32_t> serial{0};
  Receiver r(params);
  r.peer.ExpectReply(4);
  // A late reply to an earlier request is passed over.
  const Bytes late = zfktest::WireOf(ZFK_KIND_REPLY, 3, 11, {1}, params, serial);
  ASSERT_TRUE(r.peer.Feed(late.data(), late.size()));
  EXPECT_FALSE(r.peer.ReplySignalled());
  // The awaited one, in several fragments, fed byte by byte.
  const Bytes data = zfktest::Pattern(300);
  const Bytes reply = zfktest::WireOf(ZFK_KIND_REPLY, 4, 10, data, params, serial);
  for (std::uint8_t b : reply) ASSERT_TRUE(r.peer.Feed(&b, 1));
  ASSERT_TRUE(r.peer.ReplySignalled());
  std::int32_t expected = -1, count = -1;
  r.peer.GetReplyState(expected, count);
  EXPECT_EQ(expected, 0);
  ZfkMessage got;
  ASSERT_EQ(r.peer.WaitReply(4, 0, &got), 1);
  EXPECT_EQ(got.code, 10);
  ASSERT_EQ(got.length, 300);
  EXPECT_EQ(Bytes(got.data, got.data + 300), data);
  ZfkFreeMessageData(&got);
  EXPECT_TRUE(r.sink.got.empty()) << "a reply is no notification";

  // An empty reply arrives with no data block.
  r.peer.ExpectReply(5);
  const Bytes empty = zfktest::WireOf(ZFK_KIND_REPLY, 5, 12, {}, params, serial);
  ASSERT_TRUE(r.peer.Feed(empty.data(), empty.size()));
  EXPECT_EQ(r.peer.WaitReply(4, 0, &got), 0) << "a waiter for another sequence";
  ASSERT_EQ(r.peer.WaitReply(5, 0, &got), 1);
  EXPECT_EQ(got.code, 12);
  EXPECT_EQ(got.length, 0);
  EXPECT_EQ(got.data, nullptr);
  EXPECT_EQ(r.peer.WaitReply(5, 0, &got), 0) << "a reply is taken once";
  EXPECT_FALSE(r.peer.ReplySignalled());
  // A second reply once the first is complete: none is awaited any more.
  const Bytes again = zfktest::WireOf(ZFK_KIND_REPLY, 5, 12, {}, params, serial);
  EXPECT_FALSE(r.peer.Feed(again.data(), again.size()));
  EXPECT_EQ(r.peer.LastError(), ZfkRecvError::kUnexpectedReply);
}

TEST(ZfkPeerReply, ReplyAheadClearsTheExpectation) {
  const auto params = zfktest::GameParams();
  std::atomic<std::uint32_t> serial{0};
  Receiver r(params);
  r.peer.ExpectReply(4);
  const Bytes ahead = zfktest::WireOf(ZFK_KIND_REPLY, 5, 10, {}, params, serial);
  EXPECT_FALSE(r.peer.Feed(ahead.data(), ahead.size()));
  EXPECT_EQ(r.peer.LastError(), ZfkRecvError::kReplyAhead);
  std::int32_t expected = -1, count = -1;
  r.peer.GetReplyState(expected, count);
  EXPECT_EQ(expected, 0);
  ZfkMessage got;
  EXPECT_EQ(r.peer.WaitReply(4, 0, &got), 0);
  EXPECT_EQ(r.peer.WaitReply(5, 0, &got), 0);
}

// A reply fragment that comes twice (fed 1, 2, 2, 3) is passed over: the reply is intact.
TEST(ZfkPeerReply, RepeatedFragmentIsPassedOver) {
  const auto params = zfktest::GameParams(32);
  std::atomic<std::uint32_t> serial{0};
  const Bytes data = zfktest::Pattern(70, 4);
  const std::vector<Bytes> packets = PacketsOf(zfktest::WireOf(ZFK_KIND_REPLY, 1, 10, data, params, serial));
  ASSERT_GE(packets.size(), 3u);
  std::vector<std::size_t> order = {0, 1, 1};  // then the rest in order
  for (std::size_t i = 2; i < packets.size(); ++i) order.push_back(i);
  Receiver r(params);
  r.peer.ExpectReply(1);
  for (const std::size_t i : order) ASSERT_TRUE(r.peer.Feed(packets[i].data(), packets[i].size())) << i;
  ZfkMessage got;
  ASSERT_EQ(r.peer.WaitReply(1, 0, &got), 1);
  EXPECT_EQ(Bytes(got.data, got.data + got.length), data);
  ZfkFreeMessageData(&got);
}

// Input the other side chooses writes a bounded number of log lines per connection.
class ZfkPeerLog : public testsupport::NetLogTest {};
TEST_F(ZfkPeerLog, UndecodableMessagesWriteABoundedLog) {
  Receiver r;
  for (std::int32_t i = 1; i <= 100; ++i) {
    const Bytes junk = RawPacket(56 + 32, Head(ZFK_KIND_MESSAGE, i, 1, true), 32, Bytes(32, 0x5A));
    ASSERT_TRUE(r.peer.Feed(junk.data(), junk.size())) << i;
  }
  EXPECT_TRUE(r.sink.got.empty());
  const std::string log = LogText();
  std::size_t lines = 0;
  for (char ch : log) lines += ch == '\n';
  EXPECT_GE(lines, 2u);
  EXPECT_LE(lines, 40u) << log;
  EXPECT_NE(log.find("not logged"), std::string::npos);
}

TEST(ZfkPeerReply, ReplyFragmentAheadIsRefused) {
  const auto params = zfktest::GameParams(64);
  std::atomic<std::uint32_t> serial{0};
  const Bytes reply = zfktest::WireOf(ZFK_KIND_REPLY, 1, 10, zfktest::Pattern(200), params, serial);
  const std::size_t firstLength = zfktest::GetU32(reply.data()) + 4;
  Receiver r(params);
  r.peer.ExpectReply(1);
  // Skip the first fragment.
  EXPECT_FALSE(r.peer.Feed(reply.data() + firstLength, reply.size() - firstLength));
  EXPECT_EQ(r.peer.LastError(), ZfkRecvError::kReplyFragmentAhead);
}

// A reply that came whole is delivered although a packet refused later in the same read breaks
// the input (and the connection marks the peer closing): the request has its answer.
TEST(ZfkPeerReply, AWholeReplySurvivesARefusalInTheSameRead) {
  const auto params = zfktest::GameParams(64);
  std::atomic<std::uint32_t> serial{0};
  const Bytes reply = zfktest::WireOf(ZFK_KIND_REPLY, 1, 10, zfktest::Pattern(150, 5), params, serial);
  struct Case {
    const char* what;
    Bytes after;
    ZfkRecvError error;
  } cases[] = {
      {"the same reply again", reply, ZfkRecvError::kUnexpectedReply},
      {"a bad length word", RawPacket(5, Head(ZFK_KIND_REPLY, 1, 1, true), 0, {}), ZfkRecvError::kBadLength},
      {"a bad kind", RawPacket(57, Head(3, 2, 1, true), 1, Bytes(1)), ZfkRecvError::kBadKind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Receiver r(params);
    r.peer.ExpectReply(1);
    Bytes read = reply;
    read.insert(read.end(), c.after.begin(), c.after.end());
    EXPECT_FALSE(r.peer.Feed(read.data(), read.size()));
    EXPECT_EQ(r.peer.LastError(), c.error);
    r.peer.MarkClosing();
    ZfkMessage got;
    ASSERT_EQ(r.peer.WaitReply(1, 0, &got), 1);
    EXPECT_EQ(got.code, 10);
    EXPECT_EQ(Bytes(got.data, got.data + got.length), zfktest::Pattern(150, 5));
    ZfkFreeMessageData(&got);
    EXPECT_EQ(r.peer.WaitReply(1, 0, &got), 0) << "taken once";
  }
}

TEST(ZfkPeerReply, ClosingWakesTheWaiter) {
  ZfkPeer peer(nullptr, zfktest::GameParams());
  peer.ExpectReply(1);
  peer.MarkClosing();
  ZfkMessage got;
  EXPECT_EQ(peer.WaitReply(1, INFINITE, &got), 0);
  EXPECT_TRUE(peer.IsClosing());
}

// The same stream, fed whole, byte by byte and cut in two at every offset, gives the same
// deliveries and the same reply.
TEST(ZfkPeerReceive, StreamSplitAnywhereGivesTheSameDeliveries) {
  const auto params = zfktest::GameParams(48);
  std::atomic<std::uint32_t> serial{0};
  Bytes stream;
  const auto add = [&stream](const Bytes& b) { stream.insert(stream.end(), b.begin(), b.end()); };
  add(zfktest::WireOf(ZFK_KIND_MESSAGE, 1, 300, zfktest::Pattern(100, 1), params, serial, true));
  add(RawPacket(24, Head(ZFK_KIND_MESSAGE, 0, 0, false), 0, {}));
  add(zfktest::WireOf(ZFK_KIND_REPLY, 7, 10, zfktest::Pattern(70, 2), params, serial));
  add(zfktest::WireOf(ZFK_KIND_MESSAGE, 2, 301, {}, params, serial));
  add(zfktest::WireOf(ZFK_KIND_MESSAGE, 3, 302, zfktest::Pattern(5, 3), params, serial));

  const auto run = [&](const std::vector<std::size_t>& cuts) {
    Receiver r(params);
    r.peer.ExpectReply(7);
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
      EXPECT_TRUE(r.peer.Feed(stream.data() + at, cut - at));
      at = cut;
    }
    EXPECT_TRUE(r.peer.Feed(stream.data() + at, stream.size() - at));
    ZfkMessage reply;
    EXPECT_EQ(r.peer.WaitReply(7, 0, &reply), 1);
    r.sink.got.push_back({0, 0, 0, reply.code, Bytes(reply.data, reply.data + reply.length)});
    ZfkFreeMessageData(&reply);
    return r.sink.got;
  };
  const auto whole = run({});
  ASSERT_EQ(whole.size(), 4u);
  EXPECT_EQ(whole[0], (Delivery{1, 1, 3, 300, zfktest::Pattern(100, 1)}));
  EXPECT_EQ(whole[1].code, 301);
  EXPECT_EQ(whole[2].code, 302);
  EXPECT_EQ(whole[3].code, 10);
  EXPECT_EQ(whole[3].data, zfktest::Pattern(70, 2));
  std::vector<std::size_t> every;
  for (std::size_t i = 1; i < stream.size(); ++i) every.push_back(i);
  EXPECT_EQ(run(every), whole) << "byte by byte";
  for (std::size_t cut = 1; cut < stream.size(); ++cut) ASSERT_EQ(run({cut}), whole) << "cut at " << cut;
}

}  // namespace
