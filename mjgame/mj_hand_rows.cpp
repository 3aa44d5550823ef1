// Hand rows: storing code lists into a row, the drawn tile, adding and removing single tiles,
// merging the drawn tile into the sorted hand and moving a dragged own tile.
#include <algorithm>
#include <cstdio>

#include "engine/scene/entity.h"
#include "mjgame/mj_table_game.h"
#include "mjrules/tiles.h"

namespace {

constexpr int kLastHandRecord = 13;  // records 0-13 hold the hand; melds start at 14
// These words index m_dragBlock; kDragIndex holds the record the dragged tile came from, or -1
// once the drag has ended.
enum DragWord { kDragCode, kDragMarked, kDragIndex, kDragX, kDragY, kDragging };

bool RowOk(int p) { return p >= 0 && p < MJ_SEATS; }
// Both words must be 1, so a drawn tile that SetDrawnTile stored with nInHand 0 does not count as
// a hand tile here.
bool IsHandTile(const MJTileRecord& r) { return r.nInHand == 1 && r.nUsed == 1; }

}  // namespace

int CMJGame::ClearCodeList(int* list) {
  std::fill(list, list + MJ_CODE_LIST_WORDS, -1);
  return -1;
}

int CMJGame::CountCodes(const int* list) {
  return static_cast<int>(std::count_if(list, list + MJ_CODE_LIST_WORDS, [](int c) { return c != -1; }));
}

// Clears every copy of the code and leaves the holes where they are; readers of a list must skip
// -1 rather than stop at it.
void CMJGame::RemoveCodeFromList(int* list, int code) {
  std::replace(list, list + MJ_CODE_LIST_WORDS, code, -1);
}

bool CMJGame::IsShownCode(int code) { return IsValidTileId(code) || code == TileFaceDown; }

int CMJGame::DropUnshownCodes(int* list, const char* what) {
  int dropped = 0;
  for (int i = 0; i < MJ_CODE_LIST_WORDS; ++i)
    if (list[i] != -1 && !IsShownCode(list[i])) {
      list[i] = -1;
      ++dropped;
    }
  if (dropped) {
    char text[128];
    std::snprintf(text, sizeof text, "%s: %d codes that are no tile left out", what, dropped);
    Log(text);
  }
  return dropped;
}

namespace {

// Stores the list's codes from record first on, up to record 13 and no further than the tiles a
// hand holds beside the groups laid (each takes three of its tiles and four records from the row's
// far end, 17 down to 5); the number stored. Codes past that are left out and reported: stored,
// they would lay tiles over the groups' records or show more tiles than a hand holds.
int StoreCodes(CMJGame& game, MJTileRecord* row, int first, const int* list) {
  const int groups = CMJGame::CountGroupsLaid(row);
  // If GetMaxHandTiles gives 14 and two groups are laid, 14 - 6 - 1 makes record 7 the last one
  // that may be written.
  const int last = std::min(kLastHandRecord, game.GetMaxHandTiles() - 3 * groups - 1);
  int at = first, surplus = 0;
  for (int i = 0; i < MJ_CODE_LIST_WORDS; ++i) {
    if (list[i] == -1) continue;
    if (at > last) {
      ++surplus;
      continue;
    }
    // Only the code is written; nUsed and nInHand keep whatever the record had.
    row[at++].nCode = list[i];
  }
  if (surplus) {
    char text[112];
    std::snprintf(text, sizeof text, "hand row: %d codes past the hand's last record beside %d groups left out",
                  surplus, groups);
    game.Log(text);
  }
  return std::max(at - first, 0);
}

}  // namespace

int CMJGame::StoreHandCodesFrom1(int p, const int* list) {
  return RowOk(p) && list ? StoreCodes(*this, m_hand[p], 1, list) : 0;
}

int CMJGame::StoreHandCodes(int p, const int* list) {
  return RowOk(p) && list ? StoreCodes(*this, m_hand[p], 0, list) : 0;
}

// Unlike StoreCodes this also sets nUsed. An empty place marks the current record unused without
// moving on, so the next code takes that same record: 5, -1, 7 from record 1 ends with 5 in record
// 1 and 7 in record 2.
void CMJGame::SetSeatHand(int p, const int* list) {
  if (!RowOk(p) || !list) return;
  MJTileRecord* row = m_hand[p];
  int at = HasDrawnTile(p) ? 0 : 1, surplus = 0;
  for (int i = 0; i < MJ_CODE_LIST_WORDS; ++i) {
    if (at > kLastHandRecord) {
      surplus += list[i] != -1;
      continue;
    }
    if (list[i] == -1) {
      row[at].nUsed = 0;
      continue;
    }
    row[at].nCode = list[i];
    row[at].nUsed = 1;
    ++at;
  }
  if (surplus) {
    char text[96];
    std::snprintf(text, sizeof text, "hand row: %d codes past the hand's last record left out", surplus);
    Log(text);
  }
}

