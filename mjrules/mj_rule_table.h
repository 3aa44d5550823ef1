// CMJRuleTable: the Mahjong layer of the table-rules family, on top of the table base and the
// wall. It keeps each chair's melds, discards and flowers, who gave which melds to whom, the claim
// options after a discard, the kong-robbing window, the draw positions at both ends of the wall,
// the win evaluations and the round's winners, and runs a round from the table's side: deal, draw,
// discard, claim checks and their execution, win evaluation, fan marking and settlement.
//
// Building a table installs its six rule hooks process-wide; they stay after the table is gone.
// Requests arrive as the client's records (net/base/game_requests.h). Every operation is
// virtual so that the variant can replace it; hooks that the variant fills answer constants here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mjrules/deal_table.h"
#include "mjrules/decompose.h"
#include "net/base/game_requests.h"

// Installs the six rule hooks of the 136-tile game (what building the game's table does), without
// building a table.
void InstallQuboRuleHooks();

// One laid meld: four tiles (-1 where a pung or chow has none), the chair the claimed tile came
// from (the melding chair itself for concealed and added kongs) and two words the family carries
// but never sets.
struct MeldEntry {
  std::int32_t tiles[4] = {-1, -1, -1, -1};
  std::int32_t fromChair = -1;
  std::int32_t spare[2] = {0, 0};
};
static_assert(sizeof(MeldEntry) == 28);

// State bits of this layer (beyond TABLE_PLAYING).
inline constexpr DWORD MJ_STATE_CHOWED = 0x20;
inline constexpr DWORD MJ_STATE_PUNGED = 0x40;
inline constexpr DWORD MJ_STATE_KONGED = 0x80;
inline constexpr DWORD MJ_STATE_OWN_TURN = 0x100;
inline constexpr DWORD MJ_STATE_CLAIMS_OPEN = 0x400;
inline constexpr DWORD MJ_STATE_ROUND_OVER = 0x1000000;
inline constexpr DWORD MJ_STATE_ROB_EXPOSED = 0x2000000;
inline constexpr DWORD MJ_STATE_ROB_ADDED = 0x4000000;
inline constexpr DWORD MJ_STATE_ROB_OTHER = 0x8000000;

// Claim flag: the chair is the only claimant and may act at once.
inline constexpr std::int32_t CLAIM_FLAG_SOLE = 0x20;

// Rule-word bits this layer reads (the tile-level ones are in tiles.h and win_checks.h).
inline constexpr RuleFlags RULE_WILD_AFTER_INDICATOR = 0x2;
inline constexpr RuleFlags RULE_SIXTEEN_TILES = 0x10;
inline constexpr RuleFlags RULE_ROB_EXPOSED_KONG = 0x1000;
inline constexpr RuleFlags RULE_ROB_ADDED_KONG = 0x2000;
inline constexpr RuleFlags RULE_WILD_DISCARD_RUN = 0x20000;
inline constexpr RuleFlags RULE_SEVERAL_WINNERS = 0x40000;
inline constexpr RuleFlags RULE_RESPONSIBILITY = 0x80000;
inline constexpr RuleFlags RULE_SECOND_DICE = 0x10000000;

// Tile states this layer writes into the wall entries.
inline constexpr int TILE_STATE_PUNG_HAND = 10;
inline constexpr int TILE_STATE_PUNG_CLAIMED = 30;
inline constexpr int TILE_STATE_CHOW_HAND = 14;
inline constexpr int TILE_STATE_CHOW_CLAIMED = 34;
inline constexpr int TILE_STATE_KONG_HAND = 12;
inline constexpr int TILE_STATE_KONG_CLAIMED = 32;
inline constexpr int TILE_STATE_FLOWER = 16;

