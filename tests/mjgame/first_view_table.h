// A table started on the harness with the generated pictures and the first view's pieces built:
// the tile pool, the clock, the info canvas, the wind markers, the buttons and both bars (as the
// table's construction makes them), the ready signs. The game records its calls of the round's
// reset, the buttons' actions, the hand's marks and the painting of discards, flowers, names and
// the wall.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/button_frame.h"
#include "engine/controls/game_controls.h"
#include "engine/core/control_record.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "platform/base/profile.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace mjtest {

class FirstViewGame : public CQuboGame {
 public:
  std::vector<std::string> calls;
  int rebinds = 0;
  // Word 5 of the clock at each paint, and the hand's frame it then shows (source x / 56).
  std::vector<int> paintedHand;
  std::vector<int> paintedFrames;

  void Note(const std::string& name) { calls.push_back(name); }
  void ResetForNewRound() override { Note("ResetForNewRound"); }
  void OnStartButton() override { Note("OnStartButton"); }
  void ToggleAutoPlay() override { Note("ToggleAutoPlay"); }
  void ToggleMusic() override { Note("ToggleMusic"); }
  int MarkSelectableTiles() override {
    Note("MarkSelectableTiles");
    return 0;
  }
  void CheckOwnKongs() override { Note("CheckOwnKongs"); }
  void SetWinOffer(int flags) override { Note("SetWinOffer " + std::to_string(flags)); }
  void ClearHandMarks() override { Note("ClearHandMarks"); }
  void PaintDiscards(int v) override { Note("PaintDiscards " + std::to_string(v)); }
  void ShowFlowerRecords(int v) override { Note("ShowFlowerRecords " + std::to_string(v)); }
  void ShowSeatNameLabel(int v) override { Note("ShowSeatNameLabel " + std::to_string(v)); }
  void PaintOutTile(int v) override { Note("PaintOutTile " + std::to_string(v)); }
  void ShowSlidingPanel() override { Note("ShowSlidingPanel"); }
  void PaintWall() override {
    Note("PaintWall");
    CQuboGame::PaintWall();
  }
  void ApplyHandData(int v) override {
    Note("ApplyHandData " + std::to_string(v));
    CQuboGame::ApplyHandData(v);
  }
  void RebindTileControls() override {
    ++rebinds;
    CQuboGame::RebindTileControls();
  }
  void PaintClock() override {
    paintedHand.push_back(m_clock.words[5]);
    CQuboGame::PaintClock();
    if (m_clockHand) paintedFrames.push_back(ImageEntity::Info(m_clockHand)->sx / 56);
  }

  std::int32_t* Clock() { return m_clock.words; }
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  TileEntityBinding& Binding(int i) { return m_tileBinding[i]; }
  std::int32_t* SeatMarks(int v) { return m_seatInfo[v].marks; }
  std::list<ClockStepList>& StepLists() { return m_clockSteps; }
  void SetRobotMode(int on) { m_robotMode = on; }
  Entity* Ent(ControlRecord* r) { return r && r->entityId ? m_engine.FindEntity(r->entityId) : nullptr; }
  int FrameWidth() const { return OpButtonFrame.cx; }

