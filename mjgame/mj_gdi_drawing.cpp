// The general table drawn with GDI: every tile a keyed blit from the skin's pictures at its
// area's corner plus its record's place, the clock from its three pictures and the stake text in
// the fourth font. The records and rectangles are the ones both tables share.
#include <algorithm>
#include <cstdio>
#include <string>

#include "mjgame/mj_game.h"
#include "platform/skin/skin.h"

namespace {

constexpr int kOwnView = 3;
// Frame sizes of the GDI pictures: lying tiles by orientation picture, standing backs by view,
// wall tiles by side, the own tile.
constexpr SIZE kLyingFrame[MJ_SEATS] = {{33, 32}, {26, 36}, {33, 32}, {26, 36}};
constexpr SIZE kStandingBack[3] = {{19, 49}, {26, 37}, {19, 49}};
constexpr SIZE kWallFrame[MJ_SEATS] = {{22, 23}, {17, 26}, {22, 23}, {17, 26}};
constexpr SIZE kOwnTile{42, 60};

constexpr const char* kSlotNames[GDI_DICE1] = {
    "MJ_SMALLBACK0", "MJ_SMALLBACK1", "MJ_SMALL0",  "MJ_SMALL1", "MJ_BACK0",   "MJ_BACK1",    "MJ_MIDDLE0",
    "MJ_MIDDLE1",    "MJ_MIDDLE2",    "MJ_MIDDLE3", "MJ_SIDE0",  "MJ_SIDE1",   "MJ_SIDE2",    "MJ_LARGE1",
    "MJ_LARGE2",     "MJ_JOKER",      "MJ_HU",      "CLOCK",     "CLOCK_HAND", "CLOCK_DIGIT",
};
constexpr const char* kDiceNames[12] = {"DICE1", "DICE2", "DICE3", "DICE4",  "DICE5",  "DICE6",
                                        "DICE7", "DICE8", "DICE9", "DICE10", "DICE11", "DICE12"};

bool ViewOk(int v) { return v >= 0 && v < MJ_SEATS; }

POINT Corner(const RECT& area, const MJTileRecord& r) { return POINT{area.left + r.nX, area.top + r.nY}; }

}  // namespace

const char* GdiPictureName(int slot) {
  if (slot >= 0 && slot < GDI_DICE1) return kSlotNames[slot];
  if (slot >= GDI_DICE1 && slot < GDI_PICTURE_COUNT) return kDiceNames[slot - GDI_DICE1];
  return "";
}

// --- Resources -----------------------------------------------------------------------------------

void CMJGame::LoadTableResources() {
  CreateFonts();
  LoadSkinBitmaps();
}

void CMJGame::LoadSkinBitmaps() {
  for (int slot = 0; slot < GDI_PICTURE_COUNT; ++slot) {
    // The skin library owns its pictures; the game only keeps their handles.
    m_gdiPictures[slot] = skinppGetBitmapRes(GdiPictureName(slot));
    if (!m_gdiPictures[slot])
      Log(("GDI table: the skin has no picture " + std::string(GdiPictureName(slot)) +
           "; its tiles are not drawn")
              .c_str());
  }
  m_gdiLoaded = true;
}

void CMJGame::CreateFonts() {
  if (m_gdiFonts[0]) return;
  LOGFONT base{};
  GetObject(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &base);
  // The turned fonts write the side seats' texts.
  const int escapements[4] = {2700, 0, 900, 0};
  for (int i = 0; i < 4; ++i) {
    LOGFONT f = base;
    f.lfHeight = -16;
    f.lfWeight = FW_NORMAL;
    f.lfEscapement = escapements[i];
    f.lfOrientation = escapements[i];
    if (escapements[i]) f.lfClipPrecision = 16;
    m_gdiFonts[i] = CreateFontIndirect(&f);
  }
}

// --- Blits ---------------------------------------------------------------------------------------

void CMJGame::BlitGdiFrame(HDC dc, int slot, int frameX, SIZE size, POINT at, COLORREF key) {
  HBITMAP picture = GetGdiPicture(slot);
  if (!picture || !dc) return;  // a picture the skin lacks: nothing is drawn
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, picture);
  TransparentBlitMask(dc, at.x, at.y, size.cx, size.cy, source, frameX, 0, key);
  SelectObject(source, old);
  DeleteDC(source);
}

