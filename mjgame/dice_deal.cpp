// The round's opening on the engine-drawn table: the dice roll as chained Applies on the four dice
// entities, then the deal as timed waits, each stage ending with the command that starts the next
// (the command dispatch brings them back here). Nothing blocks the UI thread.
#include <algorithm>

#include "engine/core/engine_core.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/game_data.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_applies.h"
#include "mjgame/table_images.h"

namespace {

constexpr int kRollStepMs = 60;
constexpr int kHoldStepMs = 30;
// The level of the dice Applies (what a cancel of the engine's ready-made requests reaches).
constexpr UINT kDiceApplyLevel = 2;
// Paused until its roll step plays it.
constexpr UINT kDicePaused = 4;
// The dice's centres from the dice rectangle's top-left corner.
constexpr int kLeftDieX = 53, kRightDieX = 159, kDieY = 49;
constexpr int kDealSeatMs = 500;
constexpr int kFlowerSeatMs = 300;
constexpr int kLastHandRecord = 13;

bool ViewOk(int view) { return view >= 0 && view < MJ_SEATS; }

}  // namespace

void CMJTableGame::RollDiceTwice() { QueueDiceRolls(HideLaterCallback); }

void CMJTableGame::QueueDiceRolls(ApplyCallback holdStep) {
  m_opening = kOpeningRunning;
  // 1. First roll (a, b), second roll (c, d); the second only when both its values are above 0.
  std::int32_t dice[4] = {};
  if (CMJGameData* data = GetGameData()) data->GetDice(dice);
  const bool twice = dice[2] > 0 && dice[3] > 0;
  // 2. The left dice of both rolls at one place, the right dice beside them.
  RECT r{};
  GetDiceRect(&r);
  for (int i = 0; i < 4; ++i) {
    const bool right = i % 2 != 0;
    if (m_diceEntities[i])
      m_diceEntities[i]->MoveTo(r.left + (right ? kRightDieX : kLeftDieX), r.top + kDieY);
  }
  // 3. A die shows its value's animation (faces 1-6 of its side). A value outside 1-6 has none: the
  // die keeps what it had and its steps below still run, so the roll's timing and its command stay.
  for (int i = 0; i < 4; ++i) {
    const int v = dice[i];
    if (!m_diceEntities[i] || v < 1 || v > 6) continue;
    const int strip = i % 2 == 0 ? v - 1 : v + 5;
    // The strip is decoded now rather than in the frame that first shows it.
    ResourceManager::Instance().GetImage(GetImage(TIMG_DICE1 + strip));
    AnimationEntity::SetAnimation(m_diceEntities[i], &m_diceAnims[strip], 1.0, kDicePaused);
  }
  // 4. Per roll: roll step left, roll step right, hold step left, hold step right, on the left and
  // right chains, so the second roll starts when the first one's dice have gone. The last request
  // issues CTL_DICE_DONE when it finishes.
  const int rows = twice ? 8 : 4;
  for (int row = 0; row < rows; ++row) {
    const int side = row % 2;
    const bool hold = (row / 2) % 2 != 0;
    Entity* die = m_diceEntities[(row / 4) * 2 + side];
    const UINT command = row == rows - 1 ? static_cast<UINT>(CTL_DICE_DONE) : 0u;
    const ApplyParams p = m_engine.MakeApplyParams(hold ? kHoldStepMs : kRollStepMs, command, nullptr, 0);
    const UINT id = RequestApplyEx(die ? die->GetId() : 0, &p, hold ? holdStep : PlayAnimationCallback,
                                   m_diceApplyGroups[side], 0, 0, kDiceApplyLevel);
    if (!id) Log("dice: a step of the roll was refused by the engine");
  }
}

void CMJTableGame::PlayDealAnimationFwd() { PlayDealAnimation(); }

