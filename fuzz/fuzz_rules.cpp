// The game's rules table under arbitrary requests: a table is dealt from a seeded wall, then a
// sequence of draws, discards, passes, claims (pung, chow, kongs), win requests and new rounds
// prepared from result records cut short, with arbitrary chairs, tiles and forms, runs through
// the waiting rules, the gates and the executions. No crash, no access outside the table's arrays,
// and after every step each chair's kind counts match the tiles it holds and the wall still holds
// each tile once. The records fill at the end.
//
// Layout: [seed] then 6-byte commands [op][chair][from][tile][hand a][hand b]. A tile byte with
// bit 0x80 picks the (byte & 0x3F)-th tile the requester holds; 0xFF is -1; anything else is a
// tile id (values above the tile set stay invalid ids).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "mjrules/qubo_rule_table.h"
#include "mjrules/table_helpers.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckInvariants(CQuboRuleTable& t) {
  const Wall& wall = t.GetWall();
  Check(wall.size() == 136);
  std::vector<int> seen(136, 0);
  std::vector<std::vector<int>> held(4, std::vector<int>(CTileDealTable::KIND_SLOTS, 0));
  for (const WallEntry& e : wall) {
    Check(e.id >= 0 && e.id < 136);
    Check(++seen[static_cast<std::size_t>(e.id)] == 1);
    if (e.state == TILE_STATE_HELD) {
      Check(e.holder >= 0 && e.holder < 4);
      const int kind = t.KindOfTile(e.id);
      Check(kind >= 0 && kind < CTileDealTable::KIND_SLOTS);
      ++held[static_cast<std::size_t>(e.holder)][static_cast<std::size_t>(kind)];
    }
  }
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < CTileDealTable::KIND_SLOTS; ++k) {
      Check(t.KindCountOf(c, k) == held[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)]);
    }
    Check(t.ClaimPriority(c) >= 0 && t.ClaimPriority(c) <= 400);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  CQuboRuleTable t;
  for (int c = 0; c < 4; ++c) {
    auto u = std::make_unique<CTableUser>();
    u->userId = 100 + c;
    t.AddUser(std::move(u), c);
  }
  SeedRandom(data[0]);
  t.RollDice();
  t.ChooseBanker();
  t.BeforeStart();
  t.SetPlaying();
  t.SetCurrentChair(t.Banker());
  CheckInvariants(t);

  for (std::size_t i = 1; i + 6 <= size; i += 6) {
    const std::uint8_t* cmd = data + i;
    const int chair = static_cast<int>(cmd[1] % 6) - 1;  // -1..4: invalid chairs included
    const int from = static_cast<int>(cmd[2] % 6) - 1;
    auto tile = [&](std::uint8_t b, int owner) -> int {
      if (b == 0xFF) return -1;
      if (b & 0x80) {
        std::int32_t list[32];
        const int n = owner >= 0 && owner < 4 ? t.ListChairTiles(owner, list, 32) : 0;
        return n > 0 ? list[(b & 0x3F) % n] : -1;
      }
      return b;
    };
    ClaimRequestRecord claim;
    claim.head.chairId = chair;
    claim.fromChair = from;
    claim.tile = tile(cmd[3], from);
    claim.handTiles[0] = tile(cmd[4], chair);
    claim.handTiles[1] = tile(cmd[5], chair);
    claim.handTiles[2] = tile(static_cast<std::uint8_t>(cmd[5] + 1), chair);
    claim.kind = cmd[0] >> 4;
    switch (cmd[0] & 0x0F) {
      case 0: {
        std::int32_t ids[64];
        FillMinusOne(ids, 64);
        ids[0] = tile(cmd[3], chair);
        if (t.DiscardTiles(chair, ids)) t.SetBit100();
        break;
      }
      case 1:
        t.DrawTile(chair);
        break;
      case 2:
        t.PassClaim(chair, 0);
        t.ClaimWindowClosed(chair);
        break;
      case 3:
        if (!t.PungMustWait(claim) && t.ValidatePungClaim(claim)) t.ExecutePung(claim);
        break;
      case 4:
        if (!t.ChowMustWait(claim) && t.ValidateChowClaim(claim)) t.ExecuteChow(claim);
        break;
      case 5:
        if (!t.KongMustWait(claim) && t.ValidateExposedKong(claim)) {
          t.ExecuteExposedKong(claim);
          t.DrawReplacement(chair);
        }
        break;
      case 6:
        if (t.ValidateConcealedKong(claim)) {
          t.ExecuteConcealedKong(claim);
          t.DrawReplacement(chair);
        }
        break;
      case 7:
        t.OnKongDeclared(claim);
        if (!t.RobbedKongMustWait(claim) && t.ValidateAddedKong(claim)) {
          t.ExecuteAddedKong(claim);
          t.DrawReplacement(chair);
        }
        break;
      case 8: {
        std::int32_t out[CMJRuleTable::OTHER_WINS_WORDS];
        t.CollectOtherWins(claim, out);
        break;
      }
      case 9: {
        WinRequestRecord win;
        win.head.chairId = chair;
        win.fromChair = from;
        win.tile = claim.tile;
        win.situation = cmd[4] & 0x7;
        win.kongForm = cmd[5] & 0x3;
        if (!t.WinMustWait(win) && t.ValidateWinClaim(win) && t.ResolveWin(win) > 0) {
          t.SetRoundEndFlags();
          t.SetStateBits(MJ_STATE_ROUND_OVER);
        }
        break;
      }
      case 10:
        t.SetAutoChair(chair, cmd[3] & 1);
        t.UpdateActivity(chair);
        t.IsTurnOverdue(chair);
        break;
      case 11: {
        // The round ends and the next one starts from its result record cut short: the banker
        // stays a chair and nothing past the cut is read.
        std::vector<std::int32_t> result(static_cast<std::size_t>(t.GetResultRecordSize() / 4));
        t.BuildRoundResult(result.data(), t.GetResultRecordSize(), 0, 0);
        result.resize(static_cast<std::size_t>(cmd[3]) * 4 % (result.size() + 1));
        t.PrepareRound(result.data(), static_cast<int>(result.size() * 4), 0);
        Check(t.Banker() >= 0 && t.Banker() < 4 && t.BankerRunCount() >= 1);
        t.ChooseBanker();
        t.BeforeStart();
        t.SetPlaying();
        t.SetCurrentChair(t.Banker());
        break;
      }
      default: {
        WinRecord r;
        ClearWinRecord(&r);
        t.EvaluateWin(chair, claim.tile, &r, static_cast<WinSituation>(cmd[4] & 0x7));
        break;
      }
    }
    CheckInvariants(t);
  }

  std::vector<std::int32_t> view(CQuboRuleTable::VIEW_STATE_SIZE / 4);
  t.FillViewState(view.data(), CQuboRuleTable::VIEW_STATE_SIZE, data[0] % 4, 0);
  std::vector<std::int32_t> small(CQuboRuleTable::SMALL_STATE_SIZE / 4);
  t.FillSmallState(small.data(), CQuboRuleTable::SMALL_STATE_SIZE, data[0] % 4, 0);
  std::vector<std::int32_t> result(static_cast<std::size_t>(t.GetResultRecordSize() / 4));
  t.BuildRoundResult(result.data(), t.GetResultRecordSize(), 0, 0);
  std::int64_t sum = 0;
  for (int c = 0; c < 4; ++c) sum += result[14 + static_cast<std::size_t>(c)];
  Check(sum == 0);
  return 0;
}
