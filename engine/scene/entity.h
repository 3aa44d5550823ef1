// The scene object: a placed rectangle with a centre, size, angle, draw order, visibility, blend
// and clip rectangle that one screen layer draws and hit-tests, with links to child entities that
// say which of the parent's changes each child follows.
//
// The engine core keeps entities by value in its registry; the layer an entity lies on keeps a
// pointer to its placement block, so an entity is never moved once it has joined a screen.
#pragma once

#include <vector>

#include "engine/base/placement.h"
#include "platform/base/types.h"

class Screen;

// The kind word of an entity. The core's factory also accepts 256, 512 and 1024, kinds without a
// set-up, which never join a layer.
using EntityType = UINT;
inline constexpr EntityType ENTITY_BASE = 0;  // draws nothing
inline constexpr EntityType ENTITY_IMAGE = 1;
inline constexpr EntityType ENTITY_ANIMATION = 16;
inline constexpr EntityType ENTITY_CANVAS = 4096;
inline constexpr EntityType ENTITY_PARTICLES = 0x10000;

// Link flags of a child link (any combination).
inline constexpr UINT LINK_OWNED = 1;  // destroying the parent destroys the child
inline constexpr UINT LINK_ROTATE = 2;
inline constexpr UINT LINK_VISIBILITY = 4;
inline constexpr UINT LINK_BLEND = 8;
inline constexpr UINT LINK_HITTEST = 16;
inline constexpr UINT LINK_REDRAW = 32;
inline constexpr UINT LINK_SIZE = 64;
inline constexpr UINT LINK_CHECK_KEY = 0x100;  // follow only while the child is still that item of the layer
inline constexpr UINT LINK_HIDE_WITH_PARENT = 0x1000;
inline constexpr UINT LINK_HIDDEN_BY_PARENT = 0x2000;  // set by the entity: the parent's hiding hid the child
inline constexpr UINT LINK_CLIP = 0x4000;
inline constexpr UINT LINK_Z = 0x8000;
inline constexpr UINT LINK_POSITION = 0x10000;

// trunc(sqrt(a*a + b*b) + 0.5) with a, b the half sides; 0 when w < 1 or h < 1.
int EntityRadius(int w, int h);
// Turns (px, py) about (cx, cy) by angle degrees as entities turn (y counts downward, so a point
// right of the centre turned by 90 lies above it), or back the other way; rounds half away from 0.
POINT TurnPoint(int px, int py, int cx, int cy, double angle, bool back);

// The first words of every kind's data block; the kinds with pictures extend it.
struct EntityKindData {
  UINT kind = ENTITY_BASE;
  UINT pictureId = 0;
  UINT sizeWord = 0;  // handed to the release function
  int width = 0;
  int height = 0;
  void* own = nullptr;  // the kind's own block
};

// Frees the kind's own block (word 5) with its size word; set by the kind's constructor.
using EntityReleaseFn = void (*)(void* own, UINT size);

class Entity;

struct EntityLink {
  UINT childId = 0;
  UINT childHandle = 0;  // the child's item handle when it was linked
  UINT flags = 0;
  Entity* child = nullptr;
};

class Entity {
 public:
  explicit Entity(UINT kind = ENTITY_BASE, EntityReleaseFn release = nullptr);
  ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;
  // Only before the entity is registered, linked or on a screen (the registry stores by value).
  // Destroying an entity takes its item off the layer; the screen must still exist then.
  Entity(Entity&& other) noexcept;
  Entity& operator=(Entity&&) = delete;

  // --- Life cycle ------------------------------------------------------------------------------
  // Zeroes the placement, stores the arguments, computes the radius, clears the kind data.
  void Init(int x, int y, int w, int h, double angle, int z, int visible, double blend);
  void SetId(UINT id) { m_id = id; }
  // Takes ownership of a kind data block built by the kind's set-up (null clears).
  void SetKindData(EntityKindData* data);
  // The function that frees the kind's own block; a kind's set-up installs its own.
  void SetReleaseFunction(EntityReleaseFn release) { m_release = release; }
  // The item handle on layer, or 0 when refused (a kind other than ENTITY_BASE without kind data,
  // or the screen refused the item). The screen is kept either way.
  UINT AddToScreen(Screen* screen, int layer);
  void RemoveFromScreen();
  bool IsOnScreen() const { return m_layer != -1; }
  // Unlinks children and parent, frees the kind data and leaves the screen.
  void Release();