std::vector<int> CMJTableGame::MarkDealtHands() {
  // A banker chair that maps to no seat marks no hand.
  CMJGameData* data = GetGameData();
  const int banker = data ? ChairToView(data->GetBankerChair()) : -1;
  std::vector<int> order;
  if (!ViewOk(banker)) return order;
  const int seats = std::clamp(GetPlayerCount(), 0, MJ_SEATS);
  for (int k = 0, v = banker; k < seats; ++k, v = PrevActingView(v)) {
    // A dealt hand has no melds: one laid while the dice rolled (a claim a broken server answered
    // out of order) goes, or the row would hold more than a hand.
    bool cleared = false;
    for (MJTileRecord& r : m_hand[v])
      if (r.nUsed && r.nMeld) {
        r = MJTileRecord{};
        cleared = true;
      }
    if (cleared) Log("deal: a meld laid before the deal is cleared");
    // The banker's fourteen, the others' thirteen.
    for (int i = v == banker ? 0 : 1; i <= kLastHandRecord; ++i) {
      m_hand[v][i].nUsed = 1;
      m_hand[v][i].nInHand = 1;
    }
    order.push_back(v);
  }
  return order;
}

void CMJTableGame::PlayDealAnimation() {
  // 1.
  SetWallFromGameState();
  PaintWall();
  // 2-3. From the banker's seat on in playing order, each seat's hand is marked now and shown
  // 500 ms after the one before. Nothing is locked until then: a seat's step shows what its records
  // hold when it runs. Without a banker's seat no hand is marked, but the waits still come, so the
  // round still reaches its first step.
  const std::vector<int> order = MarkDealtHands();
  if (order.empty()) Log("deal: the banker's chair has no seat on this table; no hand is marked");
  const int seats = std::clamp(GetPlayerCount(), 0, MJ_SEATS);
  for (int k = 0; k < seats; ++k)
    StartWait(kDealSeatMs * k, CTL_DEAL_SEAT_DONE, NewDealWord(order.empty() ? -1 : order[k]), 0, 0);
  // 4.
  StartWait(kDealSeatMs * seats, CTL_DEAL_STEP, nullptr, 0, 0);
}

void CMJTableGame::PaintSeatHandWithSound(int view) {
  if (!ViewOk(view)) return;  // the deal without a banker's seat: nothing to lay
  PlaySoundRes(SND_DISCARD, 1);
  ApplyHandData(view);
}

void CMJTableGame::DealAnimationStep() {
  CMJGameData* data = GetGameData();
  const int banker = data ? ChairToView(data->GetBankerChair()) : -1;
  const int seats = ViewOk(banker) ? std::clamp(GetPlayerCount(), 0, MJ_SEATS) : 0;
  // The seats with flowers show them 300 ms apart, in playing order from the banker's.
  int shown = 0;
  for (int k = 0, v = banker; k < seats; ++k, v = PrevActingView(v)) {
    if (CountFlowerRecords(v) <= 0) continue;
    StartWait(kFlowerSeatMs * shown, CTL_DEAL_AREAS_DONE, NewDealWord(v), 0, 0);
    ++shown;
  }
  StartWait(100 * (3 * shown + 3), CTL_DEAL_FINISH, nullptr, 0, 0);
}

void CMJTableGame::FinishDealAtOnce() {
  if (m_opening != kOpeningRunning) return;
  m_opening = kOpeningCut;
  // The dice stop where they are and go; their last step's command no longer comes.
  for (Entity* die : m_diceEntities) {
    if (!die) continue;
    CancelApplies(die->GetId(), kDiceApplyLevel, CANCEL_FREE_ARG);
    ShowEntity(die, 0);
  }
  UnloadMomentPictures();
  // What the deal's steps would have shown, silently: the wall, every hand, the flowers.
  SetWallFromGameState();
  PaintWall();
  for (int v : MarkDealtHands()) {
    ApplyHandData(v);
    ShowFlowerRecords(v);
  }
  FinishDealSequence();
}

// --- The variant ----------------------------------------------------------------------------------

void CQuboGame::RollDiceTwice() { QueueDiceRolls(DiceSoundCallback); }

int CQuboGame::DiceSoundCallback(Entity* owner, ApplyParams* params, ApplyHost* core, DWORD now) {
  // The die has just stopped. The sound does not stop another: while one plays it is dropped.
  if (params && params->w[ApplyParams::kInterval] < HOLD_FIRST_RUN_BELOW)
    if (CMJGameHost* host = GetMJGameHost()) host->PlaySoundRes(SND_DICE, 0x10);
  return HideLaterCallback(owner, params, core, now);
}
