// CGameTable: users and seats, reset, the start, the state record, groups and the turn clock.
#include "mjrules/game_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

#include "mjrules/table_helpers.h"
#include "net/base/zfk_util.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"

namespace {

// Copies a NUL-terminated text of at most `limit` bytes into out (size bytes), cut at a character
// boundary.
void CopyBounded(const char* text, std::size_t limit, char* out, std::size_t size) {
  if (!out || size == 0) return;
  // Stops at limit, so a text that fills its whole field without a NUL, such as all 32 bytes of a
  // level name, is never read past its end.
  const std::size_t length = strnlen(text, limit);
  // One byte is kept back for the NUL: a 16-byte buffer takes at most 15 bytes of text, fewer if
  // the 15th would split a character.
  const std::size_t n = platform::Utf8PrefixLength(std::string_view(text, length), size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

int FindLevelName(const LevelNameMap& names, int level, char* out, std::size_t size) {
  const auto it = names.find(level);
  if (it == names.end()) return 0;
  CopyBounded(it->second.text, sizeof(it->second.text), out, size);
  return 1;
}

int FindLevelNameOrEmpty(const LevelNameMap& names, int level, char* out, std::size_t size) {
  // The lookup leaves out untouched on a miss, so it is emptied here; callers may therefore pass
  // an uninitialised buffer.
  if (FindLevelName(names, level, out, size)) return 1;
  if (out && size) out[0] = '\0';
  return 0;
}

// A null buffer is given size 0, which makes every Holds test fail and turns the writes into
// no-ops.
RecordWriter::RecordWriter(std::int32_t* words, int sizeBytes)
    : m_words(words), m_sizeBytes(words ? sizeBytes : 0) {}

void RecordWriter::Clear() {
  if (m_words && m_sizeBytes > 0) std::memset(m_words, 0, static_cast<std::size_t>(m_sizeBytes));
}

void RecordWriter::Word(int index, std::int32_t value) {
  // A word counts as inside only when its last byte fits: index 110 needs 444 bytes, so index 111
  // is dropped in a 444-byte record.
  if (index >= 0 && Holds((index + 1) * 4)) m_words[index] = value;
}

void RecordWriter::Words(int index, const std::int32_t* values, int count) {
  // Each word is checked by itself, so a run that crosses the end is stored up to the end, whereas
  // Text writes all of its field or nothing.
  for (int i = 0; i < count; ++i) Word(index + i, values[i]);
}

void RecordWriter::Text(int index, const char* text, int bytes) {
  if (index < 0 || bytes <= 0 || !Holds(index * 4 + bytes)) return;
  char* place = reinterpret_cast<char*>(m_words + index);
  // The whole field is zeroed first, so no bytes of an earlier, longer text stay behind the new
  // NUL.
  std::memset(place, 0, static_cast<std::size_t>(bytes));
  CopyBounded(text, static_cast<std::size_t>(bytes), place, static_cast<std::size_t>(bytes));
}

// The chair count is clamped to 1..MAX_CHAIRS because the per-chair loops index arrays of that
// size and ChairBefore and ChairAfter divide by it.
CGameTable::CGameTable(const TableConfig& config)
    : m_tableId(config.tableId),
      m_stakeSetting(config.stakeSetting),
      m_levelUnit(config.levelUnit),
      m_chairCount(std::clamp(config.chairCount, 1, MAX_CHAIRS)),
      m_rules(config.rules),
      m_reservedValue(config.reservedValue),
      m_actionLimit(config.actionLimit) {
  // During construction this call reaches the empty version of this class, not an override in a
  // derived table.
  OnConstruct();
  CGameTable::Reset(1);
}

CGameTable::~CGameTable() { CGameTable::Reset(1); }

BOOL CGameTable::AddUser(std::unique_ptr<CTableUser> user, int chair) {
  if (!user || !IsValidChair(chair) || m_users.count(user->userId)) return FALSE;
  // m_users owns the object; m_players and m_lookOn hold only plain pointers to it. The pointer is
  // taken now because user is empty after the move below, while the object itself stays where it
  // is.
  CTableUser* raw = user.get();
  if (raw->lookOn == 0) {
    if (m_players[chair]) return FALSE;
    m_players[chair] = raw;
  } else {
    m_lookOn[chair][raw->userId] = raw;
  }
  // Ownership passes last, after the seat test, so a refusal leaves the table as it was.
  m_users[raw->userId] = std::move(user);
  return TRUE;
}

void CGameTable::DeleteUser(int userId) {
  const auto it = m_users.find(userId);
  if (it == m_users.end()) return;
  CTableUser* raw = it->second.get();
  // Every plain pointer to the object goes before m_users.erase destroys it; otherwise a seat or
  // look-on map would point at freed memory.
  for (auto& p : m_players) {
    if (p == raw) p = nullptr;
  }
  for (auto& looking : m_lookOn) {
    const auto l = looking.find(userId);
    if (l != looking.end() && l->second == raw) looking.erase(l);
  }
  m_users.erase(it);
}

// Works at two depths. Every reset clears the state of one round: dice, state bits, turn clock,
// counters, mode and results. A full one also drops the users, chair flags, stakes, terms, groups,
// banker and game count. m_startTick is left alone by both.
void CGameTable::Reset(int full) {
  const DWORD now = GetTickCount();
  if (full) {
    // The seats and look-on maps are emptied before m_users.clear() destroys the objects they
    // point at.
    for (auto& p : m_players) p = nullptr;
    for (auto& looking : m_lookOn) looking.clear();
    m_users.clear();
    m_chairValues.fill(0);
    m_chairFlags.fill(0);
    m_chairFlags2.fill(0);
    m_all2 = m_all4 = m_all4000 = 0;
    m_gateWords.fill(0);
    m_baseStake = m_stake = 0;
    m_terms = StartTerms{};
    m_firstGame = m_gamesStarted = m_banker = 0;
    m_groups.fill(-1);
    m_roundValue = 0;
    m_chairTicks.fill(0);
  }
  std::memset(m_gameId, 0, sizeof(m_gameId));
  m_dice.fill(0);
  m_stateBits = 0;
  m_turnStartTick = m_turnChangeTick = 0;
  m_stateTick = now;
  // -1 means that no chair has the turn, so the next SetCurrentChair charges no time to anyone.
  m_currentChair = -1;
  for (auto& c : m_counters) c.fill(0);
  m_chairFlags3.fill(0);
  m_mode = 0;
  m_resultWords.fill(0);
  m_multipliers.fill(0);
  m_actionCounts.fill(0);
}

void CGameTable::RemoveUserFromChair(int userId, int chair) {
  DeleteUser(userId);
  // DeleteUser returns early for an id that is not in m_users, so an entry still standing under
  // that id is erased here.
  if (IsValidChair(chair)) m_lookOn[chair].erase(userId);
}

void CGameTable::RemoveUser(int userId, int deleteUser) {
  // Without deleteUser only look-on entries go: the object stays in m_users, and a sitting user
  // keeps the seat.
  if (deleteUser) DeleteUser(userId);
  for (auto& looking : m_lookOn) looking.erase(userId);
}

int CGameTable::IsPlayer(int userId) {
  const auto it = m_users.find(userId);
  return it != m_users.end() && it->second->lookOn == 0 ? 1 : 0;
}

int CGameTable::IsLooker(int userId) {
  const auto it = m_users.find(userId);
  return it != m_users.end() && it->second->lookOn != 0 ? 1 : 0;
}

// The base IsPlayer says 1 only for an id found in m_users, so the [] lookup does not insert an
// empty entry.
CTableUser* CGameTable::GetPlayer(int userId) { return IsPlayer(userId) ? m_users[userId].get() : nullptr; }
CTableUser* CGameTable::GetLooker(int userId) { return IsLooker(userId) ? m_users[userId].get() : nullptr; }

void CGameTable::RollDice() {
  RollDicePair(&m_dice[0], &m_dice[1], 0);
  RollDicePair(&m_dice[2], &m_dice[3], 1);
}

int CGameTable::StartGame(int* outChair, const StartTerms& terms) {
  // All seats are tested first because the deposit and score loops below dereference m_players[c]
  // without a null check.
  for (int c = 0; c < m_chairCount; ++c) {
    if (!m_players[c]) {
      if (outChair) *outChair = c;
      return START_CHAIR_EMPTY;
    }
  }
  // The checks below use the new start values through the virtual stake operations; on failure
  // everything they touched goes back, so a refused start commits nothing.
  const int oldGames = m_gamesStarted, oldAll2 = m_all2, oldAll4 = m_all4, oldAll4000 = m_all4000;
  const DWORD oldStartTick = m_startTick;
  const std::int64_t oldBaseStake = m_baseStake, oldStake = m_stake;
  const StartTerms oldTerms = m_terms;
  auto refuse = [&](int chair, int code) {
    m_gamesStarted = oldGames;
    m_startTick = oldStartTick;
    m_baseStake = oldBaseStake;
    m_stake = oldStake;
    m_all2 = oldAll2, m_all4 = oldAll4, m_all4000 = oldAll4000;
    m_terms = oldTerms;
    if (outChair) *outChair = chair;
    return code;
  };

  ++m_gamesStarted;
  m_startTick = GetTickCount();
  m_baseStake = ComputeBaseStake(terms.baseStakeValue);
  const std::int32_t* flags = reinterpret_cast<const std::int32_t*>(m_chairFlags.data());
  // These three answers are a snapshot of the chair flags at the start. m_all2 must be set before
  // ComputeStake, which reads it.
  m_all2 = AllHaveBit2(flags, m_chairCount);
  m_all4 = AllHaveBit4(flags, m_chairCount);
  m_all4000 = AllHaveBit4000(flags, m_chairCount);
  // Must precede ComputeStake, which takes the fee mode and the stake cap from m_terms rather than
  // from the argument.
  m_terms = terms;
  // When this test fails, no deposit is checked and m_stake keeps the value it had.
  if (m_all4 && !(m_rules & RULE_NO_DEPOSIT_CHECK)) {
    m_stake = ComputeStake(terms.stakeMultiplier);
    for (int c = 0; c < m_chairCount; ++c) {
      if (m_players[c]->deposit < terms.minDeposit) return refuse(c, START_DEPOSIT_LOW);
    }
  }
  // Both score bounds are inclusive, and the lowest-numbered failing chair is the one reported.
  // All minimum checks come before the first maximum check.
  for (int c = 0; c < m_chairCount; ++c) {
    if (m_players[c]->score < terms.minScore) return refuse(c, START_SCORE_LOW);
  }
  for (int c = 0; c < m_chairCount; ++c) {
    if (m_players[c]->score > terms.maxScore) return refuse(c, START_SCORE_HIGH);
  }

  // No check can refuse the start from here on, so the steps below need no undoing. The banker is
  // chosen before StartTurnAtBanker, which gives that chair the turn.
  RollDice();
  ChooseBanker();
  BeforeStart();
  SetPlaying();
  StartTurnAtBanker();
  ResetGroups();
  // Called for its effect, not its answer: it sets m_firstGame when the count raised above has
  // reached 1.
  IsFirstGame();
  FillRandomIdIfEmpty(m_gameId, sizeof(m_gameId));
  return START_OK;
}

int CGameTable::PrepareRound(const std::int32_t* record, int size, int value) {
  m_banker = ChooseBankerChairFor(record, size, value);
  OnPrepareRound(record, size, value);
  GetFirstGameFlag(record, size, value);
  m_roundValue = RecordWord1(record, size, value);
  // Not a full reset, so the users, the banker and the round value set above survive while the
  // last round's state is cleared.
  Reset(0);
  return 1;
}

int CGameTable::MarkChairDone(int chair) {
  // The bit lasts until the next Reset, full or not, since both clear m_chairFlags3.
  if (IsValidChair(chair)) m_chairFlags3[chair] |= 0x2;
  return chair;
}

int CGameTable::FillStateRecord(std::int32_t* record, int size, int, int) {
  RecordWriter w(record, size);
  if (!w.Holds(STATE_RECORD_SIZE)) return 0;
  // Words not written below, such as the one at byte 116, therefore read as 0.
  w.Clear();
  // Takes a byte offset and writes one word per element: the eight chair values at 20 fill bytes
  // 20 to 51, so the flags follow at 52.
  auto words = [&](int offset, const auto& array) {
    for (std::size_t i = 0; i < array.size(); ++i)
      w.Word(offset / 4 + static_cast<int>(i), static_cast<std::int32_t>(array[i]));
  };
  w.Word(0, m_stakeSetting);
  w.Word(1, m_levelUnit);
  w.Word(2, m_chairCount);
  w.Word(3, static_cast<std::int32_t>(m_rules));
  w.Word(4, m_actionLimit);
  words(20, m_chairValues);
  words(52, m_chairFlags);
  w.Word(84 / 4, m_all2);
  w.Word(88 / 4, m_all4);
  w.Word(92 / 4, m_all4000);
  const std::int32_t firstTerms[5] = {m_terms.stakeMultiplier, m_terms.minDeposit, m_terms.feePercent,
                                      m_terms.maxLoss, m_terms.lossFeePercent};
  w.Words(96 / 4, firstTerms, 5);
  w.Word(120 / 4, m_firstGame);
  w.Word(124 / 4, m_gamesStarted);
  w.Word(128 / 4, m_banker);
  words(132, m_groups);
  words(164, m_dice);
  w.Word(180 / 4, static_cast<std::int32_t>(m_stateBits));
  w.Word(184 / 4, m_currentChair);
  words(188, m_counters[1]);
  words(220, m_counters[3]);
  words(252, m_counters[4]);
  words(284, m_chairFlags3);
  w.Word(316 / 4, Clamp32(m_baseStake));
  w.Word(320 / 4, Clamp32(m_stake));
  w.Word(324 / 4, m_mode);
  words(328, m_resultWords);
  words(360, m_multipliers);
  words(392, m_actionCounts);
  // m_counters[1] holds only finished turns, so the time of the running turn is sent separately;
  // it stays 0 while no chair has the turn.
  if (IsValidChair(m_currentChair) && m_turnChangeTick != 0) {
    w.Word(424 / 4, static_cast<std::int32_t>(MsSince(m_turnChangeTick)));
  }
  w.Word(428 / 4, m_roundValue);
  w.Word(432 / 4, AnyChairFlag2Bit1Bool());
  return 1;
}

int CGameTable::FillViewState(std::int32_t* record, int size, int, int) {
  // The base has no view state, matching GetViewStateSize, but the buffer is still cleared so the
  // caller finds no old data in it.
  RecordWriter(record, size).Clear();
  return 0;
}

int CGameTable::FillSmallState(std::int32_t* record, int size, int, int) {
  RecordWriter(record, size).Clear();
  return 0;
}

int CGameTable::CountGroups() {
  std::set<int> groups;
  for (int c = 0; c < m_chairCount; ++c) {
    // -1 marks a chair without a group and is not counted: groups 0, 1, 0, 1 give 2, and 0, -1, 0,
    // -1 give 1.
    if (m_groups[c] != -1) groups.insert(m_groups[c]);
  }
  return static_cast<int>(groups.size());
}

int CGameTable::CountInGroup(int group) {
  // Without this test the chairs that have no group would be counted as one team.
  if (group == -1) return 0;
  int n = 0;
  for (int c = 0; c < m_chairCount; ++c) n += m_groups[c] == group ? 1 : 0;
  return n;
}

int CGameTable::CountOutsideGroup(int group) {
  int n = 0;
  for (int c = 0; c < m_chairCount; ++c) n += m_groups[c] != group && m_groups[c] != -1 ? 1 : 0;
  return n;
}

int CGameTable::NextChairInGroup(int chair, int group) {
  if (!IsValidChair(chair)) return -1;
  // Walks once round the table in turn order and stops on coming back to the start, so chair
  // itself is never the answer. With four chairs and chair 1 the order is 0, 3, 2.
  for (int c = ChairBefore(chair); c != chair; c = ChairBefore(c)) {
    if (m_groups[c] == group) return c;
  }
  return -1;
}

int CGameTable::NextChairOutsideGroup(int chair, int group) {
  if (!IsValidChair(chair)) return -1;
  for (int c = ChairBefore(chair); c != chair; c = ChairBefore(c)) {
    if (m_groups[c] != group && m_groups[c] != -1) return c;
  }
  return -1;
}

void CGameTable::ResetGroups() {
  // Each chair in play becomes its own group, so all others are opponents until SetGroup forms
  // teams.
  for (int c = 0; c < MAX_CHAIRS; ++c) m_groups[c] = c < m_chairCount ? c : -1;
}

int CGameTable::IsFirstGame() {
  if (m_gamesStarted == 1) m_firstGame = 1;
  return m_firstGame;
}

int CGameTable::SetCurrentChair(int chair) {
  // Naming the current chair again must not restart its clock, or the time already used would be
  // lost.
  if (chair == m_currentChair) return chair;
  // -1 is accepted and means that nobody has the turn; other invalid chairs change nothing.
  if (chair != -1 && !IsValidChair(chair)) return m_currentChair;
  const DWORD now = GetTickCount();
  if (IsValidChair(m_currentChair) && m_turnChangeTick != 0) {
    // Charges the elapsed time to the chair that gives up the turn: 3000 ms stored and a 5000 ms
    // turn make 8000. The sum is unsigned so that it wraps instead of overflowing a signed
    // integer.
    m_counters[1][m_currentChair] = static_cast<std::int32_t>(
        static_cast<DWORD>(m_counters[1][m_currentChair]) + (now - m_turnChangeTick));
  }
  m_currentChair = chair;
  m_stateTick = now;
  m_turnChangeTick = now;
  return chair;
}

void CGameTable::MarkTurnStart() { m_turnStartTick = GetTickCount(); }

// The chair is reduced first, so that no chair number (INT_MIN, INT_MAX included) overflows.
int CGameTable::ChairBefore(int chair) { return ((chair % m_chairCount) - 1 + m_chairCount) % m_chairCount; }
// Expects a chair in range; with four chairs, 3 wraps round to 0.
int CGameTable::ChairAfter(int chair) { return ((chair % m_chairCount) + 1) % m_chairCount; }

int CGameTable::StartTurnAtBanker() {
  SetCurrentChair(m_banker);
  return m_currentChair;
}

int CGameTable::ChooseBankerChair() { return RandomBelow(m_chairCount); }
int CGameTable::ChooseBankerChairFor(const std::int32_t*, int, int) { return RandomBelow(m_chairCount); }

DWORD CGameTable::SetStateBits(DWORD bits) {
  // With bits 0, as TouchState passes, only the tick is refreshed.
  m_stateBits |= bits;
  m_stateTick = GetTickCount();
  return m_stateBits;
}

void CGameTable::ClearStateBits(DWORD bits) {
  m_stateBits &= ~bits;
  m_stateTick = GetTickCount();
}

void CGameTable::SetState(DWORD value) {
  m_stateBits = value;
  m_stateTick = GetTickCount();
}

int CGameTable::IsBankerSide(int, int, int chair) {
  if (!IsValidChair(chair)) return 0;
  const int bankerGroup = Group(m_banker);
  // Bit 0x1 is tested first and selects the banker's own group; modes 4 and 8 select everyone
  // outside it. Other modes, such as 2, answer 0 for every chair.
  if (m_mode & 0x1) return m_groups[chair] == bankerGroup ? 1 : 0;
  if (m_mode & (0x4 | 0x8)) return m_groups[chair] != bankerGroup ? 1 : 0;
  return 0;
}

int CGameTable::CountChairAction(int chair) {
  // A refused action is not counted: with a limit of 2 the third call answers 0 and the count
  // stays 2. Reset starts the counts again.
  if (!IsValidChair(chair) || m_actionCounts[chair] >= m_actionLimit) return 0;
  ++m_actionCounts[chair];
  return 1;
}

void CGameTable::SetGroup(int chair, int group) {
  // The group number is stored unchecked; -1 takes the chair out of the group counts and searches.
  if (IsValidChair(chair)) m_groups[chair] = group;
}
void CGameTable::SetChairFlags(int chair, DWORD flags) {
  if (IsValidChair(chair)) m_chairFlags[chair] = flags;
}
void CGameTable::SetChairFlags2(int chair, DWORD flags) {
  if (IsValidChair(chair)) m_chairFlags2[chair] = flags;
}
void CGameTable::SetChairFlags3(int chair, DWORD flags) {
  if (IsValidChair(chair)) m_chairFlags3[chair] = flags;
}
void CGameTable::SetChairValue(int chair, int value) {
  if (IsValidChair(chair)) m_chairValues[chair] = value;
}
void CGameTable::SetMultiplier(int chair, int value) {
  if (IsValidChair(chair)) m_multipliers[chair] = value;
}
void CGameTable::SetChairTick(int chair, DWORD tick) {
  if (IsValidChair(chair)) m_chairTicks[chair] = tick;
}
void CGameTable::SetGateWord(int i, int value) {
  if (i >= 0 && i < 4) m_gateWords[i] = value;
}

// Unsigned, so the wrap of the 32-bit tick count after 49.7 days does no harm.
DWORD CGameTable::MsSince(DWORD since) { return GetTickCount() - since; }