  // --- Placement (marks changed as stated and propagates through the links) --------------------
  void MoveBy(int dx, int dy);
  void MoveTo(int x, int y);
  void RotateBy(double d);
  void SetAngle(double a);
  // Turns the centre about (cx, cy) by d degrees, then the entity itself.
  void RotateAbout(int cx, int cy, double d);
  void ChangeZBy(int dz);
  void SetZ(int z);
  int GetZ() const { return m_placement.z; }
  void ResizeBy(int dw, int dh);
  void SetSize(int w, int h);
  void ScaleBy(double sx, double sy);
  void SetClipRect(const RECT& rect);
  void SetDrawFlags(UINT flags);

  // --- State -----------------------------------------------------------------------------------
  void Show();
  void Hide();
  void SetBlend(double b);
  double GetBlend() const { return m_blend; }
  // Stores the flag and returns what the layer answers (0 when the entity is on no layer).
  int SetHitTestable(int flag);
  // Pushes the entity to its layer (placement when changed, else visibility and blend), then the
  // children linked for redraw.
  void Redraw();
  bool IsInView() const { return (m_placement.drawFlags & DRAW_IN_VIEW) == DRAW_IN_VIEW; }

  // --- Getters ---------------------------------------------------------------------------------
  UINT GetId() const { return m_id; }
  UINT GetKind() const { return m_kind; }
  UINT GetHandle() const { return m_handle; }
  int GetLayer() const { return m_layer; }
  Screen* GetScreen() const { return m_screen; }
  UINT GetBoundControl() const { return m_boundControl; }
  void SetBoundControl(UINT id) { m_boundControl = id; }
  int IsHitTestable() const { return m_hitTestable; }
  int IsVisible() const { return m_visible; }
  bool IsChanged() const { return m_changed != 0; }
  EntityKindData* GetKindData() const { return m_kindData; }
  bool HasKindData() const { return m_kindDataPresent != 0; }
  Entity* GetParent() const { return m_parent; }
  int GetX() const { return m_placement.x; }
  int GetY() const { return m_placement.y; }
  int GetWidth() const { return m_placement.w; }
  int GetHeight() const { return m_placement.h; }
  double GetAngle() const { return m_placement.angle; }
  int GetLeft() const { return m_placement.x - HalfSide(m_placement.w); }
  int GetRight() const { return m_placement.x + HalfSide(m_placement.w); }
  int GetTop() const { return m_placement.y - HalfSide(m_placement.h); }
  int GetBottom() const { return m_placement.y + HalfSide(m_placement.h); }
  void GetTopLeft(POINT* out) const;
  void GetPlacement(EntityPlacement* out) const;
  const EntityPlacement& Placement() const { return m_placement; }
  // A screen point in the world coordinates of the entity's layer (unchanged when on no layer).
  void ViewToWorld(POINT* out, int x, int y) const;

  // --- Children --------------------------------------------------------------------------------
  // New link count, or 0 when refused: a null child, a failed key check, or a link that would make
  // the entity its own ancestor.
  int AddChild(Entity* child, UINT flags);
  // Remaining link count, or 0 when no link has that id.
  int RemoveChild(UINT childId);
  // Removes the first link with that id without touching the child, which may be gone.
  int DropChildLink(UINT childId);
  Entity* GetChild(UINT i) const { return i < m_links.size() ? m_links[i].child : nullptr; }
  UINT GetLinkCount() const { return static_cast<UINT>(m_links.size()); }
  UINT GetLinkCapacity() const { return m_linkCapacity; }
  const EntityLink* GetLink(UINT i) const { return i < m_links.size() ? &m_links[i] : nullptr; }

 private:
  // A link is followed when it carries flag and, with LINK_CHECK_KEY, the child is still the item
  // with the link's handle on this entity's layer.
  bool Follows(const EntityLink& link, UINT flag) const;
  bool KeyCheck(UINT handle, UINT id) const;
  void FreeKindData();
  // Tells the layer that the size or angle changed: it tests areas against the live shape.
  void ShapeChanged();

  UINT m_id = 0;
  UINT m_handle = 0;
  int m_layer = -1;
  UINT m_boundControl = 0;
  EntityKindData* m_kindData = nullptr;
  Entity* m_parent = nullptr;
  std::vector<EntityLink> m_links;
  Screen* m_screen = nullptr;
  UINT m_kindDataPresent = 0;
  UINT m_kind;
  EntityPlacement m_placement;
  int m_visible = 0;
  double m_blend = 1.0;
  UINT m_changed = 0;
  int m_hitTestable = 0;
  UINT m_linkCapacity = 0;
  EntityReleaseFn m_release;
};
