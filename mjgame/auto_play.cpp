// Automatic play: the step run on the clock's ticks while it is on, the discard it chooses by a
// weighted evaluation of the hand that would remain, and the [AI] weights of the game ini.
#include <algorithm>

#include "engine/core/control_record.h"
#include "mjgame/qubo_game.h"
#include "mjrules/tiles.h"
#include "platform/base/profile.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kOwnSeatHand = 2 * kOwnView;
enum OperationButton { kPung = 1, kKong = 2, kChow = 3, kWin = 4, kPass = 5 };
// The kong and chow buttons show frame 5 of their strip while their choice is open.
constexpr int kCancelFrame = 5;
// The highest kind a chow can start at: runs never cross a suit (kinds 10, 20, 30 do not occur).
constexpr int kLastRunStart = 30;

// A kind the evaluation's tables hold: 1 to QUBO_AI_KINDS - 1 (kind 0 and the no-tile kind are
// never counted; the eight special tiles' kinds above the table are left out).
bool CountedKind(int kind) { return kind > 0 && kind < QUBO_AI_KINDS; }

bool HeldHandTile(const MJTileRecord& r) { return r.nUsed == 1 && r.nInHand == 1; }

}  // namespace

// --- The [AI] weights ---------------------------------------------------------------------------

void CQuboGame::LoadAIConfig() {
  const CMJGameHost* host = GetMJGameHost();
  const char* ini = host ? host->GetGameIniPath() : "";
  const QuboAIWeights defaults;
  const auto read = [ini](const char* key, int fallback) {
    return static_cast<int>(GetPrivateProfileIntA("AI", key, fallback, ini));
  };
  m_ai.shape = read("weight_shape", defaults.shape);
  m_ai.shun = read("weight_Shun", defaults.shun);
  m_ai.jiang = read("weight_Jiang", defaults.jiang);
  m_ai.pnpn = read("weight_PnPn", defaults.pnpn);
  m_ai.gang = read("weight_Gang", defaults.gang);
  m_ai.jiang258 = read("weight_258Jiang", defaults.jiang258);
  m_ai.w258 = read("weight_258", defaults.w258);
  m_ai.feng = read("weight_Feng", defaults.feng);
  m_ai.qidui = read("weight_7dui", defaults.qidui);
  m_ai.use = read("weight_use", defaults.use);
}

// --- The hand's value ---------------------------------------------------------------------------

int CQuboGame::EvaluateHand(const int* tiles, const int* unseen, const int* meldSuits, int excluded) {
  // 1. The suits the own melds are in: how many, and the highest.
  int meldSuitCount = 0, lastMeldSuit = -1;
  for (int s = 0; s < QUBO_AI_SUITS; ++s)
    if (meldSuits[s] != 0) {
      ++meldSuitCount;
      lastMeldSuit = s;
    }
  // 2. Kinds and suits of the tiles kept.
  int count[QUBO_AI_KINDS] = {};
  int suitTiles[QUBO_AI_KINDS / 10 + 1] = {};
  int kinds[QUBO_AI_HAND];
  const std::uint32_t rules = GetRuleFlags();
  for (int i = 0; i < QUBO_AI_HAND; ++i) {
    kinds[i] = 0;
    if (i == excluded || tiles[i] == -1) continue;
    const int k = GetTileKind(tiles[i], rules);
    if (!CountedKind(k)) continue;
    kinds[i] = k;
    ++count[k];
    ++suitTiles[k / 10];
  }
  // 3. Shape: tiles of a suit count for each other while the melds leave the hand one suit to go.
  int shape = 0;
  for (int i = 0; i < QUBO_AI_HAND; ++i) {
    const int k = kinds[i];
    if (k == 0) continue;
    if (meldSuitCount == 0 || (meldSuitCount == 1 && k / 10 == lastMeldSuit))
      shape += suitTiles[k / 10] * m_ai.shape;
  }
  // 4. Pairs: one is the eyes; the others count while their third tile may still come.
  int pairs = 0, livePairs = 0;
  for (int k = 1; k < QUBO_AI_KINDS; ++k)
    if (count[k] == 2) {
      ++pairs;
      if (unseen[k] > 0) ++livePairs;
    }
  int score = 0;
  if (pairs > 0) {
    if (pairs == livePairs) --livePairs;
    score = m_ai.jiang + livePairs * (m_ai.jiang + m_ai.use);
  }
  // 5. Triplets, taken out of the counts (a fourth tile makes neither a pair nor a triplet).
  for (int k = 1; k < QUBO_AI_KINDS; ++k)
    if (count[k] == 3) {
      count[k] = 0;
      score += m_ai.pnpn + (unseen[k] > 0 ? m_ai.use : 0);
    }
  // 6. Chows.
  for (int k = 0; k <= kLastRunStart; ++k)
    while (count[k] > 0 && count[k + 1] > 0 && count[k + 2] > 0) {
      --count[k];
      --count[k + 1];
      --count[k + 2];
      score += 2 * m_ai.shun;
    }
  // 7. Two tiles of a run whose third may still come.
  for (int k = 0; k <= kLastRunStart; ++k)
    while (count[k] > 0 && count[k + 1] > 0 && unseen[k + 2] > 0) {
      --count[k];
      --count[k + 1];
      score += m_ai.shun;
    }
  return score + shape;
}

