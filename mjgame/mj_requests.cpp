// The game's requests: one sender per move of the own seat (and of a departed seat this client
// plays). Each builds its record from the application's identity and the claim option block,
// hands it to the connection and returns what its caller acts on. The connection waits for the
// reply on the UI thread; a request sent with the wait flag turns a failed exchange into the
// application's network-error road there. The connection's error text is never shown here: the
// game tells the user nothing of a failed request (its callers leave the table as it was).
// Without a connection (or an application) every sender gives its failure value.
#include <cstdio>
#include <cstring>

#include "mjgame/qubo_game.h"
#include "net/base/game_requests.h"
#include "net/client/mj_connection.h"

namespace {

// Win kinds of the win request.
constexpr std::int32_t kWinOnDiscard = 1;
constexpr std::int32_t kWinSelfDrawn = 2;
constexpr std::int32_t kWinRobbingKong = 4;

// Kong claim forms.
constexpr std::int32_t kKongOnDiscard = 1;
constexpr std::int32_t kKongOnOwnPung = 2;

// The connection the requests go through; null without a host, an application or a connection.
CMJConnection* Connection() {
  CMJGameHost* host = GetMJGameHost();
  return host && GetGameApp() ? host->GetConnection() : nullptr;
}

// The request head of a seat: its user, the own room and table, its chair.
GameReqHead HeadOf(std::int32_t user, std::int32_t chair) {
  const IGameApp* app = GetGameApp();
  return {user, app->GetRoomId(), app->GetTableId(), chair};
}
GameReqHead OwnHead() { return HeadOf(GetGameApp()->GetUserId(), GetGameApp()->GetChairId()); }

// A record's words 5-7: the client that sends it (own table, own chair, own user).
template <typename R>
void FillSender(R& rec) {
  const IGameApp* app = GetGameApp();
  rec.ownTable = app->GetTableId();
  rec.ownChair = app->GetChairId();
  rec.ownUser = app->GetUserId();
}

// A discard from this client for the seat of head: the machine id in bytes 32-79.
DiscardRequestRecord DiscardFor(const GameReqHead& head) {
  DiscardRequestRecord rec;
  rec.head = head;
  FillSender(rec);
  char id[MACHINE_ID_BYTES] = {};
  GetGameApp()->GetMachineUniqueId(id);
  id[MACHINE_ID_BYTES - 1] = '\0';
  std::memcpy(rec.machineId, id, MACHINE_ID_BYTES);
  for (std::int32_t& t : rec.tiles) t = -1;
  return rec;
}

// A claim record from one entry of the claim option block: its owner and tile, the first
// `options` option tiles (the rest -1) and the kong form.
ClaimRequestRecord ClaimFrom(const std::int32_t* entry, int options, std::int32_t form) {
  ClaimRequestRecord rec;
  rec.head = OwnHead();
  rec.fromChair = entry[CLAIM_FIELD_OWNER];
  rec.tile = entry[CLAIM_FIELD_TILE];
  for (int i = 0; i < options; ++i) rec.handTiles[i] = entry[CLAIM_FIELD_OPTIONS + i];
  rec.kind = form;
  return rec;
}

// The record out of a sender: the record's 16 words, as the meld families read a meld message.
void CopyOut(const ClaimRequestRecord& rec, std::int32_t* out) {
  if (!out) return;
  const std::int32_t words[16] = {rec.head.userId,  rec.head.roomId, rec.head.tableId, rec.head.chairId,
                                  rec.fromChair,    rec.tile,        rec.handTiles[0], rec.handTiles[1],
                                  rec.handTiles[2], rec.kind};
  std::memcpy(out, words, sizeof words);
}

// The record's bytes as the connection sends them.
struct ClaimBytes {
  explicit ClaimBytes(const ClaimRequestRecord& rec) { WriteClaimRequest(rec, data, sizeof data); }
  std::uint8_t data[CLAIM_REQUEST_BYTES];
};

// The own discard of one tile as the connection sends it (108 bytes of the 360).
struct OwnDiscardBytes {
  explicit OwnDiscardBytes(int tile) {
    DiscardRequestRecord rec = DiscardFor(OwnHead());
    rec.ownDiscard = 1;
    rec.count = 1;
    rec.tiles[0] = tile;
    WriteDiscardRequest(rec, data, sizeof data);
  }
  std::uint8_t data[DISCARD_REQUEST_BYTES];
};

// The generic claim request (flag 1): 1 on RC_OK with the reply in replyBlock; code written.
BOOL SendMeld(std::int32_t id, const ClaimRequestRecord& rec, std::int32_t* replyBlock, std::int32_t& code) {
  CMJConnection* conn = Connection();
  if (!conn) return FALSE;
  std::string text;
  return conn->SendClaimRequest(text, id, ClaimBytes(rec).data, replyBlock, code);
}

// The same with the record first copied out.
BOOL SendMeldOut(std::int32_t id, const ClaimRequestRecord& rec, std::int32_t* recordOut,
                 std::int32_t* replyBlock, std::int32_t& code) {
  CopyOut(rec, recordOut);
  return SendMeld(id, rec, replyBlock, code);
}

// The chow of two tiles on the chow entry's offer; the kong of the own chair onto its pung.
ClaimRequestRecord ChowFrom(const std::int32_t* entry, int tile1, int tile2) {
  ClaimRequestRecord rec = ClaimFrom(entry, 0, 0);
  rec.handTiles[0] = tile1;
  rec.handTiles[1] = tile2;
  return rec;
}
ClaimRequestRecord KongOnPungFrom(const std::int32_t* entry, const int* tiles) {
  ClaimRequestRecord rec = ClaimFrom(entry, 0, 0);
  rec.fromChair = rec.head.chairId;
  for (int i = 0; i < 3 && tiles; ++i) rec.handTiles[i] = tiles[i];
  return rec;
}

// The chow request (flag 1, record copied out first): the server's code, RC_SEND_FAILED without
// a connection.
std::int32_t SendChowOf(const ClaimRequestRecord& rec, std::int32_t* recordOut) {
  CopyOut(rec, recordOut);
  CMJConnection* conn = Connection();
  std::int32_t code = RC_SEND_FAILED;
  std::string text;
  if (conn) conn->Chow(text, ClaimBytes(rec).data, code);
  return code;
}

int SendKongClaim(const ClaimRequestRecord& rec, std::int32_t* replyBlock) {
  CMJConnection* conn = Connection();
  std::string text;
  return conn && conn->ClaimKong(text, ClaimBytes(rec).data, replyBlock) ? 1 : 0;
}

int SendWinRequest(const WinRequestRecord& rec) {
  CMJConnection* conn = Connection();
  if (!conn) return 0;
  std::uint8_t bytes[WIN_REQUEST_BYTES];
  WriteWinRequest(rec, bytes, sizeof bytes);
  std::string text;
  return conn->Win(text, bytes);
}

}  // namespace

