// The table's construction: the whole scene built once after the pictures are loaded (the
// background, the buttons and bars, the pools, the clock, the seat decorations, the dice, the
// sprites), the icons and their pictures, the seats' name labels, the sliding system bar of the
// small screen and what a resized view does.
#include <cstdio>
#include <string>

#include "engine/controls/button_frame.h"
#include "engine/core/engine_core.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "engine/scene/rich_text.h"
#include "engine/scene/screen.h"
#include "mjgame/mj_bar_control.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"
#include "mjgame/table_scene.h"

namespace {

constexpr int kTableLayer = 2;
constexpr int kTopLayer = 4;
constexpr int kOff = -100;  // where everything is made, off screen
// Seat labels: a 200 x 50 canvas (z 2000) with ten mark sprites (z 2001) linked to it.
constexpr int kLabelWidth = 200, kLabelHeight = 50;
constexpr int kLabelZ = 2000, kMarkZ = 2001;
constexpr UINT kMarkLinkFlags = 0x18022;
constexpr int kLabelGap = 5;
constexpr int kNameSize = 16;
constexpr COLORREF kNameReady = 0x00FFFF;  // yellow
constexpr COLORREF kNameWaiting = 0xFFFFFF;
// The caption buttons of the system bar.
constexpr int kCaptionSide = 30;
constexpr COLORREF kCaptionFill = 0x37450E;
constexpr COLORREF kCaptionFont = 0x936DF3;
// The sliding panel's move.
constexpr int kPanelSpeed = 50, kPanelStep = 30;

}  // namespace

// --- Icons and their pictures -------------------------------------------------------------------

ControlRecord* CMJTableGame::CreateIcon(int x, int y, const ImageFrameRef& frame, UINT command,
                                        COLORREF key) {
  Entity* e =
      CreateImageEntity(kTopLayer, x, y, frame.id, frame.x, frame.y, frame.width, frame.height, "图标", key);
  if (!e) return nullptr;
  e->SetBlend(0.8);
  e->Redraw();
  ControlRecord* record = RequestControl(e->GetId(), CONTROL_MODE_DEFAULT);
  if (!record) return nullptr;
  record->SetEnabled(1);
  SetControlEvent(record, MEV_ENTER, CTL_BAR_ARROW);
  for (int k : {MEV_LEAVE, MEV_PRESS, MEV_RELEASE, MEV_CLICK}) MapControlEvent(record, k, SYSCB_LOOK_BASE);
  SetControlEvent(record, kIconFireSlot, static_cast<int>(command));
  return record;
}

ImageFrameRef CMJTableGame::GetBarButtonImageRect(UINT command) const {
  ImageFrameRef out{};
  const int fw = OpButtonFrame.cx, fh = OpButtonFrame.cy;
  int column = -1;
  switch (command) {
    case CTL_PUNG:
      column = 0;
      break;
    case CTL_KONG:
      column = 1;
      break;
    case CTL_CHOW:
      column = 2;
      break;
    case CTL_WIN:
      column = 3;
      break;
    case CTL_PASS:
      column = 4;
      break;
    default:
      break;
  }
  if (column >= 0) return ImageFrameRef{GetImage(TIMG_OP_BUTTONS), column * fw, 0, fw, fh, nullptr};
  if (command >= CTL_MUSIC && command <= CTL_AUTOPLAY) {
    const int side = StakeIconSize.cx;
    const int x = static_cast<int>(command - CTL_MUSIC + 2) * side;
    return ImageFrameRef{GetImage(TIMG_BUFF), x, 0, side, StakeIconSize.cy, nullptr};
  }
  return out;
}

// --- The bars -----------------------------------------------------------------------------------

