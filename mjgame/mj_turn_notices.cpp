// What the server tells every client of a turn: a tile drawn, a discard, the end of the turn time,
// a flower and its replacement, announced and laid pungs and chows, the three kongs and the win
// chance of a kong the others may rob. Each handler parses its record first (a record shorter than
// its notice is dropped with a log line) and then changes the tile records, the clock, the buttons
// and the sounds. The chairs of a record are not trusted: one at no view position touches no tile
// record and moves no clock hand, and a wall index outside the wall leaves the wall as it is.
// The steps are the general table's and both tables take them; where the entity-drawn table
// differs (a draw, a kong's voices, a win chance's countdown) a parameter of the shared steps says
// so, and its time-out at the turn's end is its own.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "mjgame/qubo_game.h"
#include "net/base/game_notices.h"

namespace {

constexpr int kOwnView = 3;
// Clock words written here (the others belong to the turn clock).
constexpr int kClockRunning = 1;
constexpr int kClockClaimWindow = 11;
// Action voices of the notices (ActionSoundName's kinds).
enum NoticeVoice : int {
  kVoicePungAnnounced = 1,
  kVoiceKongFromHand = 3,
  kVoiceKongExposed = 4,
  kVoiceWinChanceExposed = 5,
  kVoiceKongOnPung = 6,
  kVoiceWinChanceOther = 7,
  kVoiceChowAnnounced = 9,
  kVoiceFlower = 13,
};
// The kong form of a win chance (the form of the kong claim).
constexpr std::int32_t kKongFormExposed = 1;
constexpr std::int32_t kKongFormOnPung = 2;
// A kong from the own tiles leaves the running countdown and adds this much to it.
constexpr int kKongFromHandExtraSeconds = 3;

bool ViewOk(int v) { return v >= 0 && v < MJ_SEATS; }

bool LooksOn() {
  const CMJGameHost* host = GetMJGameHost();
  return host && host->IsLookOn();
}

// False, with a log line, when a code of a record is no tile a record may show (a tile of the set
// or a back): the record cannot be applied and is dropped whole. -1 stands for "none" where a
// record may name no tile.
bool CodesShown(CMJGame& game, const char* notice, std::initializer_list<std::int32_t> codes) {
  for (std::int32_t code : codes)
    if (code != -1 && !CMJGame::IsShownCode(code)) {
      char text[112];
      std::snprintf(text, sizeof text, "turn notice: %s names %d, which is no tile; dropped", notice,
                    static_cast<int>(code));
      game.Log(text);
      return false;
    }
  return true;
}

// False, with a log line, when one of the first `count` tiles of a meld names none (-1): those
// are the tiles the meld lays, so the record cannot be applied and is dropped whole.
bool MeldTilesNamed(CMJGame& game, const char* notice, const std::int32_t* tiles, int count) {
  for (int i = 0; i < count; ++i)
    if (tiles[i] == -1) {
      char text[112];
      std::snprintf(text, sizeof text, "turn notice: %s names no tile in its place %d; dropped", notice, i);
      game.Log(text);
      return false;
    }
  return true;
}

void PlayNoticeVoice(CMJGame& game, int view, int kind) {
  if (!ViewOk(view)) return;
  std::string name;
  game.ActionSoundName(name, kind);
  game.PlayActionSound(view, name);
}

}  // namespace

void CMJGame::KillAutoTimers() {
  CMJGameHost* host = GetMJGameHost();
  if (m_timer10 && host) host->KillGameTimer(CQuboGame::kAutoDrawTimer);
  if (m_timer11 && host) host->KillGameTimer(CQuboGame::kAutoDiscardTimer);
  m_timer10 = 0;
  m_timer11 = 0;
}

// --- Helpers -------------------------------------------------------------------------------------

void CMJGame::TakeWallTile(int index) {
  // Only the game's tiles are wall tiles: the records past them hold none.
  const int tiles = std::min(GetTileCount(), MJ_WALL_RECORDS);
  if (index < 0 || index >= tiles) {
    char text[96];
    std::snprintf(text, sizeof text, "wall index %d outside 0-%d; the wall stays", index, tiles - 1);
    Log(text);
    return;
  }
  m_wall[index].nUsed = 0;
  PaintWall();
}

