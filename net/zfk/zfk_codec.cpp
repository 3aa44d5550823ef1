#include "net/zfk/zfk_codec.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "net/base/zfk_log.h"
#include "net/zfk/zfk_bytes.h"
#include "platform/base/byte_reader.h"
#include "platform/base/path.h"

namespace {

constexpr std::size_t kDeflateInput = 32768;
constexpr std::size_t kDeflatePiece = 4096;
constexpr std::size_t kInflateInput = 4096;
constexpr std::size_t kInflatePiece = 32768;

std::size_t RoundUp16(std::size_t n) { return (n + 15) & ~std::size_t{15}; }

void PutHead(std::uint8_t* p, std::uint32_t flags, std::size_t inputLength, std::size_t bodyLength) {
  platform::ByteWriter out(p, ZFK_STEP_HEAD_BYTES);
  out.U32(flags);
  out.U32(static_cast<std::uint32_t>(inputLength));
  out.Zeros(8);
  out.U32(static_cast<std::uint32_t>(bodyLength));
}

int Deflate(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& output) {
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return 0;
  CZfkByteSource source(data, length);
  CZfkByteSink sink(ZFK_MAX_MESSAGE_BYTES);
  std::uint8_t in[kDeflateInput];
  std::uint8_t piece[kDeflatePiece];
  bool ok = true;
  // The stream is flushed, never finished: the peer inflates it with sync flushes as well.
  while (ok && source.Remaining() > 0) {
    z.next_in = in;
    z.avail_in = static_cast<uInt>(source.Read(in, sizeof in));
    do {
      z.next_out = piece;
      z.avail_out = sizeof piece;
      if (deflate(&z, Z_SYNC_FLUSH) != Z_OK || !sink.Write(piece, sizeof piece - z.avail_out)) ok = false;
    } while (ok && z.avail_out == 0);
  }
  deflateEnd(&z);
  if (!ok || sink.Bytes().empty()) return 0;
  output = std::move(sink.Bytes());
  return 1;
}

int Inflate(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& output) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return 0;
  CZfkByteSource source(data, length);
  CZfkByteSink sink(ZFK_MAX_MESSAGE_BYTES);
  std::uint8_t in[kInflateInput];
  std::vector<std::uint8_t> piece(kInflatePiece);
  bool ok = true, done = false;
  while (ok && !done && source.Remaining() > 0) {
    z.next_in = in;
    z.avail_in = static_cast<uInt>(source.Read(in, sizeof in));
    do {
      z.next_out = piece.data();
      z.avail_out = static_cast<uInt>(piece.size());
      const int rc = inflate(&z, Z_SYNC_FLUSH);
      if (rc == Z_STREAM_END) done = true;
      // Z_BUF_ERROR only says that no progress was possible with this input: take more.
      else if (rc != Z_OK && rc != Z_BUF_ERROR)
        ok = false;
      // Beyond the limit the body is refused, as a message that could not be decoded.
      if (ok && !sink.Write(piece.data(), piece.size() - z.avail_out)) ok = false;
    } while (ok && !done && z.avail_out == 0);
  }
  // A body is one stream: bytes after its end belong to nothing and make it malformed.
  if (done && (z.avail_in != 0 || source.Remaining() != 0)) ok = false;
  inflateEnd(&z);
  if (!ok || sink.Bytes().empty()) return 0;
  output = std::move(sink.Bytes());
  return 1;
}

// Where an encoded stream goes: cut into pieces of `piece` bytes, piece k starting at
// out + k * stride (one piece of unlimited length is a plain buffer).
struct StreamPieces {
  std::uint8_t* out;
  std::size_t piece = SIZE_MAX;
  std::size_t stride = 0;

  std::uint8_t* At(std::size_t t) const { return out + (t / piece) * stride + t % piece; }
  // Bytes from stream byte t to the end of its piece.
  std::size_t Room(std::size_t t) const { return piece - t % piece; }
  void Put(std::size_t t, const std::uint8_t* p, std::size_t n) const {
    while (n > 0) {
      const std::size_t m = std::min(n, Room(t));
      std::memcpy(At(t), p, m);
      t += m;
      p += m;
      n -= m;
    }
  }
};

