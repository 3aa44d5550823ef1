// The turn clock drawn with engine entities: the face, the hand that points at the seat whose
// turn it is and moves between seats in steps of 100 ms, and the two digits of the countdown.
#include <algorithm>

#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/mj_table_game.h"
#include "mjgame/table_images.h"

namespace {

constexpr int kClockLayer = 2;
constexpr int kFaceZ = 5000;
constexpr int kHandZ = 5001;
constexpr int kDigitZ = 5002;
constexpr int kFaceSize = 65;
constexpr int kHandSize = 56;
constexpr int kDigitWidth = 8;
constexpr int kDigitHeight = 17;
// The hand and the digits follow the face's moves, visibility, blend and redraws.
constexpr UINT kClockLinkFlags = 0x1802E;
constexpr int kStepInterval = 100;
constexpr int kStepApplyLevel = 2;
constexpr int kOwnSeatPosition = 6;

bool IsHandPosition(int p) { return p >= 0 && p <= 7; }

}  // namespace

void CMJTableGame::BuildClock() {
  const UINT face = GetImage(TIMG_CLOCK), hand = GetImage(TIMG_CLOCK_HAND), digits = GetImage(TIMG_DIGITS);
  m_clockFace =
      CreateImageEntity(kClockLayer, -500, -500, face, 0, 0, kFaceSize, kFaceSize, "", TABLE_KEY_MAGENTA);
  m_clockHand =
      CreateImageEntity(kClockLayer, -500, -500, hand, 0, 0, kHandSize, kHandSize, "", TABLE_KEY_MAGENTA);
  for (Entity*& digit : m_clockDigits)
    digit = CreateImageEntity(kClockLayer, -500, -500, digits, 0, 0, kDigitWidth, kDigitHeight, "",
                              TABLE_KEY_MAGENTA);
  if (!m_clockFace || !m_clockHand || !m_clockDigits[0] || !m_clockDigits[1]) {
    Log("turn clock: its entities could not be made");
    return;
  }
  m_clockFace->SetZ(kFaceZ);
  m_clockHand->SetZ(kHandZ);
  // The hand on the face's centre, the digits 4 pixels left and right of it.
  const int cx = m_clockFace->GetX(), cy = m_clockFace->GetY();
  m_clockHand->MoveTo(cx, cy);
  m_clockDigits[0]->MoveTo(cx - kDigitWidth / 2, cy);
  m_clockDigits[1]->MoveTo(cx + kDigitWidth / 2, cy);
  m_clockHand->Show();
  LinkChildEntity(m_clockFace->GetId(), m_clockHand->GetId(), kClockLinkFlags);
  for (Entity* digit : m_clockDigits) {
    digit->SetZ(kDigitZ);
    digit->Show();
    LinkChildEntity(m_clockFace->GetId(), digit->GetId(), kClockLinkFlags);
  }
  m_clockApplyGroup = NextEventId();
}

void CMJTableGame::SetClockHand(int p) {
  if (!IsHandPosition(p)) {
    Log("SetClockHand(): a hand position outside 0-7 is ignored");
    return;
  }
  m_clock.words[4] = p;
  m_clock.words[5] = p;
}

void CMJTableGame::StartClock() {
  int hand = -1;
  if (!SetClockForCurrentChair(&hand)) return;
  // The hand is drawn where it points at once (a chair at no seat leaves both words as they were).
  if (hand >= 0) m_clock.words[5] = hand;
  if (TC_GetPointTo() == kOwnSeatPosition) RebindTileControls();
  // The view's clock timer is started (a restart would do nothing while it is off).
  if (CMJGameHost* host = GetMJGameHost()) host->StartClockTimer();
}

void CMJTableGame::DropOrphanedStepLists() {
  for (auto it = m_clockSteps.begin(); it != m_clockSteps.end();) {
    const bool running = m_engine.FindApply(it->applyId) != nullptr;
    if (running) it->seenRunning = true;
    // A list whose Apply ran and has gone (cancelled with the hand, or by the engine's end)
    // will take no further step.
    if (!running && it->seenRunning)
      it = m_clockSteps.erase(it);
    else
      ++it;
  }
}

