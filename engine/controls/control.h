// The base of every control: an engine object bound through its record to one entity, whose
// geometry and visibility it changes. After each change that can move the entity under or away
// from the pointer it re-tests the hover, so enter and leave events follow the entity and not
// only the mouse.
#pragma once

#include "engine/core/control_record.h"
#include "engine/core/engine_object.h"
#include "platform/base/types.h"

class Control : public EngineObject {
 public:
  // Each works on the bound entity and does nothing without a record or an entity. "Re-test"
  // means: redraw the entity, then AfterChange.
  virtual int Bind(Entity* entity);  // mode CONTROL_MODE_DEFAULT
  virtual void MoveBy(int dx, int dy);
  virtual void MoveTo(int x, int y);  // the entity's centre
  virtual void SetZ(int z);
  virtual void SetSize(int width, int height);
  virtual void Scale(double sx, double sy);
  virtual void SetBlend(double blend);  // redraw only
  virtual void SetDrawFlags(UINT flags);
  virtual void SetClipRect(const RECT& rect);  // redraw only
  virtual void RotateBy(double angle);
  virtual void SetAngle(double angle);
  virtual void RotateAbout(int x, int y, double angle);
  virtual void Show();
  virtual void Hide();
  virtual void SetEnabled(int flag);
  // Modal entry and exit through the core, then a mouse re-test is queued.
  virtual void BeginModal();
  virtual void EndModal();
  // Makes this the key-focus control; the previous focus.
  virtual UINT TakeFocus();
  virtual void DropFocus();
  virtual int SetParent(UINT parentId);
  virtual int SetParentRecord(ControlRecord* parent);
  // Slot k (below 30) = {command, or k when 0; arg; this control}.
  virtual void BindEvent(int k, int command, void* arg);
  // Queues one mouse re-test (SYSCB_RETEST_MOUSE) when the change moved the entity under the
  // pointer or away from it; nothing for an entity that is not hit-testable.
  virtual void AfterChange();

  // The bound entity, looked up by id; null when unbound or gone.
  Entity* BoundEntity() const;

 private:
  // Redraw, then AfterChange.
  void Retest(Entity* entity);
};
