#include "net/zfk/zfk_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "net/base/zfk_log.h"
#include "platform/base/clock.h"
#include "tests/net/zfk/zfk_test_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Word(const Bytes& b, std::size_t at) { return zfktest::GetU32(b.data() + at); }

using zfktest::GameCodec;

TEST(ZfkCodec, GameSettingsFrameSizes) {
  // Plain length -> cipher frame body: the compression frame (20 + n) rounded up to 16.
  struct Case {
    std::size_t plain, body;
  } cases[] = {{44, 64}, {48, 80}, {12, 32}, {0, 32}, {28, 48}};
  for (const Case& c : cases) {
    auto codec = GameCodec();
    Bytes buffer = zfktest::Pattern(c.plain);
    const Bytes plain = buffer;
    ASSERT_EQ(codec.Transform(buffer, ZFK_MODE_ENCODE), 1);
    ASSERT_EQ(buffer.size(), 20 + c.body) << c.plain;
    EXPECT_EQ(Word(buffer, 0), ZFK_CIPHER_AES);
    EXPECT_EQ(Word(buffer, 4), 20 + c.plain);
    EXPECT_EQ(Word(buffer, 8), 0u);
    EXPECT_EQ(Word(buffer, 12), 0u);
    EXPECT_EQ(Word(buffer, 16), c.body);
    ASSERT_EQ(codec.Transform(buffer, ZFK_MODE_DECODE), 1);
    EXPECT_EQ(buffer, plain);
  }
}

// The fast road (compression head and plain bytes enciphered together) gives the same bytes as
// running the two steps one after the other, for sizes around the block edges.
TEST(ZfkCodec, FastEncodeEqualsStepByStep) {
  for (std::size_t n : {0u, 1u, 11u, 12u, 13u, 27u, 28u, 29u, 44u, 100u, 1024u, 4096u + 3}) {
    auto codec = GameCodec();
    const Bytes plain = zfktest::Pattern(n, static_cast<unsigned>(n));
    Bytes fast;
    ASSERT_EQ(codec.Encode(plain.data(), plain.size(), fast), 1);
    Bytes steps = plain;
    ASSERT_EQ(codec.CompressionStep(steps, ZFK_MODE_ENCODE), 1);
    ASSERT_EQ(codec.CipherStep(steps, ZFK_MODE_ENCODE), 1);
    EXPECT_EQ(fast, steps) << n;
  }
}

TEST(ZfkCodec, PlainInputOfWholeBlocksGivesBodyOfExactlyThatLength) {
  auto codec = GameCodec();
  Bytes buffer = zfktest::Pattern(64);
  ASSERT_EQ(codec.CipherStep(buffer, ZFK_MODE_ENCODE), 1);
  EXPECT_EQ(Word(buffer, 16), 64u);
  EXPECT_EQ(buffer.size(), 84u);
}

TEST(ZfkCodec, CipherFrameWithFlagsZeroPassesUnchanged) {
  Bytes frame(20, 0);
  zfktest::PutU32(frame.data() + 4, 5);
  zfktest::PutU32(frame.data() + 16, 5);
  const Bytes body = {1, 2, 3, 4, 5};
  frame.insert(frame.end(), body.begin(), body.end());
  auto codec = GameCodec();
  ASSERT_EQ(codec.CipherStep(frame, ZFK_MODE_DECODE), 1);
  EXPECT_EQ(frame, body);
  // A head with nothing behind it is an empty body.
  Bytes bare(20, 0);
  ASSERT_EQ(codec.CipherStep(bare, ZFK_MODE_DECODE), 1);
  EXPECT_TRUE(bare.empty());
}

