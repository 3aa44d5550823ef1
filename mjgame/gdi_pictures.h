// The GDI table's pictures: the skin's named bitmaps the general table blits its tiles, dice and
// clock from, their frames and colour keys.
#pragma once

#include "platform/base/types.h"

enum GdiPictureSlot : int {
  GDI_SMALLBACK0,
  GDI_SMALLBACK1,
  GDI_SMALL0,
  GDI_SMALL1,
  GDI_BACK0,
  GDI_BACK1,
  GDI_MIDDLE0,                  // to GDI_MIDDLE0 + 3, by orientation picture
  GDI_SIDE0 = GDI_MIDDLE0 + 4,  // to GDI_SIDE0 + 2, by view position
  GDI_LARGE1 = GDI_SIDE0 + 3,
  GDI_LARGE2,
  GDI_JOKER,
  GDI_HU,
  GDI_CLOCK,
  GDI_CLOCK_HAND,
  GDI_CLOCK_DIGIT,
  GDI_DICE1,  // to GDI_DICE1 + 11: the left die's strips for 1-6, then the right die's
  GDI_PICTURE_COUNT = GDI_DICE1 + 12,
};

// The skin's name of a slot ("DICE1" .. "DICE12" for the dice).
const char* GdiPictureName(int slot);

// Colour keys of the blits (COLORREF): the tiles and dice, and the clock.
inline constexpr COLORREF GDI_TILE_KEY = 0xFF0000;
inline constexpr COLORREF GDI_CLOCK_KEY = 0x00FF00;
// Frame sizes.
inline constexpr int GDI_DIE_W = 106, GDI_DIE_H = 99, GDI_DIE_FRAMES = 9;
inline constexpr int GDI_CLOCK_HAND_SIZE = 56;
inline constexpr int GDI_DIGIT_W = 8, GDI_DIGIT_H = 17;
