/*
 * Turns a ZfkMessage into wire packets and received bytes back into a message with its source
 * record. On the way out a message is flattened into a 28-byte head plus data, encoded by the
 * codec, cut into payloads of at most `largest` bytes and sealed with heads, serials and
 * checksums. Encoding and sealing are separate calls: the packets laid out by the first must go to
 * ZfkSealPackets with the returned stream size and the same `largest`. On the way in chunk frames
 * are joined, decoded in place and parsed, and the caller's pointers are set only once both
 * records exist. The serial counter belongs to the caller and is atomic, so several senders can
 * draw from it.
 */
#include "net/zfk/zfk_packet.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "net/base/zfk_crc32.h"
#include "platform/base/byte_reader.h"

namespace {

// One table for the process: the checksum runs for every packet in both directions.
const CZfkCrc32& Crc() {
  // Built on the first call; the language makes that initialisation happen once even when threads
  // race to it.
  static const CZfkCrc32 crc;
  return crc;
}

constexpr std::size_t kPlainHeadBytes = ZFK_PLAIN_HEAD_BYTES;  // words 0-5 and the data length

// A little-endian word at p, read and written byte by byte (the compiler makes one move of it).
std::uint32_t LoadLe32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift: as a plain int, a top byte of 0x80 or more
  // shifted by 24 would reach the sign bit.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

ZfkPacketHeader ZfkPacketHeader::Read(const std::uint8_t* p, std::size_t words) {
  // Every packet's header is read: its words are taken straight, not through a checked reader
  // (the caller has 4 * words bytes there).
  std::uint32_t w[ZFK_HEADER_WORDS] = {};
  // Capped at 13 so a larger count cannot write past w; with 6 words, entries 6 to 12 keep their
  // zeros.
  words = std::min(words, ZFK_HEADER_WORDS);
  for (std::size_t i = 0; i < words; ++i) w[i] = LoadLe32(p + 4 * i);
  ZfkPacketHeader h;
  h.kind = w[0];
  h.serial = w[1];
  h.checksumFlag = w[2];
  h.checksum = w[3];
  h.reserved4 = w[4];
  h.reserved5 = w[5];
  h.sequence = static_cast<std::int32_t>(w[6]);
  h.fragment = static_cast<std::int32_t>(w[7]);
  h.last = w[8];
  h.reserved9 = w[9];
  h.replyWanted = w[10];
  h.reserved11 = w[11];
  h.reserved12 = w[12];
  return h;
}

void ZfkPacketHeader::Write(std::uint8_t* p) const {
  // The array order is the wire order and must match the indices used in Read.
  const std::uint32_t w[ZFK_HEADER_WORDS] = {kind,
                                             serial,
                                             checksumFlag,
                                             checksum,
                                             reserved4,
                                             reserved5,
                                             static_cast<std::uint32_t>(sequence),
                                             static_cast<std::uint32_t>(fragment),
                                             last,
                                             reserved9,
                                             replyWanted,
                                             reserved11,
                                             reserved12};
  for (std::size_t i = 0; i < ZFK_HEADER_WORDS; ++i) StoreLe32(p + 4 * i, w[i]);
}

void ZfkFreeMessageData(ZfkMessage* message) {
  if (!message) return;
  // Deleting null does nothing and the pointer is cleared below, so a second call on the same
  // record is harmless. The length is left as it was.
  delete[] message->data;
  message->data = nullptr;
}

// The destination must not own a data block on entry: its pointer is overwritten, not freed.
int ZfkCopyMessage(ZfkMessage* destination, const ZfkMessage* source) {
  if (!destination || !source) return 0;
  *destination = *source;
  // The assignment above also copied the source's pointer. It is cleared before any return, so two
  // records never own one block.
  destination->data = nullptr;
  if (source->length <= 0) return 1;
  if (!source->data) {
    destination->length = 0;
    return 0;
  }
  destination->data = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(source->length)];
  if (!destination->data) {
    destination->length = 0;
    return 0;
  }
  std::memcpy(destination->data, source->data, static_cast<std::size_t>(source->length));
  return 1;
}

