// CGameTable: stakes, levels, fees, round results and the game records.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "mjrules/game_table.h"
#include "mjrules/table_helpers.h"
#include "net/base/zfk_util.h"
#include "platform/base/clock.h"

std::array<std::int32_t, MAX_CHAIRS> CGameTable::PlayerDeposits() const {
  std::array<std::int32_t, MAX_CHAIRS> d{};
  // Empty chairs, and the entries past m_chairCount, read as 0, so the result can be passed on
  // without null checks.
  for (int c = 0; c < m_chairCount; ++c) d[c] = m_players[c] ? m_players[c]->deposit : 0;
  return d;
}

std::array<std::int32_t, MAX_CHAIRS> CGameTable::PlayerScores() const {
  std::array<std::int32_t, MAX_CHAIRS> s{};
  for (int c = 0; c < m_chairCount; ++c) s[c] = m_players[c] ? m_players[c]->score : 0;
  return s;
}

std::int64_t CGameTable::ComputeBaseStake(int value) {
  // A positive value is the base stake itself; otherwise it is derived from the scores of the
  // seated players.
  if (value > 0) return value;
  const auto scores = PlayerScores();
  return LevelValueOfMinimum(scores.data(), value);
}

// Depends on m_all2 and m_terms, so StartGame sets both before calling it. The product is 64-bit:
// a factor of 10 and a multiplier of 50 give 500, which a cap of 300 in fee mode 0 or 1 lowers to
// 300.
std::int64_t CGameTable::ComputeStake(int multiplier) {
  const auto deposits = PlayerDeposits();
  std::int64_t stake = StakeFactor(deposits.data(), m_all2 ? 0 : m_stakeSetting) * multiplier;
  const int feeMode = m_terms.feeMode, cap = m_terms.stakeCap;
  if ((feeMode == 0 || feeMode == 1) && cap != 0 && stake > cap) stake = cap;
  return stake;
}

// The :: picks the free helper; without it the method would call itself.
int CGameTable::LevelOf(std::int64_t value, std::int64_t unit) { return ::LevelOf(value, unit); }

int CGameTable::ComputeLevels(const std::int32_t* scores, const std::int32_t* changes, std::int32_t* levels) {
  for (int c = 0; c < m_chairCount; ++c) {
    // Score and change are added in 64 bits, so two large values cannot overflow before the level
    // is worked out.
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
  // One flagged chair keeps all names out of the record, and the non-zero answer tells the caller
  // so. A 0 is returned both after filling and for a short record.
  if (const int any = AnyChairFlag2Bit1()) return any;
  RecordWriter w(record, size);
  // Must come before the loop, which reads the levels straight from the record at words 96 on.
  if (!w.Holds(RESULT_RECORD_SIZE)) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    char name[16];
    FindLevelNameOrEmpty(names, record[96 + c], name, sizeof(name));
    // Each name takes four words, so chair 1 starts at word 108 and eight chairs end just before
    // word 136, where StoreStake writes.
    w.Text(104 + 4 * c, name, 16);
  }
  return 0;
}

int CGameTable::StoreStake(std::int32_t* record, int size, int, int) {
  RecordWriter w(record, size);
  if (!w.Holds(RESULT_RECORD_SIZE)) return 0;
  // Worked out afresh from the deposits as they stand now; m_stake itself is not changed.
  w.Word(136, Clamp32(ComputeStake(m_terms.stakeMultiplier)));
  return 1;
}

std::int64_t CGameTable::SumOverChairs(const std::int32_t* list) { return SumInts(list, m_chairCount); }

// Cuts each loss to a cap and takes the shortfall from the winners in proportion to their
// winnings. Example: amounts -500, +300, +200 and a cap of 250 leave a shortfall of 250, half of
// the 500 won, so the winners give up 150 and 100 and the result is -250, +150, +100.
std::int64_t CGameTable::LimitLossesByDeposit(const std::int32_t* deposits, std::int32_t* amounts) {
  const int n = m_chairCount;
  double copied[MAX_CHAIRS] = {};
  double winners = 0;
  std::int32_t smallest = deposits[0];
  for (int c = 0; c < n; ++c) {
    // Shares are measured against the original winnings; using amounts, which shrink as losers are
    // handled, would distort the split for a second capped loser.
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
      // Rounded up, so that fractions lost in the division do not leave the winners with more than
      // the losers pay.
      const std::int64_t take =
          static_cast<std::int64_t>(std::ceil(static_cast<double>(shortfall) / winners * copied[j]));
      // A winner can be brought down to 0 but never turned into a loser.
      amounts[j] = Clamp32(std::max<std::int64_t>(0, static_cast<std::int64_t>(amounts[j]) - take));
    }
  }
  return SumOverChairs(amounts);
}

