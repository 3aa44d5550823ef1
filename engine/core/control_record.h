// Placeholder for the control record: the fields and slots the engine core uses; the full record follows with
// the controls.
#pragma once

#include <array>
#include <cstdlib>

#include "platform/base/types.h"

class Entity;
class EngineObjectRoot;

// One event slot: the command the event fires, with its target control and argument.
struct ControlEventSlot {
  UINT command = 0;
  UINT target = 0;
  void* arg = nullptr;
};

// Binding modes of a control to its entity.
inline constexpr UINT CONTROL_MODE_DELETE_ENTITY = 16;  // the entity dies with the control
inline constexpr UINT CONTROL_MODE_OWNS_USER_BLOCK = 32;
inline constexpr UINT CONTROL_MODE_DIES_WITH_ENTITY = 128;  // the control dies with the entity

struct ControlRecord {
  static constexpr int kSlots = 30;

  UINT id = 0;
  int enabled = 1;
  UINT mode = 0;
  UINT entityId = 0;
  Entity* entity = nullptr;
  EngineObjectRoot* owner = nullptr;
  UINT parentId = 0;
  void* userBlock = nullptr;  // freed with the record when mode has CONTROL_MODE_OWNS_USER_BLOCK
  std::array<ControlEventSlot, kSlots> slots{};

  // The previous command of slot k; k out of range changes nothing and gives 0.
  UINT SetEventCommand(int k, UINT command, UINT target = 0, void* arg = nullptr) {
    if (k < 0 || k >= kSlots) return 0;
    UINT old = slots[k].command;
    slots[k] = ControlEventSlot{command, target, arg};
    return old;
  }
  const ControlEventSlot* GetSlot(int k) const { return k < 0 || k >= kSlots ? nullptr : &slots[k]; }
  bool HasBoundEvent() const {
    for (const ControlEventSlot& s : slots)
      if (s.command) return true;
    return false;
  }
};
