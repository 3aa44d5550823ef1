#include "engine/scene/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/base/day_log.h"
#include "engine/resources/image_blitter.h"
#include "platform/base/rect.h"

void ConvertPixelsTo565(const std::uint32_t* src, std::uint16_t* dst, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = src[i];
    dst[i] = static_cast<std::uint16_t>(((p >> 8) & 0xF800u) | ((p >> 5) & 0x07E0u) | ((p >> 3) & 0x001Fu));
  }
}

void ConvertPixelsTo24(const std::uint32_t* src, std::uint8_t* dst, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = src[i];
    dst[3 * i] = static_cast<std::uint8_t>(p);
    dst[3 * i + 1] = static_cast<std::uint8_t>(p >> 8);
    dst[3 * i + 2] = static_cast<std::uint8_t>(p >> 16);
  }
}

namespace {

// Fills count pixels with one value at memset's pace: the C library's wide-character fill is
// its vectorised one, and a wide character is a 32-bit word here.
// Rows up to this many pixels are filled inline.
constexpr std::size_t kNarrow = 64;

void FillPixels(std::uint32_t* pixels, std::size_t count, std::uint32_t value) {
  static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
  std::wmemset(reinterpret_cast<wchar_t*>(pixels), static_cast<wchar_t>(value), count);
}

// A narrow area (a moved sprite's): `rows` rows of `width` pixels, `stride` apart, filled by an
// inline loop, as a call per row would cost more than its pixels.
void FillNarrowRows(std::uint32_t* row, std::size_t stride, std::size_t width, int rows,
                    std::uint32_t value) {
  for (int y = 0; y < rows; ++y, row += stride) std::fill_n(row, width, value);
}

#if defined(__x86_64__)
// Eight pixels a store; a row's last store ends at its last pixel, overlapping the one before
// it, so a row of any width from 8 up takes no pixel-by-pixel tail.
[[gnu::target("avx2")]] void FillNarrowRowsAvx2(std::uint32_t* row, std::size_t stride, std::size_t width,
                                                int rows, std::uint32_t value) {
  if (width < 8) {
    FillNarrowRows(row, stride, width, rows, value);
    return;
  }
  const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
  for (int y = 0; y < rows; ++y, row += stride) {
    std::size_t x = 0;
    for (; x + 8 < width; x += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + width - 8), v);
  }
}
#endif

using NarrowFill = void (*)(std::uint32_t*, std::size_t, std::size_t, int, std::uint32_t);

NarrowFill ChooseNarrowFill() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return &FillNarrowRowsAvx2;
#endif
  return &FillNarrowRows;
}

// Fills the rows top to bottom of the columns left to right with one value.
void FillArea(const ScreenTarget& target, const RECT& area, std::uint32_t value) {
  const std::size_t width = static_cast<std::size_t>(area.right - area.left);
  const std::size_t pitch = target.Pitch();
  std::uint32_t* row = target.pixels + static_cast<std::size_t>(area.top) * pitch + area.left;
  if (width <= kNarrow) {
    static const NarrowFill fill = ChooseNarrowFill();
    fill(row, pitch, width, area.bottom - area.top, value);
    return;
  }
  for (int y = area.top; y < area.bottom; ++y, row += pitch) FillPixels(row, width, value);
}

// The overlap of a and b into out when they overlap (IntersectRect inline, for the per-item and
// per-area cuts of a frame).
bool Overlap(const RECT& a, const RECT& b, RECT* out) {
  const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return false;
  *out = r;
  return true;
}

}  // namespace

Screen::Screen() = default;

Screen::~Screen() { FreeSurfaces(); }

void Screen::FreeSurfaces() {
  if (m_dc) {
    if (m_oldBitmap) SelectObject(m_dc, m_oldBitmap);
    DeleteDC(m_dc);
  }
  if (m_bitmap) DeleteObject(m_bitmap);
  m_dc = nullptr;
  m_bitmap = nullptr;
  m_oldBitmap = nullptr;
  m_back = ScreenTarget{};
}

// --- Set-up and view ----------------------------------------------------------------------------

