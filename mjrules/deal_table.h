// CTileDealTable: the table base with tiles. It keeps the wall as a list of tile entries, shuffles
// and deals it by rounds, counts each chair's tiles by kind, moves and discards tiles, runs a
// bidding phase that picks the banker, adds up tile points, takes a state snapshot that hides the
// other chairs' tiles, and reads or writes a test deal file. Its tile operations know nothing of
// Mahjong: a tile's suit and rank come from SuitOfTile and RankOfTile, which the rules tables
// replace.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mjrules/game_table.h"

// One wall entry: 7 words.
struct WallEntry {
  std::int32_t id = -1;  // -1 = empty
  std::int32_t suit = 0;
  std::int32_t rank = 0;
  std::int32_t state = 0;  // 0 in the wall, 1 held by a chair, -1 discarded, -2 taken in a working copy
  std::int32_t holder = -1;
  std::int32_t spare = -1;
  std::int32_t zero = 0;
};
using Wall = std::vector<WallEntry>;

// Empties the destination and copies every entry of the source; returns the new size.
int CopyWall(Wall& destination, const Wall& source);

inline constexpr int TILE_STATE_WALL = 0;
inline constexpr int TILE_STATE_HELD = 1;
inline constexpr int TILE_STATE_DISCARDED = -1;
inline constexpr int TILE_STATE_TAKEN = -2;
inline constexpr int TILE_STATE_MISSING = -999999;

// Rule-word bits of the bidding.
inline constexpr RuleFlags RULE_BIDS_END_AFTER_ROUND = 0x100000;
inline constexpr RuleFlags RULE_LOW_BIDS_WIN = 0x200000;

class CTileDealTable : public CGameTable {
 public:
  static constexpr int SNAPSHOT_SIZE = 5764;
  static constexpr int DEAL_RESULT_SIZE = 580;
  static constexpr int KIND_SLOTS = 64;
  static constexpr int MAX_SET_ASIDE = 32;
  static constexpr int MAX_BIDS = 32;
  static constexpr int BID_WORDS = 7;
  static constexpr int EXTRA_INTS = 512;
  // The test deal file in the program's folder, and its section.
  static constexpr const char* TEST_DEAL_FILE = "test.ini";
  static constexpr const char* TEST_DEAL_SECTION = "Card";

  // Reads the base's and the deal's fields of the configuration.
  explicit CTileDealTable(const TableConfig& config);
  ~CTileDealTable() override;

  // Replaced operations of the table base.
  void Reset(int full) override;
  void ChooseBanker() override;
  int PrepareRound(const std::int32_t* record, int size, int value) override;
  int GetStateRecordSize() override { return SNAPSHOT_SIZE; }
  // The 444-byte table state followed by the tiles as the viewer chair may see them: only its own
  // hand (unless noTiles is set) and, for the banker, the set-aside tiles; every other block is -1.
  int FillStateRecord(std::int32_t* record, int size, int viewer, int noTiles) override;
  int GetResultRecordSize() override { return DEAL_RESULT_SIZE; }
  int GetFirstGameFlag(const std::int32_t* record, int size, int value) override;

