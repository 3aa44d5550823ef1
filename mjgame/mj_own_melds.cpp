// The own seat's melds: a claimed pung or exposed kong, a kong from the own tiles, a kong onto the
// own pung and a chosen chow, with the own-turn kong check and the suit test. The server may hold
// a claim open (RC_PENDING) while other seats can still act: the waiting flag and the operation
// mode then stay set until the operation is repeated or completed.
#include <algorithm>

#include "mjgame/claim_block.h"
#include "mjgame/qubo_game.h"
#include "mjrules/claims.h"
#include "net/client/game_ids.h"
#include "platform/window/window.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kPrevView = 0;  // a chow always takes the discard of the seat before the own seat
// Clock words written here (the others belong to the turn clock).
constexpr int kClockRunning = 1;
constexpr int kClockMode = 10;
// Operation modes of a pending claim and the buttons touched here.
enum PendingMode : int { kModeNone = 0, kModePung = 1, kModeKong = 2, kModeChow = 3 };
enum OperationButton : int { kButtonKong = 2, kButtonWin = 4 };
// The meld record's word that carries the replacement tile to the meld adders.
constexpr int kMeldReplacement = 10;
constexpr int kMeldWords = 16;
// Reply block words of a replacement (8 words; the kong claim's reply has 12).
constexpr int kReplyTile = 1;
constexpr int kReplyWords = 8;
constexpr int kKongClaimReplyWords = 12;
// A kong from the own tiles keeps the running countdown and adds this much to it.
constexpr int kKongFromHandExtraSeconds = 3;
enum MeldKind : int { kMeldKong = 2, kMeldChow = 3 };

// The wait cursor for a whole kong operation, request and pause included; the cursor before comes
// back on every return.
class WaitCursorHold {
 public:
  WaitCursorHold() : m_old(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursorHold() { SetCursor(m_old); }
  WaitCursorHold(const WaitCursorHold&) = delete;
  WaitCursorHold& operator=(const WaitCursorHold&) = delete;

 private:
  HCURSOR m_old;
};

bool LooksOn() {
  const CMJGameHost* host = GetMJGameHost();
  return host && host->IsLookOn();
}

}  // namespace

// --- Claimed pung and exposed kong ----------------------------------------------------------------

int CMJTableGame::OwnPung() {
  std::int32_t meld[kMeldWords] = {};
  const int r = SendPungConfirm(meld);
  if (r == RC_PENDING) {
    m_waitingDecision = 1;
    m_clock.words[kClockMode] = kModePung;
    return 0;
  }
  if (r != RC_OK) return 0;
  LayOwnPung(meld);
  return 1;
}

void CMJGame::LayOwnPung(const std::int32_t* meld) {
  m_waitingDecision = 0;
  m_clock.words[kClockMode] = kModeNone;
  // A yes naming tiles the hand no longer holds (a second yes to a pung laid), or one while the own
  // seat holds a drawn tile (its turn, not a claim's), changes nothing.
  if (!MeldTilesHeld(kOwnView, meld, 2, "a pung") || ClaimerHoldsDrawnTile(kOwnView, "a pung")) return;
  StartOwnTurnClock();
  AddPungMeld(kOwnView, meld);
  ApplyHandData(kOwnView);
  HideOutTile(ChairToView(ClaimBlockEntry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OWNER]));
  CheckOwnKongs();
}

int CMJTableGame::OwnExposedKong() {
  const WaitCursorHold cursor;
  if (LooksOn()) return 0;
  std::int32_t meld[kMeldWords] = {};
  std::int32_t reply[kReplyWords] = {};
  const int r = SendExposedKongRecord(meld, reply);
  if (r == RC_PENDING) {
    m_waitingDecision = 1;
    m_clock.words[kClockMode] = kModeKong;
    ApplyHandData(kOwnView);
    return 0;
  }
  if (r != RC_OK) return 0;
  LayOwnExposedKong(meld, reply, false);
  return 1;
}

