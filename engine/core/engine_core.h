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
#include <variant>
#include <vector>

#include "engine/base/arg_block.h"
#include "engine/base/engine_clock.h"
#include "engine/base/system_callback.h"
#include "engine/core/apply_queue.h"
#include "engine/core/control_record.h"
#include "engine/core/engine_object.h"
#include "engine/resources/sound_object.h"
#include "engine/scene/canvas_painter.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_painter.h"
#include "engine/scene/screen.h"
#include "platform/gdi/gdi.h"

// A queued command with its argument as the engine carries it (SystemCallback with a typed arg).
struct QueuedCommand {
  UINT command = 0;
  ArgBlock arg;
  UINT target = 0;
};

// Success code of several engine set-up services.
inline constexpr int ENGINE_OK = 999999;
// Size of the mouse-state snapshot that travels with mouse-bound commands (30 words).
inline constexpr std::size_t kMouseSnapshotSize = 120;

class EngineCore : public ApplyHost {
 public:
  EngineCore();
  ~EngineCore() override;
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
  int GetApplyCount() const { return static_cast<int>(m_active.size() - m_holes); }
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

  // Command queue. A plain pointer as arg is typed by ClassifyArg when it enters.
  int PushSystemCallback(UINT command, void* arg);
  // Appends {command, arg, target}; 0 when command is 0 (nothing queued), else 1.
  int PushCommand(UINT command, const ArgBlock& arg, UINT target = 0);
  // The first queued command with its arg as it stands; all zeros when empty.
  SystemCallback PopSystemCallback();
  // The same with the typed arg, for whoever finishes the command (FinishCommand).
  QueuedCommand PopCommand();
  // mode 0 with a target delivers now; anything else queues. 0 for command 0 or an unknown
  // target of an immediate delivery.
  int SendControlCommand(UINT target, UINT command, void* arg, int mode);
  int SendCommand(UINT target, UINT command, const ArgBlock& arg, int mode);
  int FireControlCommand(const SystemCallback& record, int mode) override;
  // The same for a record whose arg stays with its sender (a control slot's, a button's, a
  // repeated request's): the arg is lent to this firing and never released by it.
  int FireLentCommand(const SystemCallback& record, int mode) override;

  // Argument blocks. What a plain pointer is: an engine-made snapshot, a block of the resource
  // manager (which must get it back, so that its final release does not free it again), or else
  // borrowed: a pointer nothing marked as handed over is never freed (a heap block to free goes
  // as an explicit ArgBlock).
  ArgBlock ClassifyArg(void* arg) const;
  // Releases the block as its kind says (nothing for a borrowed pointer).
  void ReleaseArg(const ArgBlock& arg);
  // After a command's handler answered result (0 when it reached none): releases arg when the
  // rule of ArgBlock::ReleasedAfter says so.
  void FinishCommand(const ArgBlock& arg, int handlerResult);
  // Releases a plain pointer as ClassifyArg types it.
  void FreeArgBlock(void* block);
  // A copy of the mouse state that travels with a command; the engine frees it after delivery,
  // whatever the handler answers and also when the target is gone.
  void* NewMouseSnapshot(const void* state, std::size_t size);
  bool IsMouseSnapshot(const void* block) const { return m_snapshots.count(const_cast<void*>(block)) != 0; }

  // Modal.
  int BeginModal(UINT controlId);
  void EndModal(UINT controlId);
  UINT GetModalControl();

  // Frame gate.
  int FrameDue();
  // True while the gate last opened less than one frame interval ago (by the engine clock now).
  bool IsFrameGateShut() { return m_clock.Update() - m_lastFrame < m_frameInterval; }
  void SetFrameInterval(UINT ms) { m_frameInterval = ms; }
  UINT GetFrameInterval() const override { return m_frameInterval; }
  DWORD CurrentTime() const { return m_now; }