// Enciphers head || data, completed with zero bytes to whole blocks, into the stream from byte
// `at` on (RoundUp16 bytes). The blocks that lie wholly in data and in one piece are enciphered
// straight from it; only the few that straddle the head, the end or two pieces are staged, side
// by side, so that one call enciphers them together.
void EncryptJoined(const CZfkAes& aes, const std::uint8_t* head, std::size_t headLength,
                   const std::uint8_t* data, std::size_t n, const StreamPieces& to, std::size_t at) {
  const std::size_t total = headLength + n;
  const std::size_t blocks = RoundUp16(total) / 16;
  constexpr std::size_t kStage = 4;
  std::uint8_t stage[16 * kStage];
  std::size_t stagedAt[kStage];
  std::size_t staged = 0;
  const auto flush = [&] {
    aes.EncryptBlocks(stage, stage, staged);
    for (std::size_t i = 0; i < staged; ++i) to.Put(at + 16 * stagedAt[i], stage + 16 * i, 16);
    staged = 0;
  };
  const auto stageBlock = [&](std::size_t b) {
    std::uint8_t* block = stage + 16 * staged;
    std::memset(block, 0, 16);
    const std::size_t from = 16 * b, stop = std::min(from + 16, total);
    if (from < headLength) std::memcpy(block, head + from, std::min(stop, headLength) - from);
    const std::size_t dataFrom = std::max(from, headLength);
    if (dataFrom < stop)
      std::memcpy(block + (dataFrom - from), data + (dataFrom - headLength), stop - dataFrom);
    stagedAt[staged++] = b;
    if (staged == kStage) flush();
  };
  // Whole blocks of data: from the first block that starts past the head to the last full one.
  const std::size_t first = RoundUp16(headLength) / 16;
  const std::size_t end = std::max(first, total / 16);
  for (std::size_t b = 0; b < std::min(first, blocks); ++b) stageBlock(b);
  for (std::size_t b = first; b < end;) {
    const std::size_t t = at + 16 * b;
    const std::size_t run = std::min(end - b, to.Room(t) / 16);
    if (run == 0) {
      stageBlock(b++);
      continue;
    }
    aes.EncryptBlocks(data + (16 * b - headLength), to.At(t), run);
    b += run;
  }
  for (std::size_t b = end; b < blocks; ++b) stageBlock(b);
  if (staged) flush();
}

}  // namespace

int CZfkCompressor::Transform(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& output,
                              std::uint32_t flags) {
  if (!(flags & ZFK_COMPRESS_ZLIB) || (!data && length)) return 0;
  if (flags & ZFK_STEP_ENCODE) return Deflate(data, length, output);
  if (flags & ZFK_STEP_DECODE) return Inflate(data, length, output);
  return 0;
}

int CZfkEncryptor::Transform(const std::uint8_t* key, int keyBits, const std::uint8_t* data,
                             std::size_t length, std::uint8_t* output, std::size_t& outputLength,
                             std::uint32_t flags) {
  outputLength = RoundUp16(length);
  if (!(flags & ZFK_CIPHER_AES)) return 0;
  if (!output) return 1;
  if (!data && length) return 0;
  CZfkAes aes;
  if (!aes.SetKey(key, keyBits)) return 0;
  if (flags & ZFK_STEP_ENCODE) {
    EncryptJoined(aes, nullptr, 0, data, length, StreamPieces{output}, 0);
    return 1;
  }
  if (flags & ZFK_STEP_DECODE) {
    // A cipher body is whole blocks; anything else was not made by this cipher.
    if (length % 16 != 0) return 0;
    aes.DecryptBlocks(data, output, length / 16);
    return 1;
  }
  return 0;
}

CZfkPacketCodec::CZfkPacketCodec(const std::uint8_t* key, int keyBits, std::uint32_t cipherFlags,
                                 std::uint32_t compressionFlags) {
  SetParams(key, keyBits, cipherFlags, compressionFlags);
}

// The protocol's cipher is plain AES in code-book mode with no authentication, and its key table
// ships inside the program: it hides the bytes from a casual look, it protects nothing. It is the
// server's format, not ours to change; integrity comes from the CRC-32 and TCP alone.
int CZfkPacketCodec::SetParams(const std::uint8_t* key, int keyBits, std::uint32_t cipherFlags,
                               std::uint32_t compressionFlags) {
  m_key = key;
  m_keyBits = keyBits;
  m_cipherFlags = cipherFlags;
  m_compressionFlags = compressionFlags;
  m_aesReady = false;
  return 1;
}

