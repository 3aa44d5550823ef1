// Hands laid down at the round end: every seat's row is refilled from a code list and shown face
// up as lying tiles in its hand area, each row in its own direction from one table of positions.
#include <algorithm>

#include "mjgame/mj_game.h"

namespace {

bool RowOk(int p) { return p >= 0 && p < MJ_SEATS; }

}  // namespace

void CMJGame::SetHandWithDrawnTile(int p, const int* list) {
  switch (p) {
    case 0:
      SetHandWithDrawnTilePos0(list);
      break;
    case 1:
      SetHandWithDrawnTilePos1(list);
      break;
    case 2:
      SetHandWithDrawnTilePos2(list);
      break;
    case 3:
      SetHandWithDrawnTilePos3(list);
      break;
    default:
      break;
  }
}

void CMJGame::SetHandTiles(int p, const int* list) {
  switch (p) {
    case 0:
      SetHandTilesPos0(list);
      break;
    case 1:
      SetHandTilesPos1(list);
      break;
    case 2:
      SetHandTilesPos2(list);
      break;
    case 3:
      SetHandTilesPos3(list);
      break;
    default:
      break;
  }
}

void CMJGame::PlaceLaidDownTile(int p, int i, MJTileRecord& r) {
  const MJTileDims* k = TileDims;
  // Where record i lies: along the row from start in steps of step, at cross across it. The left
  // column runs upward from its bottom end, the top row left to right, the right column downward
  // and the own row right to left (record 0, the drawn tile, apart at its right).
  struct RowPlace {
    bool alongX;
    int start, step, cross;
  };
  const RowPlace rows[MJ_SEATS] = {
      {false, GetHandAreaWidth(0) - 8 - 2 * k[0].d - k[0].w, -k[0].w, 0},
      {true, 10, k[1].w, GetHandRowOffsetY(1)},
      {false, 8 + k[2].d, k[2].w, GetHandAreaDepth(2) - k[2].h},
      {true, GetHandAreaWidth(3) - 12 - 5 * k[3].w, -k[3].w, GetHandRowOffsetY(3)},
  };
  const RowPlace& row = rows[p];
  const int along = row.start + i * row.step;
  r.nX = row.alongX ? along : row.cross;
  r.nY = row.alongX ? row.cross : along;
  r.nUsed = 1;
  // The general table leaves the hand word as it was.
  if (KeepsEntityWords()) r.nInHand = 0;
  r.nDir = (p + 2) % 4;
}

// Both families turn every record of the row after the first they fill face up, melds and
// concealed kongs included: at the round end every hand is shown whole. An empty list leaves the
// row as it was.

void CMJGame::LayDownWithDrawnTile(int p, const int* list) {
  if (!RowOk(p)) return;
  const int n = StoreHandCodesFrom1(p, list);
  if (n == 0) return;
  MJTileRecord* row = m_hand[p];
  SortHandTiles(row, 1, n);
  const int capacity = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS);
  for (int i = 1; i < capacity; ++i) row[i].nFace = 1;
  for (int i = 1; i <= n; ++i) PlaceLaidDownTile(p, i, row[i]);
}

void CMJGame::LayDownHandTiles(int p, const int* list) {
  if (!RowOk(p)) return;
  const int n = StoreHandCodes(p, list);
  if (n == 0) return;
  MJTileRecord* row = m_hand[p];
  SortHandTiles(row, 0, n - 1);
  const int capacity = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS);
  for (int i = 0; i < capacity; ++i) row[i].nFace = 1;
  for (int i = 1; i < n; ++i) PlaceLaidDownTile(p, i, row[i]);
  // The first tile after sorting takes the drawn-tile place.
  SetDrawnTile(p, row[0].nCode);
}