void CMJGame::DrawLyingFace(HDC dc, int orientation, int code, POINT at) {
  // The skins hold the lying faces by orientation (0 top to the left, 1 upright, 2 top to the
  // right, 3 turned), as the engine's table reads its sheets.
  const int picture = ((orientation % 4) + 4) % 4;
  const SIZE frame = kLyingFrame[picture];
  BlitGdiFrame(dc, GDI_MIDDLE0 + picture, TileImageIndex(code) * frame.cx, frame, at, GDI_TILE_KEY);
}

void CMJGame::DrawOwnTile(HDC dc, const MJTileRecord& r, POINT at, bool dimmedPicture) {
  if (r.nMarked)
    BlitGdiFrame(dc, GDI_JOKER, 0, kOwnTile, at, GDI_TILE_KEY);
  else
    BlitGdiFrame(dc, dimmedPicture && r.nDimmed ? GDI_LARGE2 : GDI_LARGE1,
                 TileImageIndex(r.nCode) * kOwnTile.cx, kOwnTile, at, GDI_TILE_KEY);
}

// --- The whole table -----------------------------------------------------------------------------

void CMJGame::DrawAllAreas(HDC dc) {
  DrawStakeText(dc);
  DrawWall(dc);
  for (int v = 0; v < MJ_SEATS; ++v) {
    if (v == 1 && GetPlayerCount() == 3) continue;  // the empty seat at a three-player table
    DrawHands(dc, v);
    DrawDiscards(dc, v);
    DrawOutTile(dc, v);
    DrawFlowers(dc, v);
  }
  DrawClock(dc);
}

void CMJGame::DrawWall(HDC dc) {
  const int tiles = std::min(GetTileCount(), MJ_WALL_RECORDS);
  auto drawRecord = [&](int i, const RECT& side, int v) {
    if (i < 0 || i >= tiles) return;
    const MJTileRecord& r = m_wall[i];
    if (!r.nUsed) return;
    const SIZE frame = kWallFrame[v];
    const bool across = v == 0 || v == 2;
    if (r.nFace)
      BlitGdiFrame(dc, across ? GDI_SMALL0 : GDI_SMALL1, TileImageIndex(r.nCode) * frame.cx, frame,
                   Corner(side, r), GDI_TILE_KEY);
    else
      BlitGdiFrame(dc, across ? GDI_SMALLBACK0 : GDI_SMALLBACK1, 0, frame, Corner(side, r), GDI_TILE_KEY);
  };
  for (int v : {1, 2, 3, 0}) {
    RECT side{};
    GetWallSideRect(v, &side);
    const int n = GetWallSideCount(v), b = GetWallSideStart(v);
    // Side 0 runs up the left edge, so it is drawn from its last stack back to its first; the
    // lower tile of a stack first, so the upper one covers their overlap.
    for (int k = 0; k < n; ++k) {
      const int j = v == 0 ? n - 1 - k : k;
      drawRecord(b + 2 * j + 1, side, v);
      drawRecord(b + 2 * j, side, v);
    }
  }
  // A lifted, face-up indicator is shown again enlarged at the wall click rectangle.
  for (int i = 0; i < tiles; ++i) {
    const MJTileRecord& r = m_wall[i];
    if (!r.nUsed || !r.nFace || !r.nLifted) continue;
    CMJGameData* data = GetGameData();
    RECT click{};
    GetWallClickRect(&click);
    if (data && click.right > click.left)
      BlitGdiFrame(dc, GDI_LARGE1, TileImageIndex(data->GetWildIndicatorTile()) * kOwnTile.cx, kOwnTile,
                   POINT{click.left, click.top}, GDI_TILE_KEY);
    break;
  }
}

// --- Hands ---------------------------------------------------------------------------------------

void CMJGame::DrawHands(HDC dc, int v) {
  switch (v) {
    case 0:
      DrawHandPos0(dc);
      break;
    case 1:
      DrawHandPos1(dc);
      break;
    case 2:
      DrawHandPos2(dc);
      break;
    case 3:
      DrawHandPos3(dc);
      break;
    default:
      break;
  }
}