bool CZfkPacketCodec::CipherReady() {
  if (!m_aesReady) m_aesReady = m_aes.SetKey(m_key, m_keyBits) != 0;
  return m_aesReady;
}

int CZfkPacketCodec::Transform(std::vector<std::uint8_t>& buffer, int mode) {
  if (mode == ZFK_MODE_ENCODE) {
    std::vector<std::uint8_t> out;
    if (!Encode(buffer.data(), buffer.size(), out)) return 0;
    buffer.swap(out);
    return 1;
  }
  if (mode == ZFK_MODE_DECODE) {
    std::size_t offset = 0, length = 0;
    if (!Decode(buffer, offset, length)) return 0;
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    buffer.resize(length);
    return 1;
  }
  return 0;
}

int CZfkPacketCodec::Encode(const std::uint8_t* plain, std::size_t n, std::vector<std::uint8_t>& out) {
  if (!plain && n) return 0;
  const std::size_t size = DirectEncodedSize(n);
  if (size == 0) {
    if (m_compressionFlags == 0 && (m_cipherFlags & ZFK_CIPHER_AES)) return 0;  // no usable key
    out.assign(plain, plain + n);
    return CompressionStep(out, ZFK_MODE_ENCODE) && CipherStep(out, ZFK_MODE_ENCODE);
  }
  out.resize(size);
  return EncodeInPieces(nullptr, 0, plain, n, out.data(), size, size);
}

std::size_t CZfkPacketCodec::DirectEncodedSize(std::size_t n) {
  if (m_compressionFlags != 0 || !(m_cipherFlags & ZFK_CIPHER_AES) || !CipherReady()) return 0;
  return ZFK_STEP_HEAD_BYTES + RoundUp16(ZFK_STEP_HEAD_BYTES + n);
}

// The game's settings: no compression, AES. The compression head and the plain bytes are
// enciphered together straight into the output, without first being laid out in between.
int CZfkPacketCodec::EncodeInPieces(const std::uint8_t* head, std::size_t headLength,
                                    const std::uint8_t* data, std::size_t n, std::uint8_t* out,
                                    std::size_t piece, std::size_t stride) {
  constexpr std::size_t kLongestHead = 64;
  if (headLength > kLongestHead || (!head && headLength) || (!data && n) || piece == 0 ||
      DirectEncodedSize(headLength + n) == 0) {
    return 0;
  }
  // The compression step's head (flags 0: the bytes pass unchanged) and the caller's head are
  // enciphered in front of the data.
  std::uint8_t prefix[ZFK_STEP_HEAD_BYTES + kLongestHead];
  const std::size_t plain = headLength + n;
  PutHead(prefix, 0, plain, plain);
  if (headLength) std::memcpy(prefix + ZFK_STEP_HEAD_BYTES, head, headLength);
  const std::size_t input = ZFK_STEP_HEAD_BYTES + plain;
  std::uint8_t cipherHead[ZFK_STEP_HEAD_BYTES];
  PutHead(cipherHead, m_cipherFlags, input, RoundUp16(input));
  const StreamPieces to{out, piece, stride};
  to.Put(0, cipherHead, sizeof cipherHead);
  EncryptJoined(m_aes, prefix, ZFK_STEP_HEAD_BYTES + headLength, data, n, to, ZFK_STEP_HEAD_BYTES);
  return 1;
}

bool CZfkPacketCodec::DecipherOwn(std::uint32_t flags) {
  return flags != 0 && (flags & ZFK_CIPHER_AES) && flags == m_cipherFlags && CipherReady();
}

void CZfkPacketCodec::DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const {
  m_aes.DecryptBlocks(in, out, blocks);
}

int CZfkPacketCodec::Decode(std::vector<std::uint8_t>& buffer, std::size_t& offset, std::size_t& length) {
  offset = 0;
  length = buffer.size();
  return CipherDecode(buffer, offset, length) && CompressionDecode(buffer, offset, length);
}

