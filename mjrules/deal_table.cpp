/*
 * Runs a table's tiles on one list of wall entries: Shuffle fills it, and dealing marks entries as
 * held instead of removing them, so a tile keeps its position and its state and holder tell where
 * it is. Beside the list stands a count per chair and kind, which dealing, moving and discarding
 * keep in step. Turn searches read the counts, while ownership checks read the entries.
 * ChooseBanker drives a new deal in a fixed order, and bids recorded later may replace the banker
 * it chose. The state record writes all this at fixed word offsets, with -1 for hidden tiles.
 */
#include "mjrules/deal_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "mjrules/table_helpers.h"
#include "net/base/zfk_util.h"
#include "platform/base/clock.h"
#include "platform/base/profile.h"

// The destination is emptied before the source is read, so the two must be different lists.
int CopyWall(Wall& destination, const Wall& source) {
  destination.clear();
  destination.insert(destination.end(), source.begin(), source.end());
  return static_cast<int>(destination.size());
}

CTileDealTable::CTileDealTable(const TableConfig& config)
    : CGameTable(config),
      // Counts that size lists and loops are kept inside what the table's arrays hold.
      m_tileCount(std::clamp(config.tileCount, 0, 4096)),
      m_copiesPerKind(config.copiesPerKind),
      m_handCapacity(config.handCapacity),
      m_setAsideCount(std::clamp(config.setAsideCount, 0, MAX_SET_ASIDE)),
      m_kindCount(std::clamp(config.kindCount, 0, KIND_SLOTS)),
      m_kindBase(config.kindBase),
      m_secondKindCount(std::clamp(config.secondKindCount, 0, KIND_SLOTS)),
      m_snapshotTable(config.snapshotTable),
      m_turnTimeLimit(config.turnTimeLimitSecs),
      m_summaryValue1(config.summaryValue1),
      m_summaryValue2(config.summaryValue2),
      m_highestBid(config.highestBid),
      m_lowestBid(config.lowestBid),
      m_defaultBid(config.defaultBid) {
  // Reset reads m_defaultBid, so it must run after the initialisers. Naming the class makes plain
  // that no derived override runs here or in the destructor, where the derived part does not
  // exist.
  CTileDealTable::Reset(1);
}

CTileDealTable::~CTileDealTable() { CTileDealTable::Reset(1); }

void CTileDealTable::Reset(int full) {
  CGameTable::Reset(full);
  // A partial reset keeps the two chairs that PrepareRound sets; only a full one forgets them.
  if (full) m_firstDealChair = m_firstActor = -1;
  m_wall.clear();
  for (auto& c : m_kindCounts) c.fill(0);
  m_setAside.fill(0);
  m_bidCount = 0;
  for (auto& b : m_bids) b.fill(0);
  // The default is also the bar for bids: when a bidding round is evaluated, a bid must equal or
  // beat it to change the banker.
  m_bestBid = m_defaultBid;
  m_wallPosition = 0;
  m_wildPosition = m_wildTile = -1;
  m_pointsTotal = 0;
  m_derivedInts.fill(0);
  m_tailWords.fill(0);
  m_dealTick = 0;
  m_tailWord = 0;
}

// The order matters: DealTiles needs the shuffled wall, the start position and the first chair,
// the wild tile is looked up in that same wall, and GetFirstActor by default returns the banker
// chosen here.
void CTileDealTable::ChooseBanker() {
  Shuffle();
  m_banker = ChooseBankerChair();
  m_wallPosition = GetWallStart();
  m_firstDealChair = ChooseDealChair();
  DealTiles();
  m_wildPosition = GetWildPosition();
  m_wildTile = GetWildTileId();
  m_firstActor = GetFirstActor();
}

int CTileDealTable::PrepareRound(const std::int32_t* record, int size, int value) {
  // Both chairs are settled before the base prepares the round, so the default GetBankerFor gives
  // the banker as it stood on entry.
  m_firstDealChair = ChooseDealChairFor(record, size, value);
  m_firstActor = GetBankerFor(record, size, value);
  return CGameTable::PrepareRound(record, size, value);
}

