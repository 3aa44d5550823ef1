// The general class's own hand under the mouse of the GDI table view: the left button raises and
// plays tiles, the right button drags a raised tile to another place in the row (which runs from
// right to left, the drawn tile at the right); the rectangle tests of a tile and of a drop place,
// and the dragged tile's move.
#include "mjgame/mj_table_game.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kLastRowRecord = 17;   // records 0-17 of a row
constexpr int kLastHandRecord = 13;  // records 0-13 hold the hand
constexpr int kClockAtOwnSeat = 6;   // the clock's hand at the own seat: the own decision
constexpr int kTileSoundFlags = 0x11;
constexpr UINT kWallShowMs = 1000;
enum Cursor { kArrow = 0, kHand = 1, kSizeAll = 2 };
enum Mode { kModeNone = 0, kModeKong = 2, kModeChow = 3 };
enum MeldKind { kMeldNone = 0, kMeldPung = 1 };
// Drag-state words of the 18-word block.
enum DragWord { kDragCode, kDragMarked, kDragIndex, kDragX, kDragY, kDragging, kDropped };

bool IsHandTile(const MJTileRecord& r) { return r.nInHand == 1 && r.nUsed == 1; }

bool LooksOn() {
  const CMJGameHost* host = GetMJGameHost();
  return !host || host->IsLookOn();
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

void CMJGame::MoveHandTile(int t) {
  MJTileRecord* row = m_hand[kOwnView];
  const int s = m_dragBlock[kDragIndex];
  const bool source = s >= 0 && s <= kLastRowRecord;
  if (t == -1 && source) {
    // Dropped beyond the row's end: after the last tile when the dragged tile's right edge is
    // still over the row.
    const int last = GetLastHandIndex(kOwnView);
    const RECT row{0, 0, last >= 0 ? m_hand[kOwnView][last].nX + OwnTileWidth : 0, 80};
    if (last >= 0 && Inside(row, m_hand[kOwnView][s].nX + OwnTileWidth, 10)) t = last + 1;
  }
  if (t == 0 && !IsHandTile(row[0])) t = 1;
  if (source) {
    row[s].nRaised = 0;
    row[s].nDrag = 0;
    row[s].nX = m_dragBlock[kDragX];
  }
  // Moving right (toward the drawn tile) the tile lands just before the place it was dropped on,
  // moving left on that place.
  if (source && t != s && t >= 0 && t <= kLastRowRecord) PlaceDraggedTile(s, s < t ? t - 1 : t);
  EndTileDrag();
}

int CMJGame::OnHandMouseDown(UINT /*flags*/, int x, int y) {
  if (LooksOn() || GetOperationMode() != kModeNone) return kArrow;
  m_dragBlock[kDragIndex] = -1;
  const int i = HitTestHand(x, y);
  if (i < 0 || !m_hand[kOwnView][i].nRaised) return kArrow;
  RECT area{};
  GetHandAreaRect(kOwnView, &area);
  const MJTileRecord& r = m_hand[kOwnView][i];
  m_dragBlock[kDragIndex] = i;
  m_dragBlock[kDragCode] = r.nCode;
  m_dragBlock[kDragMarked] = r.nMarked;
  m_dragBlock[kDragX] = r.nX;
  m_dragBlock[kDragY] = r.nY;
  m_handGrabOffset = x - area.left - r.nX;
  return kSizeAll;
}

int CMJGame::OnHandMouseMove(UINT flags, int x, int y) {
  if (LooksOn() || GetOperationMode() != kModeNone) return kArrow;
  m_dragBlock[kDragging] = 0;
  RECT area{};
  GetHandAreaRect(kOwnView, &area);
  const bool right = (flags & MK_RBUTTON) != 0;
  const int s = m_dragBlock[kDragIndex];
  const bool source = s >= 0 && s <= kLastRowRecord;
  auto lowerRaised = [this] {
    const int raised = FindFirstSelected(kOwnView);
    if (raised < 0) return;
    m_hand[kOwnView][raised].nRaised = 0;
    ApplyHandData(kOwnView);
    PlaySoundRes(SND_TILE, kTileSoundFlags);
  };
  if (Inside(area, x, y)) {
    if (right) {
      if (!source) return kArrow;
      m_hand[kOwnView][s].nX = x - m_handGrabOffset - area.left;
      m_hand[kOwnView][s].nDrag = 1;
      ApplyHandData(kOwnView);
      m_dragBlock[kDragging] = 1;
      const CMJGameHost* host = GetMJGameHost();
      if (HWND view = host ? host->GetTableViewWindow() : nullptr) SetCapture(view);
      return kArrow;
    }
    const int i = HitTestHand(x, y);
    if (i < 0) {
      lowerRaised();
      return kArrow;
    }
    if (m_hand[kOwnView][i].nRaised) return kHand;
    if (m_dragBlock[kDropped]) {
      // The first move after a drop raises nothing: the tile under the pointer is the one just
      // dropped.
      m_dragBlock[kDropped] = 0;
      return kHand;
    }
    RaiseHandTile(kOwnView, i);
    ApplyHandData(kOwnView);
    PlaySoundRes(SND_TILE, kTileSoundFlags);
    return kHand;
  }
  if (!right) {
    lowerRaised();
    return kArrow;
  }
  const int last = GetLastHandIndex(kOwnView);
  if (!source || last < 0) return kArrow;
  // Dragged out of the area: dropped after the last tile (left), on the drawn tile's place
  // (right) or on the tile whose column the pointer is in.
  int t = -1;
  if (x <= area.left + m_hand[kOwnView][last].nX) {
    t = last + 1;
  } else if (x >= area.right) {
    t = 0;
  } else {
    const int along = x - m_handGrabOffset - area.left - 1;
    for (int i = 0; i <= kLastHandRecord; ++i) {
      const MJTileRecord& r = m_hand[kOwnView][i];
      if (IsHandTile(r) && along >= r.nX && along < r.nX + OwnTileWidth) {
        t = i;
        break;
      }
    }
  }
  MoveHandTile(t);
  return kArrow;
}

void CMJGame::OnHandClick(UINT /*flags*/, int x, int y) {
  CMJGameData* data = GetGameData();
  RECT click{};
  GetWallClickRect(&click);
  if (data && data->HasWildIndicator() && Inside(click, x, y)) {
    // The wild indicator lifted and shown enlarged for a second (view timer 3 ends it).
    LiftWildIndicator(kWallShowMs);
    return;
  }
  if (LooksOn()) return;
  if (m_dragBlock[kDragging]) GetCursorInView();
  const int mode = GetOperationMode();
  // Modes 6-10 belong to games with extra buttons; these classes have none.
  if (mode >= 6 && mode <= 10 && QueryExtraButton(mode - 6)) return;
  const int i = HitTestHand(x, y);
  if (i < 0 || TC_GetPointTo() != kClockAtOwnSeat) return;
  MJTileRecord& r = m_hand[kOwnView][i];
  // A choice toggles the tile; the number of raised tiles decides whether it is made.
  auto toggle = [&] {
    r.nRaised = r.nRaised ? 0 : 1;
    ApplyHandData(kOwnView);
    int raised = 0;
    for (int k = 0; k <= kLastRowRecord; ++k)
      raised += m_hand[kOwnView][k].nRaised && m_hand[kOwnView][k].nUsed;
    return raised;
  };
  switch (mode) {
    case kModeChow:
      if (toggle() == 2) OwnChowChoice();
      break;
    case kModeKong: {
      if (toggle() != 1 || !r.nRaised) break;
      // The clicked tile is always a hand tile: another copy of its kind tells four in the hand
      // from a pung laid that the tile completes.
      int others[3] = {-1, -1, -1};
      const int at = OtherIdsOfKind(r.nCode, others) > 0 ? FindHandTile(kOwnView, others[0]) : -1;
      if (at < 0) break;
      if (m_hand[kOwnView][at].nMeld == kMeldNone)
        OwnKongFromHand(r.nCode);
      else if (m_hand[kOwnView][at].nMeld == kMeldPung)
        OwnKongOnPung(r.nCode);
      break;
    }
    case kModeNone:
      if (!HasDrawnTile(kOwnView) || !r.nRaised) break;
      if (QueryIsFlower(r.nCode))
        OwnFlower(i);
      else
        OwnDiscard(i);
      break;
    default:
      break;
  }
}