void ZfkBuildGreeting(const void* data, std::size_t n, std::vector<std::uint8_t>& wire) {
  const std::size_t start = wire.size();
  // With the 21-byte greeting this appends 25 bytes: the length word and the text with its NUL.
  wire.resize(start + 4 + (data ? n : 0));
  platform::ByteWriter out(wire.data() + start, wire.size() - start);
  out.U32(static_cast<std::uint32_t>(n));
  if (data) out.Bytes(data, n);
}

namespace {

// Writes L, the header and P in front of a payload of P bytes that is in place at p + 60, then,
// with checksum, the CRC-32 over the whole packet (computed while words 2 and 3 are 0) into word 3
// and 1 into word 2.
void SealPacket(std::uint8_t* p, ZfkPacketHeader header, std::size_t P, bool checksum) {
  // The header is a by-value copy, so the caller's is untouched; clearing both words here makes
  // the sum independent of what they held.
  header.checksumFlag = 0;
  header.checksum = 0;
  // L counts what follows it: 52 header bytes, the 4 bytes of P and the payload. For P = 100, L is
  // 156 and the packet is 160 bytes long.
  platform::ByteWriter(p, 4).U32(static_cast<std::uint32_t>(P + 56));
  header.Write(p + 4);
  platform::ByteWriter(p + 4 + ZFK_HEADER_BYTES, 4).U32(static_cast<std::uint32_t>(P));
  if (checksum) {
    const std::uint32_t crc = Crc().Compute(p, ZFK_PACKET_OVERHEAD + P);
    // Word 2 lies at 4 + 2 * 4 = 12 and word 3 right behind it. They are filled only after the sum
    // is taken, because it covers them as zeros.
    platform::ByteWriter words(p + 12, 8);
    words.U32(1);
    words.U32(crc);
  }
}

void WritePlainHead(const ZfkMessage& message, std::uint8_t* head) {
  platform::ByteWriter out(head, kPlainHeadBytes);
  out.I32(message.reserved0);
  out.I32(message.code);
  for (std::int32_t word : message.words) out.I32(word);
  out.U32(static_cast<std::uint32_t>(message.length));
}

// Zero must be refused before the packet arithmetic, which divides by largest.
bool LargestOk(std::size_t largest) { return largest != 0 && largest <= ZFK_MAX_CHUNK_BYTES; }

// Lays out at the end of wire the packets of an encoded stream of `size` bytes, with their heads
// still empty: the offset of the first packet.
std::size_t LayOutPackets(std::size_t size, std::size_t largest, std::vector<std::uint8_t>& wire) {
  // An offset is returned, not a pointer, because the resize may move the vector's storage.
  const std::size_t start = wire.size();
  wire.resize(start + ZfkPacketsBytes(size, largest));
  return start;
}

// Copies an encoded stream into the payloads of packets laid out from wire[start] on. Kept apart
// so the compiler, knowing a payload is at most 4000 bytes, does not inline its copies as string
// instructions, which take about twice as long as the library's copy here.
#if defined(__clang__)
__attribute__((noinline))
#else
__attribute__((noipa))
#endif
void CopyIntoPackets(const std::uint8_t* encoded, std::size_t size,
                                            std::size_t largest, std::vector<std::uint8_t>& wire,
                                            std::size_t start) {
  for (std::size_t at = 0; at < size; at += largest) {
    // Since at is a multiple of largest, at / largest is the packet's index. With largest 4000, at
    // = 8000 is packet 2, whose head starts 8120 bytes after start and whose payload starts 60
    // bytes later.
    const std::size_t packet = start + at / largest * (largest + ZFK_PACKET_OVERHEAD);
    std::memcpy(wire.data() + packet + ZFK_PACKET_OVERHEAD, encoded + at, std::min(largest, size - at));
  }
}

}  // namespace