int CTileDealTable::FillStateRecord(std::int32_t* record, int size, int viewer, int noTiles) {
  RecordWriter w(record, size);
  if (!w.Holds(SNAPSHOT_SIZE)) return 0;
  // The base fills the first 444 bytes, which are words 0-110; this is why the deal parameters
  // start at word 111. Each later block begins where the one before ends, for example 111 + 7 =
  // 118 and 118 + 16 = 134, so resizing one moves all that follow.
  if (!CGameTable::FillStateRecord(record, size, viewer, noTiles)) return 0;
  const std::int32_t params[7] = {m_tileCount, m_copiesPerKind, m_handCapacity,   m_setAsideCount,
                                  m_kindCount, m_kindBase,      m_secondKindCount};
  w.Words(111, params, 7);
  w.Words(118, m_snapshotTable.data(), 16);
  const std::int32_t values[8] = {m_turnTimeLimit, m_summaryValue2, m_summaryValue1,  m_highestBid,
                                  m_lowestBid,     m_defaultBid,    m_firstDealChair, m_firstActor};
  w.Words(134, values, 8);
  for (int i = 0; i < MAX_SET_ASIDE; ++i) w.Word(142 + i, viewer == m_banker ? m_setAside[i] : -1);
  for (int c = 0; c < MAX_CHAIRS; ++c) {
    // Every chair slot takes 64 words whether or not it is in use, which keeps the bid count at
    // word 686 = 174 + 64 * 8. Only the viewer's own block can receive ids.
    std::int32_t* block = record + 174 + 64 * c;
    if (c == viewer && !noTiles && IsValidChair(c)) {
      ListChairTiles(c, block, 64);
    } else {
      FillMinusOne(block, 64);
    }
  }
  w.Word(686, m_bidCount);
  for (int b = 0; b < MAX_BIDS; ++b) w.Words(687 + BID_WORDS * b, m_bids[b].data(), BID_WORDS);
  const std::int32_t tail[5] = {m_bestBid, m_wallPosition, m_wildPosition, m_wildTile, m_pointsTotal};
  w.Words(911, tail, 5);
  w.Words(916, m_derivedInts.data(), EXTRA_INTS);
  w.Words(1428, m_tailWords.data(), 8);
  w.Word(1436, m_tailWord);
  return 1;
}

int CTileDealTable::GetFirstGameFlag(const std::int32_t* record, int size, int) {
  if (RecordHoldsWord(record, size, 140) && record[140] != 0) m_firstGame += record[140];
  return m_firstGame;
}

// The banker stands alone in group 0 against all others in group 1; the result is the number of
// groups. It must run again whenever the banker changes.
int CTileDealTable::SetBankerTeams() {
  for (int c = 0; c < m_chairCount; ++c) m_groups[c] = c == m_banker ? 0 : 1;
  return 2;
}

// Reads the wall by position whatever the entry's state, so the wild tile may already be in a
// hand. An empty wall or a position outside it gives -1, which means no wild.
int CTileDealTable::GetWildTileId() {
  const int p = GetWildPosition();
  return p >= 0 && p < static_cast<int>(m_wall.size()) ? m_wall[p].id : -1;
}

int CTileDealTable::ChooseDealChair() { return RandomBelow(m_chairCount); }
int CTileDealTable::ChooseDealChairFor(const std::int32_t*, int, int) { return RandomBelow(m_chairCount); }

// The given chair itself is never returned: the walk ends on reaching it again, and -1 then means
// that no other chair holds tiles.
int CTileDealTable::NextChairWithTiles(int chair) {
  if (!IsValidChair(chair)) return -1;
  for (int c = ChairBefore(chair); c != chair; c = ChairBefore(c)) {
    if (ChairTileCount(c) != 0) return c;
  }
  return -1;
}

