// Between rounds: the table readied for the next round once the result is closed, the whole table
// rebuilt from the game data when a running round is entered again, and the chairs' ready signs.
#include <cstdio>

#include "engine/scene/entity.h"
#include "mjgame/qubo_game.h"
#include "net/client/mj_connection.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kRepaintAll = 100;
// The player-state request's value that tells the server this client is back at the table.
constexpr std::int32_t kPlayerBack = 1;

}  // namespace

void CQuboGame::PrepareNextRound() {
  // 1. Only with a main window, while the clock stands and no round runs.
  CMJGameHost* host = GetMJGameHost();
  if (!host || !host->HasMainWindow() || host->GetClockTimerId() != 0 || IsRoundStarted()) return;
  // 2-3. No round in play; the table emptied.
  if (CMJGameData* data = GetGameData()) data->SetGameState(0);
  LayoutAllAreas();
  RepaintAreaKind(kRepaintAll);
  // 4. A player gets the start button back.
  if (!host->IsLookOn()) {
    EnableOperationButtons(0);
    if (m_startButton) ShowControl(m_startButton, 1);
  }
  // 5. Automatic play ends with the round.
  if (m_autoPlaySign && m_autoPlaySign->IsVisible()) ToggleAutoPlay();
  // 6. The treasure tile belongs to the round that ended; so do the wind discs (the next round's
  // banker places them again), and the own one would show through the start button.
  for (Entity* treasure : {m_wildCaption, m_wildTileCanvas})
    if (treasure) ShowEntity(treasure, 0);
  for (Entity* marker : m_windMarkers)
    if (marker) ShowEntity(marker, 0);
}

void CMJGame::TellServerBackAtTable() {
  CMJGameHost* host = GetMJGameHost();
  if (host && !host->IsLookOn()) {
    CMJConnection* conn = GetGameApp() ? host->GetConnection() : nullptr;
    if (conn) conn->SendPlayerState(kPlayerBack);
  }
}

void CMJGame::ResetForNewRound() {
  TellServerBackAtTable();
  // The round runs already: the start button a view or the last round's end left shown goes, as at
  // a round's start.
  HideStartButton();
  RebuildFromGameData();
}

void CQuboGame::ResetForNewRound() {
  // 1. A player tells the server it is at the table again.
  TellServerBackAtTable();
  // 2. Every seat is played by its own player again.
  for (auto& flag : m_seatLeft) flag = 0;
  RebuildFromGameData();
}

void CMJGame::RebuildFromGameData() {
  // 3. No automatic request is due.
  LayoutAllAreas();
  KillAutoTimers();
  // 4. The table from the game data.
  SetWallFromGameState();
  SetDiscardsFromGameState();
  TakeLastDiscard();
  SetFlowersFromGameState();
  RebuildAreas();
  // 5. The own row, the turn, the info panel and the clock.
  UpdateOwnHandState(0);
  ShowTurnState();
  DrawInfoPanel();
  MarkRoundStarted();
  StartClock();
  // 6. The own row sorted (a drawn tile sorts in with the hand) and laid again.
  const int last = GetLastHandIndex(kOwnView);
  const int first = HasDrawnTile(kOwnView) ? 0 : 1;
  if (last >= first) SortHandTiles(m_hand[kOwnView], first, last);
  ApplyHandData(kOwnView);
}

void CQuboGame::ShowReadySprite(int chair) {
  // The signs are kept by chair, wherever the chair sits on the screen.
  if (chair < 0 || chair >= MJ_SEATS) {
    char text[64];
    std::snprintf(text, sizeof text, "ready sign: chair %d is no chair of the table", chair);
    Log(text);
    return;
  }
  ShowEntity(m_readySigns[chair], 1);
  InvalidateAll();
}
