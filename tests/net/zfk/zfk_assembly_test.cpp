#include "net/zfk/zfk_assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/net/zfk/zfk_test_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using zfktest::GameCodec;

// The encoded stream of a plain message laid out by hand, so its heads can say anything:
// [compression head][words 0-5][length][data], then the cipher step.
Bytes Enciphered(std::uint32_t compressionFlags, std::int32_t length, const Bytes& data,
                 std::uint32_t announced = 0) {
  Bytes plain;
  const std::size_t n = announced ? announced : 28 + data.size();
  for (std::uint32_t w :
       {compressionFlags, static_cast<std::uint32_t>(n), 0u, 0u, static_cast<std::uint32_t>(n)})
    zfktest::AppendU32(plain, w);
  for (std::uint32_t w : {5u, 229010u, 1u, 2u, 3u, 4u}) zfktest::AppendU32(plain, w);
  zfktest::AppendU32(plain, static_cast<std::uint32_t>(length));
  plain.insert(plain.end(), data.begin(), data.end());
  auto codec = GameCodec();
  EXPECT_EQ(codec.CipherStep(plain, ZFK_MODE_ENCODE), 1);
  return plain;
}

struct Outcome {
  int ok = 0;
  std::int32_t words[6] = {};
  Bytes data;
  bool operator==(const Outcome& o) const {
    return ok == o.ok && data == o.data && std::equal(words, words + 6, o.words);
  }
};

Outcome OutcomeOf(int ok, const ZfkMessage& m) {
  Outcome o;
  o.ok = ok;
  if (!ok) return o;
  const std::int32_t w[6] = {m.reserved0, m.code, m.words[0], m.words[1], m.words[2], m.words[3]};
  std::copy(w, w + 6, o.words);
  o.data.assign(m.data, m.data + m.length);
  return o;
}

// The stream fed in pieces of `piece` bytes (the first of `first` bytes when given) to an
// assembly, against the whole stream decoded by ZfkDecodeJoined; each with a codec of its own.
void ExpectSameAsJoined(const Bytes& stream, std::size_t piece, const std::string& what, std::size_t first = 0) {
  auto codec = GameCodec();
  CZfkAssembly assembly;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = std::min(at == 0 && first ? first : piece, stream.size() - at);
    assembly.Append(stream.data() + at, n, codec);
    at += n;
  }
  EXPECT_EQ(assembly.Size(), stream.size()) << what;
  ZfkMessage message;
  const Outcome got = OutcomeOf(assembly.Finish(codec, message), message);
  ZfkFreeMessageData(&message);
  EXPECT_EQ(assembly.Size(), 0u) << what;

  auto reference = GameCodec();
  Bytes joined = stream;
  ZfkSourcePtr source;
  ZfkMessagePtr record;
  const int ok = ZfkDecodeJoined(ZfkSource{}, joined, reference, source, record);
  const Outcome expected = OutcomeOf(ok, ok ? *record : ZfkMessage{});
  EXPECT_EQ(got, expected) << what << " in pieces of " << piece;
}

// Messages of every size around the block and packet edges, cut as packets cut them (the first
// piece large enough for the heads, then not) and at odd places.
TEST(ZfkAssembly, WholeMessagesDecodeAsTheJoinedRoadDecodesThem) {
  for (std::size_t n :
       {0u, 1u, 15u, 16u, 17u, 19u, 20u, 21u, 63u, 64u, 100u, 3951u, 3952u, 4000u, 4001u, 16384u}) {
    const Bytes data = zfktest::Pattern(n, static_cast<unsigned>(n) + 1);
    ZfkMessage m = zfktest::MessageOf(229010, const_cast<Bytes&>(data));
    m.reserved0 = -3;
    m.words[2] = 77;
    Bytes plain, stream;
    auto codec = GameCodec();
    ASSERT_EQ(ZfkBuildPlainMessage(m, plain), 1);
    ASSERT_EQ(codec.Encode(plain.data(), plain.size(), stream), 1);
    for (std::size_t piece : {1u, 17u, 67u, 68u, 69u, 100u, 1000u, 4000u, 100000u}) {
      ExpectSameAsJoined(stream, piece, "size " + std::to_string(n));
    }
    // The heads in the first piece, then pieces shorter than a block (a sender may cut its
    // packets anywhere), so blocks are completed from several pieces.
    for (std::size_t piece : {1u, 7u}) ExpectSameAsJoined(stream, piece, "size " + std::to_string(n), 68);
    // The data comes out as it went in.
    CZfkAssembly assembly;
    assembly.Append(stream.data(), stream.size(), codec);
    ZfkMessage back;
    ASSERT_EQ(assembly.Finish(codec, back), 1);
    EXPECT_EQ(Bytes(back.data, back.data + back.length), data);
    EXPECT_EQ(back.reserved0, -3);
    EXPECT_EQ(back.words[2], 77);
    ZfkFreeMessageData(&back);
  }
}

