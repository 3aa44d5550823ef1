// The general class's clock ran out (or its pass or claim buttons ended the wait): the client
// moves for its player. A claim waiting on the clock is laid, an open kong choice closed, a chosen
// chow laid (else the own draw), the drawn tile discarded or the turn's draw taken. When the seat
// before the own one is on the clock, the automatic draw or discard for it is armed.
#include "mjgame/mj_game.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kPrevView = 0;  // the seat that plays just before the own seat
constexpr int kOwnSeatHand = 2 * kOwnView;
constexpr int kPrevSeatHand = 2 * kPrevView;
enum Mode : int { kModeNone = 0, kModePung = 1, kModeKong = 2, kModeChow = 3 };
constexpr int kClockRunning = 1;
constexpr int kClockMode = 10;
// The pause before a claim waiting on the clock is laid.
constexpr DWORD kClaimPauseMs = 500;
// Seconds beyond the room's automatic delay before another client plays the seat.
constexpr int kAutoExtraSeconds = 2;

}  // namespace

void CMJGame::OnClockTimeout() {
  CMJGameHost* host = GetMJGameHost();
  if (!host || host->IsLookOn()) return;
  ShowAllOperationButtons(0);
  if (host->GetClockTimerId() == 0) return;
  CMJGameData* data = GetGameData();
  const int turnSeconds = data ? data->GetTurnSeconds() : 0;
  // The seat before the own one on the clock: should its player not move, this client draws or
  // discards for it after the room's delay (the draw also waits out the claim time unless the
  // clock's flag says it has passed).
  if (TC_GetPointTo() == kPrevSeatHand && data) {
    const int delay = data->GetAutoDelaySeconds() + kAutoExtraSeconds;
    if (!HasDrawnTile(kPrevView)) {
      const int seconds = delay + (GetClockFlag() == 0 ? data->GetClaimSeconds() : 0);
      m_timer10 = host->SetGameTimer(kAutoDrawTimer, static_cast<UINT>(seconds) * 1000);
    } else {
      m_timer11 = host->SetGameTimer(kAutoDiscardTimer, static_cast<UINT>(delay) * 1000);
    }
  }
  const bool ownTurn = TC_GetPointTo() == kOwnSeatHand;
  const int mode = GetOperationMode();
  const auto drawForTheTurn = [&] {
    m_clock.words[kClockMode] = kModeNone;
    m_clock.words[kClockRunning] = 1;
    SetCountdown(turnSeconds);
    RequestDraw();
  };
  // 1-2. A claim that waited on the clock is laid now.
  if (mode == kModePung) {
    m_clock.words[kClockMode] = kModeNone;
    host->Pause(kClaimPauseMs);
    OwnPung();
    return;
  }
  if (!ownTurn && mode == kModeKong) {
    m_clock.words[kClockMode] = kModeNone;
    host->Pause(kClaimPauseMs);
    OwnExposedKong();
    return;
  }
  if (!ownTurn) return;
  // 3. An open own kong choice is closed.
  if (mode == kModeKong) {
    m_clock.words[kClockMode] = kModeNone;
    ClearHandMarks();
    ApplyHandData(kOwnView);
  }
  // 4. The chow of the raised tiles; none to lay, the own seat draws instead.
  if (mode == kModeChow) {
    if (!OwnChowChoice()) {
      ClearHandMarks();
      ApplyHandData(kOwnView);
      drawForTheTurn();
    }
    return;
  }
  // 5. The drawn tile goes (a flower is laid out instead).
  if (HasDrawnTile(kOwnView)) {
    GetCursorInView();
    ClearHandMarks();
    if (QueryIsFlower(m_hand[kOwnView][0].nCode))
      OwnFlower(0);
    else
      OwnDiscard(0);
    return;
  }
  // 6. The previous seat's discard untaken: the own draw.
  if (IsOutTileShown(kPrevView)) drawForTheTurn();
}
