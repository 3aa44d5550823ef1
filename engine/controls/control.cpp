/*
 * Applies geometry, look and visibility changes to the entity a control is bound to, and passes
 * modal, focus and parent requests to the core under the record's id. An entity change looks the
 * entity up first and does nothing when there is none. Changes that can alter what lies under the
 * pointer then pass through Retest, whose AfterChange compares the new position with the hover
 * state and queues a mouse re-test if they disagree.
 */
#include "engine/controls/control.h"

#include "engine/core/engine_core.h"
#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "engine/scene/entity.h"

// The id is resolved on each call and no pointer is kept, so a caller must test the result every
// time.
Entity* Control::BoundEntity() const {
  if (!m_core || !m_record || !m_record->entityId) return nullptr;
  return m_core->FindEntity(m_record->entityId);
}

void Control::Retest(Entity* entity) {
  entity->Redraw();
  AfterChange();
}

int Control::Bind(Entity* entity) {
  return m_core && m_record ? m_core->BindControl(m_record, entity, CONTROL_MODE_DEFAULT) : 0;
}

void Control::MoveBy(int dx, int dy) {
  if (Entity* e = BoundEntity()) {
    e->MoveBy(dx, dy);
    Retest(e);
  }
}

void Control::MoveTo(int x, int y) {
  if (Entity* e = BoundEntity()) {
    e->MoveTo(x, y);
    Retest(e);
  }
}

void Control::SetZ(int z) {
  if (Entity* e = BoundEntity()) {
    e->SetZ(z);
    Retest(e);
  }
}

void Control::SetSize(int width, int height) {
  if (Entity* e = BoundEntity()) {
    e->SetSize(width, height);
    Retest(e);
  }
}

void Control::Scale(double sx, double sy) {
  if (Entity* e = BoundEntity()) {
    e->ScaleBy(sx, sy);
    Retest(e);
  }
}

// Blend alters neither edges, angle nor visibility, which are what AfterChange compares, so a
// redraw is enough.
void Control::SetBlend(double blend) {
  if (Entity* e = BoundEntity()) {
    e->SetBlend(blend);
    e->Redraw();
  }
}

void Control::SetDrawFlags(UINT flags) {
  if (Entity* e = BoundEntity()) {
    e->SetDrawFlags(flags);
    Retest(e);
  }
}

void Control::SetClipRect(const RECT& rect) {
  if (Entity* e = BoundEntity()) {
    e->SetClipRect(rect);
    e->Redraw();
  }
}

void Control::RotateBy(double angle) {
  if (Entity* e = BoundEntity()) {
    e->RotateBy(angle);
    Retest(e);
  }
}

void Control::SetAngle(double angle) {
  if (Entity* e = BoundEntity()) {
    e->SetAngle(angle);
    Retest(e);
  }
}

void Control::RotateAbout(int x, int y, double angle) {
  if (Entity* e = BoundEntity()) {
    e->RotateAbout(x, y, angle);
    Retest(e);
  }
}

void Control::Show() {
  if (Entity* e = BoundEntity()) {
    e->Show();
    Retest(e);
  }
}

void Control::Hide() {
  if (Entity* e = BoundEntity()) {
    e->Hide();
    Retest(e);
  }
}

// Works without an entity too. The record goes first because it delivers the enable or disable
// event to its owner, whose handler may change the binding; the entity is therefore looked up only
// afterwards.
void Control::SetEnabled(int flag) {
  if (!m_record) return;
  m_record->SetEnabled(flag);
  if (Entity* e = BoundEntity()) Retest(e);
}

void Control::BeginModal() {
  if (!m_core || !m_record || !m_record->entityId) return;
  m_core->BeginModal(m_record->id);
  m_core->PushSystemCallback(SYSCB_RETEST_MOUSE, nullptr);
}

// Unlike BeginModal this asks for no entity, so the modal state can still be ended once the entity
// is unbound.
void Control::EndModal() {
  if (!m_core || !m_record) return;
  m_core->EndModal(m_record->id);
  m_core->PushSystemCallback(SYSCB_RETEST_MOUSE, nullptr);
}

UINT Control::TakeFocus() { return m_core && m_record ? m_core->SetFocusControl(m_record->id) : 0; }

void Control::DropFocus() {
  if (m_core) m_core->SetFocusControl(0);
}

int Control::SetParent(UINT parentId) {
  return m_core && m_record ? m_core->AddChildControl(parentId, m_record->id) : 0;
}

int Control::SetParentRecord(ControlRecord* parent) {
  return m_core && m_record ? m_core->AddChildControlRecord(parent, m_record) : 0;
}

// A command of 0 is stored as the slot's own number: k 5 with command 0 stores 5. Only slot 0 can
// therefore be cleared this way. The target is this control's own record.
void Control::BindEvent(int k, int command, void* arg) {
  if (!m_record || k < 0 || k >= ControlRecord::kSlots) return;
  m_record->SetEventCommand(k, command ? command : k, m_record->id, arg);
}

void Control::AfterChange() {
  Entity* e = BoundEntity();
  if (!e || !e->IsHitTestable()) return;
  const std::int32_t* state = GetMouseState();
  if (!state) return;
  // The pointer in the entity's layer, turned back by the entity's angle about its centre.
  POINT world;
  e->ViewToWorld(&world, state[MouseInput::kX], state[MouseInput::kY]);
  const POINT p = TurnPoint(world.x, world.y, e->GetX(), e->GetY(), e->GetAngle(), true);
  // Right and bottom edges are exclusive: with left 100 and right 200, x 199 is inside and 200 is
  // not. A hidden entity counts as not containing the pointer, so Hide under the pointer leads to
  // a re-test.
  const bool inside = e->IsVisible() && p.x >= e->GetLeft() && p.x < e->GetRight() && p.y >= e->GetTop() &&
                      p.y < e->GetBottom();
  const bool over = static_cast<UINT>(state[MouseInput::kHovered]) == e->GetId();
  if (over == inside) return;  // nothing changed for the pointer
  // m_core needs no test here, since BoundEntity returns null without it.
  m_core->PushSystemCallback(SYSCB_RETEST_MOUSE, nullptr);
}
