// CQuboRuleTable: the rules table of the game this client plays, the last class of the
// table-rules family. On top of CMJRuleTable it keeps a wild tile that is always in play (the tile
// after an indicator turned up at the wall), its own wall-breaking position, claim priorities with
// waiting between competing claims, the rule that a chair may not win on a kind it let pass,
// automatic chairs, running score totals, the viewer, small and result records, its own
// winning-hand search, fan table and settlement.
//
// The wild tile is decided by kind equality with the table's wild tile, whatever the rule word's
// wild bit says. Every chair array has four entries and the chair count is four.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mjrules/mj_rule_table.h"

// The fan table: 32 entries of a name and a value; the points of fan i stand in word 4 + i of a
// WinRecord (its counters[0][i]).
inline constexpr int FAN_COUNT = 32;
inline constexpr int FAN_NAME_BYTES = 16;
enum QuboFan {
  FAN_BASE = 0,          // 底分
  FAN_HEAVENLY = 1,      // 天胡
  FAN_EARTHLY = 2,       // 地胡
  FAN_SEVEN_PAIRS = 3,   // 小七对
  FAN_ALL_PUNGS = 4,     // 碰碰胡
  FAN_ROB_KONG = 5,      // 抢杠
  FAN_KONG_BLOOM = 6,    // 杠开
  FAN_KNITTED = 7,       // 十三烂
  FAN_SEVEN_STARS = 8,   // 七星十三烂
  FAN_PURE_SUIT = 9,     // 清一色
  FAN_MIXED_SUIT = 10,   // 混一色
  FAN_SELF_DRAWN = 11,   // 自摸
  FAN_DISCARD_WIN = 12,  // 放炮
  FAN_WILD_MELDS = 13,   // 飞宝
  FAN_GRAND_PAIRS = 14,  // 豪华小七对
  FAN_WILD_WIN = 15,     // 胡宝
  FAN_SINGLE_WAIT = 16,  // 大吊车
  FAN_CONCEALED = 17,    // 门清
};
struct FanEntry {
  const char* name;  // UTF-8; GBK on the wire
  std::int32_t value;
};
// Entry i of the fan table (empty name and 0 outside 0-17).
const FanEntry& FanTableEntry(int i);

// StartGame's answer on a variant table built with a chair count other than four: the variant's
// turn and priority arithmetic is modulo four, so such a table refuses to start.
inline constexpr int START_NOT_FOUR_CHAIRS = -10020;

// Rule bits the variant reads beyond those of its bases.
inline constexpr RuleFlags RULE_SUMMARY_FACT = 0x20000000;

class CQuboRuleTable : public CMJRuleTable {
 public:
  static_assert(CHAIRS == 4, "the variant's arithmetic is modulo four");
  static constexpr int VIEW_STATE_SIZE = 5076;
  static constexpr int SMALL_STATE_SIZE = 952;
  static constexpr int RESULT_HEAD_SIZE = 1652;
  static constexpr int PLAYER_RESULT_SIZE = 176;
  static constexpr int PLAYER_RESULT_WORDS = PLAYER_RESULT_SIZE / 4;
  static constexpr int KIND_ROWS = 49;
  static constexpr int SEARCH_NODE_BUDGET = 10000;
  // The most one win pays in a settlement: three times it, plus the kong and wild payments, still
  // fits a record word.
  static constexpr int MAX_WIN_STAKE = INT32_MAX / 4;
  // Word positions of the records.
  static constexpr int VIEW_MELDS = 49;
  static constexpr int VIEW_HAND_COUNTS = 1213;
  static constexpr int VIEW_HAND = 1217;
  static constexpr int VIEW_ZEROS = 1249;
  static constexpr int VIEW_LAST_SCORES = 1253;
  static constexpr int VIEW_TOTAL_SCORES = 1257;
  static constexpr int VIEW_AUTO = 1261;
  static constexpr int SMALL_HAND_COUNTS = 49;
  static constexpr int SMALL_HAND = 53;
  static constexpr int SMALL_FLOWERS = 85;
  static constexpr int SMALL_FLOWER_COUNTS = 229;
  static constexpr int RESULT_HAND_COUNTS = 208;
  static constexpr int RESULT_HANDS = 212;
  static constexpr int RESULT_FAN_NAMES = 340;
  static constexpr int RESULT_FAN_NAME_BYTES = RESULT_HEAD_SIZE - RESULT_FAN_NAMES * 4;  // 292
  static constexpr int RESULT_ENTRY_COUNT = RESULT_WINNER_COUNT + 6;                     // 181
  static constexpr int RESULT_ENTRIES = RESULT_HEAD_SIZE / 4;                            // 413

  // The game's own table: the configuration's defaults are its construction values.
  explicit CQuboRuleTable(const TableConfig& config = TableConfig{});
  ~CQuboRuleTable() override;

