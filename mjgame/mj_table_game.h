// CMJTableGame: the table drawn with engine entities and controls. This layer owns the images,
// the pools of tile entities and tile controls, the system and operation bars, the sounds, the
// command dispatch and the round-running flag.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "engine/scene/picture_entity.h"
#include "mjgame/mj_game.h"

class BUTTONFRAME;
struct TableSnapshotList;
struct DiscardNotice;
struct WinChanceNotice;
struct ControlRecord;
class Entity;

// Control commands of the table (the engine queues them; OnCommand dispatches them).
enum MJTableCommand : UINT {
  CTL_DICE_DONE = 210002,
  CTL_DEAL_SEAT_DONE = 210003,
  CTL_DEAL_STEP = 210004,
  CTL_DEAL_AREAS_DONE = 210005,
  CTL_DEAL_FINISH = 210006,
  CTL_TILE_FIRST = 210008,
  CTL_TILE_LOOK_ENTER = 210009,
  CTL_TILE_LOOK_LEAVE = 210010,
  CTL_TILE_ENTER = 210011,
  CTL_TILE_LEAVE = 210012,
  CTL_TILE_CLICK_PUNG = 210013,
  CTL_TILE_CLICK_KONG = 210014,
  CTL_TILE_CLICK_CHOW = 210015,
  CTL_TILE_CLICK_DISCARD = 210016,
  CTL_TILE_RIGHT_DOWN = 210017,
  CTL_TILE_RIGHT_DRAG = 210018,
  CTL_TILE_RIGHT_UP = 210019,
  CTL_TILE_LAST = 210020,
  CTL_START = 210021,
  CTL_LOOKON_ASK = 210022,
  CTL_CHOW = 210023,
  CTL_PUNG = 210024,
  CTL_KONG = 210025,
  CTL_WIN = 210026,
  CTL_PASS = 210027,
  CTL_MUSIC = 210028,
  CTL_SKIN_STYLE = 210029,
  CTL_SORT = 210030,
  CTL_AUTOPLAY = 210031,  // 210031-210033
  CTL_BAR_ARROW = 210034,
  CTL_SCREENSHOT = 210035,
  CTL_CLOCK_STEP = 210038,
  CTL_PANEL_SLID_IN = 210039,
  CTL_DEBUG_111 = 210040,  // 210040-210043
  CTL_DEBUG_222 = 210044,  // 210044-210047
  CTL_PANEL_HIDE = 210048,
  CTL_PANEL_SHOW = 210049,
  CTL_MOUSE_LEAVE = 210050,
  CTL_BAR_HOVER = 210051,
  CTL_BAR_HOVER_END = 210052,
  CTL_DEBUG_MOUSE = 210053,
  CTL_DRAWN_TILE_SHOWN = 210054,
  CTL_OWN_DISCARD_SHOWN = 210055,
  CTL_SORT_SHOWN = 210056,
  CTL_OWN_HAND_REFRESH = 210057,
  CTL_DRAWN_TILE_CLEAR = 210058,
  CTL_QUIT = 210060,
  CTL_DIALECT = 210062,
};

// Sound resources of the table.
inline constexpr int SND_COUNTDOWN_0 = 29000;
inline constexpr int SND_CLICK = 29010;
inline constexpr int SND_BAR = 29011;
inline constexpr int SND_TILE = 29100;
inline constexpr int SND_DICE = 29101;
inline constexpr int SND_DEAL = 29102;
inline constexpr int SND_DISCARD = 29103;
inline constexpr int SND_DRAW = 29104;
inline constexpr int SND_WIN_BURST = 29107;

// System cursors the table sets.
inline constexpr int CURSOR_ARROW = 32512;
inline constexpr int CURSOR_HAND = 32649;

// The seat info block: the seat's label, its marks and their sprites.
struct SeatInfoBlock {
  Entity* label = nullptr;       // 200 x 50 label canvas
  std::int32_t marks[10] = {};   // mark descriptor indices, packed at the front, 0 = none
  Entity* markSprites[10] = {};  // the mark sprites, children of the label
  std::int32_t unused[10] = {};
};

class CMJTableGame : public CMJGame {
 public:
  CMJTableGame();
  ~CMJTableGame() override;