// Fan bits: each fan check sets its bit in word 0 of the WinRecord, and the same bit of the
// pattern word switches the check on.
inline constexpr std::int32_t FAN_BIT_HEAVENLY = 0x100;
inline constexpr std::int32_t FAN_BIT_EARTHLY = 0x200;
inline constexpr std::int32_t FAN_BIT_BANKER = 0x800;
inline constexpr std::int32_t FAN_BIT_ALL_PUNGS = 0x1000;
inline constexpr std::int32_t FAN_BIT_PURE_SUIT = 0x2000;
inline constexpr std::int32_t FAN_BIT_MIXED_SUIT = 0x4000;
inline constexpr std::int32_t FAN_BIT_ALL_HONOURS = 0x8000;
inline constexpr std::int32_t FAN_BIT_NO_WILDS = 0x10000;
inline constexpr std::int32_t FAN_BIT_WILDS_IN_PLACE = 0x20000;
inline constexpr std::int32_t FAN_BIT_THREE_WILDS = 0x40000;
inline constexpr std::int32_t FAN_BIT_FOUR_WILDS = 0x80000;
inline constexpr std::int32_t FAN_BIT_REPLACEMENT = 0x100000;
inline constexpr std::int32_t FAN_BIT_SINGLE_WAIT = 0x200000;
inline constexpr std::int32_t FAN_BIT_LAST_TILE = 0x400000;
inline constexpr std::int32_t FAN_BIT_CONCEALED = 0x10000000;
inline constexpr std::int32_t FAN_BIT_ALL_MELDED = 0x20000000;

// Bits of the mode word after a round: how the last winner won, several winners, a drawn round.
inline constexpr int ROUND_DRAWN = 0x2;
inline constexpr int ROUND_ON_DISCARD = 0x1000000;
inline constexpr int ROUND_SELF_DRAWN = 0x2000000;
inline constexpr int ROUND_ROBBED_KONG = 0x4000000;
inline constexpr int ROUND_SEVERAL_WINNERS = 0x10000000;

// Result codes of ResultCodeFor.
inline constexpr int MJ_RESULT_PLAIN = 10100;
inline constexpr int MJ_RESULT_SPECIAL = 229100;
inline constexpr int WIN_SCORE_SPECIAL = -1000;

class CMJRuleTable : public CTileDealTable {
 public:
  static constexpr int CHAIRS = 4;
  static constexpr int STATE_RECORD_SIZE = 10716;
  static constexpr int RESULT_RECORD_SIZE = 832;
  static constexpr int SUMMARY_WORDS = 41;
  // The meld block of the state record: per list 6 slots per chair, then the counts.
  static constexpr int MELD_SLOTS = 6;
  static constexpr int TILE_SLOTS = 36;
  static constexpr int MELD_BLOCK_WORDS = 1156;
  // Word positions of this layer in its records.
  static constexpr int STATE_WORDS_START = SNAPSHOT_SIZE / 4;      // 1441
  static constexpr int RESULT_WORDS_START = DEAL_RESULT_SIZE / 4;  // 145
  static constexpr int RESULT_NEXT_BANKER = RESULT_WORDS_START + 28;
  static constexpr int RESULT_PAYER_USER = RESULT_WORDS_START + 29;
  static constexpr int RESULT_WINNER_COUNT = RESULT_WORDS_START + 30;
  // Words of the claim-options summary that CollectOtherWins writes: 4 + one per chair.
  static constexpr int OTHER_WINS_WORDS = 4 + CHAIRS;

  enum MeldList { PUNGS = 0, CHOWS, EXPOSED_KONGS, CONCEALED_KONGS, ADDED_KONGS, MELD_LIST_COUNT };

  // Reads every field of the configuration and installs its six rule hooks process-wide.
  explicit CMJRuleTable(const TableConfig& config);
  ~CMJRuleTable() override;

