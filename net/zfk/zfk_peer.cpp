#include "net/zfk/zfk_peer.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "net/base/zfk_log.h"
#include "platform/base/byte_reader.h"
#include "platform/base/clock.h"

namespace {
// The longest a reply wait sleeps before it looks at the clock again.
constexpr DWORD kPeerWaitSliceMs = 20;

// The length word L at the start of a packet (the caller has 4 bytes there).
std::int32_t LengthWord(const std::uint8_t* packet) { return platform::ByteReader(packet, 4).I32(); }
}  // namespace

const char* ZfkRecvErrorName(ZfkRecvError error) {
  switch (error) {
    case ZfkRecvError::kNone:
      return "none";
    case ZfkRecvError::kBadLength:
      return "bad packet length";
    case ZfkRecvError::kBadPayloadLength:
      return "bad payload length";
    case ZfkRecvError::kBadChecksum:
      return "bad checksum";
    case ZfkRecvError::kBadKind:
      return "bad packet kind";
    case ZfkRecvError::kBadSequence:
      return "bad sequence";
    case ZfkRecvError::kBadFragment:
      return "bad fragment number";
    case ZfkRecvError::kUnexpectedReply:
      return "reply while no request waits";
    case ZfkRecvError::kReplyAhead:
      return "reply to a later request";
    case ZfkRecvError::kReplyFragmentAhead:
      return "reply fragment out of order";
    case ZfkRecvError::kReplyTooLarge:
      return "reply too large";
    case ZfkRecvError::kMessageTooLarge:
      return "message too large";
  }
  return "?";
}

ZfkPeer::ZfkPeer(IZfkMessageSink* sink, const ZfkCodecParams& params)
    : m_sink(sink),
      m_params(params),
      m_codec(params.key, params.keyBits, params.cipherFlags, params.compressionFlags) {
  m_packet.reserve(ZFK_PACKET_OVERHEAD + ZFK_MAX_CHUNK_BYTES);
  m_largest.store(std::min(params.largestPayload, ZFK_MAX_CHUNK_BYTES));
}

ZfkPeer::~ZfkPeer() { ZfkFreeMessageData(&m_replyRecord); }

void ZfkPeer::SetCodec(const ZfkCodecParams& params) {
  std::lock_guard lock(m_codecLock);
  m_params = params;
  m_largest.store(std::min(params.largestPayload, ZFK_MAX_CHUNK_BYTES));
  m_codec.SetParams(params.key, params.keyBits, params.cipherFlags, params.compressionFlags);
}

void ZfkPeer::SetIdentity(std::intptr_t socket, std::int32_t connectionId) {
  m_socket.store(socket);
  m_connectionId.store(connectionId);
}

bool ZfkPeer::Refuse(ZfkRecvError error) {
  m_broken = true;
  m_error = error;
  m_packet.clear();
  Log("packet refused: %s", ZfkRecvErrorName(error));
  return false;
}

void ZfkPeer::Log(const char* format, ...) {
  // What the other side sends decides how often this runs: a peer writes a bounded number of
  // lines, and says once that it stops.
  if (m_logLines >= kLogLineBudget) return;
  if (++m_logLines == kLogLineBudget) {
    ZfkLogWrite("further refusals of this connection are not logged");
    return;
  }
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  ZfkLogWrite("%s", line);
}

bool ZfkPeer::LengthOk(std::int32_t length) const {
  const std::size_t largest = m_largest.load();
  return length == ZFK_SHORT_BODY || (length >= 57 && static_cast<std::size_t>(length) <= largest + 56);
}