void CMJGame::LayOwnExposedKong(std::int32_t* meld, const std::int32_t* reply, bool pause) {
  m_waitingDecision = 0;
  SetOperationMode(kModeNone);
  // Nor does a kong the hand cannot give: no tile goes and no replacement is drawn.
  if (!MeldTilesHeld(kOwnView, meld, 3, "an exposed kong") || ClaimerHoldsDrawnTile(kOwnView, "an exposed kong"))
    return;
  meld[kMeldReplacement] = reply[kReplyTile];
  StartOwnTurnClock();
  AddExposedKongMeld(kOwnView, meld);
  m_hand[kOwnView][0].nUsed = 0;
  ApplyHandData(kOwnView);
  HideOutTile(ChairToView(ClaimBlockEntry(CLAIM_ENTRY_KONG)[CLAIM_FIELD_OWNER]));
  FollowReplacement(reply, pause);
}

// --- Kongs of the own turn ------------------------------------------------------------------------

int CMJGame::OwnKongFromHand(int code) {
  const WaitCursorHold cursor;
  std::int32_t meld[kMeldWords] = {};
  std::int32_t reply[kReplyWords] = {};
  if (!SendKongFromHand(code, meld, reply)) {
    // Refused or not sent: the kong button closes the open kong choice, as a second press does.
    OnKongButton();
    return 0;
  }
  meld[kMeldReplacement] = reply[kReplyTile];
  SetOperationMode(kModeNone);
  SetCountdown(GetCountdown() + kKongFromHandExtraSeconds);
  m_clock.words[kClockRunning] = 0;
  AddConcealedKongMeld(kOwnView, meld);
  FinishOwnTurnKong(reply);
  return 1;
}

int CMJTableGame::OwnKongOnPung(int code) {
  const WaitCursorHold cursor;
  int others[3];
  OpenOwnKongOnPung(code, others);
  // The claim first gives the other seats their chance to win on the added tile; a repeat of a
  // kong the server holds open goes straight to the kong.
  std::int32_t claimReply[kKongClaimReplyWords] = {};
  if (!m_waitingDecision && !SendKongAlt(others, claimReply)) return 0;
  std::int32_t meld[kMeldWords] = {};
  std::int32_t reply[kReplyWords] = {};
  const int r = SendKongOnPungRecord(others, meld, reply);
  CMJGameData* data = GetGameData();
  if (r == RC_PENDING) {
    SetOperationButton(kButtonWin, 0);
    SetCountdown(data ? data->GetClaimSeconds() : 0);
    m_waitingDecision = 1;
    m_clock.words[kClockMode] = kModeKong;
    ApplyHandData(kOwnView);
    return 0;
  }
  if (r != RC_OK) return 0;
  LayOwnAddedKong(meld, reply);
  return 1;
}

void CMJGame::OpenOwnKongOnPung(int code, int* others) {
  others[0] = others[1] = others[2] = -1;
  OtherIdsOfKind(code, others);
  std::int32_t* entry = ClaimBlockEntry(CLAIM_ENTRY_KONG);
  entry[CLAIM_FIELD_OWNER] = GetOwnChair();
  entry[CLAIM_FIELD_TILE] = code;
}

void CMJGame::LayOwnAddedKong(std::int32_t* meld, const std::int32_t* reply) {
  meld[kMeldReplacement] = reply[kReplyTile];
  m_waitingDecision = 0;
  m_clock.words[kClockMode] = kModeNone;
  m_clock.words[kClockRunning] = 0;
  CMJGameData* data = GetGameData();
  SetCountdown(data ? data->GetTurnSeconds() : 0);
  AddAddedKongMeld(kOwnView, meld);
  FinishOwnTurnKong(reply);
}

void CMJGame::FinishOwnTurnKong(const std::int32_t* reply) {
  ClearHandMarks();
  m_hand[kOwnView][0].nUsed = 0;
  ApplyHandData(kOwnView);
  SetOperationButton(kButtonKong, 0);
  FollowReplacement(reply, true);
}

// --- Chosen chow ----------------------------------------------------------------------------------