  // Replaced operations of the bases.
  void Reset(int full) override;
  int BeforeStart() override;
  void RollDice() override;
  int StartGame(int* outChair, const StartTerms& terms) override;
  int GetStateRecordSize() override { return STATE_RECORD_SIZE; }
  int FillStateRecord(std::int32_t* record, int size, int viewer, int noTiles) override;
  int GetResultRecordSize() override { return RESULT_RECORD_SIZE; }
  int BuildRoundResult(std::int32_t* record, int size, int a, int b) override;
  int ChooseBankerChair() override;
  // Reads the next banker from a full result record (RESULT_RECORD_SIZE bytes).
  int ChooseBankerChairFor(const std::int32_t* record, int size, int value) override;
  void SetPlaying() override;
  int SettleScores(std::int32_t* record, int a, int b, std::int32_t* scores) override;
  int IsBankerSide(int a, int b, int chair) override;
  int ConvertScores(std::int32_t* record, int value, std::int32_t* scoreChanges,
                    std::int32_t* depositChanges) override;
  int Negate(int value) override { return -8; }
  // Prepares the automatic discard of the chair in word 3 of a discard request buffer of `size`
  // bytes; 0 (nothing written) when it is smaller than DISCARD_REQUEST_BYTES.
  int FillAutoDiscard(std::int32_t* record, int size) override;
  int GetWallStart() override;
  int GetWildPosition() override;
  int GetWildTileId() override;
  int ChooseDealChair() override { return m_banker; }
  int GetFirstActor() override { return m_banker; }
  int RoundsToDeal() override;
  int DealTiles() override;
  int DiscardTiles(int chair, const std::int32_t* ids) override;
  int IsWildKindTile(int tile) override;
  int SuitOfTile(int tile) override;
  int RankOfTile(int tile) override;
  // Opens the claim window on the latest discard: the turn bits go, MJ_STATE_CLAIMS_OPEN comes.
  void SetBit100() override;
  int AdvanceToChairWithTiles() override;
  int CopyHand(int value, const std::int32_t* source, int a, int b, std::int32_t* destination,
               int size) override;

  // Records.
  virtual int FillTableSummary(std::int32_t* summary, int size);
  virtual int FillMeldState(std::int32_t* block, int size);

  // Banker and tile facts.
  // result: a round result record of `size` bytes.
  virtual int NextBanker(const std::int32_t* result, int size);
  virtual int UpdateBankerRun(const std::int32_t* result, int size);
  virtual int WildAfterIndicator(int tile);
  virtual int CountWildsInHand(int chair);
  virtual int IsFlowerTile(int tile);

  // Turn and state changes.
  virtual DWORD EnterDrawnState();
  virtual int RestartTurn();
  virtual DWORD EnterPungState();
  virtual int MakeCurrent(int chair);
  virtual DWORD EnterChowState();
  virtual DWORD EnterKongState(int chair);
  virtual int TurnAfterKong(int chair);

  // Timing, drawing and request gates.
  virtual int IsTurnTimeUp(int chair, DWORD* elapsed);
  virtual int ClaimWindowClosed(int chair);
  virtual int DrawTile(int chair);
  virtual int DropHeadTile();
  virtual int IsSoleClaimant(int chair, int discarder);
  virtual int AcceptsRequests();
  virtual int ValidateKongClaim(const ClaimRequestRecord& record);
  virtual int ValidatePungClaim(const ClaimRequestRecord& record);
  virtual int ValidateChowClaim(const ClaimRequestRecord& record);
  virtual int ValidateExposedKong(const ClaimRequestRecord& record);
  virtual int ValidateConcealedKong(const ClaimRequestRecord& record);
  virtual int ValidateAddedKong(const ClaimRequestRecord& record);
  virtual int ValidateFlower(const FlowerRequestRecord& record);

  // Waiting rules (1 = the claim must wait) and the win claim.
  virtual int PungMustWait(const ClaimRequestRecord& record);
  virtual int ChowMustWait(const ClaimRequestRecord& record);
  virtual int KongMustWait(const ClaimRequestRecord& record);
  virtual int RobbedKongMustWait(const ClaimRequestRecord& record);
  // The variant may rewrite the record (a robbing claim read as a discard win).
  virtual int ValidateWinClaim(WinRequestRecord& record);
  virtual int CanRobExposedKong(int chair, int from, int tile);
  virtual int CanRobAddedKong(int chair, int holder, int tile);
  virtual int CanWinOnDiscard(int chair, int from, int tile);
  virtual int CanWinSelfDrawn(int chair, int holder, int tile);

  // A chair's pass on the claim window (the variant fills it). The two unused hooks keep their
  // places in the order of operations for a variant; nothing in the family calls them.
  virtual int PassClaim(int chair, int value) { return 0; }
  virtual int UnusedClaimHook1() { return 0; }
  virtual int OnKongDeclared(const ClaimRequestRecord& record);
  virtual int UnusedClaimHook2() { return 0; }

