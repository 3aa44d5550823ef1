// The claim checks on arbitrary hands, offered tiles, rule words and wild ids: no crash, no access
// outside the arrays (each buffer is exactly as long as promised), out lists never longer than
// their capacity, and only hand ids in them.
//
// Layout: [length][hook set][rule word x4][tile][wild1][wild2][chow capacity][ids...]; each id byte
// b stands for b - 40, so empty places, face-down tiles and ids past the set all occur.
#include <cstdint>
#include <cstring>
#include <vector>

#include "mjrules/claims.h"

namespace {

TileId IdOf(std::uint8_t b) { return static_cast<TileId>(b) - 40; }

bool OutIsFromHand(const std::vector<TileId>& out, const std::vector<TileId>& hand) {
  for (TileId id : out) {
    if (id == -1) continue;
    bool found = false;
    for (TileId h : hand) found = found || h == id;
    if (!found || !IsValidTileId(id)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  const int length = data[0] % 48;
  ScopedRuleHooks hooks(data[1] & 1 ? GameRuleHooks() : DefaultRuleHooks());
  RuleFlags rules = 0;
  std::memcpy(&rules, data + 2, 4);
  const TileId tile = IdOf(data[6]), wild1 = IdOf(data[7]), wild2 = IdOf(data[8]);
  const int capacity = data[9] % 64;
  std::vector<TileId> hand;
  for (std::size_t i = 10; i < size && hand.size() < static_cast<std::size_t>(length); ++i)
    hand.push_back(IdOf(data[i]));
  const int n = static_cast<int>(hand.size());

  std::vector<TileId> out(static_cast<std::size_t>(n));
  const int pung = CheckPung(hand.data(), n, tile, wild1, wild2, rules, out.data());
  if ((pung & ~CLAIM_PUNG) || !OutIsFromHand(out, hand)) __builtin_trap();
  const int kong = CheckExposedKong(hand.data(), n, tile, wild1, wild2, rules, out.data());
  if ((kong & ~CLAIM_KONG) || !OutIsFromHand(out, hand)) __builtin_trap();
  const int concealed = CheckConcealedKong(hand.data(), n, wild1, wild2, rules, out.data());
  if ((concealed & ~CLAIM_KONG) || !OutIsFromHand(out, hand)) __builtin_trap();
  // An exposed kong implies a pung of the same tile.
  if (kong && !pung) __builtin_trap();

  std::vector<TileId> chowOut(static_cast<std::size_t>(capacity), -1);
  const int chow = CheckChow(hand.data(), n, tile, wild1, wild2, rules, chowOut.data(), capacity);
  if ((chow & ~CLAIM_CHOW) || !OutIsFromHand(chowOut, hand)) __builtin_trap();

  std::int32_t counts[KIND_TABLE_SIZE] = {};
  AddKindCounts(hand.data(), n, counts, rules);
  (void)FlowerTest(counts, tile, wild1, wild2, rules);
  TileKind kind = 0;
  std::int32_t second = 0;
  (void)PrepareCounts(counts, tile, wild1, wild2, &kind, rules, data[1] & 2, &second);
  if (kind < 0 || kind >= KIND_TABLE_SIZE) __builtin_trap();
  return 0;
}