// Cipher frames that a decoder must refuse: [flags][input][0][0][body length] + bytes.
TEST(ZfkCodec, MalformedCipherFramesAreRefused) {
  struct Case {
    const char* what;
    std::uint32_t flags, input, body;
    std::size_t bytes;
  } cases[] = {
      {"body length above the bytes", ZFK_CIPHER_AES, 16, 32, 16},
      {"body length below the bytes", ZFK_CIPHER_AES, 16, 16, 32},
      {"body not whole blocks", ZFK_CIPHER_AES, 20, 20, 20},
      {"body of whole 8-byte blocks only", ZFK_CIPHER_AES, 24, 24, 24},
      {"input beyond the body", ZFK_CIPHER_AES, 33, 32, 32},
      {"unknown cipher", 0x200, 16, 16, 16},
  };
  for (const Case& c : cases) {
    Bytes frame(20, 0);
    zfktest::PutU32(frame.data(), c.flags);
    zfktest::PutU32(frame.data() + 4, c.input);
    zfktest::PutU32(frame.data() + 16, c.body);
    const Bytes rest = zfktest::Pattern(c.bytes);
    frame.insert(frame.end(), rest.begin(), rest.end());
    auto codec = GameCodec();
    EXPECT_EQ(codec.CipherStep(frame, ZFK_MODE_DECODE), 0) << c.what;
  }
  auto codec = GameCodec();
  Bytes tiny(19, 0);
  EXPECT_EQ(codec.Transform(tiny, ZFK_MODE_DECODE), 0) << "shorter than a frame head";
  EXPECT_EQ(codec.Transform(tiny, 3), 0) << "unknown mode";
}

TEST(ZfkCodec, EncryptorAnswersLengthAndRefusesWithoutItsFlag) {
  const Bytes data = zfktest::Pattern(17);
  std::size_t length = 0;
  EXPECT_EQ(CZfkEncryptor::Transform(zfktest::TestKey().data(), 128, data.data(), 17, nullptr, length,
                                     ZFK_CIPHER_AES),
            1);
  EXPECT_EQ(length, 32u);
  Bytes out(32);
  EXPECT_EQ(
      CZfkEncryptor::Transform(zfktest::TestKey().data(), 128, data.data(), 17, out.data(), length, 0x1), 0);
  EXPECT_EQ(CZfkEncryptor::Transform(zfktest::TestKey().data(), 128, data.data(), 17, out.data(), length,
                                     ZFK_CIPHER_AES),
            0)
      << "neither encode nor decode";
  ASSERT_EQ(CZfkEncryptor::Transform(zfktest::TestKey().data(), 128, data.data(), 17, out.data(), length,
                                     ZFK_CIPHER_AES | ZFK_STEP_ENCODE),
            1);
  Bytes back(32);
  ASSERT_EQ(CZfkEncryptor::Transform(zfktest::TestKey().data(), 128, out.data(), 32, back.data(), length,
                                     ZFK_CIPHER_AES | ZFK_STEP_DECODE),
            1);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  EXPECT_TRUE(std::all_of(back.begin() + 17, back.end(), [](std::uint8_t b) { return b == 0; }))
      << "the last block is completed with zero bytes";
  // A body of whole 8-byte blocks that is not whole 16-byte blocks cannot be deciphered.
  const Bytes odd = zfktest::Pattern(24);
  Bytes into(32);
  length = into.size();
  EXPECT_EQ(CZfkEncryptor::Transform(zfktest::TestKey().data(), 128, odd.data(), 24, into.data(), length,
                                     ZFK_CIPHER_AES | ZFK_STEP_DECODE),
            0);
  // No bytes where a length says there are some: refused both ways.
  for (const std::uint32_t step : {ZFK_STEP_ENCODE, ZFK_STEP_DECODE}) {
    EXPECT_EQ(CZfkEncryptor::Transform(zfktest::TestKey().data(), 128, nullptr, 16, into.data(), length,
                                       ZFK_CIPHER_AES | step),
              0)
        << step;
  }
}

