/*
 * Collects dirty rectangles between frames and fills them black in Render, which keeps the list as
 * the last one drawn and raises a flag that TakeChanged reads and lowers.
 */
#include "engine/core/screen.h"

#include <algorithm>

void Screen::Init(HDC, int width, int height) {
  m_width = width;
  m_height = height;
  m_dirty.clear();
}

int Screen::Render(HDC target, DWORD) {
  ++m_renders;
  RECT whole{0, 0, m_width, m_height};
  if (m_fullRedraw) m_dirty.assign(1, whole);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  for (const RECT& r : m_dirty) FillRect(target, &r, black);
  DeleteObject(black);
  m_lastDirty = std::move(m_dirty);
  m_dirty.clear();
  if (!m_lastDirty.empty()) m_changed = 1;
  return 0;
}

void Screen::Invalidate(const RECT& rect) { m_dirty.push_back(rect); }

int Screen::TakeChanged() {
  int c = m_changed;
  m_changed = 0;
  return c;
}

void Screen::ScrollBy(int dx, int dy) {
  m_origin.x += dx;
  m_origin.y += dy;
}

POINT Screen::ToLayerPoint(int, POINT p) const { return p; }

void Screen::PushModalItem(UINT entityId) {
  if (entityId == 0) {
    m_modal.clear();
    return;
  }
  if (GetModalItem() == entityId) return;
  // An entity deeper in the stack moves to the top instead of being held twice: pushing 5 on 5, 7
  // leaves 7, 5.
  std::erase(m_modal, entityId);
  m_modal.push_back(entityId);
}

void Screen::PopModalItem(UINT entityId) { std::erase(m_modal, entityId); }
