// A CQuboGame whose virtual operations for the deal, the bar and operation buttons, the sliding
// panel, painting tiles and the clock, and automatic play write their calls into a journal instead
// of running; it reaches its protected state for the tests.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "mjgame/qubo_game.h"

using Calls = std::vector<std::string>;

// Game code that calls one of these virtuals on this object lands in the journal, so a test can
// compare the calls and their order with an expected list. QueryIsWild and GetHandAreaRect are not
// journaled; they answer from the fields at the end. Calls made inside the CQuboGame constructor
// still reach the base versions, since the overrides are not active yet.
class RecordingQuboGame : public CQuboGame {
 public:
  // Grows in call order and is never emptied here, so a test that checks one step clears it first.
  std::vector<std::string> calls;
  void Note(const std::string& name) { calls.push_back(name); }

  void PlayDealAnimationFwd() override { Note("PlayDealAnimationFwd"); }
  // A seat argument follows the name after one space, so v = 2 gives "PaintSeatHandWithSound 2".
  // Expected strings must match this exactly.
  void PaintSeatHandWithSound(int v) override { Note("PaintSeatHandWithSound " + std::to_string(v)); }
  void DealAnimationStep() override { Note("DealAnimationStep"); }
  void ShowFlowersWithSound(int v) override { Note("ShowFlowersWithSound " + std::to_string(v)); }
  void FinishDealSequence() override { Note("FinishDealSequence"); }
  void OnStartButton() override { Note("OnStartButton"); }
  void RequestLookOn() override { Note("RequestLookOn"); }
  void OnChowButton() override { Note("OnChowButton"); }
  void OnPungButton() override { Note("OnPungButton"); }
  void OnKongButton() override { Note("OnKongButton"); }
  void OnWinButton() override { Note("OnWinButton"); }
  void OnPassButton() override { Note("OnPassButton"); }
  void ToggleMusic() override { Note("ToggleMusic"); }
  void NextSkinStyle() override { Note("NextSkinStyle"); }
  void SortOwnHand() override { Note("SortOwnHand"); }
  void ToggleAutoPlay() override { Note("ToggleAutoPlay"); }
  void SaveScreenshot() override { Note("SaveScreenshot"); }
  void TC_Moveing(void*) override { Note("TC_Moveing"); }
  void OnPanelSlidIn() override { Note("OnPanelSlidIn"); }
  void HideSlidingPanel() override { Note("HideSlidingPanel"); }
  void ShowSlidingPanel() override { Note("ShowSlidingPanel"); }
  void PaintClock() override { Note("PaintClock"); }
  void PaintOutTile(int v) override { Note("PaintOutTile " + std::to_string(v)); }
  void PlayTileSound(int v, int) override { Note("PlayTileSound " + std::to_string(v)); }
  void MarkWildDrawnTile() override { Note("MarkWildDrawnTile"); }
  // Only the start index is noted, and the records stay in the order they had.
  void SortHandTiles(MJTileRecord*, int first, int) override {
    Note("SortHandTiles " + std::to_string(first));
  }
  void ApplyHandData(int v) override { Note("ApplyHandData " + std::to_string(v)); }
  // The tile stays where it is, and the caller gets 0 for every index.
  int OwnDiscard(int i) override {
    Note("OwnDiscard " + std::to_string(i));
    return 0;
  }
  int OwnFlower(int i) override {
    Note("OwnFlower " + std::to_string(i));
    return 0;
  }
  void OnClockTimeout() override { Note("OnClockTimeout"); }
  void AutoPlayTick() override { Note("AutoPlayTick"); }
  void SendAutoDraw() override { Note("SendAutoDraw"); }
  void SendAutoDiscard() override { Note("SendAutoDiscard"); }
  void ToggleDialect() override { Note("ToggleDialect"); }
  // The test for wildCode >= 0 keeps the default of -1 from matching a code of -1. With wildCode
  // 5, code 5 gives 1 and code 6 gives 0.
  int QueryIsWild(int code) override { return wildCode >= 0 && code == wildCode; }
  void UpdateBarText(const char* text) override {
    // A null text is noted as "(null)", because adding a null pointer to a std::string is
    // undefined. The qualified call in the other branch runs the base version instead of calling
    // this override again.
    if (recordBarText)
      Note(std::string("UpdateBarText ") + (text ? text : "(null)"));
    else
      CQuboGame::UpdateBarText(text);
  }
  void GetHandAreaRect(int view, RECT* out) override {
    // For views other than 3 the caller's rectangle is left untouched.
    if (view == 3) *out = ownHandArea;
  }

  // State reached by the tests.
  std::int32_t* Clock() { return m_clock.words; }
  MJTileRecord& Hand(int view, int i) { return m_hand[view][i]; }
  std::int32_t* DragBlock() { return m_dragBlock; }
  // Returns a reference to the pointer itself, so a test can replace the popup as well as read it.
  Entity*& SeatPopup(int v) { return m_seatPopups[v]; }
  ControlRecord*& LookOnButton() { return m_lookOnButton; }
  ControlRecord*& SlidingPanel() { return m_slidingPanel; }
  auto& SlidingPanelHidden() { return m_slidingPanelHidden; }
  Entity*& BarText() { return m_barText; }
  Entity*& SortSparkle() { return m_sortSparkle; }
  // The clock points at a view position.
  void PointClockAt(int view) { m_clock.words[4] = 2 * view; }

  int wildCode = -1;
  // Set to false to run the real bar text code.
  bool recordBarText = true;
  // Left, top, right, bottom: 768 wide and 87 high.
  RECT ownHandArea{128, 600, 896, 687};
};
