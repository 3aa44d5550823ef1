/*
 * Screen positions of seats are worked out from the own chair, which the game host supplies, and
 * the player count; chair steps wrap by that count, view steps by four. The round getters read
 * single words of two blocks through StartWord and EndWord, which turn a null block or an
 * out-of-range index into 0. Both blocks come from virtual calls, so a derived class that keeps
 * them feeds the same getters.
 */
#include "mjgame/game_data.h"

#include <cstdio>
#include <cstring>

#include "mjgame/game_host.h"
#include "net/base/zfk_util.h"

// --- CSeatMap -----------------------------------------------------------------------------------

void CSeatMap::GetSideViews(int p, int* a, int* b) const {
  static const int kFour[4][2] = {{1, 3}, {0, 2}, {1, 3}, {0, 2}};
  static const int kThree[4][2] = {{2, 3}, {0, 2}, {0, 3}, {0, 2}};
  *a = -1;
  *b = -1;
  // Keeps p inside the tables; the -1 that ChairToView gives for a chair without a view comes back
  // as (-1, -1).
  if (p < 0 || p > 3) return;
  if (m_players == 4) {
    *a = kFour[p][0];
    *b = kFour[p][1];
  } else if (m_players == 3) {
    *a = kThree[p][0];
    *b = kThree[p][1];
  }
}

void CSeatMap::GetOtherViews(int p, int* a, int* b) const {
  // Both outputs start at -1, so a view without a pair never leaves them unset.
  static const int kOthers[3][2] = {{2, 1}, {0, 2}, {0, 1}};
  *a = -1;
  *b = -1;
  if (p >= 0 && p < 3) {
    *a = kOthers[p][0];
    *b = kOthers[p][1];
  }
  if (m_players == 3 && *a == 1) {
    *a = *b;
    *b = 1;
  }
}

bool CSeatMap::OwnChairAtTable() const {
  const int own = GetOwnChair();
  return own >= 0 && own < m_players;
}

int CSeatMap::ViewToChair(int p) const {
  if (!OwnChairAtTable()) return -1;
  const int own = GetOwnChair();
  switch (p) {
    case 3:
      return own;
    case 0:
      return NextChair(own);
    case 1:
      return OppositeOf(own);
    case 2:
      return PrevChair(own);
    default:
      return -1;
  }
}

int CSeatMap::PrevView(int p) const {
  if (m_players == 3 && p == 2) return 0;
  // Adding 4 before the second remainder brings a negative p into 0..3: -5 gives -2, then 2.
  return ((p + 3) % 4 + 4) % 4;
}

int CSeatMap::NextView(int p) const {
  if (m_players == 3 && p == 0) return 2;
  return ((p + 1) % 4 + 4) % 4;
}

int CSeatMap::OppositeOf(int x) const { return ((x + 2) % 4 + 4) % 4; }

int CSeatMap::ChairToView(int c) const {
  // A chair not at the table has no view (with three players chair 3 would pass for opposite);
  // without the own chair at the table no chair has one.
  if (c < 0 || c >= m_players || !OwnChairAtTable()) return -1;
  const int own = GetOwnChair();
  if (c == own) return 3;
  // The order settles chairs that fit twice: with three players and own chair 0, chair 2 is both
  // previous and opposite and gets view 2; with two players, chair 1 is both next and previous and
  // gets view 0.
  if (c == NextChair(own)) return 0;
  if (c == PrevChair(own)) return 2;
  if (c == OppositeOf(own)) return 1;
  return -1;
}

int CSeatMap::PrevChair(int c) const {
  // The count is tested first because a remainder by zero is undefined; with four players chair 0
  // steps back to 3.
  return m_players > 0 ? ((m_players + c - 1) % m_players + m_players) % m_players : -1;
}

int CSeatMap::NextChair(int c) const {
  return m_players > 0 ? ((c + 1) % m_players + m_players) % m_players : -1;
}

int CSeatMap::GetTableViewWidth() const {
  const CMJGameHost* host = GetMJGameHost();
  return host ? host->GetTableViewWidth() : 0;
}

int CSeatMap::GetTableViewHeight() const {
  const CMJGameHost* host = GetMJGameHost();
  return host ? host->GetTableViewHeight() : 0;
}

void CSeatMap::PlaySoundRes(int id, int flags) {
  if (CMJGameHost* host = GetMJGameHost()) host->PlaySoundRes(id, flags);
}

int CSeatMap::GetOwnChair() const {
  const CMJGameHost* host = GetMJGameHost();
  // Without a host, chair 0 counts as the own one, so OwnChairAtTable still holds for a positive
  // player count.
  return host ? host->GetChairId() : 0;
}

// --- CMJGameData --------------------------------------------------------------------------------

int CMJGameData::StartWord(int i) {
  const std::int32_t* block = GetStartBlock();
  return block && i >= 0 && i < MJ_START_BLOCK_WORDS ? block[i] : 0;
}

int CMJGameData::EndWord(int i) {
  const std::int32_t* block = GetRoundEndBlock();
  return block && i >= 0 && i < MJ_END_BLOCK_WORDS ? block[i] : 0;
}

std::int32_t* CMJGameData::GetTableSnapshot() {
  std::int32_t* block = GetStartBlock();
  return block ? block + MJ_START_SNAPSHOT_WORD : nullptr;
}

void CMJGameData::SetGameState(int v) {
  // The whole word is replaced, so the flags that IsRoundInPlay and HasOptionBit8 read from it
  // change together.
  if (std::int32_t* block = GetStartBlock()) block[14] = v;
}

void CMJGameData::GetDice(std::int32_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = StartWord(23 + i);
}

std::string CMJGameData::GetRoundStartText(const char* bankerName) {
  const bool silver = IsSilverStake() != 0;
  const std::string unit = GetFanLabel();
  char text[512];
  std::snprintf(text, sizeof text, "【第%d局】庄：<c=255>%s <>\r\n         %s：<c=255>%d<> %s\r\n",
                GetRoundNumber(), ChatMarkupText(bankerName ? bankerName : "").c_str(), unit.c_str(),
                silver ? GetSilverPerFan() : GetPointsPerFan(), silver ? "两" : "分");
  return text;
}

int CMJGameData::GetTableViewWidth(int screenWidth, BOOL smallScreen) const {
  // Multiplying first keeps precision: 1024 gives 796, while 1024 / 18 * 14 would give 784.
  const int width = screenWidth * 14 / 18;
  return smallScreen ? width - 10 : width;
}
