// CGameTable: the root of the table-rules family, a model of one game table as a game server
// keeps it: chairs, the users sitting or looking on, state bits, the turn clock, dice, groups
// (teams) of chairs, the start checks, stakes, fees and round results. Every operation is virtual
// so that the derived tables can replace it; operations that only answer a constant are hooks.
//
// Time comes from the platform tick count (tests install a FakeClock) and randomness from the
// process-wide generator of table_helpers.h (tests seed it). Records are flat arrays of signed
// 32-bit words; every Fill/Build operation takes the buffer's size in bytes and answers 0 when
// the buffer is smaller than its record.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "mjrules/table_config.h"
#include "mjrules/tiles.h"
#include "platform/base/types.h"

inline constexpr int MAX_CHAIRS = 8;

// Results of CGameTable::StartGame.
inline constexpr int START_OK = 1;
inline constexpr int START_CHAIR_EMPTY = -10010;
inline constexpr int START_DEPOSIT_LOW = -10001;
inline constexpr int START_SCORE_LOW = -10100;
inline constexpr int START_SCORE_HIGH = -10200;

// State bits of the base table.
inline constexpr DWORD TABLE_PLAYING = 0x1;
inline constexpr DWORD TABLE_STATE_1000 = 0x1000;

// Rule-word bits the table reads.
inline constexpr RuleFlags RULE_NO_DEPOSIT_CHECK = 0x400000;
inline constexpr RuleFlags RULE_ANY_FLAG_100000 = 0x1000000;
inline constexpr RuleFlags RULE_SCORE_TARGET = 0x2000000;
inline constexpr RuleFlags RULE_CAP_BY_OWN_DEPOSIT = 0x4000000;

// One person at the table, sitting or looking on. The derived tables create these; the base reads
// and writes the fields below, which sit at the word positions the system gives them.
struct CTableUser {
  virtual ~CTableUser() = default;
  std::int32_t word0 = 0;   // words 0, 2 and 3: the table neither reads nor writes them
  std::int32_t userId = 0;  // second word
  std::int32_t word2 = 0;
  std::int32_t word3 = 0;
  std::int32_t lookOn = 0;  // 0 = sits, else looks on
  std::int32_t score = 0;
  std::int32_t deposit = 0;
  std::int32_t level = 0;
  std::int32_t minutesPlayed = 0;
  std::int32_t seedValue = 0;  // tenth word, read only: seeds the shuffle with the eleventh
  std::int32_t userValue = 0;  // eleventh word, read only: GetUserValue, the shuffle seed
};

// The values a start is given (CGameTable::StartGame), named as the table uses them.
struct StartTerms {
  int stakeMultiplier = 0;  // the stake is the stake factor times this
  int minDeposit = 0;       // every deposit must reach it when all chairs have flag 4
  int feePercent = 0;       // fee per hundred of a winning amount in fee mode 6
  int maxLoss = 0;          // the most a chair loses in a round (0 = no limit)
  int lossFeePercent = 0;   // fee per hundred of a chair's loss
  int scoreTarget = 0;      // a score change that ends the game under RULE_SCORE_TARGET
  int feeMode = 0;          // 1 fixed fees, 6 percentage fees; modes 0 and 1 cap the stake
  int fixedFee = 0;         // the fee per chair in fee mode 1
  int stakeCap = 0;         // the largest stake in fee modes 0 and 1 (0 = none)
  int timeLimitSecs = 0;    // the limit of the elapsed-time clock (below 1: 60000)
  int baseStakeValue = 0;   // the base stake when positive, else the level value of the scores
  int minScore = 0;         // every score must reach it
  int maxScore = 0;         // and none may pass it
};

