/*
 * Stores an entity's placement and keeps the parent and child tree consistent from both ends. A
 * child points to its parent and the parent holds a link to the child, so AddChild first takes the
 * child from its old parent, and Release undoes both directions before the entity goes.
 */
#include "engine/core/entity.h"

#include <algorithm>

void Entity::Setup(double x, double y, double width, double height, double angle, int z, int visible,
                   double blend) {
  m_x = x;
  m_y = y;
  m_width = width;
  m_height = height;
  m_angle = angle;
  m_z = z;
  m_visible = visible;
  m_blend = blend;
}

int Entity::AddChild(Entity* child, UINT flags) {
  if (!child) return 0;
  if (child->parent) child->parent->RemoveChild(child->id);
  child->parent = this;
  links.push_back(EntityLink{child->id, flags, child});
  return static_cast<int>(links.size());
}

// Answers the number of links left, so 0 means either an unknown child or that the last one was
// removed.
int Entity::RemoveChild(UINT childId) {
  auto it =
      std::find_if(links.begin(), links.end(), [&](const EntityLink& l) { return l.childId == childId; });
  if (it == links.end()) return 0;
  if (it->child) it->child->parent = nullptr;
  links.erase(it);
  return static_cast<int>(links.size());
}

// Leaves the child's parent pointer alone; Release clears that itself.
int Entity::DropChildLink(UINT childId) {
  auto it =
      std::find_if(links.begin(), links.end(), [&](const EntityLink& l) { return l.childId == childId; });
  if (it == links.end()) return 0;
  links.erase(it);
  return static_cast<int>(links.size());
}

void Entity::MoveBy(int dx, int dy) {
  m_x += dx;
  m_y += dy;
}

void Entity::MoveTo(int x, int y) {
  m_x = x;
  m_y = y;
}

void Entity::Release() {
  for (EntityLink& l : links)
    if (l.child && l.child->parent == this) l.child->parent = nullptr;
  links.clear();
  if (parent) parent->DropChildLink(id);
  parent = nullptr;
  layer = 0;
}
