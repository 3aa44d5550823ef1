// The key material of the game server link: a 128-byte table of which AES-128 takes the first 16
// bytes. A client and its server hold the same table.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t GAME_KEY_TABLE_BYTES = 128;
inline constexpr int GAME_KEY_BITS = 128;
extern const std::uint8_t kGameKeyTable[GAME_KEY_TABLE_BYTES];
