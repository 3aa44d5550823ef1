/*
 * Enciphers and deciphers 16-byte AES blocks under 128, 192 or 256-bit keys, each block alone with
 * no chaining between them. SetKey comes first: it expands the key into schedules for both
 * directions, in each layout the block code needs, and settles which road this object takes.
 * EncryptBlocks and DecryptBlocks then follow that choice: lookup tables, the 128-bit AES
 * instructions, or 512-bit registers holding four blocks each. The roads differ in speed, not in
 * result. The lookup tables and the two switches that hold back the instructions are shared by the
 * whole process.
 */
#include "net/zfk/zfk_aes.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "net/base/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUBO_AES_X86 1
// The target attribute lets one function use these instructions while the rest of the file is
// built for a plain processor. Such a function may therefore run only after the matching Has...
// check has passed.
#define QUBO_AESNI __attribute__((target("aes,sse4.1")))
#define QUBO_VAES __attribute__((target("aes,sse4.1,avx512f,vaes")))
#endif

namespace {

// Lookup tables, built once per process by the published construction: the S-box from inverses
// in GF(2^8) and the affine map, the round tables from the MixColumns coefficients.
struct AesTables {
  std::uint8_t sbox[256];
  std::uint8_t inv[256];
  // te[0] holds a byte's whole MixColumns column, its row 0 in the top byte; te[1] to te[3] hold
  // the same column rotated for a byte that comes from row 1, 2 or 3. td does this for the
  // inverse.
  std::uint32_t te[4][256];
  std::uint32_t td[4][256];
  std::uint32_t rcon[10];
};

// Multiplies in GF(2^8) by shift and add: a doubles at each step, and a bit pushed out at the top
// is folded back with 0x1B. Mul(0x80, 2) skips the clear low bit, doubles a to 0x1B, then adds it:
// 0x1B.
std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t p = 0;
  while (b) {
    if (b & 1) p ^= a;
    a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return p;
}

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined. That is why the
// table builder treats k = 0 apart.
std::uint32_t Ror(std::uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }

const AesTables& Tables() {
  static AesTables t;
  static std::once_flag once;
  // Threads that arrive during the first build wait here until it is finished, so no caller sees
  // half-filled tables.
  std::call_once(once, [] {
    // Walk the multiplicative group with generator 3: p runs over x^i, q over its inverse.
    std::uint8_t p = 1, q = 1;
    // Zero has no inverse and the walk below never reaches it, so its entry is set by hand: the
    // affine map of 0 is 0x63.
    t.sbox[0] = 0x63;
    do {
      // p times 3, as p plus its double; the cast drops the ninth bit.
      p = static_cast<std::uint8_t>(p ^ (p << 1) ^ ((p & 0x80) ? 0x1B : 0));
      // Divides q by 3, so p times q stays 1. The first pass takes q from 1 through 3, 0x0F and
      // 0xFF to 0xF6, the inverse of p = 3, and the S-box entry for 3 becomes 0x7B.
      q ^= static_cast<std::uint8_t>(q << 1);
      q ^= static_cast<std::uint8_t>(q << 2);
      q ^= static_cast<std::uint8_t>(q << 4);
      if (q & 0x80) q ^= 0x09;
      const auto rotl = [](std::uint8_t x, int s) {
        return static_cast<std::uint8_t>((x << s) | (x >> (8 - s)));
      };
      t.sbox[p] = static_cast<std::uint8_t>(q ^ rotl(q, 1) ^ rotl(q, 2) ^ rotl(q, 3) ^ rotl(q, 4) ^ 0x63);
    } while (p != 1);
    // Needs the S-box complete. As that is a permutation, this fills every entry.
    for (int i = 0; i < 256; ++i) t.inv[t.sbox[i]] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 256; ++i) {
      const std::uint8_t s = t.sbox[i];
      // Coefficients 2, 1, 1, 3 from the top byte down. For i = 0, s is 0x63 and e is 0xC66363A5.
      const std::uint32_t e =
          (std::uint32_t{Mul(s, 2)} << 24) | (std::uint32_t{s} << 16) | (std::uint32_t{s} << 8) | Mul(s, 3);
      const std::uint8_t v = t.inv[i];
      const std::uint32_t d = (std::uint32_t{Mul(v, 14)} << 24) | (std::uint32_t{Mul(v, 9)} << 16) |
                              (std::uint32_t{Mul(v, 13)} << 8) | Mul(v, 11);
      for (int k = 0; k < 4; ++k) {
        t.te[k][i] = k ? Ror(e, 8 * k) : e;
        t.td[k][i] = k ? Ror(d, 8 * k) : d;
      }
    }
    // Powers of two in the field: after 0x80 come 0x1B and 0x36. Ten are enough, since a 128-bit
    // key uses the most.
    std::uint8_t r = 1;
    for (int i = 0; i < 10; ++i) {
      t.rcon[i] = std::uint32_t{r} << 24;
      r = Mul(r, 2);
    }
  });
  return t;
}