  // The record of an area (MJAreaKind) at a seat and index; null for an unknown kind, a seat
  // outside 0-3 or an index outside the area. The wall ignores the seat, the out-tiles the index.
  virtual MJTileRecord* GetTileRecord(int kind, int seat, int index);

  // The round-running flag.
  void MarkRoundStarted() override { m_roundStarted = 1; }
  void MarkRoundEnded() { m_roundStarted = 0; }
  int SetRoundStarted(int v) { return m_roundStarted = v; }
  int IsRoundStarted() const { return m_roundStarted; }

  // Engine shutdown: frees the dice animations' frame tables and keeps the skin style and the
  // music flag in the game ini.
  void OnDestroy() override;

  int GetSkinStyle() const { return m_skinStyle; }
  void SetSkinStyle(int style) { m_skinStyle = style; }
  int IsMusicOn() const { return m_musicOn; }
  void SetMusicOn(int on) { m_musicOn = on; }
  int GetAutoPlayState() const { return m_autoPlay; }
  void SetAutoPlayState(int state) { m_autoPlay = state; }

  // --- Command dispatch ----------------------------------------------------------------------
  // The five command groups; 1 lets the engine free arg, 0 keeps it.
  int OnCommand(UINT command, void* arg, UINT target) override;
  virtual int OnAnimationCommand(UINT command, void* arg, UINT target);
  virtual int OnTileControlEvent(UINT command, void* arg, UINT target);
  virtual int OnSystemBarEvent(UINT command, void* arg, UINT target);
  virtual int OnEngineCommand(UINT command, void* arg, UINT target);
  // Commands outside the groups; the variant handles them.
  virtual int OnCommandDefault(UINT /*command*/, void* /*arg*/, UINT /*target*/) { return 1; }

  // The table's global mouse events: leaving the view gives the arrow (210050); hover after 500 ms.
  virtual void SetupMouseEvents();

  // --- Tile entity pool and tile controls ----------------------------------------------------
  // Clears the pool and makes its entities (face-down tiles off screen) and the flying tile.
  virtual void InitEntityTable();
  // 31 empty engine controls for the own tiles.
  virtual void CreateTileControls();
  // Index 1-336 of the first free entry; 0 (and a log line) when none is free.
  virtual int AllocEntitySlot();
  // Index 1-31 of the first tile control not bound to an entity; 0 (and a log line) when none.
  virtual int AllocControlSlot();
  // Lends an entry to a record in use that has none: fills the entry's copies; the entry's
  // index, or 0 when the pool is empty.
  virtual int BindRecord(MJTileRecord* record, int kind, int seat, int index);
  virtual void BindTileControl(TileEntityBinding* binding);
  virtual void RebindTileControls();
  virtual void UnbindTile(MJTileRecord* record, TileEntityBinding* binding);
  virtual void UnbindRecord(MJTileRecord* record);
  virtual void UnbindAllTiles();
  // Gives back every entry whose record changed or left its area.
  virtual void CheckTileBindings();
  int TakeRedrawFlag() override;

  TileEntityBinding* GetBinding(int i) {
    return i > 0 && i < MJ_TILE_ENTITY_ENTRIES ? &m_tileBinding[i] : nullptr;
  }
  ControlRecord* GetTileControl(int i) const {
    return i > 0 && i < MJ_TILE_CONTROL_ENTRIES ? m_tileControls[i] : nullptr;
  }
  Entity* GetFlyingTile() const { return m_flyingTile; }
  void SetTileImageSize(int width, int height) {
    OwnTileWidth = width;
    OwnTileHeight = height;
  }
  // The tile dimension members as the tile pictures give them (own tiles 42 x 60 on a small
  // screen, else 54 x 77); LoadTileImages runs it.
  void SetTileDimensions(BOOL small);

