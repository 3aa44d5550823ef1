// CQuboRuleTable: construction, round start, records, discards, claim priorities and waiting,
// wild-tile bookkeeping, timing and automatic chairs.
#include "mjrules/qubo_rule_table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "mjrules/claims.h"
#include "mjrules/table_helpers.h"
#include "mjrules/win_checks.h"
#include "net/base/zfk_log.h"
#include "net/base/zfk_util.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"

namespace {

// An entry's position is its QuboFan value and also its place in a win record's points, so entries
// must not be moved or sorted. The unnamed tail fills the table up to FAN_COUNT.
constexpr FanEntry kFans[FAN_COUNT] = {
    {"底分", 1}, {"天胡", 10},  {"地胡", 10},      {"小七对", 1}, {"碰碰胡", 1}, {"抢杠", 1},
    {"杠开", 1}, {"十三烂", 1}, {"七星十三烂", 2}, {"清一色", 2}, {"混一色", 1}, {"自摸", 1},
    {"放炮", 1}, {"飞宝", 1},   {"豪华小七对", 1}, {"胡宝", 1},   {"大吊车", 1}, {"门清", 1},
    {"", 0},     {"", 0},       {"", 0},           {"", 0},       {"", 0},       {"", 0},
    {"", 0},     {"", 0},       {"", 0},           {"", 0},       {"", 0},       {"", 0},
    {"", 0},     {"", 0}};

}  // namespace

const FanEntry& FanTableEntry(int i) {
  // A static fallback keeps the returned reference valid for an index outside the table.
  static const FanEntry none{"", 0};
  return i >= 0 && i < FAN_COUNT ? kFans[i] : none;
}

CQuboRuleTable::CQuboRuleTable(const TableConfig& config) : CMJRuleTable(config) {
  // The turn and priority arithmetic is modulo four: this table seats exactly four, and a table
  // built otherwise refuses to start or to take requests, in every build.
  m_seatsFour = m_chairCount == CHAIRS;
  if (!m_seatsFour) ZfkLogWrite("%s", "牌桌人数不是4人，不能开始游戏!");
  // The qualified call names this class's own Reset without virtual dispatch, which a constructor
  // could not use to reach a derived override anyway.
  CQuboRuleTable::Reset(1);
  // All seated chairs start level, so the first calls of UpdateActivity find nobody behind. Reset
  // leaves these marks alone, so they carry over from round to round.
  for (int c = 0; c < CHAIRS; ++c) m_activityMarks[c] = c < m_chairCount ? 100 : 0;
  m_targetScore = 100;
}

CQuboRuleTable::~CQuboRuleTable() { CQuboRuleTable::Reset(1); }

// With full set to 0 only the state of one round is cleared, and the last and total scores
// survive. The claim arrays, passed kinds, automatic chairs and wild debts go in both cases.
void CQuboRuleTable::Reset(int full) {
  CMJRuleTable::Reset(full);
  if (full) {
    m_lastRoundScores.fill(0);
    m_totalScores.fill(0);
  }
  m_claimAnswered.fill(0);
  m_claimPriority.fill(0);
  m_priorityStart.fill(0);
  for (auto& row : m_passedKinds) row.fill(0);
  m_autoChairs.fill(0);
  m_wildBonus.fill(0);
  m_wildPungFrom.fill(0);
  m_wildMeldLevel.fill(0);
  m_wildKongBonus.fill(0);
}

// ---- Helpers ----

int CQuboRuleTable::WildKind() const { return m_wildTile >= 0 ? GetTileKind(m_wildTile, m_rules) : -1; }

// Compares kinds and not ids, so every copy of the wild tile counts as wild. Without a wild tile,
// or for a negative id, the answer is 0.
int CQuboRuleTable::IsWildKind(int tile) {
  if (tile < 0 || m_wildTile < 0) return 0;
  return GetTileKind(tile, m_rules) == WildKind() ? 1 : 0;
}

// The kind is checked before it is used as an index, because WildKind gives -1 while no wild tile
// is set.
bool CQuboRuleTable::HoldsWildKind(const std::int32_t* counts) const {
  const int k = WildKind();
  return IsTableKind(k) && counts[k] > 0;
}