// Read by SetKey alone, so a change leaves objects that already have a key on their road until
// their next SetKey.
std::atomic<bool> g_allowInstructions{true};
std::atomic<bool> g_allowWideInstructions{true};

// Built byte by byte, so the pointer needs no alignment and the result does not depend on the
// host's byte order.
std::uint32_t LoadBE(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
void StoreBE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t SubWord(const AesTables& t, std::uint32_t w) {
  return (std::uint32_t{t.sbox[w >> 24]} << 24) | (std::uint32_t{t.sbox[(w >> 16) & 0xFF]} << 16) |
         (std::uint32_t{t.sbox[(w >> 8) & 0xFF]} << 8) | t.sbox[w & 0xFF];
}

void TableEncrypt(const AesTables& T, const std::uint32_t* rk, int rounds, const std::uint8_t* in,
                  std::uint8_t* out) {
  // The whole block is loaded before anything is stored, so out may be the same buffer as in.
  std::uint32_t s0 = LoadBE(in) ^ rk[0], s1 = LoadBE(in + 4) ^ rk[1];
  std::uint32_t s2 = LoadBE(in + 8) ^ rk[2], s3 = LoadBE(in + 12) ^ rk[3];
  for (int r = 1; r < rounds; ++r) {
    rk += 4;
    // One lookup per byte does SubBytes and MixColumns together; taking row 0 from s0, row 1 from
    // s1 and so on is ShiftRows. The results wait in t0 to t3 because every old column is still
    // needed by the other three.
    const std::uint32_t t0 = T.te[0][s0 >> 24] ^ T.te[1][(s1 >> 16) & 0xFF] ^ T.te[2][(s2 >> 8) & 0xFF] ^
                             T.te[3][s3 & 0xFF] ^ rk[0];
    const std::uint32_t t1 = T.te[0][s1 >> 24] ^ T.te[1][(s2 >> 16) & 0xFF] ^ T.te[2][(s3 >> 8) & 0xFF] ^
                             T.te[3][s0 & 0xFF] ^ rk[1];
    const std::uint32_t t2 = T.te[0][s2 >> 24] ^ T.te[1][(s3 >> 16) & 0xFF] ^ T.te[2][(s0 >> 8) & 0xFF] ^
                             T.te[3][s1 & 0xFF] ^ rk[2];
    const std::uint32_t t3 = T.te[0][s3 >> 24] ^ T.te[1][(s0 >> 16) & 0xFF] ^ T.te[2][(s1 >> 8) & 0xFF] ^
                             T.te[3][s2 & 0xFF] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  // The last round has no MixColumns, so it takes bare S-box bytes instead of the round tables.
  const auto last = [&T](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                         std::uint32_t k) {
    return ((std::uint32_t{T.sbox[a >> 24]} << 24) | (std::uint32_t{T.sbox[(b >> 16) & 0xFF]} << 16) |
            (std::uint32_t{T.sbox[(c >> 8) & 0xFF]} << 8) | T.sbox[d & 0xFF]) ^
           k;
  };
  StoreBE(out, last(s0, s1, s2, s3, rk[0]));
  StoreBE(out + 4, last(s1, s2, s3, s0, rk[1]));
  StoreBE(out + 8, last(s2, s3, s0, s1, rk[2]));
  StoreBE(out + 12, last(s3, s0, s1, s2, rk[3]));
}

void TableDecrypt(const AesTables& T, const std::uint32_t* rk, int rounds, const std::uint8_t* in,
                  std::uint8_t* out) {
  // rk must be the decryption schedule SetKey prepares, not the encryption words read backwards:
  // the td tables apply InvMixColumns before the key is added, so the inner keys must have been
  // through it too.
  std::uint32_t s0 = LoadBE(in) ^ rk[0], s1 = LoadBE(in + 4) ^ rk[1];
  std::uint32_t s2 = LoadBE(in + 8) ^ rk[2], s3 = LoadBE(in + 12) ^ rk[3];
  for (int r = 1; r < rounds; ++r) {
    rk += 4;
    // Rows shift the other way here, hence s0, s3, s2, s1 where encryption takes s0, s1, s2, s3.
    const std::uint32_t t0 = T.td[0][s0 >> 24] ^ T.td[1][(s3 >> 16) & 0xFF] ^ T.td[2][(s2 >> 8) & 0xFF] ^
                             T.td[3][s1 & 0xFF] ^ rk[0];
    const std::uint32_t t1 = T.td[0][s1 >> 24] ^ T.td[1][(s0 >> 16) & 0xFF] ^ T.td[2][(s3 >> 8) & 0xFF] ^
                             T.td[3][s2 & 0xFF] ^ rk[1];
    const std::uint32_t t2 = T.td[0][s2 >> 24] ^ T.td[1][(s1 >> 16) & 0xFF] ^ T.td[2][(s0 >> 8) & 0xFF] ^
                             T.td[3][s3 & 0xFF] ^ rk[2];
    const std::uint32_t t3 = T.td[0][s3 >> 24] ^ T.td[1][(s2 >> 16) & 0xFF] ^ T.td[2][(s1 >> 8) & 0xFF] ^
                             T.td[3][s0 & 0xFF] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  const auto last = [&T](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                         std::uint32_t k) {
    return ((std::uint32_t{T.inv[a >> 24]} << 24) | (std::uint32_t{T.inv[(b >> 16) & 0xFF]} << 16) |
            (std::uint32_t{T.inv[(c >> 8) & 0xFF]} << 8) | T.inv[d & 0xFF]) ^
           k;
  };
  StoreBE(out, last(s0, s3, s2, s1, rk[0]));
  StoreBE(out + 4, last(s1, s0, s3, s2, rk[1]));
  StoreBE(out + 8, last(s2, s1, s0, s3, rk[2]));
  StoreBE(out + 12, last(s3, s2, s1, s0, rk[3]));
}

#ifdef QUBO_AES_X86
// N blocks side by side: the AES unit takes a new round every cycle or so but needs several
// cycles for one, so independent blocks fill the gaps. The round count and N are template
// arguments so that everything unrolls with every key in a register.
template <bool kEncrypt, int kRounds, int N>
QUBO_AESNI inline void HardwareGroup(const __m128i* k, const std::uint8_t* in, std::uint8_t* out) {
  // All N blocks are loaded before the first store, so a group may work in place.
  __m128i b[N];
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j)
    b[j] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * j)), k[0]);