  // Executions (each returns 0).
  virtual int ExecutePung(const ClaimRequestRecord& record);
  virtual int ExecuteChow(const ClaimRequestRecord& record);
  virtual int ExecuteExposedKong(const ClaimRequestRecord& record);
  virtual int ExecuteConcealedKong(const ClaimRequestRecord& record);
  virtual int ExecuteAddedKong(const ClaimRequestRecord& record);
  virtual int ExecuteFlower(const FlowerRequestRecord& record);
  virtual int DrawReplacement(int chair);
  virtual int FindFlowerInHand(int chair);
  virtual int ReplaceFlower(int chair, int tile);
  virtual int AfterPung(const ClaimRequestRecord& record) { return 0; }
  virtual int AfterChow(const ClaimRequestRecord& record) { return 0; }
  virtual int AfterExposedKong(const ClaimRequestRecord& record) { return 0; }
  virtual int AfterConcealedKong(const ClaimRequestRecord& record) { return 0; }
  virtual int AfterAddedKong(const ClaimRequestRecord& record) { return 0; }
  virtual int AfterFlower(const FlowerRequestRecord& record) { return 0; }

  // Winner searches.
  virtual int ResolveWin(const WinRequestRecord& record);
  virtual int FindRobKongWinners(int requester, int from, int tile);
  virtual int FindRobAddedKongWinners(int requester, int from, int tile) {
    return FindRobKongWinners(requester, from, tile);
  }
  virtual int FindDiscardWinners(int requester, int from, int tile);
  virtual int SettleSelfDrawnWin(int chair, int holder, int tile);

  // Discard bookkeeping and the wall's end. DiscardTiles asks IsDiscardWild whether the discard
  // counts as a wild tile, and leaves a chair for which SitsOutClaims answers 1 without options.
  virtual int IsDiscardWild(int tile) { return IsWildKindTile(tile); }
  virtual int SitsOutClaims(int chair) { return 0; }
  virtual int OnWildDiscarded(int chair, int tile);
  virtual int OnPlainDiscarded(int chair, int tile);
  virtual int IsWallExhausted();
  // The second entry of the same question in the order of operations.
  virtual int IsWallExhaustedAlt() { return IsWallExhausted(); }
  virtual int KongSkipsReplacement(int chair) { return 0; }

  // Claim tests.
  virtual int GetClaimOptions(int chair, int tile, WinRecord* record, int mask);
  virtual int CanPung(int chair, int tile);
  virtual int CanKong(int chair, int tile, int mode);
  virtual int CanAddToPung(int chair, int tile);
  virtual int CanChow(int chair, int tile);
  // The chow check on the two hand tiles a chow claim names, with the offered tile: 1 or 0.
  virtual int ChowPairTest(const std::int32_t* pair, int tile);
  virtual int FlowerTestFor(int chair, int tile);
  virtual int CanWinWith(int chair, int tile);

