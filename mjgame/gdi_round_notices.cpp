// The round's notices as the general table takes them, and the steps both tables share: the
// round's start (areas reset, then the dice, the deal, the turn display and the clock straight
// after each other, blocking the UI thread), the own hand dealt, the round's end (every hand laid
// down face up), a player who left or came back, and the own row from the game data.
#include <algorithm>
#include <string>

#include "mjgame/chat_lines.h"
#include "mjgame/mj_game.h"
#include "net/base/game_notices.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kSoundDeal = 29102;
constexpr int kSoundRoundEnd = 29106;
// The GDI view's start button.
constexpr int kStartButtonId = 1800;
// View timer 3 lays a lifted wild indicator down again; at the round start it stays up 2 s.
constexpr UINT_PTR kWallTimer = 3;
constexpr UINT kIndicatorAtStartMs = 2000;

bool ViewOk(int v) { return v >= 0 && v < MJ_SEATS; }

}  // namespace

// --- Round start ----------------------------------------------------------------------------------

void CMJGame::HideStartButton() {
  const CMJGameHost* host = GetMJGameHost();
  HWND view = host ? host->GetGdiTableWindow() : nullptr;
  if (HWND start = view ? GetDlgItem(view, kStartButtonId) : nullptr) ShowWindow(start, SW_HIDE);
}

bool CMJGame::LiftWildIndicator(UINT ms) {
  CMJGameData* data = GetGameData();
  if (!data || !data->HasWildIndicator()) return false;
  // An index from the server outside the wall marks nothing (and arms nothing to take it back).
  const int indicator = data->GetWildIndicatorIndex();
  if (indicator < 0 || indicator >= std::min(GetTileCount(), MJ_WALL_RECORDS)) {
    Log("wild indicator: its wall index lies outside the wall; not lifted");
    return false;
  }
  m_wall[indicator].nLifted = 1;
  if (CMJGameHost* host = GetMJGameHost()) host->SetGameTimer(kWallTimer, ms);
  PaintWallArea();
  return true;
}

void CMJGame::OnRoundStart() {
  HideStartButton();
  ClearMessageLog();
  LayoutAllAreas();
  SetFlowersFromGameState();
  UpdateOwnHandState(1);
  // The last round's clock goes; the wall is laid afresh.
  PaintClock();
  PaintWall();
  // The dice and the deal wait in the host's pauses, so the UI thread is held about 5 s here (kept
  // so: the GDI view has no timed requests to chain them); notices that arrive meanwhile wait in
  // the queue and run after the round's first turn is shown.
  RollDiceTwice();
  PlayDealAnimation();
  // The dice leave the table with the deal done (the wall may reach into their place); the clock
  // and the stake text over it follow.
  RECT dice{};
  GetDiceRect(&dice);
  RepaintRegion(dice, [this](HDC dc) { DrawWall(dc); });
  ShowTurnState();
  StartClock();
  DrawInfoPanel();
  LiftWildIndicator(kIndicatorAtStartMs);
}

// --- Own row and deal -----------------------------------------------------------------------------

void CMJGame::UpdateOwnHandState(int /*reason*/) {
  SetOwnRowFromGameData();
  const int last = GetLastHandIndex(kOwnView);
  if (last >= 1) SortHandTiles(m_hand[kOwnView], 1, last);
}

void CMJGame::SortDealtHand() {
  const int last = GetLastHandIndex(kOwnView);
  const int first = HasDrawnTile(kOwnView) ? 0 : 1;
  if (last >= first) SortHandTiles(m_hand[kOwnView], first, last);
}

void CMJGame::OnDealHand(const std::uint8_t* data, std::size_t length) {
  DealHandNotice notice;
  // The parser takes at most 32 codes (the hand list's size) and refuses a record without them.
  if (!ParseDealHand(data, length, &notice)) return;
  if (notice.chair != GetOwnChair() || !CheckOwnChair("the dealt hand is not laid")) return;
  int list[MJ_CODE_LIST_WORDS];
  ClearCodeList(list);
  std::copy(notice.codes, notice.codes + notice.count, list);
  DropUnshownCodes(list, "deal");
  SetSeatHand(kOwnView, list);
  SortDealtHand();
  ApplyHandData(kOwnView);
  // Flags 0 play synchronously: the UI thread is held for the deal sound's length, on purpose.
  PlaySoundRes(kSoundDeal, 0);
}

