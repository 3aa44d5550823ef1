// The round's game data as the game object and the client windows read it: the seat map (chairs
// to view positions and back) and the getters over the server's game-start and round-end blocks.
// The client's game options keep the blocks (CQuboGameOptions on CMJGameData) and its seat voice
// set derives from CSeatMap; here the blocks are absent and every getter answers 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/types.h"

// Sizes of the blocks the game options keep.
inline constexpr int MJ_START_BLOCK_WORDS = 1269;  // 5076 bytes: enter-table data and round start
inline constexpr int MJ_START_SNAPSHOT_WORD = 49;  // the table snapshot starts here
inline constexpr int MJ_END_BLOCK_WORDS = 413;     // the round-end record's fixed words
inline constexpr int MJ_RESULT_ENTRY_BYTES = 176;
inline constexpr int MJ_RESULT_ENTRIES = 4;
inline constexpr int MJ_CODE_LIST_WORDS = 32;  // code lists: 32 words, -1 ends them

// Chairs (server seat numbers 0..n-1) to view positions (3 own seat at the bottom, 0 the next
// chair, 1 the opposite chair, 2 the previous chair; 1 unused at a three-player table) and back.
class CSeatMap {
 public:
  CSeatMap() = default;
  virtual ~CSeatMap() = default;
  CSeatMap(const CSeatMap&) = delete;
  CSeatMap& operator=(const CSeatMap&) = delete;

  // The two views beside p: four players p 0, 2 -> (1, 3), p 1, 3 -> (0, 2); three players
  // 0 -> (2, 3), 1 -> (0, 2), 2 -> (0, 3), 3 -> (0, 2); other counts (-1, -1).
  virtual void GetSideViews(int p, int* a, int* b) const;
  // The two other views: 0 -> (2, 1), 1 -> (0, 2), 2 -> (0, 1), other p (-1, -1); with three
  // players a view 1 in the first place moves to the second.
  virtual void GetOtherViews(int p, int* a, int* b) const;
  virtual int ViewToChair(int p) const;
  // (p + 3) mod 4, with three players 2 -> 0; NextView (p + 1) mod 4, with three players 0 -> 2.
  virtual int PrevView(int p) const;
  virtual int NextView(int p) const;
  // (x + 2) mod 4, of a view or of a chair alike.
  virtual int OppositeOf(int x) const;
  // 3 own chair, 0 next, 2 previous, 1 opposite (tested in this order), else -1.
  virtual int ChairToView(int c) const;
  virtual int PrevChair(int c) const;
  virtual int NextChair(int c) const;
  // The table view's back-buffer size, through the game host (0 without one).
  virtual int GetTableViewWidth() const;
  virtual int GetTableViewHeight() const;
  // Plays a sound resource through the game host.
  virtual void PlaySoundRes(int id, int flags);

  // The own chair: the game host's (0 without one).
  virtual int GetOwnChair() const;
  // True when the own chair is one of the table's: the views are placed from it, so without it
  // no chair has a view and no view a chair.
  bool OwnChairAtTable() const;

  int GetPlayerCount() const { return m_players; }
  void SetPlayerCount(int n) { m_players = n; }
  int GetWord2() const { return m_word2; }
  void SetWord2(int v) { m_word2 = v; }
  // The operation pane is taller on a small screen when this is 2.
  int GetWord3() const { return m_word3; }
  void SetWord3(int v) { m_word3 = v; }
  // 2 for the entity-drawn table, 1 for the GDI-drawn one, 0 before it is known.
  int GetTableViewKind() const { return m_viewKind; }
  void SetTableViewKind(int kind) { m_viewKind = kind; }

 protected:
  std::int32_t m_players = 4;
  std::int32_t m_word2 = 4;
  std::int32_t m_word3 = 1;
  std::int32_t m_viewKind = 0;
};

// The getters over the game-start block (w numbers) and the round-end block (e numbers). This
// class keeps no blocks: GetStartBlock and GetRoundEndBlock answer null and every getter 0.
class CMJGameData : public CSeatMap {
 public:
  using CSeatMap::GetTableViewHeight;
  using CSeatMap::GetTableViewWidth;

  // The game-start block (MJ_START_BLOCK_WORDS words), its table snapshot (from word 49) and the
  // round-end block (MJ_END_BLOCK_WORDS words); null while not kept.
  virtual std::int32_t* GetStartBlock() { return nullptr; }
  virtual std::int32_t* GetTableSnapshot();
  virtual std::int32_t* GetRoundEndBlock() { return nullptr; }

