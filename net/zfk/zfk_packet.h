// The game server's wire format: the greeting, packets [u32 L][52-byte header][u32 P][payload]
// with their CRC-32, the plain message that the codec encodes, and the two records that hand a
// received message over (`ZfkSource`, `ZfkMessage`). The records are this process's own: they
// carry real pointers and handles; only the bytes on the wire keep their exact layout, written
// and read field by field in little-endian.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/zfk/zfk_codec.h"
#include "platform/base/types.h"

inline constexpr std::uint32_t ZFK_KIND_MESSAGE = 1;
inline constexpr std::uint32_t ZFK_KIND_REPLY = 2;

inline constexpr std::size_t ZFK_HEADER_WORDS = 13;
inline constexpr std::size_t ZFK_HEADER_BYTES = 52;
// Bytes of a packet around its payload: L, the header and P.
inline constexpr std::size_t ZFK_PACKET_OVERHEAD = 60;
// L of a packet with a payload is 56 + P; a body of exactly 24 bytes holds header words 0-5 only.
inline constexpr std::int32_t ZFK_SHORT_BODY = 24;
inline constexpr std::size_t ZFK_GAME_LARGEST_PAYLOAD = 4000;

// The client's greeting, sent with its terminating NUL as [u32 21][21 bytes].
inline constexpr char ZFK_GREETING[] = "Lvwjt! Qpgn Pedltkk.";
inline constexpr std::size_t ZFK_GREETING_LENGTH = sizeof ZFK_GREETING;

// Delivery message of the socket library (WM_USER + 1001): wParam the ZfkSource, lParam the
// ZfkMessage; the receiver frees both and the message data.
inline constexpr UINT ZFK_MSG_NOTIFY = 2025;
// Codes of the notices that the socket itself sends (word 1 of the message).
inline constexpr std::int32_t NTF_SOCKET_CLOSED = 1;
inline constexpr std::int32_t NTF_SOCKET_ERROR = 2;

struct ZfkPacketHeader {
  std::uint32_t kind = 0;  // 1 message, 2 reply
  std::uint32_t serial = 0;
  std::uint32_t checksumFlag = 0;
  std::uint32_t checksum = 0;
  std::uint32_t reserved4 = 0;
  std::uint32_t reserved5 = 0;
  std::int32_t sequence = 0;
  std::int32_t fragment = 0;
  std::uint32_t last = 0;
  std::uint32_t reserved9 = 0;
  std::uint32_t replyWanted = 0;
  std::uint32_t reserved11 = 0;
  std::uint32_t reserved12 = 0;

  // Reads the first `words` header words (13, or 6 for a 24-byte body); the rest stay 0.
  static ZfkPacketHeader Read(const std::uint8_t* p, std::size_t words = ZFK_HEADER_WORDS);
  void Write(std::uint8_t* p) const;
};

// Who sent a delivered message.
struct ZfkSource {
  std::intptr_t socket = -1;     // socket handle of the connection
  std::int32_t sequence = 0;     // header word 6; 0 in a notice
  std::int32_t replyWanted = 0;  // header word 10; 0 in a notice
  std::int32_t connectionId = 0;
  std::int32_t reserved[2] = {};
};

// A request, a reply or a notification. The data block belongs to the record.
struct ZfkMessage {
  std::int32_t reserved0 = 0;    // word 0, carried unchanged
  std::int32_t code = 0;         // request id, result code, notification id or NTF_SOCKET_*
  std::int32_t words[4] = {};    // words 2-5, carried unchanged
  std::int32_t length = 0;       // data bytes, never negative
  std::uint8_t* data = nullptr;  // null when length is 0
};

// Frees the data block of a message (the record itself stays) and sets the pointer to null.
void ZfkFreeMessageData(ZfkMessage* message);
// Deep copy: the eight fields and a new data block. 0 when the block cannot be made (the
// destination then has no data).
int ZfkCopyMessage(ZfkMessage* destination, const ZfkMessage* source);

struct ZfkMessageDeleter {
  void operator()(ZfkMessage* message) const {
    ZfkFreeMessageData(message);
    delete message;
  }
};
using ZfkSourcePtr = std::unique_ptr<ZfkSource>;
using ZfkMessagePtr = std::unique_ptr<ZfkMessage, ZfkMessageDeleter>;
inline ZfkMessagePtr ZfkNewMessage() { return ZfkMessagePtr(new ZfkMessage{}); }

// The codec and packet settings of one connection. The key bytes are not copied.
struct ZfkCodecParams {
  const std::uint8_t* key = nullptr;
  int keyBits = 0;
  std::uint32_t cipherFlags = 0;
  std::uint32_t compressionFlags = 0;
  std::size_t largestPayload = ZFK_GAME_LARGEST_PAYLOAD;
  bool checksum = true;
};

// Appends [u32 n][n bytes].
void ZfkBuildGreeting(const void* data, std::size_t n, std::vector<std::uint8_t>& wire);