void CTileDealTable::Shuffle() {
  // The seed comes from the player at chair 0; an empty chair seeds 0.
  const CTableUser* first = PlayerAt(0);
  // The sum is formed in 64 bits so that ten times the user value cannot overflow before the
  // result is cut down to an int.
  const int seed =
      first ? static_cast<int>(static_cast<std::int64_t>(first->seedValue) + 10LL * first->userValue) : 0;
  std::vector<std::int32_t> order;
  RandomPermutation(order, m_tileCount, seed);
  m_wall.clear();
  BuildWall(order);
}

// Appends without clearing, so Shuffle empties the wall first. Suit and rank are stored in each
// entry here, through the virtual look-ups, and the searches by kind index later use these stored
// values.
void CTileDealTable::BuildWall(const std::vector<std::int32_t>& ids) {
  for (std::int32_t id : ids) {
    WallEntry e;
    e.id = id;
    e.suit = SuitOfTile(id);
    e.rank = RankOfTile(id);
    e.state = TILE_STATE_WALL;
    e.holder = -1;
    e.spare = -1;
    e.zero = 0;
    m_wall.push_back(e);
  }
}

std::string CTileDealTable::TestDealPath() {
  std::string dir;
  GetModuleDir(dir);
  return dir + TEST_DEAL_FILE;
}

int CTileDealTable::LoadOrSaveTestDeal(std::int32_t* list, int n) {
  if (!list || n < 0) return 0;
  const int count = std::min(m_tileCount, n);
  const std::string path = TestDealPath();
  if (GetPrivateProfileIntA(TEST_DEAL_SECTION, "Made", 0, path.c_str()) != 0) {
    char text[4097] = {};
    GetPrivateProfileStringA(TEST_DEAL_SECTION, "Total", "", text, sizeof(text), path.c_str());
    char* fields[514] = {};
    char* rest = nullptr;
    const int found = SplitFieldList(text, fields, 514, &rest);
    std::vector<std::int32_t> deal(list, list + count);
    // Places without a field keep the caller's id, and the check below covers the mixed result.
    // With the list 0, 1, 2, 3, the fields 1 and 0 give 1, 0, 2, 3, which passes; the single field
    // 1 gives 1, 1, 2, 3, which is refused.
    for (int i = 0; i < count && i < found; ++i)
      deal[i] = static_cast<std::int32_t>(std::strtol(fields[i], nullptr, 10));
    // A hand-made deal is used only when it holds every tile id exactly once.
    std::vector<char> seen(static_cast<std::size_t>(count), 0);
    for (std::int32_t id : deal) {
      if (id < 0 || id >= count || seen[id]) return 0;
      seen[id] = 1;
    }
    std::copy(deal.begin(), deal.end(), list);
    return 1;
  }
  std::string total;
  for (int i = 0; i < count; ++i) total += std::to_string(list[i]) + "|";
  return WritePrivateProfileStringA(TEST_DEAL_SECTION, "Total", total.c_str(), path.c_str()) ? 1 : 0;
}

// With Made non-zero the file's number replaces *value, a missing key giving 0; otherwise the
// current value is written to the file and stays as it is.
int CTileDealTable::TestValue(const char* key, int* value) {
  if (!key || !value) return 0;
  const std::string path = TestDealPath();
  if (GetPrivateProfileIntA(TEST_DEAL_SECTION, "Made", 0, path.c_str()) != 0) {
    *value = static_cast<int>(GetPrivateProfileIntA(TEST_DEAL_SECTION, key, 0, path.c_str()));
    return *value;
  }
  WritePrivateProfileStringA(TEST_DEAL_SECTION, key, std::to_string(*value).c_str(), path.c_str());
  return *value;
}

// The division drops the remainder: 54 tiles with 3 set aside give 17 rounds for 3 chairs, but 12
// for 4 chairs, and then 3 tiles stay in the wall.
int CTileDealTable::RoundsToDeal() { return (m_tileCount - m_setAsideCount) / m_chairCount; }