void CQuboGame::BuildSystemBar() {
  // 1-2. The start and look-on request buttons.
  m_startButton = CreateIcon(kOff, kOff, ImageFrameRef{GetImage(TIMG_START), 0, 0, 80, 30, nullptr},
                             CTL_START, TABLE_KEY_MAGENTA);
  m_lookOnButton = CreateIcon(kOff, kOff, ImageFrameRef{GetImage(TIMG_LOOKON), 0, 0, 80, 30, nullptr},
                              CTL_LOOKON_ASK, TABLE_KEY_MAGENTA);
  // 3. The five operation buttons, kept by button number: pung, kong, chow, win, pass.
  const UINT commands[5] = {CTL_PUNG, CTL_KONG, CTL_CHOW, CTL_WIN, CTL_PASS};
  for (int k = 0; k < 5; ++k)
    m_opButtons[k] =
        CreateIcon(kOff, kOff, GetBarButtonImageRect(commands[k]), commands[k], TABLE_KEY_MAGENTA);
  // 4. The operation bar: places 0-4 = pass, win, kong, pung, chow.
  m_opBar = CreateButtonFrame(5, reinterpret_cast<const int*>(GetBarDescription(0)));
  if (m_opBar) {
    const int places[5] = {4, 3, 1, 0, 2};
    for (int k = 0; k < 5; ++k) m_opBar->OnButton(k, m_opButtons[places[k]]);
  }
  // 5. The system bar: four picture buttons and two caption buttons.
  m_systemBarFrame = CreateButtonFrame(6, reinterpret_cast<const int*>(GetBarDescription(1)));
  const char* tips[4] = {"音乐", "换肤", "排序", "托管"};
  for (int k = 0; k < 4; ++k) {
    const UINT command = CTL_MUSIC + static_cast<UINT>(k);
    m_systemBar[k] = CreateBarControl(kOff, kOff, GetBarButtonImageRect(command), kTopLayer, tips[k], 0);
    if (auto* bar = m_systemBar[k] ? dynamic_cast<CMJBarControl*>(m_systemBar[k]->owner) : nullptr)
      bar->SetCommand(command, nullptr, 0);
  }
  // Two characters of 12 pixels fill the button's width but for 3-pixel margins: the fonts draw
  // an ideograph that small from their own pixel-made strikes, where 8 pixels is a smudge.
  m_systemBar[4] = CreateCaptionBarButton(CTL_SCREENSHOT, "截屏", "截屏", 12, 3);
  const CMJGameHost* host = GetMJGameHost();
  const bool dialect = host && host->IsDialectOn();
  m_systemBar[5] = CreateCaptionBarButton(CTL_DIALECT, DialectCaption(dialect), DialectTooltip(dialect), 14);
  m_dialectButton = m_systemBar[5];
  if (m_systemBarFrame) {
    for (int k = 0; k < 6; ++k) m_systemBarFrame->OnButton(k, m_systemBar[k]);
    m_slidingPanel = m_systemBarFrame->GetRecord();
    SetSystemBarHeight(m_systemBarFrame->GetHeight());
  }
  // The sliding panel's second entity: the arrow that stays at the screen's edge while the bar is
  // slid away (small screens only).
  m_panelArrow =
      CreateImageEntity(kTopLayer, kOff, kOff, GetImage(TIMG_BAR_ARROW), 0, 0, 0, 0, "", TABLE_KEY_MAGENTA);
}

ControlRecord* CQuboGame::CreateCaptionBarButton(UINT command, const char* caption, const char* tooltip,
                                                 int fontSize, int marginX) {
  ControlRecord* record = CreateBarControl(
      kOff, kOff, ImageFrameRef{0, 0, 0, kCaptionSide, kCaptionSide, nullptr}, kTopLayer, tooltip, 0);
  auto* bar = record ? dynamic_cast<CMJBarControl*>(record->owner) : nullptr;
  if (!bar) return record;
  bar->SetCommand(command, nullptr, 0);
  bar->SetFillColor(kCaptionFill, 0);
  bar->SetFontColor(kCaptionFont, 0);
  bar->SetCaptionFit(caption, marginX, 0, 1, fontSize);
  return record;
}

// --- Seat labels --------------------------------------------------------------------------------

