// CQuboGame: the variant this client plays, the only game class ever built. It answers the
// variant's constants, installs its rule hooks and keeps the seat-left flags and timer 9.
#pragma once

#include <cstdint>

#include "mjgame/mj_table_game.h"

class CResultDlg;
struct GameReqHead;

inline constexpr std::uint32_t QUBO_RULE_FLAGS = 0x10042002;

// The discard choice's tables: hand codes, tiles unseen per kind, own melds per suit.
inline constexpr int QUBO_AI_HAND = 32;
inline constexpr int QUBO_AI_KINDS = 49;
inline constexpr int QUBO_AI_SUITS = 5;

// The [AI] weights of the game ini with their defaults. The evaluation weighs shape, shun, jiang,
// pnpn and use; the other five are read and kept, and nothing weighs them.
struct QuboAIWeights {
  int shape = 1;
  int shun = 50;
  int jiang = 100;
  int pnpn = 200;
  int gang = 205;
  int jiang258 = 20;
  int w258 = 100;
  int feng = 100;
  int qidui = 200;
  int use = 5;
};

class CQuboGame : public CMJTableGame {
 public:
  // Built before main with the application: touches no display, font or window.
  CQuboGame();
  ~CQuboGame() override;

  std::uint32_t GetRuleFlags() const override { return QUBO_RULE_FLAGS; }
  int GetTileCount() const override { return 136; }
  int GetFlowerCount() const override { return 8; }
  int GetHandRowCapacity() const override { return 18; }
  int GetMaxHandTiles() const override { return 14; }

  // Any row: a tile of the round's wild kind that is not face down.
  bool WildTintApplies(const MJTileRecord& r, int p) override;
  // The discards, with every face-up tile of the round's wild kind tinted as in the hand rows.
  void PaintDiscards(int view) override;
  // The left row's meld groups lie 10 pixels lower.
  int GetMeldRowShift(int p) override { return p == 0 ? 10 : 0; }
  // The variant adds the eight special tiles 136-139 as one kind.
  int TileIdsOfKind(int code, int* out) override;

  // With room option 8 a tile of the round's wild kind stays dimmed in these choices.
  void MarkValidTiles() override;
  void MarkClaimOptionTiles() override;
  // Whether bit value 8 of the room option word is set.
  BOOL IsRoomOption8() const;
  // The own-turn kong check; with room option 8 the tiles of the round's wild kind take no part.
  void CheckOwnKongs() override;
  // Whether a code list (32) is of one suit but for at most one odd tile: main suit and the odd
  // tile (-1 none) out; strict allows no odd tile. Nothing calls it; it stays in the interface.
  virtual int CheckSuitCount(const int* list, int* mainSuit, int* oddTile, int strict);
  // Plays the seat's voice folder + file name through the engine's sound object, unless the
  // application is silent or the game is not attached to an engine.
  void PlaySeatSoundFile(int seat, const char* fileName);

  // The round-result dialog, owned by the application, which sets it.
  CResultDlg* GetResultDlg() const { return m_resultDlg; }
  void SetResultDlg(CResultDlg* dlg) { m_resultDlg = dlg; }

  // --- Round notices (mj_round_notices.cpp) --------------------------------------------------
  // The round begins: a looker-on's last result closed, the seat-left flags cleared, the start
  // button, ready signs, message log, areas, clock and info text reset, then the dice.
  void OnRoundStart() override;
  // The table's round end, then the seat's voice, the score history, the result kept and shown
  // and the seats' banker and ready marks cleared.
  void OnRoundEnd(const std::uint8_t* data, std::size_t length) override;
  // A player came back (1), went off line (2, 7) or won bonus silver (8); other kinds: nothing.
  void OnPlayerLeftOrBack(const std::uint8_t* data, std::size_t length) override;
  // The last round end's head (MJ_END_BLOCK_WORDS words) and result entry i (0-3, else null), as
  // the round end copied them for the result dialog.
  const std::int32_t* GetRoundEndHead() const { return m_roundEndHead; }
  const std::uint8_t* GetRoundResult(int i) const {
    return i >= 0 && i < MJ_RESULT_ENTRIES ? m_roundResults[i] : nullptr;
  }

