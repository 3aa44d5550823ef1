/*
 * Draws entities that refer to a picture by id and answers the screen's questions about such
 * pictures. Install registers one object for both entity kinds and for backgrounds; from then on
 * the screen calls in, each call looks its picture up afresh, and the pixel work goes to
 * ImageBlitter. No picture is remembered between calls, so a missing one draws nothing, is not
 * solid, or answers false.
 */
#include "engine/scene/picture_painter.h"

#include "engine/resources/image_blitter.h"
#include "engine/scene/picture_entity.h"

namespace {

BlitTarget ToBlit(const ScreenTarget& t) { return BlitTarget{t.pixels, t.width, t.height, t.stride}; }

// Frames count as rows below the first.
long long PictureRows(const ImageRecord& p) {
  // Widened before multiplying, so a long strip does not wrap. A frame count of 0 or 1 means one
  // frame; height 32 with 4 frames gives 128 rows.
  return static_cast<long long>(p.height) * (p.frameCount > 1 ? p.frameCount : 1);
}

}  // namespace

void PicturePainter::Draw(const ScreenTarget& target, const ScreenItem& item,
                          const EntityPlacement& placement, DWORD frameTime) {
  if (!item.kindData || !item.kindData->own) return;
  EntityPlacement p = placement;
  if (item.kindData->kind == ENTITY_IMAGE) {
    const auto* info = static_cast<const ImageInfo*>(item.kindData->own);
    if (const ImageRecord* picture = FindPicture(info->resourceId))
      ImageBlitter::Draw(ToBlit(target), p, *picture, info->sx, info->sy, info->width, info->height,
                         item.blend, info->matte);
  } else if (item.kindData->kind == ENTITY_ANIMATION) {
    auto* state = static_cast<AnimationState*>(item.kindData->own);
    // Must come before the lookup: the picture id, corner and size used below are read from the
    // state this call moves.
    if (state->flags & ANIM_AUTO_ADVANCE) state->Advance(frameTime);
    if (const ImageRecord* picture = FindPicture(state->picture))
      ImageBlitter::Draw(ToBlit(target), p, *picture, static_cast<int>(state->sx),
                         static_cast<int>(state->sy), static_cast<int>(state->frameWidth),
                         static_cast<int>(state->frameHeight), item.blend, BLIT_NO_MATTE);
  }
}

bool PicturePainter::IsSolid(const ScreenItem& item, int lx, int ly) const {
  if (!item.kindData || item.kindData->kind != ENTITY_IMAGE || !item.kindData->own || !item.placement)
    return false;
  const auto* info = static_cast<const ImageInfo*>(item.kindData->own);
  const ImageRecord* picture = FindPicture(info->resourceId);
  const EntityPlacement& p = *item.placement;
  // These tests also keep the divisions below from dividing by zero: lx at least 0 and below p.w
  // means p.w is at least 1. An entity 200 wide showing 50 columns from sx 10 maps lx 100 to 10 +
  // 100 * 50 / 200 = 35.
  if (!picture || lx < 0 || ly < 0 || lx >= p.w || ly >= p.h || info->width < 1 || info->height < 1)
    return false;
  // The rectangle shown, scaled to the entity as the blitter scales it.
  const long long x = info->sx + (p.w == info->width ? lx : static_cast<long long>(lx) * info->width / p.w);
  const long long y = info->sy + (p.h == info->height ? ly : static_cast<long long>(ly) * info->height / p.h);
  // Compared in 64 bits, before the casts to int; y may lie in any frame's rows.
  if (x < 0 || y < 0 || x >= picture->width || y >= PictureRows(*picture)) return false;
  const BYTE* px = ImageBlitter::PixelAt(*picture, static_cast<int>(x), static_cast<int>(y));
  if (!px) return false;
  if (!ImageIsIndexed(*picture)) return px[3] != 0;
  // An indexed pixel is an index byte followed by an alpha byte, which counts only with
  // IMGF_ALPHA.
  if (px[0] == picture->colorKey) return false;
  return !(picture->flags & IMGF_ALPHA) || px[1] != 0;
}

bool PicturePainter::GetPictureSize(UINT id, int* width, int* height) {
  const ImageRecord* picture = FindPicture(id);
  // On false the outputs keep their old values.
  if (!picture) return false;
  *width = picture->width;
  *height = static_cast<int>(PictureRows(*picture));
  return true;
}

bool PicturePainter::GetPictureStamp(UINT id, ScreenPictureStamp* out) {
  const ImageRecord* picture = FindPicture(id);
  if (!picture) return false;
  *out = ScreenPictureStamp{picture->pixels,
                            picture->palette,
                            picture->colorKey,
                            picture->flags,
                            static_cast<int>(picture->width),
                            static_cast<int>(PictureRows(*picture))};
  return true;
}

void PicturePainter::DrawPicture(const ScreenTarget& target, UINT id, int sx, int sy, int w, int h,
                                 const EntityPlacement& placement) {
  const ImageRecord* picture = FindPicture(id);
  if (!picture) return;
  EntityPlacement p = placement;
  ImageBlitter::Draw(ToBlit(target), p, *picture, sx, sy, w, h, 1.0, BLIT_NO_MATTE);
}

void PicturePainter::Install(Screen* screen) {
  // The screen is given plain pointers to this painter, so it must stay alive while the screen can
  // use them.
  screen->SetKindPainter(ENTITY_IMAGE, this);
  screen->SetKindPainter(ENTITY_ANIMATION, this);
  screen->SetPictureSource(this);
}
