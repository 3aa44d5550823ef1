// The table's pictures: the slots of the game's image table, the file and resource name of each,
// and the engine's picture loading with a colour key. The per-style pictures come first, so a
// style change gives back one run of slots.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

// Slots of CMJTableGame's image table (engine resource ids; 0 = not loaded).
enum TableImageSlot : int {
  // Per skin style, in loading order.
  TIMG_WALL_BACK0 = 0,
  TIMG_WALL_BACK1,
  TIMG_WALL_FACE0,
  TIMG_WALL_FACE1,
  TIMG_BACK0,
  TIMG_BACK1,
  TIMG_LARGE,  // the own tile strip, used for every tile entity
  TIMG_MIDDLE0,
  TIMG_MIDDLE1,
  TIMG_MIDDLE2,
  TIMG_MIDDLE3,
  TIMG_SIDE0,
  TIMG_SIDE1,
  TIMG_SIDE2,
  TIMG_CLOCK,
  TIMG_CLOCK_HAND,
  TIMG_JOKER,
  TIMG_OP_BUTTONS,
  TIMG_OP_BAR_LEFT,
  TIMG_OP_BAR_MAIN,
  TIMG_OP_BAR_RIGHT,
  TIMG_SYS_BAR_LEFT,
  TIMG_SYS_BAR_MAIN,
  TIMG_SYS_BAR_RIGHT,
  TIMG_STYLE_COUNT,  // 24: what a style change releases
  // The common package (pictures found only by name keep no slot).
  TIMG_DICE1 = TIMG_STYLE_COUNT,  // 12 dice strips: 1-6 the left die, 7-12 the right die
  TIMG_TABLE = TIMG_DICE1 + 12,
  TIMG_START,
  TIMG_LOOKON,
  TIMG_DIGITS,
  TIMG_WINDS,
  TIMG_BUFF,
  TIMG_BAR_ARROW,
  TIMG_AUTOPLAY,
  TIMG_WIN,
  TIMG_NOTE,
  TIMG_HAND,
  TIMG_PARTICLES,
  TIMG_COUNT,  // 48 of the table's 51 words
};

inline constexpr UINT TABLE_KEY_MAGENTA = 0xFF00FF;  // COLORREF keys: 0x00BBGGRR
inline constexpr UINT TABLE_KEY_DICE = 0xFF0000;     // RGB(0, 0, 255)
inline constexpr UINT TABLE_KEY_DIGITS = 0x00FF00;   // RGB(0, 255, 0)

// One picture the game loads: its file in the current skin folder, its resource name and key.
struct TablePicture {
  const char* file;
  const char* name;
  UINT key;
  int slot;  // -1: found by name only
};

// A wind disc (a frame of the winds picture), laid at a seat's label place.
inline constexpr int TABLE_WIND_DISC_WIDTH = 59;
inline constexpr int TABLE_WIND_DISC_HEIGHT = 61;

// A shown tile of the round's wild kind (hand rows and discards): drawn through this matte colour
// key at this blend.
inline constexpr UINT TABLE_WILD_TINT_KEY = 0x120AF5;
inline constexpr double TABLE_WILD_TINT_BLEND = 0.7;

// The common package (skins/Common), in loading order.
extern const TablePicture kCommonPictures[29];
// The per-style pictures (skins/<style>) of CQuboGame; the own tile strip is chosen by screen size.
extern const TablePicture kStylePictures[TIMG_STYLE_COUNT];

// Registers the picture file with the engine under name, loaded at once from the resource folder,
// and returns its id. A key other than magenta makes the pixels of that colour clear (and any
// pixel the file left clear opaque), as the engine does for such keys. A file that cannot be
// loaded ends the program through the resource manager's fatal road: a broken installation.
UINT LoadTablePicture(const char* file, const char* name, UINT key);

// Applies a colour key other than magenta to a loaded picture.
struct ImageRecord;
void ApplyPictureKey(ImageRecord* image, UINT key);
