// The general table's region repaints and its dice and deal. A region is drawn over the GDI
// view's background off screen and copied to the window; without a GDI view (the engine's table)
// nothing happens. The dice and the deal block the UI thread in the host's pauses, as the
// general table always did (kept so: its view has no timed requests to chain them).
#include <algorithm>

#include "mjgame/mj_game.h"

namespace {

constexpr int kSoundDice = 29101;
constexpr int kSoundDeal = 29102;
constexpr int kSoundDiscard = 29103;
constexpr int kLastHandRecord = 13;

bool ViewOk(int v) { return v >= 0 && v < MJ_SEATS; }

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Whether two rectangles share any pixel.
bool Meets(const RECT& a, const RECT& b) {
  return !Empty(a) && !Empty(b) && a.left < b.right && b.left < a.right && a.top < b.bottom &&
         b.top < a.bottom;
}

void PauseFor(DWORD ms) {
  if (CMJGameHost* host = GetMJGameHost()) host->Pause(ms);
}

}  // namespace

HDC CMJGame::GdiBackBufferDC(HDC reference, int width, int height) {
  GdiBackBuffer& b = m_gdiBack;
  if (b.dc && b.width >= width && b.height >= height) return b.dc;
  FreeGdiBackBuffer();
  b.dc = CreateCompatibleDC(reference);
  b.bitmap = b.dc ? CreateCompatibleBitmap(reference, width, height) : nullptr;
  if (!b.bitmap) {
    FreeGdiBackBuffer();
    return nullptr;
  }
  b.old = SelectObject(b.dc, b.bitmap);
  b.width = width;
  b.height = height;
  return b.dc;
}

void CMJGame::FreeGdiBackBuffer() {
  GdiBackBuffer& b = m_gdiBack;
  if (b.dc && b.old) SelectObject(b.dc, b.old);
  if (b.dc) DeleteDC(b.dc);
  if (b.bitmap) DeleteObject(b.bitmap);
  b = GdiBackBuffer{};
}

void CMJGame::RepaintRegion(const RECT& region, const std::function<void(HDC)>& draw) {
  CMJGameHost* host = GetMJGameHost();
  HWND window = host ? host->GetGdiTableWindow() : nullptr;
  if (!window || Empty(region)) return;
  UpdateWindow(window);
  InvalidateRect(window, &region, TRUE);
  PAINTSTRUCT ps{};
  HDC screen = BeginPaint(window, &ps);
  if (!screen) return;
  // The off-screen picture has at least the view's size, so the background lies as the view
  // paints it.
  const int w = std::max(GetTableViewWidth(), static_cast<int>(region.right));
  const int h = std::max(GetTableViewHeight(), static_cast<int>(region.bottom));
  if (HDC off = GdiBackBufferDC(screen, w, h)) {
    // Drawn inside the region only, from black as a new picture starts and in the DC's state as
    // it was made: nothing of an earlier repaint shows through or carries over.
    const int saved = SaveDC(off);
    IntersectClipRect(off, region.left, region.top, region.right, region.bottom);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(off, &region, black);
    DeleteObject(black);
    host->PaintGdiTableBackground(off);
    draw(off);
    RestoreDC(off, saved);
    BitBlt(screen, region.left, region.top, region.right - region.left, region.bottom - region.top, off,
           region.left, region.top, SRCCOPY);
  }
  EndPaint(window, &ps);
}

void CMJGame::PaintWall() {
  // Side by side: one box around the whole wall would wipe the clock and the stake text inside it.
  for (int v = 0; v < MJ_SEATS; ++v) {
    RECT side{};
    GetWallSideRect(v, &side);
    RepaintRegion(side, [this](HDC dc) { DrawWall(dc); });
  }
}

void CMJGame::PaintWallArea() {
  CMJGameHost* host = GetMJGameHost();
  HWND window = host ? host->GetGdiTableWindow() : nullptr;
  CMJGameData* data = GetGameData();
  RECT click{};
  GetWallClickRect(&click);
  if (!window || !data || Empty(click)) return;
  // Straight onto the screen: the enlarged indicator over whatever lies there.
  HDC screen = GetDC(window);
  if (!screen) return;
  BlitGdiFrame(screen, GDI_LARGE1, TileImageIndex(data->GetWildIndicatorTile()) * OwnTileWidth,
               SIZE{OwnTileWidth, OwnTileHeight}, POINT{click.left, click.top}, GDI_TILE_KEY);
  ReleaseDC(window, screen);
}

void CMJGame::PaintDiscards(int v) {
  if (!CheckAreaView(v, "PaintDiscards")) return;
  RECT area{}, flowers{};
  GetDiscardAreaRect(v, &area);
  GetUsedFlowerRect(v, &flowers);
  RepaintRegion(area, [&](HDC dc) {
    DrawDiscards(dc, v);
    if (Meets(flowers, area)) DrawFlowers(dc, v);
  });
}