  // --- Pictures and folders (table_resources.cpp) ---------------------------------------------
  // Makes skins\<style>\ the engine's resource folder.
  virtual void SetSkinDir(const char* style);
  // Makes sound\<name>\ the sound object's music folder.
  virtual void SetSoundDir(const char* name);
  // Keeps the style name, sets both folders to it, loads the per-style pictures (the image table's
  // first TIMG_STYLE_COUNT slots) and sets the tile dimensions by the screen size.
  virtual void LoadTileImages(const char* style);
  // Gives the per-style pictures back to the engine; a style change loads them again.
  virtual void ReleaseImages();
  // Gives back the decoded pixels of the pictures shown only for a moment (the dice strips, the
  // win sign); their ids stay, and a lookup decodes them again.
  void UnloadMomentPictures();
  // The general table's GDI pictures and fonts: the entity-drawn table has its own.
  void LoadTableResources() override {}
  void LoadSkinBitmaps() override {}
  void CreateFonts() override {}
  // The resource id in an image table slot (TableImageSlot), 0 when not loaded.
  UINT GetImage(int slot) const;
  int GetTileImageWidth() const { return OwnTileWidth; }
  int GetTileImageHeight() const { return OwnTileHeight; }
  const char* GetStyleName(int index) const {
    return index >= 0 && index < 3 ? m_styleNames[index].c_str() : "";
  }
  const std::string& GetCurrentStyle() const { return m_styleName; }
  int IsRobotMode() const { return m_robotMode; }
  int GetAutoPlayDivider() const { return m_autoPlayDivider; }
  // The 18-word frame descriptions of the operation bar (0) and the system bar (1): left end,
  // right end and middle tile, each {image id, 0, 0, width, height, 0}.
  const std::int32_t* GetBarDescription(int bar) const { return m_barDesc[bar == 1 ? 1 : 0]; }
  void* GetFrameArg(int bar) const { return m_frameArgs[bar == 1 ? 1 : 0]; }
  // --- Table scene (table_scene.cpp) ---------------------------------------------------------
  // The canvas the stake text is written into, over the info text rectangle.
  virtual void CreateInfoCanvas();
  // The banker's mark descriptor and the four wind markers (hidden).
  virtual void CreateBankerIcon();
  // The twelve dice animations (owned by the game), the four dice entities, two Apply groups.
  virtual void CreateDiceEntities();
  // The automatic-play sign, the tooltip canvas and the sort sparkle with its particles.
  virtual void BuildTableSprites();
  // 35 pixels outside the middle of the seat's hand area, towards the table's centre.
  virtual POINT GetSeatLabelPos(int view);
  // The wind disc's rectangle at the seat's label position.
  RECT GetWindDiscRect(int view);
  // The seat's enlarged last discard, never over the seat's wind disc: a side seat's stands further
  // towards the table's middle, past the disc; the top and own seats' beside it, on the right, and
  // off the seat's discards.
  void GetOutTileRect(int view, RECT* out) override;
  // The wind markers at the seats, east at the banker's.
  virtual void LayoutSeatFrames();
  // Adds a mark to a seat (into its last place, then packed) and shows the seat's marks.
  virtual void SetSeatMark(int view, int descriptor);
  virtual void CreateSeatInfoEntities(int view);
  // A 30 x 30 mark centred at (x + 60, y + 25) when right is set, else (x + 30, y + 25).
  virtual void PlaceSeatMarker(int right, int x, int y, Entity* entity);
  Entity* GetWindMarker(int i) const { return i >= 0 && i < 4 ? m_windMarkers[i] : nullptr; }
  const std::int32_t* GetMarkDescriptor(int i) const { return i > 0 && i < 50 ? m_markDesc[i] : nullptr; }
  const char* GetMarkLabel(int i) const { return i > 0 && i < 50 ? m_markLabels[i] : nullptr; }
  const AnimationDesc* GetDiceAnimation(int i) const { return i >= 0 && i < 12 ? &m_diceAnims[i] : nullptr; }
  Entity* GetDiceEntity(int i) const { return i >= 0 && i < 4 ? m_diceEntities[i] : nullptr; }
  Entity* GetInfoCanvas() const { return m_infoCanvas; }
  Entity* GetAutoPlaySign() const { return m_autoPlaySign; }
  // The sign's colour Apply (suspended and restarted with automatic play).
  UINT GetAutoPlaySignApply() const { return m_autoPlaySignApply; }
  Entity* GetBarText() const { return m_barText; }
  Entity* GetSortSparkle() const { return m_sortSparkle; }
  Entity* GetSortParticle(int i) const { return i >= 0 && i < 5 ? m_sortParticles[i] : nullptr; }
  SeatInfoBlock* GetSeatInfo(int view) { return view >= 0 && view < MJ_SEATS ? &m_seatInfo[view] : nullptr; }

