// Tile kinds and the rule queries: suit, rank and sort key of a tile code, the ids of a kind, the
// hand sort, and the tile rules asked with the round's wild tiles and the rule word.
#include <algorithm>
#include <vector>

#include "mjgame/mj_table_game.h"
#include "mjrules/claims.h"
#include "mjrules/tiles.h"

// Without game data the answer is -1, and that value goes on to the rule functions as the wild
// tile.
int CMJGame::GetWildTile1() {
  CMJGameData* data = GetGameData();
  return data ? data->GetWildTile() : -1;
}

int CMJGame::GetWildTile2() {
  CMJGameData* data = GetGameData();
  return data ? data->GetWildTile2() : -1;
}

int CMJGame::QueryIsWild(int code) {
  return IsWildTile(code, GetWildTile1(), GetWildTile2(), GetRuleFlags());
}

int CMJGame::QueryIsFlower(int code) {
  return IsFlowerTile(code, GetWildTile1(), GetWildTile2(), GetRuleFlags());
}

int CMJGame::QuerySpecialKind(int code) {
  return IsSpecialKindTile(code, GetWildTile1(), GetWildTile2(), GetRuleFlags());
}

// The hand must hold MJ_CODE_LIST_WORDS words, since that length is passed whatever the number of
// tiles. The mask reduces the claim bits to 1 or 0; the chow and pung queries work the same way.
int CMJGame::QueryKongClaim(const int* hand, int tile, int* out) {
  return (CheckExposedKong(hand, MJ_CODE_LIST_WORDS, tile, GetWildTile1(), GetWildTile2(), GetRuleFlags(),
                           out) &
          CLAIM_KONG) == CLAIM_KONG;
}

int CMJGame::QueryChowClaim(const int* hand, int tile, int* out) {
  return (CheckChow(hand, MJ_CODE_LIST_WORDS, tile, GetWildTile1(), GetWildTile2(), GetRuleFlags(), out,
                    MJ_CODE_LIST_WORDS) &
          CLAIM_CHOW) == CLAIM_CHOW;
}

int CMJGame::QueryPungClaim(const int* hand, int tile, int* out) {
  return (CheckPung(hand, MJ_CODE_LIST_WORDS, tile, GetWildTile1(), GetWildTile2(), GetRuleFlags(), out) &
          CLAIM_PUNG) == CLAIM_PUNG;
}

// Codes run in blocks: three suits of 36, then 28 honours and two groups of 8. Code 40 is in suit
// 1. A negative code gives 0, while 152 and above give -1.
int CMJGame::TileSuit(int c) const {
  if (c < 0) return 0;
  if (c < 36) return 0;
  if (c < 72) return 1;
  if (c < 108) return 2;
  if (c < 136) return 3;
  if (c < 144) return 4;
  if (c < 152) return 5;
  return -1;
}

// Ranks start at 1, and 0 means no rank. Code 40 gives 40 % 9 + 1 = 5; code 109 gives 1 % 7 + 1 =
// 2.
int CMJGame::TileRank(int c) const {
  if (c >= 0 && c < 108) return c % 9 + 1;
  if (c >= 108 && c < 136) return (c - 108) % 7 + 1;
  if (c >= 136 && c < 144) return (c - 136) % 8 + 1;
  if (c >= 144 && c < 152) return (c - 144) % 8 + 1;
  return 0;
}

// The key is ten times the suit plus the rank, so code 40 has key 15 and suits stay apart.
int CMJGame::TileSortKey(int c) {
  CMJGameData* data = GetGameData();
  // Unless the switch is set, a special tile takes the first wild tile's key and so sorts at that
  // tile's natural place.
  if (QuerySpecialKind(c) && !(data && data->GetSpecialSortSwitch())) {
    const int wild = GetWildTile1();
    return 10 * TileSuit(wild) + TileRank(wild);
  }
  return 10 * TileSuit(c) + TileRank(c);
}

int CMJGame::TileIdsOfKind(int c, int* out) {
  const int s = TileSuit(c), r = TileRank(c);
  out[0] = 36 * s + r - 1;
  if (s >= 0 && s <= 2) {
    // The copies of a suited tile lie 9 codes apart: 40 gives 40, 49, 58 and 67. Honours repeat
    // after 7. The caller's array needs room for four.
    for (int i = 1; i < 4; ++i) out[i] = out[0] + 9 * i;
    return 4;
  }
  if (s == 3) {
    for (int i = 1; i < 4; ++i) out[i] = out[0] + 7 * i;
    return 4;
  }
  return 1;
}

int CMJGame::OtherIdsOfKind(int c, int* out) {
  int ids[4] = {-1, -1, -1, -1};
  const int n = TileIdsOfKind(c, ids);
  int m = 0;
  // At most three codes are written, leaving out the one asked for: 49 gives 40, 58 and 67.
  for (int i = 0; i < n && m < 3; ++i)
    if (ids[i] != c) out[m++] = ids[i];
  return m;
}

void CMJGame::SortHandTiles(MJTileRecord* records, int first, int last) {
  if (!records || first < 0) return;
  last = std::min(last, MJ_HAND_ROW_RECORDS - 1);  // one hand row at most
  if (first > last) return;
  CMJGameData* data = GetGameData();
  const bool wildLast = !(data && data->GetWildSortSwitch());
  struct Keyed {
    int key, code;
  };
  std::vector<Keyed> tiles;
  int wild = 0;
  for (int i = first; i <= last; ++i) {
    const int code = records[i].nCode;
    tiles.push_back({wildLast && QueryIsWild(code) ? -(++wild) : TileSortKey(code), code});
  }
  // Descending keys; equal keys keep their order, and the wild tiles (-1, -2, ...) come last in
  // the order they were found. Only the codes move.
  std::stable_sort(tiles.begin(), tiles.end(), [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
  // The other fields stay with their places in the row, so a bound place now shows another code,
  // which CheckTileBindings treats as stale.
  for (int i = first; i <= last; ++i) records[i].nCode = tiles[static_cast<std::size_t>(i - first)].code;
}

// Adds to the caller's table without clearing it; the table needs 64 entries. The result is the
// number of tiles counted, not of different kinds.
int CMJGame::CountOwnKinds(int* counts) {
  int n = 0;
  const int last = std::min(GetMaxHandTiles(), MJ_HAND_ROW_RECORDS);
  for (int i = 0; i < last; ++i) {
    const MJTileRecord& r = m_hand[3][i];
    if (!r.nUsed || !r.nInHand) continue;
    const int kind = GetTileKind(r.nCode, GetRuleFlags());
    if (kind <= 0 || kind >= 64) continue;  // no kind, or one outside the table
    ++counts[kind];
    ++n;
  }
  return n;
}
