// CMJRuleTable: construction, reset, the round start, the banker and tile facts.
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
  // Virtual dispatch in a constructor does not reach a derived class, so a variant has to set up
  // its own fields. The chair count is limited before this call.
  CMJRuleTable::Reset(1);
  const RuleHooks& h = config.hooks;
  InstallRuleHooks(h.suit, h.rank, h.flowerKind, h.honourKind, h.wildKind, h.specialKind);
}

// The hooks stay installed: the tile functions use them for the rest of the run.
CMJRuleTable::~CMJRuleTable() { CMJRuleTable::Reset(1); }

void CMJRuleTable::Reset(int full) {
  CTileDealTable::Reset(full);
  // The marked-chair flag and the banker run survive a partial reset, so the run can go on from
  // round to round; everything below is cleared either way.
  if (full) {
    m_anyChairMarked = 0;
    m_bankerRunCount = 1;
  }
  m_secondWildTile = -1;
  m_headDrawCount = m_tailDrawCount = m_headPosition = 0;
  m_claimOptions.fill(0);
  m_claimFlags.fill(0);
  // Tile 0 and chair 0 are valid values, so -1 stands for none.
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
  // Only the three meld marks are cleared at this level; the own-turn and claims-open bits are not
  // touched by this line.
  ClearStateBits(MJ_STATE_CHOWED | MJ_STATE_PUNGED | MJ_STATE_KONGED);
}

const std::vector<MeldEntry>& CMJRuleTable::Melds(int chair, MeldList list) const {
  // The function returns a reference, so a bad chair or list needs an empty vector that outlives
  // the call.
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

// ---- Round start ----

void CMJRuleTable::RollDice() {
  RollDicePair(&m_dice[0], &m_dice[1], 0);
  if (m_rules & RULE_SECOND_DICE) {
    RollDicePair(&m_dice[2], &m_dice[3], 1);
  } else {
    // Without the second pair its dice are set to 0, so no values from an earlier roll remain.
    m_dice[2] = m_dice[3] = 0;
  }
}

int CMJRuleTable::StartGame(int* outChair, const StartTerms& terms) {
  const int result = CGameTable::StartGame(outChair, terms);
  // The flag is worked out again after the base has started the game: one chair value with bit 0x1
  // is enough to set it.
  m_anyChairMarked = 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (m_chairValues[c] & 0x1) m_anyChairMarked = 1;
  }
  return result;
}

// The banker is drawn at random only while the count of started games is 1; after that the current
// banker is kept.
int CMJRuleTable::ChooseBankerChair() { return m_gamesStarted == 1 ? RandomBelow(m_chairCount) : m_banker; }

int CMJRuleTable::ChooseBankerChairFor(const std::int32_t* record, int size, int) {
  if (!RecordHoldsWord(record, size, RESULT_NEXT_BANKER)) return m_banker;
  // The run compares the record with m_banker, so it must be updated while m_banker is still the
  // old banker. A record too short for the word leaves both the run and the banker alone.
  UpdateBankerRun(record, size);
  const int next = record[RESULT_NEXT_BANKER];
  return ChairOk(next) ? next : m_banker;
}

int CMJRuleTable::GetWallStart() {
  const int n = m_chairCount, t = m_tileCount;
  if (n <= 0 || t <= 0) return 0;
  const int s = m_dice[0] + m_dice[1];
  // The dice pick a side of the wall, then an offset of two tiles per pip. With 4 chairs, 136
  // tiles, banker 1 and dice 3 and 4, the side is 1 - 3 + 4 = 2 and the position 2 * 34 + 14 = 82.
  const std::int64_t p = static_cast<std::int64_t>(m_banker - s % n + n) * (t / n) + 2LL * s;
  return static_cast<int>(((p % t) + t) % t);
}

int CMJRuleTable::GetWildPosition() {
  if (!(m_rules & RULE_WILDS) || m_tileCount <= 0) return -1;
  const int s = m_dice[0] + m_dice[1];
  const int t = m_tileCount;
  // Counts two tiles per pip back from the wall position, which must be set by then. With a sum of
  // 7, position 82 gives 68, and position 4 wraps to 126.
  return (((m_wallPosition - 2 * s + t) % t) + t) % t;
}