  // --- Construction (table_construction.cpp) --------------------------------------------------
  // An icon button: an image entity named "图标" on layer 4 at (x, y) showing the frame, blend 0.8,
  // with an enabled control: enter plays the bar sound (210034), leave, press, release and click
  // take the engine's looks, and its fire slot queues command. Null without a screen.
  virtual ControlRecord* CreateIcon(int x, int y, const ImageFrameRef& frame, UINT command, COLORREF key);
  // The picture frame of a bar button: the five operation buttons from "碰杠吃胡过" (frame width
  // apart), the system bar's 210028-210031 from "BUFF" at columns 2-5; others an empty frame.
  virtual ImageFrameRef GetBarButtonImageRect(UINT command) const;
  // The seat's player name centred in its label (yellow when ready, else white), the label placed
  // beside the seat's hand area and shown.
  virtual void ShowSeatNameLabel(int view);
  // After the view was resized: the table laid out for the view's new size, the view scrolled to
  // the bottom, the buttons laid out again, every tile binding given back and the table repainted.
  void OnResized() override;
  // The pieces placed where the table's layout put them when they were made (the automatic-play
  // sign, the info canvas, the wind markers shown) moved to where it puts them now.
  virtual void PlaceLaidOutPieces();
  // The sliding panel's anchor: the width of the bar's arrow picture.
  int GetPanelAnchor() const;
  Entity* GetPanelArrow() const { return m_panelArrow; }
  int IsSlidingPanelHidden() const { return m_slidingPanelHidden; }
  static constexpr int kIconFireSlot = 25;

  // --- Table geometry (the rectangles and layouts are CMJGame's) --------------------------------
  // The height of the system bar (the hand areas keep it free at the table's edge).
  virtual int GetSystemBarHeight() { return m_systemBarHeight; }
  void SetSystemBarHeight(int height) { m_systemBarHeight = height; }

  // --- Areas for a round -----------------------------------------------------------------------
  // Resets every area: tracked entities, tile bindings, wall, hand rows, discards and flowers,
  // clock, seat info.
  void LayoutAllAreas() override;
  // Gives back every tile binding (and the control it lent) and hides its entity.
  virtual void ReleaseAllEntities();
  // Shows every remaining wall tile that has no entity.
  void PaintWall() override;
  // --- Discards, flowers and out-tiles (mj_discards.cpp; a view outside 0-3: nothing, logged) ---
  // Shows view v's discards in use that have no entity yet (every discard of the wild kind
  // tinted in the variant).
  void PaintDiscards(int view) override;
  // Shows view v's out-tile at the own tile size ("胡牌" when nWin is set); a cleared one goes.
  void PaintOutTile(int view) override;
  // Shows view v's flowers in use that have no entity yet.
  void ShowFlowerRecords(int view) override;
  // ShowFlowerRecords, then the discard sound when the view has flowers.
  virtual void ShowFlowersWithSound(int view);
  // Clears the seats' marks and builds their info entities again (game_begin.cpp).
  virtual void ResetSeatInfo();

  // --- Own-hand helpers ----------------------------------------------------------------------
  // The own row from the game data, as the server lists it (unsorted).
  void UpdateOwnHandState(int /*reason*/) override { SetOwnRowFromGameData(); }
  virtual int GetOwnTileRaisedY();
  virtual int GetOwnTileNormalY() { return GetOwnTileRaisedY() + 10; }
  virtual int AnyOwnTileDimmed();
  // Puts every own hand tile's entity back at its record's place.
  virtual void ResetOwnTilePositions();
  // Completes a drag of an own tile: the dragged tile goes to hand index to (-1: the end).
  void MoveHandTile(int to) override;

  // Whether a shown tile gets the wild tint: here an own tile that is not dimmed and is wild.
  virtual bool WildTintApplies(const MJTileRecord& r, int p);

  // Operation mode: a change rebinds the tile controls.
  void SetOperationMode(int mode) override;

