// The own seat's discard, flower and draw, the replacement tile's follow-up shared with the kongs,
// the wild drawn tile's mark and the win offer. Each move sends its request and waits for the
// server's answer on the UI thread (the connection blocks it for the exchange); only then is the
// table laid, in a fixed order: operation state, clock, hand, out-tile, wall, offers.
#include <cstdio>
#include <string>

#include "engine/resources/resource_manager.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/chat_lines.h"
#include "mjgame/claim_block.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"
#include "mjrules/tiles.h"
#include "net/base/game_requests.h"
#include "net/client/mj_connection.h"
#include "platform/base/rect.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kPrevView = 0;  // the seat that plays just before the own seat
constexpr int kLastHandRecord = 13;
// Clock words written here (the others belong to the turn clock).
constexpr int kClockRunning = 1;
// Clock hand positions: 2 x the view position.
constexpr int kOwnSeatHand = 2 * kOwnView;
constexpr int kNextSeatHand = 4;  // view 2, the seat after the own seat
// Reply block words of a draw or a replacement (8 words).
enum ReplyWord : int { kReplyTile = 1, kReplyWall = 2, kReplyFlags = 3 };
constexpr int kReplyWords = 8;
constexpr int kOperationWin = 4;
constexpr int kFlowerVoice = 12;  // "hua0"
constexpr int kDrawSoundFlags = 0x11;
constexpr int kDiscardSoundFlags = 1;
constexpr int kFlyingDiscardZ = 1800;
constexpr int kFlyingDrawOffset = 10;
constexpr int kFlyingDrawSpeed = 4;
constexpr int kWildMarkMs = 1000;
constexpr DWORD kReplacementPauseMs = 200;
constexpr UINT kNoKey = 0xFF00FF;
constexpr int kClockMode = 10;
// The general table's view timer that ends the wild drawn tile's mark.
constexpr UINT_PTR kWildMarkTimer = 4;

// The own hand record a flower or a discard names: records 0-13 holding a hand tile. Automatic
// play can name any index, so a bad one is refused here (logged) before anything is sent.
MJTileRecord* OwnHandRecord(CMJGame& game, MJTileRecord* row, int index, const char* what) {
  if (index >= 0 && index <= kLastHandRecord && row[index].nUsed == 1 && row[index].nInHand == 1)
    return &row[index];
  char text[96];
  std::snprintf(text, sizeof text, "%s: own record %d holds no hand tile; nothing sent", what, index);
  game.Log(text);
  return nullptr;
}

}  // namespace

// --- Shared steps ---------------------------------------------------------------------------------

void CMJGame::PauseOwnMove() {
  // The UI thread waits here, as in the requests: the table is not drawn during the pause.
  if (CMJGameHost* host = GetMJGameHost()) host->Pause(kReplacementPauseMs);
}

void CMJGame::StartOwnTurnClock() {
  m_clock.words[kClockRunning] = 0;
  CMJGameData* data = GetGameData();
  SetCountdown(data ? data->GetTurnSeconds() : 0);
  TC_MoveClockHand(TC_GetPointTo(), kOwnSeatHand);
}

bool CMJGame::ReplyTileKnown(const std::int32_t* reply, const char* move) {
  if (IsValidTileId(reply[kReplyTile])) return true;
  char text[112];
  std::snprintf(text, sizeof text, "own %s: the reply names %d, which is no tile; dropped", move,
                static_cast<int>(reply[kReplyTile]));
  Log(text);
  return false;
}

void CMJGame::FollowReplacement(const std::int32_t* reply, bool pause) {
  // The kong is laid; a replacement of no kind is not: the drawn-tile record stays empty.
  if (!ReplyTileKnown(reply, "replacement")) {
    m_hand[kOwnView][0].nUsed = 0;
    ApplyHandData(kOwnView);
    return;
  }
  if (pause) PauseOwnMove();
  if (QueryIsWild(reply[kReplyTile])) MarkWildDrawnTile();
  m_hand[kOwnView][0].nUsed = 1;
  TakeWallTile(reply[kReplyWall]);
  // A flower still in the hand is played first: no kong or win is offered before it.
  if (MarkSelectableTiles() == 0) {
    CheckOwnKongs();
    SetWinOffer(reply[kReplyFlags]);
  }
  ApplyHandData(kOwnView);
}

