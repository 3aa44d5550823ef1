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

// A 64-bit result stored into a 32-bit record word saturates instead of wrapping.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Milliseconds from `since` to now on the 32-bit tick count; unsigned, so the wrap after 49.7 days
// does no harm.
DWORD MsSince(DWORD since) { return GetTickCount() - since; }

// Copies a NUL-terminated text of at most `limit` bytes into out (size bytes), cut at a character
// boundary.
void CopyBounded(const char* text, std::size_t limit, char* out, std::size_t size) {
  if (!out || size == 0) return;
  const std::size_t length = strnlen(text, limit);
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
  if (FindLevelName(names, level, out, size)) return 1;
  if (out && size) out[0] = '\0';
  return 0;
}

RecordWriter::RecordWriter(std::int32_t* words, int sizeBytes)
    : m_words(words), m_sizeBytes(words ? sizeBytes : 0) {}

void RecordWriter::Clear() {
  if (m_words && m_sizeBytes > 0) std::memset(m_words, 0, static_cast<std::size_t>(m_sizeBytes));
}

void RecordWriter::Word(int index, std::int32_t value) {
  if (index >= 0 && Holds((index + 1) * 4)) m_words[index] = value;
}

void RecordWriter::Words(int index, const std::int32_t* values, int count) {
  for (int i = 0; i < count; ++i) Word(index + i, values[i]);
}

void RecordWriter::Text(int index, const char* text, int bytes) {
  if (index < 0 || bytes <= 0 || !Holds(index * 4 + bytes)) return;
  char* place = reinterpret_cast<char*>(m_words + index);
  std::memset(place, 0, static_cast<std::size_t>(bytes));
  CopyBounded(text, static_cast<std::size_t>(bytes), place, static_cast<std::size_t>(bytes));
}

CGameTable::CGameTable(const TableConfig& config)
    : m_tableId(config.tableId),
      m_stakeSetting(config.stakeSetting),
      m_levelUnit(config.levelUnit),
      m_chairCount(std::clamp(config.chairCount, 1, MAX_CHAIRS)),
      m_rules(config.rules),
      m_reservedValue(config.reservedValue),
      m_actionLimit(config.actionLimit) {
  OnConstruct();
  CGameTable::Reset(1);
}

CGameTable::~CGameTable() { CGameTable::Reset(1); }

BOOL CGameTable::AddUser(std::unique_ptr<CTableUser> user, int chair) {
  if (!user || !IsValidChair(chair) || m_users.count(user->userId)) return FALSE;
  CTableUser* raw = user.get();
  if (raw->lookOn == 0) {
    if (m_players[chair]) return FALSE;
    m_players[chair] = raw;
  } else {
    m_lookOn[chair][raw->userId] = raw;
  }
  m_users[raw->userId] = std::move(user);
  return TRUE;
}

void CGameTable::DeleteUser(int userId) {
  const auto it = m_users.find(userId);
  if (it == m_users.end()) return;
  CTableUser* raw = it->second.get();
  for (auto& p : m_players) {
    if (p == raw) p = nullptr;
  }
  for (auto& looking : m_lookOn) {
    const auto l = looking.find(userId);
    if (l != looking.end() && l->second == raw) looking.erase(l);
  }
  m_users.erase(it);
}