TEST(ZfkCodec, CompressionStepRoundTripAndFallback) {
  CZfkPacketCodec codec(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, ZFK_COMPRESS_ZLIB);
  Bytes text(50000);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>("mahjong "[i % 8]);
  Bytes buffer = text;
  ASSERT_EQ(codec.CompressionStep(buffer, ZFK_MODE_ENCODE), 1);
  EXPECT_EQ(Word(buffer, 0), ZFK_COMPRESS_ZLIB);
  EXPECT_EQ(Word(buffer, 4), text.size());
  EXPECT_EQ(Word(buffer, 16), buffer.size() - 20);
  EXPECT_LT(buffer.size(), text.size() / 10);
  ASSERT_EQ(codec.CompressionStep(buffer, ZFK_MODE_DECODE), 1);
  EXPECT_EQ(buffer, text);

  // Both steps together.
  buffer = text;
  ASSERT_EQ(codec.Transform(buffer, ZFK_MODE_ENCODE), 1);
  ASSERT_EQ(codec.Transform(buffer, ZFK_MODE_DECODE), 1);
  EXPECT_EQ(buffer, text);

  // Nothing to compress: the step writes the head with flags 0 and the bytes as they are.
  Bytes empty;
  ASSERT_EQ(codec.CompressionStep(empty, ZFK_MODE_ENCODE), 1);
  EXPECT_EQ(empty, Bytes(20, 0));
  ASSERT_EQ(codec.CompressionStep(empty, ZFK_MODE_DECODE), 1);
  EXPECT_TRUE(empty.empty());
}

Bytes CompressionFrame(const Bytes& body) {
  Bytes frame(20 + body.size(), 0);
  zfktest::PutU32(frame.data(), ZFK_COMPRESS_ZLIB);
  zfktest::PutU32(frame.data() + 16, static_cast<std::uint32_t>(body.size()));
  std::copy(body.begin(), body.end(), frame.begin() + 20);
  return frame;
}