// --- Flower ---------------------------------------------------------------------------------------

int CMJGame::OwnFlower(int handIndex) {
  const MJTileRecord* record = OwnHandRecord(*this, m_hand[kOwnView], handIndex, "flower");
  if (!record) return 0;
  const int tile = record->nCode;
  std::string voice;
  ActionSoundName(voice, kFlowerVoice);
  PlayActionSound(kOwnView, voice);
  std::int32_t reply[kReplyWords] = {};
  if (!SendFlower(tile, reply)) return 0;

  ShowAllOperationButtons(0);
  SetOperationMode(0);
  StartOwnTurnClock();
  PlaySoundRes(SND_DRAW, kDrawSoundFlags);
  AddFlowerRecord(kOwnView, tile);
  ShowFlowerRecords(kOwnView);
  ClearHandMarks();
  RemoveHandTile(kOwnView, tile);
  RelayoutSeatHand(kOwnView);
  ApplyHandData(kOwnView);
  if (reply[kReplyTile] == -1) {
    // The wall is empty: no replacement, the turn passes on with the claim time.
    CMJGameData* data = GetGameData();
    SetCountdown(data ? data->GetClaimSeconds() : 0);
    TC_MoveClockHand(kOwnSeatHand, kNextSeatHand);
    return 0;
  }
  // The flower is laid; a replacement of no kind is not.
  if (!ReplyTileKnown(reply, "flower")) return 0;
  PauseOwnMove();
  MJTileRecord& drawn = m_hand[kOwnView][0];
  drawn.nCode = reply[kReplyTile];
  drawn.nInHand = 1;
  drawn.nUsed = 1;
  FollowReplacement(reply, false);
  return 1;
}

// --- Discard --------------------------------------------------------------------------------------

MJTileRecord* CMJGame::DiscardToOutTile(int handIndex) {
  MJTileRecord* record = OwnHandRecord(*this, m_hand[kOwnView], handIndex, "discard");
  if (!record) return nullptr;
  // The server's answer decides: a refused tile (or a failed exchange) stays in the hand.
  const int r = SendDiscardRecord(record->nCode);
  if (r == RC_SEND_FAILED || r == RC_DISCARD_REFUSED) return nullptr;
  MJTileRecord& out = m_outTile[kOwnView];
  out.nCode = record->nCode;
  out.nFace = 1;
  out.nUsed = 1;
  return record;
}

int CMJTableGame::OwnDiscard(int handIndex) {
  MJTileRecord* record = DiscardToOutTile(handIndex);
  if (!record) return 0;
  const int tile = record->nCode;
  // A record that was never shown has no entity to hide.
  if (TileEntityBinding* b = GetBinding(record->nObject); b && b->entity) {
    b->entity->Hide();
    b->entity->Redraw();
  }
  if (m_flyingTile) {
    m_flyingTile->Hide();
    m_flyingTile->Redraw();
  }
  ShowAllOperationButtons(0);
  PlaySoundRes(SND_DISCARD, kDiscardSoundFlags);
  // The tile flies from its place in the hand over the out-tile until 210055 hides it.
  if (m_flyingTile) {
    RECT rect{};
    GetHandAreaRect(kOwnView, &rect);
    ImageEntity::SetImage(m_flyingTile, ResourceManager::Instance().FindImageId("正面大图"),
                          TileImageIndex(tile) * OwnTileWidth, 0, OwnTileWidth, OwnTileHeight, kNoKey);
    m_flyingTile->SetZ(kFlyingDiscardZ);
    m_flyingTile->MoveTo(rect.left + record->nX + OwnTileWidth / 2,
                         rect.top + record->nY + OwnTileHeight / 2);
    m_flyingTile->Show();
    m_flyingTile->Redraw();
  }
  SetOperationMode(0);
  m_clock.words[kClockRunning] = 0;
  CMJGameData* data = GetGameData();
  SetCountdown(data ? data->GetClaimSeconds() : 0);
  TC_MoveClockHand(kOwnSeatHand, kNextSeatHand);
  RemoveHandTile(kOwnView, tile);
  RelayoutSeatHand(kOwnView);
  SendControlCommand(CTL_OWN_DISCARD_SHOWN, nullptr, 0, 0);
  return 1;
}