// Appends one packet [L = P + 56][header][P][payload]. With checksum the CRC-32 over the whole
// packet, computed while words 2 and 3 are 0, goes into word 3 and word 2 becomes 1.
void ZfkBuildPacket(ZfkPacketHeader header, const std::uint8_t* payload, std::size_t P, bool checksum,
                    std::vector<std::uint8_t>& wire);

// Lays out, encodes and splits one message: the chunk frames its packets carry. 0 when the
// message is malformed or the codec fails.
int ZfkEncodeMessage(const ZfkMessage& message, CZfkPacketCodec& codec, std::size_t largest,
                     CByteBuffer& chunks);

// Appends one packet per chunk frame of `chunks` to wire. Each takes base's kind, sequence and
// reply flag, the next serial from `serial` (incremented before use), fragment 1, 2, ... and the
// last flag on the final frame. 0 when a frame announces more bytes than remain or more than
// `largest`.
int ZfkBuildPackets(const CByteBuffer& chunks, const ZfkPacketHeader& base,
                    std::atomic<std::uint32_t>& serial, bool checksum, std::size_t largest,
                    std::vector<std::uint8_t>& wire);

// The same from an encoded stream: cut into chunks of `largest` bytes as ZfkSplitChunks would,
// each framed as one packet, without laying the chunk frames out first.
int ZfkBuildPacketsFromStream(const std::uint8_t* encoded, std::size_t size, const ZfkPacketHeader& base,
                              std::atomic<std::uint32_t>& serial, bool checksum, std::size_t largest,
                              std::vector<std::uint8_t>& wire);

// Wire bytes of the packets that carry an encoded stream of `size` bytes, `largest` a packet.
std::size_t ZfkPacketsBytes(std::size_t size, std::size_t largest);

// The two halves of ZfkBuildPlainMessage, codec.Encode and ZfkBuildPacketsFromStream together,
// so the sequence number can be taken once the message is known to encode. The first encodes the
// message into the payloads of its packets, laid out at the end of wire with their heads empty
// (with the game's settings it is enciphered straight into them): the encoded stream's size, or 0
// (wire as it was) when the message is malformed, the codec fails or largest is not 1 to
// ZFK_MAX_CHUNK_BYTES. The second writes the heads and checksums of those packets, as
// ZfkBuildPacketsFromStream does, from the first packet's start; the same largest for both.
std::size_t ZfkEncodeIntoPackets(const ZfkMessage& message, CZfkPacketCodec& codec, std::size_t largest,
                                 std::vector<std::uint8_t>& wire);
// With the game's settings the packets' bytes are known before encoding: ZfkDirectPacketsBytes
// gives them (0 under other settings, for a malformed message or a bad largest), and
// ZfkEncodeIntoPacketsAt encodes as above into that many bytes at `packets`, which a sender keeps
// between messages (no buffer to lay out or clear each time): the encoded stream's size, or 0.
std::size_t ZfkDirectPacketsBytes(const ZfkMessage& message, CZfkPacketCodec& codec, std::size_t largest);
std::size_t ZfkEncodeIntoPacketsAt(const ZfkMessage& message, CZfkPacketCodec& codec, std::size_t largest,
                                   std::uint8_t* packets);
int ZfkSealPackets(std::uint8_t* packets, std::size_t size, const ZfkPacketHeader& base,
                   std::atomic<std::uint32_t>& serial, bool checksum, std::size_t largest);

// The CRC-32 test of one received packet (L + 4 bytes from the length field), computed as if
// words 2 and 3 were 0: true when the packet carries no checksum or a right one.
bool ZfkPacketChecksumOk(const std::uint8_t* packet, std::size_t size);

// The head of a plain message: words 0-5 and the data length.
inline constexpr std::size_t ZFK_PLAIN_HEAD_BYTES = 28;
// Plain message: [words 0-5][u32 length][data]. 0 for a negative length or missing data.
int ZfkBuildPlainMessage(const ZfkMessage& message, std::vector<std::uint8_t>& plain);
// Reads a plain message into a new record. 0 when fewer than 28 bytes, a negative length or a
// length beyond the bytes that follow.
int ZfkParsePlainMessage(const std::uint8_t* plain, std::size_t size, ZfkMessagePtr& message);

// Joins the chunk frames of a reassembled message, decodes them with the codec and reads the
// message: 1 with both records made (the source a copy of `from`), 0 (nothing made) otherwise.
// Decodes an encoded stream (the chunks already joined) in place and reads the message: 1 with
// both records made (the source a copy of `from`), 0 (nothing made) otherwise.
int ZfkDecodeJoined(const ZfkSource& from, std::vector<std::uint8_t>& joined, CZfkPacketCodec& codec,
                    ZfkSourcePtr& source, ZfkMessagePtr& message);

// scratch, when given, holds the joined bytes (kept between calls to spare allocations).
int ZfkDecodeMessage(const ZfkSource& from, const std::uint8_t* frames, std::size_t size,
                     CZfkPacketCodec& codec, std::size_t largestChunk, ZfkSourcePtr& source,
                     ZfkMessagePtr& message, std::vector<std::uint8_t>* scratch = nullptr);
