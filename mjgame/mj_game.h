// CMJGame: the general Mahjong table on top of the engine's game object. It keeps the tile areas,
// the turn-clock and claim blocks, the message log and the seat maths; the layers above it draw
// the table and play the variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_base.h"
#include "mjgame/claim_block.h"
#include "mjgame/game_host.h"
#include "mjgame/gdi_pictures.h"
#include "mjgame/tile_record.h"
#include "net/client/game_app.h"

struct TableSnapshotList;
struct RoundEndRecord;
struct DiscardNotice;
struct WinChanceNotice;
struct MeldNotice;

// A tile picture's dimensions: {step along the row, extent across, thickness}.
struct MJTileDims {
  std::int32_t w, h, d;
};

class CMJGame : public GameBase, public IMJGame {
 public:
  CMJGame();
  ~CMJGame() override;

  // The application's game data (through the host); null without a host.
  virtual CMJGameData* GetGameData();

  // Logs a request record that succeeded under one of the ids the log keeps (see the .cpp);
  // any other id goes to OnUnloggedGameMessage.
  void RecordGameMessage(std::int32_t id, const void* record) override;
  virtual void OnUnloggedGameMessage(std::int32_t /*id*/, const void* /*record*/) {}

  // Size constants of the variant; these are the general table's.
  virtual std::uint32_t GetRuleFlags() const { return 0; }
  virtual int GetWildRuleSwitch() const { return 1; }
  virtual int GetTileCount() const { return 152; }
  virtual int GetFlowerCount() const { return 0; }
  virtual int GetHandRowCapacity() const { return 18; }
  virtual int GetMaxHandTiles() const { return 14; }
  // The groups laid in a hand row (each takes four records from its far end: 17, 13, 9, 5).
  static int CountGroupsLaid(const MJTileRecord* row);

  // Seat maths. Chairs are 0..n-1; view positions: 3 own seat (bottom), 0 next chair, 1 opposite
  // chair, 2 previous chair.
  virtual int NextChair(int chair) const;
  virtual int PrevChair(int chair) const;
  virtual int OppositeChair(int chair) const;
  virtual int ChairToView(int chair) const;
  virtual int ViewToChair(int view) const;
  // The view position that acts after / before v (view 1 is skipped at a 3-player table).
  virtual int NextActingView(int view) const;
  virtual int PrevActingView(int view) const;
  virtual void NeighbourPairA(int view, int* a, int* b) const;
  virtual void NeighbourPairB(int view, int* a, int* b) const;

  virtual int GetTableViewWidth() const;
  virtual int GetTableViewHeight() const;
  // Plays a sound resource through the application (which honours its silence setting).
  virtual void PlaySoundRes(int id, int flags);

  // --- Turn clock data (the clock block's words) ---------------------------------------------
  virtual int IsClockRunning() const { return m_clock.words[1]; }
  virtual int GetClockFlag() const { return m_clock.words[11]; }
  virtual int GetClockSize() const { return 65; }
  virtual int GetCountdown() const { return m_clock.words[2]; }
  virtual void SetCountdown(int seconds) { m_clock.words[2] = seconds; }
  virtual void DecrementCountdown() { --m_clock.words[2]; }
  // The own seat's operation mode: 0 none, 1 pung wait, 2 kong choice, 3 chow choice, 4 win wait.
  virtual int GetOperationMode() const { return m_clock.words[10]; }
  // All words 0, then the GDI offsets of the hand (4, 4) and of the first digit (24, 25).
  virtual void ResetClock();
  // The hand position the clock points to (2 x the view position; odd values are in between).
  virtual int TC_GetPointTo();

  // --- Tiles and the own hand (filled by the hand, rule and geometry operations) -------------
  // Column of a tile in the tile sheets: 46 the back.
  virtual int TileImageIndex(int code) const;
  // Tile predicates of the rules with the round's wild tiles and the rule word.
  virtual int QueryIsWild(int code);
  virtual int QueryIsFlower(int code);
  virtual int QuerySpecialKind(int code);
  // Claim queries over a 32-code hand list: 1 when the claim is possible, out the hand codes.
  virtual int QueryKongClaim(const int* hand, int tile, int* out);
  virtual int QueryChowClaim(const int* hand, int tile, int* out);
  virtual int QueryPungClaim(const int* hand, int tile, int* out);
  // Suit 0-5 (-1 from 152 on, 0 for negative codes) and rank of a tile code.
  virtual int TileSuit(int code) const;
  virtual int TileRank(int code) const;
  // 10 x suit + rank; a special-kind tile sorts as the round's wild tile unless the round's
  // special-sort switch is set.
  virtual int TileSortKey(int code);
  int TileSortKeyOf(int code) { return TileSortKey(code); }
  // The four ids of a tile's kind into out[4]; their number (1 for kinds of single tiles).
  virtual int TileIdsOfKind(int code, int* out);
  // The other three ids of a tile's kind into out[3], in order; their number.
  virtual int OtherIdsOfKind(int code, int* out);
  // Highest index 17..0 of a record of row view in use with that code, or -1.
  virtual int FindHandTile(int view, int code);
  // Codes of the own raised hand tiles into out (up to 14); their number.
  virtual int CollectRaisedOwnTiles(int* out);
  // Highest index 17..0 of a hand tile of row view (the last tile of the hand), or -1.
  virtual int GetLastHandIndex(int view);
  // The round's wild tiles (-1 without game data).
  int GetWildTile1();
  int GetWildTile2();
  // --- Table geometry shared by the layers ---------------------------------------------------
  virtual int GetInfoPanelMargin();
  virtual int GetInfoPanelWidth() { return 212; }
  virtual int GetInfoPanelHeight() { return 120; }
  // The clock face: 65 x 65, 10 right of the panel's left edge, centred in its height.
  virtual void GetClockFaceRect(RECT* out);
  // The panel right of the clock face.
  virtual void GetInfoTextRect(RECT* out);
  // Room for two 106 x 99 dice side by side.
  virtual void GetDiceRect(RECT* out);
  // --- Wall counts ---------------------------------------------------------------------------
  // Stacks per side for the tile count and seat count; other combinations leave out untouched.
  virtual void GetStacksPerSide(int out[4]);
  virtual int GetWallSideCount(int view);
  virtual int GetWallSideStart(int view);
  // nUsed = flag on wall records 0 .. T - 1.
  virtual void SetWallUsed(int flag);
  // Applies the game data: the wild indicator face up, the tiles drawn from the tail and front.
  virtual void SetWallFromGameState();
  // The seats of the table (the wall, discard and flower layouts test it against 4).
  int GetSeatCount() const { return m_seatCount2; }
  void SetSeatCount(int n) { m_seatCount2 = n; }
  // The game's copy of seat-map word 3 (1 at first); nothing of the game reads it.
  int GetSeatWord3() const { return m_seatWord3; }
  void SetSeatWord3(int v) { m_seatWord3 = v; }
  // Non-zero on a small screen (through the host).
  BOOL IsSmallScreen() const;

