// The operation bar's and the system bar's actions: start, pung, kong, chow, win and pass, the
// look-on request, the screenshot, music, sorting, the tile style and automatic play. Each runs on
// the UI thread; the requests wait for their answers there.
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/controls/button_frame.h"
#include "engine/scene/entity.h"
#include "engine/scene/particle_entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/chat_lines.h"
#include "mjgame/claim_block.h"
#include "mjgame/mj_table_game.h"
#include "net/base/zfk_util.h"
#include "net/client/game_app.h"
#include "net/client/game_ids.h"
#include "platform/base/byte_reader.h"
#include "platform/base/clock.h"

namespace {

constexpr int kOwnView = 3;
// The clock points at the own seat (2 x its view position).
constexpr int kClockAtOwnSeat = 2 * kOwnView;
constexpr int kClockMode = 10;
enum OperationButton : int { kButtonKong = 2, kButtonChow = 3, kButtonPass = 5 };
enum OperationMode : int { kModeNone = 0, kModeKong = 2, kModeChow = 3, kModeWin = 4 };
// The kong and chow buttons show frame 1 and 2 of the strip, frame 5 while their choice is open.
constexpr int kKongFrame = 1, kChowFrame = 2, kCancelFrame = 5;
constexpr int kKongClaimReplyWords = 12;
constexpr int kReadyRecordBytes = 32;
constexpr int kSoundAsync = 5;
constexpr int kSndSort = 29108;
constexpr int kSortSoundFlags = 0x11;
constexpr UINT kLookOnLockMs = 15000;
constexpr int kSortSparkleSpeed = 3;
constexpr double kSortSparkleSpeedUp = 0.3;
constexpr int kSortParticleInterval = 10;
// The chat lines' own colours (COLORREF, written in decimal).
constexpr int kLookOnAskColor = 2906200;
constexpr int kScreenshotTextColor = 16711680;

bool LooksOn() {
  const CMJGameHost* host = GetMJGameHost();
  return host && host->IsLookOn();
}

std::string Colour(int colour) { return "<c=" + std::to_string(colour) + ">"; }

}  // namespace

// --- The operation buttons' looks ----------------------------------------------------------------

int CMJTableGame::OperationButtonFrame(int n) {
  ControlRecord* record = GetOperationButton(n);
  Entity* e = record && record->entityId ? FindEntity(record->entityId) : nullptr;
  const ImageInfo* info = e ? ImageEntity::Info(e) : nullptr;
  return info && OpButtonFrame.cx > 0 ? info->sx / OpButtonFrame.cx : -1;
}

void CMJTableGame::SetOperationButtonFrame(int n, int frame) {
  ControlRecord* record = GetOperationButton(n);
  Entity* e = record && record->entityId ? FindEntity(record->entityId) : nullptr;
  if (ImageInfo* info = e ? ImageEntity::Info(e) : nullptr) {
    info->sx = frame * OpButtonFrame.cx;
    e->Redraw();
  }
}

// --- Start ---------------------------------------------------------------------------------------

bool CMJGame::RequestReady() {
  CMJGameHost* host = GetMJGameHost();
  if (!host) return false;
  std::string text;
  if (host->RequestReady(text)) return true;
  // Refused: the reason, then the table ends by the main window's close road.
  host->ShowMessageBox(text, MB_OK | MB_ICONINFORMATION);
  host->CloseMainWindow();
  return false;
}

void CMJGame::ShowOwnReadyNow() {
  // Through the ready notice's road, without waiting for the server's notice.
  CMJGameHost* host = GetMJGameHost();
  if (!host) return;
  const IGameApp* app = GetGameApp();
  std::uint8_t record[kReadyRecordBytes] = {};
  platform::ByteWriter words(record, sizeof record);
  words.I32(host->GetUserId());
  words.I32(app ? app->GetRoomId() : 0);
  words.I32(app ? app->GetTableId() : 0);
  words.I32(GetOwnChair());
  host->ShowOwnReady(record, sizeof record);
}

void CMJTableGame::OnStartButton() {
  if (LooksOn() || !RequestReady()) return;
  PlaySoundRes(SND_CLICK, kSoundAsync);
  ShowControl(m_startButton, 0);
  ShowOwnReadyNow();
  if (!m_autoPlaySign || !m_autoPlaySign->IsVisible()) m_autoPlay = 0;
  m_autoPlayTicks = 0;
}

// --- Claims, win and pass ------------------------------------------------------------------------

void CMJTableGame::OnPungButton() {
  if (LooksOn()) return;
  PlayOwnVoice(CLAIM_VOICE_PUNG);
  ShowAllOperationButtons(0);
  // The claim's answer is not used: the pung request that follows decides.
  SendPung();
  OwnPung();
}