bool ZfkPeer::Feed(const std::uint8_t* data, std::size_t n) {
  // The codec's work on the messages under way is done under its lock, taken once for the bytes
  // given rather than once a packet; a delivery to the sink lets it go meanwhile.
  std::unique_lock codec(m_codecLock);
  while (n > 0) {
    if (m_broken) return true;  // broken input is dropped; its one error was reported
    // Whole packets in the input are taken where they lie.
    if (m_packet.empty() && n >= 4) {
      const std::int32_t length = LengthWord(data);
      if (!LengthOk(length)) return Refuse(ZfkRecvError::kBadLength);
      const std::size_t size = static_cast<std::size_t>(length) + 4;
      if (n >= size) {
        if (!OnPacket(data, size, codec)) return false;
        data += size;
        n -= size;
        continue;
      }
    }
    // Otherwise take no more than the packet under way needs: first its 4 length bytes, which
    // are checked at once, then the rest of a packet whose length is known to be sane.
    std::size_t need;
    if (m_packet.size() < 4) {
      need = 4 - m_packet.size();
    } else {
      need = static_cast<std::size_t>(LengthWord(m_packet.data())) + 4 - m_packet.size();
    }
    const std::size_t take = std::min(need, n);
    m_packet.insert(m_packet.end(), data, data + take);
    data += take;
    n -= take;
    if (m_packet.size() == 4 && !LengthOk(LengthWord(m_packet.data())))
      return Refuse(ZfkRecvError::kBadLength);
    if (m_packet.size() > 4 && m_packet.size() == static_cast<std::size_t>(LengthWord(m_packet.data())) + 4) {
      const bool ok = OnPacket(m_packet.data(), m_packet.size(), codec);
      m_packet.clear();
      if (!ok) return false;
    }
  }
  return true;
}

ZfkSource ZfkPeer::SourceOf(const ZfkPacketHeader& h) const {
  ZfkSource s;
  s.socket = m_socket.load();
  s.sequence = h.sequence;
  s.replyWanted = static_cast<std::int32_t>(h.replyWanted);
  s.connectionId = m_connectionId.load();
  return s;
}

bool ZfkPeer::OnPacket(const std::uint8_t* packet, std::size_t size, std::unique_lock<std::mutex>& codec) {
  const std::size_t body = size - 4;
  if (body != static_cast<std::size_t>(ZFK_SHORT_BODY)) {
    // The sender always writes P = L - 56; anything else would make the frame lie about its size.
    platform::ByteReader frame(packet + 56, size - 56);
    if (frame.U32() != body - 56 || frame.Failed()) return Refuse(ZfkRecvError::kBadPayloadLength);
  }
  if (!ZfkPacketChecksumOk(packet, size)) return Refuse(ZfkRecvError::kBadChecksum);
  if (m_requireChecksum && platform::ByteReader(packet + 12, 4).U32() == 0)
    return Refuse(ZfkRecvError::kBadChecksum);
  const bool shortBody = body == static_cast<std::size_t>(ZFK_SHORT_BODY);
  const ZfkPacketHeader h = ZfkPacketHeader::Read(packet + 4, shortBody ? 6 : ZFK_HEADER_WORDS);
  if (h.kind != ZFK_KIND_MESSAGE && h.kind != ZFK_KIND_REPLY) return Refuse(ZfkRecvError::kBadKind);
  // A 24-byte body has no sequence and no payload: nothing to assemble, so it is passed over.
  if (shortBody) return true;
  if (h.sequence <= 0) return Refuse(ZfkRecvError::kBadSequence);
  if (h.fragment <= 0) return Refuse(ZfkRecvError::kBadFragment);
  const std::uint8_t* frame = packet + 56;  // [P][payload]
  const std::size_t frameBytes = body - 52;
  return h.kind == ZFK_KIND_MESSAGE ? OnMessagePacket(h, frame, frameBytes, codec)
                                    : OnReplyPacket(h, frame, frameBytes);
}