int CMJRuleTable::GetWildTileId() {
  if (!(m_rules & RULE_WILDS)) return -1;
  const int position = GetWildPosition();
  if (position < 0) return -1;
  const int tile = WallTileAt(position);
  // Under this rule the tile at the wild position only points to the wild, which is the tile after
  // it.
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
      // The running position may pass the end of the wall, so each tile wraps its own index.
      const int index = ((p % size) + size) % size;
      WallEntry& e = m_wall[static_cast<std::size_t>(index)];
      e.state = TILE_STATE_HELD;
      e.holder = chair;
      IncKindCount(chair, index);
      ++p;
    }
  };
  const int first = m_firstDealChair;
  // Three rounds of four give 12 tiles, four rounds give 16. The steps below then bring the first
  // chair to 14 or 17 and the others to 13 or 16.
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
  // Accounts for the deal, one extra tile included: four chairs give 53 or 65. DealTiles does not
  // move the head itself, so this puts it behind the dealt tiles; from wall position 82, 53 tiles
  // lead to 135.
  m_headDrawCount = m_chairCount * (RoundsToDeal() == 16 ? 16 : 13) + 1;
  m_headPosition = m_tileCount > 0 ? (m_headDrawCount + m_wallPosition) % m_tileCount : 0;
  return 1;
}

// The first chair already holds its extra tile, so play opens in the own-turn state without a
// draw.
void CMJRuleTable::SetPlaying() { SetStateBits(TABLE_PLAYING | MJ_STATE_OWN_TURN); }

int CMJRuleTable::FillAutoDiscard(std::int32_t* record, int size) {
  if (!record || size < static_cast<int>(DISCARD_REQUEST_BYTES)) return 0;
  const int chair = record[3];
  // The size is in bytes, but the offsets are in words. All tile slots are set to -1 before the
  // first one is filled, so exactly one tile is offered, or none when the chair in word 3 is
  // invalid.
  FillMinusOne(record + 26, DISCARD_MAX_TILES);
  record[26] = ChairOk(chair) ? FirstHeldTile(chair) : -1;
  record[20] = 1;
  record[25] = 1;
  return 1;
}

// ---- Banker ----

int CMJRuleTable::NextBanker(const std::int32_t* result, int size) {
  // A drawn round passes the banker on before the result record is looked at.
  if (m_mode & ROUND_DRAWN) return ChairBefore(m_banker);
  if (!RecordHoldsWord(result, size, RESULT_WINNER_COUNT) || result[RESULT_WINNER_COUNT] == 0) return 0;
  // A positive score is enough for the banker to stay, even when other chairs won too.
  if (ChairOk(m_banker) && m_winScore[m_banker] > 0) return m_banker;
  return ChairBefore(m_banker);
}

int CMJRuleTable::UpdateBankerRun(const std::int32_t* result, int size) {
  // The run starts at 1, so a banker who stays once reaches 2. A new banker, or a record too short
  // to tell, sets it back to 1.
  if (RecordHoldsWord(result, size, RESULT_NEXT_BANKER) && result[RESULT_NEXT_BANKER] == m_banker) {
    ++m_bankerRunCount;
  } else {
    m_bankerRunCount = 1;
  }
  return m_bankerRunCount;
}

// ---- Tile facts ----

int CMJRuleTable::WildAfterIndicator(int tile) {
  // The following id is the answer except at the end of a cycle. The blocks 0-35, 36-71 and 72-107
  // wrap to their own start. From 108 the ids repeat every seven: the fourth of each seven goes to
  // 108 and the seventh to 112, so 118 gives 108.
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
  // The leading :: is needed because the member of the same name hides the free function.
  return ::IsFlowerTile(tile, m_wildTile, m_secondWildTile, m_rules);
}

int CMJRuleTable::CountWildsInHand(int chair) {
  if (!ChairOk(chair)) return 0;
  std::int32_t extra = 0;
  const int first = CountWildTiles(m_kindCounts[chair].data(), m_wildTile, m_secondWildTile, m_rules, &extra);
  // The helper returns the count of one wild kind and puts the other into extra, so the hand's
  // total is their sum.
  return first + extra;
}

int CMJRuleTable::SameKindTiles(int a, int b) { return SameKind(a, b, m_rules); }

// Compares exact ids, not kinds, and gives the first position when an id occurs twice.
int CMJRuleTable::IndexInList(const std::vector<std::int32_t>& list, int tile) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == tile) return static_cast<int>(i);
  }
  return -1;
}
