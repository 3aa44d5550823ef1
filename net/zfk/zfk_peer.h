// One remote end of a connection: the receive side as a state machine fed with bytes (stream
// splitting, packet checks, fragment bookkeeping, reassembly, decoding, delivery), the reply road
// of the requests (expectation, reply record, reply wait), and the counters of the send side.
// Nothing here touches a socket, so tests drive it with bytes alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "net/base/byte_buffer.h"
#include "net/zfk/zfk_assembly.h"
#include "net/zfk/zfk_packet.h"
#include "platform/base/types.h"

// Where a peer hands the messages it received (requests and notifications of the other side).
class IZfkMessageSink {
 public:
  virtual ~IZfkMessageSink() = default;
  // Called on the receiving thread with two new records; the sink owns them from here.
  virtual void OnPeerMessage(ZfkSourcePtr source, ZfkMessagePtr message) = 0;
};

// Why received input was refused. After the first refusal the peer's input is broken.
enum class ZfkRecvError {
  kNone,
  kBadLength,         // L is neither 24 nor 57 to largest + 56
  kBadPayloadLength,  // P is not L - 56
  kBadChecksum,
  kBadKind,          // header word 0 neither 1 nor 2
  kBadSequence,      // header word 6 not above 0
  kBadFragment,      // header word 7 not above 0
  kUnexpectedReply,  // a reply while no request waits
  kReplyAhead,       // a reply to a later request than the one waiting
  kReplyFragmentAhead,
  kReplyTooLarge,
  kMessageTooLarge,  // a notification above the message size cap
};
const char* ZfkRecvErrorName(ZfkRecvError error);

class ZfkPeer {
 public:
  // sink may be null: received messages are then dropped.
  ZfkPeer(IZfkMessageSink* sink, const ZfkCodecParams& params);
  ~ZfkPeer();
  ZfkPeer(const ZfkPeer&) = delete;
  ZfkPeer& operator=(const ZfkPeer&) = delete;

  void SetCodec(const ZfkCodecParams& params);
  // With it, a received packet without a checksum is refused as a bad one (a strict peer).
  void SetRequireChecksum(bool require) { m_requireChecksum = require; }
  // The socket handle and connection id written into every ZfkSource.
  void SetIdentity(std::intptr_t socket, std::int32_t connectionId);

  // --- receive side: one thread only ---
  // Takes received bytes. False exactly once, at the first refused packet (the caller posts the
  // error notice); from then on every byte is dropped and the result is true.
  bool Feed(const std::uint8_t* data, std::size_t n);
  bool IsBroken() const { return m_broken; }
  ZfkRecvError LastError() const { return m_error; }
  // Bytes held for the packet under way (never more than one packet).
  std::size_t BufferedBytes() const { return m_packet.size(); }
  std::size_t MessageBytes() const { return m_message.Size(); }

  // --- send side: any thread ---
  std::int32_t NextSequence() { return m_nextSequence.fetch_add(1) + 1; }
  std::uint32_t NextSerial() { return m_nextSerial.fetch_add(1) + 1; }
  // Appends the packets of one message to wire: one per chunk frame of `chunks` (as
  // ZfkSplitChunks made them), with serial, sequence, fragment, last and reply flags. 0 when a
  // frame announces more bytes than remain or more than the largest payload.
  int BuildPackets(const CByteBuffer& chunks, std::int32_t sequence, bool replyWanted, bool checksum,
                   std::vector<std::uint8_t>& wire);

  // The same straight from the encoded stream, cut into chunks of the largest payload.
  int BuildStreamPackets(const std::uint8_t* encoded, std::size_t size, std::int32_t sequence,
                         bool replyWanted, bool checksum, std::vector<std::uint8_t>& wire);
  // The largest payload per packet, for ZfkEncodeIntoPackets; SealPackets then takes the same.
  std::size_t LargestPayload() const { return m_largest.load(); }
  // Writes the heads of the packets of a message that ZfkEncodeIntoPackets laid out.
  int SealPackets(std::uint8_t* packets, std::size_t size, std::size_t largest, std::int32_t sequence,
                  bool replyWanted, bool checksum);

  // The reply road. ExpectReply sets the awaited sequence (0 = none), empties the reply buffer
  // and clears the reply signal together, under the lock that a delivery takes, so a reply to an
  // earlier request can never be taken for this one.
  void ExpectReply(std::int32_t sequence);
  void GetReplyState(std::int32_t& sequence, std::int32_t& count);
  // Waits up to timeoutMs (counted on the tick count from `since`, else from now) for the reply
  // to `sequence`: 1 with a deep copy of it in reply (the record's own data is freed), also when
  // the peer is being closed after it came; 0 on time-out or when the peer is closed without it.
  // The reply is taken once: a second waiter, or a waiter for another sequence, never gets it.
  int WaitReply(std::int32_t sequence, DWORD timeoutMs, ZfkMessage* reply, std::optional<DWORD> since = {});
  // Whether a reply arrived since the last ExpectReply (tests).
  bool ReplySignalled();
  // The same without the lock, for a requester that watches for its reply.
  bool ReplyArrived() const { return m_replyFlag.load(std::memory_order_acquire); }

  // Closing: new requests fail and waiting ones wake at once.
  void MarkClosing();
  bool IsClosing() const { return m_closing.load() > 0; }

 private:
  bool Refuse(ZfkRecvError error);
  // A line in the network log about received input, within the peer's budget of lines.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  static constexpr int kLogLineBudget = 32;
  int m_logLines = 0;  // receive side only
  bool m_requireChecksum = false;
  bool LengthOk(std::int32_t length) const;
  // The packet roads run under the codec lock that Feed holds (taken before the reply lock).
  bool OnPacket(const std::uint8_t* packet, std::size_t size, std::unique_lock<std::mutex>& codec);
  bool OnMessagePacket(const ZfkPacketHeader& h, const std::uint8_t* frame, std::size_t frameBytes,
                       std::unique_lock<std::mutex>& codec);
  bool OnReplyPacket(const ZfkPacketHeader& h, const std::uint8_t* frame, std::size_t frameBytes);
  ZfkSource SourceOf(const ZfkPacketHeader& h) const;

  IZfkMessageSink* m_sink;
  mutable std::mutex m_codecLock;
  ZfkCodecParams m_params;
  CZfkPacketCodec m_codec;
  std::atomic<std::size_t> m_largest{ZFK_GAME_LARGEST_PAYLOAD};
  std::atomic<std::intptr_t> m_socket{-1};
  std::atomic<std::int32_t> m_connectionId{0};

  // Receive side.
  std::vector<std::uint8_t> m_packet;  // the packet under way, L checked once its 4 bytes are in
  bool m_broken = false;
  ZfkRecvError m_error = ZfkRecvError::kNone;
  std::int32_t m_messageSequence = 0;  // 0 = none under assembly
  std::int32_t m_messageCount = 0;
  ZfkSource m_messageSource;
  CZfkAssembly m_message;

  // Reply road, all under m_replyLock.
  std::mutex m_replyLock;
  std::condition_variable m_replyCv;
  std::int32_t m_expected = 0;
  std::int32_t m_replyCount = 0;
  CZfkAssembly m_reply;
  ZfkMessage m_replyRecord;
  std::int32_t m_replySequence = 0;  // the sequence m_replyRecord answers
  bool m_replySignalled = false;
  std::atomic<bool> m_replyFlag{false};  // m_replySignalled, for a look without the lock

  std::atomic<std::int32_t> m_nextSequence{0};
  std::atomic<std::uint32_t> m_nextSerial{0};
  std::atomic<std::int32_t> m_closing{0};
};