// Adds to the kind counts without clearing them, so they must be zero beforehand, as Reset leaves
// them. The dealing position is a local copy; m_wallPosition keeps the start.
int CTileDealTable::DealTiles() {
  const int size = static_cast<int>(m_wall.size());
  if (size == 0) return 0;
  int p = m_wallPosition;
  // Wraps positions round the wall in both directions: with 108 entries, 110 becomes 2 and -1
  // becomes 107. The added size is needed because % keeps the sign of a negative position.
  auto at = [&](int pos) -> WallEntry& {
    return m_wall[static_cast<std::size_t>(((pos % size) + size) % size)];
  };
  const int first = IsValidChair(m_firstDealChair) ? m_firstDealChair : 0;
  const int rounds = RoundsToDeal();
  for (int r = 0; r < rounds; ++r) {
    int chair = first;
    for (int i = 0; i < m_chairCount; ++i) {
      WallEntry& e = at(p++);
      e.state = TILE_STATE_HELD;
      e.holder = chair;
      const int kind = KindOfTile(e.id);
      if (KindSlot(kind)) ++m_kindCounts[chair][kind];
      chair = ChairBefore(chair);
    }
  }
  // Only the ids are noted. The entries stay in the wall state with no holder, so these tiles
  // belong to no hand and to no kind count.
  for (int i = 0; i < m_setAsideCount; ++i) m_setAside[i] = at(p++).id;
  return 1;
}

int CTileDealTable::IsFullSet() {
  std::array<int, KIND_SLOTS> counts{};
  for (const WallEntry& e : m_wall) {
    const int kind = KindOfTile(e.id);
    if (KindSlot(kind)) ++counts[kind];
  }
  for (int k = 0; k < m_kindCount; ++k) {
    // A kind is suit * base + rank, so multiples of the base are the rank 0 slots, and these are
    // not checked. With base 10, kinds 0, 10 and 20 are passed over; without a positive base only
    // kind 0 is.
    const bool multiple = m_kindBase > 0 ? k % m_kindBase == 0 : k == 0;
    if (!multiple && counts[k] != m_copiesPerKind) return 0;
  }
  return 1;
}

int CTileDealTable::FindWallPos(int tile) {
  for (std::size_t i = 0; i < m_wall.size(); ++i) {
    if (m_wall[i].id == tile) return static_cast<int>(i);
  }
  return -1;
}

int CTileDealTable::WallTileAt(int position) {
  return position >= 0 && position < static_cast<int>(m_wall.size()) ? m_wall[position].id : -1;
}

int CTileDealTable::ChairTileCount(int chair) {
  if (!IsValidChair(chair)) return 0;
  int n = 0;
  for (std::int32_t c : m_kindCounts[chair]) n += c;
  return n;
}

int CTileDealTable::IsHeldBy(int chair, int tile) {
  // Empty wall entries also carry the id -1, so it must not reach the search.
  if (tile == -1) return 0;
  const int p = FindWallPos(tile);
  return p >= 0 && m_wall[p].state == TILE_STATE_HELD && m_wall[p].holder == chair ? 1 : 0;
}

// Empty places are skipped, but a list without any tile fails. The test for repeats is needed
// because IsHeldBy would accept the same tile twice.
int CTileDealTable::HoldsAll(int chair, const std::int32_t* list, int n) {
  if (!list || CountValidIds(list, n) == 0 || !AllDistinct(list, n)) return 0;
  for (int i = 0; i < n; ++i) {
    if (list[i] != -1 && !IsHeldBy(chair, list[i])) return 0;
  }
  return 1;
}

int CTileDealTable::ListChairTiles(int chair, std::int32_t* out, int n) {
  if (!out || n <= 0) return 0;
  FillMinusOne(out, n);
  int count = 0;
  for (const WallEntry& e : m_wall) {
    if (count >= n) break;
    if (e.state == TILE_STATE_HELD && e.holder == chair) out[count++] = e.id;
  }
  return count;
}

int CTileDealTable::FirstHeldTile(int chair) {
  for (const WallEntry& e : m_wall) {
    if (e.state == TILE_STATE_HELD && e.holder == chair) return e.id;
  }
  return -1;
}

