// The five operation buttons (pung, kong, chow, win, pass) under the own hand, the turn display
// that resets them, and where the bars and the start and look-on buttons stand.
#include "engine/controls/button_frame.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"

namespace {

enum OperationButton { kPung = 1, kKong = 2, kChow = 3, kWin = 4, kPass = 5 };
// The chow button's place in the operation bar (places 0-3: pass, win, kong, pung).
constexpr int kChowPlace = 4;
constexpr int kOwnView = 3;

bool LooksOn() {
  const CMJGameHost* host = GetMJGameHost();
  return host && host->IsLookOn();
}

}  // namespace

void CMJTableGame::SetOperationButton(int n, int enabled) {
  if (n < kPung || n > kPass) return;
  ControlRecord* record = m_opButtons[n - 1];
  SetBarButtonState(record, enabled);
  if (n != kKong && n != kChow) return;
  // The kong and chow faces are taken again after the state change.
  Entity* e = record && record->entityId ? m_engine.FindEntity(record->entityId) : nullptr;
  if (ImageInfo* info = e ? ImageEntity::Info(e) : nullptr) {
    info->sx = n == kKong ? OpButtonFrame.cx : 2 * OpButtonFrame.cx;
    e->Redraw();
  }
}

void CMJTableGame::ShowAllOperationButtons(int enabled) {
  for (int n = kPung; n <= kPass; ++n) SetOperationButton(n, enabled);
}

void CMJTableGame::EnableOperationButtons(int show) {
  if (LooksOn()) show = 0;
  for (BUTTONFRAME* bar : {m_opBar, m_systemBarFrame}) {
    Entity* frame = bar ? m_engine.FindEntity(bar->FrameEntity()) : nullptr;
    if (frame) ShowEntity(frame, show);
  }
}

void CMJTableGame::ResetOperationButtons() {
  if (LooksOn()) return;
  for (int n : {kPung, kKong, kChow, kPass, kWin}) SetOperationButton(n, 0);
  if (GetOperationMode() == 0) return;
  SetOperationMode(0);
  ClearHandMarks();
  ApplyHandData(kOwnView);
}

void CQuboGame::LayoutOperationButtons() {
  const int w = GetScreenWidth(), h = GetScreenHeight();
  if (m_startButton) MoveControl(m_startButton, w / 2, 6 * h / 7);
  if (m_lookOnButton) MoveControl(m_lookOnButton, 40, h - 16);
  CMJGameData* data = GetGameData();
  const bool chow = data && data->IsChowAllowed();
  ControlRecord* chowButton = m_opButtons[kChow - 1];
  if (m_opBar) {
    const int* description = reinterpret_cast<const int*>(GetBarDescription(0));
    m_opBar->SetCount(chow ? 5 : 4, description, 0);
    if (chow && chowButton) m_opBar->OnButton(kChowPlace, chowButton);
    // A button put in takes the bar's visibility (the bar gives it to its rebuilt parts).
    if (Entity* frame = m_engine.FindEntity(m_opBar->FrameEntity())) ShowEntity(frame, frame->IsVisible());
  }
  // Out of the bar the chow button would stay where it stood: it goes out of sight too.
  if (!chow && chowButton && chowButton->entityId) ShowControl(chowButton, 0);
  if (!LooksOn() && m_systemBarFrame) {
    ControlRecord* bar = m_systemBarFrame->GetRecord();
    const int barWidth = m_systemBarFrame->GetWidth(), barHeight = m_systemBarFrame->GetHeight();
    if (IsSmallScreen()) {
      // The sliding panel's anchor is the width of its arrow picture.
      const ImageRecord* arrow = ResourceManager::Instance().GetImage(GetImage(TIMG_BAR_ARROW));
      const int anchor = arrow ? arrow->width : 0;
      RECT own{};
      GetHandAreaRect(kOwnView, &own);
      MoveControl(bar, anchor - barWidth / 2, (own.top + own.bottom) / 2);
      m_systemBarFrame->SetEventCommand(MEV_ENTER, CTL_PANEL_HIDE, 0);
      m_systemBarFrame->SetEventCommand(MEV_LEAVE, CTL_PANEL_SHOW, 0);
    } else {
      MoveControl(bar, GetTableViewWidth() - barWidth / 2, h - (barHeight / 2 + 4));
      m_systemBarFrame->AddFlags(3);
    }
    ShowSlidingPanel();
  }
  if (m_opBar) {
    RECT own{}, left{};
    GetHandAreaRect(kOwnView, &own);
    GetHandAreaRect(0, &left);
    // Above the own hand area: its top edge is the anchor (its bottom edge would put the bar over
    // the own tiles, which fill the area).
    const int y = h - (GetWorldHeight() - own.top) - OpButtonFrame.cx / 2 - 10;
    const int x = w - m_opBar->GetWidth() / 2 - (left.right - left.left) - 20;
    MoveControl(m_opBar->GetRecord(), x, y);
  }
}