bool ZfkPeer::OnMessagePacket(const ZfkPacketHeader& h, const std::uint8_t* frame, std::size_t frameBytes,
                              std::unique_lock<std::mutex>& codec) {
  if (h.fragment == 1) {
    // Fragment 1 always starts a message; one under way that never finished is dropped.
    if (m_messageSequence != 0) Log("message %d dropped unfinished", static_cast<int>(m_messageSequence));
    m_messageSequence = h.sequence;
    m_messageCount = 1;
  } else if (m_messageSequence == 0) {
    return true;  // the middle of a message we did not see begin
  } else if (h.sequence == m_messageSequence && h.fragment == m_messageCount + 1) {
    m_messageCount = h.fragment;
  } else {
    // Out of order: the partial message is dropped, the connection goes on.
    m_messageSequence = m_messageCount = 0;
    m_message.Clear();
    return true;
  }
  if (h.fragment == 1) {
    m_message.Clear();
    m_messageSource = SourceOf(h);
  }
  // A message beyond the limit breaks the input, as a reply beyond it does: one error notice.
  if (frameBytes - 4 > ZFK_MAX_MESSAGE_BYTES - m_message.Size()) {
    m_messageSequence = m_messageCount = 0;
    m_message.Clear();
    return Refuse(ZfkRecvError::kMessageTooLarge);
  }
  m_message.Append(frame + 4, frameBytes - 4, m_codec);
  if (h.last) {
    ZfkMessage record;
    ZfkSourcePtr source;
    ZfkMessagePtr message;
    if (m_message.Finish(m_codec, record)) {
      source.reset(new (std::nothrow) ZfkSource(m_messageSource));
      message.reset(new (std::nothrow) ZfkMessage(record));
      if (!message) ZfkFreeMessageData(&record);
    }
    if (source && message) {
      // The sink may set the codec (or do anything else with the peer) while it has the message.
      if (m_sink) {
        codec.unlock();
        m_sink->OnPeerMessage(std::move(source), std::move(message));
        codec.lock();
      }
    } else {
      Log("message dropped: cannot decode (sequence %d)", static_cast<int>(m_messageSequence));
    }
    m_messageSequence = m_messageCount = 0;
  }
  return true;
}

bool ZfkPeer::OnReplyPacket(const ZfkPacketHeader& h, const std::uint8_t* frame, std::size_t frameBytes) {
  std::lock_guard lock(m_replyLock);
  const auto clear = [this] {
    m_expected = 0;
    m_replyCount = 0;
    m_reply.Clear();
  };
  if (m_expected == 0) return Refuse(ZfkRecvError::kUnexpectedReply);
  if (h.sequence < m_expected) return true;  // a late reply to a request given up
  if (h.sequence > m_expected) {
    clear();
    return Refuse(ZfkRecvError::kReplyAhead);
  }
  if (h.fragment < m_replyCount + 1) return true;
  if (h.fragment > m_replyCount + 1) {
    clear();
    return Refuse(ZfkRecvError::kReplyFragmentAhead);
  }
  if (h.fragment == 1) m_reply.Clear();
  if (frameBytes - 4 > ZFK_MAX_MESSAGE_BYTES - m_reply.Size()) {
    clear();
    return Refuse(ZfkRecvError::kReplyTooLarge);
  }
  m_replyCount = h.fragment;
  m_reply.Append(frame + 4, frameBytes - 4, m_codec);
  if (h.last) {
    ZfkMessage record;
    if (m_reply.Finish(m_codec, record)) {
      ZfkFreeMessageData(&m_replyRecord);
      m_replyRecord = record;  // the record owns the block now
      clear();
      m_replySequence = h.sequence;
      m_replySignalled = true;
      m_replyFlag.store(true, std::memory_order_release);
      m_replyCv.notify_all();
    } else {
      // Not decodable: the waiting sender runs into its time-out.
      Log("reply dropped: cannot decode (sequence %d)", static_cast<int>(h.sequence));
    }
  }
  return true;
}