// The hundreds stand for the strongest option and the distance from the discarder takes off 1 to
// 3, so a weaker kind of claim cannot overtake a stronger one. With chair 0 discarding, a pung is
// worth 199 for chair 3, 198 for chair 2 and 197 for chair 1, while the lowest kong is 297.
int CQuboRuleTable::ClaimPriorityOf(int chair, int from, int options) {
  const int m = ((chair % 4) + 4) % 4, f = ((from % 4) + 4) % 4;
  int d = 0;
  if (m == (f + 3) % 4) {
    d = -1;
  } else if (m == (f + 1) % 4) {
    d = -3;
  } else if (m == (f + 2) % 4) {
    d = -2;
  }
  // When several winners are allowed, all wins are worth the same 400. AnyPriorityAbove asks for a
  // strictly higher value, so one win does not shut out another.
  if (options & CLAIM_WIN) return (m_rules & RULE_SEVERAL_WINNERS) ? 400 : 400 + d;
  if (options & CLAIM_KONG) return 300 + d;
  if (options & CLAIM_PUNG) return 200 + d;
  if (options & CLAIM_CHOW) return 100 + d;
  return 0;
}

int CQuboRuleTable::RandomOrder(std::vector<std::int32_t>& list, int n, int seed, int extra) {
  // The process-wide generator is never reseeded (see table_helpers.h): the seed only names the
  // caller's intent.
  list.clear();
  // The list receives n + extra entries; a negative n or extra counts as 0 on its own, so it does
  // not shorten the other part.
  return RandomPermutation(list, std::max(0, n) + std::max(0, extra), seed);
}

int CQuboRuleTable::OwnerOfTileId(int tile) {
  const std::size_t n = std::min<std::size_t>(m_wall.size(), 136);
  for (std::size_t i = 0; i < n; ++i) {
    if (m_wall[i].id == tile) return m_wall[i].holder;
  }
  return -1;
}

int CQuboRuleTable::AnyChairFlag8() {
  for (int c = 0; c < m_chairCount && c < CHAIRS; ++c) {
    if (m_chairFlags[c] & 0x8) return 1;
  }
  return 0;
}

// The debt tables are indexed by collector + 4 * payer. For chair 2 as payer this reads entries 8,
// 9 and 11, skipping its own entry 10; a single nonzero one is enough.
int CQuboRuleTable::OwesWild(int chair) {
  if (!ChairIndex(chair)) return 0;
  for (int j = 0; j < CHAIRS; ++j) {
    if (j != chair && (m_wildBonus[j + 4 * chair] || m_wildKongBonus[j + 4 * chair])) return 30;
  }
  return 0;
}

int CQuboRuleTable::WildDebtCode(int chair) { return OwesWild(chair) ? -32 : -20; }

int CQuboRuleTable::BankerRunFactor() {
  const int run = std::min(m_bankerRunCount, 100);
  // Doubles with each further round of the run: a run of 0 or 1 gives 1, 2 gives 2 and 5 gives 16.
  // The exponent stops at 30 so that the result still fits an int.
  return IntPow2(std::clamp(run - 1, 0, 30));
}

// Goes through the wall in order and returns the chair's first held tile that is not wild. If it
// holds nothing but wild tiles, the last of them is returned, and -1 if it holds none at all.
int CQuboRuleTable::FirstPlainHandTile(int chair) {
  int last = -1;
  for (const WallEntry& e : m_wall) {
    if (e.state != TILE_STATE_HELD || e.holder != chair) continue;
    if (!IsWildKind(e.id)) return e.id;
    last = e.id;
  }
  return last;
}

// The calling chair is raised to the highest mark, or one above it if it is already there; then
// the first chair exactly two below the old maximum is set to 0 and returned. From 100 for all,
// three calls in a row for chair 0 give 101, 102 and 103; the third has an old maximum of 102,
// finds chair 1 at 100 and returns 1.
int CQuboRuleTable::UpdateActivity(int chair) {
  if (!ChairIndex(chair)) return -1;
  int m = INT32_MIN;
  for (int c = 0; c < m_chairCount && c < CHAIRS; ++c) m = std::max(m, m_activityMarks[c]);
  m_activityMarks[chair] = m_activityMarks[chair] == m ? m + 1 : m;
  for (int c = 0; c < m_chairCount && c < CHAIRS; ++c) {
    if (m_activityMarks[c] == m - 2) {
      m_activityMarks[c] = 0;
      return c;
    }
  }
  return -1;
}

// ---- Round start ----

void CQuboRuleTable::ChooseBanker() {
  // Each step feeds a later one: the wall start reads m_banker, the wild position counts from
  // m_wallPosition, and the wild tile is read at m_wildPosition. In another order they would work
  // with the values of the round before.
  Shuffle();
  m_banker = ChooseBankerChair();
  m_wallPosition = GetWallStart();
  m_firstDealChair = ChooseDealChair();
  // The wild tile is fixed before the deal.
  m_wildPosition = GetWildPosition();
  m_wildTile = GetWildTileId();
  DealTiles();
  m_firstActor = GetFirstActor();
}

