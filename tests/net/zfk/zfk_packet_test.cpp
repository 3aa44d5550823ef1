/*
 * Pins the exact bytes that messages take on the wire and checks that malformed ones are refused.
 * A message becomes a plain block, then a compression frame inside a cipher frame, then packets of
 * length word, header and payload. Several roads lead there: chunks cut and packed, the encoded
 * stream cut into packets, and enciphering straight into packet space that is sealed afterwards.
 * The tests hold these roads to the same bytes, one of them against a packet built independently
 * with OpenSSL and zlib. The rest cover checksums, header words, the plain message head, copying
 * and decoding.
 */
#include "net/zfk/zfk_packet.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "net/zfk/zfk_peer.h"
#include "tests/net/zfk/zfk_test_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends one 32-bit word, so the expected frames below can be written as lists of words.
void Put(Bytes& b, std::uint32_t v) { zfktest::AppendU32(b, v); }

// High nibble first, so 0x8c prints as "8c" and a failed comparison reads in the same order as the
// pinned strings.
std::string HexOf(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t x : b) s += {digits[x >> 4], digits[x & 15]};
  return s;
}

// 25 is the 4-byte length word plus 21: the 20 characters of the text and its terminating zero,
// which is sent and counted.
TEST(ZfkWire, GreetingIsTwentyFiveBytes) {
  Bytes wire;
  ZfkBuildGreeting(ZFK_GREETING, ZFK_GREETING_LENGTH, wire);
  ASSERT_EQ(wire.size(), 25u);
  const Bytes head = {21, 0, 0, 0};
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 4), head);
  EXPECT_EQ(std::string(wire.begin() + 4, wire.end()), std::string("Lvwjt! Qpgn Pedltkk.", 21));
  EXPECT_EQ(wire.back(), 0);
}

// The wire bytes of a 16-byte request under the game's codec, built a second time by hand: the
// cipher through OpenSSL, the checksum through zlib. Plain 44 bytes, compression frame 64, cipher
// frame 84, so P = 84, L = 140 and 144 bytes go out.
TEST(ZfkWire, SixteenByteRequestGoldenBytes) {
  // Four words make the 16 data bytes; behind the 28-byte message head they give the 44 plain
  // bytes.
  Bytes record;
  for (std::uint32_t w : {12345u, 0u, 0u, 0u}) Put(record, w);
  ZfkMessage message = zfktest::MessageOf(201020, record);
  CZfkPacketCodec codec(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, 0);
  CByteBuffer chunks;
  ASSERT_EQ(ZfkEncodeMessage(message, codec, 4000, chunks), 1);
  // Fragment and last stay unset here because the builder fills them in for each packet it cuts; a
  // lone packet carries 1 in both.
  ZfkPacketHeader h;
  h.kind = ZFK_KIND_MESSAGE;
  h.sequence = 1;
  h.replyWanted = 1;
  // The counter holds the last serial given out, so starting at 0 the first packet carries serial
  // 1.
  std::atomic<std::uint32_t> serial{0};
  Bytes wire;
  ASSERT_EQ(ZfkBuildPackets(chunks, h, serial, true, 4000, wire), 1);

  // The message head is seven words, with the code second and the data length, 16, last.
  Bytes plain;
  for (std::uint32_t w : {0u, 201020u, 0u, 0u, 0u, 0u, 16u}) Put(plain, w);
  plain.insert(plain.end(), record.begin(), record.end());
  ASSERT_EQ(plain.size(), 44u);
  // Flags 0 mean the bytes are kept uncompressed, so the input length and the body length are both
  // 44.
  Bytes frame;
  for (std::uint32_t w : {0u, 44u, 0u, 0u, 44u}) Put(frame, w);
  frame.insert(frame.end(), plain.begin(), plain.end());
  // 20 + 44 is already 64, four whole cipher blocks, so no zero bytes are added for this message.
  frame.resize(64, 0);
  Bytes cipher(64 + 16);
  int n = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, zfktest::TestKey().data(), nullptr);
  // The format fills a last block with zero bytes by itself, so OpenSSL's own padding stays off.
  // Whole blocks come out of the update call in full, which is why no final call follows and n is
  // 64.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, cipher.data(), &n, frame.data(), 64);
  EVP_CIPHER_CTX_free(ctx);
  cipher.resize(static_cast<std::size_t>(n));
  Bytes expected;
  // The length word does not count itself: 140 is the 52-byte header, the 4-byte payload length
  // and the 84 payload bytes. The fourth and fifth words, checksum flag and CRC, must still be 0
  // at this point.
  for (std::uint32_t w : {140u, 1u, 1u, 0u, 0u, 0u, 0u, 1u, 1u, 1u, 0u, 1u, 0u, 0u, 84u}) Put(expected, w);
  for (std::uint32_t w : {0x100u, 64u, 0u, 0u, 64u}) Put(expected, w);
  expected.insert(expected.end(), cipher.begin(), cipher.end());
  // The CRC runs over the whole packet, length word included, while its flag and its own word are
  // 0. Writing either of them before this step would change the result.
  const std::uint32_t crc =
      static_cast<std::uint32_t>(crc32(0, expected.data(), static_cast<uInt>(expected.size())));
  zfktest::PutU32(expected.data() + 12, 1);
  zfktest::PutU32(expected.data() + 16, crc);

  ASSERT_EQ(wire.size(), 144u);
  EXPECT_EQ(HexOf(wire), HexOf(expected));
  // Pinned, so that a change on both roads at once still shows.
  EXPECT_EQ(
      HexOf(wire),
      "8c000000010000000100000001000000fc75824f00000000000000000100000001000000010000000000000001000000"
      "0000000000000000540000000001000040000000000000000000000040000000ad7b323422da132873371a9c1606fa82"
      "9c925dba10a6acf78f07b24484f6cd533763e7f26d16d377d68b3c3e79a73c333a152cbb41b51fe8f9bd4784fed1bf21");
}