  // --- Table geometry and the areas' records (mj_table_layout.cpp, mj_hand_rows.cpp, mj_melds.cpp,
  // mj_discards.cpp, mj_hands_laid_down.cpp). One code path for both tables: the general table
  // lays its records with the GDI sizes in a world of the table view's size, the entity-drawn
  // table sets its own sizes with its pictures. A view outside 0-3 leaves out untouched. ---------
  virtual void GetInfoPanelRect(RECT* out);
  virtual void GetOutTileRect(int view, RECT* out);
  // The own tile (hand record index) at (x, y) of the own hand area, or -1.
  virtual int HitTestRect1(int x, int y);
  // The hand index under (x, y) of the own hand area when dropping a dragged tile, or -1.
  virtual int HitTestRect2(int x, int y);
  virtual int GetHandRowOffsetX(int view);
  virtual int GetHandRowOffsetY(int view);
  // The hand area of a view position in world coordinates.
  virtual void GetHandAreaRect(int view, RECT* out);
  virtual int GetHandAreaWidth(int view);
  virtual int GetHandAreaDepth(int view);
  virtual void GetWallSideRect(int view, RECT* out);
  virtual void GetDiscardAreaRect(int view, RECT* out);
  virtual void GetFlowerAreaRect(int view, RECT* out);
  virtual void GetUsedFlowerRect(int view, RECT* out);
  // Flower records in use among the first GetFlowerCount of a view.
  virtual int CountFlowerRecords(int view);
  // The hand rows reset: records zeroed, the hand places laid, record 0 at the row's end.
  virtual void ResetHandRows();
  virtual void LayoutWall();
  virtual void GetWallTileRect(int index, RECT* out);
  // The face-up wild indicator's tile rectangle, empty otherwise; the own-tile-sized rectangle
  // centred on it (all zeros when the mark is empty).
  virtual void GetWallMarkRect(RECT* out);
  virtual void GetWallClickRect(RECT* out);
  // Every discard record zeroed and laid out: rows of ten on the side near the table's centre,
  // then outside it, a third and a fourth layer above them (the entity-drawn table also gives each
  // its view, face up).
  virtual void LayoutDiscards();
  // The four out-tile records zeroed (the entity-drawn table's: record v nRow v, nZ 3000, face up).
  virtual void ClearOutTiles();
  // Every flower record zeroed, the first GetFlowerCount of each view laid in a row.
  virtual void LayoutFlowers();
  // The tile into view v's first free discard record (the entity-drawn table's with the face of
  // v's out-tile record); a full row takes no further tile, silently.
  virtual void AddDiscard(int view, int tile);
  // nUsed = flag on every discard record.
  virtual void SetDiscardUsed(int flag);
  // The highest discard index of view v in use, -1 none.
  virtual int LastDiscardIndex(int view);
  // nUsed = flag on the four out-tile records; IsOutTileShown gives view v's (0 for a bad view).
  virtual void SetOutTilesVisible(int flag);
  virtual int IsOutTileShown(int view);
  // The last discard of the seat that played before the current chair becomes that seat's
  // out-tile (nothing while the current chair holds a drawn tile).
  virtual void TakeLastDiscard();
  // The tile into view v's first free flower place (of GetFlowerCount); none free: nothing.
  virtual void AddFlowerRecord(int view, int tile);
  // The rows from the game data's table snapshot (a running game entered): the discards, the
  // flowers, and RebuildAreas the hands as face-down rows of 13 with every chair's melds.
  virtual void SetDiscardsFromGameState();
  virtual void SetFlowersFromGameState();
  virtual void RebuildAreas();
  // --- Hand rows (view p; records 0-13 are the hand loops', 0 the drawn-tile slot) ------------
  // Code lists: 32 entries, -1 empty.
  static int ClearCodeList(int* list);
  static int CountCodes(const int* list);
  static void RemoveCodeFromList(int* list, int code);
  // True for a code a tile record may show: a tile of the full set or the back of a hidden one.
  static bool IsShownCode(int code);
  // Every code of a list that no record may show becomes -1 (each list from the server passes
  // here before its codes reach the records); how many did, logged with what the list is.
  int DropUnshownCodes(int* list, const char* what);
  // Stores the codes of a list into records 1, 2, ... (0, 1, ... for StoreHandCodes); at most
  // record 13 (a surplus is logged and left out). The number stored.
  virtual int StoreHandCodesFrom1(int p, const int* list);
  virtual int StoreHandCodes(int p, const int* list);
  // The hand from a list, from record 1 (0 while a drawn tile is held), marking records in use.
  virtual void SetSeatHand(int p, const int* list);
  virtual void SetDrawnTile(int p, int code);
  // After a claim: the first hand tile becomes the drawn-tile slot.
  virtual void InsertDrawnRecord(int p);
  // Removes one tile of that code from the hand (the higher one of two).
  virtual void RemoveHandTile(int p, int code);
  virtual void MarkSeatHand(int p);
  // Merges the drawn tile into the sorted hand (a wild tile goes to the end unsorted).
  virtual void RelayoutSeatHand(int p);
  // Appends the own hand tiles' codes to list from index count, leaving out the first tile of
  // code except (-1: none); the new count.
  virtual int CollectOwnHandCodes(int* list, int count, int except);
  virtual int CollectHandCodes(int p, int* list);
  // Sorts the codes of records first..last of a hand row by descending sort key, stably; wild
  // tiles (unless the round's wild-sorting switch is set) go last in their order.
  virtual void SortHandTiles(MJTileRecord* records, int first, int last);
  // Adds 1 to counts[kind] (64 entries) for each own hand tile of records 0-13 whose kind is not
  // 0; kinds outside the table are left out. The number counted.
  virtual int CountOwnKinds(int* counts);
  // --- Melds (message words: 3 claimer, 4 discarder, 5 claimed or fourth tile, 6-8 hand tiles,
  // 10 the replacement tile) --------------------------------------------------------------------
  virtual void AddChowMeld(int p, const std::int32_t* msg);
  virtual void AddPungMeld(int p, const std::int32_t* msg);
  virtual void AddExposedKongMeld(int p, const std::int32_t* msg);
  virtual void AddConcealedKongMeld(int p, const std::int32_t* msg);
  virtual void AddAddedKongMeld(int p, const std::int32_t* msg);
  // Row p already holds a group with every tile of the message (words 5-8, -1 left out): the
  // meld is on the table, as when a server echoes the own meld laid from its reply.
  bool MeldOnTable(int p, const std::int32_t* msg) const;
  // Taking the meld's tiles out of the claimer's hand.
  virtual void TakePungChowTiles(int p, const std::int32_t* msg);
  virtual void TakeExposedKongTiles(int p, const std::int32_t* msg);
  virtual void TakeConcealedKongTiles(int p, const std::int32_t* msg);
  virtual void TakeAddedKongTile(int p, const std::int32_t* msg);
  // How far a row's meld groups are moved down (the variant lowers the left row's by 10).
  virtual int GetMeldRowShift(int /*p*/) { return 0; }
  // --- Own-hand marks from records (mj_hand_marks.cpp) -----------------------------------------
  // Flowers first: with a flower in the hand only the flowers are choosable and the operation
  // buttons are off; the flowers in the hand.
  virtual int MarkSelectableTiles();
  // Kong candidates: only own hand tiles whose kind is four times in the hand and pungs.
  virtual void MarkValidTiles();
  // nDimmed and nRaised 0 on own records 0-13.
  virtual void ClearHandMarks();
  // Record 0 of each row and the own hand from the game data, then the own hand sorted (the
  // argument is the caller's reason, 1 round start, 0 next round, and changes nothing).
  virtual void UpdateOwnHandState(int reason);