void Screen::Create(HDC windowDC, int width, int height) {
  // Every DC of the platform is 32 bits a pixel.
  m_deviceBits = 32;
  m_deviceBytes = 4;
  m_backgroundPicture = BackgroundPicture{};
  m_backgroundPictureCount = 0;
  m_backgroundFlags = 0;
  m_viewport.worldWidth = width;
  m_viewport.worldHeight = height;
  for (int i = 0; i <= 2; ++i) m_layers[i].SetLayerRect(RECT{0, 0, width, height});
  FreeSurfaces();
  m_dc = CreateCompatibleDC(windowDC);
  SetBkMode(m_dc, TRANSPARENT);
  SetScreenSize(width, height);
  SetViewCentre(width / 2 + 1, height / 2 + 1, 1);
}

void Screen::SetScreenSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  m_viewport.screenWidth = width;
  m_viewport.screenHeight = height;
  m_viewport.halfWidth = width / 2;
  m_viewport.halfHeight = height / 2;
  ClampCentre();
  for (int i = 0; i <= 2; ++i) m_layers[i].SetViewport(m_viewport);
  ScreenViewport fixed = m_viewport;
  fixed.centreX = fixed.halfWidth;
  fixed.centreY = fixed.halfHeight;
  fixed.worldWidth = width;
  fixed.worldHeight = height;
  for (int i = 3; i <= 4; ++i) {
    m_layers[i].SetLayerRect(RECT{0, 0, width, height});
    m_layers[i].SetViewport(fixed);
  }

  if (m_dc && m_oldBitmap) SelectObject(m_dc, m_oldBitmap);
  m_oldBitmap = nullptr;
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = nullptr;
  m_back = ScreenTarget{};
  if (m_dc && width > 0 && height > 0) {
    // A small area drawn anew each frame touches a row apiece: rows that fall on the caches' sets
    // one after the other keep it in the fastest cache.
    m_bitmap = platform::CreatePaddedBitmap(m_dc, width, height);
    platform::Surface* surface = m_bitmap ? &m_bitmap->surface : nullptr;
    if (surface && surface->Width() == width) {
      m_oldBitmap = SelectObject(m_dc, m_bitmap);
      m_back = ScreenTarget{surface->Row(0), width, height, surface->Stride()};
    } else if (m_bitmap) {
      DeleteObject(m_bitmap);
      m_bitmap = nullptr;
    }
  }
  const std::size_t pixels = m_back.Pitch() * m_back.height;
  DropBackgroundCopy();  // made again by the refresh where needed
  m_out16.clear();
  m_out24.clear();
  if (m_deviceBytes == 2) m_out16.assign(pixels, 0);
  if (m_deviceBytes == 3) m_out24.assign(pixels * 3, 0);
  RefreshBackground();
}

void Screen::SetDeviceBitsPerPixel(int bits) {
  if (bits != 16 && bits != 24 && bits != 32) return;
  m_deviceBits = bits;
  m_deviceBytes = bits / 8;
  const std::size_t pixels = m_back.Pitch() * m_back.height;
  m_out16.assign(m_deviceBytes == 2 ? pixels : 0, 0);
  m_out24.assign(m_deviceBytes == 3 ? pixels * 3 : 0, 0);
}

void Screen::ClampCentre() {
  ScreenViewport& v = m_viewport;
  if (v.centreX + v.halfWidth > v.worldWidth) v.centreX = v.worldWidth - v.halfWidth;
  if (v.centreX - v.halfWidth < 0) v.centreX = v.halfWidth;
  if (v.centreY + v.halfHeight > v.worldHeight) v.centreY = v.worldHeight - v.halfHeight;
  if (v.centreY - v.halfHeight < 0) v.centreY = v.halfHeight;
}

void Screen::GiveWorldLayersTheCentre() {
  for (int i = 0; i <= 2; ++i) m_layers[i].SetCentre(m_viewport);
  // A moved view shifts every picture of the scrolling layers, and the re-test dropped their
  // pending areas: the whole screen is redrawn.
  InvalidateAll();
}