void ZfkBuildPacket(ZfkPacketHeader header, const std::uint8_t* payload, std::size_t P, bool checksum,
                    std::vector<std::uint8_t>& wire) {
  // The payload must not point into wire: the resize may reallocate and leave it dangling.
  const std::size_t start = wire.size();
  wire.resize(start + ZFK_PACKET_OVERHEAD + P);
  std::uint8_t* p = wire.data() + start;
  if (P) std::memcpy(p + ZFK_PACKET_OVERHEAD, payload, P);
  SealPacket(p, header, P, checksum);
}

std::size_t ZfkPacketsBytes(std::size_t size, std::size_t largest) {
  // The division rounds up, so a partly filled last packet gets its overhead too: 9000 bytes at
  // 4000 each make 3 packets and 9000 + 180 = 9180 bytes. largest must not be 0.
  return size + (size + largest - 1) / largest * ZFK_PACKET_OVERHEAD;
}

bool ZfkPacketChecksumOk(const std::uint8_t* packet, std::size_t size) {
  platform::ByteReader in(packet, size);
  // Skips L and header words 0 and 1, which leaves the reader at the checksum flag.
  in.Skip(12);
  const std::uint32_t flag = in.U32();
  const std::uint32_t expected = in.U32();
  if (in.Failed()) return false;  // too short to hold the checksum words
  if (flag == 0) return true;
  // The sum was taken while words 2 and 3 were 0: the packet's first 20 bytes go in so.
  std::uint8_t head[20] = {};
  std::memcpy(head, packet, 12);
  std::uint32_t crc = 0xFFFFFFFFu;
  Crc().Update(head, sizeof head, crc);
  // The reads above succeeded, so size is at least 20 and the subtraction cannot wrap. Feeding the
  // sum in two parts leaves the received packet unmodified.
  Crc().Update(packet + 20, size - 20, crc);
  // The running value starts as all ones and is inverted at the end, as CRC-32 requires, to
  // compare with the finished sum that SealPacket stores.
  return ~crc == expected;
}

int ZfkBuildPlainMessage(const ZfkMessage& message, std::vector<std::uint8_t>& plain) {
  // A negative length must be refused before the cast below, which would turn it into a huge size.
  if (message.length < 0 || (message.length > 0 && !message.data)) return 0;
  const std::size_t n = static_cast<std::size_t>(message.length);
  plain.resize(kPlainHeadBytes + n);
  WritePlainHead(message, plain.data());
  if (n) std::memcpy(plain.data() + kPlainHeadBytes, message.data, n);
  return 1;
}

int ZfkParsePlainMessage(const std::uint8_t* plain, std::size_t size, ZfkMessagePtr& message) {
  if (!plain || size < kPlainHeadBytes) return 0;
  platform::ByteReader in(plain, size);
  ZfkMessage head;
  head.reserved0 = in.I32();
  head.code = in.I32();
  for (std::int32_t& word : head.words) word = in.I32();
  const std::int32_t length = in.I32();
  // The announced data must be there in full.
  if (in.Failed() || length < 0 || static_cast<std::size_t>(length) > in.Remaining()) return 0;
  // head.length is still 0 here, and the record gets its length only once its block is filled. If
  // that allocation fails, the record is freed in a consistent state and the caller's pointer is
  // unchanged.
  ZfkMessagePtr m(new (std::nothrow) ZfkMessage{head});
  if (!m) return 0;
  if (length > 0) {
    m->data = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(length)];
    if (!m->data) return 0;
    in.Bytes(m->data, static_cast<std::size_t>(length));
    m->length = length;
  }
  message = std::move(m);
  return 1;
}

int ZfkDecodeJoined(const ZfkSource& from, std::vector<std::uint8_t>& joined, CZfkPacketCodec& codec,
                    ZfkSourcePtr& source, ZfkMessagePtr& message) {
  std::size_t offset = 0, length = 0;
  // Decode works inside joined, so its former content is gone afterwards, even when a later step
  // fails. offset and length mark where the plain bytes lie in it.
  if (joined.empty() || !codec.Decode(joined, offset, length)) return 0;
  ZfkMessagePtr m;
  if (!ZfkParsePlainMessage(joined.data() + offset, length, m)) return 0;
  ZfkSourcePtr s(new (std::nothrow) ZfkSource(from));
  if (!s) return 0;
  // Nothing can fail from here on. On the earlier returns the local owners free whatever was made.
  source = std::move(s);
  message = std::move(m);
  return 1;
}

