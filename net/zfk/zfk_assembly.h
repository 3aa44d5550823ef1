// One message under reassembly: the payloads of its packets in order, decoded once the last one
// is in. A message in the game's settings (enciphered with the codec's own key, not compressed,
// its heads sane) is deciphered as its packets come, from them straight into the data block that
// the delivered record takes over, so its bytes are moved once after the socket's read. Any other
// message is joined and decoded whole by ZfkDecodeJoined. Both roads give the same record and
// refuse the same messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/zfk/zfk_packet.h"

class CZfkAssembly {
 public:
  CZfkAssembly() = default;
  ~CZfkAssembly() { Clear(); }
  CZfkAssembly(const CZfkAssembly&) = delete;
  CZfkAssembly& operator=(const CZfkAssembly&) = delete;

  // Drops the message under way.
  void Clear();
  // Payload bytes taken since the message began.
  std::size_t Size() const { return m_size; }
  // Takes the next packet's payload; the first of a message picks the road. The codec must be the
  // same for every payload of a message and its Finish.
  void Append(const std::uint8_t* payload, std::size_t n, CZfkPacketCodec& codec);
  // The message is complete: 1 with its record in `message` (the caller owns its data block), 0
  // when it cannot be decoded. The assembly is empty afterwards either way.
  int Finish(CZfkPacketCodec& codec, ZfkMessage& message);

 private:
  enum class Road { kNone, kDirect, kJoined };
  bool StartDirect(const std::uint8_t* payload, std::size_t n, CZfkPacketCodec& codec);
  void Decipher(const std::uint8_t* in, std::size_t n, CZfkPacketCodec& codec);
  void DecipherBlocks(const std::uint8_t* in, std::size_t blocks, CZfkPacketCodec& codec);
  // The blocks that cannot go straight into the data block in a group of four (one split
  // between two payloads, the last ones of a payload, the one the data ends in) wait side by
  // side and are deciphered together: one call for many instead of one call each.
  void Stage(const std::uint8_t* block, std::size_t at, CZfkPacketCodec& codec);
  void FlushStage(CZfkPacketCodec& codec);

  Road m_road = Road::kNone;
  std::size_t m_size = 0;
  // The joined road: the payloads one after another.
  std::vector<std::uint8_t> m_joined;
  // The direct road: the cipher body's announced size, the record read from the plain head with
  // its data block, how much of the body has been deciphered, and the bytes of a block split
  // between two payloads.
  std::size_t m_body = 0;
  ZfkMessage m_message;
  std::size_t m_bodyAt = 0;
  std::uint8_t m_carry[16] = {};
  std::size_t m_carryBytes = 0;
  static constexpr std::size_t kStageBlocks = 16;
  std::uint8_t m_stage[16 * kStageBlocks] = {};
  std::size_t m_stageAt[kStageBlocks] = {};  // data offset of each staged block
  std::size_t m_staged = 0;
};