// Level names: level number -> a 36-byte record whose text starts at its fifth byte.
struct LevelNameRecord {
  std::int32_t level = 0;
  char text[32] = {};
};
using LevelNameMap = std::map<int, LevelNameRecord>;
// Copies the level's name (at most size - 1 bytes, cut at a character boundary, NUL-terminated);
// 1 when the level is in the map, else 0 and nothing written.
int FindLevelName(const LevelNameMap& names, int level, char* out, std::size_t size);
// The same, but writes an empty text for a missing level.
int FindLevelNameOrEmpty(const LevelNameMap& names, int level, char* out, std::size_t size);

// A 64-bit result stored into a 32-bit record word saturates instead of wrapping.
inline std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// True when a caller's record of `size` bytes holds word `index`: every read of a caller's record
// goes through this test, so a short record is never read past its end.
inline bool RecordHoldsWord(const std::int32_t* record, int size, int index) {
  return record && index >= 0 && size >= 0 && size / 4 > index;
}

// Bounded writes into a record of 32-bit words: nothing lands outside the buffer.
class RecordWriter {
 public:
  RecordWriter(std::int32_t* words, int sizeBytes);
  // True when the buffer holds at least `bytes` bytes.
  bool Holds(int bytes) const { return m_words && bytes >= 0 && m_sizeBytes >= bytes; }
  // Clears the whole buffer.
  void Clear();
  void Word(int index, std::int32_t value);
  void Words(int index, const std::int32_t* values, int count);
  // Text into `bytes` bytes starting at word `index`, cut at a character boundary, NUL-terminated.
  void Text(int index, const char* text, int bytes);

 private:
  std::int32_t* m_words;
  int m_sizeBytes;
};

class CGameTable {
 public:
  // Sizes of the records.
  static constexpr int STATE_RECORD_SIZE = 444;
  static constexpr int RESULT_RECORD_SIZE = 560;
  static constexpr int PLAYER_RESULT_WORDS = 29;
  static constexpr int PLAYER_LIST_ENTRY_WORDS = 13;
  static constexpr int PLAYER_LIST_HEADER_WORDS = 5;
  static constexpr int GAME_RECORD_HEADER_WORDS = 5;

  // Reads the table base's fields of the configuration.
  explicit CGameTable(const TableConfig& config);
  virtual ~CGameTable();
  CGameTable(const CGameTable&) = delete;
  CGameTable& operator=(const CGameTable&) = delete;

  // Seats a user object: a sitting user takes an empty chair, a looker-on joins that chair's
  // look-on map. The table owns the object from then on. FALSE (and the object is dropped) for an
  // invalid chair, a taken chair or a user id already at the table.
  virtual BOOL AddUser(std::unique_ptr<CTableUser> user, int chair);