void CMJTableGame::TC_MoveClockHand(int from, int to) {
  if (!IsHandPosition(to)) {
    Log("TC_MoveClockHand(): a hand position outside 0-7 is ignored");
    return;
  }
  m_clock.words[4] = to;
  if (from == kOwnSeatPosition || to == kOwnSeatPosition) RebindTileControls();
  if (from == to) return;
  if (to % 2 == 1) Log("TC_MoveClockHand()ERROR,nEnd%2==1");
  ClockStepList list{};
  const int count = ClockHandSteps(from, to, list.steps);
  if (count == 0) return;  // no step to take: no Apply, no list
  DropOrphanedStepLists();
  m_clockSteps.push_back(list);
  ClockStepList& kept = m_clockSteps.back();
  // The list travels as the command's argument; 210038 answers 0, so the engine never frees it.
  ApplyParams params = m_engine.MakeApplyParams(kStepInterval, CTL_CLOCK_STEP, kept.steps, 0);
  params.w[1] = count;
  const UINT hand = m_clockHand ? m_clockHand->GetId() : 0;
  kept.applyId =
      hand ? RequestApplyEx(hand, &params, RepeatCommandTick, m_clockApplyGroup, 0, 0, kStepApplyLevel) : 0;
  if (kept.applyId == 0) {
    Log("TC_MoveClockHand(): the hand's move was refused");
    m_clockSteps.pop_back();
  }
}

void CMJTableGame::TC_Moveing(void* steps) {
  auto owned = std::find_if(m_clockSteps.begin(), m_clockSteps.end(),
                            [steps](const ClockStepList& l) { return steps && l.steps == steps; });
  if (owned == m_clockSteps.end()) {
    // No list, or one the clock no longer holds (its move was cancelled).
    Log("一个错误的数据TC_Moveing");
    return;
  }
  if (!m_engine.FindApply(owned->applyId)) {
    // The Apply has gone before its last step (cancelled with the hand, or its owner deleted):
    // its completion brings the list once more, and the list goes without a step.
    m_clockSteps.erase(owned);
    return;
  }
  owned->seenRunning = true;
  std::int32_t* list = owned->steps;
  auto isStep = [](std::int32_t s) { return s >= 0 && s <= 8; };
  std::int32_t* step = std::find_if(list, list + 10, isStep);
  const bool stepped = step != list + 10;
  if (stepped) {
    m_clock.words[5] = *step == 8 ? 0 : *step;
    *step = -1;
  }
  // After its last step the list goes; the Apply fires no more.
  if (std::none_of(list, list + 10, isStep)) m_clockSteps.erase(owned);
  if (stepped) PaintClock();
}

void CMJTableGame::PaintClock() {
  Entity* face = m_clockFace;
  if (!face) return;
  if (!m_clock.words[0]) {
    face->Hide();
    face->Redraw();
    return;
  }
  const int position = m_clock.words[5];
  if (m_clockHand && IsHandPosition(position)) {
    ImageEntity::SetImage(m_clockHand, GetImage(TIMG_CLOCK_HAND), position * kHandSize, 0, kHandSize,
                          kHandSize, TABLE_KEY_MAGENTA);
  }
  // Two digits show 0-99: a longer time or a count below 0 would read outside the digit strip.
  const int shown = std::clamp(m_clock.words[2], 0, 99);
  const int digits[2] = {shown / 10, shown % 10};
  for (int i = 0; i < 2; ++i)
    if (m_clockDigits[i])
      ImageEntity::SetImage(m_clockDigits[i], GetImage(TIMG_DIGITS), digits[i] * kDigitWidth, 0, kDigitWidth,
                            kDigitHeight, TABLE_KEY_MAGENTA);
  RECT r{};
  GetClockFaceRect(&r);
  face->MoveTo(r.left + 1 + (face->GetX() - face->GetLeft()), r.top + 1 + (face->GetY() - face->GetTop()));
  face->Show();
  face->Redraw();
}