int Screen::SetBackgroundMode(UINT mode) {
  // A cached picture background is drawn again from its picture where needed; leaving that mode
  // without a refresh keeps showing the picture as it was, so the cache is made now.
  if (mode != m_backgroundMode && (m_backgroundFlags & BACKGROUND_CACHED) &&
      m_backgroundMode == BACKGROUND_IMAGE && !HasBackgroundCopy() && m_back.pixels)
    MakeBackgroundCopy();
  m_backgroundMode = mode;
  return SCREEN_OK;
}

int Screen::SetBackgroundImage(UINT id, int sx, int sy, int width, int height, UINT flags) {
  int pw = 0, ph = 0;
  if (!m_pictures || !m_pictures->GetPictureSize(id, &pw, &ph)) {
    GameLog("背景图片设置错误，图片不存在:%u", id);
    return 0;
  }
  // The rectangle must start inside the picture: the blit reads from (sx, sy) on.
  if (sx < 0 || sy < 0 || sx > pw || sy > ph) {
    GameLog("背景图片设置错误，区域超出图片:%u", id);
    return 0;
  }
  width = std::min(width, pw - sx);
  height = std::min(height, ph - sy);
  if (width < 0 || height < 0) {
    GameLog("背景图片设置错误，区域超出图片:%u", id);
    return 0;
  }
  m_viewport.centreX = m_viewport.halfWidth;
  m_viewport.centreY = m_viewport.halfHeight;
  m_viewport.worldWidth = m_viewport.screenWidth;
  m_viewport.worldHeight = m_viewport.screenHeight;
  for (int i = 0; i <= 2; ++i) {
    m_layers[i].SetLayerRect(RECT{0, 0, m_viewport.worldWidth, m_viewport.worldHeight});
    m_layers[i].SetCentre(m_viewport);
  }
  m_backgroundPicture = BackgroundPicture{id, sx, sy, width, height};
  m_backgroundFlags = flags;
  m_backgroundMode = BACKGROUND_IMAGE;
  m_backgroundPictureCount = 1;
  m_backgroundPictureWidth = pw - sx;
  m_backgroundPictureHeight = ph - sy;
  // A cached background keeps its copy only when it was drawn from this picture (the refresh
  // decides); another kind of background keeps none.
  if (!(flags & BACKGROUND_CACHED)) DropBackgroundCopy();
  RefreshBackground();
  InvalidateAll();
  return SCREEN_OK;
}

void Screen::RefreshBackground() {
  if (!(m_backgroundFlags & BACKGROUND_CACHED)) return;
  const std::size_t pixels = m_back.Pitch() * m_back.height;
  // A picture background keeps no copy of itself: its areas are drawn again from the picture
  // (a rectangle scaled to the screen finds its columns once a draw), which costs a few
  // microseconds a moved entity where a screen-sized copy would hold megabytes for the table's
  // whole life. A copy made on leaving the picture mode, drawn from the same rectangle of the same
  // picture at the same size, is what drawing it again would give: it stays.
  if (m_backgroundMode == BACKGROUND_IMAGE) {
    BackgroundCopyKey now;
    if (!HasBackgroundCopy() || !m_backgroundCopyKey || !CurrentBackgroundKey(&now) ||
        !(now == *m_backgroundCopyKey))
      DropBackgroundCopy();
    return;
  }
  if (pixels == 0) {
    DropBackgroundCopy();
    return;
  }
  MakeBackgroundCopy();
}

void Screen::FreeWords::operator()(std::uint32_t* words) const { std::free(words); }

void Screen::MakeBackgroundCopy() {
  // Laid out as the screen is, so an area is restored from the same offsets. Taken zeroed from
  // the allocator, which hands a buffer of this size out as fresh pages already cleared: the
  // picture is drawn onto that black, not onto a second fill of it.
  const std::size_t count = m_back.Pitch() * m_back.height;
  m_backgroundCache.reset(static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t))));
  if (!m_backgroundCache) {
    // Out of memory: no copy, each area is drawn from the picture again.
    DropBackgroundCopy();
    return;
  }
  m_backgroundCacheCount = count;
  DrawBackground(ScreenTarget{m_backgroundCache.get(), m_back.width, m_back.height, m_back.stride}, true);
  BackgroundCopyKey key;
  if (m_backgroundMode == BACKGROUND_IMAGE && CurrentBackgroundKey(&key))
    m_backgroundCopyKey = key;
  else
    m_backgroundCopyKey.reset();
}

