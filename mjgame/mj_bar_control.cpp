#include "mjgame/mj_bar_control.h"

#include "engine/core/engine_core.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "mjgame/mj_table_game.h"

namespace {
constexpr COLORREF kColourKey = 0xFF00FF;
// Hit tests take only entities above z 0; the bar lies above the table's felt.
constexpr int kBarZ = 10;
}  // namespace

CMJBarControl::CMJBarControl() {
  SetDrawColorKey(kColourKey);
  SetFillColor(kColourKey, 0);
  SetBorderColor(kColourKey, 0);
  SetImage(ImageFrameRef{}, 0.0, 1.0, 0);
  SetSounds(0, kPressSound, 0);
  m_deleteOnClick = false;
}

void CMJBarControl::OnCreate() {
  AdvancedButton::OnCreate();
  BindEvent(MEV_HOVER, 0, nullptr);
  BindEvent(MEV_HOVER_END, 0, nullptr);
}

bool CMJBarControl::Create(int x, int y, const ImageFrameRef& frame, int layer) {
  EngineCore* core = GetCore();
  if (!core || !core->GetScreen() || !GetRecord()) return false;
  m_layer = layer;
  if (!AdvancedButton::Create(0, x, y, frame.width, frame.height, 1)) return false;
  if (Entity* e = CaptionEntity()) e->SetZ(kBarZ);
  SetImage(frame, 0.0, 1.0, 1);
  return true;
}

void CMJBarControl::SetTextColor(COLORREF color) {
  m_textColor = color;
  SetFontColor(color, 0);
}

int CMJBarControl::OnEvent(ControlEvent* event) {
  EngineCore* core = GetCore();
  if (event && core) {
    if (event->code == MEV_HOVER) {
      // The command names the button, not its text: the dialect switch may replace the tooltip
      // before the command runs.
      if (const ControlRecord* record = GetRecord())
        core->PushCommand(CTL_BAR_HOVER, ArgBlock::Borrowed(BarHoverArgument(record->id)));
      return 1;
    }
    if (event->code == MEV_HOVER_END) {
      core->PushCommand(CTL_BAR_HOVER_END, ArgBlock{});
      return 1;
    }
  }
  return AdvancedButton::OnEvent(event);
}
