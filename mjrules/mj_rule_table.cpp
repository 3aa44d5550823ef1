// CMJRuleTable: construction, reset, records, round start, drawing, discards and claims.
#include "mjrules/mj_rule_table.h"

#include <algorithm>
#include <cstring>

#include "mjrules/claims.h"
#include "mjrules/table_helpers.h"
#include "mjrules/win_checks.h"
#include "platform/base/clock.h"

void InstallQuboRuleHooks() { SetRuleHooks(GameRuleHooks()); }

CMJRuleTable::CMJRuleTable(const TableConfig& config)
    : CTileDealTable(config),
      m_claimTimeoutSecs(config.claimTimeoutSecs),
      m_auxValue(config.auxValue),
      m_patternFlags(config.patternFlags),
      m_patternFlags2(config.patternFlags2) {
  // Every chair array of this layer has four entries: a larger chair count is held to them.
  m_chairCount = std::min(m_chairCount, CHAIRS);
  CMJRuleTable::Reset(1);
  const RuleHooks& h = config.hooks;
  InstallRuleHooks(h.suit, h.rank, h.flowerKind, h.honourKind, h.wildKind, h.specialKind);
}

// The hooks stay installed: the tile functions use them for the rest of the run.
CMJRuleTable::~CMJRuleTable() { CMJRuleTable::Reset(1); }

void CMJRuleTable::Reset(int full) {
  CTileDealTable::Reset(full);
  if (full) {
    m_anyChairMarked = 0;
    m_bankerRunCount = 1;
  }
  m_secondWildTile = -1;
  m_headDrawCount = m_tailDrawCount = m_headPosition = 0;
  m_claimOptions.fill(0);
  m_claimFlags.fill(0);
  m_kongTile = m_kongChair = m_kongFromChair = -1;
  m_wildDiscards.fill(0);
  m_wildDiscardChair = -1;
  m_wildDiscardRun = m_replacementRun = 0;
  m_lastDiscardTile = -1;
  m_kongTime = 0;
  for (auto& lists : m_melds)
    for (auto& list : lists) list.clear();
  for (auto& d : m_discards) d.clear();
  for (auto& f : m_flowers) f.clear();
  m_pungsTaken.fill(0);
  m_chowsTaken.fill(0);
  m_kongsTaken.fill(0);
  m_tilesDrawn.fill(0);
  m_winScore.fill(0);
  for (WinRecord& r : m_winRecords) ClearWinRecord(&r);
  m_winFromChair = m_firstWinner = -1;
  m_winnerCount = 0;
  m_winTile = -1;
  ClearStateBits(MJ_STATE_CHOWED | MJ_STATE_PUNGED | MJ_STATE_KONGED);
}

const std::vector<MeldEntry>& CMJRuleTable::Melds(int chair, MeldList list) const {
  static const std::vector<MeldEntry> empty;
  return ChairOk(chair) && list >= 0 && list < MELD_LIST_COUNT ? m_melds[chair][list] : empty;
}

const std::vector<std::int32_t>& CMJRuleTable::Discards(int chair) const {
  static const std::vector<std::int32_t> empty;
  return ChairOk(chair) ? m_discards[chair] : empty;
}

const std::vector<std::int32_t>& CMJRuleTable::Flowers(int chair) const {
  static const std::vector<std::int32_t> empty;
  return ChairOk(chair) ? m_flowers[chair] : empty;
}

// ---- Records ----

int CMJRuleTable::FillStateRecord(std::int32_t* record, int size, int viewer, int noTiles) {
  RecordWriter w(record, size);
  if (!w.Holds(STATE_RECORD_SIZE)) return 0;
  if (!CTileDealTable::FillStateRecord(record, size, viewer, noTiles)) return 0;
  int i = STATE_WORDS_START;
  const std::int32_t head[12] = {m_claimTimeoutSecs,
                                 m_auxValue,
                                 static_cast<std::int32_t>(m_patternFlags),
                                 static_cast<std::int32_t>(m_patternFlags2),
                                 0,
                                 0,
                                 m_anyChairMarked,
                                 m_bankerRunCount,
                                 m_secondWildTile,
                                 m_headDrawCount,
                                 m_tailDrawCount,
                                 m_headPosition};
  w.Words(i, head, 12);
  i += 12;
  w.Words(i, m_claimOptions.data(), CHAIRS);
  i += CHAIRS;
  w.Words(i, m_claimFlags.data(), CHAIRS);
  i += CHAIRS;
  w.Word(i++, m_kongTile);
  w.Word(i++, m_kongChair);
  w.Word(i++, m_kongFromChair);
  w.Words(i, m_wildDiscards.data(), CHAIRS);
  i += CHAIRS;
  w.Word(i++, m_wildDiscardChair);
  w.Word(i++, m_wildDiscardRun);
  w.Word(i++, m_replacementRun);
  for (const TakenTable* t : {&m_pungsTaken, &m_chowsTaken, &m_kongsTaken}) {
    w.Words(i, t->data(), CHAIRS * CHAIRS);
    i += CHAIRS * CHAIRS;
  }
  FillMeldState(record + i, size - i * 4);
  // The four words after the meld block stay 0 (the base cleared the record).
  return 1;
}