int CMJGame::SendFlower(int tile, std::int32_t* replyBlock) {
  CMJConnection* conn = Connection();
  if (!conn) return 0;
  FlowerRequestRecord rec;
  rec.head = OwnHead();
  rec.tile = tile;
  std::uint8_t bytes[FLOWER_REQUEST_BYTES];
  WriteFlowerRequest(rec, bytes, sizeof bytes);
  std::string text;
  return conn->Flower(text, bytes, replyBlock) ? 1 : 0;
}

int CMJGame::SendDiscard(int tile) {
  CMJConnection* conn = Connection();
  std::string text;
  // 1 once the exchange succeeded, whatever the server answered: this sender only says that the
  // request went out (SendDiscardRecord gives the answer).
  return conn && conn->DiscardLogged(text, OwnDiscardBytes(tile).data) ? 1 : 0;
}

int CMJGame::SendDiscardRecord(int tile) {
  CMJConnection* conn = Connection();
  std::string text;
  return conn ? conn->DiscardForCode(text, OwnDiscardBytes(tile).data) : RC_SEND_FAILED;
}

// The claims sent without the wait flag (pung, chow, pass): the connection answers 1 whatever
// happened, so their result is nothing usable and the callers ignore it.
int CMJGame::SendPung() {
  CMJConnection* conn = Connection();
  std::string text;
  return conn ? conn->ClaimPung(text, ClaimBytes(ClaimFrom(ClaimBlockEntry(CLAIM_ENTRY_PUNG), 2, 0)).data)
              : 0;
}

int CMJGame::SendChow() {
  CMJConnection* conn = Connection();
  std::string text;
  return conn ? conn->ClaimChow(text, ClaimBytes(ClaimFrom(ClaimBlockEntry(CLAIM_ENTRY_CHOW), 2, 0)).data)
              : 0;
}