int CZfkPacketCodec::CompressionStep(std::vector<std::uint8_t>& buffer, int mode) {
  if (mode == ZFK_MODE_ENCODE) {
    const std::size_t n = buffer.size();
    std::vector<std::uint8_t> output;
    std::uint8_t head[ZFK_STEP_HEAD_BYTES];
    // A failed compression is no failure: the bytes go as they are, with flags 0.
    if (m_compressionFlags != 0 &&
        CZfkCompressor::Transform(buffer.data(), n, output, m_compressionFlags + ZFK_STEP_ENCODE)) {
      PutHead(head, m_compressionFlags, n, output.size());
      output.insert(output.begin(), head, head + sizeof head);
      buffer.swap(output);
      return 1;
    }
    PutHead(head, 0, n, n);
    buffer.insert(buffer.begin(), head, head + sizeof head);
    return 1;
  }
  if (mode == ZFK_MODE_DECODE) {
    std::size_t offset = 0, length = buffer.size();
    if (!CompressionDecode(buffer, offset, length)) return 0;
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    buffer.resize(length);
    return 1;
  }
  return 0;
}

int CZfkPacketCodec::CipherStep(std::vector<std::uint8_t>& buffer, int mode) {
  if (mode == ZFK_MODE_ENCODE) {
    const std::size_t n = buffer.size();
    std::uint8_t head[ZFK_STEP_HEAD_BYTES];
    if (m_cipherFlags == 0) {
      PutHead(head, 0, n, n);
      buffer.insert(buffer.begin(), head, head + sizeof head);
      return 1;
    }
    std::size_t body = 0;
    CZfkEncryptor::Transform(m_key, m_keyBits, buffer.data(), n, nullptr, body, m_cipherFlags);
    std::vector<std::uint8_t> out(ZFK_STEP_HEAD_BYTES + body);
    if (!CZfkEncryptor::Transform(m_key, m_keyBits, buffer.data(), n, out.data() + ZFK_STEP_HEAD_BYTES, body,
                                  m_cipherFlags + ZFK_STEP_ENCODE)) {
      return 0;
    }
    PutHead(out.data(), m_cipherFlags, n, body);
    buffer.swap(out);
    return 1;
  }
  if (mode == ZFK_MODE_DECODE) {
    std::size_t offset = 0, length = buffer.size();
    if (!CipherDecode(buffer, offset, length)) return 0;
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    buffer.resize(length);
    return 1;
  }
  return 0;
}

int CZfkPacketCodec::TransformFile(const char* inputPath, const char* outputPath, std::size_t blockSize,
                                   int mode) {
  if (!inputPath || !outputPath || blockSize == 0 || blockSize > ZFK_MAX_MESSAGE_BYTES ||
      (mode != ZFK_MODE_ENCODE && mode != ZFK_MODE_DECODE)) {
    return 0;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
      std::fopen(platform::ResolvePath(inputPath).c_str(), "rb"), &std::fclose);
  if (!in) return 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(
      std::fopen(platform::ResolvePath(outputPath).c_str(), "wb"), &std::fclose);
  if (!out) return 0;
  std::vector<std::uint8_t> block;
  for (;;) {
    if (mode == ZFK_MODE_ENCODE) {
      block.resize(blockSize);
      block.resize(std::fread(block.data(), 1, blockSize, in.get()));
      if (block.empty()) break;
    } else {
      // One enciphered block: its head says how long the body behind it is.
      block.resize(ZFK_STEP_HEAD_BYTES);
      const std::size_t got = std::fread(block.data(), 1, ZFK_STEP_HEAD_BYTES, in.get());
      if (got == 0) break;
      if (got != ZFK_STEP_HEAD_BYTES) return 0;
      platform::ByteReader head(block.data(), block.size());
      head.Skip(16);
      const std::uint32_t body = head.U32();
      if (body > ZFK_MAX_MESSAGE_BYTES) return 0;
      block.resize(ZFK_STEP_HEAD_BYTES + body);
      if (std::fread(block.data() + ZFK_STEP_HEAD_BYTES, 1, body, in.get()) != body) return 0;
    }
    if (!CipherStep(block, mode)) return 0;
    if (!block.empty() && std::fwrite(block.data(), 1, block.size(), out.get()) != block.size()) return 0;
  }
  return std::ferror(in.get()) ? 0 : 1;
}

