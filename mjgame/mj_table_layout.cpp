// The table's geometry: every area's rectangle for each view position, computed on demand from
// the world size and the tile dimensions (one code path for the general table's GDI sizes and the
// entity-drawn table's); the reset of all areas for a round; the wall's layout and painting.
#include <algorithm>
#include <cstring>

#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/mj_table_game.h"

namespace {

// Key handed to SetColorKey when an entity is released and to SetImage for the wall pictures.
constexpr UINT kNoKey = 0xFF00FF;
constexpr int kTileLayer = 2;

// Views 0 and 2 are the left and right columns, 1 the top row and 3 the player's own row at the
// bottom. The rectangle getters return without touching *out when this fails, so a caller that may
// pass a bad view must initialise its RECT first.
bool ViewOk(int v) { return v >= 0 && v <= 3; }

// The lying, standing and wall tiles have one set of sizes in both tables; only the own tile
// differs (the GDI table's is always the small screen's).
void SetSharedTileDims(std::int32_t* wallTileDims, MJTileDims* tileDims) {
  // By index: 0 is the step from stack to stack in the side columns (views 0 and 2) and 1 the tile
  // width there; 2 is the step in the top and bottom rows and 3 a tile's height there without its
  // edge; 4 is the vertical shift between the upper and the lower tile of a stack.
  const std::int32_t wall[5] = {13, 22, 17, 16, 10};
  std::copy(wall, wall + 5, wallTileDims);
  // Entries 0 to 3 are indexed by view and size the discard and flower tiles; 4 to 6 size the
  // other players' hands. In the area formulas w is the step along a row, h the extent across it,
  // and d an extra edge added to the vertical extent.
  const MJTileDims tiles[7] = {{21, 33, 11}, {26, 25, 11}, {21, 33, 11}, {26, 25, 11},
                               {26, 23, 19}, {26, 25, 12}, {26, 23, 19}};
  std::copy(tiles, tiles + 7, tileDims);
}

}  // namespace

void CMJGame::SetGdiTileDimensions() {
  OwnTileWidth = 42;
  OwnTileHeight = 60;
  SetSharedTileDims(WallTileDims, TileDims);
}

// The rectangles read these fields on every call, so a new size shows at once in them. The nX and
// nY stored in hand and wall records do not follow until ResetHandRows and LayoutWall run again.
void CMJTableGame::SetTileDimensions(BOOL small) {
  OwnTileWidth = small ? 42 : 54;
  OwnTileHeight = small ? 60 : 77;
  SetSharedTileDims(WallTileDims, TileDims);
  OpButtonFrame = SIZE{40, 40};
  StakeIconSize = SIZE{30, 30};
}

int CMJTableGame::GetHandAreaInset(int /*view*/) { return IsSmallScreen() ? 10 : GetSystemBarHeight() + 4; }

// --- Rectangles ---------------------------------------------------------------------------------

void CMJGame::GetInfoPanelRect(RECT* out) {
  // The wall sides are placed against this panel and the discards against the wall, so moving or
  // resizing it moves those too. Right and bottom are derived from left and top, which keeps the
  // full size when an odd width or height is halved.
  const int w = GetInfoPanelWidth(), h = GetInfoPanelHeight();
  out->left = GetLayoutWidth() / 2 - w / 2;
  out->top = GetLayoutHeight() / 2 - h / 2 - GetInfoPanelMargin();
  out->right = out->left + w;
  out->bottom = out->top + h;
}

// Length along the row, whichever way the row runs. The 12 in the own row is the gap ResetHandRows
// leaves beside the drawn tile: 14 tiles of 42 give 600. The other three views share one tile
// width and reserve two extra places.
int CMJGame::GetHandAreaWidth(int view) {
  if (!ViewOk(view)) return 0;
  const int n = GetMaxHandTiles();
  return view == 3 ? n * OwnTileWidth + 12 : (n + 2) * TileDims[5].w + 10;
}

int CMJGame::GetHandAreaDepth(int view) {
  if (!ViewOk(view)) return 0;
  return view == 3 ? OwnTileHeight + 10 : TileDims[4].h + TileDims[4].w;
}

