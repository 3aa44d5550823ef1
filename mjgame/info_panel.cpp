// The info panel right of the turn clock: the stake icon and the stake per fan written into the
// info canvas; the banker's seat carries its mark.
#include <cstdio>

#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "mjgame/mj_table_game.h"
#include "mjgame/table_images.h"
#include "mjgame/table_scene.h"

namespace {

constexpr COLORREF kStakeTextColour = 0xFFFF;  // yellow
constexpr int kStakeIconFrameX = 30;

}  // namespace

void CMJTableGame::DrawInfoPanel() {
  LayoutSeatFrames();
  CMJGameData* data = GetGameData();
  if (data) SetSeatMark(ChairToView(data->GetBankerChair()), MARK_BANKER);
  SetFont(16, 400, "宋体");
  SetTextColor(kStakeTextColour);
  Entity* canvas = m_infoCanvas;
  if (!canvas) return;
  // Cleared first, so repeated calls never pile up text.
  CanvasEntity::Clear(*canvas);
  const int iconW = StakeIconSize.cx, iconH = StakeIconSize.cy;
  DrawPlaneImage(canvas->GetId(), 30, 50, iconW, iconH, GetImage(TIMG_BUFF), kStakeIconFrameX, 0, iconW,
                 iconH, 0, 0.0, 1.0, TABLE_KEY_MAGENTA, 0);
  char text[32];
  if (data && data->IsSilverStake())
    std::snprintf(text, sizeof text, " %d 两", data->GetSilverPerFan());
  else
    std::snprintf(text, sizeof text, " %d 分", data ? data->GetPointsPerFan() : 0);
  WritePlaneText(canvas->GetId(), iconW / 2 + 30, 50, text, nullptr);
  RECT r{};
  GetInfoTextRect(&r);
  canvas->Show();
  canvas->MoveTo((r.right - r.left) / 2 + r.left + 1, (r.bottom - r.top) / 2 + r.top + 1);
  canvas->Redraw();
}
