/*
 * Runs the turn clock, plays on for seats whose player has left, and shows the round's wild tile.
 * OnTimer hands each clock tick to ClockTick, which for a departed seat arms timer 10 or 11
 * directly, or first timer 9 as a waiting time that arms one of those two when it fires. The
 * seat-left flags decide both whether a seat is played and how long the wait is. A nonzero timer
 * field means armed, and m_timer9Latch blocks a second arming until KillAutoTimers clears it.
 */
#include "mjgame/qubo_game.h"

#include <string>

#include "engine/core/engine_core.h"
#include "engine/resources/image_blitter.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "mjrules/mj_rule_table.h"
#include "mjrules/tiles.h"

CQuboGame::CQuboGame() {
  // The variant's six rule hooks stay in force for the rest of the run.
  InstallQuboRuleHooks();
  for (auto& flag : m_seatLeft) flag = 0;
  m_timer9 = 0;
}

CQuboGame::~CQuboGame() = default;

BOOL CQuboGame::IsRoomOption8() const {
  const CMJGameHost* host = GetMJGameHost();
  return host && (host->GetRoomOptionWord() & 8) ? TRUE : FALSE;
}

void CQuboGame::PlaySeatSoundFile(int seat, const char* fileName) {
  if (fileName) PlaySeatVoice(seat, fileName);
}

// --- Commands -----------------------------------------------------------------------------------

int CQuboGame::OnCommandDefault(UINT command, void* /*arg*/, UINT /*target*/) {
  if (command == CTL_QUIT) {
    m_hand[3][0].nCode = 0;
    ApplyHandData(3);
    // The table ends by the main window's close road, as every other end of a table does.
    if (CMJGameHost* host = GetMJGameHost()) host->CloseMainWindow();
  } else if (command == CTL_DIALECT) {
    ToggleDialect();
  }
  return 1;
}

// --- Timers -------------------------------------------------------------------------------------

namespace {

UINT_PTR ArmGameTimer(UINT_PTR id, UINT ms) {
  CMJGameHost* host = GetMJGameHost();
  return host ? host->SetGameTimer(id, ms) : 0;
}

void KillGameTimer(UINT_PTR id) {
  if (CMJGameHost* host = GetMJGameHost()) host->KillGameTimer(id);
}

}  // namespace

void CQuboGame::OnTimer(UINT_PTR id) {
  const CMJGameHost* host = GetMJGameHost();
  if (host && host->GetClockTimerId() != 0 && id == host->GetClockTimerId()) {
    ClockTick();
    return;
  }
  switch (id) {
    case kSpriteTimer:
      KillGameTimer(kSpriteTimer);
      for (Entity* popup : m_seatPopups)
        if (popup) {
          popup->Hide();
          popup->Redraw();
        }
      break;
    case kLookOnTimer:
      KillGameTimer(kLookOnTimer);
      if (ControlRecord* button = m_lookOnButton) {
        button->SetEnabled(1);
        SetDefaultLook(button, 1);
      }
      break;
    case kTimer9: {
      // Timer 9 is one-shot: it dies whenever it fires, whether or not it armed a follower.
      const bool kept = m_timer9 != 0;
      // This zeroes m_timer9, so its state had to be read beforehand. The latch stays set, so
      // later ticks of the same turn cannot start the wait again.
      KillTimer9();
      if (!kept || !PlaysAtRunningTable()) break;
      const int seat = CurrentSeat();
      if (seat != 3) ArmAutoTimer(seat);
      break;
    }
    case kAutoDrawTimer:
    case kAutoDiscardTimer:
      RunAutoTimer(id);
      break;
    default:
      break;  // 3, 4, 100 and any other id
  }
}

void CQuboGame::ClockTick() {
  if (GetCountdown() > 0) {
    DecrementCountdown();
    PaintClock();
    const int left = GetCountdown();
    // The count is already lowered here, so the sounds run from SND_COUNTDOWN_0 + 5 down to
    // SND_COUNTDOWN_0 + 0 and their ids must be consecutive.
    if (IsClockRunning() && left < 6) PlaySoundRes(SND_COUNTDOWN_0 + left, 1);
    const int seat = CurrentSeat();
    // A departed seat is tested first, so its clock reaching zero does not call OnClockTimeout.
    if (GetSeatLeft(seat))
      ArmSeatAutoPlay(seat);
    else if (left == 0)
      OnClockTimeout();
  }
  // Outside the countdown test, so automatic play goes on ticking after the count has reached
  // zero.
  if (m_autoPlay >= 3) AutoPlayTick();
}