// The road requests really take (the encoded stream cut into packets as it lies) gives the
// same bytes as the chunk road pinned above.
TEST(ZfkWire, StreamPacketsGiveTheGoldenBytes) {
  // Must stay the same record, code, key and sequence as in the test above, or the pinned string
  // no longer applies.
  Bytes record;
  for (std::uint32_t w : {12345u, 0u, 0u, 0u}) Put(record, w);
  ZfkMessage message = zfktest::MessageOf(201020, record);
  CZfkPacketCodec codec(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, 0);
  Bytes plain, encoded, wire;
  ASSERT_EQ(ZfkBuildPlainMessage(message, plain), 1);
  ASSERT_EQ(codec.Encode(plain.data(), plain.size(), encoded), 1);
  // A fresh peer numbers its packets from 1, which the pinned bytes rely on; a peer that had
  // already built a packet would give another serial and so another CRC.
  ZfkPeer peer(nullptr, zfktest::GameParams());
  ASSERT_EQ(peer.BuildStreamPackets(encoded.data(), encoded.size(), 1, true, true, wire), 1);
  EXPECT_EQ(
      HexOf(wire),
      "8c000000010000000100000001000000fc75824f00000000000000000100000001000000010000000000000001000000"
      "0000000000000000540000000001000040000000000000000000000040000000ad7b323422da132873371a9c1606fa82"
      "9c925dba10a6acf78f07b24484f6cd533763e7f26d16d377d68b3c3e79a73c333a152cbb41b51fe8f9bd4784fed1bf21");
}

