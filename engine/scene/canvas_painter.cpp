#include "engine/scene/canvas_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/resources/image_blitter.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/particle_entity.h"

namespace {

// Where the blitter samples destination pixel i of n drawn from len source pixels (nearest, 22.10
// fixed point), so the hit test reads the pixel that was drawn there.
long long SourceAt(long long i, long long len, long long n) {
  if (len == n) return i;
  const long long step = len * 1024 / n;
  return std::min(i * step / 1024, len - 1);
}

void DrawCanvas(const ScreenTarget& target, const ScreenItem& item, const EntityPlacement& placement) {
  const auto* canvas = static_cast<const CanvasData*>(item.kindData->own);
  if (canvas->width < 1 || canvas->height < 1 || canvas->width > CANVAS_MAX_SIDE ||
      canvas->height > CANVAS_MAX_SIDE)
    return;
  // The canvas as a picture: its pixels with per-pixel alpha, one frame.
  ImageRecord descriptor;
  descriptor.width = static_cast<WORD>(canvas->width);
  descriptor.height = static_cast<WORD>(canvas->height);
  descriptor.pixels = reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(canvas->pixels.data()));
  descriptor.pixelBytes = canvas->byteSize;
  descriptor.frameCount = 1;
  descriptor.flags = IMGF_ALPHA;
  descriptor.colorKey = canvas->colorKey;
  EntityPlacement p = placement;
  ImageBlitter::Draw(BlitTarget{target.pixels, target.width, target.height, target.stride}, p, descriptor, 0, 0,
                     canvas->width, canvas->height, item.blend, canvas->matte);
}

void DrawParticles(const ScreenTarget& target, const EntityPlacement& placement, const ParticleBurst& burst) {
  if (burst.width < 1 || burst.height < 1 || burst.source.empty()) return;
  // Particles live in the world of the entity's layer; the entity's own centre tells where that
  // world lies on the screen.
  const int dx = placement.viewX - placement.x, dy = placement.viewY - placement.y;
  const int hw = HalfSide(burst.width), hh = HalfSide(burst.height);
  const int radius = EntityRadius(burst.width, burst.height);
  const bool alpha = (burst.pictureFlags & IMGF_ALPHA) != 0;
  BlitArgs a;
  a.target = BlitTarget{target.pixels, target.width, target.height, target.stride};
  a.clip = (placement.drawFlags & DRAW_CLIP) ? ImageBlitter::ClipRect(a.target, placement)
                                             : RECT{0, 0, target.width, target.height};
  a.pixels = reinterpret_cast<const BYTE*>(burst.source.data());
  a.rowPixels = burst.width;
  a.width = burst.width;
  a.height = burst.height;
  a.matte = BLIT_NO_MATTE;
  for (const auto& particle : burst.particles) {
    const Particle& q = *particle;
    if (!(q.alpha > 0.0)) continue;
    const int cx = q.originX + q.offsetX + dx, cy = q.originY + q.offsetY + dy;
    a.blend = q.alpha;
    a.angle = q.angle;
    if (std::trunc(q.angle) == 0.0) {
      a.left = cx - hw;
      a.top = cy - hh;
      alpha ? ImageBlitter::DrawAlpha(a) : ImageBlitter::DrawKeyed(a);
    } else {
      a.left = cx - radius;
      a.top = cy - radius;
      alpha ? ImageBlitter::DrawAlphaRotated(a) : ImageBlitter::DrawKeyedRotated(a);
    }
  }
}

}  // namespace

void CanvasPainter::Draw(const ScreenTarget& target, const ScreenItem& item, const EntityPlacement& placement,
                         DWORD /*frameTime*/) {
  if (!item.kindData || !item.kindData->own || !target.pixels) return;
  if (item.kindData->kind == ENTITY_CANVAS)
    DrawCanvas(target, item, placement);
  else if (item.kindData->kind == ENTITY_PARTICLES)
    DrawParticles(target, placement, *static_cast<const ParticleBurst*>(item.kindData->own));
}

bool CanvasPainter::IsSolid(const ScreenItem& item, int lx, int ly) const {
  if (!item.kindData || item.kindData->kind != ENTITY_CANVAS || !item.kindData->own || !item.placement)
    return false;
  const auto* canvas = static_cast<const CanvasData*>(item.kindData->own);
  const EntityPlacement& p = *item.placement;
  // The last column or row of an odd-sized entity, and anything past the rectangle, holds no
  // canvas pixel.
  if (lx < 0 || ly < 0 || lx >= p.w || ly >= p.h || canvas->width < 1 || canvas->height < 1) return false;
  const long long x = SourceAt(lx, canvas->width, p.w), y = SourceAt(ly, canvas->height, p.h);
  if (x >= canvas->width || y >= canvas->height) return false;
  return (canvas->pixels[static_cast<std::size_t>(y) * canvas->width + x] >> 24) != 0;
}

void CanvasPainter::Install(Screen* screen) {
  screen->SetKindPainter(ENTITY_CANVAS, this);
  screen->SetKindPainter(ENTITY_PARTICLES, this);
}