void Screen::DropBackgroundCopy() {
  m_backgroundCache.reset();
  m_backgroundCacheCount = 0;
  m_backgroundCopyKey.reset();
}

bool Screen::CurrentBackgroundKey(BackgroundCopyKey* out) const {
  if (m_backgroundMode != BACKGROUND_IMAGE || !m_backgroundPictureCount || !m_pictures) return false;
  out->picture = m_backgroundPicture;
  out->width = m_back.width;
  out->height = m_back.height;
  out->stride = m_back.stride;
  return m_pictures->GetPictureStamp(m_backgroundPicture.id, &out->stamp);
}

void Screen::SetWorldSize(int width, int height) {
  m_viewport.worldWidth = width;
  m_viewport.worldHeight = height;
  const int oldX = m_viewport.centreX, oldY = m_viewport.centreY;
  ClampCentre();
  for (int i = 0; i <= 2; ++i) m_layers[i].SetLayerRect(RECT{0, 0, width, height});
  if (m_viewport.centreX != oldX || m_viewport.centreY != oldY) GiveWorldLayersTheCentre();
}

void Screen::SetViewCentre(int x, int y, int redrawBackground) {
  m_viewport.centreX = x;
  m_viewport.centreY = y;
  ClampCentre();
  if (redrawBackground) RefreshBackground();
  GiveWorldLayersTheCentre();
}

void Screen::ScrollBy(int dx, int dy) {
  m_viewport.centreX += dx;
  m_viewport.centreY += dy;
  ClampCentre();
  RefreshBackground();
  GiveWorldLayersTheCentre();
}

void Screen::GetViewport(ScreenViewport* out) const {
  if (out) *out = m_viewport;
}

void Screen::ViewToWorld(POINT* out, int layer, int x, int y) const {
  if (!out) return;
  if (!ValidLayer(layer)) {
    *out = POINT{x, y};
    return;
  }
  m_layers[layer].ViewToWorld(out, x, y);
}

void Screen::WorldToView(POINT* out, int layer, int x, int y) const {
  if (!out) return;
  if (!ValidLayer(layer)) {
    *out = POINT{x, y};
    return;
  }
  m_layers[layer].WorldToView(out, x, y);
}

// --- Items --------------------------------------------------------------------------------------

ScreenLayer* Screen::GetLayer(int layer) { return ValidLayer(layer) ? &m_layers[layer] : nullptr; }
const ScreenLayer* Screen::GetLayer(int layer) const {
  return ValidLayer(layer) ? &m_layers[layer] : nullptr;
}

UINT Screen::AddItem(int layer, UINT id, EntityPlacement* placement, double blend, UINT visible,
                     EntityKindData* kindData) {
  return ValidLayer(layer) ? m_layers[layer].AddItem(id, placement, blend, visible, kindData) : 0;
}

void Screen::UpdateItem(int layer, UINT handle, UINT visible, double blend) {
  if (ValidLayer(layer)) m_layers[layer].UpdateItem(handle, visible, blend);
}

void Screen::UpdateItemPlacement(int layer, UINT handle, UINT visible, double blend,
                                 EntityPlacement* placement) {
  if (ValidLayer(layer)) m_layers[layer].UpdateItemPlacement(handle, visible, blend, placement);
}

void Screen::RemoveItem(int layer, UINT handle) {
  if (ValidLayer(layer)) m_layers[layer].RemoveItem(handle);
}

void Screen::SetItemKindData(int layer, UINT handle, EntityKindData* kindData) {
  if (ValidLayer(layer)) m_layers[layer].SetItemKindData(handle, kindData);
}

int Screen::SetItemHitTestable(int layer, UINT handle, int flag) {
  return ValidLayer(layer) ? m_layers[layer].SetItemHitTestable(handle, flag) : 0;
}

UINT Screen::FindItem(int layer, UINT handle) const {
  return ValidLayer(layer) ? m_layers[layer].FindItem(handle) : 0;
}