// A message enciphered straight into its packets gives the bytes of the road in steps (plain
// message, encoded stream, packets cut from it) for every size around the block and packet
// edges, every packet size, and the settings that take the steps themselves (compression, no
// cipher); the serials go on from where they were.
TEST(ZfkWire, MessagesEncodedIntoTheirPacketsGiveTheBytesOfTheSteps) {
  // Only the first pair can be enciphered straight into packets; the other two make
  // ZfkEncodeIntoPackets go through the separate steps, and the result must not differ.
  struct Settings {
    std::uint32_t cipher, compression;
  } settings[] = {{ZFK_CIPHER_AES, 0}, {ZFK_CIPHER_AES, ZFK_COMPRESS_ZLIB}, {0, 0}};
  for (const Settings& set : settings) {
    // 16 and 17 cut through the 20-byte cipher head, 20 ends the first packet right after it, and
    // 68 holds the whole AES stream of an empty message without compression: 20 + 48.
    for (std::size_t largest : {1u, 16u, 17u, 20u, 68u, 1000u, 4000u}) {
      // Without compression, 3952 data bytes give 20 + 28 + 3952 = 4000 bytes to encipher, exactly
      // 250 blocks; 3953 starts one more block.
      for (std::size_t n : {0u, 1u, 3u, 4u, 19u, 20u, 21u, 100u, 3951u, 3952u, 3953u, 4000u, 8000u, 16384u}) {
        if (largest < 16 && n > 100) continue;  // thousands of packets tell nothing more
        Bytes data = zfktest::Pattern(n, static_cast<unsigned>(n + largest));
        ZfkMessage m = zfktest::MessageOf(229010, data);
        m.words[1] = -9;
        CZfkPacketCodec codec(zfktest::TestKey().data(), 128, set.cipher, set.compression);
        // The three bytes already in the buffer show that packets are appended behind what is
        // there. The direct road gets the same prefix, hence the offsets of 3 below.
        Bytes plain, encoded, steps = {1, 2, 3};
        std::atomic<std::uint32_t> serialSteps{41}, serialDirect{41};
        ZfkPacketHeader h;
        h.kind = ZFK_KIND_MESSAGE;
        h.sequence = 12;
        h.replyWanted = 1;
        ASSERT_EQ(ZfkBuildPlainMessage(m, plain), 1);
        ASSERT_EQ(codec.Encode(plain.data(), plain.size(), encoded), 1);
        ASSERT_EQ(
            ZfkBuildPacketsFromStream(encoded.data(), encoded.size(), h, serialSteps, true, largest, steps),
            1);
        Bytes direct = {1, 2, 3};
        // The result is the size of the encoded stream, not of the wire; ZfkPacketsBytes turns it
        // into the room the packets take. Sealing comes second because the CRC covers the payload,
        // which has to be in place by then.
        const std::size_t size = ZfkEncodeIntoPackets(m, codec, largest, direct);
        ASSERT_EQ(size, encoded.size());
        ASSERT_EQ(direct.size(), 3 + ZfkPacketsBytes(size, largest));
        ASSERT_EQ(ZfkSealPackets(direct.data() + 3, size, h, serialDirect, true, largest), 1);
        ASSERT_EQ(direct, steps) << "size " << n << ", packets of " << largest << ", cipher " << set.cipher
                                 << ", compression " << set.compression;
        EXPECT_EQ(serialDirect.load(), serialSteps.load());
        // Into a kept buffer that still holds an earlier message's bytes: every byte is written.
        const std::size_t bytes = ZfkDirectPacketsBytes(m, codec, largest);
        // For these settings the direct size is 0, which tells a caller to take another road; the
        // writing call then answers 0 as well.
        if (set.cipher != ZFK_CIPHER_AES || set.compression != 0) {
          EXPECT_EQ(bytes, 0u);
          EXPECT_EQ(ZfkEncodeIntoPacketsAt(m, codec, largest, direct.data()), 0u);
          continue;
        }
        ASSERT_EQ(bytes, ZfkPacketsBytes(size, largest));
        // Filled with a value other than zero, so that a header word or padding byte left
        // unwritten shows up as 0xEE instead of passing for 0.
        Bytes kept(bytes, 0xEE);
        std::atomic<std::uint32_t> serialKept{41};
        ASSERT_EQ(ZfkEncodeIntoPacketsAt(m, codec, largest, kept.data()), size);
        ASSERT_EQ(ZfkSealPackets(kept.data(), size, h, serialKept, true, largest), 1);
        ASSERT_EQ(kept, Bytes(steps.begin() + 3, steps.end())) << "size " << n << ", packets of " << largest;
      }
    }
  }
  // A malformed message or packet size leaves the wire as it was.
  CZfkPacketCodec codec(zfktest::TestKey().data(), 128, ZFK_CIPHER_AES, 0);
  // The length announces five bytes, but no data is given with it.
  ZfkMessage broken;
  broken.length = 5;
  Bytes wire = {9};
  EXPECT_EQ(ZfkEncodeIntoPackets(broken, codec, 4000, wire), 0u);
  Bytes data = zfktest::Pattern(5);
  EXPECT_EQ(ZfkEncodeIntoPackets(zfktest::MessageOf(1, data), codec, 0, wire), 0u);
  EXPECT_EQ(ZfkEncodeIntoPackets(zfktest::MessageOf(1, data), codec, 4001, wire), 0u);
  // AES is asked for without a key, so the failure comes from the codec and not from the message
  // or the packet size.
  CZfkPacketCodec noKey(nullptr, 128, ZFK_CIPHER_AES, 0);
  EXPECT_EQ(ZfkEncodeIntoPackets(zfktest::MessageOf(1, data), noKey, 4000, wire), 0u);
  EXPECT_EQ(wire, Bytes{9});
  EXPECT_EQ(ZfkDirectPacketsBytes(broken, codec, 4000), 0u);
  EXPECT_EQ(ZfkDirectPacketsBytes(zfktest::MessageOf(1, data), codec, 4001), 0u);
  EXPECT_EQ(ZfkDirectPacketsBytes(zfktest::MessageOf(1, data), noKey, 4000), 0u);
  EXPECT_EQ(ZfkEncodeIntoPacketsAt(broken, codec, 4000, wire.data()), 0u);
  EXPECT_EQ(ZfkEncodeIntoPacketsAt(zfktest::MessageOf(1, data), codec, 4000, nullptr), 0u);
}