int CMJRuleTable::FillMeldState(std::int32_t* block, int size) {
  RecordWriter w(block, size);
  if (!w.Holds(MELD_BLOCK_WORDS * 4)) return 0;
  // Lists longer than their slots are cut at the slots, and so are their counts, so that a reader
  // that trusts the count never reads past the block.
  int i = 0;
  for (int list = 0; list < MELD_LIST_COUNT; ++list) {
    for (int c = 0; c < CHAIRS; ++c) {
      const std::vector<MeldEntry>& melds = m_melds[c][list];
      const bool used = c < m_chairCount;
      for (int s = 0; s < MELD_SLOTS; ++s) {
        MeldEntry e;
        if (used && s < static_cast<int>(melds.size())) e = melds[static_cast<std::size_t>(s)];
        w.Words(i, e.tiles, 4);
        w.Word(i + 4, e.fromChair);
        w.Words(i + 5, e.spare, 2);
        i += 7;
      }
    }
    for (int c = 0; c < CHAIRS; ++c)
      w.Word(i++, c < m_chairCount ? std::min(static_cast<int>(m_melds[c][list].size()), MELD_SLOTS) : 0);
  }
  for (const auto* lists : {&m_discards, &m_flowers}) {
    for (int c = 0; c < CHAIRS; ++c) {
      const std::vector<std::int32_t>& tiles = (*lists)[c];
      for (int s = 0; s < TILE_SLOTS; ++s) {
        const bool set = c < m_chairCount && s < static_cast<int>(tiles.size());
        w.Word(i++, set ? tiles[static_cast<std::size_t>(s)] : -1);
      }
    }
    for (int c = 0; c < CHAIRS; ++c)
      w.Word(i++, c < m_chairCount ? std::min(static_cast<int>((*lists)[c].size()), TILE_SLOTS) : 0);
  }
  return 1;
}

int CMJRuleTable::FillTableSummary(std::int32_t* summary, int size) {
  RecordWriter w(summary, size);
  if (!w.Holds(SUMMARY_WORDS * 4)) return 0;
  w.Clear();
  w.Text(0, m_gameId, 32);
  w.Word(8, m_gamesStarted);
  w.Word(9, static_cast<std::int32_t>(std::clamp<std::int64_t>(m_stake, INT32_MIN, INT32_MAX)));
  w.Word(10, static_cast<std::int32_t>(std::clamp<std::int64_t>(m_baseStake, INT32_MIN, INT32_MAX)));
  w.Word(11, m_banker);
  w.Word(12, m_bankerRunCount);
  w.Word(13, m_currentChair);
  w.Word(14, static_cast<std::int32_t>(m_stateBits));
  // The win word the client reads: 8 when the running banker's dealt hand already wins.
  int win = 0;
  if ((m_stateBits & TABLE_PLAYING) && CanWinWith(m_banker, FirstHeldTile(m_banker)) > 0) win = 8;
  w.Word(15, win);
  w.Word(16, m_firstDealChair);
  w.Word(17, m_firstActor);
  w.Word(18, m_turnTimeLimit);
  w.Word(19, m_summaryValue2);
  w.Word(20, m_summaryValue1);
  w.Word(21, m_all4);
  w.Word(22, m_all4000);
  w.Words(23, m_dice.data(), 4);
  w.Word(27, m_anyChairMarked);
  w.Word(28, (m_rules & RULE_NO_CHOWS) ? 0 : 1);
  w.Word(29, (m_rules & 0x20000000u) ? 1 : 0);
  w.Word(30, (m_rules & 0x40000000u) ? 1 : 0);
  w.Word(31, (m_rules & 0x80000000u) ? 1 : 0);
  w.Word(32, m_wallPosition);
  w.Word(33, m_wildPosition);
  w.Word(34, m_wildTile);
  w.Word(35, m_secondWildTile);
  w.Word(36, m_wildPosition >= 0 ? WallTileAt(m_wildPosition) : -1);
  w.Word(37, m_tailDrawCount);
  w.Word(38, m_headPosition);
  w.Word(39, m_claimTimeoutSecs);
  w.Word(40, 2);
  return 1;
}

int CMJRuleTable::BuildRoundResult(std::int32_t* record, int size, int a, int b) {
  RecordWriter w(record, size);
  if (!w.Holds(RESULT_RECORD_SIZE)) return 0;
  int i = RESULT_WORDS_START;
  for (MeldList list : {EXPOSED_KONGS, CONCEALED_KONGS, ADDED_KONGS}) {
    for (int c = 0; c < CHAIRS; ++c) w.Word(i++, static_cast<std::int32_t>(Melds(c, list).size()));
  }
  for (int c = 0; c < CHAIRS; ++c) w.Word(i++, static_cast<std::int32_t>(Flowers(c).size()));
  w.Words(i, m_winScore.data(), CHAIRS);
  i += CHAIRS;
  for (int c = 0; c < CHAIRS; ++c) w.Word(i++, m_winScore[c] > 0 ? 1 : 0);
  w.Word(i++, m_winFromChair);
  w.Word(i++, m_firstWinner);
  w.Word(i++, m_winTile);
  w.Word(i++, m_bankerRunCount);
  w.Word(RESULT_WINNER_COUNT, m_winnerCount);
  w.Word(RESULT_NEXT_BANKER, NextBanker(record));
  // The payer word stays as the caller's record held it unless the settlement finds a payer.
  return CTileDealTable::BuildRoundResult(record, size, a, b);
}

// ---- Round start ----

void CMJRuleTable::RollDice() {
  RollDicePair(&m_dice[0], &m_dice[1], 0);
  if (m_rules & RULE_SECOND_DICE) {
    RollDicePair(&m_dice[2], &m_dice[3], 1);
  } else {
    m_dice[2] = m_dice[3] = 0;
  }
}

int CMJRuleTable::StartGame(int* outChair, const StartTerms& terms) {
  const int result = CGameTable::StartGame(outChair, terms);
  m_anyChairMarked = 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (m_chairValues[c] & 0x1) m_anyChairMarked = 1;
  }
  return result;
}

int CMJRuleTable::ChooseBankerChair() { return m_gamesStarted == 1 ? RandomBelow(m_chairCount) : m_banker; }

int CMJRuleTable::ChooseBankerChairFor(const std::int32_t* record, int) {
  if (!record) return m_banker;
  UpdateBankerRun(record);
  const int next = record[RESULT_NEXT_BANKER];
  return ChairOk(next) ? next : m_banker;
}

int CMJRuleTable::GetWallStart() {
  const int n = m_chairCount, t = m_tileCount;
  if (n <= 0 || t <= 0) return 0;
  const int s = m_dice[0] + m_dice[1];
  const std::int64_t p = static_cast<std::int64_t>(m_banker - s % n + n) * (t / n) + 2LL * s;
  return static_cast<int>(((p % t) + t) % t);
}