void Screen::ForceRedrawItem(int layer, UINT handle) {
  if (ValidLayer(layer)) m_layers[layer].ForceRedraw(handle);
}

void Screen::ItemShapeChanged(int layer, UINT handle) {
  if (ValidLayer(layer)) m_layers[layer].ShapeChanged(handle);
}

int Screen::WorldRectToView(int layer, RECT* rect) const {
  return ValidLayer(layer) ? m_layers[layer].WorldRectToView(rect) : 0;
}

void Screen::PushModalItem(UINT handle) { m_layers[kTopLayer].PushModalItem(handle); }
void Screen::PopModalItem(UINT handle) { m_layers[kTopLayer].PopModalItem(handle); }
UINT Screen::GetModalItem() const { return m_layers[kTopLayer].GetModalItem(); }

void Screen::SetKindPainter(UINT kind, ScreenKindPainter* painter) {
  if (painter)
    m_painters[kind] = painter;
  else
    m_painters.erase(kind);
}

bool Screen::IsSolid(const ScreenItem& item, int lx, int ly) const {
  if (lx < 0 || ly < 0 || !item.kindData) return false;
  auto found = m_painters.find(item.kindData->kind);
  return found != m_painters.end() && found->second->IsSolid(item, lx, ly);
}

UINT Screen::HitTest(int x, int y) const {
  const ScreenPixelTest test = [this](const ScreenItem& item, int lx, int ly) {
    return IsSolid(item, lx, ly);
  };
  for (int layer = kTopLayer; layer >= 1; --layer)
    if (UINT id = m_layers[layer].HitTest(x, y, test)) return id;
  return 0;
}

// --- Invalidation and composition ---------------------------------------------------------------

void Screen::Invalidate(int left, int top, int right, int bottom) {
  EntityPlacement p;
  p.w = right - left;
  p.h = bottom - top;
  // Centred so that the area's rectangle is exactly (left, top, right, bottom) for odd sizes too.
  p.x = p.viewX = left + HalfSide(p.w);
  p.y = p.viewY = top + HalfSide(p.h);
  p.radius = EntityRadius(p.w, p.h);
  m_layers[0].MarkDirty(p);
  m_redrawPending = 1;
}

void Screen::InvalidateAll() { Invalidate(0, 0, m_back.width, m_back.height); }

bool Screen::HasPendingRedraw() const {
  if (m_fullRedraw) return true;
  for (const ScreenLayer& layer : m_layers)
    if (layer.HasDirty()) return true;
  return false;
}

int Screen::TakeRedrawPending() {
  const int pending = m_redrawPending;
  m_redrawPending = 0;
  return pending;
}

bool Screen::HasComposedArea() const { return !IsRectEmpty(&m_composedArea); }

bool Screen::TakeComposedArea(RECT* out) {
  const RECT area = m_composedArea;
  m_composedArea = RECT{};
  if (out) *out = area;
  return !IsRectEmpty(&area);
}

bool Screen::CheckDirtyRects() const {
  if (m_dirtyRects.size() > kMaxDirtyRects) return false;
  for (const RECT& r : m_dirtyRects) {
    if (IsRectEmpty(&r)) return false;
    if (r.left < 0 || r.top < 0 || r.right > m_back.width || r.bottom > m_back.height) return false;
  }
  return true;
}

namespace {

// The background picture (the rectangle sx, sy, w, h of picture id) over the whole target, only
// inside area when one is given.
void DrawPictureBackground(ScreenPictureSource* pictures, UINT id, int sx, int sy, int w, int h,
                           const ScreenTarget& target, const RECT* area) {
  int pw = 0, ph = 0;
  if (!pictures || !pictures->GetPictureSize(id, &pw, &ph)) return;
  EntityPlacement placement;
  placement.w = target.width;
  placement.h = target.height;
  placement.x = placement.viewX = target.width / 2;
  placement.y = placement.viewY = target.height / 2;
  placement.radius = EntityRadius(placement.w, placement.h);
  if (area) {
    placement.drawFlags = DRAW_CLIP;
    placement.clip = *area;
  }
  pictures->DrawPicture(target, id, sx, sy, w, h, placement);
}

}  // namespace

