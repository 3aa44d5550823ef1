/*
 * Holds an entity's placement, visibility, blend and kind data, and passes changes on to linked
 * children. Setters change the entity's own state and then call the same kind of change on each
 * child whose link flags ask for it. Most changes reach the screen only with Redraw, which sends
 * the full placement if m_changed is set and just visibility and blend otherwise; shape, hit-test
 * and kind data changes tell the screen at once. While the entity is on a layer, the screen's item
 * points at its placement and kind data, and m_layer and m_handle name that item.
 */
#include "engine/scene/entity.h"

#include <cmath>
#include <utility>

#include "engine/base/engine_util.h"
#include "engine/scene/picture_entity.h"
#include "engine/scene/screen.h"

namespace {
constexpr UINT kLinkGrowth = 10;
}  // namespace

// Half the diagonal, rounded to nearest: half sides of 3 and 4 give 5, and 5 and 5 give 7 (7.07).
// A side below 1 gives 0.
int EntityRadius(int w, int h) {
  if (w < 1 || h < 1) return 0;
  const double a = HalfSide(w), b = HalfSide(h);
  return static_cast<int>(std::sqrt(a * a + b * b) + 0.5);
}

POINT TurnPoint(int px, int py, int cx, int cy, double angle, bool back) {
  // The engine helper turns the other way round: its inverse is the entities' forward turn.
  return RotatePoint(px, py, cx, cy, angle, !back);
}

Entity::Entity(UINT kind, EntityReleaseFn release) : m_kind(kind), m_release(release) {}

Entity::~Entity() {
  // The layer keeps a pointer to the placement: it must not outlive the entity.
  RemoveFromScreen();
  FreeKindData();
}

// The kind data is taken by exchange, so only one of the two entities frees it. With its layer at
// -1 as well, the source's destructor finds no item to remove and no block to free.
Entity::Entity(Entity&& other) noexcept
    : m_id(other.m_id),
      m_handle(other.m_handle),
      m_layer(other.m_layer),
      m_boundControl(other.m_boundControl),
      m_kindData(std::exchange(other.m_kindData, nullptr)),
      m_parent(other.m_parent),
      m_links(std::move(other.m_links)),
      m_screen(other.m_screen),
      m_kindDataPresent(std::exchange(other.m_kindDataPresent, 0)),
      m_kind(other.m_kind),
      m_placement(other.m_placement),
      m_visible(other.m_visible),
      m_blend(other.m_blend),
      m_changed(other.m_changed),
      m_hitTestable(other.m_hitTestable),
      m_linkCapacity(std::exchange(other.m_linkCapacity, 0)),
      m_release(other.m_release) {
  other.m_links.clear();
  // The item, the links and the parent's link belong to the new entity now.
  other.m_layer = -1;
  other.m_handle = 0;
  other.m_parent = nullptr;
}

// --- Life cycle ---------------------------------------------------------------------------------

void Entity::Init(int x, int y, int w, int h, double angle, int z, int visible, double blend) {
  // Starting from a fresh placement also drops any clip rectangle and draw flags set before; the
  // links and the release function stay.
  m_placement = EntityPlacement{};
  m_placement.x = x;
  m_placement.y = y;
  m_placement.w = w;
  m_placement.h = h;
  m_placement.angle = angle;
  m_placement.z = z;
  m_placement.radius = EntityRadius(w, h);
  m_visible = visible;
  m_blend = blend;
  // The item points at the placement just reset and at the kind data about to be freed: the
  // entity leaves its layer first (its screen is kept for a later add).
  RemoveFromScreen();
  FreeKindData();
}

// The entity takes ownership of data. The old block is freed with the release function set at this
// moment, so a function meant for the new block must be set only after the old one is gone.
void Entity::SetKindData(EntityKindData* data) {
  if (data == m_kindData) return;  // freeing it would leave the entity holding a freed block
  // The layer's item must let go of the old block before it is freed.
  if (m_screen && m_layer != -1) m_screen->SetItemKindData(m_layer, m_handle, data);
  FreeKindData();
  m_kindData = data;
  m_kindDataPresent = data ? 1 : 0;
}