int CQuboGame::CountLiveSeatsBefore(int view) const {
  int rank = 1;
  for (int v = 0; v < view && v < MJ_SEATS; ++v)
    if (m_seatLeft[v] == 0) ++rank;
  return rank;
}

void CQuboGame::ArmAutoTimer(int view) {
  if (!HasDrawnTile(view)) {
    if (!m_timer10) m_timer10 = ArmGameTimer(kAutoDrawTimer, 1000);
  } else if (!m_timer11) {
    m_timer11 = ArmGameTimer(kAutoDiscardTimer, 1000);
  }
}

void CQuboGame::ArmSeatAutoPlay(int view) {
  if (view == 3 || m_timer9Latch || view < 0 || view >= MJ_SEATS) return;
  m_timer9Latch = 1;
  const int rank = CountLiveSeatsBefore(view);
  // Rank 1 means no live seat at a lower view position, so the 1000 ms of timer 10 or 11 is the
  // whole wait.
  if (m_seatLeft[view] && rank == 1) {
    ArmAutoTimer(view);
    return;
  }
  // With view 0 gone and view 1 present, view 2 has rank 2: 12000 ms if its player left, 17000 ms
  // if not.
  ArmTimer9(m_seatLeft[view] ? 6000u * rank : static_cast<UINT>((6 * rank + 5) * 1000));
}

void CQuboGame::ArmTimer9(UINT ms) {
  if (!m_timer9) m_timer9 = ArmGameTimer(kTimer9, ms);
}

void CQuboGame::KillTimer9() {
  if (m_timer9) KillGameTimer(kTimer9);
  m_timer9 = 0;
}

void CQuboGame::KillAutoTimers() {
  KillTimer9();
  CMJGame::KillAutoTimers();
  m_timer9Latch = 0;
}

// --- Wall ---------------------------------------------------------------------------------------

void CQuboGame::SetWallFromGameState() {
  CMJGame::SetWallFromGameState();
  CMJGameData* data = GetGameData();
  // Without an indicator both canvases stay as they are; PrepareNextRound is what hides them
  // between rounds.
  if (!data || !data->HasWildIndicator()) return;
  if (Entity* caption = m_wildCaption) {
    CanvasEntity::Clear(*caption);
    ImageFrameRef frame{};
    GetImageFrameByName(&frame, "宝牌", 0);
    CanvasEntity::DrawImage(*caption, 0, 0, frame, frame.width, frame.height, 0.0, 1.0, BLIT_NO_MATTE);
    caption->Show();
    caption->MoveTo(48, 41);
    caption->Redraw();
  }
  if (Entity* tile = m_wildTileCanvas) {
    CanvasEntity::Clear(*tile);
    ImageFrameRef frame{};
    GetImageFrameByName(&frame, "正面大图", 0);
    // The tile faces lie side by side in one picture, so index 5 starts five tile widths in.
    frame.x = TileImageIndex(data->GetWildTile()) * OwnTileWidth;
    frame.width = OwnTileWidth;
    CanvasEntity::DrawImage(*tile, 40, 2, frame, frame.width, frame.height, 0.0, 1.0, BLIT_NO_MATTE);
    tile->Show();
    tile->MoveTo(45, 42);
    tile->Redraw();
  }
}

int CQuboGame::TileIdsOfKind(int code, int* out) {
  // The code's rank plays no part for suit 4; out needs room for four ids.
  if (TileSuit(code) == 4) {
    for (int i = 0; i < 4; ++i) out[i] = 136 + i;
    return 4;
  }
  return CMJGame::TileIdsOfKind(code, out);
}

bool CQuboGame::WildTintApplies(const MJTileRecord& r, int /*p*/) {
  // A negative wild tile means none is set, and then nothing is tinted.
  const int wild = GetWildTile1();
  return wild >= 0 && r.nFace != 0 &&
         GetTileKind(r.nCode, GetRuleFlags()) == GetTileKind(wild, GetRuleFlags());
}
