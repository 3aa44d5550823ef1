// The engine's picture of the scene: a 32-bit back buffer of the logical screen size, a
// background, five layers holding the entities' items, the view over a world that may be larger
// than the screen, and the dirty rectangles that let a frame redraw only what changed.
//
// Layers 0-2 scroll with the view centre; 3 and 4 are fixed to the screen. Layer 0 is never drawn
// or hit-tested: it carries plain invalidations. Layer 4 holds the modal stack.
//
// What an entity kind draws comes through a narrow hook: a ScreenKindPainter registered for the
// kind word. Pictures for the background come through a ScreenPictureSource. The screen owns
// neither.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/scene/entity.h"
#include "engine/scene/screen_layer.h"
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

// Success code of the screen's set-up services.
inline constexpr int SCREEN_OK = 999999;

inline constexpr UINT BACKGROUND_IMAGE = 2;
inline constexpr UINT BACKGROUND_FILL = 4;
// Background flag: draw the background once into a cache and copy the cache each frame.
inline constexpr UINT BACKGROUND_CACHED = 1;

// 32-bit pixels (0xAARRGGBB), rows top-down, no padding.
struct ScreenTarget {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // pixels from one row's start to the next; 0: the width
  std::size_t Pitch() const { return static_cast<std::size_t>(stride > 0 ? stride : width); }
};

// Draws the items of one entity kind, and answers pixel hit tests for it.
class ScreenKindPainter {
 public:
  virtual ~ScreenKindPainter() = default;
  // Draws item into target with the entity's live placement (view x and view y are its centre on
  // the screen) and the item's blend. Called only for a positive size.
  virtual void Draw(const ScreenTarget& target, const ScreenItem& item, const EntityPlacement& placement,
                    DWORD frameTime) = 0;
  // Whether (lx, ly), local to the entity's rectangle, is a solid pixel. A point outside the
  // kind's pixels is not solid.
  virtual bool IsSolid(const ScreenItem& item, int lx, int ly) const { return false; }
};

// What a picture's pixels are made from: a picture whose stamp is the same shows the same pixels
// (a picture loaded again gets new buffers).
struct ScreenPictureStamp {
  const void* pixels = nullptr;
  const void* palette = nullptr;
  UINT colorKey = 0;
  UINT flags = 0;
  int width = 0, height = 0;
  bool operator==(const ScreenPictureStamp&) const = default;
};

// The pictures the background is drawn from.
class ScreenPictureSource {
 public:
  virtual ~ScreenPictureSource() = default;
  // The size of picture id; false when no picture has that id.
  virtual bool GetPictureSize(UINT id, int* width, int* height) = 0;
  // The stamp of picture id; false when the source cannot tell (a copy of the background is then
  // drawn again at every refresh).
  virtual bool GetPictureStamp(UINT id, ScreenPictureStamp* out) { return false; }
  // Draws the rectangle (sx, sy, w, h) of picture id into target at placement, opaque, no matte.
  virtual void DrawPicture(const ScreenTarget& target, UINT id, int sx, int sy, int w, int h,
                           const EntityPlacement& placement) = 0;
};

// Device formats: 16-bit RGB 5-6-5 (alpha dropped) and 24-bit packed B, G, R.
void ConvertPixelsTo565(const std::uint32_t* src, std::uint16_t* dst, std::size_t count);
void ConvertPixelsTo24(const std::uint32_t* src, std::uint8_t* dst, std::size_t count);

class Screen {
 public:
  static constexpr int kLayers = 5;
  static constexpr int kTopLayer = 4;
  // Above this many rectangles a frame stops merging and redraws the whole screen.
  static constexpr std::size_t kMaxDirtyRects = 256;

  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // --- Set-up and view -------------------------------------------------------------------------
  // Builds the memory DC and back buffer for width x height (a null DC is allowed), the world of
  // the screen's size, and centres the view.
  void Create(HDC windowDC, int width, int height);
  int SetBackgroundMode(UINT mode);
  // SCREEN_OK, or 0 (with a day-log line) when no picture has the id or the source rectangle lies
  // outside the picture.
  int SetBackgroundImage(UINT id, int sx, int sy, int width, int height, UINT flags);
  void RefreshBackground();
  void SetFullRedraw(int flag) { m_fullRedraw = flag ? 1 : 0; }
  int GetFullRedraw() const { return m_fullRedraw; }
  void SetWorldSize(int width, int height);
  void SetViewCentre(int x, int y, int redrawBackground);
  void ScrollBy(int dx, int dy);
  void GetViewport(ScreenViewport* out) const;
  int GetWidth() const { return m_viewport.screenWidth; }
  int GetHeight() const { return m_viewport.screenHeight; }
  // A layer index outside 0-4 leaves the point as it is.
  void ViewToWorld(POINT* out, int layer, int x, int y) const;
  void WorldToView(POINT* out, int layer, int x, int y) const;

  // --- Items (forwards to the layer; an index outside 0-4 does nothing and answers 0) -----------
  UINT AddItem(int layer, UINT id, EntityPlacement* placement, double blend, UINT visible,
               EntityKindData* kindData);
  void UpdateItem(int layer, UINT handle, UINT visible, double blend);
  void UpdateItemPlacement(int layer, UINT handle, UINT visible, double blend, EntityPlacement* placement);
  void RemoveItem(int layer, UINT handle);
  void SetItemKindData(int layer, UINT handle, EntityKindData* kindData);
  int SetItemHitTestable(int layer, UINT handle, int flag);
  UINT FindItem(int layer, UINT handle) const;
  void ForceRedrawItem(int layer, UINT handle);
  // The entity changed its size or angle ahead of its update (the layer tests areas against it).
  void ItemShapeChanged(int layer, UINT handle);
  int WorldRectToView(int layer, RECT* rect) const;
  ScreenLayer* GetLayer(int layer);
  const ScreenLayer* GetLayer(int layer) const;