  // --- GDI drawing of the general table (mj_gdi_drawing.cpp, mj_gdi_repaint.cpp) --------------
  // Only the GDI table view and these operations call them; the entity-drawn table overrides
  // every one its own code reaches. The skin's pictures (a picture the skin lacks stays null,
  // with a log line, and its tiles are not drawn) and the four fonts, made on the first call,
  // as the object may be built before main.
  virtual void LoadTableResources();
  virtual void LoadSkinBitmaps();
  virtual void CreateFonts();
  HBITMAP GetGdiPicture(int slot) const {
    return slot >= 0 && slot < GDI_PICTURE_COUNT ? m_gdiPictures[slot] : nullptr;
  }
  // The fonts: escapement 2700, upright, 900, upright (height -16, weight 400).
  HFONT GetGdiFont(int i) const { return i >= 0 && i < 4 ? m_gdiFonts[i] : nullptr; }
  // The whole table into dc: stake text, wall, per view hands, discards, out-tile and flowers
  // (view 1 skipped with three players), the clock last. Every tile keyed 0xFF0000.
  virtual void DrawAllAreas(HDC dc);
  // Sides 1, 2, 3, 0 (side 0 from its last stack), the lower tile of a stack first; then a lifted
  // face-up indicator again, enlarged, at the wall click rectangle.
  virtual void DrawWall(HDC dc);
  virtual void DrawHands(HDC dc, int v);
  virtual void DrawHandPos0(HDC dc);
  virtual void DrawHandPos1(HDC dc);
  virtual void DrawHandPos2(HDC dc);
  virtual void DrawHandPos3(HDC dc);
  virtual void DrawDiscards(HDC dc, int v);
  virtual void DrawDiscardsPos0(HDC dc);
  virtual void DrawDiscardsPos1(HDC dc);
  virtual void DrawDiscardsPos2(HDC dc);
  virtual void DrawDiscardsPos3(HDC dc);
  virtual void DrawFlowers(HDC dc, int v);
  virtual void DrawFlowersPos0(HDC dc);
  virtual void DrawFlowersPos1(HDC dc);
  virtual void DrawFlowersPos2(HDC dc);
  virtual void DrawFlowersPos3(HDC dc);
  virtual void DrawOutTile(HDC dc, int v);
  // The face, the hand at its position and the countdown's two digits (0-99), keyed 0x00FF00.
  virtual void DrawClock(HDC dc);
  // The banker's and the stake's lines right of the clock, while a round is in play.
  virtual void DrawStakeText(HDC dc);
  // Region repaints through the host's GDI view: the region drawn over the view's background
  // off screen and copied to the window (no view: nothing happens).
  virtual void PaintWall();
  virtual void PaintWallArea();
  virtual void PaintDiscards(int v);
  virtual void PaintOutTile(int v);
  virtual void DrawInfoPanel();
  // The dice and the deal, blocking the UI thread with the host's pauses.
  virtual void RollDiceTwice();
  virtual void RollDice(int a, int b);
  virtual void DrawDice(int a, int b, int frame);
  virtual void PlayDealAnimation();

