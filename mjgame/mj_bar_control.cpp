#include "mjgame/mj_bar_control.h"

#include "engine/core/engine_core.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/mj_table_game.h"

namespace {
// Hit tests take only entities above z 0; the bar lies above the table's felt.
constexpr int kBarZ = 10;
}  // namespace

bool CMJBarControl::Create(int x, int y, const ImageFrameRef& frame, int layer) {
  EngineCore* core = GetCore();
  if (!core || !core->GetScreen() || !GetRecord()) return false;
  Entity* e = core->CreateEntity(ENTITY_IMAGE, "", x + frame.width / 2, y + frame.height / 2, frame.width,
                                 frame.height, 0.0, kBarZ, 1, 1.0);
  if (!e) return false;
  ImageEntity::SetImage(e, frame.id, frame.x, frame.y, frame.width, frame.height, 0xFF00FF);
  e->AddToScreen(core->GetScreen(), layer);
  core->BindControl(GetRecord(), e, CONTROL_MODE_DEFAULT);
  BindEvent(MEV_HOVER, 0, nullptr);
  BindEvent(MEV_HOVER_END, 0, nullptr);
  e->Redraw();
  return true;
}

int CMJBarControl::OnEvent(ControlEvent* event) {
  EngineCore* core = GetCore();
  if (event && core) {
    if (event->code == MEV_HOVER) {
      core->PushCommand(CTL_BAR_HOVER, ArgBlock::Borrowed(const_cast<char*>(m_tooltip.c_str())));
      return 1;
    }
    if (event->code == MEV_HOVER_END) {
      core->PushCommand(CTL_BAR_HOVER_END, ArgBlock{});
      return 1;
    }
  }
  return Control::OnEvent(event);
}