int CQuboRuleTable::GetWallStart() {
  const int t = m_tileCount;
  if (t <= 0) return 0;
  const int m = std::min(m_dice[0], m_dice[1]);
  static constexpr int kSide[4] = {0, 102, 68, 34};
  // The smaller die picks a side and moves two tiles per point, and the banker's seat adds 34
  // tiles. Dice 3 and 5 with banker 0 give 34 + 6 = 40; dice 1 and 4 with banker 3 give 102 + 2 +
  // 102 = 206, which is 70 on a wall of 136.
  const std::int64_t start = kSide[((m % 4) + 4) % 4] + 2LL * m + 34LL * m_banker;
  return static_cast<int>(((start % t) + t) % t);
}

int CQuboRuleTable::GetWildPosition() {
  const int t = m_tileCount;
  if (t <= 0) return -1;
  // Counts back two tiles per point of the third and fourth dice from the wall start, wrapping
  // round the wall. From position 40 with a sum of 7 on 136 tiles: 40 - 14 + 136 = 162, which
  // wraps to 26.
  const std::int64_t p = static_cast<std::int64_t>(m_wallPosition) - 2LL * (m_dice[2] + m_dice[3]) + t;
  return static_cast<int>(((p % t) + t) % t);
}

int CQuboRuleTable::GetWildTileId() {
  const int position = m_wildPosition;
  if (position < 0) return -1;
  const int tile = WallTileAt(position);
  // Under this rule the tile at the position only points to the wild tile; otherwise it is the
  // wild tile itself. A negative id is passed on unchanged and means that there is no wild tile.
  if (tile >= 0 && (m_rules & RULE_WILD_AFTER_INDICATOR)) return WildAfterIndicator(tile);
  return tile;
}

int CQuboRuleTable::StartGame(int* outChair, const StartTerms& terms) {
  if (!m_seatsFour) {
    if (outChair) *outChair = -1;
    return START_NOT_FOUR_CHAIRS;
  }
  return CMJRuleTable::StartGame(outChair, terms);
}

int CQuboRuleTable::AcceptsRequests() { return m_seatsFour ? CMJRuleTable::AcceptsRequests() : 0; }

// A record too short for the word, or one naming no valid chair, leaves the present banker in
// place.
int CQuboRuleTable::ChooseDealChairFor(const std::int32_t* record, int size, int) {
  if (!RecordHoldsWord(record, size, RESULT_NEXT_BANKER)) return m_banker;
  const int next = record[RESULT_NEXT_BANKER];
  return ChairOk(next) ? next : m_banker;
}

int CQuboRuleTable::ChooseBankerChairFor(const std::int32_t* record, int size, int value) {
  return ChooseDealChairFor(record, size, value);
}

int CQuboRuleTable::NextBanker(const std::int32_t*, int) {
  if (m_mode & ROUND_DRAWN) return ChairBefore(m_banker);
  // No winner although the round was not marked drawn: the deal passes on as after a draw.
  return ChairOk(m_firstWinner) ? m_firstWinner : ChairBefore(m_banker);
}

int CQuboRuleTable::IsFullSet() {
  std::array<int, KIND_TABLE_SIZE> counts{};
  for (const WallEntry& e : m_wall) {
    const int kind = GetTileKind(e.id, 0);
    if (kind >= 0 && kind < KIND_TABLE_SIZE) ++counts[kind];
  }
  // The kind of tile id 136 is the exclusive upper bound for both tests. Below it, kinds 1 to 37
  // apart from the multiples of ten must each occur m_copiesPerKind times, and kinds 41 to 47
  // exactly once.
  const int k = GetTileKind(136, 0);
  for (int kind = 0; kind < KIND_TABLE_SIZE; ++kind) {
    if (kind < 38 && kind < k && kind % 10 != 0 && counts[kind] != m_copiesPerKind) return 0;
    if (kind >= 41 && kind < k && kind < 48 && counts[kind] != 1) return 0;
  }
  return 1;
}

// ---- Records ----

int CQuboRuleTable::FillTableSummary(std::int32_t* summary, int size) {
  if (!CMJRuleTable::FillTableSummary(summary, size)) return 0;
  // Written after the base has filled the summary, so these three words hold the variant's values
  // whatever the base put there.
  summary[29] = (m_rules & RULE_SUMMARY_FACT) ? 1 : 0;
  summary[30] = 1;
  summary[31] = 0;
  return 1;
}