// Sizes around the checksum words and the largest payload a peer accepts.
TEST(ZfkWire, ChecksumAndPacketSizeEdges) {
  // The checksum flag lies at offset 12 and the CRC at 16, so a packet needs 20 bytes before both
  // can be read; 16 to 19 bytes hold the flag but only part of the CRC.
  for (std::size_t n = 16; n < 20; ++n) {
    const Bytes tooShort(n, 0xFF);  // exactly n bytes on the heap: a read past them is caught
    EXPECT_FALSE(ZfkPacketChecksumOk(tooShort.data(), tooShort.size())) << n;
  }
  // The frame is put together by hand, length word then payload, and both appends must succeed, so
  // that the refusal of 4001 comes from ZfkBuildPackets itself.
  for (const std::size_t n : {std::size_t{4000}, std::size_t{4001}}) {
    CByteBuffer chunks;
    std::uint8_t length[4];
    zfktest::PutU32(length, static_cast<std::uint32_t>(n));
    const Bytes payload(n, 1);
    ASSERT_TRUE(chunks.Append(length, 4));
    ASSERT_TRUE(chunks.Append(payload.data(), n));
    ZfkPacketHeader h;
    h.kind = ZFK_KIND_MESSAGE;
    h.sequence = 1;
    std::atomic<std::uint32_t> serial{0};
    Bytes wire;
    EXPECT_EQ(ZfkBuildPackets(chunks, h, serial, true, 4000, wire), n <= 4000 ? 1 : 0) << n;
  }
}

// The checksum flag only says "none" when it is 0: any other value has its CRC checked.
TEST(ZfkWire, EveryChecksumFlagButZeroIsChecked) {
  ZfkPacketHeader h;
  h.kind = ZFK_KIND_MESSAGE;
  h.sequence = 1;
  h.fragment = 1;
  h.last = 1;
  Bytes packet;
  const Bytes payload = zfktest::Pattern(9);
  ZfkBuildPacket(h, payload.data(), payload.size(), true, packet);
  const std::uint32_t crc = zfktest::GetU32(packet.data() + 16);
  // The same CRC holds under flags 1, 2 and 0xFFFFFFFF because both checksum words count as 0 in
  // the sum. With flag 0 the CRC word is ignored, so 12345 passes.
  struct Case {
    std::uint32_t flag, crc;
    bool ok;
  } cases[] = {{0, 0, true},   {0, 12345, true},    {1, crc, true},           {1, crc ^ 1, false},
               {2, crc, true}, {2, crc ^ 1, false}, {0xFFFFFFFFu, crc, true}, {0xFFFFFFFFu, 0, false}};
  for (const Case& c : cases) {
    Bytes p = packet;
    zfktest::PutU32(p.data() + 12, c.flag);
    zfktest::PutU32(p.data() + 16, c.crc);
    EXPECT_EQ(ZfkPacketChecksumOk(p.data(), p.size()), c.ok) << c.flag << " " << c.crc;
  }
}

TEST(ZfkWire, HeaderWordsRoundTripLittleEndian) {
  ZfkPacketHeader h;
  h.kind = 2;
  h.serial = 0x01020304;
  h.sequence = 7;
  h.fragment = 3;
  h.last = 1;
  h.replyWanted = 1;
  // 13 words of 4 bytes, without the length word that precedes the header on the wire.
  std::uint8_t bytes[52];
  h.Write(bytes);
  // The serial is the second word; 0x01020304 is stored as 4, 3, 2, 1 from byte 4 to byte 7.
  EXPECT_EQ(bytes[4], 4);
  EXPECT_EQ(bytes[7], 1);
  const ZfkPacketHeader back = ZfkPacketHeader::Read(bytes);
  EXPECT_EQ(back.serial, h.serial);
  EXPECT_EQ(back.sequence, 7);
  EXPECT_EQ(back.fragment, 3);
  EXPECT_EQ(back.replyWanted, 1u);
  // The second argument counts words, not bytes: 6 words are 24 bytes. The sequence lies behind
  // them and keeps its default of 0, although the bytes hold 7.
  const ZfkPacketHeader shortBody = ZfkPacketHeader::Read(bytes, 6);
  EXPECT_EQ(shortBody.sequence, 0) << "words beyond a 24-byte body are not read";
}