  // --- Own-hand choice and input (mj_hand_marks.cpp) ------------------------------------------
  // nMarked 0 on own records 0-13 and on the dragged tile's copy.
  virtual void ClearSelection();
  // The claim options of the chow entry choosable, every other own hand tile dimmed.
  virtual void MarkClaimOptionTiles();
  // Row p: nRaised only on record index (0-13); other rows or indices change nothing.
  virtual void RaiseHandTile(int p, int index);
  // First record 0-13 of row p that is raised and in use, or -1.
  virtual int FindFirstSelected(int p);
  // The own tile under (x, y) of the view (HitTestRect1 inside the own hand area), or -1.
  virtual int HitTestHand(int x, int y);
  // Ends a tile drag in progress where the display's cursor lies in the table view.
  virtual void GetCursorInView();
  // The drop of a tile drag at (x, y) of the view; the mouse capture is released. 0.
  virtual int OnHandMouseUp(UINT flags, int x, int y);
  // Completes a tile drag at hand index to: the tile lands on to (on to - 1 moving right), the row
  // is redrawn with the tile sound and the drag ends (gdi_hand_input.cpp).
  virtual void MoveHandTile(int to);
  // --- Hands laid down at the round end (mj_hands_laid_down.cpp) -----------------------------
  // Row p (0-3) face up from list, the drawn-tile slot kept apart / taken from the list.
  virtual void SetHandWithDrawnTile(int p, const int* list);
  virtual void SetHandTiles(int p, const int* list);
  // One per view position: rows 0-3 laid from one table of row positions.
  virtual void SetHandWithDrawnTilePos0(const int* list) { LayDownWithDrawnTile(0, list); }
  virtual void SetHandWithDrawnTilePos1(const int* list) { LayDownWithDrawnTile(1, list); }
  virtual void SetHandWithDrawnTilePos2(const int* list) { LayDownWithDrawnTile(2, list); }
  virtual void SetHandWithDrawnTilePos3(const int* list) { LayDownWithDrawnTile(3, list); }
  virtual void SetHandTilesPos0(const int* list) { LayDownHandTiles(0, list); }
  virtual void SetHandTilesPos1(const int* list) { LayDownHandTiles(1, list); }
  virtual void SetHandTilesPos2(const int* list) { LayDownHandTiles(2, list); }
  virtual void SetHandTilesPos3(const int* list) { LayDownHandTiles(3, list); }

  // --- Server notifications of the round and the turn, the general table's clock --------------
  // (gdi_round_notices.cpp, gdi_turn_notices.cpp, gdi_clock.cpp). The notification sink hands each
  // game notice to one of these with the record's bytes, valid only during the call; each parses
  // its record first and drops a short one (logged). A chair at no view position touches no tile
  // record and moves no clock hand; a wall index outside the wall leaves the wall as it is. The
  // general table's versions draw through the GDI view's region repaints; the entity-drawn table
  // overrides those that differ and shares the steps that do not.
  // The round begins: the GDI view's start button hidden, the message log, areas and own row
  // reset, then the dice, the deal, the turn display and the clock, one after the other on the UI
  // thread; a wild indicator is lifted for two seconds.
  virtual void OnRoundStart();
  // Called before a move of the round is handled: the entity-drawn table ends its dice and deal
  // animation at once (the general table's opening blocks until it is over).
  virtual void FinishDealAtOnce() {}
  // The own chair's dealt hand (at most 32 codes), sorted (SortDealtHand) and shown with the deal
  // sound.
  virtual void OnDealHand(const std::uint8_t* data, std::size_t length);
  // The round-end sound, then every hand laid down face up (LayDownRoundEnd).
  virtual void OnRoundEnd(const std::uint8_t* data, std::size_t length);
  // A looker-on whose permission to see the watched hand is withdrawn sees it face down again.
  virtual void OnLookOnPermission(const std::uint8_t* data, std::size_t length);
  // A player came back (1) or left (2): a chat line; other kinds: nothing.
  virtual void OnPlayerLeftOrBack(const std::uint8_t* data, std::size_t length);
  virtual void OnTileDrawn(const std::uint8_t* data, std::size_t length);
  virtual void OnDiscard(const std::uint8_t* data, std::size_t length);
  // The server ended the turn's time: the automatic timers killed; for a player whose claim time
  // on view 0's discard still runs at the own seat, the mode and countdown cleared and the clock's
  // time-out run.
  virtual void OnTurnTimeout(const std::uint8_t* data, std::size_t length);
  virtual void OnFlower(const std::uint8_t* data, std::size_t length);
  virtual void OnPung(const std::uint8_t* data, std::size_t length);
  virtual void OnChow(const std::uint8_t* data, std::size_t length);
  // The three kongs (exposed, from the hand, on a pung) share one handler, told which by id.
  virtual void OnKong(std::int32_t id, const std::uint8_t* data, std::size_t length);
  virtual void OnPungAnnounce(const std::uint8_t* data, std::size_t length);
  virtual void OnChowAnnounce(const std::uint8_t* data, std::size_t length);
  virtual void OnWinChance(const std::uint8_t* data, std::size_t length);
  // The claim offers of another seat's discard (view d) to the own seat: the claim option block
  // rebuilt from the server's flags and the own hand, and the buttons the flags offer; with no
  // claim anywhere (and no full claim wait) only the claim window closes (mj_claim_offers.cpp).
  virtual void OfferClaims(const DiscardNotice& notice, int d);
  // A kong the own seat may rob: the win entry and the win and pass buttons.
  virtual void OfferWinOnKong(const WinChanceNotice& notice);
  // The steps both tables share where they differ in one thing: a draw takes the previous seat's
  // enlarged discard into its discards only while it is shown or always; the kongs' voices for
  // every kong or only for a kong of four own tiles; a win chance on a pung's kong restarts the
  // countdown with the claim time or not. A laid pung or chow (id).
  void TileDrawnSteps(const std::uint8_t* data, std::size_t length, bool onlyShownOutTile);
  void KongSteps(std::int32_t id, const std::uint8_t* data, std::size_t length, bool everyKongVoiced);
  void WinChanceSteps(const std::uint8_t* data, std::size_t length, bool claimTimeOnPung);
  void OnClaimedMeld(std::int32_t id, const std::uint8_t* data, std::size_t length);
  // A meld notice of view v for a meld already on the table (logged): the notice changes nothing.
  bool EchoesLaidMeld(int v, const MeldNotice& rec);
  // The round end's steps after its sound: the buttons off, the marks cleared and every chair's
  // hand laid down face up from the game data, a winner's with the winning tile apart
  // (MarkWinningSeat).
  void LayDownRoundEnd(const RoundEndRecord& rec);
  // How a winning seat is shown at the round end: here its out-tile holds the winning tile with
  // the winning face ("MJ_HU").
  virtual void MarkWinningSeat(int view, int tile);
  // The dealt own row sorted: here at once with SortHandTiles.
  virtual void SortDealtHand();
  // The clock started for the current chair of the game data (turn or claim time), its hand
  // pointing there, and the view's clock timer; the clock repainted.
  virtual void StartClock();
  // The clock's words for the current chair of the game data: shown, running, the turn time when
  // the chair holds a drawn tile else the claim time, the digits, the hand pointing at the chair
  // (*hand that position, -1 when the chair has no seat and the hand stays); false without game
  // data (nothing set).
  bool SetClockForCurrentChair(int* hand);
  // The hand moved from position from to position to: word 4 set to each step in turn, with a
  // clock repaint and the host's pause of 100 ms after each (the UI thread waits in it).
  virtual void TC_MoveClockHand(int from, int to);
  // The steps of a hand move (the step rule both clocks follow) into steps[10], -1 filled; their
  // number: four steps back for a distance of 4, 7 and the target for 6, one step towards the
  // target and the target for 2, none otherwise.
  static int ClockHandSteps(int from, int to, std::int32_t steps[10]);
  // The clock repainted over the view's background.
  virtual void PaintClock();
  // Claim buttons 1, 2, 3 and 5 off (the win button stays as it is) and the operation mode 0;
  // nothing for a looker-on.
  virtual void ResetOperationButtons();
  // The turn display: the buttons laid out, off and shown; at the own turn the flowers first, the
  // own kongs and the win offer of the game data.
  virtual void ShowTurnState();
  // The GDI view's start button hidden (nothing without that view).
  void HideStartButton();
  // The wild indicator's wall record lifted (shown enlarged) and view timer 3 armed for ms; false
  // without an indicator or with one outside the wall (nothing marked, no timer).
  bool LiftWildIndicator(UINT ms);
  // Record 0 of each row (the seat holding a drawn tile) and the own hand (backs for a looker-on)
  // from the game data, unsorted.
  void SetOwnRowFromGameData();
  // A chat line of the system about the player at a chair (a printf format with the tag and the
  // text colours and the name); false, logged and nothing written, for a chair not at the table.
  bool WriteSeatLine(const char* format, int chair);
  // The table rebuild's steps: the areas laid out and the automatic timers killed; the wall,
  // discards, last discard, flowers, hands and melds from the game data; the own row, the turn, the
  // info panel, the round marked running and the clock; the own row sorted (from the drawn tile
  // when the own seat holds one) and shown. A player's request telling the server it is back.
  void RebuildFromGameData();
  void TellServerBackAtTable();
  // The turn moved on: the automatic requests for a departed seat (timers 10 and 11) are killed.
  virtual void KillAutoTimers();
  // The turn clock ran out: the client moves for the player (gdi_clock_timeout.cpp; the variant's
  // own in clock_timeout.cpp).
  virtual void OnClockTimeout();
  // The win request of the own seat; the general class answers the sender's result as it is.
  virtual int DoWin();