  // Tile-control handlers.
  virtual void OnTileControlClick(TileEntityBinding* binding, MJTileRecord* record);
  virtual void OnTileClickMode2(TileEntityBinding* binding, MJTileRecord* record);
  virtual void OnTileClickMode3(TileEntityBinding* binding, MJTileRecord* record);
  virtual void OnTileControlDown(TileEntityBinding* binding, MJTileRecord* record);
  virtual void OnTileControlDrop(TileEntityBinding* binding, MJTileRecord* record);
  virtual void OnTileControlUp(TileEntityBinding* binding, MJTileRecord* record);

  // --- System bar ----------------------------------------------------------------------------
  // A bar button centred at (x, y) showing the 6-word picture frame, with its tooltip; null when
  // the engine is not running.
  virtual ControlRecord* CreateBarControl(int x, int y, const ImageFrameRef& frame, int layer,
                                          const char* tooltip, COLORREF textColor);
  virtual void SetBarButtonState(ControlRecord* record, int enabled);
  // Shows the tooltip board with text at the mouse.
  virtual void UpdateBarText(const char* text);

  // --- The round's opening (dice_deal.cpp), reached through the commands -----------------------
  // Each stage issues the command of the next: the dice roll (CTL_DICE_DONE), the hands seat by
  // seat from the banker's (CTL_DEAL_SEAT_DONE, then CTL_DEAL_STEP), the flowers
  // (CTL_DEAL_AREAS_DONE) and the round's first step (CTL_DEAL_FINISH).
  void RollDiceTwice() override;
  void PlayDealAnimation() override;
  virtual void PlayDealAnimationFwd();
  virtual void PaintSeatHandWithSound(int view);
  virtual void DealAnimationStep();
  // The deal's last step: the own hand sorted, the turn display, the clock, the info panel and the
  // whole table repainted (mj_round_notices.cpp).
  virtual void FinishDealSequence();
  // A move of the round arrived while the dice or the deal still run: the opening ends now, as its
  // last step would end it (every hand and flower laid, the turn and the clock on the banker), so
  // the move then changes a settled table. The opening's later commands are dropped.
  void FinishDealAtOnce() override;
  // --- The operation and system bars' actions (mj_bar_actions.cpp) ---------------------------
  // A looker-on gets nothing from start, the claims, win, pass and automatic play; only a looker-on
  // gets the look-on request. Each runs on the UI thread and waits for its request's answer.
  // Start: the ready request, then the own ready state shown at once (refused: its text in a box,
  // then the table closes).
  void OnStartButton() override;
  // Asks the watched player to show his tiles (the button is locked for 15 s by timer 7).
  virtual void RequestLookOn();
  // Chow and the own-turn kong toggle their choice (the button's cancel look while open); the kong
  // on a discard and the pung claim and then lay the meld; pass hides the buttons and passes.
  void OnChowButton() override;
  void OnPungButton() override;
  void OnKongButton() override;
  void OnPassButton() override;
  // The win request: 1 when it was sent (also when the server refused it, or the exchange failed),
  // 0 when nothing was sent, the server holds it open (mode 4, waiting) or the send failed.
  int DoWin() override;
  virtual void ToggleMusic();
  // The next style whose name differs from the current one and is not empty: every tile binding
  // dropped, the old pictures released, the new ones loaded, the bars and the table redrawn.
  virtual void NextSkinStyle();
  // The sort sparkle runs from the last own tile to the first; 210056 then sorts the row.
  virtual void SortOwnHand();
  // Automatic play on (the sign, state 3, any click or right press switches it off) or off.
  virtual void ToggleAutoPlay();
  // A JPEG of the whole screen into the program folder's temp folder, with a chat line when written.
  virtual void SaveScreenshot();
  // The automatic play's tick counter (the start button clears it).
  int GetAutoPlayTicks() const { return m_autoPlayTicks; }
  void SetAutoPlayTicks(int ticks) { m_autoPlayTicks = ticks; }
  // The table view's timer that locks the look-on request button for a while.
  static constexpr UINT_PTR kLookOnTimer = 7;
  // The automatic-play button's place in the system bar.
  static constexpr int kAutoPlayBarPlace = 3;
  // The sliding system bar of the small screen (table_construction.cpp): 210039 shows the arrow
  // once the bar has slid away; Hide brings the bar out, Show slides it away (elsewhere both
  // only set the hidden flag, Hide showing the bar).
  virtual void OnPanelSlidIn();
  virtual void HideSlidingPanel();
  virtual void ShowSlidingPanel();
  // The seats' voices (table_voices.cpp): unless silent, the seat's voice folder + name + ".wav"
  // through the engine's sound object; the same with the tile's kind number (its sort key, 1-37)
  // as the name.
  void PlayActionSound(int seat, const std::string& name) override;
  void PlayTileSound(int view, int code) override;
  // Unless silent or without an engine, plays the seat's voice folder + file name. The path is
  // built whole, however long the program's folder; a file that is not there plays nothing.
  void PlaySeatVoice(int seat, const std::string& fileName);
  // Shows row p: every record in use without an entity gets one (own hand tiles also a tile
  // control), with the frame of its sheet, its place and order; a hand tile of rows 0-2 that is
  // neither face up nor a standing back stops the row (logged) before anything is bound for it.
  void ApplyHandData(int p) override;
  // The win burst at seat p's label position: the burst column of the win sign grows from half
  // to twice the own tile size, fifty sparks on a grid across the table rise and fade, and the
  // win sound plays. All 51 entities are tracked, so the next layout of the areas deletes them.
  virtual void ShowScorePopup(int p);

