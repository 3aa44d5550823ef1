#include "engine/scene/screen_layer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/engine_util.h"
#include "platform/base/rect.h"

namespace {

bool Intersects(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Contains(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Whether the turned rectangle of a placement (centre at its view point) meets rect: an edge of
// one crosses an edge of the other, or rect holds the centre, or rect's centre turned back into
// the entity's frame lies in the unturned rectangle.
bool TurnedRectMeets(const EntityPlacement& p, const RECT& rect) {
  const int cx = p.viewX, cy = p.viewY;
  const int hw = HalfSide(p.w), hh = HalfSide(p.h);
  const POINT corners[4] = {TurnPoint(cx - hw, cy - hh, cx, cy, p.angle, false),
                            TurnPoint(cx + hw, cy - hh, cx, cy, p.angle, false),
                            TurnPoint(cx + hw, cy + hh, cx, cy, p.angle, false),
                            TurnPoint(cx - hw, cy + hh, cx, cy, p.angle, false)};
  const POINT edges[4] = {
      {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
  for (int i = 0; i < 4; ++i) {
    const POINT a = corners[i], b = corners[(i + 1) % 4];
    for (int j = 0; j < 4; ++j) {
      const POINT c = edges[j], d = edges[(j + 1) % 4];
      if (SegmentsCross(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, nullptr)) return true;
    }
  }
  if (Contains(rect, cx, cy)) return true;
  const POINT back = TurnPoint(rect.left + (rect.right - rect.left) / 2,
                               rect.top + (rect.bottom - rect.top) / 2, cx, cy, p.angle, true);
  const RECT own{cx - hw, cy - hh, cx + hw, cy + hh};
  return Contains(own, back.x, back.y);
}

// The box an item is tested against areas with (screen coordinates). An unturned entity's is its
// rectangle one pixel wider and taller; a turned one is drawn inside the square the layer marks
// dirty for it (the blitters keep to it, also where a nearly unturned picture sits at the
// square's corner), so that square, not the turned rectangle, decides whether it is redrawn.
RECT ItemBox(const EntityPlacement& p) {
  if (p.angle == 0.0) {
    const int left = p.viewX - HalfSide(p.w), top = p.viewY - HalfSide(p.h);
    return RECT{left, top, left + p.w + 1, top + p.h + 1};
  }
  const int r = p.radius >= 1 ? p.radius : EntityRadius(p.w, p.h);
  return RECT{p.viewX - r, p.viewY - r, p.viewX + r, p.viewY + r};
}

// Intersects without branches: a frame tests every item of a layer, and which of them meet a
// small area follows no pattern a branch predictor could learn.
bool Overlaps(const RECT& a, const RECT& b) {
  return static_cast<bool>((a.left < b.right) & (b.left < a.right) & (a.top < b.bottom) & (b.top < a.bottom));
}

}  // namespace

// --- View ---------------------------------------------------------------------------------------

void ScreenLayer::SetViewport(const ScreenViewport& viewport) {
  m_halfWidth = viewport.halfWidth;
  m_halfHeight = viewport.halfHeight;
  m_centreX = viewport.centreX;
  m_centreY = viewport.centreY;
  m_screenWidth = viewport.screenWidth;
  m_screenHeight = viewport.screenHeight;
  m_viewRadius = EntityRadius(m_screenWidth, m_screenHeight);
  RetestAll();
}

void ScreenLayer::SetCentre(const ScreenViewport& viewport) {
  m_centreX = viewport.centreX;
  m_centreY = viewport.centreY;
  RetestAll();
}

bool ScreenLayer::InView(EntityPlacement& p) const {
  p.viewX = m_halfWidth + (p.x - m_centreX);
  p.viewY = m_halfHeight + (p.y - m_centreY);
  const int hw = HalfSide(p.w), hh = HalfSide(p.h);
  if (p.angle == 0.0) {
    if (p.viewX + hw < 0 || p.viewX - hw >= m_screenWidth || p.viewY + hh < 0 ||
        p.viewY - hh >= m_screenHeight)
      return false;
  } else {
    const double dx = p.x - m_centreX, dy = p.y - m_centreY;
    const double reach = static_cast<double>(m_viewRadius) + EntityRadius(p.w, p.h);
    if (dx * dx + dy * dy >= reach * reach) return false;
  }
  if (!(p.drawFlags & DRAW_CLIP)) return true;
  if (p.angle == 0.0) {
    const int left = p.viewX - hw, top = p.viewY - hh;
    return Intersects(RECT{left, top, left + p.w + 1, top + p.h + 1}, p.clip);
  }
  return TurnedRectMeets(p, p.clip);
}

void ScreenLayer::SetInViewBits(EntityPlacement& placement, bool inView) const {
  if (inView)
    placement.drawFlags |= DRAW_IN_VIEW;
  else
    placement.drawFlags &= ~DRAW_IN_VIEW;
}

void ScreenLayer::RetestAll() {
  for (auto& [handle, node] : m_items) node.ordered = false;
  m_order.clear();
  m_index.Reset(m_screenWidth, m_screenHeight);
  m_dirty.clear();
  for (auto& [handle, node] : m_items) {
    ScreenItem& item = node.item;
    if (InView(*item.placement)) {
      item.inView = 1;
      SetInViewBits(*item.placement, true);
      item.copy = *item.placement;
      if (item.visible) Insert(node);
      MarkDirty(item.copy);
    } else {
      item.inView = 0;
      SetInViewBits(*item.placement, false);
    }
  }
}

void ScreenLayer::ViewToWorld(POINT* out, int x, int y) const {
  if (out) *out = POINT{x + m_centreX - m_halfWidth, y + m_centreY - m_halfHeight};
}

void ScreenLayer::WorldToView(POINT* out, int x, int y) const {
  if (out) *out = POINT{x - m_centreX + m_halfWidth, y - m_centreY + m_halfHeight};
}

int ScreenLayer::WorldRectToView(RECT* rect) const {
  if (!rect) return 0;
  const int dx = m_halfWidth - m_centreX, dy = m_halfHeight - m_centreY;
  RECT v{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
  if (v.right < 0 || v.left >= m_screenWidth || v.bottom < 0 || v.top >= m_screenHeight) return 0;
  v.left = std::max(v.left, 0);
  v.top = std::max(v.top, 0);
  v.right = std::min(v.right, m_screenWidth);
  v.bottom = std::min(v.bottom, m_screenHeight);
  *rect = v;
  return 1;
}

// --- Items --------------------------------------------------------------------------------------

void ScreenLayer::Insert(Node& node) {
  ScreenItem& item = node.item;
  if (node.ordered || !item.kindData || !(item.blend > 0.0)) return;
  // Ordered by the z each item had at its last update: an entity whose z changed since then is
  // moved at its own update, so comparing live values could leave the order unsorted.
  const int z = item.copy.z;
  auto it = m_order.begin();
  for (; it != m_order.end(); ++it) {
    const int other = it->item->copy.z;
    if (other > z || (other == z && it->item->id > item.id)) break;
  }
  const RECT box = ItemBox(*item.placement);
  m_index.Insert(static_cast<std::size_t>(it - m_order.begin()), box);
  m_order.insert(it, Ordered{box, &item});
  node.ordered = true;
}

std::size_t ScreenLayer::PlaceOf(const ScreenItem& item) const {
  const auto it =
      std::find_if(m_order.begin(), m_order.end(), [&](const Ordered& o) { return o.item == &item; });
  return static_cast<std::size_t>(it - m_order.begin());
}

void ScreenLayer::Unorder(Node& node) {
  if (!node.ordered) return;
  const std::size_t i = PlaceOf(node.item);
  m_index.Erase(i);
  m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(i));
  node.ordered = false;
}

void ScreenLayer::Reorder(Node& node) {
  const ScreenItem& item = node.item;
  if (node.ordered && item.kindData && item.blend > 0.0) {
    // Insert puts an item before the first other whose key (z of its last update, then id) is
    // greater: the place it holds is that one when the key before it is not greater and the key
    // after it is (an equal key after it would take it past that item).
    auto greater = [&](const ScreenItem& other) {
      return other.copy.z > item.copy.z || (other.copy.z == item.copy.z && other.id > item.id);
    };
    const std::size_t i = PlaceOf(item);
    if ((i == 0 || !greater(*m_order[i - 1].item)) &&
        (i + 1 == m_order.size() || greater(*m_order[i + 1].item))) {
      const RECT box = ItemBox(*item.placement);
      m_index.Update(i, m_order[i].box, box);
      m_order[i].box = box;
      return;
    }
  }
  Unorder(node);
  Insert(node);
}

UINT ScreenLayer::AddItem(UINT id, EntityPlacement* placement, double blend, UINT visible,
                          EntityKindData* kindData) {
  if (!placement) return 0;
  const UINT handle = m_nextHandle++;
  const bool inView = InView(*placement);
  Node& node = m_items[handle];
  node.item = ScreenItem{handle, id, *placement, placement, visible, inView ? 1u : 0u, 0, blend, kindData};
  SetInViewBits(*placement, inView);
  node.item.copy = *placement;
  if (inView && visible) {
    Insert(node);
    MarkDirty(node.item.copy);
  }
  return handle;
}

void ScreenLayer::AfterUpdate(Node& node, UINT visibleArg) {
  if (node.item.handle != m_modal) return;
  m_threshold = static_cast<UINT>(node.item.placement->z) - 1u;
  if (visibleArg == 0) PopModalItem(node.item.handle);
}

void ScreenLayer::UpdateItem(UINT handle, UINT visible, double blend) {
  auto found = m_items.find(handle);
  if (found == m_items.end()) return;
  Node& node = found->second;
  ScreenItem& item = node.item;
  const UINT nowVisible = visible == 1 ? 1 : visible == 0 ? 0 : item.visible;
  if (item.inView && (item.visible || nowVisible)) MarkDirty(item.copy);
  item.visible = nowVisible;
  item.blend = blend;
  if (item.inView && item.visible)
    Reorder(node);
  else
    Unorder(node);
  AfterUpdate(node, visible);
}

void ScreenLayer::UpdateItemPlacement(UINT handle, UINT visible, double blend, EntityPlacement* placement) {
  auto found = m_items.find(handle);
  if (found == m_items.end() || !placement) return;
  Node& node = found->second;
  ScreenItem& item = node.item;
  const UINT nowVisible = visible == 1 ? 1 : visible == 0 ? 0 : item.visible;
  const bool inView = InView(*placement);
  if (item.visible && item.inView) MarkDirty(item.copy);
  if (nowVisible && inView) MarkDirty(*placement);
  item.visible = nowVisible;
  item.inView = inView ? 1 : 0;
  SetInViewBits(*placement, inView);
  item.copy = *placement;
  item.placement = placement;
  item.blend = blend;
  if (item.visible && item.inView)
    Reorder(node);
  else
    Unorder(node);
  AfterUpdate(node, visible);
}

void ScreenLayer::RemoveItem(UINT handle) {
  auto found = m_items.find(handle);
  if (found == m_items.end()) return;
  Node& node = found->second;
  if (node.item.visible && node.item.inView) MarkDirty(node.item.copy);
  Unorder(node);
  if (node.item.forced) --m_forcedCount;
  m_items.erase(found);
  m_hitTestable.erase(handle);
  PopModalItem(handle);
}

void ScreenLayer::SetItemKindData(UINT handle, EntityKindData* kindData) {
  auto found = m_items.find(handle);
  if (found == m_items.end()) return;
  Node& node = found->second;
  ScreenItem& item = node.item;
  if (item.visible && item.inView) MarkDirty(item.copy);
  item.kindData = kindData;
  // Only items with kind data are in the drawing order.
  if (!kindData)
    Unorder(node);
  else if (item.visible && item.inView)
    Insert(node);
}

UINT ScreenLayer::FindItem(UINT handle) const {
  auto found = m_items.find(handle);
  return found == m_items.end() ? 0 : found->second.item.id;
}

const ScreenItem* ScreenLayer::FindItemRecord(UINT handle) const {
  auto found = m_items.find(handle);
  return found == m_items.end() ? nullptr : &found->second.item;
}

void ScreenLayer::ForceRedraw(UINT handle) {
  auto found = m_items.find(handle);
  if (found == m_items.end() || found->second.item.forced) return;
  found->second.item.forced = 1;
  ++m_forcedCount;
}

void ScreenLayer::ShapeChanged(UINT handle) {
  auto found = m_items.find(handle);
  if (found == m_items.end() || !found->second.ordered) return;
  ScreenItem* item = &found->second.item;
  for (std::size_t i = 0; i < m_order.size(); ++i) {
    if (m_order[i].item != item) continue;
    const RECT box = ItemBox(*item->placement);
    m_index.Update(i, m_order[i].box, box);
    m_order[i].box = box;
    break;
  }
}

std::vector<UINT> ScreenLayer::GetDrawOrder() const {
  std::vector<UINT> ids;
  for (const Ordered& o : m_order) ids.push_back(o.item->id);
  return ids;
}

// --- Dirty areas --------------------------------------------------------------------------------

void ScreenLayer::MarkDirty(const EntityPlacement& placement) {
  if (m_dirty.size() >= kMaxDirty) {
    // Too much detail to keep: one area covering the whole view stands for all of them.
    EntityPlacement all;
    all.w = m_screenWidth;
    all.h = m_screenHeight;
    all.viewX = HalfSide(all.w);
    all.viewY = HalfSide(all.h);
    m_dirty.assign(1, all);
    return;
  }
  m_dirty.push_back(placement);
}

RECT ScreenLayer::DirtyRectOf(EntityPlacement p) const {
  RECT r;
  if (p.angle != 0.0) {
    if (p.radius < 1) p.radius = EntityRadius(p.w, p.h);
    r = RECT{p.viewX - p.radius, p.viewY - p.radius, p.viewX + p.radius, p.viewY + p.radius};
  } else {
    const int left = p.viewX - HalfSide(p.w), top = p.viewY - HalfSide(p.h);
    r = RECT{left, top, left + p.w, top + p.h};
  }
  if (p.drawFlags & DRAW_CLIP) {
    RECT clip = p.clip;
    OffsetRect(&clip, m_layerRect.left, m_layerRect.top);
    RECT cut;
    IntersectRect(&cut, &r, &clip);
    r = cut;
  }
  return r;
}

void ScreenLayer::CollectDirtyRects(std::vector<RECT>& list) {
  for (const EntityPlacement& p : m_dirty) {
    const RECT r = DirtyRectOf(p);
    // An empty area has nothing to redraw; in the list it would only cover other rectangles.
    if (r.right <= r.left || r.bottom <= r.top) continue;
    bool matched = false;
    for (RECT& e : list) {
      const RECT u = UnionWithArea(e, r);  // r has an area
      if (u == r) {
        e = r;
      } else if (u == e) {
        // already covered
      } else if ((r.left == e.left && r.right == e.right) || (r.top == e.top && r.bottom == e.bottom)) {
        e = u;  // same extent on one axis: the union, even across a gap
      } else {
        continue;
      }
      matched = true;
      break;
    }
    if (!matched) list.push_back(r);
  }
  m_dirty.clear();
}

bool ScreenLayer::Meets(const ScreenItem& item, const RECT& rect) const {
  return Overlaps(ItemBox(*item.placement), rect);
}

void ScreenLayer::BuildDrawList(const std::vector<RECT>& dirty) {
  m_drawList.clear();
  if (m_order.empty()) return;
  // An item that meets an area meets the box spanning all of them: most items of a small change
  // are turned away by that one test.
  RECT span{0, 0, 0, 0};
  if (!dirty.empty()) {
    span = dirty.front();
    for (const RECT& r : dirty) {
      span.left = std::min(span.left, r.left);
      span.top = std::min(span.top, r.top);
      span.right = std::max(span.right, r.right);
      span.bottom = std::max(span.bottom, r.bottom);
    }
  }
  const bool anyForced = m_forcedCount > 0, anyArea = !dirty.empty(), oneArea = dirty.size() == 1;
  if (!anyForced && !anyArea) return;
  auto take = [&](const Ordered& o) {
    if (!Overlaps(o.box, span)) return;
    if (oneArea || std::any_of(dirty.begin(), dirty.end(), [&](const RECT& r) { return Overlaps(o.box, r); }))
      m_drawList.push_back(*o.item);
  };
  if (!anyForced && span.left < span.right && span.top < span.bottom && m_index.Size() == m_order.size()) {
    // The usual frame: only the places the bands of the areas name are looked at, in order.
    m_index.ForEachCandidate(span, [&](std::size_t i) { take(m_order[i]); });
    return;
  }
  for (const Ordered& o : m_order) {
    ScreenItem* item = o.item;
    if (anyForced && item->forced) {
      m_drawList.push_back(*item);
      item->forced = 0;
      --m_forcedCount;
      continue;
    }
    if (anyArea) take(o);
  }
}

void ScreenLayer::BuildDrawListAll() {
  m_drawList.clear();
  for (const Ordered& o : m_order) {
    o.item->forced = 0;
    m_drawList.push_back(*o.item);
  }
  for (auto& [handle, node] : m_items) node.item.forced = 0;
  m_forcedCount = 0;
}

// --- Hit tests and the modal stack --------------------------------------------------------------

int ScreenLayer::SetItemHitTestable(UINT handle, int flag) {
  auto found = m_items.find(handle);
  if (!flag) {
    m_hitTestable.erase(handle);
    if (handle == m_modal) {
      m_modal = 0;
      m_threshold = 0;
    }
    return found == m_items.end() ? 0 : 1;
  }
  if (found == m_items.end()) return 0;
  m_hitTestable[handle] = found->second.item.id;
  return 1;
}

UINT ScreenLayer::HitTest(int x, int y, const ScreenPixelTest& pixelTest) const {
  const int wx = x + m_centreX - m_halfWidth, wy = y + m_centreY - m_halfHeight;
  UINT best = m_threshold;
  UINT result = 0;
  for (const auto& [handle, id] : m_hitTestable) {
    auto found = m_items.find(handle);
    if (found == m_items.end()) continue;
    const ScreenItem& item = found->second.item;
    if (!item.visible || !item.inView) continue;
    const EntityPlacement& p = *item.placement;
    POINT pt{wx, wy};
    if (p.angle != 0.0) pt = TurnPoint(wx, wy, p.x, p.y, p.angle, true);
    const int hw = HalfSide(p.w), hh = HalfSide(p.h);
    if (!(p.x - hw < pt.x && pt.x < p.x + hw && p.y - hh < pt.y && pt.y < p.y + hh)) continue;
    if (!(static_cast<UINT>(p.z) > best)) continue;
    if (p.drawFlags & DRAW_HIT_PIXELS) {
      const int lx = pt.x - (p.x - hw), ly = pt.y - (p.y - hh);
      if (!pixelTest || !pixelTest(item, lx, ly)) continue;
    }
    best = static_cast<UINT>(p.z);
    result = item.id;
  }
  return result;
}

int ScreenLayer::PushModalItem(UINT handle) {
  if (handle == 0) {
    m_modalStack.clear();
    m_modal = 0;
    m_threshold = 0;
    return 1;
  }
  if (handle == m_modal) return 1;
  auto found = m_items.find(handle);
  if (found == m_items.end()) return 0;
  std::erase(m_modalStack, handle);
  m_modalStack.push_back(handle);
  m_modal = handle;
  m_threshold = static_cast<UINT>(found->second.item.placement->z) - 1u;
  return 1;
}

void ScreenLayer::PopModalItem(UINT handle) {
  auto it = std::find(m_modalStack.begin(), m_modalStack.end(), handle);
  if (it == m_modalStack.end()) return;
  const bool wasTop = it + 1 == m_modalStack.end();
  m_modalStack.erase(it);
  if (!wasTop) return;
  m_modal = 0;
  m_threshold = 0;
  if (m_modalStack.empty()) return;
  auto top = m_items.find(m_modalStack.back());
  if (top == m_items.end()) return;
  m_modal = top->first;
  m_threshold = static_cast<UINT>(top->second.item.placement->z) - 1u;
}

UINT ScreenLayer::GetModalItem() const { return m_modal ? FindItem(m_modal) : 0; }