  // The table base.
  virtual void OnConstruct() {}
  virtual void Reset(int full);
  virtual void ResetAll() { Reset(1); }
  virtual void RemoveUserFromChair(int userId, int chair);
  virtual void RemoveUser(int userId, int deleteUser);
  virtual int IsPlayer(int userId);
  virtual int IsLooker(int userId);
  virtual int IsValidChair(int chair) const { return chair >= 0 && chair < m_chairCount ? 1 : 0; }
  virtual CTableUser* GetPlayer(int userId);
  virtual CTableUser* GetLooker(int userId);
  virtual void ChooseBanker() { m_banker = ChooseBankerChair(); }
  virtual int BeforeStart() { return 1; }
  virtual void RollDice();
  // Checks the chairs against the terms and starts; nothing is changed when a check fails.
  virtual int StartGame(int* outChair, const StartTerms& terms);
  // record: the last round's result record of `size` bytes (words past its end count as absent).
  virtual int PrepareRound(const std::int32_t* record, int size, int value);
  virtual int MarkChairDone(int chair);
  virtual int GetStateRecordSize() { return STATE_RECORD_SIZE; }
  virtual int FillStateRecord(std::int32_t* record, int size, int a, int b);
  virtual int GetViewStateSize() { return 0; }
  virtual int FillViewState(std::int32_t* record, int size, int a, int b);
  virtual int GetSmallStateSize() { return 0; }
  virtual int FillSmallState(std::int32_t* record, int size, int a, int b);
  virtual int GetResultRecordSize() { return RESULT_RECORD_SIZE; }
  virtual int BuildRoundResult(std::int32_t* record, int size, int a, int b);
  // Bits the derived tables OR into the result record's flag word (A and B); none here.
  virtual int ResultFlagsA(const std::int32_t* record, int value) { return 0; }
  virtual int ResultFlagsB(const std::int32_t* record, int value) { return 0; }
  virtual int IsNotPlaying() { return (m_stateBits & TABLE_PLAYING) ? 0 : 1; }
  virtual int CountGroups();
  virtual int CountInGroup(int group);
  virtual int CountOutsideGroup(int group);
  virtual int NextChairInGroup(int chair, int group);
  virtual int NextChairOutsideGroup(int chair, int group);
  virtual void ResetGroups();
  virtual int OnPrepareRound(const std::int32_t* record, int size, int value) { return 0; }
  virtual int SameValue(int a, int b) { return a == b ? 1 : 0; }
  virtual int IsFirstGame();
  virtual int GetFirstGameFlag(const std::int32_t* record, int size, int value) { return m_firstGame; }
  virtual int GetCurrentChair() { return m_currentChair; }
  virtual int SetCurrentChair(int chair);
  virtual void MarkTurnStart();
  // The chair before this one: the next chair in the table's turn order, walking downwards.
  virtual int ChairBefore(int chair);
  // The chair after this one: the previous chair in turn order.
  virtual int ChairAfter(int chair);
  virtual int StartTurnAtBanker();
  virtual int ChooseBankerChair();
  virtual int ChooseBankerChairFor(const std::int32_t* record, int size, int value);
  virtual int RecordWord0(const std::int32_t* record, int size, int value) {
    return RecordHoldsWord(record, size, 0) ? record[0] : 0;
  }
  virtual int RecordWord1(const std::int32_t* record, int size, int value) {
    return RecordHoldsWord(record, size, 1) ? record[1] : 0;
  }
  virtual DWORD SetStateBits(DWORD bits);
  virtual void ClearStateBits(DWORD bits);
  virtual void SetState(DWORD value);
  virtual void SetPlaying() { SetStateBits(TABLE_PLAYING); }
  virtual void TouchState() { SetStateBits(0); }
  // State bit 0x1000, kept for the derived tables; the base only sets and clears it.
  virtual void SetStateBit1000() { SetStateBits(TABLE_STATE_1000); }
  virtual void ClearStateBit1000() { ClearStateBits(TABLE_STATE_1000); }
  virtual int SettleScores(std::int32_t* record, int a, int b, std::int32_t* scores) { return 0; }
  virtual int IsBankerSide(int a, int b, int chair);
  // Start and round checks a derived table may add (A, B, C); they pass here.
  virtual int CheckHookA() { return 1; }
  virtual int CheckHookB() { return 1; }
  virtual int CountChairAction(int chair);
  // How chairs relate to the banker: mode 8 with the flag, else 4.
  virtual void SetModeByFlag(int value, int flag) { m_mode = flag ? 8 : 4; }