void CGameTable::Reset(int full) {
  const DWORD now = GetTickCount();
  if (full) {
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
  if (IsValidChair(chair)) m_lookOn[chair].erase(userId);
}

void CGameTable::RemoveUser(int userId, int deleteUser) {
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

CTableUser* CGameTable::GetPlayer(int userId) { return IsPlayer(userId) ? m_users[userId].get() : nullptr; }
CTableUser* CGameTable::GetLooker(int userId) { return IsLooker(userId) ? m_users[userId].get() : nullptr; }

void CGameTable::RollDice() {
  RollDicePair(&m_dice[0], &m_dice[1], 0);
  RollDicePair(&m_dice[2], &m_dice[3], 1);
}

int CGameTable::StartGame(int* outChair, const StartTerms& terms) {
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
  m_all2 = AllHaveBit2(flags, m_chairCount);
  m_all4 = AllHaveBit4(flags, m_chairCount);
  m_all4000 = AllHaveBit4000(flags, m_chairCount);
  m_terms = terms;
  if (m_all4 && !(m_rules & RULE_NO_DEPOSIT_CHECK)) {
    m_stake = ComputeStake(terms.stakeMultiplier);
    for (int c = 0; c < m_chairCount; ++c) {
      if (m_players[c]->deposit < terms.minDeposit) return refuse(c, START_DEPOSIT_LOW);
    }
  }
  for (int c = 0; c < m_chairCount; ++c) {
    if (m_players[c]->score < terms.minScore) return refuse(c, START_SCORE_LOW);
  }
  for (int c = 0; c < m_chairCount; ++c) {
    if (m_players[c]->score > terms.maxScore) return refuse(c, START_SCORE_HIGH);
  }

  RollDice();
  ChooseBanker();
  BeforeStart();
  SetPlaying();
  StartTurnAtBanker();
  ResetGroups();
  IsFirstGame();
  FillRandomIdIfEmpty(m_gameId, sizeof(m_gameId));
  return START_OK;
}

int CGameTable::PrepareRound(const std::int32_t* record, int value) {
  m_banker = ChooseBankerChairFor(record, value);
  OnPrepareRound(record, value);
  GetFirstGameFlag(record, value);
  m_roundValue = RecordWord1(record, value);
  Reset(0);
  return 1;
}

int CGameTable::MarkChairDone(int chair) {
  if (IsValidChair(chair)) m_chairFlags3[chair] |= 0x2;
  return chair;
}

int CGameTable::FillStateRecord(std::int32_t* record, int size, int, int) {
  RecordWriter w(record, size);
  if (!w.Holds(STATE_RECORD_SIZE)) return 0;
  w.Clear();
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
  if (IsValidChair(m_currentChair) && m_turnChangeTick != 0) {
    w.Word(424 / 4, static_cast<std::int32_t>(MsSince(m_turnChangeTick)));
  }
  w.Word(428 / 4, m_roundValue);
  w.Word(432 / 4, AnyChairFlag2Bit1Bool());
  return 1;
}

int CGameTable::FillViewState(std::int32_t* record, int size, int, int) {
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
    if (m_groups[c] != -1) groups.insert(m_groups[c]);
  }
  return static_cast<int>(groups.size());
}

int CGameTable::CountInGroup(int group) {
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
  for (int c = 0; c < MAX_CHAIRS; ++c) m_groups[c] = c < m_chairCount ? c : -1;
}

int CGameTable::IsFirstGame() {
  if (m_gamesStarted == 1) m_firstGame = 1;
  return m_firstGame;
}

int CGameTable::SetCurrentChair(int chair) {
  if (chair == m_currentChair) return chair;
  if (chair != -1 && !IsValidChair(chair)) return m_currentChair;
  const DWORD now = GetTickCount();
  if (IsValidChair(m_currentChair) && m_turnChangeTick != 0) {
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
int CGameTable::ChairAfter(int chair) { return ((chair % m_chairCount) + 1) % m_chairCount; }

int CGameTable::StartTurnAtBanker() {
  SetCurrentChair(m_banker);
  return m_currentChair;
}

int CGameTable::ChooseBankerChair() { return RandomBelow(m_chairCount); }
int CGameTable::ChooseBankerChairFor(const std::int32_t*, int) { return RandomBelow(m_chairCount); }

DWORD CGameTable::SetStateBits(DWORD bits) {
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
  if (m_mode & 0x1) return m_groups[chair] == bankerGroup ? 1 : 0;
  if (m_mode & (0x4 | 0x8)) return m_groups[chair] != bankerGroup ? 1 : 0;
  return 0;
}

int CGameTable::CountChairAction(int chair) {
  if (!IsValidChair(chair) || m_actionCounts[chair] >= m_actionLimit) return 0;
  ++m_actionCounts[chair];
  return 1;
}

void CGameTable::SetGroup(int chair, int group) {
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

// ---- Stakes, fees and round results ----

std::array<std::int32_t, MAX_CHAIRS> CGameTable::PlayerDeposits() const {
  std::array<std::int32_t, MAX_CHAIRS> d{};
  for (int c = 0; c < m_chairCount; ++c) d[c] = m_players[c] ? m_players[c]->deposit : 0;
  return d;
}

std::array<std::int32_t, MAX_CHAIRS> CGameTable::PlayerScores() const {
  std::array<std::int32_t, MAX_CHAIRS> s{};
  for (int c = 0; c < m_chairCount; ++c) s[c] = m_players[c] ? m_players[c]->score : 0;
  return s;
}

std::int64_t CGameTable::ComputeBaseStake(int value) {
  if (value > 0) return value;
  const auto scores = PlayerScores();
  return LevelValueOfMinimum(scores.data(), value);
}

std::int64_t CGameTable::ComputeStake(int multiplier) {
  const auto deposits = PlayerDeposits();
  std::int64_t stake = StakeFactor(deposits.data(), m_all2 ? 0 : m_stakeSetting) * multiplier;
  const int feeMode = m_terms.feeMode, cap = m_terms.stakeCap;
  if ((feeMode == 0 || feeMode == 1) && cap != 0 && stake > cap) stake = cap;
  return stake;
}

int CGameTable::LevelOf(std::int64_t value, std::int64_t unit) { return ::LevelOf(value, unit); }

int CGameTable::ComputeLevels(const std::int32_t* scores, const std::int32_t* changes, std::int32_t* levels) {
  for (int c = 0; c < m_chairCount; ++c) {
    levels[c] = LevelOf(static_cast<std::int64_t>(scores[c]) + changes[c], m_levelUnit);
  }
  return 1;
}

int CGameTable::LevelValueOfMinimum(const std::int32_t* list, int value) {
  return ::LevelValueOfMinimum(list, value, m_chairCount, m_levelUnit);
}

std::int64_t CGameTable::StakeFactor(const std::int32_t* list, int multiplier) {
  return ::StakeFactor(list, multiplier, m_chairCount);
}

int CGameTable::FillLevelNames(std::int32_t* record, int size, int, const LevelNameMap& names) {
  if (const int any = AnyChairFlag2Bit1()) return any;
  RecordWriter w(record, size);
  if (!w.Holds(RESULT_RECORD_SIZE)) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    char name[16];
    FindLevelNameOrEmpty(names, record[96 + c], name, sizeof(name));
    w.Text(104 + 4 * c, name, 16);
  }
  return 0;
}

int CGameTable::StoreStake(std::int32_t* record, int size, int, int) {
  RecordWriter w(record, size);
  if (!w.Holds(RESULT_RECORD_SIZE)) return 0;
  w.Word(136, Clamp32(ComputeStake(m_terms.stakeMultiplier)));
  return 1;
}

std::int64_t CGameTable::SumOverChairs(const std::int32_t* list) { return SumInts(list, m_chairCount); }

std::int64_t CGameTable::LimitLossesByDeposit(const std::int32_t* deposits, std::int32_t* amounts) {
  const int n = m_chairCount;
  double copied[MAX_CHAIRS] = {};
  double winners = 0;
  std::int32_t smallest = deposits[0];
  for (int c = 0; c < n; ++c) {
    copied[c] = amounts[c];
    if (amounts[c] > 0) winners += amounts[c];
    smallest = std::min(smallest, deposits[c]);
  }
  for (int c = 0; c < n; ++c) {
    // A chair never loses more than the cap; a negative deposit caps at 0, not at a gain.
    const std::int64_t cap =
        std::max<std::int64_t>(0, (m_rules & RULE_CAP_BY_OWN_DEPOSIT) ? deposits[c] : smallest);
    if (amounts[c] >= 0 || amounts[c] + cap >= 0) continue;
    const std::int64_t shortfall = -(amounts[c] + cap);
    amounts[c] = Clamp32(-cap);
    if (winners <= 0) continue;  // nobody to take the shortfall from
    for (int j = 0; j < n; ++j) {
      if (copied[j] <= 0) continue;
      const std::int64_t take =
          static_cast<std::int64_t>(std::ceil(static_cast<double>(shortfall) / winners * copied[j]));
      amounts[j] = Clamp32(std::max<std::int64_t>(0, static_cast<std::int64_t>(amounts[j]) - take));
    }
  }
  return SumOverChairs(amounts);
}

std::int64_t CGameTable::ComputeFees(std::int32_t* amounts, std::int32_t* fees) {
  const int feeMode = m_terms.feeMode;
  std::int64_t total = 0;
  auto pay = [&](int c, std::int64_t fee) {
    amounts[c] = Clamp32(static_cast<std::int64_t>(amounts[c]) - fee);
    fees[c] = Clamp32(static_cast<std::int64_t>(fees[c]) + fee);
    total += fee;
  };
  if (feeMode == 1) {
    const std::int64_t fixed = m_terms.fixedFee;
    const auto deposits = PlayerDeposits();
    std::int64_t deficit = 0;
    for (int c = 0; c < m_chairCount; ++c) {
      const std::int64_t v = static_cast<std::int64_t>(deposits[c]) + amounts[c];
      const std::int64_t fee = std::max<std::int64_t>(0, std::min(v, fixed));
      pay(c, fee);
      if (fee < fixed) deficit += fixed - fee;  // what this chair could not pay
    }
    for (int c = 0; c < m_chairCount && deficit >= 1; ++c) {
      if (amounts[c] <= 0) continue;
      const std::int64_t fee = std::min<std::int64_t>(amounts[c], deficit);
      pay(c, fee);
      deficit -= fee;
    }
  } else if (feeMode == 6) {
    const std::int64_t percent = m_terms.feePercent;
    for (int c = 0; c < m_chairCount; ++c) {
      const std::int64_t amount = amounts[c];
      if (amount <= 100) continue;
      const std::int64_t unit = amount / 100;
      std::int64_t fee = percent * unit;
      if (amount > 100000) {
        fee *= 5;
      } else if (amount > 10000) {
        fee *= static_cast<std::int64_t>(std::ceil(static_cast<double>(amount) * 0.00005));
      }
      fee = std::min(fee, static_cast<std::int64_t>(MaxFeePercent()) * unit);
      pay(c, fee);
    }
  }
  return total;
}

int CGameTable::CheckBalance(std::int32_t* amounts, std::int32_t* fees, std::int64_t feeTotal) {
  if (SumOverChairs(amounts) + feeTotal < 1) return 1;
  for (int c = 0; c < m_chairCount; ++c) amounts[c] = fees[c] = 0;
  return 0;
}

int CGameTable::ApplyResult(const std::int32_t* record, int size, int) {
  if (!record || size < RESULT_RECORD_SIZE) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    CTableUser* p = m_players[c];
    if (!p) continue;
    p->score = Clamp32(static_cast<std::int64_t>(record[40 + c]) + record[72 + c]);
    p->level = record[96 + c];
    if (m_all4 && m_stake != 0) {
      p->deposit =
          Clamp32(std::max<std::int64_t>(0, static_cast<std::int64_t>(record[48 + c]) + record[80 + c]));
    }
  }
  return 1;
}

int CGameTable::ApplyAbort(std::int32_t* record, int size, int) {
  RecordWriter w(record, size);
  if (!w.Holds(RESULT_RECORD_SIZE)) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    w.Word(72 + c, 0);
    w.Word(80 + c, 0);
    w.Word(96 + c, m_players[c] ? m_players[c]->level : 0);
  }
  return 1;
}

int CGameTable::FillPlayerResults(const std::int32_t* record, int size, int value, std::int32_t* entries,
                                  int entriesSize) {
  RecordWriter w(entries, entriesSize);
  if (!record || size < RESULT_RECORD_SIZE || !w.Holds(PLAYER_RESULT_WORDS * 4 * m_chairCount)) return 0;
  int seconds = 0, minutes = 0;
  ElapsedSinceStart(&seconds, &minutes);
  for (int c = 0; c < m_chairCount; ++c) {
    const int e = PLAYER_RESULT_WORDS * c;
    const std::int32_t change = record[72 + c];
    w.Word(e + 0, m_players[c] ? m_players[c]->userId : 0);
    w.Word(e + 1, m_tableId);
    w.Word(e + 2, m_stakeSetting);
    w.Word(e + 3, c);
    w.Word(e + 4, value);
    w.Word(e + 5, record[38]);
    w.Word(e + 6, record[39]);
    w.Word(e + 7, record[40 + c]);
    w.Word(e + 8, record[48 + c]);
    w.Word(e + 9, minutes);
    w.Word(e + 10, seconds);
    w.Word(e + 11, 1);
    w.Word(e + 12, 0);
    w.Word(e + 13, change > 0 ? 1 : 0);
    w.Word(e + 14, change < 0 ? 1 : 0);
    w.Word(e + 15, change == 0 ? 1 : 0);
    w.Word(e + 16, change);
    w.Word(e + 17, record[80 + c]);
    w.Word(e + 18, record[96 + c]);
    w.Words(e + 19, record + 104 + 4 * c, 4);
    w.Word(e + 23, record[88 + c]);
  }
  return 1;
}

int CGameTable::ElapsedSinceStart(int* seconds, int* minutes) {
  const int limit = m_terms.timeLimitSecs < 1 ? 60000 : m_terms.timeLimitSecs;
  return ElapsedSeconds(m_startTick, seconds, minutes, limit);
}

int CGameTable::AddResultArrays(const std::int32_t* a, const std::int32_t* b, std::int32_t* c,
                                std::int32_t* d) {
  for (int i = 0; i < m_chairCount; ++i) {
    c[i] = Clamp32(static_cast<std::int64_t>(c[i]) + a[i]);
    if (m_all4 && m_stake != 0) d[i] = Clamp32(static_cast<std::int64_t>(d[i]) + b[i]);
  }
  return 0;
}

int CGameTable::IsChairRecent(int chair, int seconds) {
  if (!IsValidChair(chair)) return 0;
  if ((m_stateBits & TABLE_PLAYING) || m_gamesStarted > 0 || m_gateWords[2] == 0 || m_chairTicks[chair] == 0)
    return 0;
  return static_cast<std::int64_t>(MsSince(m_chairTicks[chair])) < static_cast<std::int64_t>(seconds) * 1000
             ? 1
             : 0;
}

int CGameTable::CurrentChairOrTimedOut(int chair, int seconds) {
  if (chair == m_currentChair) return chair;
  if (static_cast<std::int64_t>(MsSince(m_turnStartTick)) <= static_cast<std::int64_t>(seconds) * 1000)
    return chair;
  return m_currentChair;
}

int CGameTable::IsOpponent(int chairA, int chairB, int value) {
  if (chairA == chairB) return Negate(value);
  return Group(chairA) != Group(chairB) ? 1 : 0;
}

std::int64_t CGameTable::ChairLoss(int chair, int units, std::int64_t* fee) {
  std::int64_t v = m_stake * units;
  const CTableUser* p = PlayerAt(chair);
  const std::int64_t deposit = p ? p->deposit : 0;
  if (deposit < -v) v = -deposit;  // a chair cannot lose more than its deposit
  const std::int64_t maxLoss = m_terms.maxLoss;
  if (maxLoss != 0 && -v > maxLoss) v = -maxLoss;
  if (fee) *fee = -(m_terms.lossFeePercent * v) / 100;
  return v;
}

std::int64_t CGameTable::SplitAmount(int chairA, int chairB, std::int64_t amount) {
  if (chairA == chairB) return 0;
  const int group = Group(chairB);
  const int n = CountOutsideGroup(group);
  if (n == 0) return 0;  // no chair outside the group shares the amount
  const std::int64_t share = amount / n, rest = amount % n;
  if (rest != 0 && chairA == NextChairOutsideGroup(chairB, group)) return share + rest;
  return share;
}

int CGameTable::FillPlayerList(std::int32_t* list, int size, const LevelNameMap& names) {
  for (int c = 0; c < m_chairCount; ++c) {
    if (!(m_chairFlags3[c] & 0x1)) return 0;
  }
  RecordWriter w(list, size);
  if (!w.Holds((PLAYER_LIST_HEADER_WORDS + PLAYER_LIST_ENTRY_WORDS * m_chairCount) * 4)) return 0;
  w.Word(0, m_chairCount);
  for (int c = 0; c < m_chairCount; ++c) {
    const int e = PLAYER_LIST_HEADER_WORDS + PLAYER_LIST_ENTRY_WORDS * c;
    const CTableUser* p = m_players[c];
    w.Word(e + 0, p ? p->userId : 0);
    w.Word(e + 1, c);
    w.Word(e + 2, p ? p->score : 0);
    w.Word(e + 3, p ? p->deposit : 0);
    w.Word(e + 4, p ? p->level : 0);
    char name[32];
    FindLevelNameOrEmpty(names, p ? p->level : 0, name, sizeof(name));
    w.Text(e + 5, name, 32);
  }
  return 1;
}

int CGameTable::AnyChairFlag(DWORD flag) {
  for (int c = 0; c < m_chairCount; ++c) {
    if (m_chairFlags[c] & flag) return 1;
  }
  return 0;
}

int CGameTable::HasFlag100000() { return (m_rules & RULE_ANY_FLAG_100000) ? 1 : AnyChairFlag(0x100000); }

int CGameTable::NotAllHaveFlag4() {
  for (int c = 0; c < m_chairCount; ++c) {
    if (!(m_chairFlags[c] & 0x4)) return 1;
  }
  return 0;
}

int CGameTable::ReachedScoreTarget(const std::int32_t* record, int size, int) {
  if (!record || size < RESULT_RECORD_SIZE) return 0;
  if (!(m_rules & RULE_SCORE_TARGET) || m_terms.scoreTarget == 0) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (record[80 + c] >= m_terms.scoreTarget) return 1;
  }
  return 0;
}

