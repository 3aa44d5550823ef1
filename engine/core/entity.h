// Placeholder for the scene object: the fields and links the engine core uses; the full entity follows with
// the scene.
#pragma once

#include <vector>

#include "platform/base/types.h"

// Entity kinds the core's factory knows.
inline constexpr UINT ENTITY_BASE = 0;
inline constexpr UINT ENTITY_IMAGE = 1;
inline constexpr UINT ENTITY_ANIMATION = 16;
inline constexpr UINT ENTITY_CANVAS = 4096;
inline constexpr UINT ENTITY_PARTICLES = 0x10000;

// Link flags of a child link.
inline constexpr UINT LINK_OWNED = 1;
inline constexpr UINT LINK_ROTATE = 2;
inline constexpr UINT LINK_VISIBILITY = 4;
inline constexpr UINT LINK_BLEND = 8;
inline constexpr UINT LINK_HITTEST = 16;
inline constexpr UINT LINK_REDRAW = 32;

class Entity;

struct EntityLink {
  UINT childId = 0;
  UINT flags = 0;
  Entity* child = nullptr;
};

class Entity {
 public:
  explicit Entity(UINT kind = ENTITY_BASE) : m_kind(kind) {}

  // Takes the placement the factory was given.
  void Setup(double x, double y, double width, double height, double angle, int z, int visible, double blend);
  // New link count, or 0 for a null child. A child with another parent leaves it first.
  int AddChild(Entity* child, UINT flags);
  // Removes the first link to that child and clears the child's parent; remaining count, or 0
  // when no link has that id.
  int RemoveChild(UINT childId);
  // Removes the first link to that child without touching the child, which may be gone.
  int DropChildLink(UINT childId);
  void MoveBy(int dx, int dy);
  void MoveTo(int x, int y);
  void SetBlend(double blend) { m_blend = blend; }
  // Marks the entity for drawing.
  void Redraw() { m_changed = true; }
  // Leaves the screen and frees the entity's data.
  void Release();

  UINT id = 0;
  UINT boundControl = 0;
  int hitTestable = 0;
  int layer = 0;  // the screen layer it lies on, 0 when on none
  std::vector<EntityLink> links;
  Entity* parent = nullptr;

  UINT Kind() const { return m_kind; }
  double X() const { return m_x; }
  double Y() const { return m_y; }
  double Blend() const { return m_blend; }
  int Visible() const { return m_visible; }
  bool Changed() const { return m_changed; }

 private:
  UINT m_kind;
  double m_x = 0, m_y = 0, m_width = 0, m_height = 0, m_angle = 0, m_blend = 1.0;
  int m_z = 0;
  int m_visible = 0;
  bool m_changed = false;
};
