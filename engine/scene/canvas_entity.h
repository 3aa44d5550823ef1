// The canvas entity (ENTITY_CANVAS): a 32-bit pixel buffer of its own that the game fills,
// borders, draws pictures into and writes rich text on (button captions, message boxes, the
// planes of the game). The screen draws it like a picture with the canvas's matte.
//
// The operations act on an entity set up as a canvas; on any other entity they do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/resources/image_record.h"
#include "engine/scene/entity.h"
#include "engine/scene/rich_text.h"
#include "platform/base/types.h"

// The colour that marks transparent pixels, and as a matte "no matte".
inline constexpr COLORREF CANVAS_COLOR_KEY = 0xFF00FF;
inline constexpr UINT CANVAS_SIZE_WORD = 112;
// The screen draws a canvas as a picture, whose sides are 16-bit: no side may be longer.
inline constexpr int CANVAS_MAX_SIDE = 65535;

struct CanvasData {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width x height, rows top-down, 0xAARRGGBB
  UINT byteSize = 0;
  COLORREF fillColor = 0;
  COLORREF colorKey = CANVAS_COLOR_KEY;
  COLORREF matte = CANVAS_COLOR_KEY;  // the screen blits partly transparent pixels over this colour
  RichText* renderer = nullptr;       // null: a renderer is made for each text call
  TextFormat style;
};

class CanvasEntity {
 public:
  // Builds the canvas (old kind data released) with the default style (face "宋体", colour 0,
  // size height / 2, weight 400, wrap on), sizes the entity to it and clears it. False, with
  // nothing changed, for a width or height below 1 or above CANVAS_MAX_SIDE.
  static bool Setup(Entity& entity, int width, int height, COLORREF fill);
  // The canvas of an entity, or null when it is none.
  static CanvasData* Data(const Entity& entity);

  // The canvas's pixel for a colour: the colour key becomes a fully transparent pixel of the
  // same red, green and blue; any other colour an opaque one.
  static std::uint32_t ColorToPixel(const CanvasData& canvas, COLORREF color);

  // Every pixel the fill colour's (all bytes 0 when the fill colour is the key).
  static void Clear(Entity& entity);
  static void SetFillColor(Entity& entity, COLORREF color);
  static void ReplaceColor(Entity& entity, COLORREF from, COLORREF to);
  // Ignored outside the buffer.
  static void SetPixel(Entity& entity, int x, int y, COLORREF color);
  // The first and last rows and columns.
  static void DrawBorder(Entity& entity, COLORREF color);
  // Resamples the pixels to width x height (nearest pixel, as the blitter scales); ignored unless
  // both are above 0 (and at most CANVAS_MAX_SIDE) and differ from the current size. The entity
  // keeps its own size.
  static void Resize(Entity& entity, int width, int height);
  static void SetCanvasSize(Entity& entity, int width, int height) { Resize(entity, width, height); }
  static std::uint32_t* GetPixels(Entity& entity);
  // Attaches a renderer; with copy non-zero its current format becomes the style.
  static void SetRenderer(Entity& entity, RichText* renderer, int copy);
  static void SetStyleColor(Entity& entity, COLORREF color);
  // The matte with which the screen draws the canvas (CANVAS_COLOR_KEY: none).
  static void SetDrawColorKey(Entity& entity, COLORREF color);
  // Marked-up text at (x, y) with the style, then the colour key applied.
  static void DrawText(Entity& entity, int x, int y, const char* text);
  // Measures the text with the style and resizes the canvas to it, then applies the colour key.
  static void FitToText(Entity& entity, const char* text);
  // Draws the frame's rectangle of its picture into the canvas: scaled to width x height (0: the
  // canvas's width or height) with its top-left corner at (x, y), turned by angle about its
  // centre, with blend and matte (BLIT_NO_MATTE: none); then the colour key is applied. False,
  // with the canvas untouched, for picture id 0, a picture that cannot be found, or a rectangle
  // (or, turned, the circle about its centre) that misses the canvas.
  static bool DrawImage(Entity& entity, int x, int y, const ImageFrameRef& frame, int width, int height,
                        double angle, double blend, UINT matte);
  // Pixels whose red, green and blue are the colour key's get alpha 0; then the entity is redrawn.
  static void ApplyColorKeyAlpha(Entity& entity);

  // The release function of canvas kind data.
  static void Release(void* own, UINT size);
};