int CMJRuleTable::GetWildPosition() {
  if (!(m_rules & RULE_WILDS) || m_tileCount <= 0) return -1;
  const int s = m_dice[0] + m_dice[1];
  const int t = m_tileCount;
  return (((m_wallPosition - 2 * s + t) % t) + t) % t;
}

int CMJRuleTable::GetWildTileId() {
  if (!(m_rules & RULE_WILDS)) return -1;
  const int position = GetWildPosition();
  if (position < 0) return -1;
  const int tile = WallTileAt(position);
  if (tile >= 0 && (m_rules & RULE_WILD_AFTER_INDICATOR)) return WildAfterIndicator(tile);
  return tile;
}

int CMJRuleTable::RoundsToDeal() { return (m_rules & RULE_SIXTEEN_TILES) ? 16 : 13; }

int CMJRuleTable::DealTiles() {
  const int size = static_cast<int>(m_wall.size());
  if (size == 0 || !ChairOk(m_firstDealChair)) return 0;
  const int hand = RoundsToDeal();
  if (hand != 13 && hand != 16) return 0;
  int p = m_wallPosition;
  auto deal = [&](int chair, int count) {
    for (int k = 0; k < count; ++k) {
      const int index = ((p % size) + size) % size;
      WallEntry& e = m_wall[static_cast<std::size_t>(index)];
      e.state = TILE_STATE_HELD;
      e.holder = chair;
      IncKindCount(chair, index);
      ++p;
    }
  };
  const int first = m_firstDealChair;
  const int rounds = hand == 13 ? 3 : 4;
  for (int r = 0; r < rounds; ++r) {
    int chair = first;
    for (int i = 0; i < m_chairCount; ++i, chair = ChairBefore(chair)) deal(chair, 4);
  }
  if (hand == 13) {
    deal(first, 2);
    int chair = ChairBefore(first);
    for (int i = 1; i < m_chairCount; ++i, chair = ChairBefore(chair)) deal(chair, 1);
  } else {
    deal(first, 1);
  }
  return 1;
}

int CMJRuleTable::BeforeStart() {
  m_headDrawCount = m_chairCount * (RoundsToDeal() == 16 ? 16 : 13) + 1;
  m_headPosition = m_tileCount > 0 ? (m_headDrawCount + m_wallPosition) % m_tileCount : 0;
  return 1;
}

void CMJRuleTable::SetPlaying() { SetStateBits(TABLE_PLAYING | MJ_STATE_OWN_TURN); }

int CMJRuleTable::FillAutoDiscard(std::int32_t* record) {
  if (!record) return 0;
  const int chair = record[3];
  FillMinusOne(record + 26, DISCARD_MAX_TILES);
  record[26] = ChairOk(chair) ? FirstHeldTile(chair) : -1;
  record[20] = 1;
  record[25] = 1;
  return 1;
}

// ---- Banker ----

int CMJRuleTable::NextBanker(const std::int32_t* result) {
  if (m_mode & ROUND_DRAWN) return ChairBefore(m_banker);
  if (!result || result[RESULT_WINNER_COUNT] == 0) return 0;
  if (ChairOk(m_banker) && m_winScore[m_banker] > 0) return m_banker;
  return ChairBefore(m_banker);
}

int CMJRuleTable::UpdateBankerRun(const std::int32_t* result) {
  if (result && result[RESULT_NEXT_BANKER] == m_banker) {
    ++m_bankerRunCount;
  } else {
    m_bankerRunCount = 1;
  }
  return m_bankerRunCount;
}

// ---- Tile facts ----

int CMJRuleTable::WildAfterIndicator(int tile) {
  switch (tile) {
    case 35:
      return 0;
    case 71:
      return 36;
    case 107:
      return 72;
    case 111:
    case 118:
    case 125:
    case 132:
      return 108;
    case 114:
    case 121:
    case 128:
    case 135:
      return 112;
    default:
      return tile + 1;
  }
}

int CMJRuleTable::IsWildKindTile(int tile) { return IsWildTile(tile, m_wildTile, m_secondWildTile, m_rules); }
int CMJRuleTable::SuitOfTile(int tile) { return CurrentRuleHooks().suit(tile, m_rules); }
int CMJRuleTable::RankOfTile(int tile) { return CurrentRuleHooks().rank(tile, m_rules); }
int CMJRuleTable::IsFlowerTile(int tile) {
  return ::IsFlowerTile(tile, m_wildTile, m_secondWildTile, m_rules);
}

int CMJRuleTable::CountWildsInHand(int chair) {
  if (!ChairOk(chair)) return 0;
  std::int32_t extra = 0;
  const int first = CountWildTiles(m_kindCounts[chair].data(), m_wildTile, m_secondWildTile, m_rules, &extra);
  return first + extra;
}

int CMJRuleTable::SameKindTiles(int a, int b) { return SameKind(a, b, m_rules); }

int CMJRuleTable::IndexInList(const std::vector<std::int32_t>& list, int tile) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == tile) return static_cast<int>(i);
  }
  return -1;
}

// ---- Turn and state ----

DWORD CMJRuleTable::EnterDrawnState() {
  ClearStateBits(MJ_STATE_CLAIMS_OPEN | MJ_STATE_KONGED | MJ_STATE_PUNGED | MJ_STATE_CHOWED);
  return SetStateBits(MJ_STATE_OWN_TURN);
}

DWORD CMJRuleTable::EnterPungState() {
  ClearStateBits(MJ_STATE_CLAIMS_OPEN);
  return SetStateBits(MJ_STATE_OWN_TURN | MJ_STATE_PUNGED);
}

DWORD CMJRuleTable::EnterChowState() {
  ClearStateBits(MJ_STATE_CLAIMS_OPEN);
  return SetStateBits(MJ_STATE_OWN_TURN | MJ_STATE_CHOWED);
}

