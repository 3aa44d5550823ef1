// The screen's drawing of the picture kinds: image and frame-animation entities go into the back
// buffer through the blitter, pixel hit tests read the picture, and background pictures are drawn
// the same way. The engine core installs one on its screen.
#pragma once

#include "engine/scene/screen.h"

class PicturePainter : public ScreenKindPainter, public ScreenPictureSource {
 public:
  // An image entity draws its info's rectangle scaled to the entity with the info's matte; an
  // animation entity its current frame without a matte, advanced first to the frame time when it
  // has ANIM_AUTO_ADVANCE.
  void Draw(const ScreenTarget& target, const ScreenItem& item, const EntityPlacement& placement,
            DWORD frameTime) override;
  // Image entities: the picture's pixel under the local point (scaled to the rectangle shown) is
  // solid when visible: alpha not 0 for true colour, an index other than the key (and alpha not
  // 0) for indexed pictures. Other kinds and points outside the picture are not solid.
  bool IsSolid(const ScreenItem& item, int lx, int ly) const override;

  bool GetPictureSize(UINT id, int* width, int* height) override;
  // The picture's buffers, key, flags and size.
  bool GetPictureStamp(UINT id, ScreenPictureStamp* out) override;
  void DrawPicture(const ScreenTarget& target, UINT id, int sx, int sy, int w, int h,
                   const EntityPlacement& placement) override;

  // Registers it for ENTITY_IMAGE and ENTITY_ANIMATION and as the background's picture source.
  void Install(Screen* screen);
};
