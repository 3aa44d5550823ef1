#include "engine/core/mouse_input.h"

#include <cstring>

#include "engine/core/engine_core.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/screen.h"

namespace {

constexpr int kClickTimerIdle = 5000;   // far beyond the double-click time
constexpr int kTimerCeiling = 1 << 30;  // the timers stop growing here rather than wrap

}  // namespace

MouseInput::MouseInput() { SetSystemCursor(32512); }

void MouseInput::OnCreate() { std::memset(m_state, 0, sizeof m_state); }

int MouseInput::Fire(const ControlRecord* record, int k) {
  const ControlEventSlot* slot = record ? record->GetEventSlot(k) : nullptr;
  if (!slot) return 0;
  // The slot's own arg stays with the slot for the next event; a fresh snapshot is handed over.
  if (slot->arg) {
    m_core->FireLentCommand(SystemCallback{static_cast<UINT>(slot->command), slot->arg, slot->target}, 0);
  } else {
    void* snapshot = m_core->NewMouseSnapshot(m_state, sizeof m_state);
    m_core->FireControlCommand(SystemCallback{static_cast<UINT>(slot->command), snapshot, slot->target}, 0);
  }
  return 1;
}

int MouseInput::SendSelf(int k) {
  if (!m_core || !m_record) return 0;
  // Looked up by id: a delivery may have changed the registry under the record pointer.
  return Fire(m_core->FindControl(m_record->id), k);
}

int MouseInput::SendControl(UINT controlId, int k) {
  if (!m_core || controlId == 0) return 0;
  // The pressed entity keeps the pointer: nothing goes to a control while another is pressed.
  if (m_state[kPressed] != 0 && m_state[kPressed] != m_state[kHovered]) return 0;
  return Fire(m_core->FindControl(controlId), k);
}

bool MouseInput::HoveredControlExists() const {
  return m_core && HoveredControl() != 0 && m_core->FindControl(HoveredControl()) != nullptr;
}

void MouseInput::OnMouseMove(int x, int y, UINT /*flags*/) {
  if (x != m_state[kX] || y != m_state[kY]) {
    m_clickTimer = kClickTimerIdle;
    Set(kMoved);
  }
  m_state[kDx] = x - m_state[kX];
  m_state[kDy] = y - m_state[kY];
  m_state[kX] = x;
  m_state[kY] = y;

  SendSelf(MEV_MOVE);
  if (Has(kLeftDown)) SendSelf(MEV_LEFT_DRAG);
  if (Has(kRightDown)) SendSelf(MEV_RIGHT_DRAG);
  if (Has(kHoverSent)) SendSelf(MEV_HOVER_END);

  if (m_state[kHovered] != 0 && Has(kMoved) && HoveredControlExists()) {
    if (Has(kRightDown) && SendControl(HoveredControl(), MEV_RIGHT_DRAG)) {
      Clear(kMoved);
      return;
    }
    if (Has(kLeftDown) && SendControl(HoveredControl(), MEV_LEFT_DRAG)) {
      Clear(kMoved);
      return;
    }
  }

  Screen* screen = m_core ? m_core->GetScreen() : nullptr;
  const UINT hit = screen ? screen->HitTest(x, y) : 0;
  m_state[kHit] = static_cast<std::int32_t>(hit);

  if (m_state[kHovered] != 0) {
    if (static_cast<UINT>(m_state[kHovered]) == hit) {
      SendControl(HoveredControl(), MEV_MOVE);
      Clear(kMoved);
      return;
    }
    SendSelf(MEV_LEAVE);
    SendControl(HoveredControl(), MEV_LEAVE);
    if (Has(kHoverSent)) SendControl(HoveredControl(), MEV_HOVER_END);
    m_hoverTime = 0;
    Clear(kHoverSent);
    m_state[kHovered] = 0;
    m_state[kHoveredControl] = 0;
  }

  Entity* entity = hit && m_core ? m_core->FindEntity(hit) : nullptr;
  if (!entity) return;
  m_state[kHovered] = static_cast<std::int32_t>(hit);
  m_state[kHoveredControl] = static_cast<std::int32_t>(entity->GetBoundControl());
  static_assert(sizeof(EntityPlacement) == 16 * sizeof(std::int32_t), "the placement fills words 10-25");
  std::memcpy(&m_state[kPlacement], &entity->Placement(), sizeof(EntityPlacement));

  if (HoveredControl() == 0) return;
  SendControl(HoveredControl(), MEV_ENTER);
  if (Has(kMoved)) {
    SendControl(HoveredControl(), MEV_MOVE);
    Clear(kMoved);
  }
}