void CMJTableGame::OnKongButton() {
  if (LooksOn()) return;
  if (TC_GetPointTo() == kClockAtOwnSeat && HasDrawnTile(kOwnView)) {
    // The own turn: the button opens and closes the choice of a kong among the own tiles.
    if (OperationButtonFrame(kButtonKong) == kKongFrame) {
      PlayOwnVoice(CLAIM_VOICE_OWN_KONG);
      MarkValidTiles();
      ApplyHandData(kOwnView);
      SetOperationMode(kModeKong);
      SetOperationButtonFrame(kButtonKong, kCancelFrame);
      return;
    }
    if (m_waitingDecision && GetOperationMode() == kModeKong) return;  // the server holds a kong
    ClearHandMarks();
    ApplyHandData(kOwnView);
    SetOperationMode(kModeNone);
    SetOperationButtonFrame(kButtonKong, kKongFrame);
    return;
  }
  // A kong on another seat's discard. A claim answered 0 leaves the buttons off: the server's
  // next notice decides what follows.
  PlayOwnVoice(CLAIM_VOICE_KONG);
  ShowAllOperationButtons(0);
  std::int32_t reply[kKongClaimReplyWords] = {};
  if (SendKong(reply)) OwnExposedKong();
}

void CMJTableGame::OnChowButton() {
  if (LooksOn() || TC_GetPointTo() != kClockAtOwnSeat) return;
  if (OperationButtonFrame(kButtonChow) == kChowFrame) {
    PlayOwnVoice(CLAIM_VOICE_CHOW);
    SetOperationButton(kButtonKong, 0);
    SetOperationButton(kButtonPass, 0);
    SendChow();
    MarkClaimOptionTiles();
    ApplyHandData(kOwnView);
    SetOperationMode(kModeChow);
    SetOperationButtonFrame(kButtonChow, kCancelFrame);
    return;
  }
  SetOperationButton(kButtonPass, 1);
  ClearHandMarks();
  ApplyHandData(kOwnView);
  SetOperationMode(kModeNone);
  SetOperationButtonFrame(kButtonChow, kChowFrame);
}

void CMJTableGame::OnPassButton() {
  if (LooksOn()) return;
  ShowAllOperationButtons(0);
  SendPass();
}

int CMJTableGame::DoWin() {
  int r = 0;
  if (!SendOwnWin(&r)) return 0;
  if (r == RC_PENDING) {
    m_waitingDecision = 1;
    m_clock.words[kClockMode] = kModeWin;
    ApplyHandData(kOwnView);
    return 0;
  }
  // A failed exchange (0) also answers 1, as the server's refusals do: the server's notices drive
  // the rest, and no caller acts on the answer.
  return r == RC_SEND_FAILED ? 0 : 1;
}

// --- The system bar ------------------------------------------------------------------------------

void CMJTableGame::RequestLookOn() {
  CMJGameHost* host = GetMJGameHost();
  if (!host || !host->IsLookOn() || IsHandFaceUp(kOwnView)) return;
  CMJGameData* data = GetGameData();
  if (!data || !data->IsRoundInPlay()) return;
  PlaySoundRes(SND_CLICK, kSoundAsync);
  // The button stays locked until timer 7 gives it its look back.
  host->SetGameTimer(kLookOnTimer, kLookOnLockMs);
  SetDefaultLook(m_lookOnButton, 0);
  host->AskLookOn();
  WriteChatLine(" " + Colour(kLookOnAskColor) + "请求" +
                ChatMarkupText(host->GetChairPlayerLabel(GetOwnChair())) + "给我看牌\r\n");
}

void CMJTableGame::SaveScreenshot() {
  CMJGameHost* host = GetMJGameHost();
  if (!host) return;
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // Not zero-padded (5 March 2012 09:05:03 gives 2012305_90503); shots within one second get the
  // same name, the later overwriting the earlier.
  const std::string name = host->GetGameName() + "_" + std::to_string(host->GetUserId()) + "_" +
                           std::to_string(t.wYear) + std::to_string(t.wMonth * 100 + t.wDay) + "_" +
                           std::to_string(t.wHour * 10000 + t.wMinute * 100 + t.wSecond);
  const std::string folder = host->GetProgramDir() + "temp/";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) Log(("截图目录" + folder + "无法创建").c_str());
  const std::string path = folder + name + ".jpg";
  if (!host->SaveScreenshot(path)) {
    Log(("游戏截图" + path + "没有保存").c_str());
    return;
  }
  WriteChatLine(Colour(CHAT_SYSTEM_TAG_COLOR) + "[系统]：" + Colour(kScreenshotTextColor) +
                "游戏截图已保存到" + path + "\r\n");
}

void CMJTableGame::ToggleMusic() {
  SoundObject& sound = m_engine.GetSound();
  if (sound.IsMusicOpen() && sound.IsMusicPlaying()) {
    sound.CloseMusic();
    m_musicOn = 0;
    return;
  }
  sound.OpenMusic("default.mp3");
  sound.PlayMusic();
  m_musicOn = 1;
}

