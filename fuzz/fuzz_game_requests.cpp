// The game request records as the table rules receive them: arbitrary bytes are parsed into a
// claim, win, flower or discard record and handed to the validations and executions of a dealt
// table. No crash, no access outside the table's arrays, and the state record still fills.
//
// Layout: [operation][seed][record bytes...]; the record is parsed with the length that remains.
#include <cstdint>
#include <memory>
#include <vector>

#include "mjrules/mj_rule_table.h"
#include "mjrules/table_helpers.h"

namespace {

std::unique_ptr<CMJRuleTable> DealtTable(std::uint8_t seed) {
  auto t = std::make_unique<CMJRuleTable>(
      TableConfig{.rules = GAME_RULE_FLAGS | RULE_WILDS | RULE_ROB_EXPOSED_KONG});
  for (int c = 0; c < 4; ++c) {
    auto u = std::make_unique<CTableUser>();
    u->userId = 100 + c;
    t->AddUser(std::move(u), c);
  }
  SeedRandom(seed);
  int chair = 0;
  t->StartGame(&chair, StartTerms{.maxScore = 1000});
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t op = data[0];
  auto t = DealtTable(data[1]);
  const std::uint8_t* rec = data + 2;
  const std::size_t length = size - 2;
  if (op & 0x80) {
    // Open a discard first, so that the claim gates are reached.
    std::int32_t ids[64];
    FillMinusOne(ids, 64);
    ids[0] = t->FirstHeldTile(t->Banker());
    t->DiscardTiles(t->Banker(), ids);
    t->SetBit100();
  }
  ClaimRequestRecord claim;
  WinRequestRecord win;
  FlowerRequestRecord flower;
  DiscardRequestRecord discard;
  switch (op & 0x0F) {
    case 0:
      if (ParseClaimRequest(rec, length, &claim) && t->ValidatePungClaim(claim)) t->ExecutePung(claim);
      break;
    case 1:
      if (ParseClaimRequest(rec, length, &claim)) {
        t->ValidateChowClaim(claim);
        t->ExecuteChow(claim);
      }
      break;
    case 2:
      if (ParseClaimRequest(rec, length, &claim)) {
        t->ValidateExposedKong(claim);
        t->ValidateKongClaim(claim);
        t->KongMustWait(claim);
        t->OnKongDeclared(claim);
        t->ExecuteExposedKong(claim);
        std::int32_t out[CMJRuleTable::OTHER_WINS_WORDS];
        t->CollectOtherWins(claim, out);
      }
      break;
    case 3:
      if (ParseClaimRequest(rec, length, &claim)) {
        t->ValidateConcealedKong(claim);
        t->ValidateAddedKong(claim);
        t->ExecuteConcealedKong(claim);
        t->ExecuteAddedKong(claim);
      }
      break;
    case 4:
      if (ParseFlowerRequest(rec, length, &flower)) {
        t->ValidateFlower(flower);
        t->ExecuteFlower(flower);
      }
      break;
    case 5:
      if (ParseWinRequest(rec, length, &win)) {
        t->ValidateWinClaim(win);
        t->ResolveWin(win);
        t->SetRoundEndFlags();
      }
      break;
    case 6:
      if (ParseDiscardRequest(rec, length, &discard)) {
        std::int32_t ids[64];
        FillMinusOne(ids, 64);
        for (int i = 0; i < discard.count && i < 64; ++i) ids[i] = discard.tiles[i];
        t->DiscardTiles(discard.head.chairId, ids);
        std::vector<std::int32_t> buffer(DISCARD_REQUEST_BYTES / 4, 0);
        buffer[3] = discard.head.chairId;
        t->FillAutoDiscard(buffer.data(), static_cast<int>(DISCARD_REQUEST_BYTES));
      }
      break;
    default:
      break;
  }
  std::vector<std::int32_t> state(CMJRuleTable::STATE_RECORD_SIZE / 4);
  t->FillStateRecord(state.data(), CMJRuleTable::STATE_RECORD_SIZE, 0, 0);
  std::vector<std::int32_t> result(CMJRuleTable::RESULT_RECORD_SIZE / 4);
  t->BuildRoundResult(result.data(), CMJRuleTable::RESULT_RECORD_SIZE, 0, 0);
  return 0;
}