DWORD CMJRuleTable::EnterKongState(int chair) {
  ClearStateBits(MJ_STATE_CHOWED | MJ_STATE_PUNGED);
  if (KongSkipsReplacement(chair)) {
    ClearStateBits(MJ_STATE_OWN_TURN);
    return SetStateBits(MJ_STATE_CLAIMS_OPEN);
  }
  ClearStateBits(MJ_STATE_CLAIMS_OPEN);
  return SetStateBits(MJ_STATE_OWN_TURN | MJ_STATE_KONGED);
}

void CMJRuleTable::SetBit100() {
  ClearStateBits(MJ_STATE_CHOWED | MJ_STATE_PUNGED | MJ_STATE_KONGED | MJ_STATE_OWN_TURN);
  SetStateBits(MJ_STATE_CLAIMS_OPEN);
}

int CMJRuleTable::MakeCurrent(int chair) { return SetCurrentChair(chair); }

int CMJRuleTable::AdvanceToChairWithTiles() { return SetCurrentChair(ChairBefore(m_currentChair)); }

int CMJRuleTable::RestartTurn() {
  // Setting the same chair again changes nothing in the base, so the turn clock restarts here.
  SetCurrentChair(m_currentChair);
  MarkTurnStart();
  TouchState();
  return m_currentChair;
}

int CMJRuleTable::TurnAfterKong(int chair) {
  return SetCurrentChair(KongSkipsReplacement(chair) ? ChairBefore(chair) : chair);
}

int CMJRuleTable::CopyHand(int value, const std::int32_t* source, int a, int b, std::int32_t* destination) {
  if (m_stateBits & MJ_STATE_ROUND_OVER) return 0;
  return CTileDealTable::CopyHand(value, source, a, b, destination);
}

// ---- Timing ----

int CMJRuleTable::IsTurnTimeUp(int, DWORD* elapsed) {
  const DWORD e = GetTickCount() - m_turnStartTick;
  if (elapsed) *elapsed = e;
  return static_cast<std::int64_t>(e) > (static_cast<std::int64_t>(m_claimTimeoutSecs) + 2) * 1000 ? 1 : 0;
}

bool CMJRuleTable::ClaimsWindowOpen(DWORD since) const {
  const std::int64_t elapsed = static_cast<std::int64_t>(GetTickCount() - since);
  return elapsed < static_cast<std::int64_t>(m_claimTimeoutSecs) * 1000 - 1000;
}

int CMJRuleTable::ClaimWindowClosed(int chair) {
  if (m_stateBits & MJ_STATE_ROUND_OVER) return 0;
  const std::int64_t elapsed = static_cast<std::int64_t>(GetTickCount() - m_dealTick);
  if (elapsed >= static_cast<std::int64_t>(m_claimTimeoutSecs) * 1000 - 500) return 1;
  const int after = ChairAfter(chair);
  for (int c = 0; c < m_chairCount; ++c) {
    if (c != chair && c != after && m_claimOptions[c] != 0) return 0;
  }
  return 1;
}

// ---- Drawing ----

int CMJRuleTable::IsWallExhausted() {
  if (m_tileCount <= 0 || m_wall.empty()) return 1;
  if (m_headDrawCount + m_tailDrawCount >= m_tileCount) return 1;
  // The head reaching the wild position ends the wall as well: the indicator is never drawn.
  return m_wildPosition >= 0 && m_headPosition == m_wildPosition ? 1 : 0;
}

void CMJRuleTable::TakeWallEntry(int chair, int index) {
  WallEntry& e = m_wall[static_cast<std::size_t>(index)];
  e.state = TILE_STATE_HELD;
  e.holder = chair;
  IncKindCount(chair, index);
  ++m_tilesDrawn[chair];
}

int CMJRuleTable::DrawTile(int chair) {
  if (!ChairOk(chair)) return -1;
  m_replacementRun = 0;
  CloseKongWindow();
  ClearClaimOptions();
  if (IsWallExhausted()) return -1;
  const int t = static_cast<int>(m_wall.size());
  m_headPosition = ((m_headPosition % t) + t) % t;
  if (m_wall[static_cast<std::size_t>(m_headPosition)].state != TILE_STATE_WALL) {
    m_headPosition = (m_headPosition + 1) % t;
    if (IsWallExhausted()) return -1;
  }
  const WallEntry& e = m_wall[static_cast<std::size_t>(m_headPosition)];
  if (e.id < 0 || e.state != TILE_STATE_WALL) return -1;
  const int index = m_headPosition;
  TakeWallEntry(chair, index);
  ++m_headDrawCount;
  m_headPosition = (m_headPosition + 1) % t;
  return index;
}

int CMJRuleTable::DropHeadTile() {
  const int t = static_cast<int>(m_wall.size());
  if (t == 0) return m_headPosition;
  m_headPosition = ((m_headPosition % t) + t) % t;
  m_wall[static_cast<std::size_t>(m_headPosition)].state = TILE_STATE_DISCARDED;
  ++m_headDrawCount;
  m_headPosition = (m_headPosition + 1) % t;
  return m_headPosition;
}

int CMJRuleTable::DrawReplacement(int chair) {
  if (!ChairOk(chair) || IsWallExhausted()) return -1;
  const int t = static_cast<int>(m_wall.size());
  int skipped = 0;
  int index = WallTailIndex(m_wallPosition, m_wildPosition, t, &m_tailDrawCount, &skipped);
  if (index < 0) return -1;
  if (m_wall[static_cast<std::size_t>(index)].state != TILE_STATE_WALL) {
    // The next entry, wrapping at the end of the wall; when that one is gone too, nothing is left.
    index = (index + 1) % t;
    const WallEntry& next = m_wall[static_cast<std::size_t>(index)];
    if (next.id < 0 || next.state != TILE_STATE_WALL || index == m_wildPosition) return -1;
  } else if (skipped && m_wildPosition >= 0 && m_wildPosition < t) {
    WallEntry& indicator = m_wall[static_cast<std::size_t>(m_wildPosition)];
    indicator.state = TILE_STATE_DISCARDED;
    indicator.holder = chair;
  }
  if (m_wall[static_cast<std::size_t>(index)].id < 0) return -1;
  TakeWallEntry(chair, index);
  return m_wall[static_cast<std::size_t>(index)].id;
}