void CMJTableGame::SortOwnHand() {
  if (!m_sortSparkle) return;
  if (IsApplyActive(m_sortSparkleApply) || GetOperationMode() != kModeNone || AnyOwnTileDimmed()) return;
  PlaySoundRes(kSndSort, kSortSoundFlags);
  m_sortSparkle->SetSize(3 * OwnTileWidth, OwnTileHeight);
  ShowEntity(m_sortSparkle, 1);
  const int last = GetLastHandIndex(kOwnView);
  if (last < 0) return;
  RECT area{};
  GetHandAreaRect(kOwnView, &area);
  const MJTileRecord& tile = m_hand[kOwnView][last];
  const int y = area.top + tile.nY + OwnTileHeight / 4;
  m_sortSparkle->SetBlend(1.0);
  m_sortSparkle->MoveTo(area.left + tile.nX + OwnTileWidth, y);
  m_sortSparkle->Redraw();
  for (Entity* particles : m_sortParticles) {
    if (!particles) continue;
    ParticleEntity::Restart(*particles, static_cast<UINT>(last * 4), kSortParticleInterval, nullptr);
    StartParticles(particles, 0, 0, nullptr, 0);
  }
  // Across the row to record 0; 210056 sorts the row once it is there.
  MoveEntityTimed(m_sortSparkle, m_sortSparkleApply, area.left + m_hand[kOwnView][0].nX, y, kSortSparkleSpeed,
                  0, 0, kSortSparkleSpeedUp, 0, CTL_SORT_SHOWN, nullptr, 0, 0);
}

void CMJTableGame::NextSkinStyle() {
  const int current = m_skinStyle >= 0 && m_skinStyle < 3 ? m_skinStyle : 0;
  int next = current, chosen = -1;
  for (int k = 0; k < 2 && chosen < 0; ++k) {
    next = (next + 1) % 3;
    if (!m_styleNames[next].empty() && m_styleNames[next] != m_styleNames[current]) chosen = next;
  }
  if (chosen < 0) return;
  // Nothing may draw from a released picture: every tile gives back its entity first, the old
  // style's pictures go, then the new ones come under the same names.
  UnbindAllTiles();
  ReleaseImages();
  LoadTileImages(m_styleNames[chosen].c_str());
  m_skinStyle = chosen;
  for (int bar = 0; bar < 2; ++bar) {
    BUTTONFRAME* frame = bar == 0 ? m_opBar : m_systemBarFrame;
    if (!frame) continue;
    // Each bar keeps its visibility: the claim bar stays out of sight on a table with no claim.
    Entity* e = FindEntity(frame->FrameEntity());
    const int shown = e ? e->IsVisible() : 0;
    frame->SetCount(-1, reinterpret_cast<const int*>(GetBarDescription(bar)), 0);
    if (e) ShowEntity(e, shown);
  }
  RepaintAreaKind(100);
  InvalidateAll();
  // The music comes from the new style's folder.
  SoundObject& sound = m_engine.GetSound();
  if (sound.IsMusicOpen() && sound.IsMusicPlaying()) {
    sound.CloseMusic();
    ToggleMusic();
  }
  SendControlCommand(CTL_BAR_HOVER_END, nullptr, 0, 0);
}

void CMJTableGame::ToggleAutoPlay() {
  if (LooksOn() || !m_autoPlaySign) return;
  ControlRecord* bar = m_systemBar[kAutoPlayBarPlace];
  if (!m_autoPlaySign->IsVisible()) {
    ShowEntity(m_autoPlaySign, 1);
    m_engine.RestartApply(m_autoPlaySignApply);
    WriteChatLine(Colour(CHAT_SYSTEM_TAG_COLOR) + "[系统]" + Colour(CHAT_SYSTEM_TEXT_COLOR) +
                  "游戏已进入系统托管状态，点击鼠标左键解除!\r\n");
    m_autoPlay = 3;
    // Any left click or right press on the table, the bar button included, switches it off.
    SetControlEvent(bar, MEV_CLICK, 0);
    SetMouseEventCommand(MEV_CLICK, CTL_AUTOPLAY + 1, 0);
    SetMouseEventCommand(MEV_RIGHT_PRESS, CTL_AUTOPLAY + 2, 0);
    return;
  }
  ShowEntity(m_autoPlaySign, 0);
  m_engine.SuspendApply(m_autoPlaySignApply, 1);
  WriteChatLine(Colour(CHAT_SYSTEM_TAG_COLOR) + "[系统]" + Colour(CHAT_SYSTEM_TEXT_COLOR) +
                "系统托管终止!\r\n");
  m_autoPlay = 0;
  SetMouseEventCommand(MEV_CLICK, 0, 0);
  SetMouseEventCommand(MEV_RIGHT_PRESS, 0, 0);
  SetControlEvent(bar, MEV_CLICK, CTL_AUTOPLAY);
}