// For views 0 and 2 the length runs down the screen, for 1 and 3 across it. Each area is fixed to
// its own screen edge by the inset, so views 2 and 3 set the right or bottom edge first and
// subtract the depth.
void CMJGame::GetHandAreaRect(int view, RECT* out) {
  if (!ViewOk(view)) return;
  const int W = GetLayoutWidth(), H = GetLayoutHeight();
  const bool small = IsSmallScreen();
  const int len = GetHandAreaWidth(view), dep = GetHandAreaDepth(view);
  const int e = GetHandAreaInset(view);
  // Only the side columns are shifted up; the margin term is the same one that raises the info
  // panel, so they move together.
  const int up = (small ? 16 : 10) + GetInfoPanelMargin();
  switch (view) {
    case 0:
      out->left = e;
      out->top = H / 2 - len / 2 - up;
      out->right = out->left + dep;
      out->bottom = out->top + len;
      break;
    case 1:
      out->left = W / 2 - len / 2;
      out->top = e;
      out->right = out->left + len;
      out->bottom = out->top + dep;
      break;
    case 2:
      out->right = W - e;
      out->left = out->right - dep;
      out->top = H / 2 - len / 2 - up;
      out->bottom = out->top + len;
      break;
    default:
      out->left = W / 2 - len / 2;
      out->right = out->left + len;
      out->bottom = H - e;
      out->top = out->bottom - dep;
      break;
  }
}

int CMJGame::GetHandRowOffsetX(int view) { return view == 2 ? GetHandAreaDepth(2) - TileDims[2].h : 0; }

// View 3 centres the lying tile, edge included, in the depth of the hand area.
int CMJGame::GetHandRowOffsetY(int view) {
  if (view == 1) return TileDims[1].d;
  if (view == 3) return (GetHandAreaDepth(3) - TileDims[3].d - TileDims[3].h) / 2;
  return 0;
}

// The place is always sized like an own tile, even for the other players. It is centred along the
// hand and lies the gap away from it, towards the middle of the table.
void CMJGame::GetOutTileRect(int view, RECT* out) {
  if (!ViewOk(view)) return;
  RECT a{};
  GetHandAreaRect(view, &a);
  const int len = GetHandAreaWidth(view), o = OwnTileWidth, q = OwnTileHeight;
  CMJGameData* data = GetGameData();
  // Without game data the gap falls back to 24, so the rectangle can still be computed.
  const int g = data ? data->GetOutTileGap() : 24;
  switch (view) {
    case 0:
      *out = RECT{a.right + g, a.top + (len - q) / 2, a.right + g + o, a.top + (len - q) / 2 + q};
      break;
    case 1:
      *out = RECT{a.left + (len - o) / 2, a.bottom + g, a.left + (len - o) / 2 + o, a.bottom + g + q};
      break;
    case 2:
      *out = RECT{a.left - g - o, a.top + (len - q) / 2, a.left - g, a.top + (len - q) / 2 + q};
      break;
    default:
      *out = RECT{a.left + (len - o) / 2, a.top - g - q, a.left + (len - o) / 2 + o, a.top - g};
      break;
  }
}

// With four seats each side starts at a different corner of the info panel, so the walls turn
// around it like a pinwheel. Otherwise both columns end at the panel's bottom and side 3 is
// centred below it. The 2 * l leaves room for the stacked tiles: a row is 2 * 10 + 16 = 36 high,
// which is exactly the lower tile's offset of 10 plus its 26.
void CMJGame::GetWallSideRect(int view, RECT* out) {
  if (!ViewOk(view)) return;
  RECT p{};
  GetInfoPanelRect(&p);
  const int n = GetWallSideCount(view);
  const int a = WallTileDims[0], b = WallTileDims[1], c = WallTileDims[2], d = WallTileDims[3],
            l = WallTileDims[4];
  const bool four = GetSeatCount() == 4;
  switch (view) {
    case 0:
      *out = four ? RECT{p.left - b, p.top - 2 * l, p.left, p.top + n * a}
                  : RECT{p.left - b, p.bottom - 2 * l - n * a, p.left, p.bottom};
      break;
    case 1:
      *out = RECT{p.right - n * c, p.top - 2 * l - d, p.right, p.top};
      break;
    case 2:
      *out = four ? RECT{p.right, p.bottom - n * a, p.right + b, p.bottom + 2 * l}
                  : RECT{p.right, p.bottom - 2 * l - n * a, p.right + b, p.bottom};
      break;
    default: {
      const int left = four ? p.left : p.left + ((p.right - p.left) / 2 - (n * c) / 2);
      *out = RECT{left, p.bottom, left + n * c, p.bottom + 2 * l + d};
      break;
    }
  }
}