// --- Draw -----------------------------------------------------------------------------------------

int CMJTableGame::RequestDraw() {
  std::int32_t reply[kReplyWords] = {};
  if (!SendDraw(reply) || reply[kReplyTile] == -1 || !ReplyTileKnown(reply, "draw")) return 0;
  const int tile = reply[kReplyTile];
  TakeDrawReply(reply);

  MJTileRecord& drawn = m_hand[kOwnView][0];
  if (m_flyingTile) {
    RECT rect{};
    GetHandAreaRect(kOwnView, &rect);
    const int x = rect.left + drawn.nX + OwnTileWidth / 2, y = rect.top + drawn.nY + OwnTileHeight / 2;
    const bool wild = QueryIsWild(tile) != 0;
    ImageEntity::SetImage(
        m_flyingTile, wild ? GetImage(TIMG_JOKER) : ResourceManager::Instance().FindImageId("正面大图"),
        wild ? 0 : TileImageIndex(tile) * OwnTileWidth, 0, OwnTileWidth, OwnTileHeight, kNoKey);
    m_flyingTile->SetZ(drawn.nZ);
    m_flyingTile->MoveTo(x - kFlyingDrawOffset, y - kFlyingDrawOffset);
    m_flyingTile->Show();
    m_flyingTile->Redraw();
    // 210054 on arrival hides it and lays the own row with the new tile.
    MoveEntityAnimated(m_flyingTile, 0, x, y, kFlyingDrawSpeed, 0, CTL_DRAWN_TILE_SHOWN, nullptr, 0);
  }
  drawn.nCode = tile;
  drawn.nUsed = 1;
  drawn.nInHand = 1;
  if (MarkSelectableTiles() == 0) {
    CheckOwnKongs();
    SetWinOffer(reply[kReplyFlags]);
  }
  return 1;
}

void CMJGame::TakeDrawReply(const std::int32_t* reply) {
  m_waitingDecision = 0;
  // The previous seat's discard, untaken, goes into its discards. An out-tile no longer shown was
  // claimed or moved already: it is not added a second time.
  const bool untaken = m_outTile[kPrevView].nUsed != 0;
  HideOutTile(kPrevView);
  PlaySoundRes(SND_DRAW, kDrawSoundFlags);
  if (untaken) {
    AddDiscard(kPrevView, m_outTile[kPrevView].nCode);
    PaintDiscards(kPrevView);
  }
  m_ownDrawWall = reply[kReplyWall];
  TakeWallTile(reply[kReplyWall]);
}

// --- Wild drawn tile and the win offer ------------------------------------------------------------

void CMJTableGame::MarkWildDrawnTile() {
  const CMJGameHost* host = GetMJGameHost();
  if (!host || !host->GetTableViewWindow()) return;
  MJTileRecord& drawn = m_hand[kOwnView][0];
  drawn.nMarked = 1;
  if (TileEntityBinding* b = GetBinding(drawn.nObject); b && b->entity) {
    ImageEntity::SetImage(b->entity, GetImage(TIMG_JOKER), 0, 0, OwnTileWidth, OwnTileHeight, kNoKey);
    b->entity->Redraw();
  }
  StartWait(kWildMarkMs, CTL_DRAWN_TILE_CLEAR, nullptr, 0, 0);
}