void CMJGame::SetDrawnTile(int p, int code) {
  if (!RowOk(p)) return;
  MJTileRecord& r = m_hand[p][0];
  r.nCode = code;
  r.nFace = 1;
  r.nUsed = 1;
  // The general table's drawn tile keeps its hand word: its drawing stands a hand tile up.
  if (KeepsEntityWords()) r.nInHand = 0;
  // The direction opposite the seat's own view number, e.g. 2 for view 0.
  // CMJTableGame::ApplyHandData gives a face-up record outside the hand no picture when nDir
  // equals the view, which this value never does.
  r.nDir = (p + 2) % 4;
  switch (p) {
    case 0:
      r.nX = 0;
      r.nY = GetHandAreaWidth(0) - TileDims[0].d - TileDims[0].w;
      break;
    case 1:
      r.nX = 0;
      r.nY = GetHandRowOffsetY(1);
      break;
    case 2:
      r.nX = GetHandRowOffsetX(2);
      r.nY = 0;
      break;
    default:
      r.nX = GetHandAreaWidth(3) - 5 * TileDims[3].w;
      r.nY = GetHandRowOffsetY(3);
      break;
  }
}

// Shifts the hand down one record so that record 0 is filled, as if a tile had been drawn. Codes
// 11, 12, 13 in records 1-3 end up in records 0-2, and record 3 is freed. Does nothing while
// record 0 is in use.
void CMJGame::InsertDrawnRecord(int p) {
  if (!RowOk(p) || m_hand[p][0].nUsed) return;
  MJTileRecord* row = m_hand[p];
  row[0].nUsed = 1;
  row[0].nInHand = 1;
  row[0].nFace = row[1].nFace;
  row[0].nDir = row[1].nDir;
  for (int i = 0; i <= kLastHandRecord; ++i) {
    // Testing for record 13 first keeps the shift from pulling in record 14, where the melds
    // start.
    if (i == kLastHandRecord || row[i + 1].nInHand == 0) {
      row[i].nInHand = 0;
      row[i].nUsed = 0;
      break;
    }
    row[i].nCode = row[i + 1].nCode;
    row[i].nDimmed = row[i + 1].nDimmed;
  }
  // The dim marks moved with the codes, so the own row is marked afresh, which again limits the
  // choice to flowers if it holds one.
  if (p == 3) MarkSelectableTiles();
}

// Removes one copy of the code, searching from record 13 down so that the drawn tile in record 0
// goes only when no other copy is left. Later codes close the gap: removing 12 from 11, 12, 12, 13
// in records 1-4 moves 13 to record 3 and frees record 4.
void CMJGame::RemoveHandTile(int p, int code) {
  if (!RowOk(p)) return;
  const int found = FindHandTile(p, code);
  if (found < 0) return;
  MJTileRecord* row = m_hand[p];
  row[found].nRaised = 0;
  for (int k = kLastHandRecord; k >= 0; --k) {
    if (row[k].nInHand == 0 || row[k].nCode != code) continue;
    // Record 0 stands apart from the sorted hand, so nothing moves up to fill it.
    if (k == 0) {
      row[0].nUsed = 0;
      row[0].nInHand = 0;
      return;
    }
    for (int m = k; m < kLastHandRecord + 1; ++m) {
      if (m == kLastHandRecord || row[m + 1].nInHand == 0) {
        row[m].nInHand = 0;
        row[m].nUsed = 0;
        return;
      }
      row[m].nCode = row[m + 1].nCode;
      row[m].nDimmed = row[m + 1].nDimmed;
    }
  }
}

void CMJGame::MarkSeatHand(int p) {
  if (!RowOk(p)) return;
  for (int i = 0; i <= kLastHandRecord; ++i)
    if (IsHandTile(m_hand[p][i])) {
      m_hand[p][i].nFace = 1;
      m_hand[p][i].nDir = (p + 2) % 4;
    }
}