int CZfkPacketCodec::CipherDecode(std::vector<std::uint8_t>& buffer, std::size_t& offset,
                                  std::size_t& length) {
  if (length < ZFK_STEP_HEAD_BYTES) return 0;
  std::uint8_t* p = buffer.data() + offset;
  platform::ByteReader head(p, length);
  // The encode and decode bits are never stored; a peer that sets them gets them ignored.
  const std::uint32_t flags = head.U32() & ~(ZFK_STEP_ENCODE | ZFK_STEP_DECODE);
  const std::uint32_t input = head.U32();
  head.Skip(8);
  const std::uint32_t body = head.U32();
  if (head.Failed()) return 0;
  offset += ZFK_STEP_HEAD_BYTES;
  length -= ZFK_STEP_HEAD_BYTES;
  if (flags == 0) return 1;
  // The body must be exactly the rest, whole blocks, and hold the announced input.
  if (body != length || input > body || body % 16 != 0) return 0;
  if (!(flags & ZFK_CIPHER_AES)) return 0;
  if (flags == m_cipherFlags && CipherReady()) {
    m_aes.DecryptBlocks(p + ZFK_STEP_HEAD_BYTES, p + ZFK_STEP_HEAD_BYTES, body / 16);
  } else {
    std::size_t outLength = 0;
    if (!CZfkEncryptor::Transform(m_key, m_keyBits, p + ZFK_STEP_HEAD_BYTES, body, p + ZFK_STEP_HEAD_BYTES,
                                  outLength, flags + ZFK_STEP_DECODE)) {
      return 0;
    }
  }
  length = input;
  return 1;
}

int CZfkPacketCodec::CompressionDecode(std::vector<std::uint8_t>& buffer, std::size_t& offset,
                                       std::size_t& length) {
  if (length < ZFK_STEP_HEAD_BYTES) return 0;
  platform::ByteReader head(buffer.data() + offset, length);
  const std::uint32_t flags = head.U32() & ~(ZFK_STEP_ENCODE | ZFK_STEP_DECODE);
  head.Skip(12);
  const std::uint32_t body = head.U32();
  if (head.Failed()) return 0;
  offset += ZFK_STEP_HEAD_BYTES;
  length -= ZFK_STEP_HEAD_BYTES;
  if (flags == 0) return 1;
  if (body != length) return 0;
  std::vector<std::uint8_t> output;
  if (!CZfkCompressor::Transform(buffer.data() + offset, length, output, flags + ZFK_STEP_DECODE)) return 0;
  buffer.swap(output);
  offset = 0;
  length = buffer.size();
  return 1;
}

int ZfkSplitChunks(CByteBuffer& source, CByteBuffer& destination, std::size_t largest) {
  destination.Clear();
  if (largest == 0 || largest > ZFK_MAX_CHUNK_BYTES) return 0;
  int frames = 0;
  std::size_t at = 0;
  const std::size_t size = source.GetSize();
  destination.Reserve(size + (size / largest + 1) * 4);
  while (at < size) {
    const std::size_t n = std::min(largest, size - at);
    std::uint8_t length[4];
    platform::ByteWriter(length, sizeof length).U32(static_cast<std::uint32_t>(n));
    if (!destination.Append(length, 4) || !destination.Append(source.GetData(at), n)) return 0;
    at += n;
    ++frames;
  }
  source.Consume(size);
  return frames;
}

int ZfkJoinChunks(const std::uint8_t* source, std::size_t size, std::vector<std::uint8_t>& destination,
                  std::size_t largest) {
  destination.clear();
  int frames = 0;
  std::size_t at = 0;
  while (size - at > 4) {
    const std::int32_t n = platform::ByteReader(source + at, size - at).I32();
    at += 4;
    if (n < 0) {
      ZfkLogWrite("packet decompose error! len = %ld", static_cast<long>(n));
      return 0;
    }
    if (static_cast<std::size_t>(n) > largest) {
      ZfkLogWrite("packet length error! len = %ld", static_cast<long>(n));
      return 0;
    }
    // A frame may not announce more bytes than the source still holds.
    if (static_cast<std::size_t>(n) > size - at) {
      ZfkLogWrite("packet decompose error! len = %ld", static_cast<long>(n));
      return 0;
    }
    destination.insert(destination.end(), source + at, source + at + n);
    at += static_cast<std::size_t>(n);
    ++frames;
  }
  return frames;
}