void Entity::FreeKindData() {
  if (!m_kindData) return;
  // The block is the kind data's kind's: an entity made without a release function still frees
  // the block of the kind data it was given.
  const EntityReleaseFn release = m_release ? m_release : KindReleaseFunction(m_kindData->kind);
  // What own points to is released before the block, as the pointer and size word are read from
  // the block.
  if (release && m_kindData->own) release(m_kindData->own, m_kindData->sizeWord);
  delete m_kindData;
  m_kindData = nullptr;
  m_kindDataPresent = 0;
}

// Returns the item's handle, or 0. An entity that needs kind data and has none is refused before
// anything changes, whereas a null screen or a failed AddItem leaves it off its former layer.
UINT Entity::AddToScreen(Screen* screen, int layer) {
  if (m_kind != ENTITY_BASE && !m_kindDataPresent) return 0;
  // A second add would leave the first item pointing at this placement after release.
  RemoveFromScreen();
  m_screen = screen;
  if (!screen) return 0;
  const UINT handle =
      screen->AddItem(layer, m_id, &m_placement, m_blend, static_cast<UINT>(m_visible), m_kindData);
  if (handle) {
    m_handle = handle;
    m_layer = layer;
  }
  return handle;
}

// Can be called repeatedly: once the layer is -1 there is nothing to remove. m_screen is kept.
void Entity::RemoveFromScreen() {
  if (m_layer != -1 && m_screen) m_screen->RemoveItem(m_layer, m_handle);
  m_layer = -1;
  m_handle = 0;
}

void Entity::Release() {
  // Children are let go, not released; one that has since gone to another parent keeps that
  // parent.
  for (EntityLink& link : m_links)
    if (link.child && link.child->m_parent == this) link.child->m_parent = nullptr;
  m_links.clear();
  m_links.shrink_to_fit();
  m_linkCapacity = 0;
  // The parent drops its link by id, so that it no longer passes changes to this entity.
  if (m_parent) m_parent->RemoveChild(m_id);
  m_parent = nullptr;
  FreeKindData();
  RemoveFromScreen();
}

// --- Links --------------------------------------------------------------------------------------

bool Entity::KeyCheck(UINT handle, UINT id) const {
  // Handles belong to one layer: an entity on no layer has nothing to check against.
  if (!m_screen || m_layer == -1) return false;
  return m_screen->FindItem(m_layer, handle) == id;
}

// With LINK_CHECK_KEY the child must still be found on this entity's layer under the handle and id
// noted when it was linked. The check uses the link's own copies and does not read the child;
// without the flag, the pointer must be valid for as long as the link exists.
bool Entity::Follows(const EntityLink& link, UINT flag) const {
  if (!(link.flags & flag) || !link.child) return false;
  return !(link.flags & LINK_CHECK_KEY) || KeyCheck(link.childHandle, link.childId);
}

// Returns the number of links after the add, or 0 if the child is refused.
int Entity::AddChild(Entity* child, UINT flags) {
  if (!child) return 0;
  if (flags & LINK_CHECK_KEY) {
    if (!KeyCheck(child->m_handle, child->m_id)) return 0;
  }
  // A child that is this entity or one of its ancestors would make the links a cycle, and every
  // propagation would then run for ever.
  for (const Entity* up = this; up; up = up->m_parent)
    if (up == child) return 0;
  // A child has one parent at a time. If it is already linked here, the old link goes too, so
  // adding it again replaces its flags instead of doubling the link.
  if (child->m_parent) child->m_parent->RemoveChild(child->m_id);
  child->m_parent = this;
  if (m_links.size() >= m_linkCapacity) {
    m_linkCapacity += kLinkGrowth;
    m_links.reserve(m_linkCapacity);
  }
  // The handle is a copy of the present one: a child that later gets another handle fails a key
  // check until it is linked again.
  m_links.push_back(EntityLink{child->m_id, child->m_handle, flags, child});
  return static_cast<int>(m_links.size());
}