int CQuboRuleTable::FillViewState(std::int32_t* record, int size, int chair, int flag) {
  RecordWriter w(record, size);
  if (!w.Holds(VIEW_STATE_SIZE)) return 0;
  w.Clear();
  FillTableSummary(record, SUMMARY_WORDS * 4);
  // Must follow the summary, which covers this word too; the viewer's record carries 0 here.
  w.Word(15, 0);
  FillMeldState(record + VIEW_MELDS, MELD_BLOCK_WORDS * 4);
  for (int c = 0; c < m_chairCount && c < CHAIRS; ++c) w.Word(VIEW_HAND_COUNTS + c, ChairTileCount(c));
  std::int32_t hand[32];
  // Unused slots read -1, because 0 is a valid tile id. With flag set or a chair that is not valid
  // the whole hand stays -1, while the tile counts of all chairs are still given.
  FillMinusOne(hand, 32);
  if (!flag && ChairOk(chair)) ListChairTiles(chair, hand, 32);
  w.Words(VIEW_HAND, hand, 32);
  w.Words(VIEW_LAST_SCORES, m_lastRoundScores.data(), CHAIRS);
  w.Words(VIEW_TOTAL_SCORES, m_totalScores.data(), CHAIRS);
  w.Words(VIEW_AUTO, m_autoChairs.data(), CHAIRS);
  return 1;
}

int CQuboRuleTable::FillSmallState(std::int32_t* record, int size, int chair, int flag) {
  RecordWriter w(record, size);
  if (!w.Holds(SMALL_STATE_SIZE)) return 0;
  w.Clear();
  FillTableSummary(record, SUMMARY_WORDS * 4);
  for (int c = 0; c < m_chairCount && c < CHAIRS; ++c) w.Word(SMALL_HAND_COUNTS + c, ChairTileCount(c));
  std::int32_t hand[32];
  FillMinusOne(hand, 32);
  if (!flag && ChairOk(chair)) ListChairTiles(chair, hand, 32);
  w.Words(SMALL_HAND, hand, 32);
  for (int c = 0; c < m_chairCount && c < CHAIRS; ++c) {
    const std::vector<std::int32_t>& flowers = m_flowers[c];
    for (int s = 0; s < TILE_SLOTS; ++s) {
      const bool set = s < static_cast<int>(flowers.size());
      w.Word(SMALL_FLOWERS + TILE_SLOTS * c + s, set ? flowers[static_cast<std::size_t>(s)] : -1);
    }
    // The count is the full number of flowers, even if the list above was cut at TILE_SLOTS.
    w.Word(SMALL_FLOWER_COUNTS + c, static_cast<std::int32_t>(flowers.size()));
  }
  return 1;
}

int CQuboRuleTable::BuildRoundResult(std::int32_t* record, int size, int a, int b) {
  RecordWriter w(record, size);
  if (!w.Holds(GetResultRecordSize())) return 0;
  if (!CMJRuleTable::BuildRoundResult(record, size, a, b)) return 0;
  // Runs over all four seats, so that a seat without a player gets a count of 0 and a hand of -1
  // instead of what the record held before.
  for (int c = 0; c < CHAIRS; ++c) {
    std::int32_t hand[32];
    FillMinusOne(hand, 32);
    int n = 0;
    if (c < m_chairCount) n = ListChairTiles(c, hand, 32);
    w.Word(RESULT_HAND_COUNTS + c, c < m_chairCount ? ChairTileCount(c) : 0);
    (void)n;
    w.Words(RESULT_HANDS + 32 * c, hand, 32);
  }
  // The fan names, GBK, each followed by '|' but the last.
  std::string names;
  for (int i = 0; i < FAN_COUNT; ++i) {
    std::string gbk = platform::Utf8ToGbk(kFans[i].name);
    // Cut by GBK bytes, at most 15 for each name, separator not included.
    gbk.resize(std::min<std::size_t>(gbk.size(), FAN_NAME_BYTES - 1));
    names += gbk;
    if (i < FAN_COUNT - 1) names += '|';
  }
  // Zero-filled and copied whole: the text is cut at 291 bytes, so a terminator remains and no old
  // bytes are left behind it. The 292 bytes end exactly where the player entries begin.
  char field[RESULT_FAN_NAME_BYTES] = {};
  std::memcpy(field, names.data(), std::min<std::size_t>(names.size(), sizeof(field) - 1));
  std::memcpy(reinterpret_cast<char*>(record) + RESULT_FAN_NAMES * 4, field, sizeof(field));
  // Each chair's entry takes 44 words from word 413 on, so chair 2 starts at 413 + 88 = 501.
  for (int c = 0; c < m_chairCount && c < CHAIRS; ++c)
    FillPlayerResult(c, record + RESULT_ENTRIES + PLAYER_RESULT_WORDS * c, m_winRecords[c]);
  for (int i = 1; i <= 4; ++i) w.Word(RESULT_WINNER_COUNT + i, 0);
  w.Word(RESULT_ENTRY_COUNT, m_chairCount);
  // The run is counted before the banker moves: the result's next banker is compared with the
  // banker who played the round.
  UpdateBankerRun(record, size);
  m_banker = NextBanker(record, size);
  if (m_gamesStarted < 100) {
    for (int c = 0; c < m_chairCount && c < CHAIRS; ++c) {
      // With a stake the round's scores come from words 80 to 83, otherwise from 72 to 75. Once
      // 100 games have started, neither the last nor the total scores change any more.
      m_lastRoundScores[c] = m_stake != 0 ? record[80 + c] : record[72 + c];
      m_totalScores[c] += m_lastRoundScores[c];
    }
  }
  return 1;
}