// Each area holds two lines of ten tiles just outside the view's wall side, so it depends on
// GetWallSideRect and through it on the info panel.
void CMJGame::GetDiscardAreaRect(int view, RECT* out) {
  if (!ViewOk(view)) return;
  RECT s{};
  GetWallSideRect(view, &s);
  const MJTileDims* k = TileDims;
  const bool small = IsSmallScreen(), four = GetSeatCount() == 4;
  // j is the gap between wall and discards, and also the sideways shift of the rows; u shifts the
  // two columns along their wall when four play.
  const int j = small ? 2 : 10, u = small ? 22 : 30;
  switch (view) {
    case 0:
      out->right = s.left - j;
      out->left = out->right - 2 * k[0].h;
      if (four) {
        out->top = s.top + u;
        out->bottom = out->top + 10 * k[0].w + k[0].d;
      } else {
        out->bottom = s.bottom - 10;
        out->top = out->bottom - (10 * k[2].w + k[0].d);
      }
      break;
    case 1:
      out->right = s.right - j;
      out->left = out->right - 10 * k[1].w;
      out->bottom = s.top - j;
      out->top = out->bottom - (2 * k[1].h + k[1].d);
      break;
    case 2:
      out->left = s.right + j;
      out->right = out->left + 2 * k[2].h;
      out->bottom = four ? s.bottom - u : s.bottom - 10;
      out->top = out->bottom - (10 * k[2].w + k[0].d);
      break;
    default:
      out->left = four ? s.left + j : s.left + ((s.right - s.left) / 2 - (10 * k[3].w) / 2);
      out->top = s.bottom + j;
      out->right = out->left + 10 * k[3].w;
      out->bottom = out->top + 2 * k[3].h + k[3].d;
      break;
  }
}

// A strip one tile deep along the inner edge of the hand area, long enough for all flowers. Views
// 0 and 3 are fixed at their top or left end, views 1 and 2 at their bottom or right end;
// GetUsedFlowerRect relies on this.
void CMJGame::GetFlowerAreaRect(int view, RECT* out) {
  if (!ViewOk(view)) return;
  RECT a{};
  GetHandAreaRect(view, &a);
  const MJTileDims* k = TileDims;
  const int f = GetFlowerCount();
  const bool small = IsSmallScreen();
  RECT d{};
  switch (view) {
    case 0:
      out->left = a.right;
      out->right = a.right + k[0].h;
      // On the small screen the fixed end is lined up with a neighbour's discard area instead of
      // the hand: view 0 uses the discards of 1, 1 those of 2, 2 those of 3, and 3 those of 0.
      if (small) {
        GetDiscardAreaRect(1, &d);
        out->top = GetSeatCount() == 4 ? d.top : a.top + k[0].w;
      } else {
        out->top = a.top;
      }
      out->bottom = out->top + f * k[0].w + k[0].d;
      break;
    case 1:
      if (small) {
        GetDiscardAreaRect(2, &d);
        out->right = d.right;
      } else {
        out->right = a.right;
      }
      out->left = out->right - f * k[1].w;
      out->top = a.bottom;
      out->bottom = a.bottom + k[1].d + k[1].h;
      break;
    case 2:
      out->left = a.left - k[2].h;
      out->right = a.left;
      if (small) {
        GetDiscardAreaRect(3, &d);
        out->bottom = d.bottom;
      } else {
        out->bottom = a.bottom;
      }
      out->top = out->bottom - f * k[2].w - k[2].d;
      break;
    default:
      if (small) {
        GetDiscardAreaRect(0, &d);
        out->left = d.left;
      } else {
        out->left = a.left;
      }
      out->right = out->left + f * k[3].w;
      out->top = a.top - k[3].d - k[3].h;
      out->bottom = a.top;
      break;
  }
}

int CMJGame::CountFlowerRecords(int view) {
  if (!ViewOk(view)) return 0;
  // The cap keeps the loop inside the record array when the rules allow more flowers than a row
  // can store.
  const int f = std::min(GetFlowerCount(), MJ_FLOWER_ROW_RECORDS);
  int n = 0;
  for (int i = 0; i < f; ++i) n += m_flower[view][i].nUsed ? 1 : 0;
  return n;
}