  // Loads the common package and the chosen style's pictures, reads the skin, music and robot
  // settings and makes the table cloth the screen's background (table_resources.cpp).
  void LoadResources() override;

  int GetSeatLeft(int view) const { return view >= 0 && view < MJ_SEATS ? m_seatLeft[view] : 0; }
  void SetSeatLeft(int view, int flag) {
    if (view >= 0 && view < MJ_SEATS) m_seatLeft[view] = flag;
  }

  // --- Game begin and the ready state (game_begin.cpp) ----------------------------------------
  // The treasure canvases, the table logo, the ready picture, the four ready signs at their
  // chairs' label positions and the four pop-up canvases.
  void ShowReadyIcon() override;
  // Also the table logo and the ready signs.
  void PlaceLaidOutPieces() override;
  // What the user sees first: the start button, the look-on button or the running round.
  void OnGameBegin() override;
  // The start and look-on buttons and the two bars placed on the screen (operation_buttons.cpp).
  void LayoutOperationButtons() override;
  Entity* GetReadySign(int chair) const {
    return chair >= 0 && chair < MJ_SEATS ? m_readySigns[chair] : nullptr;
  }
  Entity* GetSeatPopup(int chair) const {
    return chair >= 0 && chair < MJ_SEATS ? m_seatPopups[chair] : nullptr;
  }
  Entity* GetLogo() const { return m_logo; }
  UINT GetReadyPicture() const { return m_readyPicture; }
  // --- Construction (table_construction.cpp) --------------------------------------------------
  // The whole table scene, once, after the pictures are loaded.
  void InitGameData() override;
  // The start and look-on buttons, the five operation buttons in the operation bar and the system
  // bar: music, skin, sort, automatic play, screenshot and the dialect switch.
  virtual void BuildSystemBar();
  // Per seat a 200 x 50 label canvas with its ten mark sprites linked to it, the side seats' turned.
  virtual void BuildSeatLabels();
  ControlRecord* GetSystemBarButton(int place) const {
    return place >= 0 && place < 6 ? m_systemBar[place] : nullptr;
  }

  // The dice roll with the variant's hold step, which plays the dice sound as each die stops.
  void RollDiceTwice() override;
  // HideLaterCallback that also plays SND_DICE on its first run.
  static int DiceSoundCallback(Entity* owner, ApplyParams* params, ApplyHost* core, DWORD now);

  // The wall from the game data, and the round's wild tile shown in the table's top-left corner.
  void SetWallFromGameState() override;
  Entity* GetWildCaption() const { return m_wildCaption; }
  Entity* GetWildTileCanvas() const { return m_wildTileCanvas; }

  // --- Commands and timers -------------------------------------------------------------------
  // 210060 (leave the table) and 210062 (dialect switch); 1.
  int OnCommandDefault(UINT command, void* arg, UINT target) override;
  // 2009 sprites, 7 look-on lock, 9-11 seat-left play, the view's clock timer; others ignored.
  void OnTimer(UINT_PTR id) override;
  // One second of the turn clock, with the departed seats' automatic play and the own automatic
  // play.
  void ClockTick() override;
  // Arms the automatic play of the current seat when its player left (once per turn).
  virtual void ArmSeatAutoPlay(int view);
  // 1 + the view positions 0..v-1 whose player is still there.
  int CountLiveSeatsBefore(int view) const;
  void ArmTimer9(UINT ms);
  void KillTimer9();
  // Kills timers 9, 10 and 11 and clears the latch (the turn moved on).
  void KillAutoTimers() override;
  // The view position the clock points to.
  int CurrentSeat() { return TC_GetPointTo() / 2; }
  UINT_PTR GetTimer9() const { return m_timer9; }
  UINT_PTR GetTimer10() const { return m_timer10; }
  UINT_PTR GetTimer11() const { return m_timer11; }
  int GetTimer9Latch() const { return m_timer9Latch; }