// ---- Discards and claim options ----

int CQuboRuleTable::DiscardTiles(int chair, const std::int32_t* ids) {
  if (!CMJRuleTable::DiscardTiles(chair, ids)) return 0;
  // A chair without options (the discarder and the automatic chairs among them) has answered, so
  // that the window closes once the others have answered.
  for (int c = 0; c < CHAIRS; ++c) m_claimAnswered[c] = c < m_chairCount && m_claimOptions[c] == 0 ? 1 : 0;
  m_claimAnswered[chair] = 1;
  // A chair's bar on passed kinds lasts until its own next discard. The row is cleared before the
  // new tile is counted, so the discarder is barred from the kind it has just thrown as well.
  m_passedKinds[chair].fill(0);
  const int kind = GetTileKind(m_lastDiscardTile, 0);
  if (kind >= 0 && kind < KIND_ROWS) {
    // Counted only after the base call: GetClaimOptions drops the win for a counted kind, so
    // counting before the options are worked out would bar a win on this very tile.
    for (auto& row : m_passedKinds) ++row[kind];
  }
  // Claims still waiting on an earlier discard must not outrank claims on this one.
  m_claimPriority.fill(0);
  return 1;
}

int CQuboRuleTable::IsDiscardWild(int tile) { return IsWildKind(tile); }
int CQuboRuleTable::SitsOutClaims(int chair) { return ChairIndex(chair) && m_autoChairs[chair] ? 1 : 0; }

int CQuboRuleTable::GetClaimOptions(int chair, int tile, WinRecord* record, int mask) {
  if (!ChairOk(chair)) return 0;
  const int kind = GetTileKind(tile, 0);
  // Only the win is taken away; pung, kong and chow on a passed kind stay open.
  if ((mask & CLAIM_WIN) && kind >= 0 && kind < KIND_ROWS && m_passedKinds[chair][kind] != 0)
    mask &= ~CLAIM_WIN;
  return CMJRuleTable::GetClaimOptions(chair, tile, record, mask);
}

// Looks at this chair's options alone and not at rival claimants. An option set that includes a
// chow counts only for the chair before the discarder.
int CQuboRuleTable::IsSoleClaimant(int chair, int discarder) {
  if (!ChairOk(chair) || chair == discarder || m_claimOptions[chair] == 0) return 0;
  if (!(m_claimOptions[chair] & CLAIM_CHOW)) return 1;
  return chair == ChairBefore(discarder) ? 1 : 0;
}

int CQuboRuleTable::CanKong(int chair, int tile, int mode) {
  if (AnyChairFlag8() && IsWildKind(tile)) return 0;
  return CMJRuleTable::CanKong(chair, tile, mode);
}

int CQuboRuleTable::CanChow(int chair, int tile) {
  if (!ChairOk(chair)) return 0;
  return VariantChowTest(m_kindCounts[chair], tile);
}

// A chow claim's two hand tiles go through the same test as the chair's hand, so that a tile of
// the wild kind cannot stand in a claimed chow while a chair has flag 8.
int CQuboRuleTable::ChowPairTest(const std::int32_t* pair, int tile) {
  std::array<std::int32_t, KIND_SLOTS> counts{};
  // Both ids must map to countable kinds, or the claim is refused.
  if (AddKindCounts(pair, 2, counts.data(), m_rules) != 2) return 0;
  return VariantChowTest(counts, tile) ? 1 : 0;
}