// Cuts the flower strip down to the used part, keeping its fixed end. With 8 flowers and 3 used,
// view 1 moves its left edge in by 5 tile widths, while view 3 ends 3 widths from its left. Only
// the number of used records counts, not their positions. With none used, views 1 and 3 get zero
// width, but views 0 and 2 keep a strip as high as the tile edge.
void CMJGame::GetUsedFlowerRect(int view, RECT* out) {
  if (!ViewOk(view)) return;
  RECT r{};
  GetFlowerAreaRect(view, &r);
  const MJTileDims* k = TileDims;
  const int f = GetFlowerCount(), used = CountFlowerRecords(view);
  switch (view) {
    case 0:
      *out = RECT{r.left, r.top, r.right, r.top + used * k[0].w + k[0].d};
      break;
    case 1:
      *out = RECT{r.left + (f - used) * k[1].w, r.top, r.right, r.bottom};
      break;
    case 2:
      *out = RECT{r.left, r.top + (f - used) * k[2].w, r.right, r.bottom};
      break;
    default:
      *out = RECT{r.left, r.top, r.left + used * k[3].w, r.bottom};
      break;
  }
}

namespace {

// Point in rectangle: left and top inclusive, right and bottom exclusive.
bool Contains(int left, int top, int right, int bottom, int x, int y) {
  return x >= left && x < right && y >= top && y < bottom;
}

}  // namespace

// Takes a point in the same coordinates as the records' nX and nY, and returns the index of the
// first own tile hit, or -1. Dimmed tiles are skipped, and each tile reaches 10 further down than
// its height.
int CMJGame::HitTestRect1(int x, int y) {
  const int n = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS);
  for (int i = 0; i < n; ++i) {
    const MJTileRecord& r = m_hand[3][i];
    if (!r.nUsed || r.nInHand != 1 || r.nDimmed == 1) continue;
    if (Contains(r.nX, r.nY, r.nX + OwnTileWidth, r.nY + OwnTileHeight + 10, x, y)) return i;
  }
  return -1;
}

// Looser than HitTestRect1: a tile is hit anywhere in its column over the full depth of the hand
// area, whatever its nY, and dimmed tiles count as well.
int CMJGame::HitTestRect2(int x, int y) {
  const int n = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS);
  const int depth = GetHandAreaDepth(3);
  for (int i = 0; i < n; ++i) {
    const MJTileRecord& r = m_hand[3][i];
    if (!r.nUsed || r.nInHand != 1) continue;
    if (Contains(r.nX, 0, r.nX + OwnTileWidth, depth, x, y)) return i;
  }
  return -1;
}

// --- Areas for a round --------------------------------------------------------------------------

void CMJTableGame::LayoutAllAreas() {
  // The entities made for one round only (score bursts and the like) go.
  for (UINT id : m_trackedEntities) m_engine.DeleteEntity(id);
  m_trackedEntities.clear();
  // Bindings are released before the base class lays out the areas, so no entry carries a control
  // or kind over from the last round.
  ReleaseAllEntities();
  CMJGame::LayoutAllAreas();
  ResetSeatInfo();
}

// Entities are hidden and kept for reuse, not deleted; only the controls are detached. The loop
// starts at 1, so entry 0 is left alone.
void CMJTableGame::ReleaseAllEntities() {
  for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) {
    TileEntityBinding& b = m_tileBinding[i];
    if (b.control) {
      // The control may no longer be found under its handle. The binding is cleared either way, so
      // it cannot keep a stale handle.
      if (ControlRecord* control = GetTileControl(b.control)) {
        if (control->entityId) m_engine.UnbindControl(control);
        control->userBlock = nullptr;
      }
      b.control = 0;
      b.code = 200;
    }
    b.kind = 0;
    if (b.entity) {
      // Back to a plain tile: the next record it shows (a wall tile) is drawn whole, not at the
      // blend or through the key a dimmed or wild tile of the last round left.
      b.entity->SetBlend(1.0);
      ImageEntity::SetColorKey(b.entity, kNoKey);
      b.entity->Hide();
      b.entity->Redraw();
    }
  }
}