  // The buttons and bars as the table's construction makes them: start and look-on buttons,
  // the five operation buttons in the bar's places 0-4 (pass, win, kong, pung, chow), the system
  // bar with its four picture buttons.
  void BuildButtonsAndBars() {
    m_startButton = MakeIcon(GetImage(TIMG_START), 0, 80, 30, CTL_START);
    m_lookOnButton = MakeIcon(GetImage(TIMG_LOOKON), 0, 80, 30, CTL_LOOKON_ASK);
    const UINT commands[5] = {CTL_PUNG, CTL_KONG, CTL_CHOW, CTL_WIN, CTL_PASS};
    const int fw = OpButtonFrame.cx;
    for (int k = 0; k < 5; ++k)
      m_opButtons[k] = MakeIcon(GetImage(TIMG_OP_BUTTONS), k * fw, fw, OpButtonFrame.cy, commands[k]);
    m_opBar = CreateButtonFrame(5, reinterpret_cast<const int*>(GetBarDescription(0)));
    const int places[5] = {4, 3, 1, 0, 2};  // pass, win, kong, pung, chow
    if (m_opBar)
      for (int k = 0; k < 5; ++k) m_opBar->OnButton(k, m_opButtons[places[k]]);
    m_systemBarFrame = CreateButtonFrame(4, reinterpret_cast<const int*>(GetBarDescription(1)));
    const char* tips[4] = {"音乐", "换肤", "排序", "托管"};
    for (int k = 0; k < 4; ++k) {
      const ImageFrameRef frame{GetImage(TIMG_BUFF), (2 + k) * 30, 0, 30, 30, nullptr};
      m_systemBar[k] = CreateBarControl(-100, -100, frame, 4, tips[k], 0xFFFFFF);
      SetBarButtonState(m_systemBar[k], 1);
      if (m_systemBarFrame) m_systemBarFrame->OnButton(k, m_systemBar[k]);
    }
  }

  // The seats' mark sprites (made with the seat labels by the round's set-up): ten 30 x 30
  // places left to right beside each seat's label position.
  void BuildSeatMarks() {
    for (int v = 0; v < MJ_SEATS; ++v) {
      const POINT at = GetSeatLabelPos(v);
      for (int i = 0; i < 10; ++i) {
        Entity* e =
            CreateImageEntity(2, -100, -100, GetImage(TIMG_BUFF), 0, 0, 30, 30, "", TABLE_KEY_MAGENTA);
        if (!e) continue;
        e->SetZ(2001);
        PlaceSeatMarker(1, at.x - 15 + 32 * i, at.y - 25, e);
        m_seatInfo[v].markSprites[i] = e;
      }
    }
  }

 private:
  ControlRecord* MakeIcon(UINT picture, int sx, int w, int h, UINT command) {
    Entity* e = CreateImageEntity(4, -100, -100, picture, sx, 0, w, h, "图标", TABLE_KEY_MAGENTA);
    if (!e) return nullptr;
    e->SetBlend(0.8);
    ControlRecord* record = RequestControl(e->GetId(), CONTROL_MODE_DEFAULT);
    if (!record) return nullptr;
    record->SetEnabled(1);
    record->SetEventCommand(MEV_ENTER, CTL_BAR_ARROW);
    for (int k : {3, 4, 5, 8}) MapControlEvent(record, k, 35);
    record->SetEventCommand(CEV_CLICK_COMMAND_SLOT, static_cast<int>(command));
    return record;
  }
};

class FirstViewTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallGameControls();
    t.host.gameData = &data;
    t.host.iniPath = t.dir.File("game.ini");
    // A fixture may choose the tile style the table loads (the first of the ini's style names).
    if (const char* style = Style())
      WritePrivateProfileStringA("SKIN", "Style0", style, t.host.iniPath.c_str());
    data.start[34] = data.start[35] = -1;
    data.start[36] = -1;
    t.Start();
    game.SetSystemBarHeight(40);
    game.InitEntityTable();
    game.CreateTileControls();
    game.BuildButtonsAndBars();
    game.BuildSeatMarks();
    game.BuildClock();
    game.CreateInfoCanvas();
    game.CreateBankerIcon();
    game.LayoutAllAreas();
    game.ShowReadyIcon();
    game.LayoutOperationButtons();
    game.calls.clear();
    game.paintedHand.clear();
  }
  void TearDown() override { t.viewHost.OnDestroy(); }
  // The tile style to load; none means the ini names none (Classic).
  virtual const char* Style() const { return nullptr; }

  KeptGameData data;
  TableHarness<FirstViewGame> t;
  FirstViewGame& game = t.game;
};

}  // namespace mjtest