void CQuboGame::BuildSeatLabels() {
  const UINT markPicture = static_cast<UINT>(m_markDesc[MARK_BANKER][2]);
  const double angles[MJ_SEATS] = {270.0, 0.0, 90.0, 0.0};
  for (int v = 0; v < MJ_SEATS; ++v) {
    SeatInfoBlock& seat = m_seatInfo[v];
    seat.label = CreateTextEntity(kTableLayer, kOff, kOff, kLabelWidth, kLabelHeight, TABLE_KEY_MAGENTA, "");
    if (!seat.label) continue;
    seat.label->SetZ(kLabelZ);
    const int x0 = seat.label->GetLeft() - 20, y0 = seat.label->GetTop();
    for (int j = 0; j < 10; ++j) {
      Entity* mark =
          CreateImageEntity(kTableLayer, kOff, kOff, markPicture, 0, 0, 30, 30, "", TABLE_KEY_MAGENTA);
      seat.markSprites[j] = mark;
      if (!mark) continue;
      PlaceSeatMarker(j == 0 ? 0 : 1, x0, y0, mark);
      mark->SetZ(kMarkZ);
      LinkChildEntity(seat.label->GetId(), mark->GetId(), kMarkLinkFlags);
    }
    // The side seats' labels read along their table edge; the marks go round with them but stand
    // upright, seals like the wind discs beside them (a '庄' turned a quarter reads as '用').
    seat.label->SetAngle(angles[v]);
    for (Entity* mark : seat.markSprites)
      if (mark) mark->SetAngle(0.0);
  }
}

void CMJTableGame::ShowSeatNameLabel(int view) {
  if (view < 0 || view >= MJ_SEATS) return;
  Entity* label = m_seatInfo[view].label;
  CanvasData* canvas = label ? CanvasEntity::Data(*label) : nullptr;
  if (!canvas) return;
  const CMJGameHost* host = GetMJGameHost();
  const std::string name = host ? host->GetSeatPlayerName(view) : std::string();
  CanvasEntity::Clear(*label);
  canvas->style.size = kNameSize;
  canvas->style.advance = kNameSize;
  CanvasEntity::SetStyleColor(*label, host && host->IsSeatReady(view) ? kNameReady : kNameWaiting);
  // Centred: the text is measured with the canvas's own style.
  RichText measure;
  measure.SetFormat(canvas->style);
  int w = 0, h = 0;
  measure.MeasureText(0, 0, name.c_str(), &w, &h);
  CanvasEntity::DrawText(*label, (kLabelWidth - w) / 2, (kLabelHeight - h) / 2, name.c_str());
  // Beside the seat's hand area, on its inner side, at the end where the seat's row begins (the
  // middle of that side holds the wind marker).
  RECT a{};
  GetHandAreaRect(view, &a);
  const int gap = kLabelGap, half = kLabelHeight / 2, along = kLabelWidth / 2;
  POINT at{};
  switch (view) {
    case 0:
      at = POINT{a.right + gap + half, a.bottom - along};
      break;
    case 1:
      at = POINT{a.left + along, a.bottom + gap + half};
      break;
    case 2:
      at = POINT{a.left - gap - half, a.top + along};
      break;
    default:
      at = POINT{a.left + along, a.top - gap - half};
      break;
  }
  label->MoveTo(at.x, at.y);
  ShowEntity(label, 1);
}

// --- The sliding system bar ---------------------------------------------------------------------

int CMJTableGame::GetPanelAnchor() const {
  const ImageRecord* arrow = ResourceManager::Instance().GetImage(GetImage(TIMG_BAR_ARROW));
  return arrow ? arrow->width : 0;
}

Entity* CMJTableGame::PanelEntity() {
  return m_systemBarFrame ? m_engine.FindEntity(m_systemBarFrame->FrameEntity()) : nullptr;
}

void CMJTableGame::ShowSlidingPanel() {
  // The flag is set first and cleared again at the end: outside the small screen at once.
  m_slidingPanelHidden = 1;
  if (!IsSmallScreen()) {
    m_slidingPanelHidden = 0;
    return;
  }
  if (Entity* bar = PanelEntity()) {
    CancelApplies(bar->GetId(), 3, CANCEL_FREE_ARG);
    MoveEntityAnimated(bar, 0, GetPanelAnchor() - bar->GetWidth() / 2, bar->GetY(), kPanelSpeed, kPanelStep,
                       CTL_PANEL_SLID_IN, nullptr, 0);
  }
  m_slidingPanelHidden = 0;
}

void CMJTableGame::HideSlidingPanel() {
  Entity* bar = PanelEntity();
  if (IsSmallScreen()) {
    if (bar) {
      CancelApplies(bar->GetId(), 3, CANCEL_FREE_ARG);
      MoveEntityAnimated(bar, 0, bar->GetWidth() / 2, bar->GetY(), kPanelSpeed, kPanelStep, 0, nullptr, 0);
    }
    if (m_panelArrow) ShowEntity(m_panelArrow, 0);
  } else if (bar) {
    ShowEntity(bar, 1);
  }
  m_slidingPanelHidden = 1;
}

