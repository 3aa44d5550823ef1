// Helpers of the socket library's tests: a fixed test key, messages, and the wire bytes that a
// peer sends for them, built through the library's own send road.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "net/zfk/zfk_codec.h"
#include "net/zfk/zfk_packet.h"
#include "platform/base/byte_reader.h"

namespace zfktest {

// Little-endian words of wire bytes the test built or received (4 bytes there).
inline std::uint32_t GetU32(const std::uint8_t* p) { return platform::ByteReader(p, 4).U32(); }
inline std::int32_t GetI32(const std::uint8_t* p) { return platform::ByteReader(p, 4).I32(); }
inline void PutU32(std::uint8_t* p, std::uint32_t v) { platform::ByteWriter(p, 4).U32(v); }
inline void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.resize(out.size() + 4);
  PutU32(out.data() + out.size() - 4, v);
}

// A fixed 128-byte key table; AES-128 uses its first 16 bytes.
inline const std::array<std::uint8_t, 128>& TestKey() {
  static const std::array<std::uint8_t, 128> key = [] {
    std::array<std::uint8_t, 128> k{};
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return k;
  }();
  return key;
}

// The codec of the game's settings (AES with the test key, no compression flags).
inline CZfkPacketCodec GameCodec() { return CZfkPacketCodec(TestKey().data(), 128, ZFK_CIPHER_AES, 0); }

inline ZfkCodecParams GameParams(std::size_t largest = ZFK_GAME_LARGEST_PAYLOAD) {
  ZfkCodecParams p;
  p.key = TestKey().data();
  p.keyBits = 128;
  p.cipherFlags = ZFK_CIPHER_AES;
  p.compressionFlags = 0;
  p.largestPayload = largest;
  p.checksum = true;
  return p;
}

inline std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed = 1) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

// A message record over caller-owned data (not freed by the record).
inline ZfkMessage MessageOf(std::int32_t code, std::vector<std::uint8_t>& data) {
  ZfkMessage m;
  m.code = code;
  m.length = static_cast<std::int32_t>(data.size());
  m.data = data.empty() ? nullptr : data.data();
  return m;
}

// The packets of one message of the given kind and sequence, as the other side sends them.
inline std::vector<std::uint8_t> WireOf(std::uint32_t kind, std::int32_t sequence, std::int32_t code,
                                        std::vector<std::uint8_t> data, const ZfkCodecParams& params,
                                        std::atomic<std::uint32_t>& serial, bool replyWanted = false) {
  CZfkPacketCodec codec(params.key, params.keyBits, params.cipherFlags, params.compressionFlags);
  ZfkMessage m = MessageOf(code, data);
  CByteBuffer chunks;
  std::vector<std::uint8_t> wire;
  if (!ZfkEncodeMessage(m, codec, params.largestPayload, chunks)) return wire;
  ZfkPacketHeader h;
  h.kind = kind;
  h.sequence = sequence;
  h.replyWanted = replyWanted ? 1 : 0;
  ZfkBuildPackets(chunks, h, serial, params.checksum, params.largestPayload, wire);
  return wire;
}

}  // namespace zfktest