#pragma GCC unroll 14
  for (int r = 1; r < kRounds; ++r) {
#pragma GCC unroll 8
    // kEncrypt is known at compile time, so no choice is left in the loop. The decrypt instruction
    // expects inner keys already run through InvMixColumns, as m_decBytes holds them.
    for (int j = 0; j < N; ++j) b[j] = kEncrypt ? _mm_aesenc_si128(b[j], k[r]) : _mm_aesdec_si128(b[j], k[r]);
  }
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) {
    b[j] = kEncrypt ? _mm_aesenclast_si128(b[j], k[kRounds]) : _mm_aesdeclast_si128(b[j], k[kRounds]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * j), b[j]);
  }
}

// Eight blocks at a time; a rest of one to seven in groups of four, two and one, so a message's
// last blocks are not run one after another.
template <bool kEncrypt, int kRounds>
QUBO_AESNI void HardwareBlocks(const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out,
                               std::size_t blocks) {
  __m128i k[kRounds + 1];
  // An aligned load: keys must lie on a 16-byte boundary.
  for (int r = 0; r <= kRounds; ++r) k[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(keys + 16 * r));
  std::size_t i = 0;
  for (; i + 8 <= blocks; i += 8) HardwareGroup<kEncrypt, kRounds, 8>(k, in + 16 * i, out + 16 * i);
  // At most seven blocks are left, so each smaller group runs at most once: 15 blocks go as 8, 4,
  // 2 and 1.
  if (i + 4 <= blocks) {
    HardwareGroup<kEncrypt, kRounds, 4>(k, in + 16 * i, out + 16 * i);
    i += 4;
  }
  if (i + 2 <= blocks) {
    HardwareGroup<kEncrypt, kRounds, 2>(k, in + 16 * i, out + 16 * i);
    i += 2;
  }
  if (i < blocks) HardwareGroup<kEncrypt, kRounds, 1>(k, in + 16 * i, out + 16 * i);
}