  // Stakes, fees and round results.
  virtual void SetMode2() { m_mode = 2; }
  virtual std::int64_t ComputeBaseStake(int value);
  virtual std::int64_t ComputeStake(int multiplier);
  virtual int LevelOf(std::int64_t value, std::int64_t unit);
  virtual int ComputeLevels(const std::int32_t* scores, const std::int32_t* changes, std::int32_t* levels);
  virtual int LevelValueOfMinimum(const std::int32_t* list, int value);
  virtual std::int64_t StakeFactor(const std::int32_t* list, int multiplier);
  virtual int FillLevelNames(std::int32_t* record, int size, int value, const LevelNameMap& names);
  virtual int StoreStake(std::int32_t* record, int size, int a, int b);
  virtual std::int64_t SumOverChairs(const std::int32_t* list);
  virtual std::int64_t LimitLossesByDeposit(const std::int32_t* deposits, std::int32_t* amounts);
  virtual std::int64_t ComputeFees(std::int32_t* amounts, std::int32_t* fees);
  virtual int MaxFeePercent() { return 5; }
  virtual int CheckBalance(std::int32_t* amounts, std::int32_t* fees, std::int64_t feeTotal);
  virtual int ApplyResult(const std::int32_t* record, int size, int value);
  virtual int ApplyAbort(std::int32_t* record, int size, int value);
  virtual int FillPlayerResults(const std::int32_t* record, int size, int value, std::int32_t* entries,
                                int entriesSize);
  virtual int ElapsedSinceStart(int* seconds, int* minutes);
  virtual int ConvertScores(std::int32_t* record, int value, std::int32_t* scoreChanges,
                            std::int32_t* depositChanges) {
    return 0;
  }
  virtual int AddResultArrays(const std::int32_t* a, const std::int32_t* b, std::int32_t* c, std::int32_t* d);
  virtual int IsPlaying(int a, int b) { return (m_stateBits & TABLE_PLAYING) ? 1 : 0; }
  virtual int IsChairRecent(int chair, int seconds);
  virtual int CurrentChairOrTimedOut(int chair, int seconds);
  virtual int IsOpponent(int chairA, int chairB, int value);
  virtual int Negate(int value) { return value == INT32_MIN ? INT32_MAX : -value; }
  virtual std::int64_t ChairLoss(int chair, int units, std::int64_t* fee);
  virtual std::int64_t SplitAmount(int chairA, int chairB, std::int64_t amount);
  virtual int FillPlayerList(std::int32_t* list, int size, const LevelNameMap& names);
  // Chair-flag questions of the result (flag 0x100000 or the rule, all flag 4, 400, 80000, 200,
  // flags-2 bit 1), named by the bits they test.
  virtual int HasFlag100000();
  virtual int NotAllHaveFlag4();
  virtual int ReachedScoreTarget(const std::int32_t* record, int size, int value);
  virtual int AnyHasFlag400() { return AnyChairFlag(0x400); }
  virtual int AnyHasFlag80000() { return AnyChairFlag(0x80000); }
  virtual int AnyHasFlag200() { return AnyChairFlag(0x200); }
  virtual int AnyChairFlag2Bit1();
  virtual int AnyChairFlag2Bit1Bool() { return AnyChairFlag2Bit1() ? 1 : 0; }
  virtual int CheckHookC() { return 1; }
  virtual int FinishRound(std::int32_t* record, int size, int a, int b, int aborted,
                          const LevelNameMap& names);
  virtual int BuildGameRecord(const std::int32_t* record, int size, int value, int third, int callerValue,
                              std::int32_t* header, int headerSize, std::int32_t* entries, int entriesSize);
  virtual int AddPlayedMinutes(const std::int32_t* entries, int entriesSize);
  virtual int GetUserValue(int userId);
  virtual int StartedWithin(int seconds);