bool CMJGame::ChooseChowPair(int* pair) {
  int raised[MJ_HAND_ROW_RECORDS];
  const int n = CollectRaisedOwnTiles(raised);
  const std::int32_t* entry = ClaimBlockEntry(CLAIM_ENTRY_CHOW);
  if (n == 2) {
    pair[0] = raised[0];
    pair[1] = raised[1];
  } else if (n == 1 && entry[CLAIM_FIELD_OPTION_COUNT] == 2) {
    // One raised tile is enough when the offer has a single pair.
    pair[0] = entry[CLAIM_FIELD_OPTIONS];
    pair[1] = entry[CLAIM_FIELD_OPTIONS + 1];
  } else {
    return false;
  }
  int hand[MJ_CODE_LIST_WORDS];
  int out[MJ_CODE_LIST_WORDS];
  ClearCodeList(hand);
  hand[0] = pair[0];
  hand[1] = pair[1];
  return QueryChowClaim(hand, entry[CLAIM_FIELD_TILE], out) != 0;
}

int CMJTableGame::OwnChowChoice() {
  int pair[2];
  if (!ChooseChowPair(pair)) return 0;
  std::int32_t meld[kMeldWords] = {};
  const int r = SendChowRecord(pair[0], pair[1], meld);
  if (r == RC_PENDING) {
    m_waitingDecision = 1;
    m_clock.words[kClockMode] = kModeChow;
    return 0;
  }
  if (r != RC_OK) return 0;
  ShowAllOperationButtons(0);
  LayOwnChow(meld);
  return 1;
}

void CMJGame::LayOwnChow(const std::int32_t* meld) {
  m_waitingDecision = 0;
  m_clock.words[kClockMode] = kModeNone;
  if (!MeldTilesHeld(kOwnView, meld, 2, "a chow") || ClaimerHoldsDrawnTile(kOwnView, "a chow")) return;
  m_clock.words[kClockRunning] = 0;
  CMJGameData* data = GetGameData();
  SetCountdown(data ? data->GetTurnSeconds() : 0);
  HideOutTile(kPrevView);
  AddChowMeld(kOwnView, meld);
  ClearHandMarks();
  ApplyHandData(kOwnView);
  CheckOwnKongs();
}

// --- The general table's melds (the GDI view's) --------------------------------------------------
// The same steps as the entity-drawn table's; its senders answer 0 or not, so nothing is held open
// at the server and the waiting flag is not set.

int CMJGame::OwnPung() {
  std::int32_t meld[kMeldWords] = {};
  const int r = SendPungConfirm(meld);
  if (r == RC_PENDING) {
    // Another seat may still claim the tile: the time-out repeats the pung in a second.
    SetCountdown(1);
    m_clock.words[kClockMode] = kModePung;
    return 0;
  }
  if (r != RC_OK) return 0;
  LayOwnPung(meld);
  return 1;
}

int CMJGame::OwnExposedKong() {
  const WaitCursorHold cursor;
  if (LooksOn()) return 0;
  std::int32_t meld[kMeldWords] = {};
  std::int32_t reply[kReplyWords] = {};
  if (!SendExposedKong(meld, reply)) return 0;
  // The pause comes once the discarder's enlarged tile is gone.
  LayOwnExposedKong(meld, reply, true);
  return 1;
}

int CMJGame::OwnKongOnPung(int code) {
  const WaitCursorHold cursor;
  int others[3];
  OpenOwnKongOnPung(code, others);
  std::int32_t claimReply[kKongClaimReplyWords] = {};
  if (!SendKongAlt(others, claimReply)) return 0;
  CMJGameData* data = GetGameData();
  const int claimSeconds = data ? data->GetClaimSeconds() : 0;
  const int turnSeconds = data ? data->GetTurnSeconds() : 0;
  if (KongClaimOffersWin(claimReply)) {
    // The others get what is left of their claim time to win on the added tile before the kong.
    const int r = claimSeconds - (turnSeconds - GetCountdown());
    if (r > 0 && r < claimSeconds)
      if (CMJGameHost* host = GetMJGameHost()) host->Pause(static_cast<DWORD>(r) * 1000);
  }
  std::int32_t meld[kMeldWords] = {};
  std::int32_t reply[kReplyWords] = {};
  if (!SendKongOnPung(others, meld, reply)) return 0;
  LayOwnAddedKong(meld, reply);
  return 1;
}

