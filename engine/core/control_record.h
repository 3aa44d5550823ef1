// The binding of an entity to the object that gives it behaviour: a table of 30 event slots,
// each naming the command an event fires, its target control and its argument. The core keeps
// the records by value in its control registry; the record delivers events to its owner.
#pragma once

#include <array>
#include <memory>

#include "platform/base/types.h"

class Entity;
class EngineObjectRoot;
struct ControlEvent;

// One event slot. It counts as bound while its command is greater than 0.
struct ControlEventSlot {
  int command = 0;
  void* arg = nullptr;
  UINT target = 0;
};

// Binding modes of a control to its entity.
inline constexpr UINT CONTROL_MODE_DELETE_ENTITY = 16;  // the entity dies with the control
inline constexpr UINT CONTROL_MODE_OWNS_USER_BLOCK = 32;
inline constexpr UINT CONTROL_MODE_DIES_WITH_ENTITY = 128;  // the control dies with the entity
inline constexpr UINT CONTROL_MODE_DEFAULT = 144;           // both: how the game binds its controls

// Event codes: slot k reacts to event k, and a command a slot sends to a control arrives at its
// owner as an event whose code is that command.
enum ControlEventCode : UINT {
  MEV_MOVE = 1,
  MEV_ENTER = 2,
  MEV_LEAVE = 3,
  MEV_PRESS = 4,
  MEV_RELEASE = 5,
  MEV_RIGHT_PRESS = 6,
  MEV_RIGHT_RELEASE = 7,
  MEV_CLICK = 8,
  MEV_DOUBLE_CLICK = 9,
  MEV_LEFT_DRAG = 10,
  MEV_RIGHT_DRAG = 11,
  MEV_HOVER = 12,
  MEV_HOVER_END = 13,
  CEV_REFRESH = 14,
  CEV_MODAL_TOP = 15,
  CEV_MODAL_LOST = 16,
  MEV_WHEEL_UP = 17,
  MEV_WHEEL_DOWN = 18,
  MEV_MIDDLE_PRESS = 19,
  MEV_MIDDLE_RELEASE = 20,
  MEV_KEY_REPEAT = 21,
  MEV_KEY_DOWN = 22,
  MEV_KEY_UP = 23,
  CEV_CLICK_COMMAND_SLOT = 25,  // no event: the default-look binding keeps the own click command here
  CEV_DISABLE = 69,
  CEV_ENABLE = 70,
  CEV_SET_CAPTION = 71,
  CEV_GET_STATE = 72,
  CEV_SET_STATE = 73,
  CEV_GET_USERDATA = 75,
  CEV_SET_USERDATA = 76,
};

struct ControlRecord {
  static constexpr int kSlots = 30;
  using SlotTable = std::array<ControlEventSlot, kSlots>;

  ControlRecord() = default;
  ControlRecord(ControlRecord&& other) noexcept;
  ControlRecord& operator=(ControlRecord&& other) noexcept;
  ControlRecord(const ControlRecord&) = delete;
  ControlRecord& operator=(const ControlRecord&) = delete;
  // Frees the event table and releases the user block.
  ~ControlRecord();

  UINT mode = 0;
  UINT parentId = 0;
  int enabled = 1;                    // while 0 the record yields no slot, so it fires nothing
  std::unique_ptr<SlotTable> events;  // allocated, zeroed, on the first slot assignment
  UINT id = 0;
  UINT entityId = 0;
  Entity* entity = nullptr;
  EngineObjectRoot* owner = nullptr;
  void* userBlock = nullptr;  // a malloc block, freed only with CONTROL_MODE_OWNS_USER_BLOCK

  // Slot k = {command, arg, target}; the previous command, or 0 for k outside 0-29 (nothing
  // changes). Afterwards slot 0 cleared with nothing bound makes the entity not hit-testable,
  // any other slot makes it hit-testable.
  int SetEventCommand(int k, int command, UINT target = 0, void* arg = nullptr);
  // The same with command base + k.
  int MapEventCommand(int k, int base, UINT target = 0, void* arg = nullptr);
  // Slot k, or null when the record is disabled, has no table, or the slot is unbound.
  const ControlEventSlot* GetEventSlot(int k) const;
  // Any slot with a non-zero command.
  bool HasAnyEvent() const;
  // Slot 8 (click) bound and the record enabled.
  bool IsClickable() const { return GetEventSlot(MEV_CLICK) != nullptr; }
  // Stores flag and tells the owner: CEV_ENABLE or CEV_DISABLE.
  void SetEnabled(int flag);
  // The owner's OnEvent result for {code, data}; 0 without an owner.
  int Deliver(UINT code, void* data);
  int Dispatch(ControlEvent* event);
  // Mode, parent, id and bound entity id 0; the bound entity forgets its control and stops
  // being hit-testable; the user block is released.
  void Reset();
  // Frees the user block when the record owns it; the pointer becomes null either way.
  void ReleaseUserBlock();
};