// The counts are taken by value, since wild tiles may be struck out and the claimed tile prepared
// into them; the chair's real hand counts stay as they are.
int CQuboRuleTable::VariantChowTest(std::array<std::int32_t, KIND_SLOTS> counts, int tile) {
  if (tile < 0) return 0;
  if (m_rules & RULE_NO_CHOWS) return 0;
  if ((m_rules & RULE_WILDS) && !(m_rules & RULE_WILDS_AS_FACES) &&
      IsWildTile(tile, m_wildTile, m_secondWildTile, m_rules))
    return 0;
  if (AnyChairFlag8()) {
    const int k = WildKind();
    // While a chair has flag 8, held tiles of the wild kind cannot complete a chow. The slot check
    // covers a table without a wild tile.
    if (KindSlot(k)) counts[k] = 0;
  }
  TileKind kind = 0;
  std::int32_t second = 0;
  PrepareCounts(counts.data(), tile, m_wildTile, m_secondWildTile, &kind, m_rules, 0, &second);
  return ChowPossible(counts.data(), kind, m_wildTile, m_secondWildTile, m_rules) ? CLAIM_CHOW : 0;
}

// ---- Timing ----

bool CQuboRuleTable::WindowOpen(DWORD since, int marginMs) const {
  // The subtraction is done in unsigned DWORD arithmetic before widening, so the elapsed time
  // stays right when the tick counter wraps round to 0.
  const std::int64_t elapsed = static_cast<std::int64_t>(GetTickCount() - since);
  // The margin closes the window early: with a timeout of 10 seconds and a margin of 1000 it is
  // open while less than 9000 ms have passed.
  return elapsed < static_cast<std::int64_t>(m_claimTimeoutSecs) * 1000 - marginMs;
}

int CQuboRuleTable::IsTurnOverdue(int chair) {
  if (ChairIndex(chair) && m_autoChairs[chair]) return 1;
  const std::int64_t elapsed = static_cast<std::int64_t>(GetTickCount() - m_turnStartTick);
  // Two seconds of grace are added to the limit, so a limit of 15 is overdue from 17000 ms on. An
  // automatic chair is overdue at once.
  return elapsed >= (static_cast<std::int64_t>(m_turnTimeLimit) + 2) * 1000 ? 1 : 0;
}

int CQuboRuleTable::IsTurnTimeUp(int chair, DWORD* elapsed) {
  const DWORD e = GetTickCount() - m_dealTick;
  if (elapsed) *elapsed = e;
  if (static_cast<std::int64_t>(e) >= (static_cast<std::int64_t>(m_claimTimeoutSecs) + 2) * 1000) return 1;
  const int after = ChairAfter(chair);
  // Before the timeout only an automatic chair may go ahead, and not while a chair other than
  // itself and the next one still holds an option.
  for (int c = 0; c < m_chairCount; ++c) {
    if (c != chair && c != after && m_claimOptions[c] != 0) return 0;
  }
  return ChairIndex(chair) && m_autoChairs[chair] ? 1 : 0;
}

int CQuboRuleTable::ClaimWindowClosed(int chair) {
  if (m_stateBits & MJ_STATE_ROUND_OVER) return 0;
  // Unused options hold the table up only until half a second before the timeout. Waiting claims
  // are checked after that as well, since each runs on its own start time.
  if (WindowOpen(m_dealTick, 500)) {
    const int after = ChairAfter(chair);
    for (int c = 0; c < m_chairCount; ++c) {
      if (c != chair && c != after && m_claimOptions[c] != 0) return 0;
    }
  }
  for (int c = 0; c < m_chairCount; ++c) {
    if (LivePriority(c) != 0) return 0;
  }
  return 1;
}

// ---- Claim priorities and waiting ----

int CQuboRuleTable::LivePriority(int chair) {
  if (!ChairOk(chair) || m_claimPriority[chair] == 0) return 0;
  // A waiting claim holds its place only through its window: a claimant that never comes back
  // cannot hold up the table.
  if (!WindowOpen(m_priorityStart[chair], 1000)) {
    // Expiry takes effect when the priority is read here; no timer clears it, so the plain
    // ClaimPriority accessor can still show an expired value.
    m_claimPriority[chair] = 0;
    return 0;
  }
  return m_claimPriority[chair];
}

int CQuboRuleTable::AnyPriorityAbove(int p) {
  for (int c = 0; c < m_chairCount; ++c) {
    if (LivePriority(c) > p) return 1;
  }
  return 0;
}

int CQuboRuleTable::WaitWithPriority(int requester, int priority, DWORD windowStart) {
  if (!ChairOk(requester)) return 0;
  m_claimPriority[requester] = priority;
  m_priorityStart[requester] = windowStart;
  // The requester counts as answered even if the window has passed and it need not wait. Two
  // winners therefore do not wait for each other: the first waits for the second, and the second
  // finds nobody left to answer.
  m_claimAnswered[requester] = 1;
  if (!WindowOpen(windowStart, 1000)) {
    m_claimPriority[requester] = 0;
    return 0;
  }
  return 1;
}