std::int64_t CGameTable::ComputeFees(std::int32_t* amounts, std::int32_t* fees) {
  const int feeMode = m_terms.feeMode;
  std::int64_t total = 0;
  // Moves a fee from a chair's amount to its fee entry and keeps the total that CheckBalance needs
  // later. Fee modes other than 1 and 6 never call it and return 0.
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
      // What the chair owns after its result limits the fee, so a chair that ends at 0 or below
      // pays nothing.
      const std::int64_t v = static_cast<std::int64_t>(deposits[c]) + amounts[c];
      const std::int64_t fee = std::max<std::int64_t>(0, std::min(v, fixed));
      pay(c, fee);
      if (fee < fixed) deficit += fixed - fee;  // what this chair could not pay
    }
    // Chairs that are still winning cover the unpaid part, in chair order. With a fixed fee of 50,
    // a chair left with 20 pays 20, and the first winner with at least 30 pays the other 30. If no
    // winnings remain, the rest goes uncollected.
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
      // Amounts up to 100, losses included, carry no percentage fee.
      if (amount <= 100) continue;
      // Only whole hundreds count: 250 at 2 percent is 2 units and a fee of 4.
      const std::int64_t unit = amount / 100;
      std::int64_t fee = percent * unit;
      if (amount > 100000) {
        fee *= 5;
      } else if (amount > 10000) {
        // The factor grows with the amount: 30000 gives 1.5, rounded up to 2. At 2 percent that is
        // 300 units, a fee of 600, doubled to 1200, which is under the 5 percent ceiling of 1500
        // below.
        fee *= static_cast<std::int64_t>(std::ceil(static_cast<double>(amount) * 0.00005));
      }
      fee = std::min(fee, static_cast<std::int64_t>(MaxFeePercent()) * unit);
      pay(c, fee);
    }
  }
  return total;
}

int CGameTable::CheckBalance(std::int32_t* amounts, std::int32_t* fees, std::int64_t feeTotal) {
  // Amounts and fees together may not exceed 0, or the round would pay out more than it takes in.
  // -100 and +95 with a fee of 5 sum to 0 and pass; a positive sum wipes all amounts and fees.
  if (SumOverChairs(amounts) + feeTotal < 1) return 1;
  for (int c = 0; c < m_chairCount; ++c) amounts[c] = fees[c] = 0;
  return 0;
}

int CGameTable::ApplyResult(const std::int32_t* record, int size, int) {
  if (!record || size < RESULT_RECORD_SIZE) return 0;
  for (int c = 0; c < m_chairCount; ++c) {
    CTableUser* p = m_players[c];
    if (!p) continue;
    // Built from the score stored in the record, not from p->score, so applying the same record
    // twice gives the same result.
    p->score = Clamp32(static_cast<std::int64_t>(record[40 + c]) + record[72 + c]);
    p->level = record[96 + c];
    // The same condition under which BuildRoundResult settles deposits; otherwise deposits stay
    // untouched. The new deposit is floored at 0.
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
    // Zeroes the score and deposit changes and puts back the level each player still has,
    // replacing the one computed from the cancelled result.
    w.Word(72 + c, 0);
    w.Word(80 + c, 0);
    w.Word(96 + c, m_players[c] ? m_players[c]->level : 0);
  }
  return 1;
}

int CGameTable::FillPlayerResults(const std::int32_t* record, int size, int value, std::int32_t* entries,
                                  int entriesSize) {
  RecordWriter w(entries, entriesSize);
  // Both buffers are tested before the loop, because the record is read directly rather than
  // through a bounded reader.
  if (!record || size < RESULT_RECORD_SIZE || !w.Holds(PLAYER_RESULT_WORDS * 4 * m_chairCount)) return 0;
  int seconds = 0, minutes = 0;
  ElapsedSinceStart(&seconds, &minutes);
  for (int c = 0; c < m_chairCount; ++c) {
    const int e = PLAYER_RESULT_WORDS * c;
    // The sign of the score change sets exactly one of the words 13, 14 and 15: won, lost or even.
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
    // Copies the 16-byte level name as four words, so FillLevelNames must have filled the record
    // first. Words 24 to 28 of the entry are not written.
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
    // The second pair of arrays carries deposit amounts, which count only when every chair had
    // flag 4 at the start and there is a stake.
    if (m_all4 && m_stake != 0) d[i] = Clamp32(static_cast<std::int64_t>(d[i]) + b[i]);
  }
  return 0;
}

int CGameTable::IsChairRecent(int chair, int seconds) {
  if (!IsValidChair(chair)) return 0;
  // Only a table that has not yet started a game can answer 1, and a tick of 0 counts as never
  // set.
  if ((m_stateBits & TABLE_PLAYING) || m_gamesStarted > 0 || m_gateWords[2] == 0 || m_chairTicks[chair] == 0)
    return 0;
  // Seconds are widened before the multiplication, which would overflow 32 bits from about 2.1
  // million seconds; a negative limit answers 0.
  return static_cast<std::int64_t>(MsSince(m_chairTicks[chair])) < static_cast<std::int64_t>(seconds) * 1000
             ? 1
             : 0;
}