  // --- Own operations and buttons (filled by their issues) ----------------------------------
  // The win button of every table class: the win request.
  virtual void OnWinButton() { DoWin(); }
  // The own chow of the raised tiles, the own concealed kong of a tile and the kong of a tile onto
  // the own pung; 1 when laid.
  virtual int OwnChowChoice();
  virtual int OwnKongFromHand(int code);
  virtual int OwnKongOnPung(int code);
  // Asks the server for request 229505 unless this client only looks on; the connection's result.
  BOOL SendLookOnRequest();

  // --- What the GDI table view calls (its buttons, hooks and the hand's mouse) ----------------
  // The operation bar's buttons (gdi_bar_actions.cpp); the entity-drawn table has its own (the
  // win button is above).
  virtual void OnStartButton();
  virtual void OnPungButton();
  virtual void OnKongButton();
  virtual void OnChowButton();
  virtual void OnPassButton();
  // Whether extra button i (0-4) is there, and its operation: none in these classes.
  virtual int QueryExtraButton(int /*i*/) { return 0; }
  virtual void OnExtraButton(int /*i*/) {}
  // The ready signs at the view's first update; the view is closing (nothing to do here).
  virtual void ShowReadyIcon() {}
  virtual void OnViewClosing() {}
  // The whole table rebuilt from the game data of a running round (a looker-on entering it, a
  // player coming back, the network-failure road): the server told the player is at the table,
  // then the steps of RebuildFromGameData. The seat-left flags (the variant's) stay as they are.
  virtual void ResetForNewRound();
  // The round-running flag of the entity-drawn table; the general table keeps none.
  virtual void MarkRoundStarted() {}
  // The general class's hand mouse (gdi_hand_input.cpp), with the view's coordinates; each answers
  // the cursor kind the view shows (0 arrow, 1 hand, 2 size-all).
  virtual int OnHandMouseDown(UINT flags, int x, int y);
  virtual int OnHandMouseMove(UINT flags, int x, int y);
  virtual void OnHandClick(UINT flags, int x, int y);
  // The GDI view's claim buttons (gdi_buttons.cpp): button n (1 pung 碰, 2 kong 豆, 3 chow 吃,
  // 4 win 胡, 5 pass 过) highlighted and enabled, or not; other n: nothing.
  virtual void SetOperationButton(int n, int enabled);
  virtual void ShowAllOperationButtons(int enabled);
  // The five shown or hidden; a looker-on always gets them hidden.
  virtual void EnableOperationButtons(int show);
  // The five in a row right-aligned above the own seat's name plate, 20 pixels apart (10 on a
  // small screen).
  virtual void LayoutOperationButtons();
  // The areas reset for a round from their records alone: the wall laid and in use, the hand
  // rows, the discards, out-tiles and flowers, the clock (gdi_view_hooks.cpp).
  virtual void LayoutAllAreas();
  // View timers: the view's clock timer ticks the turn clock, 3 ends the enlarged wild indicator
  // of a wall click, 4 the wild drawn tile's mark, 7 gives the look-on request back, 10 and 11 play
  // the automatic draw and discard; others: nothing.
  void OnTimer(UINT_PTR id) override;
  // One second of the turn clock while the countdown runs: one second less, the clock repainted,
  // a beep in the last five seconds of a running clock, and on reaching 0 the time-out.
  virtual void ClockTick();
  // The own discard and flower of own row record handIndex (0-13, a hand tile; else 0, nothing
  // sent): the discard 1 when discarded, the flower 1 when a replacement tile came.
  virtual int OwnDiscard(int handIndex);
  virtual int OwnFlower(int handIndex);