int CQuboRuleTable::WaitBehindHigherClaims(const ClaimRequestRecord& r, int option) {
  const int req = r.head.chairId, from = r.fromChair;
  const int p = ClaimPriorityOf(req, from, option);
  bool higher = false;
  for (int c = 0; c < m_chairCount; ++c) {
    // Compares with the best option each other chair still holds, whether or not it has asked for
    // it; PassClaim empties those options and so ends the wait. With chair 0 discarding, a pung by
    // chair 1 at 197 waits for chair 3 holding a kong at 299.
    if (c != req && c != from && ClaimPriorityOf(c, from, m_claimOptions[c]) > p) higher = true;
  }
  return higher ? WaitWithPriority(req, p, m_dealTick) : 0;
}

int CQuboRuleTable::PungMustWait(const ClaimRequestRecord& r) {
  return WaitBehindHigherClaims(r, CLAIM_PUNG);
}
int CQuboRuleTable::ChowMustWait(const ClaimRequestRecord& r) {
  return WaitBehindHigherClaims(r, CLAIM_CHOW);
}
int CQuboRuleTable::KongMustWait(const ClaimRequestRecord& r) {
  return WaitBehindHigherClaims(r, CLAIM_KONG);
}

// A win waits only where several winners are allowed, so that the others who can win on the same
// tile get time to answer.
int CQuboRuleTable::WinMustWait(const WinRequestRecord& r) {
  if ((m_stateBits & MJ_STATE_ROUND_OVER) || (r.situation & SITUATION_SELF_DRAWN) ||
      !(m_rules & RULE_SEVERAL_WINNERS))
    return 0;
  const int req = r.head.chairId, from = r.fromChair;
  bool pending = false;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c != req && c != from && (m_claimOptions[c] & CLAIM_WIN) && !m_claimAnswered[c]) pending = true;
  }
  return pending ? WaitWithPriority(req, ClaimPriorityOf(req, from, CLAIM_WIN), m_dealTick) : 0;
}

int CQuboRuleTable::RobbedKongMustWait(const ClaimRequestRecord& r) {
  if (!(m_rules & RULE_ROB_ADDED_KONG)) return 0;
  const int req = r.head.chairId, from = r.fromChair;
  bool pending = false;
  for (int c = 0; c < m_chairCount; ++c) {
    if (c == req || c == from || m_claimAnswered[c]) continue;
    WinRecord scratch;
    ClearWinRecord(&scratch);
    // Tests each unanswered chair for a win on the kong tile, with a scratch record so that the
    // chair's own win record is not touched.
    if (QuboWinTest(c, r.tile, &scratch, SITUATION_ROB_KONG, 0) & CLAIM_WIN) pending = true;
  }
  // The wait is measured from the time of the kong, not from m_dealTick as for the other claims.
  return pending ? WaitWithPriority(req, ClaimPriorityOf(req, from, CLAIM_KONG), m_kongTime) : 0;
}

int CQuboRuleTable::PassClaim(int chair, int) {
  // A second pass by the same chair returns 0, so only the pass that completes the answers reports
  // 1.
  if (!ChairOk(chair) || m_claimAnswered[chair]) return 0;
  m_claimOptions[chair] = 0;
  m_claimAnswered[chair] = 1;
  for (int c = 0; c < m_chairCount; ++c) {
    if (!m_claimAnswered[c]) return 0;
  }
  return 1;
}

// ---- Validation gates ----

int CQuboRuleTable::ValidatePungClaim(const ClaimRequestRecord& r) {
  // A chair that waited can come back with its claim: its own stored priority equals this value,
  // and only a strictly higher live one refuses it. The chow and kong gates work the same way.
  if (AnyPriorityAbove(ClaimPriorityOf(r.head.chairId, r.fromChair, CLAIM_PUNG))) return 0;
  return CMJRuleTable::ValidatePungClaim(r);
}

int CQuboRuleTable::ValidateChowClaim(const ClaimRequestRecord& r) {
  if (AnyPriorityAbove(ClaimPriorityOf(r.head.chairId, r.fromChair, CLAIM_CHOW))) return 0;
  return CMJRuleTable::ValidateChowClaim(r);
}

int CQuboRuleTable::ValidateExposedKong(const ClaimRequestRecord& r) {
  if (AnyPriorityAbove(ClaimPriorityOf(r.head.chairId, r.fromChair, CLAIM_KONG))) return 0;
  return CMJRuleTable::ValidateExposedKong(r);
}