  // Read access for callers and tests.
  int TableId() const { return m_tableId; }
  int ChairCount() const { return m_chairCount; }
  RuleFlags Rules() const { return m_rules; }
  int Banker() const { return m_banker; }
  void SetBanker(int chair) { m_banker = chair; }
  int GamesStarted() const { return m_gamesStarted; }
  DWORD StateBits() const { return m_stateBits; }
  DWORD StateTick() const { return m_stateTick; }
  DWORD TurnChangeTick() const { return m_turnChangeTick; }
  DWORD StartTick() const { return m_startTick; }
  std::int64_t BaseStake() const { return m_baseStake; }
  std::int64_t Stake() const { return m_stake; }
  void SetStake(std::int64_t stake) { m_stake = stake; }
  int Mode() const { return m_mode; }
  int Group(int chair) const { return IsValidChair(chair) ? m_groups[chair] : -1; }
  void SetGroup(int chair, int group);
  int Die(int i) const { return i >= 0 && i < 4 ? m_dice[i] : 0; }
  const char* GameId() const { return m_gameId; }
  int TurnTime(int chair) const { return IsValidChair(chair) ? m_counters[1][chair] : 0; }
  const StartTerms& Terms() const { return m_terms; }
  DWORD ChairFlags(int chair) const { return IsValidChair(chair) ? m_chairFlags[chair] : 0; }
  void SetChairFlags(int chair, DWORD flags);
  void SetChairFlags2(int chair, DWORD flags);
  void SetChairFlags3(int chair, DWORD flags);
  void SetChairValue(int chair, int value);
  void SetMultiplier(int chair, int value);
  void SetChairTick(int chair, DWORD tick);
  void SetGateWord(int i, int value);
  CTableUser* PlayerAt(int chair) const { return IsValidChair(chair) ? m_players[chair] : nullptr; }
  std::size_t UserCount() const { return m_users.size(); }
  std::size_t LookerCount(int chair) const { return IsValidChair(chair) ? m_lookOn[chair].size() : 0; }
  int AllFlag2() const { return m_all2; }
  int AllFlag4() const { return m_all4; }
  int AllFlag4000() const { return m_all4000; }
  std::mutex& Lock() { return m_lock; }

 protected:
  int AnyChairFlag(DWORD flag);
  // Milliseconds from `since` to now on the tick count.
  static DWORD MsSince(DWORD since);
  // Removes and deletes the user's object; every chair that pointed at it becomes empty.
  void DeleteUser(int userId);
  // Deposits (or scores) of the chairs, 0 for an empty chair.
  std::array<std::int32_t, MAX_CHAIRS> PlayerDeposits() const;
  std::array<std::int32_t, MAX_CHAIRS> PlayerScores() const;

  // Construction values.
  int m_tableId;
  std::mutex m_lock;  // for callers that share a table between threads; no base operation takes it
  int m_stakeSetting, m_levelUnit, m_chairCount;
  RuleFlags m_rules;
  int m_reservedValue;  // stored only
  int m_actionLimit;

  std::unordered_map<std::int32_t, std::unique_ptr<CTableUser>> m_users;
  std::array<std::map<std::int32_t, CTableUser*>, MAX_CHAIRS> m_lookOn;
  std::array<CTableUser*, MAX_CHAIRS> m_players{};
  std::array<std::int32_t, MAX_CHAIRS> m_chairValues{};
  std::array<DWORD, MAX_CHAIRS> m_chairFlags{}, m_chairFlags2{}, m_chairFlags3{};
  int m_all2 = 0, m_all4 = 0, m_all4000 = 0;
  std::array<std::int32_t, 4> m_gateWords{};  // cleared by a full reset; [2] opens IsChairRecent
  StartTerms m_terms;
  int m_firstGame = 0, m_gamesStarted = 0, m_banker = 0;
  std::array<std::int32_t, MAX_CHAIRS> m_groups{};
  int m_roundValue = 0;
  std::array<DWORD, MAX_CHAIRS> m_chairTicks{};
  char m_gameId[32] = {};
  std::array<std::int32_t, 4> m_dice{};
  DWORD m_stateBits = 0, m_stateTick = 0;
  int m_currentChair = -1;
  DWORD m_turnStartTick = 0, m_turnChangeTick = 0, m_startTick = 0;
  std::array<std::array<std::int32_t, MAX_CHAIRS>, 5> m_counters{};  // [1]: turn time in ms
  std::int64_t m_baseStake = 0, m_stake = 0;
  int m_mode = 0;
  std::array<std::int32_t, MAX_CHAIRS> m_resultWords{};   // copied into the state and result records
  std::array<std::int32_t, MAX_CHAIRS> m_multipliers{};   // each chair's share of the stake
  std::array<std::int32_t, MAX_CHAIRS> m_actionCounts{};  // counted up to the action limit
};
