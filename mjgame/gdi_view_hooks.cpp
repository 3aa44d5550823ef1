// What the GDI table view asks of the general class besides drawing: the areas reset for a round
// and the end of the enlarged wild indicator that a click on the wall shows for a second.
#include "mjgame/mj_game.h"

namespace {

constexpr UINT_PTR kWallTimer = 3;

}  // namespace

void CMJGame::LayoutAllAreas() {
  LayoutWall();
  SetWallUsed(1);
  ResetHandRows();
  LayoutDiscards();
  ClearOutTiles();
  LayoutFlowers();
  ResetClock();
}

void CMJGame::OnTimer(UINT_PTR id) {
  if (id != kWallTimer) return;
  if (CMJGameHost* host = GetMJGameHost()) host->KillGameTimer(kWallTimer);
  RECT click{};
  GetWallClickRect(&click);
  for (MJTileRecord& r : m_wall) r.nLifted = 0;
  // The click's rectangle from the background and the wall again: the enlarged indicator goes.
  RepaintRegion(click, [this](HDC dc) { DrawWall(dc); });
}