// DiscardTiles changes the state and leaves the holder, so a discarded tile still gives the chair
// that discarded it. Use IsHeldBy to ask about present ownership.
int CTileDealTable::HolderOf(int tile) {
  const int p = FindWallPos(tile);
  return p >= 0 ? m_wall[p].holder : -1;
}

// An unknown tile needs its own value, because -1 already means discarded.
int CTileDealTable::StateOf(int tile) {
  const int p = FindWallPos(tile);
  return p >= 0 ? m_wall[p].state : TILE_STATE_MISSING;
}

// Changes the entry alone. A caller that makes a tile held or no longer held must also adjust the
// kind counts, or ChairTileCount will disagree with the wall. The same goes for SetTileHolder.
int CTileDealTable::SetTileState(int tile, int state) {
  int old = 0;
  for (WallEntry& e : m_wall) {
    if (e.id == tile) old = std::exchange(e.state, state);
  }
  return old;
}

int CTileDealTable::SetTileHolder(int tile, int chair) {
  int old = 0;
  for (WallEntry& e : m_wall) {
    if (e.id == tile) old = std::exchange(e.holder, chair);
  }
  return old;
}

int CTileDealTable::MoveTile(int tile, int chair) {
  const int p = FindWallPos(tile);
  if (p < 0 || !IsValidChair(chair)) return 0;
  WallEntry& e = m_wall[p];
  if (e.state != TILE_STATE_HELD || e.holder == chair) return 0;
  // The count must leave the old holder before e.holder is overwritten, since the entry is the
  // only record of who that was.
  DecKindCount(e.holder, p);
  IncKindCount(chair, p);
  e.holder = chair;
  return 1;
}

int CTileDealTable::DiscardTiles(int chair, const std::int32_t* ids) {
  if (!ids || !IsValidChair(chair) || !AllDistinct(ids, 64)) return 0;
  int listed = 0;
  for (int i = 0; i < 64; ++i) {
    if (ids[i] == -1) continue;
    if (!IsHeldBy(chair, ids[i])) return 0;  // not in the wall, or not this chair's
    ++listed;
  }
  // A list with no tile discards nothing: it fails, so that no caller records a discard of -1.
  if (listed == 0) return 0;
  // Changes start only after the whole list has passed, so a refused list leaves wall and counts
  // untouched.
  for (int i = 0; i < 64; ++i) {
    if (ids[i] == -1) continue;
    const int p = FindWallPos(ids[i]);
    m_wall[p].state = TILE_STATE_DISCARDED;
    DecKindCount(chair, p);
  }
  m_dealTick = GetTickCount();
  return 1;
}

// Refuses to take a count below zero. The position test also catches the -1 that FindWallPos gives
// for an unknown tile, which TakeKindCount passes straight in.
int CTileDealTable::DecKindCount(int chair, int position) {
  if (!IsValidChair(chair) || position < 0 || position >= static_cast<int>(m_wall.size())) return 0;
  const int kind = KindOfTile(m_wall[position].id);
  if (!KindSlot(kind) || m_kindCounts[chair][kind] <= 0) return 0;
  --m_kindCounts[chair][kind];
  return 1;
}

int CTileDealTable::IncKindCount(int chair, int position) {
  if (!IsValidChair(chair) || position < 0 || position >= static_cast<int>(m_wall.size())) return 0;
  const int kind = KindOfTile(m_wall[position].id);
  if (!KindSlot(kind)) return 0;
  ++m_kindCounts[chair][kind];
  return 1;
}

// Compares suit and rank, not the id, so every copy of the wild tile matches.
int CTileDealTable::IsWildKindTile(int tile) {
  if (m_wildTile < 0) return 0;
  return SuitOfTile(tile) == SuitOfTile(m_wildTile) && RankOfTile(tile) == RankOfTile(m_wildTile) ? 1 : 0;
}