int CMJGame::SendPass() {
  CMJConnection* conn = Connection();
  if (!conn) return 0;
  PassRequestRecord rec;
  rec.head = OwnHead();
  rec.fromChair = ClaimBlockEntry(CLAIM_ENTRY_PASS)[CLAIM_FIELD_OWNER];
  rec.tile = ClaimBlockEntry(CLAIM_ENTRY_PASS)[CLAIM_FIELD_TILE];
  std::uint8_t bytes[PASS_REQUEST_BYTES];
  WritePassRequest(rec, bytes, sizeof bytes);
  std::string text;
  return conn->Pass(text, bytes);
}

int CMJGame::SendPungConfirm(std::int32_t* recordOut) {
  const ClaimRequestRecord rec = ClaimFrom(ClaimBlockEntry(CLAIM_ENTRY_PUNG), 2, 0);
  CopyOut(rec, recordOut);
  CMJConnection* conn = Connection();
  if (!conn) return 0;
  std::string text;
  // The connection writes the code only when an answer came: preset, it is never read unwritten,
  // and still preset it means the exchange failed.
  std::int32_t code = RC_SEND_FAILED;
  if (!conn->Pung(text, ClaimBytes(rec).data, code) && code == RC_SEND_FAILED) return 0;
  return code;
}

int CMJTableGame::SendChowRecord(int tile1, int tile2, std::int32_t* recordOut) {
  return SendChowOf(ChowFrom(ClaimBlockEntry(CLAIM_ENTRY_CHOW), tile1, tile2), recordOut);
}

int CMJGame::SendChowTiles(int tile1, int tile2, std::int32_t* recordOut) {
  return SendChowOf(ChowFrom(ClaimBlockEntry(CLAIM_ENTRY_CHOW), tile1, tile2), recordOut) == RC_OK ? 1 : 0;
}

int CMJGame::SendKong(std::int32_t* replyBlock) {
  return SendKongClaim(ClaimFrom(ClaimBlockEntry(CLAIM_ENTRY_KONG), 3, kKongOnDiscard), replyBlock);
}

int CMJGame::SendKongAlt(const int* tiles, std::int32_t* replyBlock) {
  ClaimRequestRecord rec = ClaimFrom(ClaimBlockEntry(CLAIM_ENTRY_KONG), 0, kKongOnOwnPung);
  for (int i = 0; i < 3 && tiles; ++i) rec.handTiles[i] = tiles[i];
  return SendKongClaim(rec, replyBlock);
}

int CMJTableGame::SendExposedKongRecord(std::int32_t* recordOut, std::int32_t* replyBlock) {
  std::int32_t code = RC_SEND_FAILED;
  SendMeldOut(REQ_KONG_EXPOSED, ClaimFrom(ClaimBlockEntry(CLAIM_ENTRY_KONG), 3, 0), recordOut, replyBlock,
              code);
  return code;
}

int CMJGame::SendExposedKong(std::int32_t* recordOut, std::int32_t* replyBlock) {
  std::int32_t code = RC_SEND_FAILED;
  return SendMeldOut(REQ_KONG_EXPOSED, ClaimFrom(ClaimBlockEntry(CLAIM_ENTRY_KONG), 3, 0), recordOut,
                     replyBlock, code)
             ? 1
             : 0;
}

int CMJGame::SendKongFromHand(int tile, std::int32_t* recordOut, std::int32_t* replyBlock) {
  ClaimRequestRecord rec;
  rec.head = OwnHead();
  rec.fromChair = rec.head.chairId;
  rec.tile = tile;
  OtherIdsOfKind(tile, rec.handTiles);
  CopyOut(rec, recordOut);
  std::int32_t code = RC_SEND_FAILED;
  return SendMeld(REQ_KONG_CONCEALED, rec, replyBlock, code) ? 1 : 0;
}

int CMJTableGame::SendKongOnPungRecord(const int* tiles, std::int32_t* recordOut, std::int32_t* replyBlock) {
  std::int32_t code = RC_SEND_FAILED;
  SendMeldOut(REQ_KONG_ADDED, KongOnPungFrom(ClaimBlockEntry(CLAIM_ENTRY_KONG), tiles), recordOut, replyBlock,
              code);
  return code;
}

int CMJGame::SendKongOnPung(const int* tiles, std::int32_t* recordOut, std::int32_t* replyBlock) {
  std::int32_t code = RC_SEND_FAILED;
  return SendMeldOut(REQ_KONG_ADDED, KongOnPungFrom(ClaimBlockEntry(CLAIM_ENTRY_KONG), tiles), recordOut,
                     replyBlock, code)
             ? 1
             : 0;
}