// Streams whose heads are wrong in each way the decoder checks, and one that is compressed: the
// assembly refuses (or reads) exactly what the joined road refuses (or reads).
TEST(ZfkAssembly, BrokenHeadsAreJudgedAsTheJoinedRoadJudgesThem) {
  const Bytes data = zfktest::Pattern(90, 4);
  const auto withWord = [](Bytes b, std::size_t at, std::uint32_t v) {
    zfktest::PutU32(b.data() + at, v);
    return b;
  };
  const Bytes good = Enciphered(0, 90, data);
  struct Case {
    const char* what;
    Bytes stream;
  } cases[] = {
      {"sound", good},
      {"decode bits in the cipher flags", withWord(good, 0, ZFK_CIPHER_AES | 3)},
      {"other cipher flags", withWord(good, 0, ZFK_CIPHER_AES | 0x200)},
      {"no cipher", withWord(good, 0, 0)},
      {"input beyond the body", withWord(good, 4, zfktest::GetU32(good.data() + 16) + 1)},
      {"input short of the heads", withWord(good, 4, 47)},
      {"input just the heads", withWord(good, 4, 48)},
      {"body not whole blocks", withWord(good, 16, zfktest::GetU32(good.data() + 16) - 1)},
      {"body longer than what came", withWord(good, 16, zfktest::GetU32(good.data() + 16) + 16)},
      {"body shorter than what came", withWord(good, 16, zfktest::GetU32(good.data() + 16) - 16)},
      {"body of whole 8-byte blocks, as announced, the data in its whole blocks",
       [&] {
         Bytes b = Enciphered(0, 80, data);
         b.resize(b.size() - 8);
         const std::uint32_t body = static_cast<std::uint32_t>(b.size() - 20);
         return withWord(withWord(b, 16, body), 4, body);
       }()},
      {"cut short", Bytes(good.begin(), good.end() - 16)},
      {"a block too many",
       [&] {
         Bytes b = good;
         b.insert(b.end(), 16, 0);
         return b;
       }()},
      {"length beyond the input", Enciphered(0, 91, data)},
      {"length negative", Enciphered(0, -1, data)},
      {"length short of the data", Enciphered(0, 10, data)},
      {"length zero", Enciphered(0, 0, data)},
      {"announced input shorter", Enciphered(0, 90, data, 28 + 60)},
      {"compressed flags on a plain body", Enciphered(ZFK_COMPRESS_ZLIB, 90, data)},
      {"decode bits only in the compression flags", Enciphered(ZFK_STEP_DECODE, 90, data)},
      {"heads only", Bytes(good.begin(), good.begin() + 68)},
      {"cipher head only", Bytes(good.begin(), good.begin() + 20)},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {1u, 33u, 68u, 4000u}) ExpectSameAsJoined(c.stream, piece, c.what);
  }
  // A message compressed by its sender takes the joined road and still decodes.
  CZfkPacketCodec zlib(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, ZFK_COMPRESS_ZLIB);
  Bytes plain, stream;
  Bytes text(3000, 'a');
  ZfkMessage m = zfktest::MessageOf(7, text);
  ASSERT_EQ(ZfkBuildPlainMessage(m, plain), 1);
  ASSERT_EQ(zlib.Encode(plain.data(), plain.size(), stream), 1);
  CZfkAssembly assembly;
  assembly.Append(stream.data(), stream.size(), zlib);
  ZfkMessage back;
  ASSERT_EQ(assembly.Finish(zlib, back), 1);
  EXPECT_EQ(Bytes(back.data, back.data + back.length), text);
  ZfkFreeMessageData(&back);
}

// A message dropped half way frees what it held, and the next one starts clean.
TEST(ZfkAssembly, ClearDropsTheMessageUnderWay) {
  auto codec = GameCodec();
  const Bytes first = Enciphered(0, 200, zfktest::Pattern(200, 5));
  const Bytes second = Enciphered(0, 3, zfktest::Pattern(3, 6));
  CZfkAssembly assembly;
  assembly.Append(first.data(), 100, codec);
  EXPECT_EQ(assembly.Size(), 100u);
  assembly.Clear();
  EXPECT_EQ(assembly.Size(), 0u);
  assembly.Append(second.data(), second.size(), codec);
  ZfkMessage back;
  ASSERT_EQ(assembly.Finish(codec, back), 1);
  EXPECT_EQ(Bytes(back.data, back.data + back.length), zfktest::Pattern(3, 6));
  ZfkFreeMessageData(&back);
  // Finished without a payload: nothing to decode.
  EXPECT_EQ(assembly.Finish(codec, back), 0);
}

}  // namespace