// With VAES and AVX-512 four blocks share one 512-bit register and every round key has a register
// of its own beside sixteen blocks (the 128-bit code above keeps some keys in memory).
template <bool kEncrypt, int kRounds, int N>
QUBO_VAES inline void WideGroup(const __m512i* k, const std::uint8_t* in, std::uint8_t* out) {
  // N counts registers, not blocks: N = 4 handles sixteen blocks, 256 bytes.
  __m512i b[N];
#pragma GCC unroll 4
  for (int j = 0; j < N; ++j) b[j] = _mm512_xor_si512(_mm512_loadu_si512(in + 64 * j), k[0]);
#pragma GCC unroll 14
  for (int r = 1; r < kRounds; ++r) {
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j)
      b[j] = kEncrypt ? _mm512_aesenc_epi128(b[j], k[r]) : _mm512_aesdec_epi128(b[j], k[r]);
  }
#pragma GCC unroll 4
  for (int j = 0; j < N; ++j) {
    b[j] = kEncrypt ? _mm512_aesenclast_epi128(b[j], k[kRounds]) : _mm512_aesdeclast_epi128(b[j], k[kRounds]);
    _mm512_storeu_si512(out + 64 * j, b[j]);
  }
}

// Sixteen blocks at a time, then eight or four; a rest of one to three as above.
// `wideKeys`: each round key four times over, one copy for each block of a register.
template <bool kEncrypt, int kRounds>
QUBO_VAES void WideBlocks(const std::uint8_t* keys, const std::uint8_t* wideKeys, const std::uint8_t* in,
                          std::uint8_t* out, std::size_t blocks) {
  __m512i k[kRounds + 1];
  // Also an aligned load, here on a 64-byte boundary.
  for (int r = 0; r <= kRounds; ++r) k[r] = _mm512_load_si512(wideKeys + 64 * r);
  std::size_t i = 0;
  for (; i + 16 <= blocks; i += 16) WideGroup<kEncrypt, kRounds, 4>(k, in + 16 * i, out + 16 * i);
  if (i + 8 <= blocks) {
    WideGroup<kEncrypt, kRounds, 2>(k, in + 16 * i, out + 16 * i);
    i += 8;
  }
  if (i + 4 <= blocks) {
    WideGroup<kEncrypt, kRounds, 1>(k, in + 16 * i, out + 16 * i);
    i += 4;
  }
  // The rest needs the single-copy keys, which is why both layouts are passed in. 31 blocks go as
  // 16, 8 and 4 here, then 2 and 1 there.
  if (i < blocks) HardwareBlocks<kEncrypt, kRounds>(keys, in + 16 * i, out + 16 * i, blocks - i);
}

// `wideKeys` null: the 128-bit road.
template <bool kEncrypt>
void HardwareBlocks(const std::uint8_t* keys, const std::uint8_t* wideKeys, int rounds,
                    const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
  // Turns the run-time round count into a template argument. Whatever is not 10 or 12 runs as 14,
  // so callers must turn away a count of 0 first.
  if (wideKeys) {
    if (rounds == 10) return WideBlocks<kEncrypt, 10>(keys, wideKeys, in, out, blocks);
    if (rounds == 12) return WideBlocks<kEncrypt, 12>(keys, wideKeys, in, out, blocks);
    return WideBlocks<kEncrypt, 14>(keys, wideKeys, in, out, blocks);
  }
  if (rounds == 10) return HardwareBlocks<kEncrypt, 10>(keys, in, out, blocks);
  if (rounds == 12) return HardwareBlocks<kEncrypt, 12>(keys, in, out, blocks);
  return HardwareBlocks<kEncrypt, 14>(keys, in, out, blocks);
}
#endif

}  // namespace

bool CZfkAes::HasInstructions() {
#ifdef QUBO_AES_X86
  static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
  return has;
#else
  return false;
#endif
}

bool CZfkAes::HasWideInstructions() {
#ifdef QUBO_AES_X86
  // The 128-bit instructions are required as well, because the wide road hands its last one to
  // three blocks to them.
  static const bool has =
      HasInstructions() && __builtin_cpu_supports("avx512f") && CpuHasExtendedFeature(CPU_FEATURE_VAES);
  return has;
#else
  return false;
#endif
}

void CZfkAes::AllowInstructions(bool allow) { g_allowInstructions.store(allow); }

void CZfkAes::AllowWideInstructions(bool allow) { g_allowWideInstructions.store(allow); }