// ---- Discards and claim options ----

int CMJRuleTable::DiscardTiles(int chair, const std::int32_t* ids) {
  // An invalid discard changes nothing.
  if (!ChairOk(chair) || !ids || !CTileDealTable::DiscardTiles(chair, ids)) return 0;
  m_replacementRun = 0;
  CloseKongWindow();
  int tile = -1;
  for (int i = 0; i < DISCARD_MAX_TILES && tile < 0; ++i) tile = ids[i];
  m_discards[chair].push_back(tile);
  m_lastDiscardTile = tile;
  if (IsDiscardWild(tile)) {
    OnWildDiscarded(chair, tile);
  } else {
    OnPlainDiscarded(chair, tile);
  }
  for (int c = 0; c < m_chairCount; ++c) {
    // The discarder has no claim on its own tile, nor has a chair that sits the claims out.
    if (c == chair || SitsOutClaims(c)) {
      m_claimOptions[c] = 0;
      continue;
    }
    const int mask =
        c == ChairBefore(chair) ? (CLAIM_PUNG | CLAIM_KONG | CLAIM_CHOW) : (CLAIM_PUNG | CLAIM_KONG);
    WinRecord scratch;
    ClearWinRecord(&scratch);
    m_claimOptions[c] = GetClaimOptions(c, tile, &scratch, mask | CLAIM_WIN);
  }
  for (int c = 0; c < m_chairCount; ++c) {
    m_claimFlags[c] = IsSoleClaimant(c, chair) ? CLAIM_FLAG_SOLE : 0;
  }
  return 1;
}

int CMJRuleTable::OnWildDiscarded(int chair, int) {
  if (!ChairOk(chair)) return 0;
  ++m_wildDiscards[chair];
  if (m_rules & RULE_WILD_DISCARD_RUN) {
    if (m_wildDiscardChair == -1) {
      m_wildDiscardChair = chair;
      m_wildDiscardRun = 1;
    } else if (m_wildDiscardChair == chair) {
      ++m_wildDiscardRun;
    }
  }
  return 0;
}

int CMJRuleTable::OnPlainDiscarded(int chair, int) {
  if ((m_rules & RULE_WILD_DISCARD_RUN) && m_wildDiscardChair == chair) {
    m_wildDiscardChair = -1;
    m_wildDiscardRun = 0;
  }
  return 0;
}

int CMJRuleTable::GetClaimOptions(int chair, int tile, WinRecord* record, int mask) {
  if (!ChairOk(chair)) return 0;
  int options = 0;
  if (mask & CLAIM_PUNG) options |= CanPung(chair, tile) ? CLAIM_PUNG : 0;
  if (mask & CLAIM_KONG) options |= CanKong(chair, tile, 0x1) ? CLAIM_KONG : 0;
  if ((mask & CLAIM_CHOW) && !(m_rules & RULE_NO_CHOWS)) options |= CanChow(chair, tile) ? CLAIM_CHOW : 0;
  if ((mask & CLAIM_WIN) && !(m_rules & RULE_NO_DISCARD_WIN)) {
    WinRecord local;
    if (!record) {
      ClearWinRecord(&local);
      record = &local;
    }
    options |= BasicWinTest(chair, tile, record, SITUATION_DISCARD) ? CLAIM_WIN : 0;
  }
  return options;
}

int CMJRuleTable::CanPung(int chair, int tile) {
  if (!ChairOk(chair)) return 0;
  return PungTest(m_kindCounts[chair].data(), tile, m_wildTile, m_secondWildTile, m_rules);
}

int CMJRuleTable::CanKong(int chair, int tile, int mode) {
  if (!ChairOk(chair)) return 0;
  const std::int32_t* counts = m_kindCounts[chair].data();
  switch (mode) {
    case 0x1:
      return KongTest(counts, tile, m_wildTile, m_secondWildTile, m_rules);
    case 0x4:
      return ConcealedKongTest(counts, tile, m_wildTile, m_secondWildTile, m_rules, nullptr);
    case 0x2:
      return CanAddToPung(chair, tile);
    default:
      return 0;
  }
}

int CMJRuleTable::CanAddToPung(int chair, int tile) {
  if (!ChairOk(chair)) return 0;
  for (const MeldEntry& m : m_melds[chair][PUNGS]) {
    if (SameKindTiles(m.tiles[0], tile)) return CLAIM_KONG;
  }
  return 0;
}

int CMJRuleTable::CanChow(int chair, int tile) {
  if (!ChairOk(chair)) return 0;
  return ChowTest(m_kindCounts[chair].data(), tile, m_wildTile, m_secondWildTile, m_rules);
}

int CMJRuleTable::FlowerTestFor(int chair, int tile) {
  if (!ChairOk(chair)) return 0;
  return FlowerTest(m_kindCounts[chair].data(), tile, m_wildTile, m_secondWildTile, m_rules);
}

int CMJRuleTable::CanWinWith(int chair, int tile) {
  if (tile == -1) return 0;
  WinRecord scratch;
  ClearWinRecord(&scratch);
  return BasicWinTest(chair, tile, &scratch, SITUATION_SELF_DRAWN);
}

int CMJRuleTable::IsSoleClaimant(int chair, int discarder) {
  if (!ChairOk(chair) || chair == discarder || m_claimOptions[chair] == 0) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c != chair && c != discarder && m_claimOptions[c] != 0) return 0;
  }
  if (!(m_claimOptions[chair] & CLAIM_CHOW)) return 1;
  return chair == ChairBefore(discarder) ? 1 : 0;
}

int CMJRuleTable::ClearClaimOptions() {
  m_claimOptions.fill(0);
  m_claimFlags.fill(0);
  return 1;
}

int CMJRuleTable::AcceptsRequests() { return (m_stateBits & MJ_STATE_ROUND_OVER) ? 0 : 1; }

// ---- Waiting rules ----