  // --- Turn clock (turn_clock.cpp) -----------------------------------------------------------
  // The face, the hand and the two digits, off screen, the hand and digits linked to the face.
  virtual void BuildClock();
  // Starts the clock for the current chair of the game data (turn or claim time) and the view's
  // clock timer.
  void StartClock() override;
  // Moves the hand from position from to position to in steps of 100 ms (command 210038).
  void TC_MoveClockHand(int from, int to) override;
  // One step of a move: the argument is one of the clock's own step lists.
  virtual void TC_Moveing(void* steps);
  // Points the hand at position p at once.
  virtual void SetClockHand(int p);
  // Shows the face, the hand frame and the countdown's digits (0-99), or hides the clock.
  void PaintClock() override;
  Entity* GetClockFace() const { return m_clockFace; }
  Entity* GetClockHand() const { return m_clockHand; }
  Entity* GetClockDigit(int i) const { return i >= 0 && i < 2 ? m_clockDigits[i] : nullptr; }
  // Step lists still held for hand moves in progress.
  int GetClockStepListCount() const { return static_cast<int>(m_clockSteps.size()); }

  // --- Operation buttons (operation_buttons.cpp) ---------------------------------------------
  // Button n (1 pung, 2 kong, 3 chow, 4 win, 5 pass) on or off; other n: nothing.
  void SetOperationButton(int n, int enabled) override;
  void ShowAllOperationButtons(int enabled) override;
  // Shows or hides the operation bar and the system bar; a looker-on always gets them hidden.
  void EnableOperationButtons(int show) override;
  // Places the start and look-on buttons and the bars (the variant's layout).
  void LayoutOperationButtons() override {}
  // Every operation button off; an open operation mode is closed and the own row laid again.
  void ResetOperationButtons() override;
  ControlRecord* GetOperationButton(int n) const { return n >= 1 && n <= 5 ? m_opButtons[n - 1] : nullptr; }
  ControlRecord* GetStartButton() const { return m_startButton; }
  ControlRecord* GetLookOnButton() const { return m_lookOnButton; }
  BUTTONFRAME* GetOperationBar() const { return m_opBar; }
  BUTTONFRAME* GetSystemBarFrame() const { return m_systemBarFrame; }

  // --- Round notices (mj_round_notices.cpp) --------------------------------------------------
  // The round's end: unless the record asks for silence its sound, every hand laid down face up,
  // the winners' bursts, the round no longer running. The dealt own row is sorted by the sort
  // sparkle.
  void OnRoundEnd(const std::uint8_t* data, std::size_t length) override;
  void MarkWinningSeat(int view, int /*tile*/) override { ShowScorePopup(view); }
  void SortDealtHand() override { SortOwnHand(); }

