// The table's tile records and the fixed areas that hold them. Every tile that can be seen on the
// table lives in one MJTileRecord of one area; records are never allocated or freed, only marked
// in use (nUsed) or not.
#pragma once

#include <cstdint>

// One tile on the table: 27 words, of which the first 18 have a meaning.
struct MJTileRecord {
  std::int32_t nCode;     // tile id, 200 = back of a hidden tile, 151 = sentinel while sorting
  std::int32_t nX;        // x of the picture, from the left of the area rectangle
  std::int32_t nY;        // y, from the top of the area rectangle
  std::int32_t nFace;     // 0 face down, 1 face up, 2 standing back (hidden hand tile)
  std::int32_t nDir;      // picture orientation 0-3
  std::int32_t nInHand;   // 1 = a tile of the concealed hand
  std::int32_t nRaised;   // 1 = own tile raised (selected)
  std::int32_t nDrag;     // 1 = own tile being dragged
  std::int32_t nUsed;     // 1 = the record holds a tile
  std::int32_t nDimmed;   // 1 = may not be chosen in the current choice
  std::int32_t nMeld;     // 0 hand, 1 pung, 2 kong, 3 chow
  std::int32_t nRow;      // view position (wall: side 0-3)
  std::int32_t nLifted;   // wall tile lifted by a click
  std::int32_t nMarked;   // 1 = a wild tile appended unsorted to the hand
  std::int32_t nWin;      // out-tile only: shows the winning tile
  std::int32_t nClaimed;  // 1 = the claimed tile of a pung in the own row
  std::int32_t nObject;   // index of the bound entity entry, 0 = none
  std::int32_t nZ;        // drawing order of the tile's entity
  std::int32_t nReserved[9];
};
static_assert(sizeof(MJTileRecord) == 108, "a tile record is 27 words");

// Sizes of the areas.
inline constexpr int MJ_SEATS = 4;
inline constexpr int MJ_WALL_SIDE_RECORDS = 42;
inline constexpr int MJ_WALL_RECORDS = MJ_SEATS * MJ_WALL_SIDE_RECORDS;  // 168
inline constexpr int MJ_HAND_ROW_RECORDS = 32;
inline constexpr int MJ_DISCARD_ROW_RECORDS = 36;
inline constexpr int MJ_FLOWER_ROW_RECORDS = 36;
inline constexpr int MJ_OUT_TILE_RECORDS = MJ_SEATS;

// Area kinds, as tile bindings and GetTileRecord name them.
enum MJAreaKind {
  MJ_AREA_WALL = 1,
  MJ_AREA_HAND = 2,
  MJ_AREA_MELD = 3,  // tiles shown in melds: records of the hand rows
  MJ_AREA_FLOWER = 4,
  MJ_AREA_DISCARD = 5,
  MJ_AREA_OUT_TILE = 6,
};

// The turn-clock block: 21 words; their meanings belong to the turn clock.
struct TurnClockBlock {
  std::int32_t words[21];
};
static_assert(sizeof(TurnClockBlock) == 84);

// One entry of the message log: {word 11 of the message, -, serial, id, words 0-15}.
struct GameMessageLogRecord {
  std::int32_t seat;    // word 11 of the message
  std::int32_t unused;  // not set
  std::int32_t serial;
  std::int32_t id;
  std::int32_t words[16];
};
static_assert(sizeof(GameMessageLogRecord) == 80);

class Entity;

// One entry of the tile entity pool: the image entity lent to a shown record, with copies of the
// record's fields taken when it was bound, so a painter finds out-of-date entries by comparing.
struct TileEntityBinding {
  Entity* entity;        // word 0: made once for the entry
  std::int32_t kind;     // word 1: area kind of the bound record (MJAreaKind), 0 = free
  std::int32_t unused;   // word 2
  std::int32_t seat;     // word 3: copy of nRow
  std::int32_t index;    // word 4: index of the record in its seat's array
  std::int32_t face;     // word 5: copy of nFace
  std::int32_t dir;      // word 6: copy of nDir
  std::int32_t code;     // word 7: copy of nCode; -1 when made, 200 after unbinding
  std::int32_t dimmed;   // word 8: copy of nDimmed
  std::int32_t control;  // word 9: tile control lent to the entry (1-31), 0 = none
  std::int32_t raised;   // word 10: copy of nRaised
};

// Sizes of the pools of tile entities and tile controls (entry 0 of each is never lent).
inline constexpr int MJ_TILE_ENTITY_ENTRIES = 337;
inline constexpr int MJ_TILE_CONTROL_ENTRIES = 32;