int CMJRuleTable::PungMustWait(const ClaimRequestRecord& record) {
  if (!ClaimsWindowOpen(m_dealTick)) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c != record.head.chairId && (m_claimOptions[c] & CLAIM_WIN)) return 1;
  }
  return 0;
}

int CMJRuleTable::ChowMustWait(const ClaimRequestRecord& record) {
  if (!ClaimsWindowOpen(m_dealTick)) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c != record.head.chairId && (m_claimOptions[c] & (CLAIM_PUNG | CLAIM_KONG | CLAIM_WIN))) return 1;
  }
  return 0;
}

int CMJRuleTable::SomeOtherChairWins(int requester, int from, int tile) {
  for (int c = 0; c < m_chairCount; ++c) {
    if (c == requester || c == from) continue;
    WinRecord scratch;
    ClearWinRecord(&scratch);
    if (WinTest(c, tile, &scratch, SITUATION_ROB_KONG) & CLAIM_WIN) return 1;
  }
  return 0;
}

int CMJRuleTable::KongMustWait(const ClaimRequestRecord& record) {
  if (!ClaimsWindowOpen(m_dealTick)) return 0;
  return SomeOtherChairWins(record.head.chairId, record.fromChair, record.tile);
}

int CMJRuleTable::RobbedKongMustWait(const ClaimRequestRecord& record) {
  if (!ClaimsWindowOpen(m_kongTime)) return 0;
  return SomeOtherChairWins(record.head.chairId, record.fromChair, record.tile);
}

// ---- Validations ----

// A discarded wild tile cannot be claimed: while the discarder's run of wild discards is open,
// its discard (which is then a wild tile, since a plain discard closes the run) is refused.
int CMJRuleTable::RefusedByWildDiscardRule(int from) {
  return (m_rules & RULE_WILD_DISCARD_RUN) && m_wildDiscardChair != -1 && m_wildDiscardRun > 0 &&
                 m_wildDiscardChair == from
             ? 1
             : 0;
}

// The holder and state of a tile alone do not tell the open discard from an older one, from the
// dropped head tile or from the wild indicator: the tile must also be the latest discard.
int CMJRuleTable::IsOpenDiscard(int from, int tile) const {
  if (!ChairOk(from) || tile < 0 || tile != m_lastDiscardTile) return 0;
  const std::vector<std::int32_t>& mine = m_discards[from];
  return !mine.empty() && mine.back() == tile ? 1 : 0;
}

int CMJRuleTable::ValidatePungClaim(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !(m_stateBits & MJ_STATE_CLAIMS_OPEN) || !ChairOk(req) || req == r.fromChair)
    return 0;
  if (!HoldsAll(req, r.handTiles, 2)) return 0;
  if (HolderOf(r.tile) != r.fromChair || StateOf(r.tile) != TILE_STATE_DISCARDED) return 0;
  if (!IsOpenDiscard(r.fromChair, r.tile)) return 0;
  if (RefusedByWildDiscardRule(r.fromChair) || !CanPung(req, r.tile)) return 0;
  TileId out[2];
  return CheckPung(r.handTiles, 2, r.tile, m_wildTile, m_secondWildTile, m_rules, out) > 0 ? 1 : 0;
}

int CMJRuleTable::ValidateChowClaim(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !ChairOk(req) || req != m_currentChair || !ChairOk(r.fromChair)) return 0;
  if (!(m_stateBits & MJ_STATE_CLAIMS_OPEN) || req == r.fromChair || req != ChairBefore(r.fromChair))
    return 0;
  if (!HoldsAll(req, r.handTiles, 2)) return 0;
  if (HolderOf(r.tile) != r.fromChair || StateOf(r.tile) != TILE_STATE_DISCARDED) return 0;
  if (!IsOpenDiscard(r.fromChair, r.tile)) return 0;
  if (RefusedByWildDiscardRule(r.fromChair) || !CanChow(req, r.tile)) return 0;
  return ChowPairTest(r.handTiles, r.tile);
}

int CMJRuleTable::ChowPairTest(const std::int32_t* pair, int tile) {
  TileId out[2];
  return CheckChow(pair, 2, tile, m_wildTile, m_secondWildTile, m_rules, out, 2) > 0 ? 1 : 0;
}

int CMJRuleTable::ValidateExposedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !(m_stateBits & MJ_STATE_CLAIMS_OPEN) || !ChairOk(req) || req == r.fromChair)
    return 0;
  if (!HoldsAll(req, r.handTiles, 3)) return 0;
  if (HolderOf(r.tile) != r.fromChair || StateOf(r.tile) != TILE_STATE_DISCARDED) return 0;
  if (!IsOpenDiscard(r.fromChair, r.tile)) return 0;
  if (RefusedByWildDiscardRule(r.fromChair) || !CanKong(req, r.tile, 0x1)) return 0;
  TileId out[3];
  return CheckExposedKong(r.handTiles, 3, r.tile, m_wildTile, m_secondWildTile, m_rules, out) > 0 ? 1 : 0;
}

int CMJRuleTable::ValidateKongClaim(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !ChairOk(req)) return 0;
  if (r.kind == 0x1) {
    return (m_stateBits & MJ_STATE_CLAIMS_OPEN) && HoldsAll(req, r.handTiles, 3) &&
                   HolderOf(r.tile) == r.fromChair && StateOf(r.tile) == TILE_STATE_DISCARDED &&
                   IsOpenDiscard(r.fromChair, r.tile)
               ? 1
               : 0;
  }
  if (r.kind == 0x2) {
    // The added tile must be of the pung's kind.
    return (m_stateBits & MJ_STATE_OWN_TURN) && HasPungMeld(req, r.handTiles, 3) &&
                   SameKindTiles(r.handTiles[0], r.tile) && HolderOf(r.tile) == r.fromChair &&
                   StateOf(r.tile) == TILE_STATE_HELD
               ? 1
               : 0;
  }
  return 0;  // no other form exists
}