int ZfkDecodeMessage(const ZfkSource& from, const std::uint8_t* frames, std::size_t size,
                     CZfkPacketCodec& codec, std::size_t largestChunk, ZfkSourcePtr& source,
                     ZfkMessagePtr& message, std::vector<std::uint8_t>* scratch) {
  std::vector<std::uint8_t> local;
  std::vector<std::uint8_t>& joined = scratch ? *scratch : local;
  // An empty or malformed run of frames gives 0 here, so the codec is not reached.
  if (ZfkJoinChunks(frames, size, joined, largestChunk) == 0) return 0;
  return ZfkDecodeJoined(from, joined, codec, source, message);
}

int ZfkEncodeMessage(const ZfkMessage& message, CZfkPacketCodec& codec, std::size_t largest,
                     CByteBuffer& chunks) {
  std::vector<std::uint8_t> plain, encoded;
  if (!ZfkBuildPlainMessage(message, plain) || !codec.Encode(plain.data(), plain.size(), encoded)) return 0;
  CByteBuffer source;
  if (!source.Append(encoded.data(), encoded.size())) return 0;
  // The split reports its number of frames, which is reduced to 1 or 0; a largest out of range
  // gives 0 frames and so fails here.
  return ZfkSplitChunks(source, chunks, largest) > 0 ? 1 : 0;
}

// Serials are drawn one packet at a time, so other users of the counter can cause gaps within a
// message. When a later frame is refused, the packets built before it stay in wire and their
// serials are spent.
int ZfkBuildPackets(const CByteBuffer& chunks, const ZfkPacketHeader& base,
                    std::atomic<std::uint32_t>& serial, bool checksum, std::size_t largest,
                    std::vector<std::uint8_t>& wire) {
  ZfkPacketHeader h = base;
  h.fragment = 0;
  const std::size_t size = chunks.GetSize();
  std::size_t at = 0;
  // One allocation for the usual case of full chunks; the max keeps a largest of 0 from dividing
  // by zero.
  wire.reserve(wire.size() + size + (size / std::max<std::size_t>(largest, 1) + 1) * ZFK_PACKET_OVERHEAD);
  while (at < size) {
    platform::ByteReader frame(chunks.GetData(at), size - at);
    const std::uint32_t n = frame.U32();
    if (frame.Failed()) return 0;
    at += 4;
    // Comparing with size - at, rather than adding n to at, cannot overflow: at is at most size
    // once the length word has been read.
    if (n > size - at || n > largest) return 0;
    h.serial = serial.fetch_add(1) + 1;
    h.fragment += 1;
    // Four bytes or fewer cannot hold another frame with data. For frames of 4000 and 100 bytes,
    // size is 4108: after the first 104 bytes remain, so last is 0; after the second none remain,
    // so it is 1.
    h.last = (size - at - n <= 4) ? 1 : 0;
    ZfkBuildPacket(h, chunks.GetData(at), n, checksum, wire);
    at += n;
  }
  return 1;
}

int ZfkBuildPacketsFromStream(const std::uint8_t* encoded, std::size_t size, const ZfkPacketHeader& base,
                              std::atomic<std::uint32_t>& serial, bool checksum, std::size_t largest,
                              std::vector<std::uint8_t>& wire) {
  if (!LargestOk(largest) || (!encoded && size)) return 0;
  // An empty stream succeeds without adding a packet or drawing a serial.
  if (size == 0) return 1;
  const std::size_t start = LayOutPackets(size, largest, wire);
  CopyIntoPackets(encoded, size, largest, wire, start);
  return ZfkSealPackets(wire.data() + start, size, base, serial, checksum, largest);
}