int CMJGame::SendWin() {
  WinRequestRecord rec;
  rec.head = OwnHead();
  rec.fromChair = rec.head.chairId;
  rec.tile = ClaimBlockEntry(CLAIM_ENTRY_WIN)[CLAIM_FIELD_TILE];
  rec.situation = kWinSelfDrawn;
  return SendWinRequest(rec);
}

int CMJGame::SendWinAlt() {
  const std::int32_t* entry = ClaimBlockEntry(CLAIM_ENTRY_WIN);
  WinRequestRecord rec;
  rec.head = OwnHead();
  rec.fromChair = entry[CLAIM_FIELD_OWNER];
  rec.tile = entry[CLAIM_FIELD_TILE];
  const bool robbing = entry[CLAIM_FIELD_KONG_FORM] != 0;
  rec.situation = robbing ? kWinRobbingKong : kWinOnDiscard;
  rec.kongForm = robbing ? entry[CLAIM_FIELD_KONG_FORM] : 0;
  return SendWinRequest(rec);
}

int CMJGame::SendDraw(std::int32_t* replyBlock, std::string* refusal) {
  if (refusal) refusal->clear();
  CMJConnection* conn = Connection();
  if (!conn) return 0;
  DrawRequestRecord rec;
  rec.head = OwnHead();
  FillSender(rec);
  std::uint8_t bytes[DRAW_REQUEST_BYTES];
  WriteDrawRequest(rec, bytes, sizeof bytes);
  std::string text;
  std::int32_t answer = 0;
  if (conn->Draw(text, bytes, replyBlock, &answer)) return 1;
  if (refusal && answer != 0 && answer != RC_NO_TILE)
    *refusal = text.empty() ? "(" + std::to_string(answer) + ")" : text;
  return 0;
}

// --- Automatic play for a departed seat ----------------------------------------------------------

namespace {

// The automatic draw and discard for the seat of head, sent without the wait flag: nothing usable
// comes back.
void SendAutoDrawFor(CMJConnection& conn, const GameReqHead& head) {
  DrawRequestRecord rec;
  rec.head = head;
  FillSender(rec);
  std::uint8_t bytes[DRAW_REQUEST_BYTES];
  WriteDrawRequest(rec, bytes, sizeof bytes);
  std::string text;
  conn.DrawNoReply(text, bytes);
}
void SendAutoDiscardFor(CMJConnection& conn, const GameReqHead& head) {
  DiscardRequestRecord rec = DiscardFor(head);
  rec.automatic = 1;
  rec.count = 0;  // the server chooses the tile
  std::uint8_t bytes[DISCARD_REQUEST_BYTES];
  WriteDiscardRequest(rec, bytes, sizeof bytes);
  std::string text;
  conn.Discard(text, bytes);
}

// The general table plays for the next chair: the seat its clock's time-out arms the timers for.
bool NextChairHead(const CMJGame& game, GameReqHead& head) {
  const CMJGameHost* host = GetMJGameHost();
  if (!host) return false;
  const int chair = game.NextChair(game.GetOwnChair());
  head = HeadOf(host->GetChairUserId(chair), chair);
  return true;
}

}  // namespace

void CMJGame::SendAutoDraw() {
  CMJConnection* conn = Connection();
  GameReqHead head;
  if (conn && NextChairHead(*this, head)) SendAutoDrawFor(*conn, head);
}

void CMJGame::SendAutoDiscard() {
  CMJConnection* conn = Connection();
  GameReqHead head;
  if (conn && NextChairHead(*this, head)) SendAutoDiscardFor(*conn, head);
}

bool CQuboGame::AutoPlayHead(GameReqHead& head) {
  CMJGameHost* host = GetMJGameHost();
  const int p = TC_GetPointTo();
  const int chair = p % 2 == 0 ? ViewToChair(p / 2) : -1;
  if (chair < 0 || chair >= GetPlayerCount()) {
    char line[96];
    std::snprintf(line, sizeof line, "automatic play: the clock at %d points at no seat of the table", p);
    Log(line);
    return false;
  }
  head = HeadOf(host->GetChairUserId(chair), chair);
  return true;
}

void CQuboGame::SendAutoDraw() {
  CMJConnection* conn = Connection();
  GameReqHead head;
  if (conn && AutoPlayHead(head)) SendAutoDrawFor(*conn, head);
}

void CQuboGame::SendAutoDiscard() {
  CMJConnection* conn = Connection();
  GameReqHead head;
  if (conn && AutoPlayHead(head)) SendAutoDiscardFor(*conn, head);
}
