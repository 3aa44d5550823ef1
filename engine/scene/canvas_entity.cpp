/*
 * Gives an entity a pixel buffer and the operations that fill, draw on and resize it. Setup hangs
 * a CanvasData on the entity's kind data, and the other operations reach it through Data, which
 * returns null for any other kind. Colours come in as COLORREF and are stored as 0xAARRGGBB, with
 * alpha 0 for the colour key. Text and pictures are drawn straight into the buffer, after which
 * ApplyColorKeyAlpha clears the key's alpha and redraws the entity. The plain pixel operations do
 * not redraw, so their caller has to.
 */
#include "engine/scene/canvas_entity.h"

#include <algorithm>
#include <memory>

#include "engine/resources/image_blitter.h"
#include "engine/scene/picture_entity.h"

namespace {

// (0x00BBGGRR) -> 0xRRGGBB
std::uint32_t Rgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Sides a canvas can have: at least one pixel, and drawable as a picture.
bool ValidSides(int width, int height) {
  // The product is taken in 64 bits, since two sides of 65535 would overflow an int. At most 2^28
  // pixels of 4 bytes make 2^30 bytes, which fits the UINT byteSize.
  return width >= 1 && height >= 1 && width <= CANVAS_MAX_SIDE && height <= CANVAS_MAX_SIDE &&
         static_cast<long long>(width) * height <= (1LL << 28);
}

}  // namespace

void CanvasEntity::Release(void* own, UINT /*size*/) { delete static_cast<CanvasData*>(own); }

CanvasData* CanvasEntity::Data(const Entity& entity) {
  EntityKindData* data = entity.GetKindData();
  if (!data || data->kind != ENTITY_CANVAS || !data->own) return nullptr;
  return static_cast<CanvasData*>(data->own);
}

// Red and blue change places: 0x0000FF (red) becomes 0xFFFF0000, while the default key 0xFF00FF
// becomes 0x00FF00FF.
std::uint32_t CanvasEntity::ColorToPixel(const CanvasData& canvas, COLORREF color) {
  return (color == canvas.colorKey ? 0u : 0xFF000000u) | Rgb(color);
}

bool CanvasEntity::Setup(Entity& entity, int width, int height, COLORREF fill) {
  // A size below 1 has no pixels to hold; width x height x 4 must stay a 32-bit byte count.
  if (!ValidSides(width, height)) return false;
  // The old block goes first, while the release function that belongs to it is still set; line
  // order matters because the canvas's own function replaces it below.
  entity.SetKindData(nullptr);
  auto canvas = std::make_unique<CanvasData>();
  canvas->width = width;
  canvas->height = height;
  canvas->pixels.assign(static_cast<std::size_t>(width) * height, 0);
  canvas->byteSize = static_cast<UINT>(canvas->pixels.size() * 4);
  canvas->fillColor = fill;
  SetFormatFace(&canvas->style, "宋体");
  canvas->style.color = 0;
  canvas->style.size = height / 2;
  canvas->style.advance = height / 2;
  canvas->style.weight = 400;
  canvas->style.wrap = 1;
  auto* data = new EntityKindData;
  data->kind = ENTITY_CANVAS;
  data->sizeWord = CANVAS_SIZE_WORD;
  data->width = width;
  data->height = height;
  // Ownership passes to the kind data here, and CanvasEntity::Release deletes the canvas when that
  // block is freed.
  data->own = canvas.release();
  entity.SetReleaseFunction(&CanvasEntity::Release);
  entity.SetSize(width, height);
  entity.SetKindData(data);
  // Has to follow SetKindData, as Clear finds the canvas through the entity.
  Clear(entity);
  return true;
}

void CanvasEntity::Clear(Entity& entity) {
  CanvasData* c = Data(entity);
  if (!c) return;
  // A key fill writes 0, not the key's transparent pixel 0x00FF00FF that ColorToPixel would give.
  std::fill(c->pixels.begin(), c->pixels.end(),
            c->fillColor == c->colorKey ? 0u : ColorToPixel(*c, c->fillColor));
}

void CanvasEntity::SetFillColor(Entity& entity, COLORREF color) {
  CanvasData* c = Data(entity);
  if (!c) return;
  c->fillColor = color;
  Clear(entity);
}

void CanvasEntity::ReplaceColor(Entity& entity, COLORREF from, COLORREF to) {
  CanvasData* c = Data(entity);
  if (!c) return;
  const std::uint32_t a = ColorToPixel(*c, from), b = ColorToPixel(*c, to);
  // Whole pixels are compared, alpha included, so a partly transparent pixel of the same red,
  // green and blue is left as it is.
  std::replace(c->pixels.begin(), c->pixels.end(), a, b);
}

void CanvasEntity::SetPixel(Entity& entity, int x, int y, COLORREF color) {
  CanvasData* c = Data(entity);
  if (!c || x < 0 || y < 0 || x >= c->width || y >= c->height) return;
  c->pixels[static_cast<std::size_t>(y) * c->width + x] = ColorToPixel(*c, color);
}

void CanvasEntity::DrawBorder(Entity& entity, COLORREF color) {
  CanvasData* c = Data(entity);
  if (!c) return;
  const std::uint32_t p = ColorToPixel(*c, color);
  std::fill_n(c->pixels.begin(), c->width, p);
  std::fill_n(c->pixels.begin() + static_cast<std::size_t>(c->height - 1) * c->width, c->width, p);
  for (int y = 0; y < c->height; ++y) {
    c->pixels[static_cast<std::size_t>(y) * c->width] = p;
    c->pixels[static_cast<std::size_t>(y) * c->width + c->width - 1] = p;
  }
}

