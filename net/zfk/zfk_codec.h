// The message codec: a compression step (zlib) and then a cipher step (AES in electronic code
// book) turn a plain message into the encoded stream that is cut into chunks, one per packet; the
// receiver undoes them in the opposite order. Each step writes a 20-byte frame head
// [flags][input length][0][0][body length] in front of its body (little-endian words).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/base/byte_buffer.h"
#include "net/zfk/zfk_aes.h"

inline constexpr std::uint32_t ZFK_CIPHER_AES = 0x100;
inline constexpr std::uint32_t ZFK_COMPRESS_ZLIB = 0x400;
// Added to a step's flags when it calls its transform.
inline constexpr std::uint32_t ZFK_STEP_ENCODE = 1;
inline constexpr std::uint32_t ZFK_STEP_DECODE = 2;
inline constexpr int ZFK_MODE_ENCODE = 1;
inline constexpr int ZFK_MODE_DECODE = 2;

inline constexpr std::size_t ZFK_STEP_HEAD_BYTES = 20;
// The chunk copy buffer of the protocol holds 4000 bytes: no chunk is ever longer.
inline constexpr std::size_t ZFK_MAX_CHUNK_BYTES = 4000;
// Limit of one reassembled message and of one inflated body. Nothing the game sends comes near
// it; a peer cannot make the client hold more.
inline constexpr std::size_t ZFK_MAX_MESSAGE_BYTES = 4u << 20;

// The zlib step. Stateless.
class CZfkCompressor {
 public:
  virtual ~CZfkCompressor() = default;
  // 0 unless flags hold 0x400; flag bit 1 deflates, bit 2 inflates (refused beyond
  // ZFK_MAX_MESSAGE_BYTES). Succeeds when the output is not empty; output is replaced.
  static int Transform(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& output,
                       std::uint32_t flags);
};

// The AES step. Stateless.
class CZfkEncryptor {
 public:
  virtual ~CZfkEncryptor() = default;
  // 0 unless flags hold 0x100. outputLength is always set to length rounded up to 16; a null
  // output asks only for it. Bit 1 enciphers (a last partial block is completed with zero bytes),
  // bit 2 deciphers (length must be a multiple of 16), neither is refused. The key is the first
  // keyBits / 8 bytes of key.
  static int Transform(const std::uint8_t* key, int keyBits, const std::uint8_t* data, std::size_t length,
                       std::uint8_t* output, std::size_t& outputLength, std::uint32_t flags);
};

class CZfkPacketCodec {
 public:
  CZfkPacketCodec(const std::uint8_t* key, int keyBits, std::uint32_t cipherFlags,
                  std::uint32_t compressionFlags);
  virtual ~CZfkPacketCodec() = default;

  // Stores the settings (the key bytes are not copied: they must outlive the codec); 1.
  int SetParams(const std::uint8_t* key, int keyBits, std::uint32_t cipherFlags,
                std::uint32_t compressionFlags);

  // Mode 1 encodes the whole buffer in place, mode 2 decodes it; anything else is refused.
  int Transform(std::vector<std::uint8_t>& buffer, int mode);
  int CompressionStep(std::vector<std::uint8_t>& buffer, int mode);
  int CipherStep(std::vector<std::uint8_t>& buffer, int mode);
  // Passes a file through the cipher step in blocks of blockSize bytes. Encoding writes each
  // block's whole step output (its head and its enciphered body, which is longer than the block);
  // decoding reads those blocks back one head at a time, so the two are each other's inverse.
  // 1, or 0 when a file cannot be opened, a block is malformed or a write fails.
  int TransformFile(const char* inputPath, const char* outputPath, std::size_t blockSize, int mode);

  // The same two transforms without moving bytes more than needed. Encode writes the encoded
  // stream of n plain bytes into out. Decode works inside buffer and gives the plain bytes as
  // buffer[offset, offset + length).
  int Encode(const std::uint8_t* plain, std::size_t n, std::vector<std::uint8_t>& out);
  int Decode(std::vector<std::uint8_t>& buffer, std::size_t& offset, std::size_t& length);

  // For the game's settings (AES with a usable key, no compression): the size of the encoded
  // stream of n plain bytes, known before encoding; 0 under any other settings.
  std::size_t DirectEncodedSize(std::size_t n);
  // Encode under those settings, with the plain bytes given as a head (at most 64 bytes) followed
  // by data, and the stream written in pieces: its byte t goes to out + (t / piece) * stride +
  // t % piece (the packets' payloads). 0 under any other settings.
  int EncodeInPieces(const std::uint8_t* head, std::size_t headLength, const std::uint8_t* data,
                     std::size_t n, std::uint8_t* out, std::size_t piece, std::size_t stride);
  // Whether Decode deciphers a body whose cipher head carries `flags` with this codec's own key
  // (then DecryptBlocks does what it would).
  bool DecipherOwn(std::uint32_t flags);
  void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;

 private:
  int CipherDecode(std::vector<std::uint8_t>& buffer, std::size_t& offset, std::size_t& length);
  int CompressionDecode(std::vector<std::uint8_t>& buffer, std::size_t& offset, std::size_t& length);
  bool CipherReady();

  const std::uint8_t* m_key = nullptr;
  int m_keyBits = 0;
  std::uint32_t m_cipherFlags = 0;
  std::uint32_t m_compressionFlags = 0;
  CZfkCompressor m_compressor;
  CZfkEncryptor m_encryptor;
  CZfkAes m_aes;
  bool m_aesReady = false;
};

// Moves source into destination as chunk frames [u32 length][bytes]: every frame but the last
// holds `largest` bytes, the last 1 to `largest`. Source ends empty. The result is the number of
// frames; largest must be 1 to ZFK_MAX_CHUNK_BYTES, else nothing moves and the result is 0.
int ZfkSplitChunks(CByteBuffer& source, CByteBuffer& destination, std::size_t largest);
// Joins chunk frames back into one stream. 0 (a refusal) for a frame longer than `largest`, a
// negative length or a frame announcing more bytes than remain; also 0 for an empty source.
int ZfkJoinChunks(const std::uint8_t* source, std::size_t size, std::vector<std::uint8_t>& destination,
                  std::size_t largest);
