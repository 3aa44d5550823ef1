// The general class's operation buttons on the GDI table view: start, pung, kong, chow, win and
// pass. The view's push buttons call them; each runs on the UI thread and waits there for its
// request's answer. A claim that another seat may also take leaves its operation mode set and
// runs on the clock: the countdown's time-out lays it then.
#include <string>

#include "mjgame/claim_block.h"
#include "mjgame/mj_game.h"
#include "platform/skin/skin.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kClockAtOwnSeat = 2 * kOwnView;
constexpr int kClockMode = 10;
enum Mode : int { kModeNone = 0, kModePung = 1, kModeKong = 2, kModeChow = 3 };
enum Button : int { kButtonChow = 3, kButtonPass = 5 };
constexpr int kStartButton = 1800;
constexpr int kKongButton = 1812;
constexpr int kSndClick = 29010;
constexpr int kSoundAsync = 5;
constexpr int kKongClaimReplyWords = 12;
// The kong button's caption while the own-turn kong choice is open, and when it is closed.
constexpr const char* kKongCancelCaption = "消";
constexpr const char* kKongCaption = "杠";

bool LooksOn() {
  const CMJGameHost* host = GetMJGameHost();
  return host && host->IsLookOn();
}

// A push button of the table view by id; null without the view or the button.
HWND ViewButton(int id) {
  const CMJGameHost* host = GetMJGameHost();
  HWND view = host ? host->GetTableViewWindow() : nullptr;
  return view ? GetDlgItem(view, id) : nullptr;
}

}  // namespace

void CMJGame::OnStartButton() {
  CMJGameHost* host = GetMJGameHost();
  HWND start = ViewButton(kStartButton);
  if (!host || host->IsLookOn() || !start || !IsWindowVisible(start) || !RequestReady()) return;
  PlaySoundRes(kSndClick, kSoundAsync);
  SkinWindowHiding(start);
  ShowWindow(start, SW_HIDE);
  if (HWND view = host->GetTableViewWindow()) UpdateWindow(view);
  ShowOwnReadyNow();
}

void CMJGame::PlayOwnVoice(int kind) {
  std::string name;
  ActionSoundName(name, kind);
  PlayActionSound(kOwnView, name);
}

void CMJGame::WaitOutClaim(int mode) {
  m_clock.words[kClockMode] = mode;
  DecrementCountdown();
  if (GetCountdown() > 0) return;
  SetCountdown(0);
  OnClockTimeout();
}

void CMJGame::OnPungButton() {
  if (LooksOn()) return;
  PlayOwnVoice(CLAIM_VOICE_PUNG);
  ShowAllOperationButtons(0);
  // The claim's answer is not used: the pung request that follows decides.
  SendPung();
  if (ClaimBlockEntry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OTHER_WIN])
    WaitOutClaim(kModePung);  // another seat may win on the tile: the pung waits for the clock
  else
    OwnPung();
}

void CMJGame::OnKongButton() {
  if (LooksOn()) return;
  if (TC_GetPointTo() == kClockAtOwnSeat && HasDrawnTile(kOwnView)) {
    // The own turn: the button's caption tells whether the choice of a kong is open. Any caption
    // but the cancel one is the closed look, the template's first caption included.
    HWND button = ViewButton(kKongButton);
    const bool open = button && platform::GetWindowTextString(button) == kKongCancelCaption;
    if (!open) {
      PlayOwnVoice(CLAIM_VOICE_OWN_KONG);
      MarkValidTiles();
      ApplyHandData(kOwnView);
      m_clock.words[kClockMode] = kModeKong;
      if (button) SetWindowText(button, kKongCancelCaption);
      return;
    }
    if (m_waitingDecision && GetOperationMode() == kModeKong) return;  // the server holds a kong
    ClearHandMarks();
    ApplyHandData(kOwnView);
    m_clock.words[kClockMode] = kModeNone;
    SetWindowText(button, kKongCaption);
    return;
  }
  // A kong on another seat's discard.
  PlayOwnVoice(CLAIM_VOICE_KONG);
  ShowAllOperationButtons(0);
  std::int32_t reply[kKongClaimReplyWords] = {};
  if (!SendKong(reply)) return;
  if (ClaimBlockEntry(CLAIM_ENTRY_KONG)[CLAIM_FIELD_OTHER_WIN] == 0 && !KongClaimOffersWin(reply))
    OwnExposedKong();
  else
    WaitOutClaim(kModeKong);  // a seat may win on the tile: the kong waits for the clock
}

void CMJGame::OnChowButton() {
  if (LooksOn() || TC_GetPointTo() != kClockAtOwnSeat) return;
  PlayOwnVoice(CLAIM_VOICE_CHOW);
  SetOperationButton(kButtonChow, 0);
  SetOperationButton(kButtonPass, 0);
  SendChow();
  MarkClaimOptionTiles();
  ApplyHandData(kOwnView);
  // The chow is chosen on the claim time: what was used of it is kept in the entry.
  CMJGameData* data = GetGameData();
  const int claimSeconds = data ? data->GetClaimSeconds() : 0;
  ClaimBlockEntry(CLAIM_ENTRY_CHOW)[CLAIM_FIELD_SECONDS_USED] = claimSeconds - GetCountdown();
  SetCountdown(claimSeconds);
  m_clock.words[kClockMode] = kModeChow;
}

void CMJGame::OnPassButton() {
  if (LooksOn()) return;
  ShowAllOperationButtons(0);
  if (TC_GetPointTo() == kClockAtOwnSeat) {
    // The own turn is passed on as its time-out would.
    m_clock.words[kClockMode] = kModeNone;
    SetCountdown(0);
    OnClockTimeout();
    return;
  }
  SendPass();
}

bool CMJGame::SendOwnWin(int* result) {
  if (LooksOn()) return false;
  PlayOwnVoice(CLAIM_VOICE_WIN);
  ShowAllOperationButtons(0);
  if (!ClaimBlockEntry(CLAIM_ENTRY_WIN)[CLAIM_FIELD_OFFERED]) return false;
  *result = HasDrawnTile(kOwnView) ? SendWin() : SendWinAlt();
  return true;
}

int CMJGame::DoWin() {
  int r = 0;
  return SendOwnWin(&r) ? r : 0;
}