// --- The discard choice --------------------------------------------------------------------------

int CQuboGame::ChooseAutoAction() {
  const std::uint32_t rules = GetRuleFlags();
  const int handTiles = std::min(GetMaxHandTiles(), QUBO_AI_HAND);
  const MJTileRecord* own = m_hand[kOwnView];
  // 1. The own hand tiles that are not wild; with room option 8 a tile of the wild kind goes first.
  int tiles[QUBO_AI_HAND];
  for (int& t : tiles) t = -1;
  const bool option8 = IsRoomOption8() != 0;
  const int wild = GetWildTile1();
  const int wildKind = wild >= 0 ? GetTileKind(wild, rules) : 0;
  for (int i = 0; i < handTiles; ++i) {
    if (!HeldHandTile(own[i]) || QueryIsWild(own[i].nCode)) continue;
    tiles[i] = own[i].nCode;
    if (option8 && wild >= 0 && GetTileKind(own[i].nCode, rules) == wildKind) return i;
  }
  // 2. The tiles not seen yet, per kind: every seat's face-up discards and laid tiles, and the own
  // hand.
  int unseen[QUBO_AI_KINDS] = {};
  const auto see = [&](int code) {
    const int k = GetTileKind(code, rules);
    if (CountedKind(k)) ++unseen[k];
  };
  const int rowCapacity = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS);
  for (int chair = 0; chair < MJ_SEATS; ++chair) {
    const int v = ChairToView(chair);
    if (v < 0 || v >= MJ_SEATS) continue;
    for (const MJTileRecord& r : m_discard[v])
      if (r.nUsed == 1 && r.nFace == 1) see(r.nCode);
    for (int i = 0; i < rowCapacity; ++i)
      if (m_hand[v][i].nUsed == 1 && m_hand[v][i].nInHand == 0) see(m_hand[v][i].nCode);
  }
  for (int i = 0; i < rowCapacity; ++i)
    if (HeldHandTile(own[i])) see(own[i].nCode);
  for (int& n : unseen) n = 4 - n;
  // 3. The suits of the own melds.
  int meldSuits[QUBO_AI_SUITS] = {};
  for (int i = 0; i < rowCapacity; ++i) {
    if (own[i].nUsed != 1 || own[i].nInHand != 0) continue;
    const int k = GetTileKind(own[i].nCode, rules);
    if (k >= 0 && k / 10 < QUBO_AI_SUITS) ++meldSuits[k / 10];
  }
  // 4-5. The tile whose removal leaves the best hand; the lowest index on ties. Only held tiles
  // compete: an empty index scores nothing, and with weights that make every hand negative it
  // would otherwise be chosen and nothing could be discarded.
  int best = -1, bestScore = 0;
  for (int i = 0; i < QUBO_AI_HAND; ++i) {
    if (tiles[i] == -1) continue;
    const int score = EvaluateHand(tiles, unseen, meldSuits, i);
    if (best < 0 || score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best < 0 ? 0 : best;
}

// --- The automatic-play step ---------------------------------------------------------------------

namespace {

bool Clickable(const ControlRecord* button) { return button && button->IsClickable(); }

}  // namespace

void CQuboGame::AutoPlayTick() {
  // 1-2. Only for a player whose turn it is or who is offered a claim; every second tick.
  const CMJGameHost* host = GetMJGameHost();
  if (host && host->IsLookOn()) return;
  ControlRecord* pass = GetOperationButton(kPass);
  if (TC_GetPointTo() != kOwnSeatHand && !Clickable(pass)) return;
  if (++m_autoPlayTicks < GetAutoPlayDivider()) return;
  m_autoPlayTicks = 0;

  ControlRecord* kong = GetOperationButton(kKong);
  ControlRecord* chow = GetOperationButton(kChow);
  MJTileRecord* own = m_hand[kOwnView];
  const int handTiles = std::min(GetMaxHandTiles(), MJ_HAND_ROW_RECORDS);
  // 3-5. A win, a kong on a discard, a pung.
  if (Clickable(GetOperationButton(kWin))) {
    OnWinButton();
    return;
  }
  if (Clickable(kong) && Clickable(pass)) {
    OnKongButton();
    return;
  }
  if (Clickable(GetOperationButton(kPung))) {
    OnPungButton();
    return;
  }
  // 6. An own kong: the choice opened, then the last tile it leaves choosable.
  if (Clickable(kong) && HasDrawnTile(kOwnView)) {
    OnKongButton();
    int last = -1;
    for (int i = 0; i < handTiles; ++i)
      if (HeldHandTile(own[i]) && own[i].nDimmed != 1) last = i;
    if (last >= 0) {
      const int code = own[last].nCode;
      int others[3] = {-1, -1, -1};
      const int found = OtherIdsOfKind(code, others) > 0 ? FindHandTile(kOwnView, others[0]) : -1;
      if (found < 0) return;
      if (own[found].nMeld == 0)
        OwnKongFromHand(code);
      else if (own[found].nMeld == 1)
        OwnKongOnPung(code);
    }
  }
  // 7-8. A chow: an open choice is closed; else it is opened and laid with the first pair that fits.
  if (Clickable(chow)) {
    if (OperationButtonFrame(kChow) == kCancelFrame) {
      OnChowButton();
      return;
    }
    OnChowButton();
    const int tile = ClaimBlockEntry(CLAIM_ENTRY_CHOW)[CLAIM_FIELD_TILE];
    const auto choosable = [&](int i) { return HeldHandTile(own[i]) && own[i].nDimmed == 0; };
    for (int i = 0; i < handTiles; ++i) {
      if (!choosable(i)) continue;
      for (int j = i + 1; j < handTiles; ++j) {
        if (!choosable(j)) continue;
        own[i].nRaised = 1;
        own[j].nRaised = 1;
        int raised[MJ_HAND_ROW_RECORDS];
        int pair[MJ_CODE_LIST_WORDS];
        ClearCodeList(pair);
        pair[0] = own[i].nCode;
        pair[1] = own[j].nCode;
        int out[MJ_CODE_LIST_WORDS];
        ClearCodeList(out);
        if (CollectRaisedOwnTiles(raised) == 2 && QueryChowClaim(pair, tile, out)) {
          OwnChowChoice();
          return;
        }
        own[j].nRaised = 0;
      }
      own[i].nRaised = 0;
    }
    return;
  }
  // 9. A claim not taken is passed.
  if (Clickable(pass)) {
    OnPassButton();
    return;
  }
  // 10. The own turn: the chosen tile goes.
  if (!HasDrawnTile(kOwnView)) return;
  const int i = ChooseAutoAction();
  if (i >= 0 && i < handTiles && QueryIsFlower(own[i].nCode))
    OwnFlower(i);
  else
    OwnDiscard(i);
}