  // --- Game begin and the info panel (game_begin.cpp, info_panel.cpp) ------------------------
  // Repaints the table by area kind (MJAreaKind; 100 everything).
  virtual void RepaintAreaKind(int kind);
  // The stake icon and text in the info canvas, and the banker's seat mark.
  void DrawInfoPanel() override;

  // --- Own moves (mj_own_moves.cpp, mj_own_kongs.cpp) ---------------------------------------
  // Each sends its request, reads the server's answer and then lays the table in a fixed order.
  // 1 when the move was made; 0 when it was refused, failed or is held open by the server
  // (RC_PENDING leaves the waiting flag and the operation mode set).
  // A claimed pung or exposed kong of the claim option block's offered tile.
  int OwnPung() override;
  int OwnExposedKong() override;
  int OwnKongOnPung(int code) override;
  int OwnChowChoice() override;
  // A discard of own row record handIndex, its tile flying over the out-tile until 210055.
  int OwnDiscard(int handIndex) override;
  // The own draw, its tile flying into the hand until 210054.
  int RequestDraw() override;
  // A wild drawn tile shows the wild picture for a second (210058 then refreshes it).
  void MarkWildDrawnTile() override;
  // A word kept for the own discard request; nothing sets it but this.
  void SetDiscardExtraWord(int word) { m_discardExtraWord = word; }
  int GetDiscardExtraWord() const { return m_discardExtraWord; }

  // --- Game requests (mj_requests.cpp; the general senders are CMJGame's) -----------------------
  // The record senders give the server's result code, so RC_PENDING can be told apart: the exposed
  // kong, the kong onto the own pung and the chow (the connection's failure code after a failed
  // exchange).
  virtual int SendExposedKongRecord(std::int32_t* recordOut, std::int32_t* replyBlock);
  virtual int SendKongOnPungRecord(const int* tiles, std::int32_t* recordOut, std::int32_t* replyBlock);
  virtual int SendChowRecord(int tile1, int tile2, std::int32_t* recordOut);

  // --- Turn notices (mj_turn_notices.cpp): the general table's steps, with the previous seat's
  // enlarged discard taken into its discards at a draw only while it is shown, the clock's time-out
  // at the server's end of the turn, and the claim time for a win chance on a pung's kong.
  void OnTileDrawn(const std::uint8_t* data, std::size_t length) override;
  void OnTurnTimeout(const std::uint8_t* data, std::size_t length) override;
  void OnWinChance(const std::uint8_t* data, std::size_t length) override;

 protected:
  // The area painting (mj_discards.cpp): a record shown through a pool entity bound to it
  // (area kind, view, index), its frame's top-left at `at`, the frame centred one pixel further.
  Entity* ShowAreaTile(MJTileRecord& r, int kind, int view, int index, const char* picture, int frameX,
                       SIZE frame, POINT at);
  void PaintDiscardRow(int view, bool tintWild);
  // The control named by word 3 of a mouse-bound command's argument, when it has an entity.
  ControlRecord* ControlOfArg(void* arg);
  // Index of a tile control record (1-31), 0 when it is none of them.
  int TileControlIndex(const ControlRecord* record) const;
  // The mouse position from the input's state (0, 0 without input).
  POINT MousePosition() const;