  // Timed requests (Applies) and Events. A request waits in the incoming queue, with the
  // Events, until the next run hands the queue over in order; only then does it start.
  //
  // Parameters for a request: the engine clock's last reading as step base and start time.
  ApplyParams MakeApplyParams(int interval, UINT c1, void* c2, UINT c3) const;
  // The new Apply's id, or 0 when an owner is given that does not exist or lies on no layer. A
  // null callback finishes the Apply at its first step (a plain delay).
  UINT RequestApply(UINT ownerId, const ApplyParams& params, ApplyCallback callback, UINT tag, UINT flags,
                    UINT startWord, UINT level);
  // The same, also 0 for null params or a tag greater than the last Event id handed out.
  UINT RequestApplyEx(UINT ownerId, const ApplyParams* params, ApplyCallback callback, UINT tag, UINT flags,
                      UINT startWord, UINT level);
  // Appends the Event to the incoming queue; the queue's new length.
  int PostEvent(const Event& event);
  // Hands the queue over, then steps every due Apply once; 0 when no Apply was active.
  int RunApplies();
  bool HasPendingWork() const { return m_active.size() > m_holes || !m_incoming.empty(); }
  // Whether a run would do anything: records wait in the incoming queue, or an active Apply is
  // not suspended (a cancelled one waits to be finished). Suspended Applies wait for a restart,
  // which comes from outside the run.
  bool HasRunningApplies() const;
  bool HasQueuedCommands() const { return !m_queue.empty(); }
  int GetIncomingCount() const { return static_cast<int>(m_incoming.size()); }
  // 1 while a live active Apply carries tag.
  int HasApplyWithContext(UINT tag) const;
  // Clears the suspension of Apply id and restarts its step clock; 1, or 0 when no Apply has
  // that id. One still waiting to be handed over is handed over running.
  int RestartApply(UINT id);
  // Suspends Apply id with resume word resume (its own id when 0); that word, or 0. One still
  // waiting to be handed over is handed over suspended.
  UINT SuspendApply(UINT id, UINT resume);
  int RestartAppliesOfOwner(UINT entityId);
  int SuspendAppliesOfOwner(UINT entityId, UINT resume);
  // RestartApply, then the chain-head bit of flags joins the Apply's flags.
  int RestartApplyWithFlag(UINT id, UINT flags);
  // The active Apply with that id (not a cancelled one), or null; for tests and the statistics.
  const Apply* FindApply(UINT id) const;

  void SetMouseControlId(UINT id) { m_mouseControlId = id; }
  UINT GetMouseControlId() const { return m_mouseControlId; }
  // The input dispatcher, where every engine object's cursor requests go; null once it is
  // unregistered.
  void SetMouseInput(EngineObject* input) { m_mouseInput = input; }
  EngineObject* GetMouseInput() const { return m_mouseInput; }

  Screen* GetScreen() { return m_screen.get(); }
  SoundObject& GetSound() { return m_sound; }

  void Teardown();

 private:
  // Delivers {code, data} to the owner of control target now, with the owner's answer in
  // *result; false when there is no such control or it has no owner.
  bool DeliverNow(UINT target, UINT command, void* arg, int* result);
  void EraseControl(UINT id);
  // Cancels (level 7, completion kept) every Apply of the entity, active or still queued.
  void CancelEntityApplies(UINT entityId);
  // Teardown: hands the queue over, then finishes every Apply without its completion command
  // and without deleting owners.
  void ClearApplies();
  void HandOver();
  void HandleEvent(const Event& event);
  void CancelApply(Apply& apply, UINT how);
  // Fires the completion (when fire), restarts the successor, releases the block, deletes the
  // owner (flag bit 0, when deleteOwner and the owner still exists).
  void FinishApply(const Apply& apply, bool fire, bool deleteOwner);
  Apply* FindActive(UINT id);
  // The Apply id in the incoming queue, not handed over yet, or null.
  Apply* FindPending(UINT id);
  void RestartTiming(Apply& apply);

  PicturePainter m_pictures;  // declared before the screen, which keeps a pointer to it
  CanvasPainter m_canvases;   // likewise
  std::unique_ptr<Screen> m_screen;
  std::map<UINT, Entity> m_entities;
  std::map<UINT, ControlRecord> m_controls;
  std::deque<QueuedCommand> m_queue;
  std::list<EngineObjectRoot*> m_objects;
  std::set<void*> m_snapshots;
  std::vector<std::variant<Apply, Event>> m_incoming;
  std::vector<Apply> m_active;
  bool m_walking = false;   // inside RunApplies: the active list only changes in place
  std::size_t m_holes = 0;  // records finished during the walk whose places are not closed yet
  UINT m_lastEntityId = 0, m_lastApplyId = 0, m_lastEventId = 0, m_lastControlId = 0;
  UINT m_focusControl = 0;
  DWORD m_now = 0;
  UINT m_frameInterval = 40;
  DWORD m_lastFrame = 0;
  std::string m_logSettingsPath;
  UINT m_mouseControlId = 0;
  EngineObject* m_mouseInput = nullptr;
  EngineClock m_clock;
  SoundObject m_sound;
};