// Adds to the caller's table without clearing it, so several lists can be summed; the table needs
// KIND_SLOTS places.
int CTileDealTable::CountKinds(const std::int32_t* ids, int n, std::int32_t* counts) {
  int counted = 0;
  for (int i = 0; i < n; ++i) {
    if (ids[i] < 0) continue;
    const int kind = KindOfTile(ids[i]);
    if (!KindSlot(kind)) continue;
    ++counts[kind];
    ++counted;
  }
  return counted;
}

// Keeps only ids of flagged kinds, by rising kind and in list order within one. Ids of kinds 5, 3,
// 7, 5 with 3 and 5 flagged come out as 3, 5, 5. The output must not be the input list, since it
// is filled with -1 first.
int CTileDealTable::OrderByKind(const std::int32_t* kindFlags, const std::int32_t* ids, int n,
                                std::int32_t* out) {
  if (n <= 0) return 0;
  FillMinusOne(out, n);
  int count = 0;
  for (int k = 0; k < m_kindCount; ++k) {
    if (!kindFlags[k]) continue;
    for (int i = 0; i < n && count < n; ++i) {
      if (ids[i] >= 0 && KindOfTile(ids[i]) == k) out[count++] = ids[i];
    }
  }
  return count;
}

// Taken tiles are marked in a working copy, so no tile is picked twice and the real wall stays
// unchanged. A chair short of a kind yields what it has, so the caller must compare the result
// with the number wanted.
int CTileDealTable::PickTilesByKind(const std::int32_t* wanted, int chair, std::int32_t* out) {
  FillMinusOne(out, 64);
  Wall copy;
  CopyWall(copy, m_wall);
  int count = 0;
  for (int k = 0; k < m_kindCount; ++k) {
    for (int j = 0; j < wanted[k] && count < 64; ++j) {
      const int id = TakeHeldTileOfKind(copy, chair, k);
      if (id < 0) break;
      out[count++] = id;
    }
  }
  return count;
}

int CTileDealTable::TakeHeldTileOfKind(Wall& copy, int chair, int kindIndex) {
  for (WallEntry& e : copy) {
    if (e.id >= 0 && e.holder == chair && e.state == TILE_STATE_HELD &&
        e.suit * m_kindBase + e.rank == kindIndex) {
      e.state = TILE_STATE_TAKEN;
      return e.id;
    }
  }
  return -1;
}

int CTileDealTable::FirstWallTileOfKind(int kindIndex) {
  for (const WallEntry& e : m_wall) {
    if (e.id >= 0 && e.suit * m_kindBase + e.rank == kindIndex) return e.id;
  }
  return -1;
}

int CTileDealTable::CountNonZero(const std::int32_t* list) {
  int n = 0;
  for (int k = 0; k < m_kindCount; ++k) n += list[k] != 0 ? 1 : 0;
  return n;
}

int CTileDealTable::CountNonZero2(const std::int32_t* list) {
  int n = 0;
  for (int k = 0; k < m_secondKindCount; ++k) n += list[k] != 0 ? 1 : 0;
  return n;
}

std::int64_t CTileDealTable::SumKinds(const std::int32_t* list) { return SumInts(list, m_kindCount); }
std::int64_t CTileDealTable::SumKinds2(const std::int32_t* list) { return SumInts(list, m_secondKindCount); }

int CTileDealTable::FirstNonZero(const std::int32_t* list) {
  for (int k = 0; k < m_kindCount; ++k) {
    if (list[k] != 0) return k;
  }
  return -1;
}

int CTileDealTable::FirstNonZero2(const std::int32_t* list) {
  for (int k = 0; k < m_secondKindCount; ++k) {
    if (list[k] != 0) return k;
  }
  return -1;
}

// The turn moves before the first test, so the present chair is considered last. If nobody holds
// tiles, the full circle ends on it again.
int CTileDealTable::AdvanceToChairWithTiles() {
  for (int step = 0; step < m_chairCount; ++step) {
    SetCurrentChair(ChairBefore(m_currentChair));
    if (ChairTileCount(m_currentChair) != 0) break;
  }
  return m_currentChair;
}