int CMJRuleTable::ValidateConcealedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !ChairOk(req) || req != m_currentChair) return 0;
  if (!(m_stateBits & MJ_STATE_OWN_TURN) || r.fromChair != req) return 0;
  if (!HoldsAll(req, r.handTiles, 3)) return 0;
  if (HolderOf(r.tile) != req || StateOf(r.tile) != TILE_STATE_HELD) return 0;
  if (!CanKong(req, r.tile, 0x4)) return 0;
  // Four distinct tiles: the declared tile may not stand twice in the kong.
  const TileId four[4] = {r.handTiles[0], r.handTiles[1], r.handTiles[2], r.tile};
  if (!AllDistinct(four, 4)) return 0;
  TileId out[4];
  return FindConcealedKong(four, 4, r.tile, m_wildTile, m_secondWildTile, m_rules, out) > 0 ? 1 : 0;
}

int CMJRuleTable::ValidateAddedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !ChairOk(req) || req != m_currentChair) return 0;
  if (!(m_stateBits & MJ_STATE_OWN_TURN) || r.fromChair != req) return 0;
  if (!HasPungMeld(req, r.handTiles, 3)) return 0;
  if (HolderOf(r.tile) != req || StateOf(r.tile) != TILE_STATE_HELD) return 0;
  // The added tile must be of the named pung's kind, not only of some pung's.
  if (!SameKindTiles(r.handTiles[0], r.tile)) return 0;
  return CanKong(req, r.tile, 0x2) > 0 ? 1 : 0;
}

int CMJRuleTable::ValidateFlower(const FlowerRequestRecord& r) {
  const int req = r.head.chairId;
  if (!AcceptsRequests() || !ChairOk(req) || req != m_currentChair) return 0;
  if (!(m_stateBits & MJ_STATE_OWN_TURN)) return 0;
  if (HolderOf(r.tile) != req || StateOf(r.tile) != TILE_STATE_HELD) return 0;
  return FlowerTestFor(req, r.tile) > 0 ? 1 : 0;
}

int CMJRuleTable::ValidateWinClaim(WinRequestRecord& r) {
  if (!AcceptsRequests()) return 0;
  const int chair = r.head.chairId, from = r.fromChair, tile = r.tile;
  if (!(r.situation & SITUATION_ROB_KONG)) {
    if (r.situation & SITUATION_DISCARD) return CanWinOnDiscard(chair, from, tile);
    if (r.situation & SITUATION_SELF_DRAWN) return CanWinSelfDrawn(chair, from, tile);
    return 0;
  }
  if (r.kongForm & 0x1) return CanRobExposedKong(chair, from, tile);
  if (r.kongForm & 0x2) return CanRobAddedKong(chair, from, tile);
  return 0;
}

// ---- Executions ----

void CMJRuleTable::SetStates(const std::int32_t* tiles, int n, int state) {
  for (int i = 0; i < n; ++i) {
    if (tiles[i] != -1) SetTileState(tiles[i], state);
  }
}

void CMJRuleTable::AppendMeld(int chair, MeldList list, std::int32_t t0, std::int32_t t1, std::int32_t t2,
                              std::int32_t t3, std::int32_t from) {
  MeldEntry e;
  e.tiles[0] = t0;
  e.tiles[1] = t1;
  e.tiles[2] = t2;
  e.tiles[3] = t3;
  e.fromChair = from;
  m_melds[chair][list].push_back(e);
}

void CMJRuleTable::RemoveFromDiscards(int chair, int tile) {
  if (!ChairOk(chair) || tile == -1) return;
  const int i = IndexInList(m_discards[chair], tile);
  if (i >= 0) m_discards[chair].erase(m_discards[chair].begin() + i);
}

void CMJRuleTable::TakeTiles(int chair, const std::int32_t* tiles, int n) {
  for (int i = 0; i < n; ++i) {
    if (tiles[i] != -1) TakeKindCount(chair, tiles[i]);
  }
}

// What a claimed pung and a claimed chow do, as one table: the tile states, the meld list, the
// state the claimant enters, the taken counter and the hook that follows.
struct CMJRuleTable::ClaimedMeld {
  int handState, claimedState;
  MeldList list;
  DWORD (CMJRuleTable::*enter)();
  TakenTable CMJRuleTable::*taken;
  int (CMJRuleTable::*after)(const ClaimRequestRecord&);
};

const CMJRuleTable::ClaimedMeld CMJRuleTable::kClaimedPung = {
    TILE_STATE_PUNG_HAND,          TILE_STATE_PUNG_CLAIMED,     PUNGS,
    &CMJRuleTable::EnterPungState, &CMJRuleTable::m_pungsTaken, &CMJRuleTable::AfterPung};
const CMJRuleTable::ClaimedMeld CMJRuleTable::kClaimedChow = {
    TILE_STATE_CHOW_HAND,          TILE_STATE_CHOW_CLAIMED,     CHOWS,
    &CMJRuleTable::EnterChowState, &CMJRuleTable::m_chowsTaken, &CMJRuleTable::AfterChow};

int CMJRuleTable::ExecuteClaimedMeld(const ClaimRequestRecord& r, const ClaimedMeld& meld) {
  const int req = r.head.chairId;
  if (!ChairOk(req)) return 0;
  m_replacementRun = 0;
  CloseKongWindow();
  ClearClaimOptions();
  SetStates(r.handTiles, 2, meld.handState);
  SetStates(&r.tile, 1, meld.claimedState);
  AppendMeld(req, meld.list, r.handTiles[0], r.handTiles[1], r.tile, -1, r.fromChair);
  RemoveFromDiscards(r.fromChair, r.tile);
  TakeTiles(req, r.handTiles, 2);
  (this->*meld.enter)();
  MakeCurrent(req);
  AddTaken(this->*meld.taken, req, r.fromChair);
  (this->*meld.after)(r);
  return 0;
}

int CMJRuleTable::ExecutePung(const ClaimRequestRecord& r) { return ExecuteClaimedMeld(r, kClaimedPung); }
int CMJRuleTable::ExecuteChow(const ClaimRequestRecord& r) { return ExecuteClaimedMeld(r, kClaimedChow); }