  // Win evaluation.
  virtual int BasicWinTest(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int WinTest(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int EvaluateWin(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int EvaluateWinFor(int chair, int tile, WinRecord* record, WinSituation situation) {
    return EvaluateWin(chair, tile, record, situation);
  }
  virtual int ScoreFans(int chair, int tile, WinRecord* record, WinSituation situation);
  // Rewrites the mode word from the winners. It starts from 0 on purpose: the caller adds the
  // draw bit afterwards when the round ended without a winner.
  virtual int SetRoundEndFlags();
  virtual int ResultCodeFor(int chair);
  virtual int ScoreWinners(std::int32_t* record, int a, int b, std::int32_t* scores) { return 0; }
  virtual int FindResponsiblePayer(std::int32_t* record, int a, int b, std::int32_t* scores);
  // The closing step of the settlement; the variant settles kongs here.
  virtual int KongSettlement(std::int32_t* record, int a, int b, std::int32_t* scores) { return 1; }

  virtual int CloseKongWindow();
  virtual int ClearClaimOptions();
  // out: OTHER_WINS_WORDS words.
  virtual int CollectOtherWins(const ClaimRequestRecord& record, std::int32_t* out);

  // Meld and list helpers.
  virtual int HasPungMeld(int chair, const std::int32_t* tiles, int n);
  virtual int RemovePungMeld(int chair, const std::int32_t* tiles, int n);
  virtual int HasAddedKongMeld(int chair, const std::int32_t* tiles, int n);
  virtual int SameKindTiles(int a, int b);
  virtual int IndexInList(const std::vector<std::int32_t>& list, int tile);

  // Fan helpers.
  // The number of the five class counts that are not 0.
  virtual int CountUsedClasses(const std::int32_t* counts5);
  virtual int FanClassOf(int kind, int substitute);
  virtual int CountGroupClasses(int chair, int tile, const WinRecord* record, WinSituation situation,
                                int substitute, std::int32_t* counts5);
  virtual int CountMeldClasses(int chair, int substitute, std::int32_t* counts5);
  virtual int HasAnyMeld(int chair);
  virtual int AllMelds258(int chair);
  virtual std::uint32_t SpecialHandFlags(int chair);

  // The fan checks: each sets its bit in the record and returns its value, or 0.
  virtual int FanHeavenlyWin(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanEarthlyWin(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanBanker(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanAllPungs(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanPureSuit(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanMixedSuit(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanAllHonours(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanNoWilds(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanWildsInPlace(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanThreeWilds(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanFourWilds(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanReplacementWin(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanSingleWait(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanLastTile(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanWildDiscardRun(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanConcealedHand(int chair, int tile, WinRecord* record, WinSituation situation);
  virtual int FanAllMelded(int chair, int tile, WinRecord* record, WinSituation situation);

  // Read access for callers and tests.
  int ClaimTimeoutSecs() const { return m_claimTimeoutSecs; }
  PatternFlags Patterns() const { return m_patternFlags; }
  PatternFlags Patterns2() const { return m_patternFlags2; }
  int AnyChairMarked() const { return m_anyChairMarked; }
  int BankerRunCount() const { return m_bankerRunCount; }
  int SecondWildTile() const { return m_secondWildTile; }
  int HeadDrawCount() const { return m_headDrawCount; }
  int TailDrawCount() const { return m_tailDrawCount; }
  int HeadPosition() const { return m_headPosition; }
  std::int32_t ClaimOptionsOf(int chair) const { return ChairOk(chair) ? m_claimOptions[chair] : 0; }
  std::int32_t ClaimFlagsOf(int chair) const { return ChairOk(chair) ? m_claimFlags[chair] : 0; }
  int KongTile() const { return m_kongTile; }
  int KongChair() const { return m_kongChair; }
  int KongFromChair() const { return m_kongFromChair; }
  DWORD KongTime() const { return m_kongTime; }
  int WildDiscardsOf(int chair) const { return ChairOk(chair) ? m_wildDiscards[chair] : 0; }
  int WildDiscardChair() const { return m_wildDiscardChair; }
  int WildDiscardRun() const { return m_wildDiscardRun; }
  int ReplacementRun() const { return m_replacementRun; }
  const std::vector<MeldEntry>& Melds(int chair, MeldList list) const;
  const std::vector<std::int32_t>& Discards(int chair) const;
  const std::vector<std::int32_t>& Flowers(int chair) const;
  int PungsTaken(int taker, int giver) const { return Taken(m_pungsTaken, taker, giver); }
  int ChowsTaken(int taker, int giver) const { return Taken(m_chowsTaken, taker, giver); }
  int KongsTaken(int taker, int giver) const { return Taken(m_kongsTaken, taker, giver); }
  int TilesDrawn(int chair) const { return ChairOk(chair) ? m_tilesDrawn[chair] : 0; }
  int WinScore(int chair) const { return ChairOk(chair) ? m_winScore[chair] : 0; }
  const WinRecord& WinRecordOf(int chair) const { return m_winRecords[ChairOk(chair) ? chair : 0]; }
  int WinFromChair() const { return m_winFromChair; }
  int FirstWinner() const { return m_firstWinner; }
  int WinnerCount() const { return m_winnerCount; }
  int WinTile() const { return m_winTile; }

 protected:
  using ChairArray = std::array<std::int32_t, CHAIRS>;
  using TakenTable = std::array<std::int32_t, CHAIRS * CHAIRS>;

  bool ChairOk(int chair) const { return chair >= 0 && chair < CHAIRS && chair < m_chairCount; }
  static int Taken(const TakenTable& t, int taker, int giver) {
    return taker >= 0 && taker < CHAIRS && giver >= 0 && giver < CHAIRS ? t[taker + CHAIRS * giver] : 0;
  }
  static void AddTaken(TakenTable& t, int taker, int giver) {
    if (taker >= 0 && taker < CHAIRS && giver >= 0 && giver < CHAIRS) ++t[taker + CHAIRS * giver];
  }
  // The best of a win evaluation's candidate decompositions.
  struct WinChoice {
    WinChoice() { ClearWinRecord(&kept); }
    int best = 0;
    WinRecord kept;
  };
  // One candidate step: an accepted decomposition is merged with the evaluation's own words,
  // scored by ScoreFans and kept when it beats the best so far.
  void ConsiderWin(WinChoice& choice, int accepted, WinRecord& scratch, const WinRecord& base, int chair,
                   int tile, WinSituation situation);
  // A copy of the chair's kind counts, lowered by the tile's kind for an own draw.
  std::array<std::int32_t, KIND_SLOTS> HandCounts(int chair, int tile, WinSituation situation);
  // Takes the wall entry at index into the chair's hand.
  void TakeWallEntry(int chair, int index);
  bool ClaimsWindowOpen(DWORD since) const;
  int SomeOtherChairWins(int requester, int from, int tile);
  int RefusedByWildDiscardRule(int from);
  // 1 when the tile is the discard the claims are open on: the latest discard at the table, and
  // so the last one of that chair.
  int IsOpenDiscard(int from, int tile) const;
  // Takes the listed tiles (-1 skipped) out of the chair's kind counts.
  void TakeTiles(int chair, const std::int32_t* tiles, int n);
  // True when the hand, lowered for an own draw, holds no tile of either wild kind.
  bool NoWildsHeld(int chair, int tile, WinSituation situation);
  int SuitFan(int chair, int tile, WinRecord* record, WinSituation situation, int substitute);
  int WildsHeld(int chair);
  // Sets the four tile states of a meld, skipping -1.
  void SetStates(const std::int32_t* tiles, int n, int state);
  void AppendMeld(int chair, MeldList list, std::int32_t t0, std::int32_t t1, std::int32_t t2,
                  std::int32_t t3, std::int32_t from);
  void RemoveFromDiscards(int chair, int tile);
  struct ClaimedMeld;
  static const ClaimedMeld kClaimedPung, kClaimedChow;
  // Lays a claimed pung or chow: the two hand tiles and the claimed tile.
  int ExecuteClaimedMeld(const ClaimRequestRecord& record, const ClaimedMeld& meld);
  int KeepOneWinner(int from);
  int FinishWinnerSearch(int from, int tile, int count);

  int m_claimTimeoutSecs;
  int m_auxValue;  // AuxValue: copied into the table-state record only
  PatternFlags m_patternFlags;
  PatternFlags m_patternFlags2;
  int m_anyChairMarked = 0;
  int m_bankerRunCount = 1;
  int m_secondWildTile = -1;
  int m_headDrawCount = 0, m_tailDrawCount = 0, m_headPosition = 0;
  ChairArray m_claimOptions{}, m_claimFlags{};
  int m_kongTile = -1, m_kongChair = -1, m_kongFromChair = -1;
  ChairArray m_wildDiscards{};
  int m_wildDiscardChair = -1, m_wildDiscardRun = 0;
  int m_replacementRun = 0;
  int m_lastDiscardTile = -1;  // the latest tile discarded at the table
  DWORD m_kongTime = 0;
  std::array<std::array<std::vector<MeldEntry>, MELD_LIST_COUNT>, CHAIRS> m_melds;
  std::array<std::vector<std::int32_t>, CHAIRS> m_discards, m_flowers;
  TakenTable m_pungsTaken{}, m_chowsTaken{}, m_kongsTaken{};
  ChairArray m_tilesDrawn{};
  ChairArray m_winScore{};
  std::array<WinRecord, CHAIRS> m_winRecords{};
  int m_winFromChair = -1, m_firstWinner = -1, m_winnerCount = 0, m_winTile = -1;
};
