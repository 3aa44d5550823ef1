// Placeholder for the input dispatcher: it keeps what it was told so the spine can be tested; hit tests and
// control events follow with the input Part.
#pragma once

#include <string>

#include "engine/core/engine_object.h"

class MouseInput : public EngineObject {
 public:
  // The last forwarded message: a name ("move", "ldown", "key down", ...) and its values.
  struct Call {
    std::string what;
    int a = 0, b = 0, c = 0, d = 0;
  };

  void OnMouseMove(int x, int y, UINT flags) { Note("move", x, y, flags); }
  void OnMouseWheel(int x, int y, int delta, UINT flags) { Note("wheel", x, y, delta, flags); }
  void OnLButtonDown(int x, int y, UINT flags) { Note("ldown", x, y, flags); }
  void OnLButtonUp(int x, int y, UINT flags) { Note("lup", x, y, flags); }
  void OnMButtonDown(int x, int y, UINT flags) { Note("mdown", x, y, flags); }
  void OnMButtonUp(int x, int y, UINT flags) { Note("mup", x, y, flags); }
  void OnRButtonDown(int x, int y, UINT flags) { Note("rdown", x, y, flags); }
  void OnRButtonUp(int x, int y, UINT flags) { Note("rup", x, y, flags); }
  void OnKeyDown(UINT key, UINT repeat, UINT flags) { Note("key down", key, repeat, flags); }
  void OnKeyUp(UINT key, UINT repeat, UINT flags) { Note("key up", key, repeat, flags); }
  void OnMouseLeave() { Note("leave"); }
  void OnTick() { Note("tick"); }
  void RefreshHover() { Note("refresh"); }
  void OnSetCursor() { Note("set cursor"); }
  void SetSystemCursor(int id) override { Note("system cursor", id); }
  void SetCursorImage(const char* name) override {
    Note("cursor image");
    m_cursorImage = name ? name : "";
  }

  const Call& LastCall() const { return m_last; }
  int CallCount() const { return m_calls; }
  const std::string& CursorImage() const { return m_cursorImage; }

 private:
  void Note(const char* what, int a = 0, int b = 0, int c = 0, int d = 0) {
    m_last = Call{what, a, b, c, d};
    ++m_calls;
  }
  Call m_last;
  int m_calls = 0;
  std::string m_cursorImage;
};
