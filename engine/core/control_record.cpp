/*
 * Keeps a control's event commands, enabled state and user block, and links its owner to its
 * entity. Filling the command table also switches the entity's hit-testing, while events
 * themselves travel through Deliver and Dispatch to the owner's OnEvent.
 */
#include "engine/core/control_record.h"

#include <cstdlib>
#include <utility>

#include "engine/core/engine_object.h"
#include "engine/scene/entity.h"

ControlRecord::ControlRecord(ControlRecord&& other) noexcept { *this = std::move(other); }

// The old block is released while the old mode still tells whether it is owned. The table and the
// block leave the source; ids, entity and owner are copied and remain there too.
ControlRecord& ControlRecord::operator=(ControlRecord&& other) noexcept {
  if (this == &other) return *this;
  ReleaseUserBlock();
  mode = other.mode;
  parentId = other.parentId;
  enabled = other.enabled;
  events = std::move(other.events);
  id = other.id;
  entityId = other.entityId;
  entity = other.entity;
  owner = other.owner;
  userBlock = std::exchange(other.userBlock, nullptr);  // one owner of the block
  return *this;
}

ControlRecord::~ControlRecord() { ReleaseUserBlock(); }

int ControlRecord::SetEventCommand(int k, int command, UINT target, void* arg) {
  if (k < 0 || k >= kSlots) return 0;
  if (!events) events = std::make_unique<SlotTable>();
  const int previous = (*events)[k].command;
  (*events)[k] = ControlEventSlot{command, arg, target};
  if (entity) {
    // Only clearing slot 0 takes hit-testing away: an entity whose last other slot is cleared
    // stays hit-testable, so it keeps hiding what lies under it from the pointer.
    if (k == 0) {
      // A command just stored in slot 0 makes HasAnyEvent true, so this runs only when the whole
      // table is zero.
      if (!HasAnyEvent()) entity->SetHitTestable(0);
    } else if (!entity->IsHitTestable()) {
      entity->SetHitTestable(1);
    }
  }
  return previous;
}

// Gives neighbouring slots consecutive commands: base 100 and k 3 store command 103.
int ControlRecord::MapEventCommand(int k, int base, UINT target, void* arg) {
  return SetEventCommand(k, base + k, target, arg);
}

const ControlEventSlot* ControlRecord::GetEventSlot(int k) const {
  if (!enabled || !events || k < 0 || k >= kSlots) return nullptr;
  const ControlEventSlot& slot = (*events)[k];
  // A negative command is hidden here, though HasAnyEvent still counts it.
  return slot.command > 0 ? &slot : nullptr;
}

bool ControlRecord::HasAnyEvent() const {
  if (!events) return false;
  for (const ControlEventSlot& slot : *events)
    if (slot.command != 0) return true;
  return false;
}

void ControlRecord::SetEnabled(int flag) {
  // Set before the delivery, so the handler already sees the new state.
  enabled = flag;
  Deliver(flag ? CEV_ENABLE : CEV_DISABLE, nullptr);
}

int ControlRecord::Deliver(UINT code, void* data) {
  // The event lives on the stack, so a handler must not keep its pointer.
  ControlEvent event{code, data};
  return Dispatch(&event);
}

int ControlRecord::Dispatch(ControlEvent* event) { return owner ? owner->OnEvent(event) : 0; }

// The events table, the enabled flag and the owner stay as they are.
void ControlRecord::Reset() {
  ReleaseUserBlock();  // before the mode goes: an owned block would otherwise leak
  mode = 0;
  parentId = 0;
  id = 0;
  entityId = 0;
  if (entity) {
    entity->SetHitTestable(0);
    entity->SetBoundControl(0);
    entity = nullptr;
  }
}

void ControlRecord::ReleaseUserBlock() {
  // An owned block must come from malloc, as it is released with free; one not owned is merely
  // forgotten.
  if ((mode & CONTROL_MODE_OWNS_USER_BLOCK) && userBlock) std::free(userBlock);
  userBlock = nullptr;
}
