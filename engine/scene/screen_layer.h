// One of the screen's five layers: the items of the entities that joined it, which of them lie in
// its view, their drawing order, the areas changed since the last frame (merged into dirty
// rectangles), the items to draw in a frame, hit tests, and (on the top layer) the modal stack.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "engine/scene/band_index.h"
#include "engine/scene/entity.h"
#include "platform/base/types.h"

// What the layer knows of the view: 8 words.
struct ScreenViewport {
  int halfWidth = 0;
  int halfHeight = 0;
  int screenWidth = 0;
  int screenHeight = 0;
  int centreX = 0;  // the world point at the middle of the screen
  int centreY = 0;
  int worldWidth = 0;
  int worldHeight = 0;
};

// A layer's record of one entity; copies travel in the frame draw list.
struct ScreenItem {
  UINT handle = 0;
  UINT id = 0;                           // the stored word: the entity's id
  EntityPlacement copy;                  // as of the last add or placement update
  EntityPlacement* placement = nullptr;  // the entity's live placement
  UINT visible = 0;
  UINT inView = 0;
  UINT forced = 0;  // drawn in the next composition even without a dirty rectangle
  double blend = 1.0;
  EntityKindData* kindData = nullptr;
};

// Answers whether local (lx, ly) of an item's picture is solid, for DRAW_HIT_PIXELS.
using ScreenPixelTest = std::function<bool(const ScreenItem& item, int lx, int ly)>;

class ScreenLayer {
 public:
  // Above this many pending areas the layer gives up on detail and marks its whole view dirty.
  static constexpr std::size_t kMaxDirty = 4096;

  void SetViewport(const ScreenViewport& viewport);
  void SetCentre(const ScreenViewport& viewport);
  void SetLayerRect(const RECT& rect) { m_layerRect = rect; }
  const RECT& GetLayerRect() const { return m_layerRect; }

  UINT AddItem(UINT id, EntityPlacement* placement, double blend, UINT visible, EntityKindData* kindData);
  // visible: 1 shows, 0 hides, any other value keeps the current visibility.
  void UpdateItem(UINT handle, UINT visible, double blend);
  void UpdateItemPlacement(UINT handle, UINT visible, double blend, EntityPlacement* placement);
  void RemoveItem(UINT handle);
  // Points the item at the entity's new kind data (null: it draws nothing) and marks it for
  // redrawing; the entity frees the old block only after this.
  void SetItemKindData(UINT handle, EntityKindData* kindData);
  UINT FindItem(UINT handle) const;
  const ScreenItem* FindItemRecord(UINT handle) const;
  void ForceRedraw(UINT handle);
  // The entity's size or angle changed ahead of its update: the box its item is tested against
  // areas with is taken again from the live placement.
  void ShapeChanged(UINT handle);
  int GetItemCount() const { return static_cast<int>(m_items.size()); }

  void MarkDirty(const EntityPlacement& placement);
  bool HasDirty() const { return !m_dirty.empty(); }
  void DiscardDirty() { m_dirty.clear(); }
  // Merges each pending area, in order, into list (one pass, first match) and empties the areas.
  void CollectDirtyRects(std::vector<RECT>& list);
  // The rectangle a pending area dirties, in screen coordinates (empty when clipped away).
  RECT DirtyRectOf(EntityPlacement placement) const;

  // The items meeting any of the areas, and those forced, in drawing order (a forced item's copy
  // keeps its flag; the layer's is cleared).
  void BuildDrawList(const std::vector<RECT>& dirty);
  void BuildDrawListAll();
  void ClearDrawList() { m_drawList.clear(); }
  const std::vector<ScreenItem>& GetDrawList() const { return m_drawList; }
  // Whether the item's drawn square or rectangle meets the area (screen coordinates).
  bool ItemMeets(const ScreenItem& item, const RECT& rect) const { return Meets(item, rect); }
  // The drawable items in drawing order (ids), for tests and the debug view.
  std::vector<UINT> GetDrawOrder() const;

  int SetItemHitTestable(UINT handle, int flag);
  // The entity id hit at screen point (x, y), or 0. pixelTest answers DRAW_HIT_PIXELS items.
  UINT HitTest(int x, int y, const ScreenPixelTest& pixelTest) const;

  int PushModalItem(UINT handle);
  void PopModalItem(UINT handle);
  UINT GetModalItem() const;
  UINT GetModalHandle() const { return m_modal; }
  UINT GetHitThreshold() const { return m_threshold; }

  void ViewToWorld(POINT* out, int x, int y) const;
  void WorldToView(POINT* out, int x, int y) const;
  int WorldRectToView(RECT* rect) const;

 private:
  struct Node {
    ScreenItem item;
    bool ordered = false;
  };

  // Writes view x and view y into placement; true when it meets the view.
  bool InView(EntityPlacement& placement) const;
  void Insert(Node& node);
  void Unorder(Node& node);
  // After an update that leaves the item drawable: its place for its key and its box again,
  // the order and the index touched at that place alone when the place stays.
  void Reorder(Node& node);
  std::size_t PlaceOf(const ScreenItem& item) const;
  void RetestAll();
  void SetInViewBits(EntityPlacement& placement, bool inView) const;
  void AfterUpdate(Node& node, UINT visibleArg);
  bool Meets(const ScreenItem& item, const RECT& rect) const;

  std::vector<ScreenItem> m_drawList;
  std::size_t m_forcedCount = 0;  // items with the forced flag set: a frame without any reads no item's flag
  int m_halfWidth = 0, m_halfHeight = 0;
  int m_centreX = 0, m_centreY = 0;
  int m_screenWidth = 0, m_screenHeight = 0;
  int m_viewRadius = 0;
  RECT m_layerRect{};
  UINT m_nextHandle = 1;
  UINT m_modal = 0;
  UINT m_threshold = 0;
  std::map<UINT, Node> m_items;
  // A place in the drawing order with the item's box for the area tests (what ItemMeets tests),
  // so a frame's walk reads no placement. The box follows the live placement: it is taken when
  // the item enters the order (a placement update takes it out first, as does every change of
  // the view) and again when the entity's size or angle changes (ShapeChanged); the view point
  // is written by the layer alone.
  struct Ordered {
    RECT box;
    ScreenItem* item;
  };
  // The drawing order; a flat array, so a frame's walk over it reads the items side by side.
  std::vector<Ordered> m_order;
  BandIndex m_index;  // the order's boxes by bands of the screen, place for place
  std::vector<EntityPlacement> m_dirty;
  std::map<UINT, UINT> m_hitTestable;
  std::vector<UINT> m_modalStack;
};
