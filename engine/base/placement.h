// Where an entity is drawn: the placement block an entity shares with its screen layer, and the
// draw flags in it. It lives below the scene because the blitters, which the scene uses, read it.
#pragma once

#include "platform/base/types.h"

// Draw flags of a placement.
inline constexpr UINT DRAW_CLIP = 2;
inline constexpr UINT DRAW_HIT_PIXELS = 4;
inline constexpr UINT DRAW_ONTO_OPAQUE = 8;
inline constexpr UINT DRAW_SMOOTH = 0x20;
inline constexpr UINT DRAW_INVERT = 0x800;
inline constexpr UINT DRAW_IN_VIEW =
    0x10000010;  // both bits set by the layer while the entity meets its view

// The placement block the entity shares with its layer. x, y, z and the size are in the layer's
// world coordinates; view x and view y (the centre on the screen) are written by the layer.
struct EntityPlacement {
  double angle = 0.0;  // degrees
  int viewX = 0;
  int viewY = 0;
  UINT reserved = 0;
  int x = 0;
  int y = 0;
  int z = 0;
  int w = 0;
  int h = 0;
  int radius = 0;
  UINT drawFlags = 0;
  RECT clip{};  // screen coordinates of the layer; used with DRAW_CLIP
};

// Half of a side as the entity's edges use it: (side + 1) / 2 in integer division.
inline int HalfSide(int side) { return (side + 1) / 2; }