// Clears every hand and gives the places their positions relative to the hand area. nUsed stays 0,
// so the hit tests ignore a place until a tile is put there.
void CMJGame::ResetHandRows() {
  std::memset(m_hand, 0, sizeof m_hand);
  const int capacity = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS);
  const int n = std::min(GetMaxHandTiles(), capacity);
  const int len0 = GetHandAreaWidth(0), len3 = GetHandAreaWidth(3), dep2 = GetHandAreaDepth(2);
  for (int v = 0; v < MJ_SEATS; ++v) {
    for (int i = 0; i < capacity; ++i) {
      MJTileRecord& r = m_hand[v][i];
      r.nRow = v;
      if (KeepsEntityWords()) r.nZ = v == 0 ? 2400 - i : v == 3 ? 2800 - i : 2400 + i;
      // Records beyond the largest hand get only their row and depth; code, face and position stay
      // zero.
      if (i >= n) continue;
      r.nCode = 200;
      r.nInHand = 1;
      r.nFace = v == 3 ? 1 : 2;
      switch (v) {
        case 0:
          r.nX = 0;
          // View 0 fills from the bottom up and view 3 from right to left; views 1 and 2 run with
          // growing coordinates.
          r.nY = len0 - 12 - (i + 1) * TileDims[4].w - TileDims[4].h;
          break;
        case 1:
          r.nX = TileDims[1].w * i + 10;
          r.nY = 0;
          break;
        case 2:
          r.nX = dep2 - TileDims[6].d;
          r.nY = TileDims[6].w * i + 12;
          break;
        default:
          // With 14 tiles of 42 the row is 600 long: record 1 stands at 504 and record 13 at 0.
          // Record 0 is then moved to 558, which leaves 12 free between it and record 1, ending at
          // 546.
          r.nX = len3 - 12 - (i + 1) * OwnTileWidth;
          r.nY = 10;
          break;
      }
    }
    // Record 0, the drawn-tile place, stands at the end of its row.
    MJTileRecord& drawn = m_hand[v][0];
    if (v == 0) drawn.nY = len0 - TileDims[4].h - TileDims[4].w;
    if (v == 1) drawn.nX = 0;
    if (v == 2) drawn.nY = 0;
    if (v == 3) drawn.nX = len3 - OwnTileWidth;
  }
}

// --- Wall ---------------------------------------------------------------------------------------

void CMJGame::LayoutWall() {
  std::memset(m_wall, 0, sizeof m_wall);
  const int a = WallTileDims[0], c = WallTileDims[2], l = WallTileDims[4];
  const bool depth = KeepsEntityWords();
  auto SetDepth = [depth](MJTileRecord& upper, MJTileRecord& lower, int zUpper, int zLower) {
    if (!depth) return;
    upper.nZ = zUpper;
    lower.nZ = zLower;
  };
  for (int v = 0; v < MJ_SEATS; ++v) {
    RECT s{};
    GetWallSideRect(v, &s);
    const int n = GetWallSideCount(v), b = GetWallSideStart(v);
    for (int j = 0; j < n; ++j) {
      // A stack takes two neighbouring records, the upper tile first: on a side starting at 34,
      // stack 3 is records 40 and 41.
      const int u = b + 2 * j;
      // An index outside the wall ends this side, so a bad start or count cannot write past
      // m_wall.
      if (u < 0 || u + 1 >= MJ_WALL_RECORDS) break;
      MJTileRecord& upper = m_wall[u];
      MJTileRecord& lower = m_wall[u + 1];
      upper.nRow = lower.nRow = v;
      switch (v) {
        case 0:
          // Side 0 is built from the bottom up. With 17 stacks the side is 17 * 13 + 20 = 241
          // high, so the first upper tile is at 208 and the last at 0.
          upper.nY = (s.bottom - s.top) - a * (j + 1) - 2 * l;
          lower.nY = upper.nY + l - 1;
          // The upper tile gets 200 more than the lower one of its stack. Within a layer, nZ on
          // both columns grows towards the bottom of the screen, so it falls with u here and rises
          // with u on side 2.
          SetDepth(upper, lower, 1400 - u, 1200 - u);
          break;
        case 1:
          upper.nX = lower.nX = c * j;
          lower.nY = l;
          SetDepth(upper, lower, 1200, 1000);
          break;
        case 2:
          upper.nY = a * j;
          lower.nY = a * j + l;
          SetDepth(upper, lower, u + 1400, u + 1200);
          break;
        default:
          // Side 3 runs from right to left: with 17 stacks the width is 289, the first at 272 and
          // the last at 0.
          upper.nX = lower.nX = (s.right - s.left) - c * (j + 1);
          lower.nY = l;
          SetDepth(upper, lower, 1600, 1400);
          break;
      }
    }
  }
}