  // ---- Table, rounds and claims ----
  // Refuses (START_NOT_FOUR_CHAIRS) unless the table seats four.
  int StartGame(int* outChair, const StartTerms& terms) override;
  // 0 on a table that does not seat four.
  int AcceptsRequests() override;
  void Reset(int full) override;
  void ChooseBanker() override;
  int GetViewStateSize() override { return VIEW_STATE_SIZE; }
  int FillViewState(std::int32_t* record, int size, int chair, int flag) override;
  int GetSmallStateSize() override { return SMALL_STATE_SIZE; }
  int FillSmallState(std::int32_t* record, int size, int chair, int flag) override;
  int GetResultRecordSize() override { return m_chairCount * PLAYER_RESULT_SIZE + RESULT_HEAD_SIZE; }
  int BuildRoundResult(std::int32_t* record, int size, int a, int b) override;
  int IsPlaying(int a, int b) override { return CGameTable::IsPlaying(0, 0); }
  int GetWallStart() override;
  int GetWildPosition() override;
  int GetWildTileId() override;
  int ChooseDealChairFor(const std::int32_t* record, int size, int value) override;
  // The result that moved the banker has counted the run already.
  int ChooseBankerChairFor(const std::int32_t* record, int size, int value) override;
  int IsFullSet() override;
  int DiscardTiles(int chair, const std::int32_t* ids) override;
  // The variant's wild test, whatever the rule word's wild bit says; automatic chairs claim nothing.
  int IsDiscardWild(int tile) override;
  int SitsOutClaims(int chair) override;
  int SuitOfTile(int tile) override { return TileSuitHook(tile, m_rules); }
  int RankOfTile(int tile) override { return TileRankHook(tile, m_rules); }
  int IsTurnOverdue(int chair) override;
  int FillTableSummary(std::int32_t* summary, int size) override;
  // Never -1: without a winner the deal passes on as after a drawn round.
  int NextBanker(const std::int32_t* result, int size) override;
  int IsTurnTimeUp(int chair, DWORD* elapsed) override;
  int ClaimWindowClosed(int chair) override;
  int IsSoleClaimant(int chair, int discarder) override;
  int ValidatePungClaim(const ClaimRequestRecord& record) override;
  int ValidateChowClaim(const ClaimRequestRecord& record) override;
  int ValidateExposedKong(const ClaimRequestRecord& record) override;
  int ValidateAddedKong(const ClaimRequestRecord& record) override;
  int PungMustWait(const ClaimRequestRecord& record) override;
  int ChowMustWait(const ClaimRequestRecord& record) override;
  int KongMustWait(const ClaimRequestRecord& record) override;
  int RobbedKongMustWait(const ClaimRequestRecord& record) override;
  int ValidateWinClaim(WinRequestRecord& record) override;
  // The chair passes on the current discard; 1 when every chair has now answered.
  int PassClaim(int chair, int value) override;
  int ExecutePung(const ClaimRequestRecord& record) override;
  int ExecuteExposedKong(const ClaimRequestRecord& record) override;
  int ExecuteConcealedKong(const ClaimRequestRecord& record) override;
  int ExecuteAddedKong(const ClaimRequestRecord& record) override;
  int ExecuteFlower(const FlowerRequestRecord& record) override;
  int OnWildDiscarded(int chair, int tile) override;
  int GetClaimOptions(int chair, int tile, WinRecord* record, int mask) override;
  int CanKong(int chair, int tile, int mode) override;
  int CanChow(int chair, int tile) override;
  int ChowPairTest(const std::int32_t* pair, int tile) override;

  // ---- Win search, fans and settlement ----
  int BasicWinTest(int chair, int tile, WinRecord* record, WinSituation situation) override;
  int EvaluateWin(int chair, int tile, WinRecord* record, WinSituation situation) override;
  int ScoreFans(int chair, int tile, WinRecord* record, WinSituation situation) override;
  int FanPureSuit(int chair, int tile, WinRecord* record, WinSituation situation) override;
  int FindDiscardWinners(int requester, int from, int tile) override;
  int CollectOtherWins(const ClaimRequestRecord& record, std::int32_t* out) override;
  int SettleScores(std::int32_t* record, int a, int b, std::int32_t* scores) override;
  int KongSettlement(std::int32_t* record, int a, int b, std::int32_t* scores) override;
  // b is the winner whose payer is looked for.
  int FindResponsiblePayer(std::int32_t* record, int a, int b, std::int32_t* scores) override;
  int IsBankerSide(int a, int b, int chair) override;
  std::int64_t StakeFactor(const std::int32_t* list, int multiplier) override;

