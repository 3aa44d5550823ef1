// The claim option block: what the last discard (or a kong the others may rob) offers the own seat,
// kept in the game object until the next discard. Nine entries of 49 integers; entry k serves
// operation button k. The operation-bar actions, the own moves and the requests read the claim's
// tile, its owner and the chosen option tiles from it.
#pragma once

#include <cstdint>

inline constexpr int CLAIM_ENTRY_WORDS = 49;
inline constexpr int CLAIM_ENTRIES = 9;  // entries 0 and 6-8 are cleared with the block, never used
inline constexpr int CLAIM_BLOCK_WORDS = CLAIM_ENTRIES * CLAIM_ENTRY_WORDS;  // 441

// Entries, by operation button number.
enum ClaimEntryIndex : int {
  CLAIM_ENTRY_PUNG = 1,
  CLAIM_ENTRY_KONG = 2,
  CLAIM_ENTRY_CHOW = 3,
  CLAIM_ENTRY_WIN = 4,
  CLAIM_ENTRY_PASS = 5,
};

// Integers of an entry.
enum ClaimEntryField : int {
  CLAIM_FIELD_OWNER = 0,          // chair that owns the offered tile (the discarder or the kong's maker)
  CLAIM_FIELD_TILE = 1,           // the offered tile
  CLAIM_FIELD_OPTION_COUNT = 2,   // option tiles in the list below
  CLAIM_FIELD_OPTIONS = 3,        // 3-34: the hand tiles the claim would use, -1 after the last
  CLAIM_FIELD_OFFERED = 35,       // 1 while the server offers this claim to the own seat
  CLAIM_FIELD_OTHER_WIN = 37,     // 1 when another seat may win on the same tile
  CLAIM_FIELD_SECONDS_USED = 38,  // seconds of the claim time already used
  CLAIM_FIELD_KONG_FORM = 39,     // win entry: the kong form of a robbed kong, 0 on a discard
};
inline constexpr int CLAIM_OPTION_MAX = 32;

// The server's per-chair claim flags (a discard's words 6-9, a win chance's words 4-7).
inline constexpr std::int32_t CLAIM_FLAG_PUNG = 0x1;
inline constexpr std::int32_t CLAIM_FLAG_KONG = 0x2;
inline constexpr std::int32_t CLAIM_FLAG_CHOW = 0x4;
inline constexpr std::int32_t CLAIM_FLAG_WIN = 0x8;
inline constexpr std::int32_t CLAIM_FLAG_PASS = 0x20;

// The claim flag that offers entry k (1-5); 0 for any other entry.
constexpr std::int32_t ClaimFlagOfEntry(int entry) {
  switch (entry) {
    case CLAIM_ENTRY_PUNG:
      return CLAIM_FLAG_PUNG;
    case CLAIM_ENTRY_KONG:
      return CLAIM_FLAG_KONG;
    case CLAIM_ENTRY_CHOW:
      return CLAIM_FLAG_CHOW;
    case CLAIM_ENTRY_WIN:
      return CLAIM_FLAG_WIN;
    case CLAIM_ENTRY_PASS:
      return CLAIM_FLAG_PASS;
    default:
      return 0;
  }
}

// The kong claim's 12-word reply gives each chair's claim flags in words 4-7, chair 0 first (the
// server lays them as it lays a win chance's words 4-7). True when one of them offers a win: a
// seat may win on the kong's tile.
inline constexpr int KONG_REPLY_CHAIR_WORDS = 4;
inline bool KongClaimOffersWin(const std::int32_t* reply) {
  for (int chair = 0; chair < 4; ++chair)
    if ((reply[KONG_REPLY_CHAIR_WORDS + chair] & CLAIM_FLAG_WIN) == CLAIM_FLAG_WIN) return true;
  return false;
}

// The own seat's voices of its claims: the action kinds of the seats' voice table
// (CMJGame::ActionSoundName).
enum ClaimVoice : int {
  CLAIM_VOICE_PUNG = 0,
  CLAIM_VOICE_OWN_KONG = 2,
  CLAIM_VOICE_KONG = 4,
  CLAIM_VOICE_CHOW = 8,
  CLAIM_VOICE_WIN = 10,
};