bool MouseInput::HoveredControlMoved() const {
  if (m_state[kHovered] == 0 || !m_core) return false;
  const Entity* entity = m_core->FindEntity(static_cast<UINT>(m_state[kHovered]));
  return !entity || entity->GetBoundControl() != HoveredControl();
}

void MouseInput::CheckHover() {
  Screen* screen = m_core ? m_core->GetScreen() : nullptr;
  if (!screen) return;
  if (HoveredControlMoved()) {
    // The control serves another entity now: it hears nothing more of this pointer.
    m_hoverTime = 0;
    Clear(kHoverSent);
    m_state[kHovered] = 0;
    m_state[kHoveredControl] = 0;
  }
  if (screen->HitTest(m_state[kX], m_state[kY]) != static_cast<UINT>(m_state[kHovered])) RefreshHover();
}

void MouseInput::OnLButtonDown(int /*x*/, int /*y*/, UINT /*flags*/) {
  CheckHover();
  Clear(kHoverSent);
  Set(kLeftDown);
  const bool doubleClick = m_clickTimer < m_repeatTime;
  if (doubleClick) m_clickTimer = kClickTimerIdle;
  if (!doubleClick || !SendSelf(MEV_DOUBLE_CLICK)) SendSelf(MEV_PRESS);
  if (m_state[kHovered] == 0 || !HoveredControlExists()) return;
  if (doubleClick && SendControl(HoveredControl(), MEV_DOUBLE_CLICK)) return;
  m_clickTimer = 0;
  if (Has(kLeftDown) && !Has(kMoved)) {
    // The press goes out before the entity becomes the pressed one, so it is not blocked.
    const std::int32_t hovered = m_state[kHovered];
    SendControl(HoveredControl(), MEV_PRESS);
    m_state[kPressed] = hovered;
  }
}

void MouseInput::OnLButtonUp(int /*x*/, int /*y*/, UINT /*flags*/) {
  Clear(kLeftDown | kHoverSent);
  SendSelf(MEV_RELEASE);
  SendSelf(MEV_CLICK);
  // Released elsewhere, or the pressed entity's control went to another entity meanwhile.
  if (m_state[kHovered] != m_state[kPressed] || HoveredControlMoved()) {
    m_state[kHovered] = 0;
    m_state[kHoveredControl] = 0;
    m_state[kPressed] = 0;
    RefreshHover();
    return;
  }
  m_state[kPressed] = 0;
  SendControl(HoveredControl(), MEV_RELEASE);
  SendControl(HoveredControl(), MEV_CLICK);
}

void MouseInput::OnRButtonDown(int /*x*/, int /*y*/, UINT /*flags*/) {
  CheckHover();
  Clear(kHoverSent);
  Set(kRightDown);
  SendSelf(MEV_RIGHT_PRESS);
  if (HoveredControlExists() && Has(kRightDown) && !Has(kMoved))
    SendControl(HoveredControl(), MEV_RIGHT_PRESS);
}

void MouseInput::OnRButtonUp(int /*x*/, int /*y*/, UINT /*flags*/) {
  Clear(kRightDown | kHoverSent);
  SendSelf(MEV_RIGHT_RELEASE);
  SendControl(HoveredControl(), MEV_RIGHT_RELEASE);
}

void MouseInput::OnMButtonDown(int /*x*/, int /*y*/, UINT /*flags*/) {
  CheckHover();
  Clear(kHoverSent);
  Set(kMiddleDown);
  SendSelf(MEV_MIDDLE_PRESS);
  if (HoveredControlExists() && !Has(kMoved)) {
    const std::int32_t hovered = m_state[kHovered];
    SendControl(HoveredControl(), MEV_MIDDLE_PRESS);
    m_state[kPressed] = hovered;
  }
}

void MouseInput::OnMButtonUp(int /*x*/, int /*y*/, UINT /*flags*/) {
  Clear(kMiddleDown | kHoverSent);
  SendSelf(MEV_MIDDLE_RELEASE);
  SendControl(HoveredControl(), MEV_MIDDLE_RELEASE);
  // A middle press holds the pointer as a left press does, and its release lets it go again:
  // a pressed entity left behind would keep every other control deaf until a left release.
  if (Has(kLeftDown) || m_state[kPressed] == 0) return;
  const bool elsewhere = m_state[kHovered] != m_state[kPressed];
  m_state[kPressed] = 0;
  if (!elsewhere) return;
  m_state[kHovered] = 0;
  m_state[kHoveredControl] = 0;
  RefreshHover();
}