int ZfkPeer::BuildPackets(const CByteBuffer& chunks, std::int32_t sequence, bool replyWanted, bool checksum,
                          std::vector<std::uint8_t>& wire) {
  std::size_t largest;
  {
    std::lock_guard lock(m_codecLock);
    largest = std::min(m_params.largestPayload, ZFK_MAX_CHUNK_BYTES);
  }
  ZfkPacketHeader h;
  h.kind = ZFK_KIND_MESSAGE;
  h.sequence = sequence;
  h.replyWanted = replyWanted ? 1 : 0;
  return ZfkBuildPackets(chunks, h, m_nextSerial, checksum, largest, wire);
}

int ZfkPeer::BuildStreamPackets(const std::uint8_t* encoded, std::size_t size, std::int32_t sequence,
                                bool replyWanted, bool checksum, std::vector<std::uint8_t>& wire) {
  ZfkPacketHeader h;
  h.kind = ZFK_KIND_MESSAGE;
  h.sequence = sequence;
  h.replyWanted = replyWanted ? 1 : 0;
  return ZfkBuildPacketsFromStream(encoded, size, h, m_nextSerial, checksum, m_largest.load(), wire);
}

int ZfkPeer::SealPackets(std::uint8_t* packets, std::size_t size, std::size_t largest, std::int32_t sequence,
                         bool replyWanted, bool checksum) {
  ZfkPacketHeader h;
  h.kind = ZFK_KIND_MESSAGE;
  h.sequence = sequence;
  h.replyWanted = replyWanted ? 1 : 0;
  return ZfkSealPackets(packets, size, h, m_nextSerial, checksum, largest);
}

void ZfkPeer::ExpectReply(std::int32_t sequence) {
  std::lock_guard lock(m_replyLock);
  m_expected = sequence;
  m_replyCount = 0;
  m_reply.Clear();
  m_replySignalled = false;
  m_replyFlag.store(false);
}

void ZfkPeer::GetReplyState(std::int32_t& sequence, std::int32_t& count) {
  std::lock_guard lock(m_replyLock);
  sequence = m_expected;
  count = m_replyCount;
}

int ZfkPeer::WaitReply(std::int32_t sequence, DWORD timeoutMs, ZfkMessage* reply,
                       std::optional<DWORD> since) {
  std::unique_lock lock(m_replyLock);
  const auto mine = [this, sequence] { return m_replySignalled && m_replySequence == sequence; };
  const auto ready = [this, &mine] { return mine() || m_closing.load() > 0; };
  if (timeoutMs == INFINITE) {
    m_replyCv.wait(lock, ready);
  } else {
    // The time-out runs on the process's tick count (a test's clock when one is installed); the
    // wait wakes in slices to look at it. It is not read when the reply is there already.
    const DWORD start = since ? *since : ready() ? 0 : GetTickCount();
    while (!ready()) {
      const DWORD spent = GetTickCount() - start;
      if (spent >= timeoutMs) break;
      const DWORD slice = std::min<DWORD>(timeoutMs - spent, kPeerWaitSliceMs);
      m_replyCv.wait_for(lock, std::chrono::milliseconds(slice), ready);
    }
  }
  // A reply that came whole is delivered even when the link closes behind it (a refused packet
  // later in the same read): the request has its answer, the link's error notice follows.
  if (!mine()) return 0;
  // The caller takes the record's data block: the same as a deep copy followed by freeing it.
  // The record is emptied and the signal cleared, so nobody takes this reply a second time.
  if (reply) {
    *reply = m_replyRecord;
  } else {
    ZfkFreeMessageData(&m_replyRecord);
  }
  m_replyRecord = ZfkMessage{};
  m_replySignalled = false;
  m_replyFlag.store(false);
  return 1;
}

bool ZfkPeer::ReplySignalled() {
  std::lock_guard lock(m_replyLock);
  return m_replySignalled;
}

void ZfkPeer::MarkClosing() {
  {
    std::lock_guard lock(m_replyLock);
    m_closing.fetch_add(1);
  }
  m_replyCv.notify_all();
}