// Returns the number of links left, so 0 can mean that the last one went or that the id was not
// found.
int Entity::RemoveChild(UINT childId) {
  for (auto it = m_links.begin(); it != m_links.end(); ++it) {
    if (it->childId != childId) continue;
    if (it->child && it->child->m_parent == this) it->child->m_parent = nullptr;
    m_links.erase(it);
    return static_cast<int>(m_links.size());
  }
  return 0;
}

// Unlike RemoveChild, this does not read through the child pointer, and the child's m_parent is
// left alone.
int Entity::DropChildLink(UINT childId) {
  for (auto it = m_links.begin(); it != m_links.end(); ++it) {
    if (it->childId != childId) continue;
    m_links.erase(it);
    return static_cast<int>(m_links.size());
  }
  return 0;
}

// --- Placement ----------------------------------------------------------------------------------

void Entity::MoveBy(int dx, int dy) {
  m_placement.x += dx;
  m_placement.y += dy;
  if (dx || dy) m_changed = 1;
  // Children get the distance, not the position, and so keep their offset from the parent.
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_POSITION)) link.child->MoveBy(dx, dy);
}

void Entity::MoveTo(int x, int y) { MoveBy(x - m_placement.x, y - m_placement.y); }

// Told to the screen at once by changes of angle or size, without waiting for Redraw.
void Entity::ShapeChanged() {
  if (m_screen && m_layer != -1) m_screen->ItemShapeChanged(m_layer, m_handle);
}

void Entity::RotateBy(double d) {
  m_placement.angle += d;
  if (d != 0.0) {
    m_changed = 1;
    ShapeChanged();
  }
  // A linked child both moves round this entity's centre and turns by the same angle.
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_ROTATE)) link.child->RotateAbout(m_placement.x, m_placement.y, d);
}

void Entity::SetAngle(double a) {
  // Children are turned by the difference: going from 30 to 90 turns them by 60, whatever their
  // own angle.
  const double d = a - m_placement.angle;
  m_placement.angle = a;
  if (d != 0.0) {
    m_changed = 1;
    ShapeChanged();
  }
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_ROTATE)) link.child->RotateAbout(m_placement.x, m_placement.y, d);
}

void Entity::RotateAbout(int cx, int cy, double d) {
  // A zero turn skips TurnPoint, so the integer centre cannot shift by rounding.
  if (d == 0.0) {
    MoveTo(m_placement.x, m_placement.y);
    RotateBy(0.0);
    return;
  }
  const POINT p = TurnPoint(m_placement.x, m_placement.y, cx, cy, d, false);
  // The move comes before the turn, because RotateBy swings this entity's own children about the
  // centre it has by then.
  MoveTo(p.x, p.y);
  RotateBy(d);
}

void Entity::ChangeZBy(int dz) {
  m_placement.z += dz;
  if (dz) m_changed = 1;
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_Z)) link.child->ChangeZBy(dz);
}

void Entity::SetZ(int z) {
  // The difference is taken before z is overwritten, and children shift by it, which keeps their
  // depth relative to the parent.
  const int dz = z - m_placement.z;
  m_placement.z = z;
  if (dz) m_changed = 1;
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_Z)) link.child->ChangeZBy(dz);
}

// The radius is not updated here; Redraw works it out from the new sides.
void Entity::ResizeBy(int dw, int dh) {
  m_placement.w += dw;
  m_placement.h += dh;
  if (dw || dh) {
    m_changed = 1;
    ShapeChanged();
  }
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_SIZE)) link.child->ResizeBy(dw, dh);
}

void Entity::SetSize(int w, int h) {
  const int dw = w - m_placement.w, dh = h - m_placement.h;
  m_placement.w = w;
  m_placement.h = h;
  if (dw || dh) {
    m_changed = 1;
    ShapeChanged();
  }
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_SIZE)) link.child->ResizeBy(dw, dh);
}

void Entity::ScaleBy(double sx, double sy) {
  // The cast cuts off the fraction, so scaling may not be undone by its inverse: 5 by 0.5 gives 2,
  // and 2 by 2.0 gives 4. Children apply the factors to their own sides.
  m_placement.w = static_cast<int>(m_placement.w * sx);
  m_placement.h = static_cast<int>(m_placement.h * sy);
  if (!(sx == 1.0 && sy == 1.0)) {
    m_changed = 1;
    ShapeChanged();
  }
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_SIZE)) link.child->ScaleBy(sx, sy);
}

