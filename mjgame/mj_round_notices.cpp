// The round's notices: its start (the table reset and the dice), the own hand dealt and the deal's
// last step, its end (every hand laid down, the winners' bursts, the voice, the score history and
// the result), a looker-on's withdrawn permission, and a player who left, came back or won bonus
// silver. Every handler parses its record first, so a short record changes nothing.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/resources/image_blitter.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "mjgame/chat_lines.h"
#include "mjgame/qubo_game.h"
#include "net/base/game_notices.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kRepaintAll = 100;
// The round-end sound; played synchronously (flags 0), as the deal sound is.
constexpr int kSndRoundEnd = 29106;
// The flags of a sound played asynchronously.
constexpr int kSoundAsync = 5;
constexpr UINT kBonusSpriteMs = 3000;

bool ValidView(int view) { return view >= 0 && view < MJ_SEATS; }

}  // namespace

// --- Round start ----------------------------------------------------------------------------------

void CQuboGame::OnRoundStart() {
  CMJGameHost* host = GetMJGameHost();
  // A looker-on's result dialog of the last round stays open until now; it closes without its sound.
  if (host && host->IsLookOn()) host->CloseResult(1);
  std::fill(std::begin(m_seatLeft), std::end(m_seatLeft), 0);
  if (m_startButton) ShowControl(m_startButton, 0);
  for (Entity* sign : m_readySigns)
    if (sign) ShowEntity(sign, 0);
  ClearMessageLog();
  LayoutAllAreas();
  SetFlowersFromGameState();
  UpdateOwnHandState(1);
  if (m_infoCanvas) ShowEntity(m_infoCanvas, 0);
  if (m_clockFace) ShowEntity(m_clockFace, 0);
  RepaintAreaKind(MJ_AREA_WALL);
  MarkRoundStarted();
  // The dice's animation ends in the deal and, by command, in FinishDealSequence.
  RollDiceTwice();
}

// --- Deal -----------------------------------------------------------------------------------------

void CMJTableGame::FinishDealSequence() {
  SortOwnHand();
  ShowTurnState();
  StartClock();
  DrawInfoPanel();
  RepaintAreaKind(kRepaintAll);
}

// --- Round end ------------------------------------------------------------------------------------

void CMJTableGame::OnRoundEnd(const std::uint8_t* data, std::size_t length) {
  RoundEndRecord rec;
  if (!ParseRoundEnd(data, length, &rec)) return;
  // Flags 0 play synchronously: the UI thread is held for the sound's length, on purpose.
  if (!rec.head[RE_NO_SOUND]) PlaySoundRes(kSndRoundEnd, 0);
  LayDownRoundEnd(rec);
  MarkRoundEnded();
}

void CQuboGame::OnRoundEnd(const std::uint8_t* data, std::size_t length) {
  RoundEndRecord rec;
  if (!ParseRoundEnd(data, length, &rec)) return;
  CMJTableGame::OnRoundEnd(data, length);
  const std::int32_t* head = rec.head;
  CMJGameData* gameData = GetGameData();
  const int winner = gameData ? gameData->GetWinnerChair() : head[RE_WINNER];
  if (winner == -1) {
    PlaySeatSoundFile(kOwnView, "liuju.wav");
  } else {
    const int v = ChairToView(winner);
    if (ValidView(v)) PlaySeatSoundFile(v, head[RE_DISCARDER] == -1 ? "zimo.wav" : "hu1.wav");
  }
  CMJGameHost* host = GetMJGameHost();
  const int players = std::clamp(GetPlayerCount(), 0, MJ_SEATS);
  if (host)
    for (int c = 0; c < players; ++c) host->AddRoundScore(c, head[RE_SILVER_CHANGE + c]);
  // The result dialog reads the round's result from the game object: the game data's copies when
  // it keeps them, else the record's own.
  const std::int32_t* keptHead = gameData ? gameData->GetRoundEndBlock() : nullptr;
  std::memcpy(m_roundEndHead, keptHead ? keptHead : head, sizeof m_roundEndHead);
  for (int i = 0; i < MJ_RESULT_ENTRIES; ++i) {
    const std::uint8_t* entry = gameData ? gameData->GetResultEntry(i) : nullptr;
    std::memcpy(m_roundResults[i], entry ? entry : rec.results[i], MJ_RESULT_ENTRY_BYTES);
  }
  if (host) {
    host->ShowResult();
    host->SetAllBanker(0);
    host->SetAllReady(0);
  }
}

// --- Look-on permission ---------------------------------------------------------------------------

