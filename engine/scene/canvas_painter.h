// The screen's drawing of the kinds with pixels of their own: a canvas goes into the back buffer
// as a picture of its pixels (with per-pixel alpha) scaled to the entity, with the canvas's
// matte; a particle burst draws each live particle from its source pixels. Canvases are
// hit-tested by their pixels' alpha. The engine core installs one on its screen.
#pragma once

#include "engine/scene/screen.h"

class CanvasPainter : public ScreenKindPainter {
 public:
  void Draw(const ScreenTarget& target, const ScreenItem& item, const EntityPlacement& placement,
            DWORD frameTime) override;
  // Canvases: the canvas pixel under the local point (scaled to the rectangle shown, as the
  // blitter scales it) is solid when its alpha is not 0. Bursts are never solid.
  bool IsSolid(const ScreenItem& item, int lx, int ly) const override;

  // Registers it for ENTITY_CANVAS and ENTITY_PARTICLES.
  void Install(Screen* screen);
};