void CanvasEntity::Resize(Entity& entity, int width, int height) {
  CanvasData* c = Data(entity);
  if (!c || !ValidSides(width, height) || (width == c->width && height == c->height)) return;
  // The scaled copy is made from the old sides, so they may only be overwritten after it.
  c->pixels = ImageBlitter::ScaleCopy32(c->pixels.data(), c->width, 0, 0, c->width, c->height, width, height);
  c->width = width;
  c->height = height;
  c->byteSize = static_cast<UINT>(c->pixels.size() * 4);
  EntityKindData* data = entity.GetKindData();
  // The sides in the kind data repeat the canvas's and must change with them.
  data->width = width;
  data->height = height;
}

std::uint32_t* CanvasEntity::GetPixels(Entity& entity) {
  CanvasData* c = Data(entity);
  return c ? c->pixels.data() : nullptr;
}

void CanvasEntity::SetRenderer(Entity& entity, RichText* renderer, int copy) {
  CanvasData* c = Data(entity);
  if (!c) return;
  // Only the pointer is kept and the canvas never deletes it: the renderer must live until it is
  // detached with null or the canvas is no longer used for text.
  c->renderer = renderer;
  if (renderer && copy) renderer->GetFormat(&c->style);
}

void CanvasEntity::SetStyleColor(Entity& entity, COLORREF color) {
  if (CanvasData* c = Data(entity)) c->style.color = color;
}

void CanvasEntity::SetDrawColorKey(Entity& entity, COLORREF color) {
  if (CanvasData* c = Data(entity)) c->matte = color;
}

namespace {

// Runs fn with a renderer set to the canvas's style: the attached one (its own format saved and
// put back after), or one made for this call.
template <typename Fn>
void WithStyledRenderer(CanvasData& c, Fn fn) {
  if (c.renderer) {
    // The attached renderer may serve others too, so its format is put back once fn has run.
    TextFormat saved;
    c.renderer->GetFormat(&saved);
    c.renderer->SetFormat(c.style);
    fn(*c.renderer);
    c.renderer->SetFormat(saved);
    return;
  }
  RichText temporary;
  temporary.CreateSurface();
  temporary.SetFormat(c.style);
  fn(temporary);
}

}  // namespace

void CanvasEntity::DrawText(Entity& entity, int x, int y, const char* text) {
  CanvasData* c = Data(entity);
  if (!c) return;
  WithStyledRenderer(*c, [&](RichText& r) { r.DrawText(c->pixels.data(), c->width, c->height, x, y, text); });
  ApplyColorKeyAlpha(entity);
}

void CanvasEntity::FitToText(Entity& entity, const char* text) {
  CanvasData* c = Data(entity);
  if (!c) return;
  int width = 0, height = 0;
  WithStyledRenderer(*c, [&](RichText& r) { r.MeasureText(0, 0, text, &width, &height); });
  // Text that measures 0 in either direction fails the size check in Resize, and the canvas then
  // keeps its sides and pixels.
  Resize(entity, width, height);
  ApplyColorKeyAlpha(entity);
}

bool CanvasEntity::DrawImage(Entity& entity, int x, int y, const ImageFrameRef& frame, int width, int height,
                             double angle, double blend, UINT matte) {
  CanvasData* c = Data(entity);
  if (!c || frame.id == 0) return false;
  const ImageRecord* picture = FindPicture(frame.id);
  if (!picture) return false;
  if (width == 0) width = c->width;
  if (height == 0) height = c->height;
  EntityPlacement placement;
  placement.w = width;
  placement.h = height;
  placement.angle = angle;
  // A placement holds the centre, so half of each side is added to the top-left corner.
  placement.x = placement.viewX = x + HalfSide(width);
  placement.y = placement.viewY = y + HalfSide(height);
  placement.radius = EntityRadius(width, height);
  // The extent: the rectangle, or with an angle the circle's square about the centre.
  const long long hx = angle != 0.0 ? placement.radius : HalfSide(width);
  const long long hy = angle != 0.0 ? placement.radius : HalfSide(height);
  // The half extents are 64-bit, which keeps these sums from overflowing. On a canvas 100 wide
  // with a half extent of 10, a centre at x 110 is rejected (110 - 10 >= 100) and one at 109 is
  // drawn.
  if (placement.x + hx < 0 || placement.x - hx >= c->width || placement.y - hy >= c->height ||
      placement.y + hy < 0)
    return false;
  ImageBlitter::Draw(BlitTarget{c->pixels.data(), c->width, c->height}, placement, *picture, frame.x, frame.y,
                     frame.width, frame.height, blend, matte);
  ApplyColorKeyAlpha(entity);
  return true;
}

// Drawing leaves key-coloured pixels with whatever alpha it wrote; masking off the top byte turns
// 0xFFFF00FF into 0x00FF00FF. The redraw happens even if no pixel matched.
void CanvasEntity::ApplyColorKeyAlpha(Entity& entity) {
  CanvasData* c = Data(entity);
  if (!c) return;
  const std::uint32_t key = Rgb(c->colorKey);
  for (std::uint32_t& p : c->pixels)
    if ((p & 0xFFFFFF) == key) p &= 0xFFFFFF;
  entity.Redraw();
}