int CMJGame::IsHandFaceUp(int p) { return ValidView(p) && m_hand[p][1].nCode != 200 ? 1 : 0; }

void CMJGame::HideSeatTiles(int p) {
  if (!ValidView(p)) return;
  for (int i = 0; i <= 13; ++i) {
    MJTileRecord& r = m_hand[p][i];
    if (r.nUsed && r.nInHand) r.nCode = 200;
  }
  m_hand[p][0].nCode = 200;
}

void CMJGame::OnLookOnPermission(const std::uint8_t* data, std::size_t length) {
  LookOnPermissionNotice notice;
  if (!ParseLookOnPermission(data, length, &notice)) return;
  const CMJGameHost* host = GetMJGameHost();
  if (!host || !host->IsLookOn()) return;
  // Only this looker-on's withdrawn permission for the watched chair, while its hand shows.
  if (notice.chair != GetOwnChair() || notice.lookOnUser != host->GetUserId() || notice.permission != 0)
    return;
  if (!IsHandFaceUp(kOwnView)) return;
  HideSeatTiles(kOwnView);
  ApplyHandData(kOwnView);
  PlaySoundRes(SND_DEAL, kSoundAsync);
}

// --- Player state ---------------------------------------------------------------------------------

void CQuboGame::OnPlayerLeftOrBack(const std::uint8_t* data, std::size_t length) {
  PlayerStateNotice notice;
  if (!ParsePlayerState(data, length, &notice)) return;
  const CMJGameHost* host = GetMJGameHost();
  // A chair that is not at the table has no name and no seat.
  auto name = [&](int chair) {
    return host && ValidView(ChairToView(chair)) ? host->GetChairPlayerName(chair) : std::string();
  };
  if (notice.kind == PLAYER_STATE_BACK || notice.kind == PLAYER_STATE_GONE ||
      notice.kind == PLAYER_STATE_GONE_TOO) {
    const bool back = notice.kind == PLAYER_STATE_BACK;
    if (!WriteSeatLine(back ? "<c=%d>[系统]<c=%d>%s重新回到了游戏!\r\n" : "<c=%d>[系统]<c=%d>%s断线!\r\n",
                       notice.chair))
      return;
    // The remaining clients play a departed seat (the seat-left automatic play).
    SetSeatLeft(ChairToView(notice.chair), back ? 0 : 1);
    return;
  }
  // Kinds 3-6 and unknown kinds concern this handler in nothing.
  if (notice.kind != PLAYER_STATE_BONUS_SILVER) return;

  PlaySeatSoundFile(kOwnView, "deal.wav");
  if (CMJGameHost* timers = GetMJGameHost()) timers->SetGameTimer(kSpriteTimer, kBonusSpriteMs);
  // The sprite of a chair's seat shows a picture at the seat's label position; a chair not at the
  // table has none.
  auto showSprite = [&](int chair, const char* picture) {
    const int v = ChairToView(chair);
    Entity* sprite = ValidView(v) ? m_seatPopups[v] : nullptr;
    if (!sprite) return;
    CanvasEntity::Clear(*sprite);
    ImageFrameRef frame{};
    GetImageFrameByName(&frame, picture, 0);
    CanvasEntity::DrawImage(*sprite, 0, 0, frame, frame.width, frame.height, 0.0, 1.0, BLIT_NO_MATTE);
    sprite->Show();
    const POINT at = GetSeatLabelPos(v);
    sprite->MoveTo(at.x, at.y);
    sprite->Redraw();
  };
  const int gainer = notice.chair;
  const int payer = notice.payer;
  if (payer == -1) {
    WriteChatLine(FormatChatLine("<c=%d>[系统]<c=%d>宝银提示:%s 得三梭子,其他各家均输一梭子!\r\n",
                                 CHAT_SYSTEM_TAG_COLOR, CHAT_SYSTEM_TAG_COLOR, name(gainer)));
    const int players = std::clamp(GetPlayerCount(), 0, MJ_SEATS);
    for (int c = 0; c < players; ++c) showSprite(c, c == gainer ? "DTHRITY" : "STEN");
  } else {
    WriteChatLine(FormatChatLine("<c=%d>[系统]<c=%d>宝银提示:%s 得一梭子,%s 输一梭子!\r\n",
                                 CHAT_SYSTEM_TAG_COLOR, CHAT_SYSTEM_TAG_COLOR, name(gainer), name(payer)));
    showSprite(gainer, "DTEN");
    showSprite(payer, "STEN");
  }
}
