// The general table's end of a turn's time: the server says the time ran out, and the client moves
// for the player only while the own claim time on the previous seat's discard still runs.
#include "mjgame/mj_game.h"

namespace {

// The seat before the own one, whose discard the own seat may claim (and chow); the clock hand
// pointing at the own seat.
constexpr int kViewBeforeOwn = 0;
constexpr int kOwnSeatPosition = 6;

}  // namespace

void CMJGame::OnTurnTimeout(const std::uint8_t* /*data*/, std::size_t /*length*/) {
  // The record carries nothing the client reads.
  KillAutoTimers();
  const CMJGameHost* host = GetMJGameHost();
  if (host && host->IsLookOn()) return;
  if (!IsOutTileShown(kViewBeforeOwn) || TC_GetPointTo() != kOwnSeatPosition || GetCountdown() <= 0) return;
  SetOperationMode(0);
  SetCountdown(0);
  OnClockTimeout();
}
