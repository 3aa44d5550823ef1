#include "net/zfk/zfk_assembly.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/byte_reader.h"

namespace {

// Reassembly buffers keep their room between messages up to this size.
constexpr std::size_t kKeepBytes = 256 * 1024;
// Messages up to this size take the direct road: its data block is made, at the size the plain
// head announces, when the first packet comes. Larger ones are joined as they come, so a peer
// cannot make the client set aside more than this before sending it.
constexpr std::size_t kLargestDirect = 256 * 1024;
// The cipher step's head, then the compression step's head and the plain head inside the cipher
// body: three whole blocks.
constexpr std::size_t kCipherHead = ZFK_STEP_HEAD_BYTES;
constexpr std::size_t kPlainStart = ZFK_STEP_HEAD_BYTES + ZFK_PLAIN_HEAD_BYTES;
static_assert(kPlainStart % 16 == 0, "the data starts on a block of the cipher body");

}  // namespace

void CZfkAssembly::Clear() {
  ZfkFreeMessageData(&m_message);
  m_message = ZfkMessage{};
  m_road = Road::kNone;
  m_size = 0;
  m_joined.clear();
  if (m_joined.capacity() > kKeepBytes) std::vector<std::uint8_t>().swap(m_joined);
  m_carryBytes = 0;
  m_staged = 0;
}

void CZfkAssembly::Append(const std::uint8_t* payload, std::size_t n, CZfkPacketCodec& codec) {
  if (n == 0) return;
  if (m_road == Road::kNone) {
    m_road = StartDirect(payload, n, codec) ? Road::kDirect : Road::kJoined;
    if (m_road == Road::kDirect) {
      m_size = kCipherHead + kPlainStart;
      Decipher(payload + m_size, n - m_size, codec);
      m_size = n;
      return;
    }
  }
  m_size += n;
  if (m_road == Road::kJoined) {
    m_joined.insert(m_joined.end(), payload, payload + n);
  } else {
    Decipher(payload, n, codec);
  }
}

// The direct road needs the heads to be what Decode and the plain message's reader accept, in
// the first payload: the cipher step's with the codec's own flags, the compression step's with
// none, and a data length within the announced input. Only the total size is left to check at
// the end (the body announced must be what came).
bool CZfkAssembly::StartDirect(const std::uint8_t* payload, std::size_t n, CZfkPacketCodec& codec) {
  if (n < kCipherHead + kPlainStart) return false;
  platform::ByteReader cipher(payload, kCipherHead);
  const std::uint32_t flags = cipher.U32() & ~(ZFK_STEP_ENCODE | ZFK_STEP_DECODE);
  const std::uint32_t input = cipher.U32();
  cipher.Skip(8);
  const std::uint32_t body = cipher.U32();
  if (!codec.DecipherOwn(flags) || body % 16 != 0 || input > body || input < kPlainStart) return false;
  std::uint8_t plain[kPlainStart];
  codec.DecryptBlocks(payload + kCipherHead, plain, kPlainStart / 16);
  platform::ByteReader in(plain, sizeof plain);
  if ((in.U32() & ~(ZFK_STEP_ENCODE | ZFK_STEP_DECODE)) != 0) return false;  // compressed
  in.Skip(ZFK_STEP_HEAD_BYTES - 4);
  ZfkMessage head;
  head.reserved0 = in.I32();
  head.code = in.I32();
  for (std::int32_t& word : head.words) word = in.I32();
  const std::int32_t length = in.I32();
  if (length < 0 || static_cast<std::size_t>(length) > input - kPlainStart ||
      static_cast<std::size_t>(length) > kLargestDirect) {
    return false;
  }
  if (length > 0) {
    head.data = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(length)];
    if (!head.data) return false;
    head.length = length;
  }
  m_message = head;
  m_body = body;
  m_bodyAt = kPlainStart;
  m_carryBytes = 0;
  return true;
}

void CZfkAssembly::Decipher(const std::uint8_t* in, std::size_t n, CZfkPacketCodec& codec) {
  if (m_carryBytes > 0) {
    const std::size_t take = std::min(n, 16 - m_carryBytes);
    std::memcpy(m_carry + m_carryBytes, in, take);
    m_carryBytes += take;
    in += take;
    n -= take;
    if (m_carryBytes < 16) return;
    DecipherBlocks(m_carry, 1, codec);
    m_carryBytes = 0;
  }
  const std::size_t whole = n / 16;
  if (whole > 0) DecipherBlocks(in, whole, codec);
  m_carryBytes = n - 16 * whole;
  if (m_carryBytes > 0) std::memcpy(m_carry, in + 16 * whole, m_carryBytes);
}

// Blocks of the cipher body from m_bodyAt on: whole blocks within the data go into the data block
// in groups of four, the few left over and the one the data ends in are staged, the padding after
// the data is only counted.
void CZfkAssembly::DecipherBlocks(const std::uint8_t* in, std::size_t blocks, CZfkPacketCodec& codec) {
  const std::size_t at = m_bodyAt - kPlainStart;  // data offset of the first block
  const std::size_t length = static_cast<std::size_t>(m_message.length);
  m_bodyAt += 16 * blocks;
  if (at >= length) return;
  const std::size_t withData = std::min(blocks, (length - at + 15) / 16);
  const std::size_t direct = std::min(withData, (length - at) / 16) & ~std::size_t{3};
  if (direct > 0) codec.DecryptBlocks(in, m_message.data + at, direct);
  for (std::size_t b = direct; b < withData; ++b) Stage(in + 16 * b, at + 16 * b, codec);
}

void CZfkAssembly::Stage(const std::uint8_t* block, std::size_t at, CZfkPacketCodec& codec) {
  if (m_staged == kStageBlocks) FlushStage(codec);
  std::memcpy(m_stage + 16 * m_staged, block, 16);
  m_stageAt[m_staged++] = at;
}

void CZfkAssembly::FlushStage(CZfkPacketCodec& codec) {
  if (m_staged == 0) return;
  codec.DecryptBlocks(m_stage, m_stage, m_staged);
  const std::size_t length = static_cast<std::size_t>(m_message.length);
  for (std::size_t i = 0; i < m_staged; ++i) {
    std::memcpy(m_message.data + m_stageAt[i], m_stage + 16 * i,
                std::min<std::size_t>(length - m_stageAt[i], 16));
  }
  m_staged = 0;
}

int CZfkAssembly::Finish(CZfkPacketCodec& codec, ZfkMessage& message) {
  int ok = 0;
  if (m_road == Road::kDirect) {
    // The body announced must be exactly what came (so it ended on a whole block).
    if (m_size - kCipherHead == m_body) {
      FlushStage(codec);
      message = m_message;
      m_message = ZfkMessage{};
      ok = 1;
    }
  } else {
    ZfkSourcePtr source;
    ZfkMessagePtr record;
    if (ZfkDecodeJoined(ZfkSource{}, m_joined, codec, source, record)) {
      message = *record;
      record->data = nullptr;  // the caller owns the block now
      ok = 1;
    }
  }
  Clear();
  return ok;
}
