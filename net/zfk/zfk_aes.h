// The AES block cipher (FIPS-197): 128-bit blocks, 128-, 192- or 256-bit keys. Where the processor
// has AES instructions they do the rounds; otherwise the lookup-table version does. Both give the
// same bytes; tests can switch the instructions off to compare.
#pragma once

#include <cstddef>
#include <cstdint>

class CZfkAes {
 public:
  static constexpr std::size_t kBlockBytes = 16;

  CZfkAes() = default;
  virtual ~CZfkAes() = default;

  // Expands the key; keyBits must be 128, 192 or 256 (anything else is refused: 0).
  virtual int SetKey(const std::uint8_t* key, int keyBits);
  // One 16-byte block; in and out may be the same. Nothing happens before a key is set.
  virtual void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  virtual void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  // Whole blocks one after another, each on its own (electronic code book); in and out may be
  // the same. Runs several blocks at a time where the instructions exist.
  void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;
  void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const;

  int Rounds() const { return m_rounds; }
  bool UsesInstructions() const { return m_hardware; }

  // Whether this processor has the AES instructions.
  static bool HasInstructions();
  // Process-wide switch for tests and benchmarks: keys set afterwards use the instructions only
  // when allowed (and present).
  static void AllowInstructions(bool allow);
  // Whether it also has them for 512-bit registers (VAES with AVX-512): four blocks at a time.
  static bool HasWideInstructions();
  // The same switch for those (the 128-bit instructions serve when they are not allowed).
  static void AllowWideInstructions(bool allow);

 private:
  int m_nk = 0;      // key words
  int m_rounds = 0;  // 10, 12 or 14; 0 = no key
  bool m_hardware = false;
  bool m_wide = false;  // the 512-bit instructions
  // Round keys as words (table version) and as bytes in block order (instruction version).
  std::uint32_t m_encWords[60] = {};
  std::uint32_t m_decWords[60] = {};
  alignas(16) std::uint8_t m_encBytes[15 * 16] = {};
  alignas(16) std::uint8_t m_decBytes[15 * 16] = {};
  // The same four times over (one copy for each block of a 512-bit register), with m_wide.
  alignas(64) std::uint8_t m_encWide[15 * 64] = {};
  alignas(64) std::uint8_t m_decWide[15 * 64] = {};
};
