// The engine's object chain: every object that the engine core registers (the game object,
// the input dispatcher, the script host, controls) is an EngineObject. The core reaches an
// object through its control record and calls these operations at fixed points.
#pragma once

#include <cstdint>

#include "engine/base/system_callback.h"
#include "engine/scene/apply.h"
#include "platform/base/types.h"

class EngineCore;
class Entity;
class MouseInput;
class ResourceManager;
class Screen;
struct ControlRecord;
struct ImageFrameRef;
struct ImageRecord;
struct ScreenViewport;

// An event delivered to a control's owner object: code and data (a command and its argument
// when the engine delivers a command).
struct ControlEvent {
  UINT code = 0;
  void* data = nullptr;
};

class EngineObjectRoot {
 public:
  virtual ~EngineObjectRoot() = default;
  // Called by the core just before it deletes a registered object.
  virtual void Release() {}
  // The destructor's work without freeing; nothing calls it.
  virtual void Finalize() {}
  // An event for this object's control; non-zero lets the deliverer free the event's data.
  virtual int OnEvent(ControlEvent* /*event*/) { return 1; }
  virtual EngineCore* SetCore(EngineCore* core) {
    m_core = core;
    return core;
  }
  // Called once the object is registered and has its record.
  virtual void OnCreate() {}

  EngineCore* GetCore() const { return m_core; }
  ControlRecord* GetRecord() const { return m_record; }
  void SetRecord(ControlRecord* record) { m_record = record; }

 protected:
  EngineCore* m_core = nullptr;
  ControlRecord* m_record = nullptr;
};

class EngineObject : public EngineObjectRoot {
 public:
  // Deletes the object's control through the core (which deletes the object too), or, without
  // a record, unregisters the object (which deletes it). The object is gone afterwards.
  virtual void Destroy();
  virtual void SetSystemCursor(int id);
  virtual void SetCursorImage(const char* name);

  // A 16-byte command argument block holding value in word 3, from the resource manager's
  // blocks; the engine frees it after the command when the handler says so.
  static void* NewArgBlock(int value);

  // --- Facade: the core's services as every engine object uses them ---------------------------
  // Apply and Event control. CancelApplies posts a cancel of the entity's Applies up to level
  // (how: CANCEL_*) and answers the incoming queue's length; SuspendApply answers 999999.
  int CancelApplies(UINT entityId, UINT level, UINT how);
  int SuspendApply(UINT applyId, UINT resume);
  UINT RequestApply(UINT ownerId, const ApplyParams* params, ApplyCallback callback, UINT tag, UINT flags,
                    UINT startWord, UINT level);
  // The same through the core's checked variant (a tag above the last Event id is refused).
  UINT RequestApplyEx(UINT ownerId, const ApplyParams* params, ApplyCallback callback, UINT tag, UINT flags,
                      UINT startWord, UINT level);
  UINT NextEventId();
  int IsApplyActive(UINT tag);

  // Ready-made Applies: the Apply id, or 0 when refused. An interval of 0 (below 1 where said)
  // takes the core's frame interval; a tag other than 0 joins that chain.
  // Without a tag the entity's Applies of level up to 3 are cancelled first.
  UINT MoveEntityTimed(Entity* entity, UINT tag, int x, int y, int speed, int speedLimit, int speedIncrement,
                       double speedFactor, int interval, UINT c1, void* c2, UINT c3, int deleteFlag);
  UINT MoveEntityAnimated(Entity* entity, UINT tag, int x, int y, int speed, int interval, UINT c1, void* c2,
                          UINT c3);
  UINT StartWait(int duration, UINT c1, void* c2, UINT c3, UINT tag);
  // Fires its completion one interval (used as given) after it starts.
  UINT DelayedCommand(int interval, UINT c1, void* c2, UINT c3, UINT tag);
  // Deletes the entity one default interval after it starts, then fires {command, arg, target}.
  UINT DeleteEntityLater(Entity* entity, UINT tag, UINT target, UINT command, void* arg);
  UINT ScheduleShow(Entity* entity, int show, UINT tag, int interval, UINT c1, void* c2, int deleteFlag);
  UINT FadeEntity(Entity* entity, double step, double target, UINT tag, int interval, UINT c1, void* c2,
                  int deleteFlag, UINT c3);
  // Sets the start size at once, then steps towards the final size.
  UINT ResizeEntityAnimated(Entity* entity, int startWidth, int startHeight, int finalWidth, int finalHeight,
                            int widthStep, int heightStep, UINT tag, int interval, UINT c1, void* c2,
                            UINT c3);

  // Commands.
  int FireCommand(const SystemCallback* record, int mode);
  int SendControlCommand(UINT command, void* arg, UINT target, int mode);

  // Screen and view.
  Screen* GetScreen() const;
  void SetViewCentre(int x, int y);
  void GetViewport(ScreenViewport* out) const;
  int GetWorldWidth() const;
  int GetWorldHeight() const;
  int GetScreenWidth() const;
  int GetScreenHeight() const;

  // Objects.
  UINT GetControlId() const;
  // The input dispatcher: the owner of the core's mouse control; null when not set.
  MouseInput* GetMouseInput() const;
  // The input dispatcher's 30-word state block; null without one.
  const std::int32_t* GetMouseState() const;

  // Memory (a block of the resource manager, released with freeFunction when given).
  static ResourceManager& GetResourceManager();
  static void* AllocMem(UINT size, void (*freeFunction)(void*));

  // Resources.
  static ImageRecord* GetImageInfo(UINT resourceId);
  // Copy of the picture's record; false (out cleared) when unknown.
  static bool GetImageRecord(ImageRecord* out, UINT resourceId);
  // Frame i of a picture with its frames stacked vertically; six zero words when the picture is
  // unknown or has no frames.
  static void GetImageFrame(ImageFrameRef* out, UINT resourceId, int frame);
  static void GetImageFrameByName(ImageFrameRef* out, const char* name, int frame);
  // Releases every non-zero id of ids[from..to-1]; nothing when from >= to.
  static void ReleaseResources(const UINT* ids, int from, int to);

 private:
  // The common tail of the ready-made Applies: cancel level 2, start word 0, checked with a tag.
  UINT SubmitApply(UINT ownerId, const ApplyParams& params, ApplyCallback callback, UINT tag, UINT flags);
  int DefaultInterval(int interval, bool belowOne) const;
};