int CQuboRuleTable::ValidateAddedKong(const ClaimRequestRecord& r) {
  if (AnyPriorityAbove(ClaimPriorityOf(r.head.chairId, r.fromChair, CLAIM_KONG))) return 0;
  return CMJRuleTable::ValidateAddedKong(r);
}

int CQuboRuleTable::ValidateWinClaim(WinRequestRecord& r) {
  if ((r.situation & SITUATION_ROB_KONG) && (r.kongForm & 0x1)) {
    // This branch does not reach the base validation, so it has to ask for itself whether the
    // table takes requests.
    if (!AcceptsRequests()) return 0;
    if (CanRobExposedKong(r.head.chairId, r.fromChair, r.tile)) return 1;
    if (CanWinOnDiscard(r.head.chairId, r.fromChair, r.tile)) {
      // If the kong cannot be robbed but the tile wins as a discard, the request itself is
      // rewritten, and the caller goes on with the changed situation.
      r.situation = SITUATION_DISCARD;
      return 1;
    }
    return 0;
  }
  return CMJRuleTable::ValidateWinClaim(r);
}

// ---- Executions and wild bookkeeping ----

int CQuboRuleTable::ExecutePung(const ClaimRequestRecord& r) {
  const int c = r.head.chairId, g = r.fromChair;
  if (ChairOk(c) && ChairIndex(g) && IsWildKind(r.tile)) {
    // Indexed by punger + 4 * discarder: chair 2 taking from chair 1 sets entry 6. Later wild
    // discards and an added kong look here to find who pays.
    m_wildPungFrom[c + 4 * g] = 1;
    m_wildMeldLevel[c] = 3;
    // Makes up for wild tiles discarded before the pung, with one bonus however many there were;
    // OnWildDiscarded adds the later ones.
    if (m_wildDiscards[c] >= 1) ++m_wildBonus[c + 4 * g];
  }
  return CMJRuleTable::ExecutePung(r);
}

int CQuboRuleTable::ExecuteExposedKong(const ClaimRequestRecord& r) {
  const int result = CMJRuleTable::ExecuteExposedKong(r);
  const int c = r.head.chairId, g = r.fromChair;
  if (ChairOk(c) && ChairIndex(g) && IsWildKind(r.tile)) {
    m_wildMeldLevel[c] = 4;
    ++m_wildKongBonus[c + 4 * g];
  }
  return result;
}

int CQuboRuleTable::ExecuteAddedKong(const ClaimRequestRecord& r) {
  const int result = CMJRuleTable::ExecuteAddedKong(r);
  const int c = r.head.chairId;
  if (ChairOk(c) && IsWildKind(r.tile)) {
    m_wildMeldLevel[c] = 4;
    // The kong grows out of a pung, so only the chair that gave the punged tile is charged. A
    // concealed kong charges every other chair instead.
    for (int j = 0; j < CHAIRS; ++j) {
      if (j != c && m_wildPungFrom[c + 4 * j]) {
        ++m_wildKongBonus[c + 4 * j];
        break;
      }
    }
  }
  return result;
}

int CQuboRuleTable::ExecuteConcealedKong(const ClaimRequestRecord& r) {
  const int result = CMJRuleTable::ExecuteConcealedKong(r);
  const int c = r.head.chairId;
  if (ChairOk(c) && IsWildKind(r.tile)) {
    m_wildMeldLevel[c] = 4;
    for (int j = 0; j < m_chairCount; ++j) {
      if (j != c) ++m_wildKongBonus[c + 4 * j];
    }
  }
  return result;
}

int CQuboRuleTable::ExecuteFlower(const FlowerRequestRecord& r) {
  const int run = m_replacementRun;
  const int result = CMJRuleTable::ExecuteFlower(r);
  // Puts back the run saved before the base call, so that drawing for a flower does not alter the
  // count of replacement draws.
  m_replacementRun = run;
  return result;
}

int CQuboRuleTable::OnWildDiscarded(int chair, int) {
  if (!ChairOk(chair)) return 0;
  ++m_wildDiscards[chair];
  // From the fourth wild discard on, every other chair owes a bonus. Before that only the chair
  // whose wild tile was punged owes one, and without such a pung nobody does: chair 0 having
  // punged from chair 3 raises entry 12.
  if (m_wildDiscards[chair] >= 4) {
    for (int j = 0; j < m_chairCount; ++j) {
      if (j != chair) ++m_wildBonus[chair + 4 * j];
    }
  } else {
    for (int j = 0; j < CHAIRS; ++j) {
      if (j != chair && m_wildPungFrom[chair + 4 * j]) {
        ++m_wildBonus[chair + 4 * j];
        break;
      }
    }
  }
  return 0;
}