void CMJGame::HideOutTile(int view) {
  if (!ViewOk(view)) return;
  m_outTile[view].nUsed = 0;
  PaintOutTile(view);
}

// --- Draw, discard, time-out ---------------------------------------------------------------------

void CMJGame::TileDrawnSteps(const std::uint8_t* data, std::size_t length, bool onlyShownOutTile) {
  TileDrawnNotice rec;
  if (!ParseTileDrawn(data, length, &rec)) return;
  if (rec.tile == -1 || !CodesShown(*this, "a draw", {rec.tile})) {
    if (rec.tile == -1) Log("turn notice: a draw names no tile; dropped");
    return;
  }
  KillAutoTimers();
  const int v = ChairToView(rec.chair);
  // The own draw request has laid the tile already: the tile is still held, or (the clock having
  // discarded it before this notice was taken) the notice names the wall tile the reply took.
  if (v == kOwnView && !LooksOn()) {
    const bool echo = m_ownDrawWall >= 0 && rec.wallIndex == m_ownDrawWall;
    if (echo) m_ownDrawWall = -1;
    if (echo || HasDrawnTile(kOwnView)) return;
  }
  CMJGameData* game = GetGameData();
  if (ViewOk(v)) {
    // The seat that played before: its enlarged discard, untaken, goes into its discards (the
    // general table takes it whether or not it is shown, as it always did).
    const int p = PrevActingView(v);
    if (!onlyShownOutTile || IsOutTileShown(p)) {
      HideOutTile(p);
      PlaySoundRes(SND_DRAW, 0x11);
      AddDiscard(p, m_outTile[p].nCode);
      PaintDiscards(p);
    }
    MJTileRecord& drawn = m_hand[v][0];
    drawn.nUsed = 1;
    drawn.nInHand = 1;
    if (IsHandFaceUp(v)) {
      drawn.nFace = 1;
      drawn.nCode = rec.tile;
    }
    ApplyHandData(v);
  } else {
    Log("turn notice: a draw by a chair at no seat of the table");
  }
  m_clock.words[kClockRunning] = 1;
  SetCountdown(game ? game->GetTurnSeconds() : 0);
  if (ViewOk(v)) TC_MoveClockHand(TC_GetPointTo(), 2 * v);
  TakeWallTile(rec.wallIndex);
  ResetOperationButtons();
}

void CMJGame::OnTileDrawn(const std::uint8_t* data, std::size_t length) {
  TileDrawnSteps(data, length, false);
}

void CMJTableGame::OnTileDrawn(const std::uint8_t* data, std::size_t length) {
  TileDrawnSteps(data, length, true);
}

void CMJGame::TrimHandAfterDiscard(int v) {
  MJTileRecord* row = m_hand[v];
  const int held = GetMaxHandTiles() - 1 - 3 * CountGroupsLaid(row);  // a hand between its turns
  int inHand = 0, last = -1;
  for (int k = 0; k <= 13; ++k)
    if (row[k].nUsed && row[k].nInHand) {
      ++inHand;
      last = k;
    }
  if (inHand <= held) return;
  // The discard took nothing from the row (a face-up hand without the tile, a drawn tile already
  // among the others): the tiles past a waiting hand go from its end, so the next draw does not
  // overfill it.
  for (int k = last; k >= 0 && inHand > held; --k) {
    if (!row[k].nUsed || !row[k].nInHand) continue;
    row[k].nUsed = 0;
    row[k].nInHand = 0;
    --inHand;
  }
  Log("turn notice: a discard left more tiles than a waiting hand holds; the surplus taken out");
}

