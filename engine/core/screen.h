// Placeholder for the five-layer screen: the calls the engine spine makes; drawing is a background fill until
// the scene exists.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

class Screen {
 public:
  // Sets the logical size the screen draws at.
  void Init(HDC dc, int width, int height);
  // Draws into target at time now; negative on failure, else 0.
  int Render(HDC target, DWORD now);
  void Invalidate(const RECT& rect);
  // 4: black fill.
  void SetBackgroundMode(int mode) { m_backgroundMode = mode; }
  void SetFullRedraw(int on) { m_fullRedraw = on; }
  int GetFullRedraw() const { return m_fullRedraw; }
  // The rectangles redrawn by the last Render.
  const std::vector<RECT>& GetDirtyRects() const { return m_lastDirty; }
  // The changed flag, cleared by the read.
  int TakeChanged();
  int ViewWidth() const { return m_width; }
  int ViewHeight() const { return m_height; }
  void ScrollBy(int dx, int dy);
  POINT ViewOrigin() const { return m_origin; }
  // A screen point in the coordinates of a layer.
  POINT ToLayerPoint(int layer, POINT p) const;

  // The modal stack of the top layer, by entity id.
  void PushModalItem(UINT entityId);
  void PopModalItem(UINT entityId);
  UINT GetModalItem() const { return m_modal.empty() ? 0 : m_modal.back(); }

  int RenderCount() const { return m_renders; }

 private:
  int m_width = 0, m_height = 0;
  int m_backgroundMode = 0;
  int m_fullRedraw = 0;
  int m_changed = 0;
  int m_renders = 0;
  POINT m_origin{};
  std::vector<RECT> m_dirty, m_lastDirty;
  std::vector<UINT> m_modal;
};
