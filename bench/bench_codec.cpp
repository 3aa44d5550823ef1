// The message codec with the game's settings (no compression, AES-128) on 1 KiB and 64 KiB
// messages, beside OpenSSL's AES-128-ECB on the same number of cipher bytes. The ratio of
// BM_Encrypt to BM_EncryptReference (and Decrypt) is the figure.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "net/zfk/zfk_codec.h"

namespace {

std::uint8_t g_key[128];

std::vector<std::uint8_t> Plain(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return v;
}

// Bytes the cipher runs over for a plain message of n bytes: its compression frame, whole blocks.
std::size_t CipherBytes(std::size_t n) { return (n + 20 + 15) / 16 * 16; }

void BM_Encrypt(benchmark::State& state) {
  const auto plain = Plain(static_cast<std::size_t>(state.range(0)));
  CZfkPacketCodec codec(g_key, 128, ZFK_CIPHER_AES, 0);
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    codec.Encode(plain.data(), plain.size(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Decrypt(benchmark::State& state) {
  const auto plain = Plain(static_cast<std::size_t>(state.range(0)));
  CZfkPacketCodec codec(g_key, 128, ZFK_CIPHER_AES, 0);
  std::vector<std::uint8_t> encoded, buffer;
  codec.Encode(plain.data(), plain.size(), encoded);
  // Each round decodes a fresh copy (the codec works in place); the reference copies as well.
  for (auto _ : state) {
    buffer = encoded;
    std::size_t offset = 0, length = 0;
    codec.Decode(buffer, offset, length);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void Reference(benchmark::State& state, bool encrypt) {
  const auto plain = Plain(CipherBytes(static_cast<std::size_t>(state.range(0))));
  std::vector<std::uint8_t> out(plain.size() + 16), buffer;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, g_key, nullptr, encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  for (auto _ : state) {
    int n = 0;
    if (encrypt) {
      EVP_CipherUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
    } else {
      // Deciphering works in place on a copy, as the codec does.
      buffer = plain;
      EVP_CipherUpdate(ctx, buffer.data(), &n, buffer.data(), static_cast<int>(buffer.size()));
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(buffer.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_EncryptReference(benchmark::State& state) { Reference(state, true); }
void BM_DecryptReference(benchmark::State& state) { Reference(state, false); }

}  // namespace

BENCHMARK(BM_Encrypt)->Arg(1024)->Arg(65536);
BENCHMARK(BM_EncryptReference)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Decrypt)->Arg(1024)->Arg(65536);
BENCHMARK(BM_DecryptReference)->Arg(1024)->Arg(65536);
