/*
 * Routes deletion and cursor requests through the core, and takes command argument blocks from the
 * resource manager, so an object needs only its core pointer and control record.
 */
#include "engine/core/engine_object.h"

#include <cstdint>
#include <cstring>

#include "engine/core/engine_core.h"
#include "engine/resources/resource_manager.h"

void EngineObject::Destroy() {
  if (m_core && m_record) {
    m_core->DeleteControl(m_record->id);
  } else if (m_core) {
    m_core->UnregisterObject(this);
  }
}

// The input dispatcher overrides both; any other object hands the request to it.
void EngineObject::SetSystemCursor(int id) {
  EngineObject* input = m_core ? m_core->GetMouseInput() : nullptr;
  // Without the test against this, a dispatcher reaching this base version would call itself
  // endlessly.
  if (input && input != this) input->SetSystemCursor(id);
}

void EngineObject::SetCursorImage(const char* name) {
  EngineObject* input = m_core ? m_core->GetMouseInput() : nullptr;
  if (input && input != this) input->SetCursorImage(name);
}

void* EngineObject::NewArgBlock(int value) {
  auto* block = static_cast<std::int32_t*>(ResourceManager::Instance().NewMemRes(16));
  if (block) block[3] = value;
  return block;
}
