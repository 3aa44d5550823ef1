// Arbitrary byte streams into the receive state machine of one peer. The last input byte picks
// the options: bit 0 wraps the bytes into well-formed packets (so fragment bookkeeping, joining
// and decoding see them) instead of feeding them raw, bit 1 awaits a reply, bits 2-3 pick the
// largest payload, bits 4-7 the size of the pieces the stream is fed in. Invariants: the peer
// never holds more than one packet and one capped message, and nothing leaks or crashes.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/zfk/zfk_peer.h"

namespace {

const std::uint8_t kKey[16] = {3, 10, 17, 24, 31, 38, 45, 52, 59, 66, 73, 80, 87, 94, 101, 108};

class Drop : public IZfkMessageSink {
 public:
  void OnPeerMessage(ZfkSourcePtr source, ZfkMessagePtr message) override {
    if (!source || !message || message->length < 0 || (message->length > 0 && !message->data)) std::abort();
  }
};

void Check(const ZfkPeer& peer) {
  if (peer.BufferedBytes() > ZFK_PACKET_OVERHEAD + ZFK_MAX_CHUNK_BYTES) std::abort();
  if (peer.MessageBytes() > ZFK_MAX_MESSAGE_BYTES) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[size - 1];
  --size;
  static const std::size_t kLargest[4] = {4000, 64, 17, 1000};
  ZfkCodecParams params;
  params.key = kKey;
  params.keyBits = 128;
  params.cipherFlags = ZFK_CIPHER_AES;
  params.largestPayload = kLargest[(options >> 2) & 3];
  Drop sink;
  ZfkPeer peer(&sink, params);
  if (options & 2) peer.ExpectReply(1);

  std::vector<std::uint8_t> stream;
  if (options & 1) {
    // Each piece of the input becomes the payload of one packet: a 4-byte prefix gives kind,
    // sequence, fragment and the last flag.
    std::atomic<std::uint32_t> serial{0};
    std::size_t at = 0;
    while (size - at >= 4) {
      ZfkPacketHeader h;
      h.kind = 1 + (data[at] & 1);
      h.sequence = 1 + (data[at + 1] & 3);
      h.fragment = 1 + (data[at + 2] & 7);
      h.last = data[at + 3] & 1;
      h.serial = ++serial;
      at += 4;
      const std::size_t n =
          std::min<std::size_t>({size - at, params.largestPayload, 1u + (data[at - 1] >> 1) * 40u});
      ZfkBuildPacket(h, data + at, n, true, stream);
      at += n;
    }
  } else {
    stream.assign(data, data + size);
  }
  const std::size_t piece = 1 + (options >> 4) * 97;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    peer.Feed(stream.data() + at, std::min(piece, stream.size() - at));
    Check(peer);
  }
  return 0;
}