void CMJGame::OnDiscard(const std::uint8_t* data, std::size_t length) {
  DiscardNotice rec;
  if (!ParseDiscardNotice(data, length, &rec)) return;
  if (rec.tile == -1 || !CodesShown(*this, "a discard", {rec.tile})) {
    if (rec.tile == -1) Log("turn notice: a discard names no tile; dropped");
    return;
  }
  KillAutoTimers();
  const int v = ChairToView(rec.chair), t = rec.tile;
  const bool lookOn = LooksOn();
  // The own discard has been shown already; one the server made for the own seat (its drawn tile
  // still held) is shown like anyone else's.
  if (v == kOwnView && !lookOn && !HasDrawnTile(kOwnView)) return;
  PlaySoundRes(SND_DISCARD, 0);
  if (ViewOk(v)) {
    PlayTileSound(v, t);
    if (IsHandFaceUp(v)) {
      RemoveHandTile(v, t);
      RelayoutSeatHand(v);
    }
    m_hand[v][0].nUsed = 0;
    TrimHandAfterDiscard(v);
    ApplyHandData(v);
    MJTileRecord& out = m_outTile[v];
    out.nUsed = 1;
    out.nCode = t;
    out.nFace = 1;
    PaintOutTile(v);
  } else {
    Log("turn notice: a discard by a chair at no seat of the table");
  }
  SetOperationMode(0);
  CMJGameData* game = GetGameData();
  m_clock.words[kClockRunning] = 0;
  SetCountdown(game ? game->GetClaimSeconds() : 0);
  m_clock.words[kClockClaimWindow] = 1;
  if (!ViewOk(v)) return;  // no seat to offer claims from
  TC_MoveClockHand(2 * v, 2 * NextActingView(v));
  if (lookOn || v == kOwnView) return;
  OfferClaims(rec, v);
}

void CMJTableGame::OnTurnTimeout(const std::uint8_t* /*data*/, std::size_t /*length*/) {
  // The record carries nothing the client reads.
  SetCountdown(0);
  OnClockTimeout();
}

// --- Flowers, melds and kongs ----------------------------------------------------------------------
// No handler here guards against the own seat's echo: the server sends these notices only to the
// other clients, since the own move has laid its tiles from its own reply.

bool CMJGame::FlowerHeld(int v, std::int32_t flower) {
  const MJTileRecord* row = m_hand[v];
  for (int k = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS) - 1; k >= 0; --k)
    if (row[k].nUsed && row[k].nInHand && row[k].nCode == flower) return true;
  char text[96];
  std::snprintf(text, sizeof text, "turn notice: a flower %d, which the hand does not hold; dropped",
                static_cast<int>(flower));
  Log(text);
  return false;
}

void CMJGame::OnFlower(const std::uint8_t* data, std::size_t length) {
  FlowerNotice rec;
  if (!ParseFlowerNotice(data, length, &rec)) return;
  if (rec.flower == -1 || !CodesShown(*this, "a flower", {rec.flower, rec.replacement})) {
    if (rec.flower == -1) Log("turn notice: a flower names no tile; dropped");
    return;
  }
  const int v = ChairToView(rec.chair);
  if (ViewOk(v) && IsHandFaceUp(v) && !FlowerHeld(v, rec.flower)) return;
  KillAutoTimers();
  PlayNoticeVoice(*this, v, kVoiceFlower);
  if (ViewOk(v)) {
    if (IsHandFaceUp(v)) {
      RemoveHandTile(v, rec.flower);
      RelayoutSeatHand(v);
      if (rec.replacement != -1) {
        MJTileRecord& drawn = m_hand[v][0];
        drawn.nCode = rec.replacement;
        drawn.nInHand = 1;
        drawn.nUsed = 1;
      }
      ApplyHandData(v);
    }
    AddFlowerRecord(v, rec.flower);
    ShowFlowerRecords(v);
  } else {
    Log("turn notice: a flower of a chair at no seat of the table");
  }
  CMJGameData* game = GetGameData();
  m_clock.words[kClockRunning] = 0;
  SetCountdown(game ? game->GetTurnSeconds() : 0);
  if (ViewOk(v)) TC_MoveClockHand(TC_GetPointTo(), 2 * v);
  if (rec.replacement == -1) {
    // No replacement came: the turn passes on with the claim time.
    SetCountdown(game ? game->GetClaimSeconds() : 0);
    if (ViewOk(v)) TC_MoveClockHand(2 * v, 2 * NextActingView(v));
    return;
  }
  TakeWallTile(rec.replacementWall);
  ResetOperationButtons();
}