void CMJGame::SetWinOffer(int flags) {
  std::int32_t* entry = ClaimBlockEntry(CLAIM_ENTRY_WIN);
  const int offered = (flags & CLAIM_FLAG_WIN) == CLAIM_FLAG_WIN ? 1 : 0;
  entry[CLAIM_FIELD_TILE] = m_hand[kOwnView][0].nCode;
  entry[CLAIM_FIELD_OFFERED] = offered;
  SetOperationButton(kOperationWin, offered);
}

// --- The general table's discard, draw and marks (the GDI view's) --------------------------------
// No flying tiles: each move lays its records at once and repaints their regions.

int CMJGame::OwnDiscard(int handIndex) {
  const MJTileRecord* record = DiscardToOutTile(handIndex);
  if (!record) return 0;
  const int tile = record->nCode;
  RemoveHandTile(kOwnView, tile);
  RelayoutSeatHand(kOwnView);
  PlaySoundRes(SND_DISCARD, 0);
  PlayTileSound(kOwnView, tile);
  PaintOutTile(kOwnView);
  ApplyHandData(kOwnView);
  ShowAllOperationButtons(0);
  SetOperationMode(0);
  CMJGameData* data = GetGameData();
  SetCountdown(data ? data->GetClaimSeconds() : 0);
  TC_MoveClockHand(kOwnSeatHand, kNextSeatHand);
  return 1;
}

int CMJGame::RequestDraw() {
  std::int32_t reply[kReplyWords] = {};
  std::string refusal;
  if (!SendDraw(reply, &refusal)) {
    // A lost link has taken the connection's network-failure road already; a refusal is no lost
    // link: the player reads it, and the table stays as it is.
    if (!refusal.empty())
      WriteChatLine(FormatChatLine("<c=%d>[系统]<c=%d>摸牌未成功：%s\r\n", CHAT_SYSTEM_TAG_COLOR,
                                   CHAT_SYSTEM_TEXT_COLOR, refusal));
    return 0;
  }
  if (reply[kReplyTile] == -1 || !ReplyTileKnown(reply, "draw")) return 0;
  const int tile = reply[kReplyTile];
  TakeDrawReply(reply);
  MJTileRecord& drawn = m_hand[kOwnView][0];
  drawn.nCode = tile;
  drawn.nUsed = 1;
  drawn.nInHand = 1;
  if (QueryIsWild(tile) && GetWildRuleSwitch()) MarkWildDrawnTile();
  if (MarkSelectableTiles() == 0) {
    CheckOwnKongs();
    SetWinOffer(reply[kReplyFlags]);
  }
  ApplyHandData(kOwnView);
  return 1;
}

void CMJGame::MarkWildDrawnTile() {
  m_hand[kOwnView][0].nMarked = 1;
  if (CMJGameHost* host = GetMJGameHost()) host->SetGameTimer(kWildMarkTimer, kWildMarkMs);
}

void CMJGame::ShowFlowerRecords(int view) {
  if (!CheckAreaView(view, "flowers")) return;
  RECT flowers{};
  GetFlowerAreaRect(view, &flowers);
  RECT discards{};
  GetDiscardAreaRect(view, &discards);
  RECT overlap{};
  const bool meets = IntersectRect(&overlap, &flowers, &discards) != FALSE;
  RepaintRegion(flowers, [this, view, meets](HDC dc) {
    if (meets) DrawDiscards(dc, view);
    DrawFlowers(dc, view);
  });
}

void CMJGame::SetOperationMode(int mode) { m_clock.words[kClockMode] = mode; }

// --- Requests nothing calls -----------------------------------------------------------------------

BOOL CMJGame::SendLookOnRequest() {
  CMJGameHost* host = GetMJGameHost();
  if (!host || host->IsLookOn()) return FALSE;
  CMJConnection* conn = host->GetConnection();
  return conn ? conn->Send229505() : FALSE;
}
