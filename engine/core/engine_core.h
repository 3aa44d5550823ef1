// The engine's state behind the game object: the screen, the registries of entities, controls
// and engine objects with their ids, the queue of SystemCallback commands that the frame pump
// empties, the frame gate, the modal entry points and the sound object.
//
// Everything here runs on the UI thread. Delivering an event may delete the very control or
// entity it was delivered to: after every delivery the core looks records up again by id and
// never uses a pointer it held across the call.
#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/base/engine_clock.h"
#include "engine/core/control_record.h"
#include "engine/core/engine_object.h"
#include "engine/core/sound_object.h"
#include "engine/scene/entity.h"
#include "engine/scene/screen.h"
#include "platform/gdi/gdi.h"

// One queued command: 0 marks an empty queue and is never queued; 31-96 are the engine's own,
// the rest the game's. arg is a heap block, an object pointer or null, by command. target is a
// control id, 0 for the engine or the game.
struct SystemCallback {
  UINT command = 0;
  void* arg = nullptr;
  UINT target = 0;
};

// Success code of several engine set-up services.
inline constexpr int ENGINE_OK = 999999;
// Size of the mouse-state snapshot that travels with mouse-bound commands (30 words).
inline constexpr std::size_t kMouseSnapshotSize = 120;

class EngineCore {
 public:
  EngineCore();
  ~EngineCore();
  EngineCore(const EngineCore&) = delete;
  EngineCore& operator=(const EngineCore&) = delete;

  // Ids: pre-incremented, so the first is 1 and 0 means none. Past 2,000,000,000 the Apply and
  // Event counters write a warning to the day log and still hand the id out.
  UINT NextEntityId() { return ++m_lastEntityId; }
  UINT NextControlId() { return ++m_lastControlId; }
  UINT NextApplyId();
  UINT NextEventId();
  // Moves the counters (tests reach the warning thresholds this way).
  void SeedIds(UINT entity, UINT apply, UINT event, UINT control);

  int GetControlCount() const { return static_cast<int>(m_controls.size()); }
  int GetSystemCallbackCount() const { return static_cast<int>(m_queue.size()); }
  int GetObjectCount() const { return static_cast<int>(m_objects.size()); }
  int GetApplyCount() const { return 0; }
  int GetEntityCount() const { return static_cast<int>(m_entities.size()); }

  // Engine objects.
  EngineObjectRoot* RegisterObject(EngineObjectRoot* object);
  // Releases, deletes and forgets a registered object; the new count, or -1 when absent.
  int UnregisterObject(EngineObjectRoot* object);
  bool IsRegisteredObject(const EngineObjectRoot* object) const;

  // Entities.
  Entity* CreateEntity(UINT kind, const char* name, int x, int y, int width, int height, double angle, int z,
                       int visible, double blend);
  Entity* FindEntity(UINT id);
  // The registry's entity at that address, or null: checks a pointer that came through a queue.
  Entity* FindEntityByAddress(const void* entity);
  void DeleteEntity(UINT id);
  void DestroyEntity(Entity* entity);
  int LinkChildEntity(UINT parentId, UINT childId, UINT flags);
  int LinkChildEntityEx(Entity* parent, Entity* child, UINT flags);
  int UnlinkChildEntity(UINT parentId, UINT childId);
  int DrawScreen(HDC target);

  // Controls.
  ControlRecord* CreateControlRecord();
  ControlRecord* RequestControl(UINT entityId, UINT mode);
  int BindControl(ControlRecord* record, Entity* entity, UINT mode);
  int UnbindControl(UINT id);
  int UnbindControl(ControlRecord* record);
  ControlRecord* FindControl(UINT id);
  ControlRecord* FindControlByAddress(const void* record);
  int AddChildControl(UINT parentId, UINT childId);
  int AddChildControlRecord(ControlRecord* parent, ControlRecord* child);
  int DeleteControl(UINT id);
  UINT SetFocusControl(UINT id);
  UINT GetFocusControl() const { return m_focusControl; }

  // Command queue.
  int PushSystemCallback(UINT command, void* arg);
  SystemCallback PopSystemCallback();
  // mode 0 with a target delivers now; anything else queues. 0 for command 0 or an unknown
  // target of an immediate delivery.
  int SendControlCommand(UINT target, UINT command, void* arg, int mode);
  int FireControlCommand(const SystemCallback& record, int mode);

  // Argument blocks. A block is freed through FreeArgBlock only: blocks of the resource
  // manager go back to it (so its final release does not free them again), engine-made
  // snapshots leave the snapshot list, anything else is a plain heap block (malloc).
  void FreeArgBlock(void* block);
  // A copy of the mouse state that travels with a command; the engine frees it after delivery,
  // whatever the handler answers and also when the target is gone.
  void* NewMouseSnapshot(const void* state, std::size_t size);
  bool IsMouseSnapshot(const void* block) const { return m_snapshots.count(const_cast<void*>(block)) != 0; }
  // After a delivery: frees arg when the handler said so, and an engine-made snapshot always.
  void ReleaseDelivered(void* arg, bool handlerFrees);

  // Modal.
  int BeginModal(UINT controlId);
  void EndModal(UINT controlId);
  UINT GetModalControl();

  // Frame gate.
  int FrameDue();
  void SetFrameInterval(UINT ms) { m_frameInterval = ms; }
  UINT GetFrameInterval() const { return m_frameInterval; }
  DWORD CurrentTime() const { return m_now; }

  // Timed requests and events (their lists are not built yet: nothing is ever pending).
  bool HasPendingWork() const { return false; }
  void RunApplies() {}

  void SetMouseControlId(UINT id) { m_mouseControlId = id; }
  UINT GetMouseControlId() const { return m_mouseControlId; }

  Screen* GetScreen() { return m_screen.get(); }
  SoundObject& GetSound() { return m_sound; }

  void Teardown();

 private:
  // Delivers {code, data} to the owner of control target now, with the owner's answer in
  // *result; false when there is no such control or it has no owner.
  bool DeliverNow(UINT target, UINT command, void* arg, int* result);
  void EraseControl(UINT id);
  void CancelEntityApplies(UINT /*entityId*/) {}
  void ClearApplies() {}

  std::unique_ptr<Screen> m_screen;
  std::map<UINT, Entity> m_entities;
  std::map<UINT, ControlRecord> m_controls;
  std::deque<SystemCallback> m_queue;
  std::list<EngineObjectRoot*> m_objects;
  std::set<void*> m_snapshots;
  UINT m_lastEntityId = 0, m_lastApplyId = 0, m_lastEventId = 0, m_lastControlId = 0;
  UINT m_focusControl = 0;
  DWORD m_now = 0;
  UINT m_frameInterval = 40;
  DWORD m_lastFrame = 0;
  std::string m_logSettingsPath;
  UINT m_mouseControlId = 0;
  EngineClock m_clock;
  SoundObject m_sound;
};