// Reads 64 places whatever the other arguments say, so shorter lists must be padded with negative
// ids.
int CTileDealTable::SumTilePoints(int, const std::int32_t* ids, int) {
  int sum = 0;
  for (int i = 0; i < 64; ++i) {
    if (ids[i] >= 0) sum += TilePoints(ids[i]);
  }
  return sum;
}

int CTileDealTable::AddPoints(int a, const std::int32_t* ids, int c) {
  m_pointsTotal += SumTilePoints(a, ids, c);
  return 0;
}

// Points depend on rank alone. With the default rank of tile + 1, tile 3 gives 5 and tiles 8 and
// 11 give 10.
int CTileDealTable::TilePoints(int tile) {
  switch (RankOfTile(tile)) {
    case 4:
      return 5;
    case 9:
    case 12:
      return 10;
    default:
      return 0;
  }
}

int CTileDealTable::RecordBid(const std::int32_t* bid, int size, int* done) {
  if (done) *done = 0;
  if (!bid || size < 6 * 4 || m_bidCount >= MAX_BIDS) return 0;
  const int chair = bid[3], passed = bid[4], value = bid[5];
  if (!IsValidChair(chair)) return 0;
  m_bids[m_bidCount] = {chair, passed, value, 0, 0, 0, 0};
  ++m_bidCount;
  const bool lowWins = (m_rules & RULE_LOW_BIDS_WIN) != 0;
  // Equality counts as beating, so of equal bids the later one wins.
  auto beats = [&](int v, int best) { return lowWins ? v <= best : v >= best; };
  bool ended = false;
  // A bid that reaches the limit ends the bidding at once, even before the other chairs have
  // spoken.
  if (!passed && (lowWins ? value <= m_lowestBid : value >= m_highestBid)) {
    m_bestBid = value;
    m_banker = chair;
    ended = true;
  } else if ((m_rules & RULE_BIDS_END_AFTER_ROUND) && m_bidCount >= m_chairCount) {
    ended = true;
    // Replays the round in bidding order from the default. With high bids winning and a default of
    // 50, the bids 60, 80, 80 make the third bidder banker; if none reaches 50, the earlier banker
    // stays.
    for (int i = 0; i < m_chairCount; ++i) {
      if (m_bids[i][1] || !beats(m_bids[i][2], m_bestBid)) continue;
      m_banker = m_bids[i][0];
      m_bestBid = m_bids[i][2];
    }
    bool allPassed = true;
    for (int i = 0; i < m_chairCount; ++i) allPassed = allPassed && m_bids[i][1] != 0;
    if (allPassed) m_bestBid = m_defaultBid;
  }
  // The end is only reported through done, and the turn stays where it is; FinishBidding then
  // gives it to the banker and sets the teams.
  if (ended) {
    if (done) *done = 1;
  } else {
    SetCurrentChair(ChairBefore(m_currentChair));
  }
  return 1;
}

int CTileDealTable::FinishBidding() {
  ClearStateBits(0x2);
  SetCurrentChair(m_banker);
  SetBankerTeams();
  return 1;
}

// Allows two seconds beyond the limit: with a limit of 20, a turn is overdue once more than 22000
// ms have passed. Widening to 64 bits keeps the product from overflowing.
int CTileDealTable::IsTurnOverdue(int) {
  return static_cast<std::int64_t>(GetTickCount() - m_turnStartTick) >
                 (static_cast<std::int64_t>(m_turnTimeLimit) + 2) * 1000
             ? 1
             : 0;
}

// The size is in bytes and must be at least 256; exactly 64 words are copied even when it is
// larger. The two buffers must not overlap.
int CTileDealTable::CopyHand(int, const std::int32_t* source, int, int, std::int32_t* destination, int size) {
  if (!source || !destination || size < 64 * static_cast<int>(sizeof(std::int32_t))) return 0;
  std::memcpy(destination, source, 64 * sizeof(std::int32_t));
  return 1;
}

int CTileDealTable::KindCountOf(int chair, int kindIndex) const {
  return IsValidChair(chair) && KindSlot(kindIndex) ? m_kindCounts[chair][kindIndex] : 0;
}