int CGameTable::AnyChairFlag2Bit1() {
  for (int c = 0; c < m_chairCount; ++c) {
    if (m_chairFlags2[c] & 0x1) return 1;
  }
  return 0;
}

int CGameTable::BuildRoundResult(std::int32_t* record, int size, int a, int b) {
  RecordWriter w(record, size);
  if (!w.Holds(GetResultRecordSize()) || !w.Holds(RESULT_RECORD_SIZE)) return 0;
  w.Word(0, m_mode);
  w.Word(2, m_chairCount);
  w.Word(3, m_gamesStarted);
  w.Word(4, m_banker);
  w.Words(5, m_groups.data(), MAX_CHAIRS);
  w.Words(22, m_resultWords.data(), MAX_CHAIRS);
  w.Words(30, m_multipliers.data(), MAX_CHAIRS);
  w.Word(38, Clamp32(m_baseStake));
  w.Word(39, Clamp32(m_stake));
  for (int c = 0; c < m_chairCount; ++c) {
    const CTableUser* p = m_players[c];
    w.Word(40 + c, p ? p->score : 0);
    w.Word(48 + c, p ? p->deposit : 0);
    w.Word(56 + c, Clamp32(m_baseStake * m_multipliers[c]));
    w.Word(64 + c, Clamp32(m_stake * m_multipliers[c]));
  }
  AddResultArrays(record + 56, record + 64, record + 72, record + 80);
  SettleScores(record, a, b, record + 14);
  // The banker-side test reads its chair from the second of the round's values.
  w.Word(13, IsBankerSide(0, a, b));
  ConvertScores(record, a, record + 72, record + 80);
  if (m_all4 && m_stake != 0) {
    LimitLossesByDeposit(record + 48, record + 80);
    const std::int64_t fees = ComputeFees(record + 80, record + 88);
    CheckBalance(record + 80, record + 88, fees);
  }
  ComputeLevels(record + 40, record + 72, record + 96);
  w.Word(1, record[1] | ResultFlagsA(record, a) | ResultFlagsB(record, a));
  return 1;
}