void CMJGame::DrawSeatRow(HDC dc, int v) {
  RECT area{};
  GetHandAreaRect(v, &area);
  const int own = (v + 2) % 4;  // the row's own orientation
  const int capacity = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS);
  for (int i = capacity - 1; i >= 0; --i) {
    const MJTileRecord& r = m_hand[v][i];
    if (!r.nUsed) continue;
    const POINT at = Corner(area, r);
    if (r.nInHand == 1) {
      if (r.nFace == 2)
        BlitGdiFrame(dc, GDI_SIDE0 + v, 0, kStandingBack[v], at, GDI_TILE_KEY);
      else if (r.nFace && r.nDir == own)
        DrawLyingFace(dc, r.nDir, r.nCode, at);
      continue;
    }
    if (r.nFace) {
      if (r.nDir != v) DrawLyingFace(dc, r.nDir, r.nCode, at);
    } else if (r.nDir == own) {
      const bool across = v == 0 || v == 2;
      BlitGdiFrame(dc, across ? GDI_BACK0 : GDI_BACK1, 0, kLyingFrame[across ? 0 : 1], at, GDI_TILE_KEY);
    }
  }
}

void CMJGame::DrawHandPos0(HDC dc) { DrawSeatRow(dc, 0); }

void CMJGame::DrawHandPos1(HDC dc) { DrawSeatRow(dc, 1); }

void CMJGame::DrawHandPos2(HDC dc) { DrawSeatRow(dc, 2); }

void CMJGame::DrawHandPos3(HDC dc) {
  RECT area{};
  GetHandAreaRect(kOwnView, &area);
  const int capacity = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS);
  const MJTileRecord* dragged = nullptr;
  for (int i = capacity - 1; i >= 0; --i) {
    const MJTileRecord& r = m_hand[kOwnView][i];
    if (!r.nUsed) continue;
    POINT at = Corner(area, r);
    if (r.nInHand == 1) {
      if (r.nRaised && r.nDrag) {
        dragged = &r;  // drawn last, over the others
        continue;
      }
      if (r.nRaised) at.y = area.top;
      DrawOwnTile(dc, r, at, true);
      continue;
    }
    if (r.nFace) {
      if (r.nDir != kOwnView) DrawLyingFace(dc, r.nDir, r.nCode, at);
    } else if (r.nDir == 1) {
      BlitGdiFrame(dc, GDI_BACK1, 0, kLyingFrame[1], at, GDI_TILE_KEY);
    }
  }
  // The dragged tile at the top of the area, never from the dimmed picture.
  if (dragged) DrawOwnTile(dc, *dragged, POINT{area.left + dragged->nX, area.top}, false);
}

// --- Discards, flowers and out-tiles ---------------------------------------------------------------

void CMJGame::DrawDiscards(HDC dc, int v) {
  switch (v) {
    case 0:
      DrawDiscardsPos0(dc);
      break;
    case 1:
      DrawDiscardsPos1(dc);
      break;
    case 2:
      DrawDiscardsPos2(dc);
      break;
    case 3:
      DrawDiscardsPos3(dc);
      break;
    default:
      break;
  }
}

void CMJGame::DrawFlowers(HDC dc, int v) {
  switch (v) {
    case 0:
      DrawFlowersPos0(dc);
      break;
    case 1:
      DrawFlowersPos1(dc);
      break;
    case 2:
      DrawFlowersPos2(dc);
      break;
    case 3:
      DrawFlowersPos3(dc);
      break;
    default:
      break;
  }
}

// A row of lying tiles of view v in index order, always face up: the general table shows every
// discard and flower face up, whatever its nFace (kept so, the table's own rule). The tiles face
// their own seat, as its melds and laid-down hand do: the row's own orientation (v + 2) mod 4.
void CMJGame::DrawLyingRow(HDC dc, int v, const MJTileRecord* row, int count, const RECT& area) {
  const int own = (v + 2) % 4;
  for (int i = 0; i < count; ++i)
    if (row[i].nUsed) DrawLyingFace(dc, own, row[i].nCode, Corner(area, row[i]));
}

void CMJGame::DrawAreaRow(HDC dc, int v, bool flowers) {
  RECT area{};
  if (flowers) {
    GetFlowerAreaRect(v, &area);
    DrawLyingRow(dc, v, m_flower[v], std::clamp(GetFlowerCount(), 0, MJ_FLOWER_ROW_RECORDS), area);
  } else {
    GetDiscardAreaRect(v, &area);
    DrawLyingRow(dc, v, m_discard[v], MJ_DISCARD_ROW_RECORDS, area);
  }
}

