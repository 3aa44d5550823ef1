/*
 * Runs the AES block cipher against fixed known answers and against OpenSSL, repeating the
 * parameterized tests for table lookups, 128-bit and 512-bit instructions. The fixture picks the
 * road through static switches before the test body creates a cipher object and sets its key, and
 * turns both switches on again afterwards. Key lengths that must be refused are tested once,
 * outside the fixture.
 */
#include "net/zfk/zfk_aes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "tests/net/zfk/zfk_test_util.h"

namespace {

// Takes two digits at a time, so "0011" gives the bytes 0x00 and 0x11. An odd last digit is
// dropped, and writing the bound as i + 1 keeps it from wrapping below zero on empty text.
std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// The roads a key can take: the lookup tables, the AES instructions on 128-bit registers, and
// those on 512-bit registers (with the 128-bit ones for a rest of one to three blocks).
enum class Road { kTables, kInstructions, kWideInstructions };

// Runs each test once on each road the processor has.
class ZfkAesTest : public ::testing::TestWithParam<Road> {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so on a skipped road the switches below are not touched and
    // the test body does not run.
    if (GetParam() != Road::kTables && !CZfkAes::HasInstructions())
      GTEST_SKIP() << "no AES instructions here";
    if (GetParam() == Road::kWideInstructions && !CZfkAes::HasWideInstructions())
      GTEST_SKIP() << "no wide AES instructions here";
    CZfkAes::AllowInstructions(GetParam() != Road::kTables);
    // The 128-bit road needs this switch off while the one above stays on; otherwise the wide
    // instructions could take the larger runs of blocks.
    CZfkAes::AllowWideInstructions(GetParam() == Road::kWideInstructions);
  }
  void TearDown() override {
    // The switches are static and outlive the fixture, so a road left off would carry over into
    // later tests in the same process.
    CZfkAes::AllowInstructions(true);
    CZfkAes::AllowWideInstructions(true);
  }
};

// The known answers of FIPS-197, appendix C.
TEST_P(ZfkAesTest, Fips197KnownAnswers) {
  const auto plain = Hex("00112233445566778899aabbccddeeff");
  struct Case {
    int bits;
    const char* cipher;
  } cases[] = {{128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
               {192, "dda97ca4864cdfe06eaf70a0ec0d7191"},
               {256, "8ea2b7ca516745bfeafc49904b496089"}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> key(static_cast<std::size_t>(c.bits / 8));
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    CZfkAes aes;
    ASSERT_EQ(aes.SetKey(key.data(), c.bits), 1);
    EXPECT_EQ(aes.UsesInstructions(), GetParam() != Road::kTables);
    // 128 bits give 10 rounds, 192 give 12 and 256 give 14.
    EXPECT_EQ(aes.Rounds(), c.bits / 32 + 6);
    std::uint8_t out[16], back[16];
    aes.EncryptBlock(plain.data(), out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 16), Hex(c.cipher)) << c.bits;
    aes.DecryptBlock(out, back);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 16), plain) << c.bits;
  }
}

// Equal to OpenSSL's AES-ECB on random data, for every key size and for block counts around the
// steps of the instruction roads (sixteen, eight, four, two, one); in place as well.
TEST_P(ZfkAesTest, EqualsOpenSslEcb) {
  const EVP_CIPHER* ciphers[] = {EVP_aes_128_ecb(), EVP_aes_192_ecb(), EVP_aes_256_ecb()};
  for (int k = 0; k < 3; ++k) {
    const int bits = 128 + 64 * k;
    const auto key = zfktest::Pattern(static_cast<std::size_t>(bits / 8), 10 + k);
    CZfkAes aes;
    ASSERT_EQ(aes.SetKey(key.data(), bits), 1);
    for (std::size_t blocks : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 28u, 37u, 66u}) {
      const auto data = zfktest::Pattern(blocks * 16, static_cast<unsigned>(blocks));
      // One spare block leaves room for what EncryptUpdate may write; the vector is then cut to
      // the n bytes it reported.
      std::vector<std::uint8_t> expected(data.size() + 16);
      EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
      int n = 0;
      ASSERT_EQ(EVP_EncryptInit_ex(ctx, ciphers[k], nullptr, key.data(), nullptr), 1);
      // The input is whole blocks, so EncryptUpdate returns them all and no final call is needed.
      EVP_CIPHER_CTX_set_padding(ctx, 0);
      ASSERT_EQ(EVP_EncryptUpdate(ctx, expected.data(), &n, data.data(), static_cast<int>(data.size())), 1);
      EVP_CIPHER_CTX_free(ctx);
      expected.resize(static_cast<std::size_t>(n));

      std::vector<std::uint8_t> out(data.size());
      aes.EncryptBlocks(data.data(), out.data(), blocks);
      EXPECT_EQ(out, expected) << bits << " bits, " << blocks << " blocks";
      // With one buffer as source and target, a road must read its input blocks before overwriting
      // them.
      std::vector<std::uint8_t> inPlace = data;
      aes.EncryptBlocks(inPlace.data(), inPlace.data(), blocks);
      EXPECT_EQ(inPlace, expected);
      aes.DecryptBlocks(inPlace.data(), inPlace.data(), blocks);
      EXPECT_EQ(inPlace, data);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, ZfkAesTest,
                         ::testing::Values(Road::kWideInstructions, Road::kInstructions, Road::kTables),
                         [](const auto& info) {
                           return info.param == Road::kTables         ? "Tables"
                                  : info.param == Road::kInstructions ? "Instructions"
                                                                      : "WideInstructions";
                         });

// The object never held a key, so zero rounds at the end shows that no refused call set one up,
// including the null key with a valid length.
TEST(ZfkAes, OtherKeyLengthsAreRefusedAndLeaveNoKey) {
  const auto key = zfktest::Pattern(32);
  CZfkAes aes;
  for (int bits : {0, 64, 127, 160, 512}) EXPECT_EQ(aes.SetKey(key.data(), bits), 0) << bits;
  EXPECT_EQ(aes.SetKey(nullptr, 128), 0);
  EXPECT_EQ(aes.Rounds(), 0);
}

}  // namespace
