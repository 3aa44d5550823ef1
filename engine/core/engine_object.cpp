#include "engine/core/engine_object.h"

#include <cstdint>
#include <cstring>

#include "engine/core/engine_core.h"
#include "engine/core/mouse_input.h"
#include "engine/core/resource_manager.h"

namespace {

MouseInput* FindMouseInput(EngineCore* core) {
  if (!core) return nullptr;
  ControlRecord* record = core->FindControl(core->GetMouseControlId());
  return record ? dynamic_cast<MouseInput*>(record->owner) : nullptr;
}

}  // namespace

void EngineObject::Destroy() {
  if (m_core && m_record) {
    m_core->DeleteControl(m_record->id);
  } else if (m_core) {
    m_core->UnregisterObject(this);
  }
}

void EngineObject::SetSystemCursor(int id) {
  if (MouseInput* input = FindMouseInput(m_core)) input->SetSystemCursor(id);
}

void EngineObject::SetCursorImage(const char* name) {
  if (MouseInput* input = FindMouseInput(m_core)) input->SetCursorImage(name);
}

void* EngineObject::NewArgBlock(int value) {
  auto* block = static_cast<std::int32_t*>(ResourceManager::Instance().NewMemRes(16));
  if (block) block[3] = value;
  return block;
}
