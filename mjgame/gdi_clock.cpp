// The general table's turn clock: started for the current chair, its hand moved seat by seat with
// a repaint and a pause of 100 ms after each step (the GDI view has no timed requests to carry the
// move, so the UI thread waits in the host's pause, as the general table always did), the claim
// buttons reset and the turn display.
#include <algorithm>
#include <cstdlib>

#include "mjgame/mj_game.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kStepPauseMs = 100;
// Clock words (the turn-clock block).
constexpr int kVisible = 0, kRunning = 1, kCountdown = 2, kDigits = 3, kPointTo = 4, kMode = 10;
// The claim buttons: pung, kong, chow, win, pass.
constexpr int kButtonWin = 4;

bool IsHandPosition(int p) { return p >= 0 && p <= 7; }

bool LooksOn() {
  const CMJGameHost* host = GetMJGameHost();
  return host && host->IsLookOn();
}

}  // namespace

int CMJGame::ClockHandSteps(int from, int to, std::int32_t steps[10]) {
  std::fill(steps, steps + 10, -1);
  int count = 0;
  switch (std::abs(to - from)) {
    case 4:
      for (int k = 1; k <= 4; ++k) steps[count++] = ((from - k) % 8 + 8) % 8;
      break;
    case 6:
      steps[count++] = 7;
      steps[count++] = to;
      break;
    case 2:
      steps[count++] = to > from ? from + 1 : from - 1;
      steps[count++] = to;
      break;
    default:
      break;
  }
  return count;
}

bool CMJGame::SetClockForCurrentChair(int* hand) {
  *hand = -1;
  CMJGameData* data = GetGameData();
  if (!data) {
    Log("StartClock(): no game data");
    return false;
  }
  const int view = ChairToView(data->GetCurrentChair());
  const int limit = data->HasOptionBit8() ? data->GetTurnSeconds() : data->GetClaimSeconds();
  if (IsHandPosition(2 * view))
    m_clock.words[kPointTo] = *hand = 2 * view;
  else
    Log("StartClock(): the current chair has no seat on the table; the hand stays");
  m_clock.words[kVisible] = 1;
  m_clock.words[kRunning] = 1;
  m_clock.words[kCountdown] = limit;
  m_clock.words[kDigits] = 1;
  return true;
}

void CMJGame::StartClock() {
  // Only the hand's target: the general clock draws word 4 and keeps no drawn position.
  int hand = -1;
  if (!SetClockForCurrentChair(&hand)) return;
  if (CMJGameHost* host = GetMJGameHost()) host->StartClockTimer();
  PaintClock();
}

void CMJGame::TC_MoveClockHand(int from, int to) {
  if (!IsHandPosition(to)) {
    Log("TC_MoveClockHand(): a hand position outside 0-7 is ignored");
    return;
  }
  m_clock.words[kPointTo] = to;
  if (from == to) return;
  if (to % 2 == 1) Log("TC_MoveClockHand()ERROR,nEnd%2==1");
  std::int32_t steps[10];
  const int count = ClockHandSteps(from, to, steps);
  // Each step drawn and held for 100 ms on the UI thread: the move blocks for its steps.
  CMJGameHost* host = GetMJGameHost();
  for (int i = 0; i < count; ++i) {
    m_clock.words[kPointTo] = steps[i];
    PaintClock();
    if (host) host->Pause(kStepPauseMs);
  }
}

void CMJGame::PaintClock() {
  RECT face{};
  GetClockFaceRect(&face);
  RepaintRegion(face, [this](HDC dc) { DrawClock(dc); });
}

void CMJGame::ResetOperationButtons() {
  if (LooksOn()) return;
  // The win button stays as it is: a win offer outlives the claim phase that ends here.
  for (int n = 1; n <= 5; ++n)
    if (n != kButtonWin) SetOperationButton(n, 0);
  m_clock.words[kMode] = 0;
}

void CMJGame::ShowTurnState() {
  LayoutOperationButtons();
  ShowAllOperationButtons(0);
  const bool lookOn = LooksOn();
  EnableOperationButtons(lookOn ? 0 : 1);
  CMJGameData* data = GetGameData();
  if (!data || lookOn || ChairToView(data->GetCurrentChair()) != kOwnView) return;
  MarkSelectableTiles();
  CheckOwnKongs();
  SetWinOffer(data->GetTurnClaimFlags());
}
