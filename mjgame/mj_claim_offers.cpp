// The claim offers to the own seat: after another seat's discard, the claim option block rebuilt
// from the server's flags and the own hand, and the operation buttons those flags offer; after a
// kong the own seat may rob, the win entry and the win and pass buttons.
#include <cstring>

#include "mjgame/mj_game.h"
#include "net/base/game_notices.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kOwnSeatPosition = 6;  // the clock hand pointing at the own seat
constexpr int kClockClaimWindow = 11;

bool LooksOn() {
  const CMJGameHost* host = GetMJGameHost();
  return host && host->IsLookOn();
}

bool ChairOk(int chair) { return chair >= 0 && chair < NOTICE_CHAIRS; }

}  // namespace

void CMJGame::OfferClaims(const DiscardNotice& notice, int d) {
  if (LooksOn() || d < 0 || d >= kOwnView) return;
  // 1. The two seats that are neither the discarder nor the own one, and each seat's flags. One
  // path serves a table of three players as well: NeighbourPairB gives the empty view 1 only as
  // the second seat, whose chair is then the other seat or the discarder (who may claim nothing),
  // and NextActingView passes over view 1, so the offers come out as a path of their own would
  // give them.
  int a = -1, b = -1;
  NeighbourPairB(d, &a, &b);
  const auto flagsOf = [&](int view) {
    const int chair = ViewToChair(view);
    return ChairOk(chair) ? notice.claimFlags[chair] : 0;
  };
  const std::int32_t fa = flagsOf(a), fb = flagsOf(b), own = flagsOf(kOwnView);
  // 2. Nobody may claim and the table need not wait out the claim time: the claim window closes,
  // and when the own turn comes next it starts at the next clock tick. The buttons stay as they are.
  CMJGameData* game = GetGameData();
  const bool fullWait = game && game->IsFullClaimWait();
  if (!fullWait && fa == 0 && fb == 0 && own == 0) {
    m_clock.words[kClockClaimWindow] = 0;
    if (TC_GetPointTo() == kOwnSeatPosition) SetCountdown(1);
    return;
  }
  // 3. The block rebuilt: every claim entry names the tile, its owner and whether another seat may
  // win on it (a pung then waits for that seat's answer).
  int hand[MJ_CODE_LIST_WORDS];
  CollectHandCodes(kOwnView, hand);
  const int otherWin = ((fa | fb) & CLAIM_FLAG_WIN) ? 1 : 0;
  std::memset(m_claimBlock, 0, sizeof m_claimBlock);
  for (int k = CLAIM_ENTRY_PUNG; k <= CLAIM_ENTRY_PASS; ++k) {
    std::int32_t* entry = ClaimBlockEntry(k);
    entry[CLAIM_FIELD_OWNER] = notice.chair;
    entry[CLAIM_FIELD_TILE] = notice.tile;
    entry[CLAIM_FIELD_OTHER_WIN] = otherWin;
    for (int i = 0; i < CLAIM_OPTION_MAX; ++i) entry[CLAIM_FIELD_OPTIONS + i] = -1;
  }
  const auto fillOptions = [&](int k, int (CMJGame::*query)(const int*, int, int*)) {
    std::int32_t* entry = ClaimBlockEntry(k);
    (this->*query)(hand, notice.tile, entry + CLAIM_FIELD_OPTIONS);
    entry[CLAIM_FIELD_OPTION_COUNT] = CountCodes(entry + CLAIM_FIELD_OPTIONS);
  };
  fillOptions(CLAIM_ENTRY_PUNG, &CMJGame::QueryPungClaim);
  fillOptions(CLAIM_ENTRY_KONG, &CMJGame::QueryKongClaim);
  // Only the discard of the seat before the own one may be chowed.
  if (NextActingView(d) == kOwnView) fillOptions(CLAIM_ENTRY_CHOW, &CMJGame::QueryChowClaim);
  // The buttons follow the server's flags, not the local queries: an empty option list does not
  // disable a button. The offered field holds 1 or 0 (not the flag's own bit), as the buttons and
  // the operation-bar actions test it for 1.
  for (int k = CLAIM_ENTRY_PUNG; k <= CLAIM_ENTRY_PASS; ++k) {
    std::int32_t* entry = ClaimBlockEntry(k);
    entry[CLAIM_FIELD_OFFERED] = (own & ClaimFlagOfEntry(k)) ? 1 : 0;
    SetOperationButton(k, entry[CLAIM_FIELD_OFFERED]);
  }
}

void CMJGame::OfferWinOnKong(const WinChanceNotice& notice) {
  // An own chair outside the table (chair 3 of three) is offered nothing, though the record
  // carries flags for it.
  const int chair = GetOwnChair();
  if (LooksOn() || !OwnChairAtTable() || !ChairOk(chair) || !(notice.claimFlags[chair] & CLAIM_FLAG_WIN))
    return;
  // The block is not cleared: the other entries keep the last discard's offers.
  std::int32_t* entry = ClaimBlockEntry(CLAIM_ENTRY_WIN);
  entry[CLAIM_FIELD_KONG_FORM] = notice.kongForm;
  entry[CLAIM_FIELD_TILE] = notice.tile;
  entry[CLAIM_FIELD_OWNER] = notice.ownerChair;
  entry[CLAIM_FIELD_OFFERED] = 1;
  SetOperationButton(CLAIM_ENTRY_WIN, 1);
  SetOperationButton(CLAIM_ENTRY_PASS, 1);
}