int CMJRuleTable::ExecuteExposedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!ChairOk(req)) return 0;
  ++m_replacementRun;
  CloseKongWindow();
  ClearClaimOptions();
  SetStates(r.handTiles, 3, TILE_STATE_KONG_HAND);
  SetStates(&r.tile, 1, TILE_STATE_KONG_CLAIMED);
  AppendMeld(req, EXPOSED_KONGS, r.handTiles[0], r.handTiles[1], r.handTiles[2], r.tile, r.fromChair);
  RemoveFromDiscards(r.fromChair, r.tile);
  TakeTiles(req, r.handTiles, 3);
  EnterKongState(req);
  TurnAfterKong(req);
  AddTaken(m_kongsTaken, req, r.fromChair);
  AfterExposedKong(r);
  return 0;
}

int CMJRuleTable::ExecuteConcealedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!ChairOk(req)) return 0;
  ++m_replacementRun;
  CloseKongWindow();
  const std::int32_t four[4] = {r.handTiles[0], r.handTiles[1], r.handTiles[2], r.tile};
  SetStates(four, 4, TILE_STATE_KONG_HAND);
  AppendMeld(req, CONCEALED_KONGS, four[0], four[1], four[2], four[3], r.fromChair);
  TakeTiles(req, four, 4);
  EnterKongState(req);
  TurnAfterKong(req);
  AfterConcealedKong(r);
  return 0;
}

int CMJRuleTable::ExecuteAddedKong(const ClaimRequestRecord& r) {
  const int req = r.head.chairId;
  if (!ChairOk(req)) return 0;
  ++m_replacementRun;
  CloseKongWindow();
  for (std::int32_t t : r.handTiles) {
    if (t == -1) continue;
    const int state = StateOf(t);
    if (state == TILE_STATE_PUNG_HAND) SetTileState(t, TILE_STATE_KONG_HAND);
    if (state == TILE_STATE_PUNG_CLAIMED) SetTileState(t, TILE_STATE_KONG_CLAIMED);
  }
  SetStates(&r.tile, 1, TILE_STATE_KONG_HAND);
  // The upgraded pung stays in the pung list as well (callers that want it gone use
  // RemovePungMeld); the counts of laid melds rely on it.
  AppendMeld(req, ADDED_KONGS, r.handTiles[0], r.handTiles[1], r.handTiles[2], r.tile, r.fromChair);
  TakeTiles(req, &r.tile, 1);
  EnterKongState(req);
  TurnAfterKong(req);
  AfterAddedKong(r);
  return 0;
}

int CMJRuleTable::ExecuteFlower(const FlowerRequestRecord& r) {
  const int req = r.head.chairId;
  if (!ChairOk(req)) return 0;
  ++m_replacementRun;
  CloseKongWindow();
  if (r.tile != -1) {
    SetTileState(r.tile, TILE_STATE_FLOWER);
    m_flowers[req].push_back(r.tile);
    TakeKindCount(req, r.tile);
  }
  EnterKongState(req);
  TurnAfterKong(req);
  AfterFlower(r);
  return 0;
}

int CMJRuleTable::FindFlowerInHand(int chair) {
  for (const WallEntry& e : m_wall) {
    if (e.state == TILE_STATE_HELD && e.holder == chair && IsFlowerTile(e.id)) return e.id;
  }
  return -1;
}

int CMJRuleTable::ReplaceFlower(int chair, int tile) {
  const int drawn = DrawReplacement(chair);
  FlowerRequestRecord record;
  record.head.chairId = chair;
  record.tile = tile;
  ExecuteFlower(record);
  return drawn;
}

int CMJRuleTable::OnKongDeclared(const ClaimRequestRecord& r) {
  if (r.kind & 0x1) {
    SetStateBits(MJ_STATE_ROB_EXPOSED);
    m_kongTile = r.tile;
    m_kongFromChair = r.fromChair;
    m_kongChair = r.head.chairId;
    m_kongTime = GetTickCount();
  } else if (r.kind & 0x2) {
    SetStateBits(MJ_STATE_ROB_ADDED);
    m_kongTile = r.tile;
    m_kongFromChair = m_kongChair = r.head.chairId;
    m_kongTime = GetTickCount();
  }
  return 0;
}

int CMJRuleTable::CloseKongWindow() {
  for (DWORD bit : {MJ_STATE_ROB_EXPOSED, MJ_STATE_ROB_ADDED, MJ_STATE_ROB_OTHER}) {
    if (m_stateBits & bit) ClearStateBits(bit);
  }
  m_kongTime = 0;
  m_kongTile = m_kongChair = m_kongFromChair = -1;
  return 1;
}

// ---- Meld helpers ----

int CMJRuleTable::HasPungMeld(int chair, const std::int32_t* tiles, int n) {
  if (!ChairOk(chair) || !tiles || n != 3 || CountValidIds(tiles, n) != 3 || !AllDistinct(tiles, n)) return 0;
  for (const MeldEntry& m : m_melds[chair][PUNGS]) {
    if (SameIdSet(m.tiles, 3, tiles, n)) return 1;
  }
  return 0;
}

int CMJRuleTable::RemovePungMeld(int chair, const std::int32_t* tiles, int n) {
  if (!HasPungMeld(chair, tiles, n)) return 0;
  auto& pungs = m_melds[chair][PUNGS];
  for (auto it = pungs.begin(); it != pungs.end(); ++it) {
    if (SameIdSet(it->tiles, 3, tiles, n)) {
      pungs.erase(it);
      return 1;
    }
  }
  return 0;
}

int CMJRuleTable::HasAddedKongMeld(int chair, const std::int32_t* tiles, int n) {
  if (!ChairOk(chair) || !tiles || n <= 0 || CountValidIds(tiles, n) == 0) return 0;
  for (const MeldEntry& m : m_melds[chair][ADDED_KONGS]) {
    if (ContainsAllIds(m.tiles, 4, tiles, n)) return 1;
  }
  return 0;
}