std::size_t ZfkEncodeIntoPackets(const ZfkMessage& message, CZfkPacketCodec& codec, std::size_t largest,
                                 std::vector<std::uint8_t>& wire) {
  if (!LargestOk(largest) || message.length < 0 || (message.length > 0 && !message.data)) return 0;
  // A size of 0 can only mean settings without direct encoding here, as the other causes were
  // refused above.
  if (ZfkDirectPacketsBytes(message, codec, largest) == 0) {
    // Other settings: the encoded size is known only once encoded.
    std::vector<std::uint8_t> plain, encoded;
    if (!ZfkBuildPlainMessage(message, plain) || !codec.Encode(plain.data(), plain.size(), encoded)) return 0;
    // The layout call is an argument, so wire has its new size before the copy begins; it runs
    // only after encoding succeeded, which leaves wire untouched on failure.
    CopyIntoPackets(encoded.data(), encoded.size(), largest, wire,
                    LayOutPackets(encoded.size(), largest, wire));
    return encoded.size();
  }
  const std::size_t start = wire.size();
  wire.resize(start + ZfkDirectPacketsBytes(message, codec, largest));
  const std::size_t size = ZfkEncodeIntoPacketsAt(message, codec, largest, wire.data() + start);
  // Takes the laid-out packets off again, so a failed message leaves no empty ones in wire.
  if (size == 0) wire.resize(start);
  return size;
}

std::size_t ZfkDirectPacketsBytes(const ZfkMessage& message, CZfkPacketCodec& codec, std::size_t largest) {
  if (!LargestOk(largest) || message.length < 0 || (message.length > 0 && !message.data)) return 0;
  const std::size_t size =
      codec.DirectEncodedSize(kPlainHeadBytes + static_cast<std::size_t>(message.length));
  return size == 0 ? 0 : ZfkPacketsBytes(size, largest);
}

std::size_t ZfkEncodeIntoPacketsAt(const ZfkMessage& message, CZfkPacketCodec& codec, std::size_t largest,
                                   std::uint8_t* packets) {
  // This one test covers a malformed message, a bad largest and settings without direct encoding.
  if (ZfkDirectPacketsBytes(message, codec, largest) == 0 || !packets) return 0;
  // The game's settings: the message is enciphered straight into the packets' payloads.
  const std::size_t n = static_cast<std::size_t>(message.length);
  std::uint8_t head[kPlainHeadBytes];
  WritePlainHead(message, head);
  // The stride exceeds the piece by the 60 bytes between payloads. With largest 4000, stream byte
  // 3999 ends the first payload and byte 4000 lands at 4060 from out, the start of the second.
  if (!codec.EncodeInPieces(head, sizeof head, message.data, n, packets + ZFK_PACKET_OVERHEAD, largest,
                            largest + ZFK_PACKET_OVERHEAD)) {
    return 0;
  }
  return codec.DirectEncodedSize(kPlainHeadBytes + n);
}

int ZfkSealPackets(std::uint8_t* packets, std::size_t size, const ZfkPacketHeader& base,
                   std::atomic<std::uint32_t>& serial, bool checksum, std::size_t largest) {
  if (!LargestOk(largest)) return 0;
  ZfkPacketHeader h = base;
  h.fragment = 0;
  // The message's packets take their serials together, one after another.
  const auto packetCount = static_cast<std::uint32_t>((size + largest - 1) / largest);
  // fetch_add returns the old count and the loop increments before use: from 10, three packets get
  // 11, 12 and 13, and the counter stands at 13.
  std::uint32_t next = serial.fetch_add(packetCount);
  for (std::size_t at = 0; at < size; at += largest) {
    const std::size_t n = std::min(largest, size - at);
    h.serial = ++next;
    h.fragment += 1;
    // Compared with the exact size, so a stream that fills its last packet completely still marks
    // that packet as last.
    h.last = at + n == size ? 1 : 0;
    SealPacket(packets + at / largest * (largest + ZFK_PACKET_OVERHEAD), h, n, checksum);
  }
  return 1;
}