int CGameTable::CurrentChairOrTimedOut(int chair, int seconds) {
  if (chair == m_currentChair) return chair;
  // Measured from MarkTurnStart, not from SetCurrentChair. Until the limit has passed, the exact
  // millisecond included, the caller's chair is handed back; after that, the current one.
  if (static_cast<std::int64_t>(MsSince(m_turnStartTick)) <= static_cast<std::int64_t>(seconds) * 1000)
    return chair;
  return m_currentChair;
}

int CGameTable::IsOpponent(int chairA, int chairB, int value) {
  // A chair compared with itself yields the negated value, so a value of 3 gives -3, while two
  // different chairs give only 1 or 0.
  if (chairA == chairB) return Negate(value);
  return Group(chairA) != Group(chairB) ? 1 : 0;
}

std::int64_t CGameTable::ChairLoss(int chair, int units, std::int64_t* fee) {
  // Negative units are a loss. With a stake of 100 and -3 units v is -300; a deposit of 250 makes
  // it -250, a maxLoss of 200 makes it -200, and 5 percent of that is a fee of 10.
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
  // The amount is shared by the chairs outside chairB's group; chairs without a group do not
  // count.
  const int n = CountOutsideGroup(group);
  if (n == 0) return 0;  // no chair outside the group shares the amount
  const std::int64_t share = amount / n, rest = amount % n;
  // The remainder goes to one chair, the next outsider in turn order after chairB, so the shares
  // add up to the amount: 100 among three gives 34, 33 and 33.
  if (rest != 0 && chairA == NextChairOutsideGroup(chairB, group)) return share + rest;
  return share;
}

int CGameTable::FillPlayerList(std::int32_t* list, int size, const LevelNameMap& names) {
  for (int c = 0; c < m_chairCount; ++c) {
    // The list is withheld until bit 0x1 is set for every chair, so 0 can mean not ready as well
    // as a short buffer.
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
    // The 32-byte name takes the last eight of the entry's 13 words.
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
    // Reads the flags as they are now, whereas m_all4 keeps the answer from the start of the game.
    if (!(m_chairFlags[c] & 0x4)) return 1;
  }
  return 0;
}

int CGameTable::ReachedScoreTarget(const std::int32_t* record, int size, int) {
  if (!record || size < RESULT_RECORD_SIZE) return 0;
  // A target of 0 switches the test off; otherwise a change of 0 would already reach it.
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

// Fills the record in a fixed order: table state, raw amounts per chair, settlement and
// conversion, deposit limits and fees, then levels and flags. The record is not cleared here: the
// change words 72 to 87, the fee words from 88 and the flags in word 1 are added to, so their
// contents on entry count.
int CGameTable::BuildRoundResult(std::int32_t* record, int size, int a, int b) {
  RecordWriter w(record, size);
  // A derived table may ask for a larger record, but the base size is required too because the
  // steps below use raw pointers into it.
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
    // The raw amount is stake times multiplier: a base stake of 10 and a multiplier of -3 give
    // -30.
    w.Word(56 + c, Clamp32(m_baseStake * m_multipliers[c]));
    w.Word(64 + c, Clamp32(m_stake * m_multipliers[c]));
  }
  AddResultArrays(record + 56, record + 64, record + 72, record + 80);
  SettleScores(record, a, b, record + 14);
  // The banker-side test reads its chair from the second of the round's values.
  w.Word(13, IsBankerSide(0, a, b));
  ConvertScores(record, a, record + 72, record + 80);
  if (m_all4 && m_stake != 0) {
    // Losses are limited before fees are taken, since the fees depend on the final winnings, and
    // the balance is checked last, when both are known.
    LimitLossesByDeposit(record + 48, record + 80);
    const std::int64_t fees = ComputeFees(record + 80, record + 88);
    CheckBalance(record + 80, record + 88, fees);
  }
  // Has to follow SettleScores and ConvertScores, which may still alter the score changes it
  // reads.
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
  // Runs after the apply step because ApplyAbort rewrites the levels that the names are looked up
  // from.
  FillLevelNames(record, size, a, names);
  // Also needs the applied result: the stored stake comes from the players' deposits after this
  // round.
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
  // Bit 0x1 says that some chair lacks flag 4, bit 0x2 that the score target was reached.
  h.Word(4, (NotAllHaveFlag4() ? 0x1 : 0) | (ReachedScoreTarget(record, size, value) ? 0x2 : 0));
  for (int c = 0; c < m_chairCount; ++c) {
    e.Word(PLAYER_RESULT_WORDS * c + 1, m_tableId);
    e.Word(PLAYER_RESULT_WORDS * c + 4, callerValue);
  }
  // callerValue, not value, is passed on, so word 4 of each entry keeps what was written above.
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
  // The id inside the object must still match its key; if it was changed after seating, the answer
  // is 0.
  if (it == m_users.end() || it->second->userId != userId) return 0;
  return it->second->userValue;
}

int CGameTable::StartedWithin(int seconds) {
  if (seconds == 0) return 0;
  // The limit is exclusive: with 5 seconds, 4999 ms answers 1 and 5000 ms answers 0.
  return static_cast<std::int64_t>(MsSince(m_startTick)) < static_cast<std::int64_t>(seconds) * 1000 ? 1 : 0;
}