// One finished zlib stream of the bytes.
Bytes Compressed(const Bytes& plain) {
  Bytes out(compressBound(static_cast<uLong>(plain.size())));
  uLongf n = static_cast<uLongf>(out.size());
  EXPECT_EQ(compress(out.data(), &n, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
  out.resize(n);
  return out;
}

// A small body that inflates beyond the limit is refused, and so is a corrupt one.
TEST(ZfkCodec, InflatedBodyIsCappedAndCorruptBodyRefused) {
  CZfkPacketCodec codec(nullptr, 0, 0, ZFK_COMPRESS_ZLIB);
  Bytes frame = CompressionFrame(Compressed(Bytes(ZFK_MAX_MESSAGE_BYTES + 1, 0)));
  EXPECT_EQ(codec.CompressionStep(frame, ZFK_MODE_DECODE), 0);

  const Bytes fits(ZFK_MAX_MESSAGE_BYTES, 0);
  frame = CompressionFrame(Compressed(fits));
  ASSERT_EQ(codec.CompressionStep(frame, ZFK_MODE_DECODE), 1);
  EXPECT_EQ(frame.size(), fits.size());

  frame = CompressionFrame(zfktest::Pattern(100));
  EXPECT_EQ(codec.CompressionStep(frame, ZFK_MODE_DECODE), 0);

  // A body field one less than the bytes after the head: the frame does not say what it holds.
  frame = CompressionFrame(Compressed(fits));
  zfktest::PutU32(frame.data() + 16, static_cast<std::uint32_t>(frame.size() - 20 - 1));
  EXPECT_EQ(codec.CompressionStep(frame, ZFK_MODE_DECODE), 0);

  // A finished stream with bytes after its end: the body is not one stream.
  const Bytes text = zfktest::Pattern(300, 6);
  const Bytes whole = Compressed(text);
  frame = CompressionFrame(whole);
  ASSERT_EQ(codec.CompressionStep(frame, ZFK_MODE_DECODE), 1);
  EXPECT_EQ(frame, text);
  for (const Bytes& tail : {Bytes{0}, Bytes{1, 2, 3}}) {
    Bytes trailed = whole;
    trailed.insert(trailed.end(), tail.begin(), tail.end());
    frame = CompressionFrame(trailed);
    EXPECT_EQ(codec.CompressionStep(frame, ZFK_MODE_DECODE), 0) << tail.size() << " bytes after the stream";
  }
}

// A zlib stream of n bytes kept as they are (one stored block): n + 11 bytes long, so a stream can
// be made to end exactly where one of the inflater's reads of the body ends.
Bytes Stored(std::size_t n) {
  const Bytes plain = zfktest::Pattern(n, 9);
  Bytes out(compressBound(static_cast<uLong>(n)));
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(compress2(out.data(), &size, plain.data(), static_cast<uLong>(n), 0), Z_OK);
  out.resize(size);
  return out;
}

// A flushed, unfinished stream (as senders make them) of one of the inflater's reads, 4096 bytes,
// that inflates to exactly one of its output pieces, 32 KiB: zeros deflated with a sync flush,
// then a stored block of other bytes that fills the read. The inflater's call after the full
// piece can make no progress (Z_BUF_ERROR), which only asks for more input.
Bytes ReadFillingAnOutputPiece() {
  constexpr std::size_t kRead = 4096, kPiece = 32768, kStoredHead = 5;
  Bytes out;
  std::size_t deflated = 0;
  // The deflated size of the zeros decides how many there are: a few rounds settle it.
  for (int round = 0; round < 8 && (out.empty() || out.size() != deflated); ++round) {
    deflated = out.size();
    const Bytes zeros(kPiece - (kRead - deflated - kStoredHead), 0);
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
    out.assign(deflateBound(&z, static_cast<uLong>(zeros.size())) + 16, 0);
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
  }
  const std::size_t stored = kRead - out.size() - kStoredHead;
  for (std::size_t b : {std::size_t{0}, stored & 0xFF, stored >> 8, ~stored & 0xFF, (~stored >> 8) & 0xFF})
    out.push_back(static_cast<std::uint8_t>(b));
  const Bytes data = zfktest::Pattern(stored, 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A body is one stream that inflates to something, also where the stream ends at the edge of a
// read (the body is read 4096 bytes at a time) or a read ends at the edge of an output piece.
TEST(ZfkCodec, CompressionBodyIsOneStreamOfSomething) {
  const Bytes edge = Stored(4085);
  ASSERT_EQ(edge.size(), 4096u);
  const Bytes filling = ReadFillingAnOutputPiece();
  ASSERT_EQ(filling.size(), 4096u);
  Bytes trailed = edge;
  trailed.push_back(0);
  struct Case {
    const char* what;
    Bytes body;
    std::size_t inflated;  // 0: refused
  } cases[] = {
      {"a stream that ends where a read ends", edge, 4085},
      {"a byte after a stream that ends where a read ends", trailed, 0},
      {"a stream one byte into the next read", Stored(4086), 4086},
      {"a read that fills an output piece exactly", filling, 32768},
      {"a stream of nothing", Compressed({}), 0},
  };
  CZfkPacketCodec codec(nullptr, 0, 0, ZFK_COMPRESS_ZLIB);
  for (const Case& c : cases) {
    Bytes frame = CompressionFrame(c.body);
    ASSERT_EQ(codec.CompressionStep(frame, ZFK_MODE_DECODE), c.inflated ? 1 : 0) << c.what;
    if (c.inflated) {
      EXPECT_EQ(frame.size(), c.inflated) << c.what;
    }
  }
}

// A file enciphered block by block and deciphered again comes back whole, for sizes that end
// inside a block, on a block edge and not at all; a cut or damaged file is refused.
TEST(ZfkCodec, FilesRoundTripThroughTheCipherStep) {
  testsupport::TempDir dir;
  auto codec = GameCodec();
  for (std::size_t size : {0u, 1u, 100u, 4096u, 10000u}) {
    const Bytes plain = zfktest::Pattern(size, static_cast<unsigned>(size));
    dir.Write("plain.bin", std::string(plain.begin(), plain.end()));
    ASSERT_EQ(codec.TransformFile(dir.File("plain.bin").c_str(), dir.File("coded.bin").c_str(), 4096,
                                  ZFK_MODE_ENCODE),
              1);
    const std::string coded = dir.Read("coded.bin");
    EXPECT_EQ(
        coded.size(),
        size == 0 ? 0u : 20 * ((size + 4095) / 4096) + ((size % 4096 + 15) / 16 * 16) + (size / 4096) * 4096)
        << size;
    ASSERT_EQ(codec.TransformFile(dir.File("coded.bin").c_str(), dir.File("back.bin").c_str(), 4096,
                                  ZFK_MODE_DECODE),
              1);
    EXPECT_EQ(dir.Read("back.bin"), std::string(plain.begin(), plain.end())) << size;
  }
  const std::string coded = dir.Read("coded.bin");
  dir.Write("cut.bin", coded.substr(0, coded.size() - 1));
  EXPECT_EQ(
      codec.TransformFile(dir.File("cut.bin").c_str(), dir.File("x.bin").c_str(), 4096, ZFK_MODE_DECODE), 0);
  EXPECT_EQ(
      codec.TransformFile(dir.File("missing.bin").c_str(), dir.File("x.bin").c_str(), 4096, ZFK_MODE_ENCODE),
      0);
  EXPECT_EQ(codec.TransformFile(dir.File("plain.bin").c_str(), dir.File("x.bin").c_str(), 4096, 3), 0);
  // A folder opens but cannot be read: the failed read is no empty file.
  for (const int mode : {ZFK_MODE_ENCODE, ZFK_MODE_DECODE}) {
    EXPECT_EQ(codec.TransformFile(dir.Path().c_str(), dir.File("x.bin").c_str(), 4096, mode), 0) << mode;
  }
}

// A file that ends inside a block's head cannot be read back, even where the part of the head that
// came says nothing is missing (flags of a cipher, no body).
TEST(ZfkCodec, CipherFilesCutInsideAHeadAreRefused) {
  testsupport::TempDir dir;
  auto codec = GameCodec();
  const Bytes plain = zfktest::Pattern(100);
  dir.Write("plain.bin", std::string(plain.begin(), plain.end()));
  ASSERT_EQ(codec.TransformFile(dir.File("plain.bin").c_str(), dir.File("coded.bin").c_str(), 4096,
                                ZFK_MODE_ENCODE),
            1);
  const std::string coded = dir.Read("coded.bin");
  ASSERT_EQ(coded.size(), 20u + 112u);
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"a head cut after its flags", coded.substr(0, 4)},
      {"a second head cut after its flags", coded + coded.substr(0, 4)},
  };
  for (const Case& c : cases) {
    dir.Write("broken.bin", c.file);
    EXPECT_EQ(codec.TransformFile(dir.File("broken.bin").c_str(), dir.File("x.bin").c_str(), 4096,
                                  ZFK_MODE_DECODE),
              0)
        << c.what;
  }
}

// Blocks as large as the largest message pass both ways; a larger block size is refused, and so is
// a block whose head claims a larger body even when the file holds it.
TEST(ZfkCodec, CipherFileBlocksUpToTheLargestMessage) {
  testsupport::TempDir dir;
  auto codec = GameCodec();
  const Bytes plain = zfktest::Pattern(ZFK_MAX_MESSAGE_BYTES, 3);
  dir.Write("plain.bin", std::string(plain.begin(), plain.end()));
  ASSERT_EQ(codec.TransformFile(dir.File("plain.bin").c_str(), dir.File("coded.bin").c_str(),
                                ZFK_MAX_MESSAGE_BYTES, ZFK_MODE_ENCODE),
            1);
  EXPECT_EQ(dir.Read("coded.bin").size(), 20 + ZFK_MAX_MESSAGE_BYTES);
  ASSERT_EQ(codec.TransformFile(dir.File("coded.bin").c_str(), dir.File("back.bin").c_str(),
                                ZFK_MAX_MESSAGE_BYTES, ZFK_MODE_DECODE),
            1);
  EXPECT_TRUE(dir.Read("back.bin") == std::string(plain.begin(), plain.end()));
  EXPECT_EQ(codec.TransformFile(dir.File("plain.bin").c_str(), dir.File("x.bin").c_str(),
                                ZFK_MAX_MESSAGE_BYTES + 1, ZFK_MODE_ENCODE),
            0);

  const std::size_t over = ZFK_MAX_MESSAGE_BYTES + 16;
  Bytes block(20 + over, 0);
  for (std::size_t at : {0u, 4u, 16u})
    zfktest::PutU32(block.data() + at, at == 0 ? ZFK_CIPHER_AES : static_cast<std::uint32_t>(over));
  dir.Write("over.bin", std::string(block.begin(), block.end()));
  EXPECT_EQ(codec.TransformFile(dir.File("over.bin").c_str(), dir.File("x.bin").c_str(), 4096, ZFK_MODE_DECODE),
            0);
}

TEST(ZfkChunks, SplitTable) {
  struct Case {
    std::size_t size, largest;
    std::vector<std::uint32_t> frames;
  } cases[] = {{8000, 4000, {4000, 4000}},
               {4001, 4000, {4000, 1}},
               {4000, 4000, {4000}},
               {0, 4000, {}},
               {1, 4000, {1}},
               {10, 3, {3, 3, 3, 1}}};
  for (const Case& c : cases) {
    const Bytes data = zfktest::Pattern(c.size);
    CByteBuffer source, chunks;
    source.Append(data.data(), data.size());
    ASSERT_EQ(ZfkSplitChunks(source, chunks, c.largest), static_cast<int>(c.frames.size())) << c.size;
    EXPECT_EQ(source.GetSize(), 0u);
    std::size_t at = 0;
    for (std::uint32_t f : c.frames) {
      ASSERT_LE(at + 4, chunks.GetSize());
      EXPECT_EQ(zfktest::GetU32(chunks.GetData(at)), f);
      at += 4 + f;
    }
    EXPECT_EQ(at, chunks.GetSize());
    Bytes joined;
    EXPECT_EQ(ZfkJoinChunks(chunks.GetData(), chunks.GetSize(), joined, c.largest),
              static_cast<int>(c.frames.size()));
    EXPECT_EQ(joined, data);
  }
  CByteBuffer source, chunks;
  source.Append("abc", 3);
  EXPECT_EQ(ZfkSplitChunks(source, chunks, 0), 0) << "largest 0 would never end";
  EXPECT_EQ(ZfkSplitChunks(source, chunks, 4001), 0) << "beyond the chunk buffer";
}

// Fewer than 5 bytes after the last frame hold no frame: they are passed over, whatever they say.
TEST(ZfkChunks, ATailTooShortForAFrameIsPassedOver) {
  const Bytes data = zfktest::Pattern(10);
  CByteBuffer source, chunks;
  source.Append(data.data(), data.size());
  ASSERT_EQ(ZfkSplitChunks(source, chunks, 4000), 1);
  Bytes joined;  // kept: each join replaces what the last one gave
  for (std::size_t tail = 1; tail <= 4; ++tail) {
    Bytes frames(chunks.GetData(), chunks.GetData() + chunks.GetSize());
    frames.insert(frames.end(), tail, 0x7F);  // as a length, beyond the largest frame
    EXPECT_EQ(ZfkJoinChunks(frames.data(), frames.size(), joined, 4000), 1) << tail;
    EXPECT_EQ(joined, data) << tail;
  }
}

using ZfkJoinLogTest = testsupport::NetLogTest;

TEST_F(ZfkJoinLogTest, RefusedFramesAreLogged) {
  struct Case {
    const char* what;
    std::int32_t length;
    std::size_t bytes;
    const char* line;
  } cases[] = {
      {"longer than the largest", 4001, 4001, "2026/12/10  05:04:03  packet length error! len = 4001\r\n"},
      {"negative", -5, 10, "2026/12/10  05:04:03  packet decompose error! len = -5\r\n"},
      {"minus one", -1, 10, "2026/12/10  05:04:03  packet decompose error! len = -1\r\n"},
      {"more than remain", 100, 99, "2026/12/10  05:04:03  packet decompose error! len = 100\r\n"},
  };
  std::string expected;
  for (const Case& c : cases) {
    Bytes frames(4);
    zfktest::PutU32(frames.data(), static_cast<std::uint32_t>(c.length));
    const Bytes rest = zfktest::Pattern(c.bytes);
    frames.insert(frames.end(), rest.begin(), rest.end());
    Bytes joined;
    EXPECT_EQ(ZfkJoinChunks(frames.data(), frames.size(), joined, 4000), 0) << c.what;
    expected += c.line;
  }
  EXPECT_EQ(LogText(), expected);
  Bytes joined;
  EXPECT_EQ(ZfkJoinChunks(nullptr, 0, joined, 4000), 0) << "no chunk at all";
}

}  // namespace