  // Added operations.
  virtual int FirstPlainHandTile(int chair);
  // 2 to the power (min(banker run, 100) - 1), at most 2^30.
  virtual int BankerRunFactor();
  // rec: PLAYER_RESULT_WORDS words.
  virtual int FillPlayerResult(int chair, std::int32_t* rec, const WinRecord& winRecord);
  virtual int CountKongGroups(const WinRecord* record);
  virtual int QuboWinTest(int chair, int tile, WinRecord* record, WinSituation situation, int unused);
  virtual int KongPoints(int chair);
  virtual int WinMustWait(const WinRequestRecord& record);
  virtual int SortInts(std::int32_t* list, int n);
  virtual int HandScore(int chair, const WinRecord* record, int n);
  virtual int WinPoints(int chair, const WinRecord* record);
  virtual int FanTotal(const WinRecord* record, int n);
  virtual int CountHandAndMelds(int chair, std::int32_t* counts, int mask);
  virtual int ListMeldGroups(int chair, WinRecord* record, int mask);
  virtual int SameGroup(const MeldGroup& a, const MeldGroup& b);
  // counts: the hand without the tile (KIND_TABLE_SIZE entries); record: the best decomposition.
  virtual int SearchWin(const std::int32_t* counts, int tile, int wild1, int wild2, RuleFlags rules,
                        PatternFlags patterns, WinRecord* record, WinSituation situation, int chair);
  // The knitted-hand test alone (no substitute retry) on the counts prepared with the tile, the
  // wilds counted free and no wild kinds; 8 or 0.
  virtual int KnittedTest(const std::int32_t* counts, int tile, int wild1, int wild2, RuleFlags rules,
                          PatternFlags patterns, WinRecord* record, int unused);
  virtual int WildDebtCode(int chair);
  virtual int UpdateActivity(int chair);

  // Helpers.
  int IsWildKind(int tile);
  int ClaimPriorityOf(int chair, int from, int options);
  int RandomOrder(std::vector<std::int32_t>& list, int n, int seed, int extra);
  int OwnerOfTileId(int tile);
  int AnyChairFlag8();
  int OwesWild(int chair);
  int EarthlyHand(int chair, int tile, WinRecord* record);
  int SevenStars(int chair, int tile, WinSituation situation);

  // Read access and the caller's settings.
  int PassedKind(int chair, int kind) const {
    return chair >= 0 && chair < CHAIRS && kind >= 0 && kind < KIND_ROWS ? m_passedKinds[chair][kind] : 0;
  }
  int ActivityMark(int chair) const { return ChairIndex(chair) ? m_activityMarks[chair] : 0; }
  int ClaimPriority(int chair) const { return ChairIndex(chair) ? m_claimPriority[chair] : 0; }
  int ClaimAnswered(int chair) const { return ChairIndex(chair) ? m_claimAnswered[chair] : 0; }
  int TargetScore() const { return m_targetScore; }
  int LastRoundScore(int chair) const { return ChairIndex(chair) ? m_lastRoundScores[chair] : 0; }
  int TotalScore(int chair) const { return ChairIndex(chair) ? m_totalScores[chair] : 0; }
  int IsAutoChair(int chair) const { return ChairIndex(chair) ? m_autoChairs[chair] : 0; }
  void SetAutoChair(int chair, int on) {
    if (ChairIndex(chair)) m_autoChairs[chair] = on ? 1 : 0;
  }
  int WildBonus(int collector, int payer) const { return Taken(m_wildBonus, collector, payer); }
  int WildKongBonus(int collector, int payer) const { return Taken(m_wildKongBonus, collector, payer); }
  int WildPungFrom(int punger, int discarder) const { return Taken(m_wildPungFrom, punger, discarder); }
  int WildMeldLevel(int chair) const { return ChairIndex(chair) ? m_wildMeldLevel[chair] : 0; }
  // Nodes the last SearchWin visited.
  int LastSearchNodes() const { return m_searchNodes; }

 protected:
  static bool ChairIndex(int chair) { return chair >= 0 && chair < CHAIRS; }
  struct SearchState;
  int SearchWinStep(SearchState& s, WinRecord scratch, int pairDone);
  // The priority still counts: its window has not passed (an expired one is cleared).
  int LivePriority(int chair);
  int AnyPriorityAbove(int p);
  // The common waiting step: 1 = wait; sets the requester's priority while it waits.
  int WaitWithPriority(int requester, int priority, DWORD windowStart);
  // A claim of this option waits while another chair holds an option of a higher priority.
  int WaitBehindHigherClaims(const ClaimRequestRecord& record, int option);
  bool WindowOpen(DWORD since, int marginMs) const;
  // The rule word with the wild bit: the variant's wild tile is always in play.
  RuleFlags WildRules() const { return m_rules | RULE_WILDS; }
  int WildKind() const;
  bool HoldsWildKind(const std::int32_t* counts) const;
  int KongCharge(int kongChair, const MeldEntry& kong, MeldList list);
  // The variant's chow test on a copy of a count table: 4 or 0.
  int VariantChowTest(std::array<std::int32_t, KIND_SLOTS> counts, int tile);

  std::array<std::array<std::int32_t, KIND_ROWS>, CHAIRS> m_passedKinds{};
  ChairArray m_activityMarks{}, m_claimPriority{}, m_claimAnswered{};
  std::array<DWORD, CHAIRS> m_priorityStart{};
  int m_targetScore = 100;
  ChairArray m_lastRoundScores{}, m_totalScores{}, m_autoChairs{};
  TakenTable m_wildBonus{}, m_wildPungFrom{}, m_wildKongBonus{};
  ChairArray m_wildMeldLevel{};
  bool m_seatsFour = true;
  int m_searchNodes = 0;
};