  // --- Modal stack of layer 4 ------------------------------------------------------------------
  void PushModalItem(UINT handle);
  void PopModalItem(UINT handle);
  UINT GetModalItem() const;

  // The entity id under screen point (x, y): layers 4, 3, 2, 1 in turn; 0 for none.
  UINT HitTest(int x, int y) const;

  // --- Invalidation and composition ------------------------------------------------------------
  void Invalidate(int left, int top, int right, int bottom);
  void InvalidateAll();
  // Composes a frame at frameTime into target: 0 when composed, -1 when nothing was to redraw.
  int Render(DWORD frameTime, HDC target);
  // The rectangles of the last composition (kept until the next one collects new ones).
  const std::vector<RECT>& GetDirtyRects() const { return m_dirtyRects; }
  // Self-check of the rectangle list: every rectangle non-empty and inside the screen.
  bool CheckDirtyRects() const;
  // Whether the next Render has something to compose: a dirty area, or the full-redraw mode.
  bool HasPendingRedraw() const;
  // Whether a composition since the last TakeComposedArea left an area to take.
  bool HasComposedArea() const;
  // Returns the redraw-pending flag and clears it.
  int TakeRedrawPending();
  // The bounds of everything composed since the last call, then forgets them; false (and *out
  // empty) when nothing was composed.
  bool TakeComposedArea(RECT* out);
  int GetRenderCount() const { return m_renderCount; }
  DWORD GetFrameTime() const { return m_frameTime; }
  // The back buffer the layers draw into (empty before Create), and the DC that holds it
  // (null before Create); Render into that DC composes in place.
  ScreenTarget GetBackBuffer() const { return m_back; }
  HDC GetBackDC() const { return m_dc; }
  // New buffers at width x height (contents lost) and the viewport that goes with them. Render
  // does it by itself when its target's size differs.
  void SetScreenSize(int width, int height);

  // --- Hooks -----------------------------------------------------------------------------------
  void SetKindPainter(UINT kind, ScreenKindPainter* painter);
  void SetPictureSource(ScreenPictureSource* source) { m_pictures = source; }
  // The window's pixel depth (16, 24 or 32); the frame reaches the window in that format.
  void SetDeviceBitsPerPixel(int bits);
  int GetDeviceBitsPerPixel() const { return m_deviceBits; }

 private:
  struct BackgroundPicture {
    UINT id = 0;
    int sx = 0, sy = 0, width = 0, height = 0;
    bool operator==(const BackgroundPicture&) const = default;
  };
  // What a copy of a picture background was drawn from: the rectangle, the screen's layout and
  // the picture's stamp.
  struct BackgroundCopyKey {
    BackgroundPicture picture;
    int width = 0, height = 0, stride = 0;
    ScreenPictureStamp stamp;
    bool operator==(const BackgroundCopyKey&) const = default;
  };

  void ClampCentre();
  void GiveWorldLayersTheCentre();
  // zeroed: the target already holds black (0) in every word, so the picture is drawn onto it
  // without filling it first.
  void DrawBackground(const ScreenTarget& target, bool zeroed = false);
  // The background drawn whole into the cache, laid out as the back buffer.
  void MakeBackgroundCopy();
  void DropBackgroundCopy();
  bool HasBackgroundCopy() const { return m_backgroundCache != nullptr; }
  // The key of the picture background as it stands; false when there is none or its source
  // cannot tell its stamp.
  bool CurrentBackgroundKey(BackgroundCopyKey* out) const;
  void RestoreBackground(const RECT& rect);
  // Draws the item; with clipTo (screen coordinates), only its pixels inside that rectangle.
  void DrawItem(const ScreenItem& item, const RECT* clipTo = nullptr);
  bool IsSolid(const ScreenItem& item, int lx, int ly) const;
  void ConvertForDevice();
  void FreeSurfaces();
  bool ValidLayer(int layer) const { return layer >= 0 && layer < kLayers; }

  int m_deviceBits = 32;
  int m_deviceBytes = 4;
  int m_redrawPending = 0;
  RECT m_composedArea{};  // bounds of the compositions not yet taken
  int m_fullRedraw = 0;
  ScreenPictureSource* m_pictures = nullptr;
  HBITMAP m_bitmap = nullptr;
  HDC m_dc = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  ScreenTarget m_back;
  UINT m_backgroundMode = BACKGROUND_FILL;
  // The background as drawn, laid out as the back buffer (m_backgroundCacheCount words); null when
  // none is kept.
  struct FreeWords {
    void operator()(std::uint32_t* words) const;
  };
  std::unique_ptr<std::uint32_t, FreeWords> m_backgroundCache;
  std::size_t m_backgroundCacheCount = 0;
  // What the copy was drawn from, when it holds a picture with a known stamp.
  std::optional<BackgroundCopyKey> m_backgroundCopyKey;
  std::vector<std::uint16_t> m_out16;
  std::vector<std::uint8_t> m_out24;
  BackgroundPicture m_backgroundPicture;
  UINT m_backgroundPictureCount = 0;
  int m_backgroundPictureWidth = 0, m_backgroundPictureHeight = 0;
  UINT m_backgroundFlags = 0;
  COLORREF m_fillColor = 0;
  ScreenViewport m_viewport;
  ScreenLayer m_layers[kLayers];
  std::vector<RECT> m_dirtyRects;
  DWORD m_frameTime = 0;
  int m_renderCount = 0;
  std::map<UINT, ScreenKindPainter*> m_painters;
};