// Merges the drawn tile into the hand by insertion. Sort keys fall from record 1 on: with keys 9,
// 7, 4 in records 1-3, a drawn key 5 goes into record 3 and the 4 moves to record 4.
void CMJGame::RelayoutSeatHand(int p) {
  if (!RowOk(p) || !m_hand[p][0].nUsed) return;
  MJTileRecord* row = m_hand[p];
  const int c = row[0].nCode;
  // With no hand tile at all the drawn tile becomes record 1; the merge stays inside the hand.
  const int j = std::max(GetLastHandIndex(p), 0);
  if (j + 1 > kLastHandRecord) {
    Log("hand row: no hand record left for the drawn tile");
    return;
  }
  row[0].nUsed = 0;
  row[0].nInHand = 0;
  row[j + 1].nUsed = 1;
  row[j + 1].nInHand = 1;
  CMJGameData* data = GetGameData();
  // Unless the game data switches wild sorting on, a wild tile goes behind the last hand tile
  // instead of to its sorted place.
  if (QueryIsWild(c) && !(data && data->GetWildSortSwitch())) {
    row[j + 1].nCode = c;
    row[j + 1].nMarked = 1;
    return;
  }
  const int key = TileSortKey(c);
  row[0].nCode = 151;  // the highest key: the scan stops at record 0 at the latest
  int i = j;
  for (; i > 0; --i) {
    // Wild tiles may stand outside the key order, so they are passed over and do not decide the
    // place.
    if (QueryIsWild(row[i].nCode)) continue;
    if (key <= TileSortKey(row[i].nCode)) break;
  }
  // Runs from the end down, so each code is copied before its record is overwritten.
  for (int k = j; k >= i + 1; --k) row[k + 1].nCode = row[k].nCode;
  row[i + 1].nCode = c;
  row[0].nCode = 200;
}

void CMJTableGame::ResetOwnTilePositions() {
  RECT area{};
  GetHandAreaRect(3, &area);
  for (int i = 0; i < std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS); ++i) {
    const MJTileRecord& r = m_hand[3][i];
    if (!r.nUsed || !r.nObject || r.nMeld || r.nInHand != 1) continue;
    TileEntityBinding* b = GetBinding(r.nObject);
    if (!b || !b->entity) continue;
    // MoveTo takes the centre of the tile, hence the half sizes, the same placing as in
    // ApplyHandData.
    b->entity->MoveTo(area.left + r.nX + OwnTileWidth / 2, area.top + r.nY + OwnTileHeight / 2);
    b->entity->Redraw();
  }
}

void CMJTableGame::MoveHandTile(int t) {
  MJTileRecord* row = m_hand[3];
  const int s = m_dragBlock[kDragIndex];
  if (s < 0 || s > kLastHandRecord) {
    ResetOwnTilePositions();
    return;
  }
  const MJTileRecord& source = row[s];
  // The row can change during a drag; the move goes ahead only if the record still holds the tile
  // that was picked up and it may be chosen.
  if (!source.nUsed || source.nDimmed || source.nInHand != 1 || source.nCode != m_dragBlock[kDragCode])
    return;
  // A target of -1 means the end of the hand; a drop on record 0 without a drawn tile there goes
  // to record 1.
  if (t == -1) t = GetLastHandIndex(3);
  if (t == 0 && !IsHandTile(row[0])) t = 1;
  if (t == s || t < 0 || t > kLastHandRecord) {
    ResetOwnTilePositions();
    return;
  }
  PlaceDraggedTile(s, t);
  EndTileDrag();
}

// Moves the records between the two places by one towards the gap. From 2 to 5, records 3-5 move
// to 2-4 and the dragged tile lands in 5. Its code and mark come from the drag block because the
// first copy overwrites its own record.
void CMJGame::PlaceDraggedTile(int from, int to) {
  MJTileRecord* row = m_hand[3];
  auto take = [&](int dest, int src) {
    row[dest].nCode = row[src].nCode;
    row[dest].nDimmed = row[src].nDimmed;
    row[dest].nMarked = row[src].nMarked;
  };
  if (from < to)
    for (int k = from; k < to; ++k) take(k, k + 1);
  else
    for (int k = from; k > to; --k) take(k, k - 1);
  row[to].nCode = m_dragBlock[kDragCode];
  row[to].nMarked = m_dragBlock[kDragMarked];
  row[to].nDimmed = 0;
}

void CMJGame::EndTileDrag() {
  ApplyHandData(3);
  PlaySoundRes(SND_TILE, 0x11);
  m_dragBlock[kDragging] = 0;
  // With -1 here, a further MoveHandTile fails its range check and moves nothing.
  m_dragBlock[kDragIndex] = -1;
}

// Appends to a list that already holds count codes and returns the new count. Only the first copy
// of except is left out: 11, 11, 12 without 11 gives 11, 12. An except of -1 leaves out none.
int CMJGame::CollectOwnHandCodes(int* list, int count, int except) {
  bool skipped = except == -1;
  for (int i = 0; i <= kLastHandRecord && count < MJ_CODE_LIST_WORDS; ++i) {
    const MJTileRecord& r = m_hand[3][i];
    if (!IsHandTile(r)) continue;
    if (!skipped && r.nCode == except) {
      skipped = true;
      continue;
    }
    list[count++] = r.nCode;
  }
  return count;
}

int CMJGame::CollectHandCodes(int p, int* list) {
  // Cleared before the seat check, so a bad seat still gives the caller an empty list.
  ClearCodeList(list);
  if (!RowOk(p)) return 0;
  int n = 0;
  for (int i = 0; i <= kLastHandRecord; ++i)
    if (IsHandTile(m_hand[p][i])) list[n++] = m_hand[p][i].nCode;
  return n;
}