bool CMJGame::EchoesLaidMeld(int v, const MeldNotice& rec) {
  if (!ViewOk(v)) return false;
  std::int32_t msg[16];
  MeldNoticeWords(rec, msg);
  if (!MeldOnTable(v, msg)) return false;
  // Some servers send the own meld back to its seat: it was laid from the reply already.
  Log("turn notice: a meld already on the table is not laid again");
  return true;
}

void CMJGame::OnClaimedMeld(std::int32_t id, const std::uint8_t* data, std::size_t length) {
  MeldNotice rec;
  if (!ParseMeldNotice(id, data, length, &rec)) return;
  if (!CodesShown(*this, "a meld", {rec.tiles[0], rec.tiles[1], rec.tiles[2]}) ||
      !MeldTilesNamed(*this, "a meld", rec.tiles, 3))
    return;
  const int v = ChairToView(rec.chair), d = ChairToView(rec.fromChair);
  if (EchoesLaidMeld(v, rec)) return;
  std::int32_t msg[16];
  MeldNoticeWords(rec, msg);
  // A meld of tiles a face-up hand does not hold, or claimed by the seat on its turn, is dropped
  // whole: the turn stays where it was.
  const char* name = id == NTF_PUNG ? "a pung" : "a chow";
  if (ViewOk(v) && (!MeldTilesHeld(v, msg, 2, name) || ClaimerHoldsDrawnTile(v, name))) return;
  KillAutoTimers();
  if (ViewOk(v)) {
    if (id == NTF_PUNG)
      AddPungMeld(v, msg);
    else
      AddChowMeld(v, msg);
    ApplyHandData(v);
  } else {
    Log("turn notice: a meld of a chair at no seat of the table");
  }
  HideOutTile(d);
  CMJGameData* game = GetGameData();
  m_clock.words[kClockRunning] = 0;
  SetCountdown(game ? game->GetTurnSeconds() : 0);
  if (ViewOk(v)) TC_MoveClockHand(TC_GetPointTo(), 2 * v);
  ResetOperationButtons();
}

void CMJGame::OnPung(const std::uint8_t* data, std::size_t length) { OnClaimedMeld(NTF_PUNG, data, length); }

void CMJGame::OnChow(const std::uint8_t* data, std::size_t length) { OnClaimedMeld(NTF_CHOW, data, length); }