  // --- Own moves, requests and voices shared by both tables (mj_own_moves.cpp, mj_own_melds.cpp,
  // mj_requests.cpp, gdi_own_moves.cpp) ----------------------------------------------------------
  // Each sends its request, reads the server's answer and then lays the table in a fixed order; 1
  // when the move was made. The general table's are the GDI view's (no flying tiles, region
  // repaints, 0 or not from the server); the entity-drawn table overrides what differs.
  virtual int OwnPung();
  virtual int OwnExposedKong();
  // The own draw: 1 when a tile came. A lost link takes the connection's network-failure road; a
  // refusal of the server is a chat line, and the table stays as it is.
  virtual int RequestDraw();
  // A wild drawn tile shows the wild picture for a second (view timer 4 ends it).
  virtual void MarkWildDrawnTile();
  // The win button and the win entry from a draw's flags word (value 8 offers the win).
  virtual void SetWinOffer(int flags);
  // Whether the own hand holds a kong to declare on its turn: the kong entry and button 2.
  virtual void CheckOwnKongs();
  // View v's flowers shown: the general table repaints v's flower area.
  virtual void ShowFlowerRecords(int view);
  // Operation mode written (the entity-drawn table also binds its tile controls again).
  virtual void SetOperationMode(int mode);
  // The seats' voices: the name of an action kind (0 "peng0", 1 "peng1", 2/4/6 "gang0", 3 "gang1",
  // 5/7 "gang2", 8 "chi0", 9 "chi1", 10 "hu0", 11 "hu1", 12 "hua0", 13 "hua1", else ""), the voice
  // folder of a seat (ends in a separator; empty while unknown), and unless silent the action's and
  // the tile's voice (its sort key as the name) from that folder: here through the system player.
  virtual void ActionSoundName(std::string& out, int kind);
  virtual void GetSoundFolder(std::string& out, int seat);
  virtual void PlayActionSound(int seat, const std::string& name);
  virtual void PlayTileSound(int view, int code);
  // Unless silent, the seat's voice folder + file name through the system player.
  void PlaySystemVoice(int seat, const std::string& fileName);
  // Requests (mj_requests.cpp). Reply blocks: 8 words (draw, flower, meld replies) or 12 (kong
  // claim), copied on RC_OK. Record out: the request's 16 words (a meld message), copied before
  // sending; null allowed.
  // 1 when a replacement tile came (229060).
  virtual int SendFlower(int tile, std::int32_t* replyBlock);
  // 1 when the own discard went out, whatever the answer (221080, logged); the record sender gives
  // the server's answer (RC_SEND_FAILED after a failed exchange).
  virtual int SendDiscard(int tile);
  virtual int SendDiscardRecord(int tile);
  // The claims without a reply (229020 chow, 229010 pung, 229005 pass): nothing usable.
  virtual int SendChow();
  virtual int SendPung();
  virtual int SendPass();
  // The kong claim, form 1 (the kong entry's options) or 2 (three given tiles); 1 on RC_OK.
  virtual int SendKong(std::int32_t* replyBlock);
  virtual int SendKongAlt(const int* tiles, std::int32_t* replyBlock);
  // The win on the own drawn tile (kind 2), or on the win entry's tile (kind 4 robbing a kong,
  // else 1); the result code, 0 when the exchange failed.
  virtual int SendWin();
  virtual int SendWinAlt();
  // The pung (229025); the result code, 0 when the exchange failed.
  virtual int SendPungConfirm(std::int32_t* recordOut);
  // The kong of the tile's four own tiles (229047); 1 on RC_OK.
  virtual int SendKongFromHand(int tile, std::int32_t* recordOut, std::int32_t* replyBlock);
  // The own draw (229000); 1 when a tile came, 0 on RC_NO_TILE (word 1 of the block -1) or failure.
  // refusal (when given): the server's text of any other answer, empty when none came or it was
  // RC_OK or RC_NO_TILE.
  virtual int SendDraw(std::int32_t* replyBlock, std::string* refusal = nullptr);
  // The general table's chow of two tiles (229030), exposed kong (229045) and kong onto the own
  // pung (229049): 1 on RC_OK.
  virtual int SendChowTiles(int tile1, int tile2, std::int32_t* recordOut);
  virtual int SendExposedKong(std::int32_t* recordOut, std::int32_t* replyBlock);
  virtual int SendKongOnPung(const int* tiles, std::int32_t* recordOut, std::int32_t* replyBlock);
  // The automatic draw and discard (the server chooses the tile) this client sends for another
  // seat: here for the next chair, the seat the clock's time-out arms them for.
  virtual void SendAutoDraw();
  virtual void SendAutoDiscard();
  // The view timers of the automatic draw and discard for another seat.
  static constexpr UINT_PTR kAutoDrawTimer = 10;
  static constexpr UINT_PTR kAutoDiscardTimer = 11;