void CMJTableGame::OnPanelSlidIn() {
  Entity* bar = PanelEntity();
  if (!bar || !bar->IsVisible() || !m_panelArrow) return;
  m_panelArrow->MoveTo(GetPanelAnchor() / 2, bar->GetY());
  ShowEntity(m_panelArrow, 1);
}

// --- The whole scene ----------------------------------------------------------------------------

void CQuboGame::InitGameData() {
  // 1.
  SetFullRedraw(0);
  Log("游戏数据初始化开始");
  // 2. The table cloth.
  ImageFrameRef cloth{};
  GetImageFrame(&cloth, GetImage(TIMG_TABLE), 0);
  const int background[5] = {static_cast<int>(cloth.id), 0, 0, 744, 710};
  SetBackgroundImage(background);
  // 3-13.
  BuildSystemBar();
  InitEntityTable();
  CreateTileControls();
  BuildClock();
  CreateInfoCanvas();
  CreateBankerIcon();
  BuildSeatLabels();
  CreateDiceEntities();
  SetupMouseEvents();
  BuildTableSprites();
  LoadAIConfig();
  SetFont(16, 400, "宋体");
  // 14. No round runs: the areas are laid out empty, the ready state and the buttons shown.
  MarkRoundEnded();
  LayoutAllAreas();
  ShowReadyIcon();
  LayoutOperationButtons();
  // 15.
  m_engine.GetSound().EnableEffects();
  Log("游戏数据初始化完毕");
}

void CMJTableGame::OnResized() {
  // The world is the view: the table is laid out for the size the view has now. A world kept
  // from an earlier size showed only its bottom part in a lower view, the top seat's row cut off
  // or gone, and the size it kept was whichever the view had when the table was entered (the
  // window manager may still be sizing the window then), so the layout changed from run to run.
  ScreenViewport view{};
  GetViewport(&view);
  Screen* screen = GetScreen();
  if (screen && view.screenWidth > 0 && view.screenHeight > 0 &&
      (view.worldWidth != view.screenWidth || view.worldHeight != view.screenHeight)) {
    screen->SetWorldSize(view.screenWidth, view.screenHeight);
    PlaceLaidOutPieces();
    GetViewport(&view);
  }
  // The view keeps its centre's x and scrolls to the bottom of the world.
  SetViewCentre(view.centreX, GetWorldHeight() - view.halfHeight);
  LayoutOperationButtons();
  UnbindAllTiles();
  RepaintAreaKind(100);
  InvalidateAll();
}

void CMJTableGame::PlaceLaidOutPieces() {
  RECT r{};
  if (m_autoPlaySign) {
    GetInfoPanelRect(&r);
    m_autoPlaySign->MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  if (m_infoCanvas) {
    // Where it was made, or where the info panel's drawing moves it once shown.
    GetInfoTextRect(&r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (m_infoCanvas->IsVisible())
      m_infoCanvas->MoveTo(w / 2 + r.left + 1, h / 2 + r.top + 1);
    else
      m_infoCanvas->MoveTo(r.left + (w + 1) / 2, r.top + (h + 1) / 2);
  }
  bool windsShown = false;
  for (Entity* marker : m_windMarkers) windsShown = windsShown || (marker && marker->IsVisible());
  if (windsShown) LayoutSeatFrames();
}

void CQuboGame::PlaceLaidOutPieces() {
  CMJTableGame::PlaceLaidOutPieces();
  if (m_logo) m_logo->MoveTo(GetWorldWidth() / 2 + 28, GetWorldHeight() / 2 - 30);
  for (int chair = 0; chair < MJ_SEATS; ++chair) {
    if (!m_readySigns[chair]) continue;
    const POINT at = GetSeatLabelPos(ChairToView(chair));
    m_readySigns[chair]->MoveTo(at.x, at.y);
  }
  // A seat's sprite shows at its label for a while.
  for (int view = 0; view < MJ_SEATS; ++view) {
    if (!m_seatPopups[view] || !m_seatPopups[view]->IsVisible()) continue;
    const POINT at = GetSeatLabelPos(view);
    m_seatPopups[view]->MoveTo(at.x, at.y);
  }
}