void CMJGame::KongSteps(std::int32_t id, const std::uint8_t* data, std::size_t length, bool everyKongVoiced) {
  if (id != NTF_KONG_EXPOSED && id != NTF_KONG_FROM_HAND && id != NTF_KONG_ON_PUNG) {
    char text[64];
    std::snprintf(text, sizeof text, "turn notice: %d is no kong", id);
    Log(text);
    return;
  }
  MeldNotice rec;
  if (!ParseMeldNotice(id, data, length, &rec)) return;
  // A kong onto a pung lays its first tile only; the others lay all four.
  if (!CodesShown(*this, "a kong",
                  {rec.tiles[0], rec.tiles[1], rec.tiles[2], rec.tiles[3], rec.replacement}) ||
      !MeldTilesNamed(*this, "a kong", rec.tiles, id == NTF_KONG_ON_PUNG ? 1 : 4))
    return;
  const int v = ChairToView(rec.chair);
  if (EchoesLaidMeld(v, rec)) return;
  CMJGameData* game = GetGameData();
  const int turnSeconds = game ? game->GetTurnSeconds() : 0;
  std::int32_t msg[16];
  MeldNoticeWords(rec, msg);
  if (id == NTF_KONG_EXPOSED && ViewOk(v) &&
      (!MeldTilesHeld(v, msg, 3, "an exposed kong") || ClaimerHoldsDrawnTile(v, "an exposed kong")))
    return;
  // A kong of the hand lays four tiles the hand holds; a kong onto a pung adds one it holds.
  if (id == NTF_KONG_FROM_HAND && ViewOk(v) && !MeldTilesHeld(v, msg, 4, "a kong of the hand", 5)) return;
  if (id == NTF_KONG_ON_PUNG && ViewOk(v) && !MeldTilesHeld(v, msg, 1, "a kong onto a pung", 5)) return;
  if (!ViewOk(v)) Log("turn notice: a kong of a chair at no seat of the table");
  if (id == NTF_KONG_EXPOSED) {
    if (everyKongVoiced) PlayNoticeVoice(*this, v, kVoiceKongExposed);
    if (ViewOk(v)) {
      AddExposedKongMeld(v, msg);
      ApplyHandData(v);
    }
    HideOutTile(ChairToView(rec.fromChair));
    m_clock.words[kClockRunning] = 0;
    SetCountdown(turnSeconds);
  } else if (id == NTF_KONG_FROM_HAND) {
    PlayNoticeVoice(*this, v, kVoiceKongFromHand);
    if (ViewOk(v)) {
      AddConcealedKongMeld(v, msg);
      ApplyHandData(v);
    }
    // The countdown runs on: the seat gets a little more time, not a fresh turn.
    SetCountdown(GetCountdown() + kKongFromHandExtraSeconds);
  } else {
    if (everyKongVoiced) PlayNoticeVoice(*this, v, kVoiceKongOnPung);
    if (ViewOk(v)) {
      AddAddedKongMeld(v, msg);
      ApplyHandData(v);
    }
    SetCountdown(turnSeconds);
  }
  if (ViewOk(v)) TC_MoveClockHand(TC_GetPointTo(), 2 * v);
  TakeWallTile(rec.replacementWall);
  ResetOperationButtons();
}

void CMJGame::OnKong(std::int32_t id, const std::uint8_t* data, std::size_t length) {
  // Only the kong of four own tiles is called out on the general table.
  KongSteps(id, data, length, false);
}

void CQuboGame::OnKong(std::int32_t id, const std::uint8_t* data, std::size_t length) {
  KongSteps(id, data, length, true);
}

// --- Announcements and the win chance --------------------------------------------------------------

void CMJGame::OnPungAnnounce(const std::uint8_t* data, std::size_t length) {
  ActionNotice rec;
  if (!ParseActionNotice(NTF_PUNG_ANNOUNCE, data, length, &rec)) return;
  KillAutoTimers();
  PlayNoticeVoice(*this, ChairToView(rec.chair), kVoicePungAnnounced);
}

void CMJGame::OnChowAnnounce(const std::uint8_t* data, std::size_t length) {
  ActionNotice rec;
  if (!ParseActionNotice(NTF_CHOW_ANNOUNCE, data, length, &rec)) return;
  KillAutoTimers();
  PlayNoticeVoice(*this, ChairToView(rec.chair), kVoiceChowAnnounced);
  CMJGameData* game = GetGameData();
  SetCountdown(game ? game->GetClaimSeconds() : 0);
}

void CMJGame::WinChanceSteps(const std::uint8_t* data, std::size_t length, bool claimTimeOnPung) {
  WinChanceNotice rec;
  if (!ParseWinChance(data, length, &rec)) return;
  PlayNoticeVoice(*this, ChairToView(rec.kongChair),
                  rec.kongForm == kKongFormExposed ? kVoiceWinChanceExposed : kVoiceWinChanceOther);
  if (claimTimeOnPung && rec.kongForm == kKongFormOnPung) {
    CMJGameData* game = GetGameData();
    SetCountdown(game ? game->GetClaimSeconds() : 0);
  }
  OfferWinOnKong(rec);
}

// The general table's countdown runs on through a win chance.
void CMJGame::OnWinChance(const std::uint8_t* data, std::size_t length) {
  WinChanceSteps(data, length, false);
}

void CMJTableGame::OnWinChance(const std::uint8_t* data, std::size_t length) {
  WinChanceSteps(data, length, true);
}