// Children receive the same rectangle unchanged, not one shifted by their offset.
void Entity::SetClipRect(const RECT& rect) {
  m_placement.clip = rect;
  m_placement.drawFlags |= DRAW_CLIP;
  m_changed = 1;
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_CLIP)) link.child->SetClipRect(rect);
}

void Entity::SetDrawFlags(UINT flags) {
  // Replaces all flags, so a clip set earlier stops applying unless DRAW_CLIP is among the new
  // ones. Children are not affected.
  m_placement.drawFlags = flags;
  m_changed = 1;
}

// --- State --------------------------------------------------------------------------------------

void Entity::Show() {
  m_visible = 1;
  for (EntityLink& link : m_links) {
    if (!link.child) continue;
    if (link.flags & LINK_VISIBILITY) {
      if (Follows(link, LINK_VISIBILITY)) link.child->Show();
    } else if ((link.flags & LINK_HIDDEN_BY_PARENT) && Follows(link, LINK_HIDDEN_BY_PARENT)) {
      // The mark says that Hide turned off a child that was visible. It is used up here, so a
      // child hidden on its own account stays hidden when the parent is shown.
      link.flags &= ~LINK_HIDDEN_BY_PARENT;
      link.child->Show();
    }
  }
}

void Entity::Hide() {
  m_visible = 0;
  for (EntityLink& link : m_links) {
    if (!link.child) continue;
    if (link.flags & LINK_VISIBILITY) {
      if (Follows(link, LINK_VISIBILITY)) link.child->Hide();
    } else if (Follows(link, LINK_HIDE_WITH_PARENT) && link.child->m_visible) {
      // Only a child still visible is marked; a second Hide skips it and the mark from the first
      // remains.
      link.flags |= LINK_HIDDEN_BY_PARENT;
      link.child->Hide();
    }
  }
}

void Entity::SetBlend(double b) {
  // m_changed need not be set, as Redraw sends blend and visibility on both of its paths.
  m_blend = b;
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_BLEND)) link.child->SetBlend(b);
}

// Returns the screen's answer for this entity's own item, or 0 off a layer; the children's results
// are dropped.
int Entity::SetHitTestable(int flag) {
  m_hitTestable = flag;
  const int result = (m_screen && m_layer != -1) ? m_screen->SetItemHitTestable(m_layer, m_handle, flag) : 0;
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_HITTEST)) link.child->SetHitTestable(flag);
  return result;
}

void Entity::Redraw() {
  // Without a handle the children are not redrawn either, and m_changed stays set for a later
  // Redraw.
  if (!m_handle) return;
  if (m_screen && m_layer != -1) {
    if (m_changed) {
      // The radius must match the sides before the placement is handed over, since the size
      // setters leave it stale.
      m_placement.radius = EntityRadius(m_placement.w, m_placement.h);
      m_screen->UpdateItemPlacement(m_layer, m_handle, static_cast<UINT>(m_visible), m_blend, &m_placement);
    } else {
      m_screen->UpdateItem(m_layer, m_handle, static_cast<UINT>(m_visible), m_blend);
    }
  }
  m_changed = 0;
  for (const EntityLink& link : m_links)
    if (Follows(link, LINK_REDRAW)) link.child->Redraw();
}

// --- Getters ------------------------------------------------------------------------------------

void Entity::GetTopLeft(POINT* out) const {
  if (out) *out = POINT{GetLeft(), GetTop()};
}

void Entity::GetPlacement(EntityPlacement* out) const {
  if (out) *out = m_placement;
}

// For an entity on no layer, view and world coordinates count as the same and the point is
// returned as given.
void Entity::ViewToWorld(POINT* out, int x, int y) const {
  if (!out) return;
  if (m_screen && m_layer != -1) {
    m_screen->ViewToWorld(out, m_layer, x, y);
  } else {
    *out = POINT{x, y};
  }
}