int CZfkAes::SetKey(const std::uint8_t* key, int keyBits) {
  // Cleared first, so a rejected key leaves the object without a key rather than with the previous
  // one; the block methods then do nothing.
  m_rounds = 0;
  if (!key || (keyBits != 128 && keyBits != 192 && keyBits != 256)) return 0;
  const AesTables& T = Tables();
  // Key length in words: 4, 6 or 8, giving 10, 12 or 14 rounds and 44, 52 or 60 schedule words.
  m_nk = (keyBits + 31) / 32;
  const int rounds = m_nk + 6;
  const int words = 4 * (rounds + 1);
  std::uint32_t* rk = m_encWords;
  for (int i = 0; i < m_nk; ++i) rk[i] = LoadBE(key + 4 * i);
  for (int i = m_nk; i < words; ++i) {
    std::uint32_t temp = rk[i - 1];
    if (i % m_nk == 0) {
      // Rotates left by one byte, substitutes, then adds the round constant. With a 128-bit key, i
      // = 4 takes rcon[0] and i = 40 takes rcon[9], the last entry.
      temp = SubWord(T, (temp << 8) | (temp >> 24)) ^ T.rcon[i / m_nk - 1];
    } else if (m_nk > 6 && i % m_nk == 4) {
      // Reached only with 256-bit keys, which get an extra substitution halfway through each eight
      // words.
      temp = SubWord(T, temp);
    }
    rk[i] = rk[i - m_nk] ^ temp;
  }
  // Decryption keys for the equivalent inverse cipher: the rounds in reverse order, the inner ones
  // run through InvMixColumns (Td of S[x] is InvMixColumns of x).
  for (int r = 0; r <= rounds; ++r) {
    for (int j = 0; j < 4; ++j) {
      std::uint32_t w = m_encWords[4 * (rounds - r) + j];
      // The first and last keys stay as they are, since no InvMixColumns step pairs with them.
      if (r > 0 && r < rounds) {
        w = T.td[0][T.sbox[w >> 24]] ^ T.td[1][T.sbox[(w >> 16) & 0xFF]] ^ T.td[2][T.sbox[(w >> 8) & 0xFF]] ^
            T.td[3][T.sbox[w & 0xFF]];
      }
      m_decWords[4 * r + j] = w;
    }
  }
  for (int i = 0; i < words; ++i) {
    // The instructions read round keys as bytes in memory order, so the words are written out
    // big-endian.
    StoreBE(m_encBytes + 4 * i, m_encWords[i]);
    StoreBE(m_decBytes + 4 * i, m_decWords[i]);
  }
  m_rounds = rounds;
  m_hardware = HasInstructions() && g_allowInstructions.load();
  m_wide = m_hardware && HasWideInstructions() && g_allowWideInstructions.load();
  for (int i = 0; m_wide && i < 16 * (rounds + 1); i += 16) {
    for (int q = 0; q < 4; ++q) {
      // i is a key's byte offset in the plain schedule, 4 * i its offset in the wide one. Round
      // 2's key, at byte 32, is copied to 128, 144, 160 and 176.
      std::memcpy(m_encWide + 4 * i + 16 * q, m_encBytes + i, 16);
      std::memcpy(m_decWide + 4 * i + 16 * q, m_decBytes + i, 16);
    }
  }
  return 1;
}

void CZfkAes::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const { EncryptBlocks(in, out, 1); }

void CZfkAes::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const { DecryptBlocks(in, out, 1); }

void CZfkAes::EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const {
  // Without a key, out is left untouched and the caller gets no sign of it.
  if (m_rounds == 0) return;
#ifdef QUBO_AES_X86
  if (m_hardware)
    return HardwareBlocks<true>(m_encBytes, m_wide ? m_encWide : nullptr, m_rounds, in, out, blocks);
#endif
  const AesTables& T = Tables();
  for (std::size_t i = 0; i < blocks; ++i) TableEncrypt(T, m_encWords, m_rounds, in + 16 * i, out + 16 * i);
}

void CZfkAes::DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const {
  if (m_rounds == 0) return;
#ifdef QUBO_AES_X86
  // Decryption has its own schedules in the same layouts, so only the key arrays and the template
  // argument differ from EncryptBlocks.
  if (m_hardware)
    return HardwareBlocks<false>(m_decBytes, m_wide ? m_decWide : nullptr, m_rounds, in, out, blocks);
#endif
  const AesTables& T = Tables();
  for (std::size_t i = 0; i < blocks; ++i) TableDecrypt(T, m_decWords, m_rounds, in + 16 * i, out + 16 * i);
}
