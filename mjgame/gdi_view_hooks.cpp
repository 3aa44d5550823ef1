// What the GDI table view asks of the general class besides drawing: the areas reset for a round
// and its view timers: the turn clock's seconds, the end of the enlarged wild indicator that a
// click on the wall shows for a second, the end of the wild drawn tile's mark, the look-on request
// given back, and the automatic draw and discard for another seat.
#include "mjgame/mj_game.h"

namespace {

constexpr UINT_PTR kWallTimer = 3;
constexpr UINT_PTR kWildMarkTimer = 4;
constexpr UINT_PTR kLookOnTimer = 7;
constexpr int kOwnView = 3;
constexpr int kLookOnButton = 1801;
// The countdown's beeps: one sound a second for the last five seconds of a running clock.
constexpr int kBeepSeconds = 6;
constexpr int kSndCountdown0 = 29000;
constexpr int kCountdownSoundFlags = 1;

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
  CMJGameHost* host = GetMJGameHost();
  if (host && host->GetClockTimerId() != 0 && id == host->GetClockTimerId()) {
    ClockTick();
    return;
  }
  switch (id) {
    case kWallTimer: {
      if (host) host->KillGameTimer(kWallTimer);
      RECT click{};
      GetWallClickRect(&click);
      for (MJTileRecord& r : m_wall) r.nLifted = 0;
      // The click's rectangle from the background and the wall again: the enlarged indicator goes.
      RepaintRegion(click, [this](HDC dc) { DrawWall(dc); });
      break;
    }
    case kWildMarkTimer:
      // The drawn tile shows its own face again: the mark is what draws the wild picture.
      if (host) host->KillGameTimer(kWildMarkTimer);
      m_hand[kOwnView][0].nMarked = 0;
      ApplyHandData(kOwnView);
      break;
    case kLookOnTimer:
      if (host) host->KillGameTimer(kLookOnTimer);
      if (HWND view = host ? host->GetTableViewWindow() : nullptr)
        if (HWND button = GetDlgItem(view, kLookOnButton)) EnableWindow(button, TRUE);
      break;
    case kAutoDrawTimer:
    case kAutoDiscardTimer:
      RunAutoTimer(id);
      break;
    default:
      break;
  }
}

void CMJGame::ClockTick() {
  if (GetCountdown() <= 0) return;
  DecrementCountdown();
  PaintClock();
  const int left = GetCountdown();
  if (IsClockRunning() && left < kBeepSeconds) PlaySoundRes(kSndCountdown0 + left, kCountdownSoundFlags);
  if (left == 0) OnClockTimeout();
}

bool CMJGame::PlaysAtRunningTable() const {
  const CMJGameHost* host = GetMJGameHost();
  return host && host->GetClockTimerId() != 0 && !host->IsLookOn();
}

void CMJGame::RunAutoTimer(UINT_PTR id) {
  const UINT_PTR handle = id == kAutoDrawTimer ? m_timer10 : m_timer11;
  if (!handle || !PlaysAtRunningTable()) return;
  const int seat = TC_GetPointTo() / 2;
  if (seat == kOwnView || seat < 0 || seat >= MJ_SEATS) return;
  const bool drawn = HasDrawnTile(seat) != FALSE;
  if (id == kAutoDrawTimer ? drawn : !drawn) return;
  // The request stops its timer: one automatic draw or discard a turn, whatever the server does
  // next. The turn's next notice kills the timers and lets the next one be armed.
  CMJGameHost* host = GetMJGameHost();
  if (host) host->KillGameTimer(id);
  (id == kAutoDrawTimer ? m_timer10 : m_timer11) = 0;
  if (id == kAutoDrawTimer)
    SendAutoDraw();
  else
    SendAutoDiscard();
}