void CMJGame::PaintOutTile(int v) {
  if (!CheckAreaView(v, "PaintOutTile")) return;
  RECT place{}, discards{}, flowers{};
  GetOutTileRect(v, &place);
  GetDiscardAreaRect(v, &discards);
  GetUsedFlowerRect(v, &flowers);
  RepaintRegion(place, [&](HDC dc) {
    if (Meets(discards, place)) DrawDiscards(dc, v);
    if (Meets(flowers, place)) DrawFlowers(dc, v);
    DrawOutTile(dc, v);
  });
}

void CMJGame::DrawInfoPanel() {
  RECT text{};
  GetInfoTextRect(&text);
  RepaintRegion(text, [this](HDC dc) { DrawStakeText(dc); });
}

void CMJGame::ApplyHandData(int p) {
  if (!ViewOk(p)) return;
  RECT area{};
  GetHandAreaRect(p, &area);
  int a = -1, b = -1;
  NeighbourPairA(p, &a, &b);
  RepaintRegion(area, [&](HDC dc) {
    // The neighbours' rows where they reach into this area, then the row itself.
    bool ownNeighbour = false;
    for (int n : {a, b}) {
      RECT other{};
      if (!ViewOk(n)) continue;
      GetHandAreaRect(n, &other);
      if (!Meets(other, area)) continue;
      DrawHands(dc, n);
      ownNeighbour = ownNeighbour || n == 3;
    }
    DrawHands(dc, p);
    if (p == 1) {
      RECT discards{};
      GetDiscardAreaRect(2, &discards);
      if (Meets(discards, area)) DrawDiscards(dc, 2);
    }
    // The own row stays on top where it reaches into another seat's area.
    if (p != 3 && ownNeighbour) DrawHands(dc, 3);
  });
}

// --- Dice and deal -------------------------------------------------------------------------------

void CMJGame::RollDiceTwice() {
  std::int32_t dice[4] = {};
  if (CMJGameData* data = GetGameData()) data->GetDice(dice);
  RollDice(dice[0], dice[1]);
  PauseFor(600);
  if (dice[2] > 0 && dice[3] > 0) {
    PauseFor(400);
    RollDice(dice[2], dice[3]);
    PauseFor(600);
  }
}

void CMJGame::RollDice(int a, int b) {
  PlaySoundRes(kSoundDice, 1);
  for (int f = 0; f < GDI_DIE_FRAMES; ++f) {
    DrawDice(a, b, f);
    PauseFor(60);
  }
}

void CMJGame::DrawDice(int a, int b, int frame) {
  RECT r{};
  GetDiceRect(&r);
  const int f = std::clamp(frame, 0, GDI_DIE_FRAMES - 1);
  RepaintRegion(r, [&](HDC dc) {
    // A value from the server outside 1-6 has no picture: that die is not drawn.
    if (a >= 1 && a <= 6)
      BlitGdiFrame(dc, GDI_DICE1 + a - 1, f * GDI_DIE_W, SIZE{GDI_DIE_W, GDI_DIE_H}, POINT{r.left, r.top},
                   GDI_TILE_KEY);
    if (b >= 1 && b <= 6)
      BlitGdiFrame(dc, GDI_DICE1 + b + 5, f * GDI_DIE_W, SIZE{GDI_DIE_W, GDI_DIE_H},
                   POINT{r.left + GDI_DIE_W, r.top}, GDI_TILE_KEY);
  });
}

void CMJGame::PlayDealAnimation() {
  SetWallFromGameState();
  PaintWall();
  CMJGameData* data = GetGameData();
  const int banker = data ? ChairToView(data->GetBankerChair()) : -1;
  if (!ViewOk(banker)) {
    Log("deal: the banker's chair has no seat on this table; no hand is marked");
    return;
  }
  const CMJGameHost* host = GetMJGameHost();
  const bool silent = !host || host->IsSilent();
  const int seats = std::clamp(GetPlayerCount(), 0, MJ_SEATS);
  // Each seat's hand (the banker's fourteen) in playing order from the banker's.
  for (int k = 0, v = banker; k < seats; ++k, v = PrevActingView(v)) {
    if (!ViewOk(v)) break;
    for (int i = v == banker ? 0 : 1; i <= kLastHandRecord; ++i) {
      m_hand[v][i].nUsed = 1;
      m_hand[v][i].nInHand = 1;
    }
    ApplyHandData(v);
    if (silent)
      PauseFor(500);
    else
      PlaySoundRes(kSoundDeal, 0);  // played to its end
  }
  // Then the seats' flowers in the same order.
  for (int k = 0, v = banker; k < seats; ++k, v = PrevActingView(v)) {
    if (!ViewOk(v)) break;
    RECT flowers{};
    GetFlowerAreaRect(v, &flowers);
    RepaintRegion(flowers, [this, v](HDC dc) { DrawFlowers(dc, v); });
    if (CountFlowerRecords(v) > 0) PlaySoundRes(kSoundDiscard, 0);
    PauseFor(300);
  }
}