// Turns a record's position within its side into table coordinates. In the columns the height is
// only the 13 step between stacks; in the rows it is the whole 10 + 16. A bad index leaves *out
// unchanged.
void CMJGame::GetWallTileRect(int index, RECT* out) {
  if (index < 0 || index >= MJ_WALL_RECORDS) return;
  const MJTileRecord& r = m_wall[index];
  RECT s{};
  GetWallSideRect(r.nRow, &s);
  const bool across = r.nRow == 0 || r.nRow == 2;
  const int w = across ? WallTileDims[1] : WallTileDims[2];
  const int h = across ? WallTileDims[0] : WallTileDims[4] + WallTileDims[3];
  *out = RECT{s.left + r.nX, s.top + r.nY, s.left + r.nX + w, s.top + r.nY + h};
}

// Gives the rectangle of the wild indicator in the wall, or an empty one when there is no game
// data, the index is out of range, or the tile is unused or face down. GetWallClickRect tests for
// that empty result.
void CMJGame::GetWallMarkRect(RECT* out) {
  *out = RECT{};
  CMJGameData* data = GetGameData();
  if (!data) return;
  const int i = data->GetWildIndicatorIndex();
  if (i < 0 || i >= MJ_WALL_RECORDS) return;  // an index from the server outside the wall
  const MJTileRecord& r = m_wall[i];
  if (r.nUsed && r.nFace) GetWallTileRect(i, out);
}

// Enlarges the mark to the size of an own tile around the same centre. A 17 x 26 mark with own
// tiles of 54 x 77 moves left by 37 / 2 = 18 and up by 51 / 2 = 25.
void CMJGame::GetWallClickRect(RECT* out) {
  RECT m{};
  GetWallMarkRect(&m);
  if (m.right - m.left <= 0 || m.bottom - m.top <= 0) {
    *out = RECT{};
    return;
  }
  out->left = m.left - (OwnTileWidth - (m.right - m.left)) / 2;
  out->top = m.top - (OwnTileHeight - (m.bottom - m.top)) / 2;
  out->right = out->left + OwnTileWidth;
  out->bottom = out->top + OwnTileHeight;
}

void CMJTableGame::PaintWall() {
  CheckTileBindings();
  ResourceManager& resources = ResourceManager::Instance();
  const int t = std::min(GetTileCount(), MJ_WALL_RECORDS);
  for (int i = 0; i < t; ++i) {
    MJTileRecord& r = m_wall[i];
    // Records with nObject set are passed over, so this pass does not refresh their picture or
    // position.
    if (!r.nUsed || r.nObject) continue;
    const int entry = BindRecord(&r, MJ_AREA_WALL, r.nRow, i);
    TileEntityBinding* b = GetBinding(entry);
    if (!b || !b->entity) continue;
    // The wall pictures hold frames of 22 x 23 (sides 0 and 2) and 17 x 26 (sides 1 and 3).
    const bool across = r.nRow == 0 || r.nRow == 2;
    const int w = across ? 22 : 17, h = across ? 23 : 26;
    const char* name = r.nFace ? (across ? "牌墙正面0" : "牌墙正面1") : (across ? "牌墙背面0" : "牌墙背面1");
    // Face-up frames lie side by side in the picture, so index 5 starts at x = 110 on sides 0 and
    // 2 and at 85 on sides 1 and 3. The back uses the frame at 0.
    const int frameX = r.nFace ? TileImageIndex(r.nCode) * w : 0;
    Entity* e = b->entity;
    ImageEntity::SetImage(e, resources.FindImageId(name), frameX, 0, w, h, kNoKey);
    e->SetBlend(1.0);
    e->SetZ(r.nZ);
    RECT s{};
    GetWallSideRect(r.nRow, &s);
    // The record holds the top left corner, so half the frame plus 1 is added: 12 and 12 for 22 x
    // 23, 9 and 14 for 17 x 26.
    e->MoveTo(s.left + r.nX + w / 2 + 1, s.top + r.nY + h / 2 + 1);
    e->SetSize(w, h);
    // The entity joins the screen only once; while there is no screen it is still set up, and a
    // later call can add it.
    if (!e->IsOnScreen() && m_engine.GetScreen()) e->AddToScreen(m_engine.GetScreen(), kTileLayer);
    e->Show();
    e->Redraw();
  }
}