void Screen::DrawBackground(const ScreenTarget& target, bool zeroed) {
  if (!target.pixels) return;
  const std::size_t count = target.Pitch() * target.height;  // padding between rows included
  if (m_backgroundMode == BACKGROUND_IMAGE) {
    if (!zeroed) FillPixels(target.pixels, count, 0u);
    const BackgroundPicture& b = m_backgroundPicture;
    if (m_backgroundPictureCount)
      DrawPictureBackground(m_pictures, b.id, b.sx, b.sy, b.width, b.height, target, nullptr);
    return;
  }
  FillPixels(target.pixels, count, platform::ColorToPixel(m_fillColor));
}

void Screen::RestoreBackground(const RECT& rect) {
  const std::size_t width = static_cast<std::size_t>(rect.right - rect.left);
  if ((m_backgroundFlags & BACKGROUND_CACHED) && m_backgroundMode == BACKGROUND_IMAGE &&
      !HasBackgroundCopy()) {
    // A picture background keeps no copy of itself: the area is drawn again from it.
    FillArea(m_back, rect, 0u);
    const BackgroundPicture& b = m_backgroundPicture;
    if (m_backgroundPictureCount)
      DrawPictureBackground(m_pictures, b.id, b.sx, b.sy, b.width, b.height, m_back, &rect);
    return;
  }
  if (m_backgroundFlags & BACKGROUND_CACHED) {
    for (int y = rect.top; y < rect.bottom; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * m_back.Pitch() + rect.left;
      std::memcpy(m_back.pixels + at, m_backgroundCache.get() + at, width * 4);
    }
    return;
  }
  FillArea(m_back, rect, platform::ColorToPixel(m_fillColor));
}

void Screen::DrawItem(const ScreenItem& item, const RECT* clipTo) {
  EntityPlacement placement = *item.placement;
  // Sizes may reach 0 or below through resizing: such an entity covers no pixel.
  if (placement.w <= 0 || placement.h <= 0 || !(item.blend > 0.0) || !item.kindData) return;
  auto found = m_painters.find(item.kindData->kind);
  if (found == m_painters.end()) return;
  if (clipTo) {
    // The painters clip to the placement's rectangle, kept in the layer's coordinates: the area
    // is cut by the entity's own clip and turned into those.
    const BlitTarget target{m_back.pixels, m_back.width, m_back.height, m_back.stride};
    RECT area = *clipTo;
    if (placement.drawFlags & DRAW_CLIP) {
      const RECT own = ImageBlitter::ClipRect(target, placement);
      if (!Overlap(area, own, &area)) return;
    }
    const LONG dx = placement.x - placement.viewX, dy = placement.y - placement.viewY;
    placement.clip = RECT{area.left - dx, area.top - dy, area.right - dx, area.bottom - dy};
    placement.drawFlags |= DRAW_CLIP;
  }
  found->second->Draw(m_back, item, placement, m_frameTime);
}

void Screen::ConvertForDevice() {
  const std::size_t count = m_back.Pitch() * m_back.height;  // padding between rows included
  // The platform's DCs are 32 bits a pixel: a narrower device's pixels are widened back, so the
  // window shows exactly what such a device would.
  if (m_deviceBytes == 2 && m_out16.size() == count) {
    ConvertPixelsTo565(m_back.pixels, m_out16.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t v = m_out16[i];
      m_back.pixels[i] = 0xFF000000u | ((v & 0xF800u) << 8) | ((v & 0x07E0u) << 5) | ((v & 0x001Fu) << 3);
    }
  } else if (m_deviceBytes == 3 && m_out24.size() == count * 3) {
    ConvertPixelsTo24(m_back.pixels, m_out24.data(), count);
    for (std::size_t i = 0; i < count; ++i)
      m_back.pixels[i] = 0xFF000000u | (static_cast<std::uint32_t>(m_out24[3 * i + 2]) << 16) |
                         (static_cast<std::uint32_t>(m_out24[3 * i + 1]) << 8) | m_out24[3 * i];
  }
}