void MouseInput::OnMouseWheel(int /*x*/, int /*y*/, int delta, UINT /*flags*/) {
  const auto turn = static_cast<std::int16_t>(delta);
  if (turn == 0) return;
  const int k = turn < 0 ? MEV_WHEEL_DOWN : MEV_WHEEL_UP;
  SendSelf(k);
  // The wheel goes to the key-focus control, not to the hovered one.
  if (m_core) SendControl(m_core->GetFocusControl(), k);
}

void MouseInput::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  m_state[kKeyFlags] = static_cast<std::int32_t>(flags);
  m_state[kKeyDown] = static_cast<std::int32_t>(key);
  if (m_state[kKeyUp] == static_cast<std::int32_t>(key)) m_state[kKeyUp] = 0;
  m_state[kRepeat] = static_cast<std::int32_t>(repeat);
  SendSelf(MEV_KEY_DOWN);
  if (m_core) SendControl(m_core->GetFocusControl(), MEV_KEY_DOWN);
  m_keyHeld = 0;
}

void MouseInput::OnKeyUp(UINT key, UINT /*repeat*/, UINT flags) {
  m_state[kKeyFlags] = static_cast<std::int32_t>(flags);
  m_state[kKeyUp] = static_cast<std::int32_t>(key);
  if (m_state[kKeyDown] == static_cast<std::int32_t>(key)) m_state[kKeyDown] = 0;
  SendSelf(MEV_KEY_UP);
  if (m_core) SendControl(m_core->GetFocusControl(), MEV_KEY_UP);
  m_keyHeld = 0;
}

void MouseInput::OnTick(UINT_PTR /*timerId*/) {
  if (m_clickTimer < kTimerCeiling) m_clickTimer += kTickMs;
  if (m_state[kHovered] != 0) {
    if (m_hoverTime < kTimerCeiling) m_hoverTime += kTickMs;
    if (m_hoverTime > m_hoverDelay && !Has(kHoverSent)) {
      Set(kHoverSent);
      SendSelf(MEV_HOVER);
      SendControl(HoveredControl(), MEV_HOVER);
    }
  }
  if (m_state[kKeyDown] != 0) {
    if (m_keyHeld < kTimerCeiling) m_keyHeld += kTickMs;
    if (m_keyHeld > m_repeatTime) {
      m_state[kKeyFlags] =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(m_state[kKeyFlags]) + kKeyRepeating);
      SendSelf(MEV_KEY_REPEAT);
      if (m_core) SendControl(m_core->GetFocusControl(), MEV_KEY_REPEAT);
    }
  }
}

bool MouseInput::HasTiming() const {
  if (m_clickTimer < m_repeatTime) return true;
  if (m_state[kHovered] != 0 && !Has(kHoverSent)) return true;
  return m_state[kKeyDown] != 0;
}

void MouseInput::OnMouseLeave() {
  if (Has(kRightDown)) OnRButtonUp(kLeftWindow, kLeftWindow, 0);
  if (Has(kLeftDown)) OnLButtonUp(kLeftWindow, kLeftWindow, 0);
  OnMouseMove(kLeftWindow, kLeftWindow, 0);
}

void MouseInput::RefreshHover() {
  if (!m_core || !m_core->GetScreen()) return;
  if (Has(kLeftDown) || Has(kRightDown)) return;
  OnMouseMove(m_state[kX], m_state[kY], 0);
}

void MouseInput::OnSetCursor() {
  if (m_cursorSet) ::SetCursor(m_cursor);
}

void MouseInput::SetSystemCursor(int id) {
  m_cursor = LoadCursor(nullptr, reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id)));
  m_cursorSet = true;
  ::SetCursor(m_cursor);
}

void MouseInput::SetCursorImage(const char* name) {
  m_cursorImage = name ? name : "";
  // A name the manager's table does not hold keeps the cursor shown now.
  if (HCURSOR found = ResourceManager::Instance().FindCursor(m_cursorImage.c_str())) m_cursor = found;
  m_cursorSet = true;
  ::SetCursor(m_cursor);
}