  // The own chair (0 without a host).
  int GetOwnChair() const;
  // True when the own chair is one of the table's (0..n-1): every seat is placed from it, so with
  // the own chair outside the table (a bad launch argument, chair 3 at a table of three) no chair
  // has a seat and no seat a chair.
  bool OwnChairAtTable() const;
  // OwnChairAtTable, and a log line naming the own chair and the table when it is not; `what` is
  // what is left undone.
  bool CheckOwnChair(const char* what);
  int GetViewKind() const { return m_viewKind; }
  int GetPlayerCount() const { return m_playerCount; }
  void SetPlayerCount(int count) { m_playerCount = count; }
  // True when view position v holds a drawn tile (its record 0 is in use).
  BOOL HasDrawnTile(int view) const;
  // 1 when row p's hand is known (record 1 is not a hidden tile); 0 for a row outside 0-3.
  virtual int IsHandFaceUp(int p);
  // Row p's hand records in use (0-13) become hidden tiles; record 0 always. A row outside 0-3:
  // nothing.
  virtual void HideSeatTiles(int p);
  // Shows row p's records: the general table repaints its hand area with its neighbours' rows.
  virtual void ApplyHandData(int p);

  // The message log, cleared when a round starts.
  const std::vector<GameMessageLogRecord>& GetMessageLog() const { return m_msgLog; }
  int GetMessageSerial() const { return m_msgSerial; }
  int GetOwnMessageCount() const { return m_ownMsgCount; }
  void ClearMessageLog();

 protected:
  // Zeroes every tile area and the blocks kept with them.
  void ZeroAreas();

  // --- Own moves' shared steps (mj_own_moves.cpp, mj_own_melds.cpp, gdi_own_moves.cpp) --------
  // Entry k of the claim option block (49 integers; 1 pung, 2 kong, 3 chow, 4 win, 5 pass).
  const std::int32_t* ClaimBlockEntry(int k) const { return m_claimBlock + CLAIM_ENTRY_WORDS * k; }
  std::int32_t* ClaimBlockEntry(int k) { return m_claimBlock + CLAIM_ENTRY_WORDS * k; }
  // The wall record a tile was taken from goes and the wall is painted (an index outside the
  // game's tiles: nothing, logged); a seat's enlarged discard goes.
  void TakeWallTile(int index);
  void HideOutTile(int view);
  // The replacement tile's follow-up after a kong or a flower (a reply block of the draw's layout),
  // with or without its pause; the 200 ms pause (the UI thread waits in it); the clock set for the
  // own turn; the end shared by the kongs of the own turn (the marks, the row, the kong button, the
  // paused follow-up); the kong check with the tiles of the wild kind left out or not.
  void FollowReplacement(const std::int32_t* reply, bool pause);
  // True when a draw's or a replacement's reply names a tile of the set; else false with a log
  // line, and the caller lays nothing of that tile.
  bool ReplyTileKnown(const std::int32_t* reply, const char* move);
  void FinishOwnTurnKong(const std::int32_t* reply);
  void PauseOwnMove();
  void StartOwnTurnClock();
  void CheckOwnKongsOf(bool leaveOutWildKind);
  // The chow's pair from the raised own tiles (or the offer's only pair), checked against the
  // offered tile; false when there is none. The chow laid from its meld record once the server
  // took it (the claim buttons left as they are).
  bool ChooseChowPair(int* pair);
  void LayOwnChow(const std::int32_t* meld);
  // The claimed pung, the exposed kong (its replacement's follow-up paused or not) and the added
  // kong laid from their meld records once the server took them.
  void LayOwnPung(const std::int32_t* meld);
  void LayOwnExposedKong(std::int32_t* meld, const std::int32_t* reply, bool pause);
  void LayOwnAddedKong(std::int32_t* meld, const std::int32_t* reply);
  // The kong onto the own pung's opening: the kong entry names the own chair and the tile, others
  // (3 words, -1 filled) the other ids of the tile's kind.
  void OpenOwnKongOnPung(int code, int* others);
  // The win request's steps both tables share: nothing for a looker-on; the win voice, the claim
  // buttons off and, while a win is offered, the request on the own drawn tile or on the win
  // entry's tile. False when nothing was sent, else true with the sender's answer in *result.
  bool SendOwnWin(int* result);
  // The end of an own tile's drag: the dragged tile (the drag block's code and mark) put at record
  // to of the own row, the records from its old place from on moved one place toward it; then the
  // row shown with the tile sound and the drag state cleared.
  void PlaceDraggedTile(int from, int to);
  void EndTileDrag();
  // The own discard of own row record handIndex sent; once the server took it, the own out-tile
  // shows it: the record discarded, or null (nothing changed).
  MJTileRecord* DiscardToOutTile(int handIndex);
  // The ready request: false (its refusal in a box, then the table closes) or true; the own ready
  // state shown at once through the ready notice's road.
  bool RequestReady();
  void ShowOwnReadyNow();
  // A draw's reply taken: the waiting flag cleared, the previous seat's untaken discard moved into
  // its discards, the draw sound, the wall tile taken (and kept as the own draw's, so the server's
  // notice of that draw is known for what it is however late it comes).
  void TakeDrawReply(const std::int32_t* reply);
  // The automatic draw (10) or discard (11) when its timer is kept, the table's clock runs, this
  // client plays and the clock points at another seat without / with a drawn tile; the timer is
  // killed as its request goes.
  void RunAutoTimer(UINT_PTR id);
  // This client plays at a table whose clock timer runs.
  bool PlaysAtRunningTable() const;
  // The own seat's voice of an action kind.
  void PlayOwnVoice(int kind);
  // A claim another seat may also take waits on the clock in its mode: the countdown one second
  // shorter, and at 0 the time-out lays it (gdi_bar_actions.cpp).
  void WaitOutClaim(int mode);