int CMJGame::OwnChowChoice() {
  int pair[2];
  if (!ChooseChowPair(pair)) return 0;
  std::int32_t meld[kMeldWords] = {};
  if (!SendChowTiles(pair[0], pair[1], meld)) return 0;
  LayOwnChow(meld);
  return 1;
}

// --- Own-turn kong check --------------------------------------------------------------------------

void CMJGame::CheckOwnKongs() { CheckOwnKongsOf(false); }

void CQuboGame::CheckOwnKongs() { CheckOwnKongsOf(IsRoomOption8() != FALSE); }

void CMJGame::CheckOwnKongsOf(bool leaveOutWildKind) {
  // Concealed tiles and the tiles of own pungs are the candidates; laid kongs and chows are not.
  int list[MJ_CODE_LIST_WORDS];
  ClearCodeList(list);
  const int capacity = std::min({GetHandRowCapacity(), MJ_HAND_ROW_RECORDS, MJ_CODE_LIST_WORDS});
  for (int i = 0; i < capacity; ++i) {
    const MJTileRecord& r = m_hand[kOwnView][i];
    if (r.nUsed == 1 && r.nMeld != kMeldKong && r.nMeld != kMeldChow) list[i] = r.nCode;
  }
  const RuleFlags rules = GetRuleFlags();
  if (leaveOutWildKind) {
    const TileKind wildKind = GetTileKind(GetWildTile1(), rules);
    for (int& code : list)
      if (code >= 0 && GetTileKind(code, rules) == wildKind) code = -1;
  }
  std::int32_t* entry = ClaimBlockEntry(CLAIM_ENTRY_KONG);
  std::int32_t* options = entry + CLAIM_FIELD_OPTIONS;
  const int r = CheckConcealedKong(list, MJ_CODE_LIST_WORDS, GetWildTile1(), GetWildTile2(), rules, options);
  int possible = 0;
  if ((r & CLAIM_KONG) == CLAIM_KONG) {
    int n = CountCodes(options);
    entry[CLAIM_FIELD_OPTION_COUNT] = n;
    // Each option found in a meld (a pung's tile) lowers the count, and the walk's bound with it,
    // so the walk may stop before the list's end: kept as the game has always counted it.
    for (int i = 0; i < n; ++i) {
      const int at = FindHandTile(kOwnView, options[i]);
      if (at >= 0 && m_hand[kOwnView][at].nInHand == 0) --n;
    }
    possible = n > 0 ? 1 : 0;
  }
  entry[CLAIM_FIELD_OFFERED] = possible;
  SetOperationButton(kButtonKong, possible);
}

// --- Suit test ------------------------------------------------------------------------------------

int CQuboGame::CheckSuitCount(const int* list, int* mainSuit, int* oddTile, int strict) {
  if (!list || !mainSuit || !oddTile) return 0;
  const RuleFlags rules = GetRuleFlags();
  const TileFieldHook suitOf = CurrentRuleHooks().suit;
  constexpr int kSuits = 4;  // only the three suits and the honours are counted
  int counts[kSuits] = {};
  *oddTile = -1;
  for (int i = 0; i < MJ_CODE_LIST_WORDS; ++i) {
    if (list[i] < 0) continue;
    const int s = suitOf(list[i], rules);
    if (s >= 0 && s < kSuits) ++counts[s];
  }
  const int k = static_cast<int>(std::count_if(counts, counts + kSuits, [](int c) { return c != 0; }));
  if (k > 2) return 0;
  if (k == 1) {
    *mainSuit =
        static_cast<int>(std::find_if(counts, counts + kSuits, [](int c) { return c != 0; }) - counts);
    return 1;
  }
  if (strict) return 0;
  int odd = -1;
  for (int s = 0; s < kSuits; ++s) {
    if (counts[s] == 1) odd = s;
    if (counts[s] > 1) *mainSuit = s;
  }
  if (odd < 0) return 0;
  for (int i = 0; i < MJ_CODE_LIST_WORDS; ++i) {
    if (list[i] >= 0 && suitOf(list[i], rules) == odd) {
      *oddTile = list[i];
      break;
    }
  }
  return 1;
}