  // Turn clock entities and the hand's movement.
  Entity* m_clockFace = nullptr;
  Entity* m_clockHand = nullptr;
  Entity* m_clockDigits[2] = {};
  std::int32_t m_clockHandMove[4] = {};
  UINT m_clockApplyGroup = 0;
  // The step lists of hand moves in progress (ten words, -1 = taken), owned by the clock: each
  // goes after its last step, or once its Apply has gone without taking every step.
  struct ClockStepList {
    std::int32_t steps[10];
    UINT applyId;
    bool seenRunning;
  };
  std::list<ClockStepList> m_clockSteps;
  // Frees the step lists whose Apply ran and is gone (cancelled with its owner or the engine).
  void DropOrphanedStepLists();
  // The operation bar and the system bar (button frames made with the bars' buttons).
  BUTTONFRAME* m_opBar = nullptr;
  BUTTONFRAME* m_systemBarFrame = nullptr;
  // Dice: twelve animations (one per dice picture), four animation entities, two Apply groups.
  AnimationDesc m_diceAnims[12];
  Entity* m_diceEntities[4] = {};
  UINT m_diceApplyGroups[2] = {};
  // Queues both rolls' roll and hold steps on the dice (dice_deal.cpp); the variant's hold step
  // also plays the dice sound.
  void QueueDiceRolls(ApplyCallback holdStep);
  // Marks every seat's dealt hand in use, from the banker's on in playing order, and answers the
  // seats in that order (none when the banker's chair has no seat).
  std::vector<int> MarkDealtHands();
  // The opening's state: none, running (the dice or the deal), or ended at once by a move (its
  // commands still on their way are then dropped until the next opening).
  enum { kOpeningNone, kOpeningRunning, kOpeningCut } m_opening = kOpeningNone;
  // The bar tooltip and the automatic-play sign.
  Entity* m_barText = nullptr;
  Entity* m_autoPlaySign = nullptr;
  UINT m_autoPlaySignApply = 0;
  SeatInfoBlock m_seatInfo[MJ_SEATS];
  // Engine resource ids of the loaded pictures, 0 = not loaded.
  UINT m_imageTable[51] = {};
  // Controls and UI objects.
  ControlRecord* m_tileControls[MJ_TILE_CONTROL_ENTRIES] = {};  // 1-31
  ControlRecord* m_opButtons[5] = {};                           // pung, kong, chow, win, pass
  ControlRecord* m_startButton = nullptr;
  ControlRecord* m_lookOnButton = nullptr;
  ControlRecord* m_systemBar[6] = {};
  ControlRecord* m_slidingPanel = nullptr;
  std::int32_t m_slidingPanelHidden = 0;
  // The sliding panel's second entity (the arrow) and the bar's frame entity.
  Entity* m_panelArrow = nullptr;
  Entity* PanelEntity();
  // The sort sparkle and its Apply group.
  Entity* m_sortSparkle = nullptr;
  UINT m_sortSparkleApply = 0;
  std::int32_t m_roundStarted = 0;
  TileEntityBinding m_tileBinding[MJ_TILE_ENTITY_ENTRIES] = {};
  Entity* m_flyingTile = nullptr;
  UINT m_flyingTileApply = 0;
  std::int32_t m_skinStyle = 0;
  std::int32_t m_musicOn = 0;
  // The entity-drawn table's layout inputs: the engine's world, the hand areas 10 from the edge on
  // a small screen, else the system bar's height + 4.
  int GetLayoutWidth() override { return GetWorldWidth(); }
  int GetLayoutHeight() override { return GetWorldHeight(); }
  int GetHandAreaInset(int view) override;
  SIZE OpButtonFrame{40, 40};
  SIZE StakeIconSize{30, 30};
  std::int32_t m_systemBarHeight = 0;
  std::string m_styleNames[3];
  std::int32_t m_modeWord = 0;
  std::int32_t m_flagWord = 0;
  // 3 = automatic play on, 0 = off.
  std::int32_t m_autoPlay = 0;
  std::int32_t m_autoPlayTicks = 0;
  // Pictures and folders (table_resources.cpp). A style name that could leave skins\ gives
  // "Classic" (logged).
  const char* CheckStyleName(const char* style);
  void BuildBarDescription(std::int32_t* out, int firstSlot);
  void SetImageSlot(int slot, UINT id);
  std::string m_styleName;
  std::int32_t m_robotMode = 0;
  std::int32_t m_autoPlayDivider = 0;
  std::int32_t m_barDesc[2][18] = {};
  void* m_frameArgs[2] = {};
  // The table scene (table_scene.cpp): mark descriptors 1-49 with their labels, the wind
  // markers, the info canvas and the sort sparkle's particles.
  std::int32_t m_markDesc[50][10] = {};
  const char* m_markLabels[50] = {};
  Entity* m_windMarkers[4] = {};
  Entity* m_infoCanvas = nullptr;
  Entity* m_sortParticles[5] = {};
  // Own moves: the discard's kept word.
  std::int32_t m_discardExtraWord = 0;
  // The bars' actions: the frame (of the shared strip, 40 pixels wide) an operation button shows,
  // -1 without its picture.
  int OperationButtonFrame(int n);
  void SetOperationButtonFrame(int n, int frame);
};
