// The input dispatcher: turns the host view's mouse and key messages into control events. It
// hit-tests the screen under the pointer, tracks the hovered and the pressed entity, times
// hovering, double clicks and key repetition on the 100 ms hover timer, and sends every event
// twice: through its own record (the game's global bindings) and through the record of the
// control concerned. It also owns the cursor shown over the view.
//
// Delivering an event may delete the control (or entity) it went to: every send looks the
// record up again by id, and no record or entity pointer is kept across a send.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/engine_object.h"
#include "platform/window/window.h"

class MouseInput : public EngineObject {
 public:
  // Words of the state block, which every event without an arg of its own carries as a copy.
  enum StateWord : int {
    kHovered = 0,         // hovered entity id
    kHit = 1,             // entity found by the latest hit test
    kPressed = 2,         // entity pressed by the left or middle button
    kHoveredControl = 3,  // control bound to the hovered entity
    kFlags = 4,
    kX = 5,
    kY = 6,
    kDx = 7,
    kDy = 8,
    kPlacement = 10,  // 16 words: the hovered entity's placement
    kKeyFlags = 26,
    kKeyDown = 27,
    kKeyUp = 28,
    kRepeat = 29,
    kStateWords = 30,
  };
  static constexpr std::uint32_t kLeftDown = 0x10;
  static constexpr std::uint32_t kRightDown = 0x20;
  static constexpr std::uint32_t kMoved = 0x1000;  // moved and not yet passed to a control
  static constexpr std::uint32_t kHoverSent = 0x10000;
  static constexpr std::uint32_t kMiddleDown = 0x80000;
  static constexpr std::uint32_t kKeyRepeating = 0x10000000;  // added to the key flags per repeat
  static constexpr int kTickMs = 100;
  static constexpr int kLeftWindow = -10000;  // where the pointer goes when it leaves the window

  MouseInput();
  // Zeroes the state block.
  void OnCreate() override;

  void OnMouseMove(int x, int y, UINT flags);
  void OnLButtonDown(int x, int y, UINT flags);
  void OnLButtonUp(int x, int y, UINT flags);
  void OnRButtonDown(int x, int y, UINT flags);
  void OnRButtonUp(int x, int y, UINT flags);
  void OnMButtonDown(int x, int y, UINT flags);
  void OnMButtonUp(int x, int y, UINT flags);
  // delta is a signed 16-bit value; 0 does nothing.
  void OnMouseWheel(int x, int y, int delta, UINT flags);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnKeyUp(UINT key, UINT repeat, UINT flags);
  // The hover timer, every 100 ms while the pointer is in the window.
  void OnTick(UINT_PTR timerId = 0);
  // Whether the ticks still time something: the double-click time after a press, the hover delay
  // over an entity, or a held key's repetition. Without, a tick changes nothing.
  bool HasTiming() const;
  // The pointer left the window: held buttons are released there, then the pointer moves away.
  void OnMouseLeave();
  // Hit-tests again at the last point; nothing while the left or right button is down.
  void RefreshHover();
  // The host's WM_SETCURSOR: shows the current cursor once one has been set.
  void OnSetCursor();
  void SetSystemCursor(int id) override;
  // A cursor of the resource manager by name; a name it does not hold keeps the current cursor.
  void SetCursorImage(const char* name) override;
  void SetHoverDelay(int ms) { m_hoverDelay = ms; }

  const std::int32_t* GetState() const { return m_state; }
  HCURSOR GetCursor() const { return m_cursor; }
  const std::string& CursorImage() const { return m_cursorImage; }

 private:
  std::uint32_t Flags() const { return static_cast<std::uint32_t>(m_state[kFlags]); }
  bool Has(std::uint32_t flag) const { return (Flags() & flag) != 0; }
  void Set(std::uint32_t flag) { m_state[kFlags] = static_cast<std::int32_t>(Flags() | flag); }
  void Clear(std::uint32_t flag) { m_state[kFlags] = static_cast<std::int32_t>(Flags() & ~flag); }
  UINT HoveredControl() const { return static_cast<UINT>(m_state[kHoveredControl]); }
  // Whether the hovered entity went, or its control is no longer the one it had when the pointer
  // came over it (the control was lent to another entity meanwhile).
  bool HoveredControlMoved() const;
  // Before a press: the hover as the pointer finds it now. A control that moved to another entity
  // is forgotten without a leave; an entity that left from under the resting pointer, or one that
  // came under it, is left and entered as a move would, so the press goes to what is there.
  void CheckHover();
  bool HoveredControlExists() const;
  // Event k through the input's own record, and through control id's record; 1 when sent.
  int SendSelf(int k);
  int SendControl(UINT controlId, int k);
  int Fire(const ControlRecord* record, int k);

  std::int32_t m_state[kStateWords] = {};
  int m_hoverDelay = 1500;
  int m_repeatTime = 500;  // double-click time and key-repeat delay
  HCURSOR m_cursor = nullptr;
  bool m_cursorSet = false;
  std::string m_cursorImage;
  int m_hoverTime = 0;
  int m_clickTimer = 0;
  int m_keyHeld = 0;
};