  // Added operations.
  virtual int FillAutoDiscard(std::int32_t* record, int size) { return 1; }
  virtual int SetBankerTeams();
  virtual int GetWallStart() { return 0; }
  virtual int GetWildPosition() { return m_tileCount / 2; }
  virtual int GetWildTileId();
  virtual int ChooseDealChair();
  virtual int GetFirstActor() { return m_banker; }
  virtual int ChooseDealChairFor(const std::int32_t* record, int size, int value);
  virtual int GetBankerFor(const std::int32_t* record, int size, int value) { return m_banker; }
  // 1 while state bit 0x200 is clear.
  virtual int IsNotBit200() { return (m_stateBits & 0x200) ? 0 : 1; }
  virtual int NextChairWithTiles(int chair);
  virtual void Shuffle();
  virtual void BuildWall(const std::vector<std::int32_t>& ids);
  // With [Card] Made non-zero, loads the deal from "Total" into the first tile-count entries of
  // the list, but only when it is a permutation of the tile ids (1; else 0 and the list stays);
  // with Made 0, writes the list as "Total" (0 when the file cannot be written).
  virtual int LoadOrSaveTestDeal(std::int32_t* list, int n);
  virtual int TestValue(const char* key, int* value);
  virtual int RoundsToDeal();
  virtual int DealTiles();
  virtual int IsFullSet();
  virtual int FindWallPos(int tile);
  virtual int WallTileAt(int position);
  virtual int ChairTileCount(int chair);
  virtual int IsHeldBy(int chair, int tile);
  // HoldsAll over a 64-place list.
  virtual int HoldsAll64(int chair, const std::int32_t* list) { return HoldsAll(chair, list, 64); }
  virtual int HoldsAll(int chair, const std::int32_t* list, int n);
  // Fills n entries with -1, then writes at most n ids held by the chair in wall order.
  virtual int ListChairTiles(int chair, std::int32_t* out, int n);
  virtual int FirstHeldTile(int chair);
  virtual int HolderOf(int tile);
  virtual int StateOf(int tile);
  virtual int SetTileState(int tile, int state);
  virtual int SetTileHolder(int tile, int chair);
  virtual int MoveTile(int tile, int chair);
  // Discards the listed ids (64 places, -1 = none). Every id must be in the wall and held by the
  // chair, and none listed twice; otherwise nothing changes and the result is 0.
  virtual int DiscardTiles(int chair, const std::int32_t* ids);
  virtual int TakeKindCount(int chair, int tile) { return DecKindCount(chair, FindWallPos(tile)); }
  virtual int GiveKindCount(int chair, int tile) { return IncKindCount(chair, FindWallPos(tile)); }
  virtual int DecKindCount(int chair, int position);
  virtual int IncKindCount(int chair, int position);
  virtual int IsWildKindTile(int tile);
  virtual int CountKinds(const std::int32_t* ids, int n, std::int32_t* counts);
  virtual int OrderByKind(const std::int32_t* kindFlags, const std::int32_t* ids, int n, std::int32_t* out);
  virtual int PickTilesByKind(const std::int32_t* wanted, int chair, std::int32_t* out);
  virtual int TakeHeldTileOfKind(Wall& copy, int chair, int kindIndex);
  virtual int FirstWallTileOfKind(int kindIndex);
  virtual int KindOfTile(int tile) { return SuitOfTile(tile) * m_kindBase + RankOfTile(tile); }
  // Counting over the first kind-count entries, and (the 2 forms) over the first
  // second-kind-count entries.
  virtual int CountNonZero(const std::int32_t* list);
  virtual int CountNonZero2(const std::int32_t* list);
  virtual std::int64_t SumKinds(const std::int32_t* list);
  virtual std::int64_t SumKinds2(const std::int32_t* list);
  virtual int FirstNonZero(const std::int32_t* list);
  virtual int FirstNonZero2(const std::int32_t* list);
  virtual int SuitOfTile(int tile) { return 0; }
  virtual int RankOfTile(int tile) { return tile + 1; }
  // Hooks for the derived tables: a look-up (-1 here), checks that pass (E to H) and point
  // hooks that give 0 (A, B).
  virtual int LookupHook(int a, int b) { return -1; }
  virtual int SameExceptBits(DWORD a, DWORD b, DWORD mask) { return (a & ~mask) == (b & ~mask) ? 1 : 0; }
  virtual int CheckHookE(int a, int b, int c) { return 1; }
  // Hands the current chair its own turn: state bit 0x100 (the Mahjong layer replaces it with
  // opening the claim window on a discard).
  virtual void SetBit100() { SetStateBits(0x100); }
  // Passes the turn on until a chair holding tiles has it; after one full turn without one it stops.
  virtual int AdvanceToChairWithTiles();
  virtual int CheckHookF(int a, int b, int c) { return 1; }
  virtual int CheckHookG() { return 1; }
  virtual int SumTilePoints(int a, const std::int32_t* ids, int c);
  virtual int ZeroHookA(int a, int b, int c) { return 0; }
  virtual int AddPoints(int a, const std::int32_t* ids, int c);
  virtual int ZeroHookB(int a, int b, int c) { return 0; }
  virtual int TilePoints(int tile);
  virtual int ClearMode(int a, int b, int c) {
    m_mode = 0;
    return 0;
  }
  // Appends the bid in words 3-5 (chair, passed, value) of a record of `size` bytes; bids beyond
  // 32, short records and invalid chairs are ignored (0).
  virtual int RecordBid(const std::int32_t* bid, int size, int* done);
  virtual int FinishBidding();
  virtual int CheckHookH(int value) { return 1; }
  virtual int IsTurnOverdue(int value);
  // Copies 64 words from source to destination, both of `size` bytes; 0 when they are smaller.
  virtual int CopyHand(int value, const std::int32_t* source, int a, int b, std::int32_t* destination,
                       int size);

  // Read access for callers and tests.
  const Wall& GetWall() const { return m_wall; }
  int TileCount() const { return m_tileCount; }
  int KindCountOf(int chair, int kindIndex) const;
  int FirstDealChair() const { return m_firstDealChair; }
  int FirstActor() const { return m_firstActor; }
  void SetFirstDealChair(int chair) { m_firstDealChair = chair; }
  int WallPosition() const { return m_wallPosition; }
  int WildPositionValue() const { return m_wildPosition; }
  int WildTile() const { return m_wildTile; }
  int BestBid() const { return m_bestBid; }
  int BidCount() const { return m_bidCount; }
  int PointsTotal() const { return m_pointsTotal; }
  int SetAsideTile(int i) const { return i >= 0 && i < MAX_SET_ASIDE ? m_setAside[i] : -1; }
  DWORD DealTick() const { return m_dealTick; }

 protected:
  bool KindSlot(int kindIndex) const { return kindIndex >= 0 && kindIndex < KIND_SLOTS; }
  // The path of the test deal file.
  static std::string TestDealPath();

  // Deal parameters.
  int m_tileCount, m_copiesPerKind, m_handCapacity, m_setAsideCount, m_kindCount, m_kindBase,
      m_secondKindCount;
  std::array<std::int32_t, 16> m_snapshotTable{};
  int m_turnTimeLimit;
  int m_summaryValue1, m_summaryValue2;  // carried for the derived tables' records only
  int m_highestBid, m_lowestBid, m_defaultBid;
  int m_firstDealChair = -1, m_firstActor = -1;
  Wall m_wall;
  std::array<std::array<std::int32_t, KIND_SLOTS>, MAX_CHAIRS> m_kindCounts{};
  std::array<std::int32_t, MAX_SET_ASIDE> m_setAside{};
  int m_bidCount = 0;
  std::array<std::array<std::int32_t, BID_WORDS>, MAX_BIDS> m_bids{};
  int m_bestBid = 0, m_wallPosition = 0, m_wildPosition = -1, m_wildTile = -1;
  int m_pointsTotal = 0;
  std::array<std::int32_t, EXTRA_INTS> m_derivedInts{};  // for the derived tables; in the snapshot
  std::array<std::int32_t, 8> m_tailWords{};             // the snapshot's closing words, with m_tailWord
  DWORD m_dealTick = 0;
  std::int32_t m_tailWord = 0;
};