  // The three kongs, each with its seat's voice (mj_turn_notices.cpp).
  void OnKong(std::int32_t id, const std::uint8_t* data, std::size_t length) override;
  // The draw and the discard (the server chooses the tile) for the departed seat the clock points
  // at, sent by this client (mj_requests.cpp); nothing (logged) when it points at no seat.
  void SendAutoDraw() override;
  void SendAutoDiscard() override;
  // The seats' voices switch between Mandarin and the dialect: the seat object's folders, the
  // dialect button's caption and tooltip, and [GAMESET] fangyan (table_voices.cpp).
  virtual void ToggleDialect();
  // The dialect button's caption and tooltip while the dialect voices are on or off (the tooltip
  // sets the word's last character apart by two blanks).
  static const char* DialectCaption(bool dialect) { return dialect ? "澄" : "普"; }
  static const char* DialectTooltip(bool dialect) { return dialect ? "澄川  话" : "普通  话"; }

  // --- Clock time-out and automatic play (clock_timeout.cpp, auto_play.cpp) ------------------
  // The own seat's clock ran out: the client moves for the player (a pending claim repeated, the
  // drawn tile discarded, a draw); the third own time-out discard switches automatic play on.
  void OnClockTimeout() override;
  // Every clock tick while automatic play is on; acts on every second one: win, kong, pung, chow,
  // pass, else the chosen discard.
  virtual void AutoPlayTick();
  // The own row index automatic play discards (the held tile whose removal leaves the best hand).
  virtual int ChooseAutoAction();
  // The value of the hand tiles[QUBO_AI_HAND] (codes, -1 empty) without tile index excluded, given
  // the tiles not yet seen per kind (unseen[QUBO_AI_KINDS]) and the own melds per suit
  // (meldSuits[QUBO_AI_SUITS]). A weighted heuristic in integers.
  virtual int EvaluateHand(const int* tiles, const int* unseen, const int* meldSuits, int excluded);
  // The [AI] weights of the game ini, defaults for the keys it lacks.
  virtual void LoadAIConfig();
  const QuboAIWeights& GetAIWeights() const { return m_ai; }
  void SetAIWeights(const QuboAIWeights& weights) { m_ai = weights; }

  // --- Next round and the ready signs (next_round.cpp) ----------------------------------------
  // Readies the table for the next round once the round's result is closed.
  virtual void PrepareNextRound();
  // The whole table rebuilt from the game data when a running round is entered or re-entered.
  void ResetForNewRound() override;
  // Shows the ready sign of a chair (0-3) when its ready notice arrives.
  virtual void ShowReadySprite(int chair);

  static constexpr UINT_PTR kSpriteTimer = 2009;
  static constexpr UINT_PTR kTimer9 = 9;

 protected:
  // A 30 x 30 caption button of the system bar (fill and font colours of the bar) firing command;
  // a margin of 0 lets the caption's size choose it.
  ControlRecord* CreateCaptionBarButton(UINT command, const char* caption, const char* tooltip, int fontSize,
                                        int marginX = 0);
  // Arms timer 10 or 11 (1000 ms) for a seat without / with a drawn tile, unless it is armed.
  void ArmAutoTimer(int view);
  // The request head of the seat the clock points at; false (logged) for no seat of the table.
  bool AutoPlayHead(GameReqHead& head);

  // The ready picture and the four ready signs, one per chair.
  UINT m_readyPicture = 0;
  Entity* m_readySigns[MJ_SEATS] = {};
  // The treasure caption and tile canvases (97 x 83) and the table logo.
  Entity* m_wildCaption = nullptr;
  Entity* m_wildTileCanvas = nullptr;
  Entity* m_logo = nullptr;
  // Per-seat pop-up canvases (the player-left notices).
  Entity* m_seatPopups[MJ_SEATS] = {};
  std::int32_t m_seatLeft[MJ_SEATS] = {};
  UINT_PTR m_timer9 = 0;
  std::int32_t m_timer9Latch = 0;
  ControlRecord* m_dialectButton = nullptr;
  CResultDlg* m_resultDlg = nullptr;
  QuboAIWeights m_ai;
  std::int32_t m_roundEndHead[MJ_END_BLOCK_WORDS] = {};
  std::uint8_t m_roundResults[MJ_RESULT_ENTRIES][MJ_RESULT_ENTRY_BYTES] = {};
};
