// The turn clock ran out: the client moves for its player. A claim the server holds open is asked
// again, an open choice is closed, the drawn tile is discarded or the turn's draw taken; three own
// time-out discards without an own action between them switch automatic play on.
#include "mjgame/qubo_game.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kOwnSeatHand = 2 * kOwnView;
// Operation modes and clock words written here.
enum Mode { kModeNone = 0, kModePung = 1, kModeKong = 2, kModeChow = 3, kModeWin = 4 };
constexpr int kClockRunning = 1;
constexpr int kClockMode = 10;
// The time-out count at which automatic play takes over.
constexpr int kTimeoutsToAutoPlay = 3;

}  // namespace

void CQuboGame::OnClockTimeout() {
  // 1. Only a player's clock; the buttons go, and nothing more while the view's clock is stopped.
  const CMJGameHost* host = GetMJGameHost();
  if (!host || host->IsLookOn()) return;
  ShowAllOperationButtons(0);
  if (host->GetClockTimerId() == 0) return;
  // 2. A seat whose player left is played by the clients still at the table.
  ArmSeatAutoPlay(CurrentSeat());
  const bool ownTurn = TC_GetPointTo() == kOwnSeatHand;
  const int mode = GetOperationMode();
  // 3. An open chow choice loses its marks.
  if (!m_waitingDecision && mode == kModeChow) ClearHandMarks();
  // 4. An own claim the server holds open is asked again.
  if (m_waitingDecision) {
    switch (mode) {
      case kModePung:
        SetOperationMode(kModeNone);
        OwnPung();
        return;
      case kModeKong:
        SetOperationMode(kModeNone);
        if (!HasDrawnTile(kOwnView)) {  // a claimed kong
          OwnExposedKong();
          m_waitingDecision = 0;
          return;
        }
        {  // an own-turn kong: onto the own pung once more when the raised tile completes one
          int raised[MJ_HAND_ROW_RECORDS];
          int others[3] = {-1, -1, -1};
          if (CollectRaisedOwnTiles(raised) == 1 && OtherIdsOfKind(raised[0], others) > 0) {
            const int at = FindHandTile(kOwnView, others[0]);
            if (at >= 0 && m_hand[kOwnView][at].nMeld == 1 && OwnKongOnPung(raised[0])) return;
          }
        }
        m_waitingDecision = 0;
        return;
      case kModeWin:
        SetOperationMode(kModeNone);
        DoWin();
        m_waitingDecision = 0;
        return;
      default:
        break;
    }
  }
  // 5. An open own kong choice is closed.
  if (ownTurn && mode == kModeKong) {
    SetOperationMode(kModeNone);
    ClearHandMarks();
    ApplyHandData(kOwnView);
  }
  // 6. A pending chow is asked again; refused, the own seat draws instead.
  CMJGameData* data = GetGameData();
  const auto startOwnTurnAndDraw = [&] {
    m_clock.words[kClockRunning] = 1;
    SetCountdown(data ? data->GetTurnSeconds() : 0);
    RequestDraw();
  };
  if (m_waitingDecision && mode == kModeChow) {
    if (OwnChowChoice()) return;
    m_waitingDecision = 0;
    ClearHandMarks();
    ApplyHandData(kOwnView);
    m_clock.words[kClockMode] = kModeNone;
    startOwnTurnAndDraw();
    return;
  }
  if (!ownTurn) return;
  // 7. The own turn with a drawn tile: it goes (a flower is laid out instead).
  if (HasDrawnTile(kOwnView)) {
    GetCursorInView();
    ClearHandMarks();
    m_waitingDecision = 0;
    if (QueryIsFlower(m_hand[kOwnView][0].nCode))
      OwnFlower(0);
    else
      OwnDiscard(0);
    // The third time-out in a row switches automatic play on. The switch goes by its indicator,
    // so a further time-out while automatic play is on (or while its indicator still shows after
    // a bar command cleared the count) switches it off: automatic play's lifecycle has it so.
    if (++m_autoPlay >= kTimeoutsToAutoPlay) ToggleAutoPlay();
    return;
  }
  // 8. The own turn after the previous seat's discard: the own draw.
  if (IsOutTileShown(0)) {
    SetOperationMode(kModeNone);
    startOwnTurnAndDraw();
  }
}