  virtual int IsChowAllowed() { return StartWord(28); }
  virtual int HasWildIndicator() { return GetStartBlock() && StartWord(36) != -1 ? 1 : 0; }
  // w14 bit 0x100: the current chair holds a drawn tile.
  virtual int HasOptionBit8() { return (StartWord(14) & 0x100) ? 1 : 0; }
  // w14 bit 0x1: set while a round is in play.
  virtual int IsRoundInPlay() { return (StartWord(14) & 0x1) ? 1 : 0; }
  virtual int IsFullClaimWait() { return StartWord(27); }
  virtual int GetConcealedKongFace() { return StartWord(29); }
  // Non-zero: stakes in silver (两), else in points (分).
  virtual int IsSilverStake() { return StartWord(21); }
  virtual int GetWildSortSwitch() { return StartWord(30); }
  virtual int GetSpecialSortSwitch() { return StartWord(31); }
  virtual int GetStartWord22() { return StartWord(22); }
  // e0 bit 0x2: the round ended without a winner.
  virtual int IsDrawnRound() { return (EndWord(0) & 0x2) ? 1 : 0; }
  virtual int IsWinTileApart() { return (EndWord(0) & 0x2000000) ? 1 : 0; }
  virtual int HasEndFlag1000000() { return (EndWord(0) & 0x1000000) ? 1 : 0; }
  virtual int HasEndFlag4000000() { return (EndWord(0) & 0x4000000) ? 1 : 0; }
  // e170; -1 no winner.
  virtual int GetWinnerChair() { return EndWord(170); }
  virtual int GetOptionWord() { return StartWord(14); }
  // Sets w14 (nothing while no block is kept).
  virtual void SetGameState(int v);
  virtual int GetBankerChair() { return StartWord(11); }
  virtual int GetStartWord12() { return StartWord(12); }
  virtual int GetCurrentChair() { return StartWord(13); }
  virtual int GetFrontIndex() { return StartWord(38); }
  virtual int GetWallStart() { return StartWord(32); }
  virtual int GetTailCount() { return StartWord(37); }
  // Copies w23-w26 (zeros while no block is kept).
  virtual void GetDice(std::int32_t out[4]);
  virtual int GetPointsPerFan() { return StartWord(10); }
  virtual int GetSilverPerFan() { return StartWord(9); }
  virtual int GetRoundNumber() { return StartWord(8); }
  virtual int GetWildIndicatorTile() { return StartWord(36); }
  virtual int GetWildIndicatorIndex() { return StartWord(33); }
  virtual int GetWildTile() { return StartWord(34); }
  virtual int GetWildTile2() { return StartWord(35); }
  virtual int GetTurnClaimFlags() { return StartWord(15); }
  virtual int GetStartWord19() { return StartWord(19); }
  virtual int GetTurnSeconds() { return StartWord(18); }
  virtual int GetClaimSeconds() { return StartWord(39); }
  virtual int GetAutoDelaySeconds() { return StartWord(40); }

  // Keep the round-start record (bytes long) in the start block; a pointer to w1201, or null
  // when nothing is kept (here).
  virtual std::int32_t* StoreRoundStart(const void* /*record*/, std::size_t /*bytes*/) { return nullptr; }
  // Keep the round-end record and its result entries; the number of entries kept (0 here).
  virtual int StoreRoundEnd(const void* /*record*/, std::size_t /*bytes*/) { return 0; }
  // Copies the 32-word list w1217-w1248 to out; the number of values before the first -1 (0 here).
  virtual int GetStartList(std::int32_t* /*out*/) { return 0; }
  // Copies chair i's 32-word list of the round-end block; the count before the first -1 (0 here).
  virtual int GetRoundEndHand(int /*i*/, std::int32_t* /*out*/) { return 0; }
  virtual int GetChairStartWord(int /*i*/) { return 0; }
  // Result entry i (MJ_RESULT_ENTRY_BYTES) of the last round end; null for i outside 0..3 or while
  // not kept (here).
  virtual const std::uint8_t* GetResultEntry(int /*i*/) const { return nullptr; }

  // Texts of the round lines.
  virtual std::string GetFanLabel() const { return std::string(); }
  virtual std::string GetKongLabel() const { return "杠"; }
  virtual std::string GetExtraLabel() const { return std::string(); }
  // "【第N局】庄：..." with the banker's name (the caller looks up the player of GetBankerChair).
  virtual std::string GetRoundStartText(const char* bankerName);
  // The result line of the round ("流局" or the winners' names); empty here.
  virtual std::string GetRoundResultText(const char* const /*names*/[4]) { return std::string(); }

  // Layout sizes of the client's panes.
  virtual int GetNamePlateLength() const { return 250; }
  virtual int GetOutTileGap() const { return 24; }
  // screen width x 14 / 18, 10 less on a small screen.
  virtual int GetTableViewWidth(int screenWidth, BOOL smallScreen) const;
  virtual int GetAdvertPaneHeight(int screenHeight) const { return screenHeight / 6; }
  // 72 on a small screen when word 3 is 2, else 36.
  virtual int GetOperatePaneHeight(BOOL smallScreen) const { return smallScreen && m_word3 == 2 ? 72 : 36; }
  // n x 32 + 72; on a small screen n x 16 + 56.
  virtual int GetPlayerListHeight(BOOL smallScreen) const {
    return smallScreen ? m_players * 16 + 56 : m_players * 32 + 72;
  }

 protected:
  // Word i of the start / end block; 0 while the block is not kept or i lies outside it.
  int StartWord(int i);
  int EndWord(int i);
};