int CGameTable::FinishRound(std::int32_t* record, int size, int a, int b, int aborted,
                            const LevelNameMap& names) {
  if (!BuildRoundResult(record, size, a, b)) return 0;
  if (aborted) {
    ApplyAbort(record, size, a);
  } else {
    ApplyResult(record, size, a);
  }
  FillLevelNames(record, size, a, names);
  StoreStake(record, size, a, b);
  return 1;
}

int CGameTable::BuildGameRecord(const std::int32_t* record, int size, int value, int, int callerValue,
                                std::int32_t* header, int headerSize, std::int32_t* entries,
                                int entriesSize) {
  RecordWriter h(header, headerSize);
  RecordWriter e(entries, entriesSize);
  if (!record || size < RESULT_RECORD_SIZE || !h.Holds(GAME_RECORD_HEADER_WORDS * 4) ||
      !e.Holds(PLAYER_RESULT_WORDS * 4 * m_chairCount))
    return 0;
  h.Word(0, m_chairCount);
  h.Word(1, m_tableId);
  h.Word(2, callerValue);
  h.Word(4, (NotAllHaveFlag4() ? 0x1 : 0) | (ReachedScoreTarget(record, size, value) ? 0x2 : 0));
  for (int c = 0; c < m_chairCount; ++c) {
    e.Word(PLAYER_RESULT_WORDS * c + 1, m_tableId);
    e.Word(PLAYER_RESULT_WORDS * c + 4, callerValue);
  }
  return FillPlayerResults(record, size, callerValue, entries, entriesSize);
}

int CGameTable::AddPlayedMinutes(const std::int32_t* entries, int entriesSize) {
  if (!entries || entriesSize < PLAYER_RESULT_WORDS * 4 * m_chairCount) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    if (m_players[c]) {
      m_players[c]->minutesPlayed = Clamp32(static_cast<std::int64_t>(m_players[c]->minutesPlayed) +
                                            entries[PLAYER_RESULT_WORDS * c + 9]);
    }
  }
  return 1;
}

int CGameTable::GetUserValue(int userId) {
  const auto it = m_users.find(userId);
  if (it == m_users.end() || it->second->userId != userId) return 0;
  return it->second->userValue;
}

int CGameTable::StartedWithin(int seconds) {
  if (seconds == 0) return 0;
  return static_cast<std::int64_t>(MsSince(m_startTick)) < static_cast<std::int64_t>(seconds) * 1000 ? 1 : 0;
}