TEST(ZfkWire, PlainMessageChecksItsDataLength) {
  Bytes data = {9, 8, 7};
  ZfkMessage m = zfktest::MessageOf(42, data);
  m.reserved0 = 5;
  m.words[3] = -1;
  Bytes plain;
  ASSERT_EQ(ZfkBuildPlainMessage(m, plain), 1);
  // 28 bytes of head plus 3 of data; the data length is the head's last word, at offset 24, which
  // the cases below overwrite.
  ASSERT_EQ(plain.size(), 31u);
  ZfkMessagePtr back;
  ASSERT_EQ(ZfkParsePlainMessage(plain.data(), plain.size(), back), 1);
  EXPECT_EQ(back->reserved0, 5);
  EXPECT_EQ(back->code, 42);
  EXPECT_EQ(back->words[3], -1);
  ASSERT_EQ(back->length, 3);
  EXPECT_EQ(Bytes(back->data, back->data + 3), data);

  zfktest::PutU32(plain.data() + 24, 4);
  EXPECT_EQ(ZfkParsePlainMessage(plain.data(), plain.size(), back), 0) << "data length beyond the bytes";
  zfktest::PutU32(plain.data() + 24, 0xFFFFFFFF);
  EXPECT_EQ(ZfkParsePlainMessage(plain.data(), plain.size(), back), 0) << "negative length";
  EXPECT_EQ(ZfkParsePlainMessage(plain.data(), 27, back), 0) << "shorter than its head";

  zfktest::PutU32(plain.data() + 24, 0);
  // The size passed ends right after the head, matching the data length of 0 just written.
  ASSERT_EQ(ZfkParsePlainMessage(plain.data(), 28, back), 1);
  EXPECT_EQ(back->length, 0);
  EXPECT_EQ(back->data, nullptr) << "no data block for length 0";

  m.length = -1;
  EXPECT_EQ(ZfkBuildPlainMessage(m, plain), 0);
}

TEST(ZfkWire, CopyMessageIsDeep) {
  Bytes data = {1, 2, 3, 4};
  ZfkMessage source = zfktest::MessageOf(10, data);
  source.words[0] = 77;
  ZfkMessage copy;
  ASSERT_EQ(ZfkCopyMessage(&copy, &source), 1);
  EXPECT_NE(copy.data, source.data);
  // Changing the source's bytes after the copy would show through if both shared one block.
  data[0] = 99;
  EXPECT_EQ(copy.data[0], 1);
  EXPECT_EQ(copy.code, 10);
  EXPECT_EQ(copy.words[0], 77);
  EXPECT_EQ(copy.length, 4);
  // The copy's data block is released through this call, which also clears the pointer; a null
  // message is accepted too.
  ZfkFreeMessageData(&copy);
  EXPECT_EQ(copy.data, nullptr);
  ZfkFreeMessageData(nullptr);
}

// Frames that lie about their size do not decode.
TEST(ZfkWire, DecodeRefusesFramesBeyondTheBytes) {
  const auto params = zfktest::GameParams();
  CZfkPacketCodec codec(params.key, params.keyBits, params.cipherFlags, 0);
  Bytes data = zfktest::Pattern(10);
  ZfkMessage m = zfktest::MessageOf(5, data);
  CByteBuffer chunks;
  ASSERT_EQ(ZfkEncodeMessage(m, codec, 4000, chunks), 1);
  Bytes frames(chunks.GetData(), chunks.GetData() + chunks.GetSize());
  ZfkSourcePtr s;
  ZfkMessagePtr out;
  ASSERT_EQ(ZfkDecodeMessage(ZfkSource{}, frames.data(), frames.size(), codec, 4000, s, out), 1);
  EXPECT_EQ(out->code, 5);
  // The frame's length word now announces one byte more than is left.
  Bytes cut(frames.begin(), frames.end() - 1);
  EXPECT_EQ(ZfkDecodeMessage(ZfkSource{}, cut.data(), cut.size(), codec, 4000, s, out), 0);
  // A whole message followed by a frame that announces more than remains.
  Bytes trailed = frames;
  // The length word says 8 but only 2 bytes follow. Six bytes are enough to count as a frame, so
  // they are not passed over as a short tail, and the good message before them is refused along
  // with them.
  trailed.insert(trailed.end(), {8, 0, 0, 0, 1, 2});
  EXPECT_EQ(ZfkDecodeMessage(ZfkSource{}, trailed.data(), trailed.size(), codec, 4000, s, out), 0);
}

}  // namespace