void CMJGame::DrawDiscardsPos0(HDC dc) { DrawAreaRow(dc, 0, false); }
void CMJGame::DrawDiscardsPos1(HDC dc) { DrawAreaRow(dc, 1, false); }
void CMJGame::DrawDiscardsPos2(HDC dc) { DrawAreaRow(dc, 2, false); }
void CMJGame::DrawDiscardsPos3(HDC dc) { DrawAreaRow(dc, 3, false); }
void CMJGame::DrawFlowersPos0(HDC dc) { DrawAreaRow(dc, 0, true); }
void CMJGame::DrawFlowersPos1(HDC dc) { DrawAreaRow(dc, 1, true); }
void CMJGame::DrawFlowersPos2(HDC dc) { DrawAreaRow(dc, 2, true); }
void CMJGame::DrawFlowersPos3(HDC dc) { DrawAreaRow(dc, 3, true); }

void CMJGame::DrawOutTile(HDC dc, int v) {
  if (!ViewOk(v) || !m_outTile[v].nUsed) return;
  const MJTileRecord& r = m_outTile[v];
  RECT place{};
  GetOutTileRect(v, &place);
  BlitGdiFrame(dc, r.nWin ? GDI_HU : GDI_LARGE1, TileImageIndex(r.nCode) * kOwnTile.cx, kOwnTile,
               POINT{place.left, place.top}, GDI_TILE_KEY);
}

// --- Clock and stake -----------------------------------------------------------------------------

void CMJGame::DrawClock(HDC dc) {
  const std::int32_t* w = m_clock.words;
  if (!w[0]) return;
  RECT face{};
  GetClockFaceRect(&face);
  const SIZE faceSize{GetClockSize(), GetClockSize()};
  BlitGdiFrame(dc, GDI_CLOCK, 0, faceSize, POINT{face.left, face.top}, GDI_CLOCK_KEY);
  const int position = std::clamp(w[4], 0, 7);
  BlitGdiFrame(dc, GDI_CLOCK_HAND, position * GDI_CLOCK_HAND_SIZE,
               SIZE{GDI_CLOCK_HAND_SIZE, GDI_CLOCK_HAND_SIZE}, POINT{face.left + w[6], face.top + w[7]},
               GDI_CLOCK_KEY);
  if (!w[3]) return;
  // Two digits of the seconds left, held to 0-99 as the engine's clock shows them.
  const int seconds = std::clamp(w[2], 0, 99);
  const int digits[2] = {seconds / 10, seconds % 10};
  for (int k = 0; k < 2; ++k)
    BlitGdiFrame(dc, GDI_CLOCK_DIGIT, digits[k] * GDI_DIGIT_W, SIZE{GDI_DIGIT_W, GDI_DIGIT_H},
                 POINT{face.left + w[8] + 9 * k, face.top + w[9]}, GDI_CLOCK_KEY);
}

void CMJGame::DrawStakeText(HDC dc) {
  CMJGameData* data = GetGameData();
  if (!dc || !data || !data->IsRoundInPlay()) return;
  RECT r{};
  GetInfoTextRect(&r);
  const int h = (r.bottom - r.top) / 3;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, 0xFFFF);
  HGDIOBJ old = m_gdiFonts[3] ? SelectObject(dc, m_gdiFonts[3]) : nullptr;
  const CMJGameHost* host = GetMJGameHost();
  const std::string banker =
      "庄:" + (host ? host->GetChairPlayerName(data->GetBankerChair()) : std::string());
  TextOut(dc, r.left, r.top + h, banker.c_str(), static_cast<int>(banker.size()));
  const bool silver = data->IsSilverStake() != 0;
  const std::string stake = data->GetFanLabel() + ":" +
                            std::to_string(silver ? data->GetSilverPerFan() : data->GetPointsPerFan()) +
                            (silver ? " 两" : " 分");
  TextOut(dc, r.left, r.top + h + 20, stake.c_str(), static_cast<int>(stake.size()));
  if (old) SelectObject(dc, old);
}