// --- Round end ------------------------------------------------------------------------------------

void CMJGame::MarkWinningSeat(int view, int tile) {
  if (!ViewOk(view)) return;
  MJTileRecord& out = m_outTile[view];
  out.nUsed = 1;
  out.nCode = tile;
  out.nWin = 1;
  PaintOutTile(view);
}

void CMJGame::LayDownRoundEnd(const RoundEndRecord& rec) {
  const std::int32_t* head = rec.head;
  ShowAllOperationButtons(0);
  ClearHandMarks();
  CMJGameData* gameData = GetGameData();
  const int players = std::clamp(GetPlayerCount(), 0, MJ_SEATS);
  // A winning tile that is no tile is shown nowhere: a winner's hand is laid without it.
  const bool winTileShown = IsShownCode(head[RE_WIN_TILE]);
  for (int c = 0; c < players; ++c) {
    const int v = ChairToView(c);
    if (!ViewOk(v)) continue;
    int list[MJ_CODE_LIST_WORDS];
    ClearCodeList(list);
    if (gameData) gameData->GetRoundEndHand(c, list);
    DropUnshownCodes(list, "round end: a hand");
    if (head[RE_WINNER_MARKS + c] > 0 && !winTileShown)
      Log("round end: the winning tile is no tile; left out");
    // Every winner is shown with the winning tile apart (several may win on one discard).
    if (head[RE_WINNER_MARKS + c] > 0 && winTileShown) {
      MarkWinningSeat(v, head[RE_WIN_TILE]);
      if (gameData && gameData->IsWinTileApart()) RemoveCodeFromList(list, head[RE_WIN_TILE]);
      SetHandWithDrawnTile(v, list);
      SetDrawnTile(v, head[RE_WIN_TILE]);
    } else if (HasDrawnTile(v)) {
      SetHandTiles(v, list);
    } else {
      SetHandWithDrawnTile(v, list);
    }
    ApplyHandData(v);
  }
}

void CMJGame::OnRoundEnd(const std::uint8_t* data, std::size_t length) {
  RoundEndRecord rec;
  if (!ParseRoundEnd(data, length, &rec)) return;
  // The general table always plays the round-end sound, even when the record's word 175 asks for
  // silence (kept as it was); flags 0 hold the UI thread for its length.
  PlaySoundRes(kSoundRoundEnd, 0);
  LayDownRoundEnd(rec);
  // The round's result, as the engine's table shows it: the host's result dialog reads it from
  // the game data.
  if (CMJGameHost* host = GetMJGameHost()) host->ShowResult();
}

// --- Player state ---------------------------------------------------------------------------------

bool CMJGame::WriteSeatLine(const char* format, int chair) {
  if (!ViewOk(ChairToView(chair))) {
    Log("player state: a chair not at the table left out");
    return false;
  }
  const CMJGameHost* host = GetMJGameHost();
  const std::string name = host ? host->GetChairPlayerName(chair) : std::string();
  const std::string line = FormatChatLine(format, CHAT_SYSTEM_TAG_COLOR, CHAT_SYSTEM_TEXT_COLOR, name);
  if (line.empty()) return false;
  WriteChatLine(line);
  return true;
}

void CMJGame::OnPlayerLeftOrBack(const std::uint8_t* data, std::size_t length) {
  PlayerStateNotice notice;
  if (!ParsePlayerState(data, length, &notice)) return;
  // The general table keeps no seat-left flags and plays no departed seat: only the line.
  if (notice.kind == PLAYER_STATE_BACK)
    WriteSeatLine("<c=%d>[系统]<c=%d>%s重新回到了游戏!\r\n", notice.chair);
  else if (notice.kind == PLAYER_STATE_GONE)
    WriteSeatLine("<c=%d>[系统]<c=%d>%s离开了游戏!\r\n", notice.chair);
}