  // --- The layout's inputs and shared steps ---------------------------------------------------
  // The world the areas are laid in: the table view's size here, the engine's world in the
  // entity-drawn table.
  virtual int GetLayoutWidth() { return GetTableViewWidth(); }
  virtual int GetLayoutHeight() { return GetTableViewHeight(); }
  // How far a hand area lies from the table's edge: 10 at the sides, 4 at the top and bottom.
  virtual int GetHandAreaInset(int view) { return view == 0 || view == 2 ? 10 : 4; }
  // The entity-drawn table keeps drawing orders (nZ), the discards' view and face and the
  // out-tiles' words in its records; the general table's drawing needs none of them.
  bool KeepsEntityWords() const { return m_viewKind == 2; }
  // The GDI sizes: own tile 42 x 60, the lying, standing and wall tiles of the shared sets.
  void SetGdiTileDimensions();
  // The two laid-down families; record i of row p laid down (in use, out of the hand in the
  // entity-drawn table, lying in the row's orientation at its place).
  void LayDownWithDrawnTile(int p, const int* list);
  void LayDownHandTiles(int p, const int* list);
  void PlaceLaidDownTile(int p, int i, MJTileRecord& r);
  // False (logged) for a view outside 0-3; the frame of a lying tile of a view.
  bool CheckAreaView(int view, const char* what);
  SIZE LyingTileFrame(int view) const;
  // Marks records 0.. of each view's row from one snapshot list (count cut to the list, -1 ends).
  void FillRowsFromSnapshot(const TableSnapshotList& list, MJTileRecord (*rows)[MJ_DISCARD_ROW_RECORDS]);
  // The pung and chow layouts share everything but the meld kind.
  void AddThreeTileMeld(int p, const std::int32_t* msg, int kind);
  // The next free group of row p with its layout; false (and logged) when the row has none.
  struct MeldGroup;
  bool NextMeldGroup(int p, MeldGroup& out);
  // False, with a log line, when one of the `count` tiles a meld lays (its words 5 on) is no tile
  // a record may show: such a meld (an offer taken that named none, a record from a broken server)
  // is not laid and the row stays as it was.
  bool MeldTilesShown(const std::int32_t* msg, int count, const char* meld);
  // False, with a log line, when row p stands face up and one of the `count` tiles a meld takes
  // from the hand (its words 6 on) is not in it, each in a record of its own, or when the row is
  // hidden and holds fewer than `count` tiles: a meld the hand cannot give (a second yes to a
  // claim already laid, a record from a broken server) is not laid over the tiles still standing.
  // (A kong of the hand takes all its tiles from there: its words 5 on, by `first`.)
  bool MeldTilesHeld(int p, const std::int32_t* msg, int count, const char* meld, int first = 6);
  // Whether face-up row v holds the flower a notice reveals; logs the refusal when not.
  bool FlowerHeld(int v, std::int32_t flower);
  // After a discard by row v: tiles past what a hand holds between its turns (13 less three a
  // group laid) are taken out from the row's end, with a log line.
  void TrimHandAfterDiscard(int v);
  // True, with a log line, when seat v holds a drawn tile: only the seat on its turn holds one, and
  // a discard is claimed by another seat, so such a claim (a record out of order) is dropped.
  bool ClaimerHoldsDrawnTile(int v, const char* meld);
  // The GDI drawing's steps: a region drawn over the view's background and copied to the
  // window; one tile frame blitted from a picture (nothing without it); a lying face of an
  // orientation; the standing own tile.
  void RepaintRegion(const RECT& region, const std::function<void(HDC)>& draw);
  void BlitGdiFrame(HDC dc, int slot, int frameX, SIZE size, POINT at, COLORREF key);
  void DrawLyingFace(HDC dc, int orientation, int code, POINT at);
  void DrawOwnTile(HDC dc, const MJTileRecord& r, POINT at, bool dimmedPicture);
  // Another seat's row (views 0-2) from its last record down; a row of lying tiles of view v.
  void DrawSeatRow(HDC dc, int v);
  void DrawLyingRow(HDC dc, int v, const MJTileRecord* row, int count, const RECT& area);
  // View v's discards or flowers in their area.
  void DrawAreaRow(HDC dc, int v, bool flowers);
  HBITMAP m_gdiPictures[GDI_PICTURE_COUNT] = {};
  HFONT m_gdiFonts[4] = {};
  bool m_gdiLoaded = false;
  // The off-screen picture the region repaints draw into, kept from one repaint to the next and
  // made again only when a repaint needs more: a new view-sized picture for each small region
  // cost far more than drawing the region.
  struct GdiBackBuffer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    int width = 0;
    int height = 0;
  };
  GdiBackBuffer m_gdiBack;
  // The back buffer's DC, at least width x height; null when no such picture can be made.
  HDC GdiBackBufferDC(HDC reference, int width, int height);
  void FreeGdiBackBuffer();
  // Tile dimensions: the GDI set here, the entity-drawn table's with its pictures.
  std::int32_t OwnTileWidth = 0;
  std::int32_t OwnTileHeight = 0;
  std::int32_t WallTileDims[5] = {};
  MJTileDims TileDims[7] = {};

  MJTileRecord m_wall[MJ_WALL_RECORDS];
  MJTileRecord m_hand[MJ_SEATS][MJ_HAND_ROW_RECORDS];
  MJTileRecord m_discard[MJ_SEATS][MJ_DISCARD_ROW_RECORDS];
  MJTileRecord m_flower[MJ_SEATS][MJ_FLOWER_ROW_RECORDS];
  MJTileRecord m_outTile[MJ_OUT_TILE_RECORDS];
  // The own-tile drag state.
  std::int32_t m_dragBlock[18];
  TurnClockBlock m_clock;
  std::int32_t m_claimBlock[CLAIM_BLOCK_WORDS];
  // The grab offset of the general class's tile drag (the tile controls' drag keeps none: 0).
  std::int32_t m_handGrabOffset = 0;
  std::int32_t m_msgSerial = 0;
  std::int32_t m_ownMsgCount = 0;
  std::vector<GameMessageLogRecord> m_msgLog;
  // 1 for the general table, 2 for the entity-drawn table; the frame picks its view by it.
  std::int32_t m_viewKind = 1;
  std::int32_t m_waitingDecision = 0;
  // The wall index the own draw request's reply took, until the server's notice of that draw
  // comes (-1: none outstanding); the notice can come after the own seat has discarded the tile.
  std::int32_t m_ownDrawWall = -1;
  UINT_PTR m_timer10 = 0;
  UINT_PTR m_timer11 = 0;
  std::int32_t m_playerCount = 4;
  std::int32_t m_seatCount2 = 4;
  std::int32_t m_seatWord3 = 1;
  bool m_badIndicatorLogged = false;
};
