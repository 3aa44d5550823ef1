// The engine's object chain: every object that the engine core registers (the game object,
// the input dispatcher, the script host, controls) is an EngineObject. The core reaches an
// object through its control record and calls these operations at fixed points.
#pragma once

#include "platform/base/types.h"

class EngineCore;
struct ControlRecord;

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
};