int Screen::Render(DWORD frameTime, HDC target) {
  m_frameTime = frameTime;
  ++m_renderCount;
  // In full-redraw mode every frame is composed; the pending areas are dropped each time so they
  // never pile up.
  if (!HasPendingRedraw()) return -1;

  m_dirtyRects.clear();
  if (m_fullRedraw) {
    for (ScreenLayer& layer : m_layers) layer.DiscardDirty();
  } else {
    for (ScreenLayer& layer : m_layers) layer.CollectDirtyRects(m_dirtyRects);
  }

  platform::Surface* surface = target ? platform::GetDCSurface(target) : nullptr;
  bool whole = m_fullRedraw != 0;
  if (surface && (surface->Width() != m_back.width || surface->Height() != m_back.height)) {
    SetScreenSize(surface->Width(), surface->Height());
    whole = true;  // nothing of the old size carries over
  }
  if (!m_back.pixels) {
    m_dirtyRects.clear();
    return -1;
  }

  const RECT screen{0, 0, m_back.width, m_back.height};
  // Cut to the screen in place (no list is made each frame), dropping what lies off it.
  std::size_t kept = 0;
  for (const RECT& r : m_dirtyRects) {
    RECT c;
    if (Overlap(r, screen, &c)) m_dirtyRects[kept++] = c;
  }
  m_dirtyRects.resize(kept);
  if (m_dirtyRects.size() > kMaxDirtyRects) whole = true;  // too many pieces: redraw everything
  for (const RECT& r : m_dirtyRects)
    if (r == screen) whole = true;
  if (whole) m_dirtyRects.assign(1, screen);
  if (!whole && m_dirtyRects.empty()) return -1;  // every area lay off the screen

  // Outside the dirty rectangles the window keeps its pixels, so the background is restored only
  // inside them (an uncached picture background is drawn whole).
  const bool restoreEach =
      !whole && !(m_backgroundMode == BACKGROUND_IMAGE && !(m_backgroundFlags & BACKGROUND_CACHED));
  if (!restoreEach) {
    if ((m_backgroundFlags & BACKGROUND_CACHED) && HasBackgroundCopy())
      std::memcpy(m_back.pixels, m_backgroundCache.get(), m_backgroundCacheCount * 4);
    else
      DrawBackground(m_back);
  }

  if (whole) {
    for (int i = 1; i < kLayers; ++i) {
      ScreenLayer& layer = m_layers[i];
      layer.BuildDrawListAll();
      for (const ScreenItem& item : layer.GetDrawList()) DrawItem(item);
      layer.ClearDrawList();
    }
  } else {
    // Each area is composed by itself, every item cut to it: an item drawn whole would cover,
    // outside the areas, the items above it that are not drawn again (a hand's overlapping
    // tiles), and blend a translucent one twice over its old pixels.
    for (int i = 1; i < kLayers; ++i) m_layers[i].BuildDrawList(m_dirtyRects);
    for (const RECT& r : m_dirtyRects) {
      if (restoreEach) RestoreBackground(r);
      for (int i = 1; i < kLayers; ++i)
        for (const ScreenItem& item : m_layers[i].GetDrawList())
          if (m_layers[i].ItemMeets(item, r)) DrawItem(item, &r);
    }
    // A forced item (a burst whose particles left its area) that meets no area is drawn whole, as
    // nothing else redraws it.
    for (int i = 1; i < kLayers; ++i) {
      for (const ScreenItem& item : m_layers[i].GetDrawList()) {
        if (!item.forced) continue;
        bool met = false;
        for (const RECT& r : m_dirtyRects) met = met || m_layers[i].ItemMeets(item, r);
        if (!met) DrawItem(item);
      }
      m_layers[i].ClearDrawList();
    }
  }

  ConvertForDevice();
  if (surface && target != m_dc) {
    if (whole) {
      BitBlt(target, 0, 0, m_back.width, m_back.height, m_dc, 0, 0, SRCCOPY);
    } else {
      for (const RECT& r : m_dirtyRects)
        BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, m_dc, r.left, r.top, SRCCOPY);
    }
  }
  for (const RECT& r : m_dirtyRects) m_composedArea = UnionWithArea(m_composedArea, r);
  m_redrawPending = 1;
  return 0;
}
