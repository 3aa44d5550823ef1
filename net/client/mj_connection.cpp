/*
 * Turns each Mahjong move into one request on the game connection and the server's answer into a
 * return value. An operation takes the caller's record, or builds a short one on the stack, and
 * hands it to Exchange, which sends it through the virtual Request and may log it. Request decides
 * between a network failure and an answer, so operations that wait for a reply still have the
 * result code to judge or pass on. Reply blocks are filled only after RC_OK, apart from the "no
 * tile" mark of a draw.
 */
#include "net/client/mj_connection.h"

#include <algorithm>
#include <cstring>

#include "net/base/zfk_log.h"
#include "platform/base/byte_reader.h"

namespace {

// Copies a reply into the caller's block of `size` bytes: what came, the rest zero, never more.
void CopyBlock(void* block, std::size_t size, const GameReply& reply) {
  // Without a block the reply's data are dropped, and the operation still succeeds.
  if (!block) return;
  auto* out = static_cast<std::uint8_t*>(block);
  const std::size_t n = std::min(size, reply.data.size());
  if (n) std::memcpy(out, reply.data.data(), n);
  // A 20-byte reply to a 32-byte block leaves 12 bytes to clear; a 48-byte reply is cut to 32 and
  // leaves none.
  std::memset(out + n, 0, size - n);
}

}  // namespace

BOOL CMJConnection::Request(std::string& text, const GameRequest& request, GameReply& reply) {
  const BOOL ok = CGameConnection::Request(text, request, reply);
  if (request.id < REQ_GAME_FIRST) return ok;
  if (!ok && request.replyWanted) {
    if (IGameApp* app = GetGameApp()) app->OnNetworkError();
    return FALSE;
  }
  // A failed send that wanted no reply ends here too, so TRUE from such a game request does not
  // prove that it went out.
  return TRUE;
}

int CMJConnection::GetRequestTimeout(std::int32_t id) const {
  // Seconds, chosen by the id alone: every form of discard and draw shares them.
  if (id == REQ_DISCARD || id == REQ_DRAW) return 10;
  return CGameConnection::GetRequestTimeout(id);
}

BOOL CMJConnection::Exchange(std::string& text, const GameRequest& request, std::int32_t logId,
                             GameReply& reply) {
  text.clear();
  const BOOL ok = Request(text, request, reply);
  // The result code is not looked at here, so a move the server refused can be logged as well.
  if (ok && logId != 0) {
    IGameApp* app = GetGameApp();
    if (IMJGame* game = app ? app->GetGame() : nullptr) game->RecordGameMessage(logId, request.record);
  }
  return ok;
}

std::size_t CMJConnection::DiscardBytes(const void* record) {
  if (!record) return 0;
  platform::ByteReader words(record, DISCARD_REQUEST_HEAD_BYTES);
  // Word 25 is the count, at byte 100.
  words.Skip(4 * 25);
  const std::int32_t count = words.I32();
  // The record holds at most 64 tile codes; a larger count would send bytes beyond it.
  if (count < 0 || count > DISCARD_MAX_TILES) {
    ZfkLogWrite("discard refused: %d tiles", static_cast<int>(count));
    return 0;
  }
  // Only the tiles in use are sent: a count of 3 adds 12 bytes to the head, and a count of 0 sends
  // the head alone.
  return DISCARD_REQUEST_HEAD_BYTES + 4 * static_cast<std::size_t>(count);
}

BOOL CMJConnection::HeadOnly(std::int32_t id) {
  std::uint8_t record[32] = {};
  BuildHead(record);
  std::string text;
  GameReply reply;
  return Exchange(text, {id, record, sizeof record, FALSE}, 0, reply);
}

BOOL CMJConnection::AskLookOn() { return HeadOnly(REQ_ASK_LOOKON); }
BOOL CMJConnection::ClockExpired() { return HeadOnly(REQ_CLOCK_EXPIRED); }
BOOL CMJConnection::Send229505() { return HeadOnly(REQ_229505); }

BOOL CMJConnection::SetLookOnAllowed(std::int32_t targetUser, BOOL allow) {
  std::uint8_t record[40] = {};
  BuildHead(record);
  // The head takes the first 16 bytes; the user goes to byte 16, the flag to byte 20, and the rest
  // stays zero.
  platform::ByteWriter words(record + 16, sizeof record - 16);
  words.I32(targetUser);
  words.I32(allow ? 1 : 0);
  std::string text;
  GameReply reply;
  return Exchange(text, {REQ_LOOKON_PERMIT, record, sizeof record, FALSE}, 0, reply);
}

BOOL CMJConnection::SendPlayerState(std::int32_t value) {
  std::uint8_t record[32] = {};
  BuildHead(record);
  platform::ByteWriter(record + 16, sizeof record - 16).I32(value);
  std::string text;
  GameReply reply;
  return Exchange(text, {REQ_PLAYER_STATE, record, sizeof record, FALSE}, 0, reply);
}

BOOL CMJConnection::Pass(std::string& text, const void* record) {
  GameReply reply;
  return Exchange(text, {REQ_PASS, record, PASS_REQUEST_BYTES, FALSE}, 0, reply);
}

BOOL CMJConnection::ClaimChow(std::string& text, const void* record) {
  GameReply reply;
  return Exchange(text, {REQ_CLAIM_CHOW, record, CLAIM_REQUEST_BYTES, FALSE}, 0, reply);
}

BOOL CMJConnection::ClaimPung(std::string& text, const void* record) {
  GameReply reply;
  return Exchange(text, {REQ_CLAIM_PUNG, record, CLAIM_REQUEST_BYTES, FALSE}, 0, reply);
}

BOOL CMJConnection::DrawNoReply(std::string& text, const void* record) {
  GameReply reply;
  return Exchange(text, {REQ_DRAW, record, DRAW_REQUEST_BYTES, FALSE}, 0, reply);
}

std::int32_t CMJConnection::Win(std::string& text, const void* record) {
  GameReply reply;
  // The code is passed on unjudged, so the caller must compare it with RC_OK itself.
  return Exchange(text, {REQ_WIN, record, WIN_REQUEST_BYTES, TRUE}, REQ_WIN, reply) ? reply.code : 0;
}

BOOL CMJConnection::SendClaimRequest(std::string& text, std::int32_t id, const void* record, void* replyBlock,
                                     std::int32_t& code) {
  GameReply reply;
  const BOOL ok = Exchange(text, {id, record, CLAIM_REQUEST_BYTES, TRUE}, 0, reply);
  // Set before the test, so a refusal's code reaches the caller while replyBlock stays untouched.
  code = reply.code;
  if (!ok || reply.code != RC_OK) return FALSE;
  CopyBlock(replyBlock, CLAIM_REPLY_BYTES, reply);
  return TRUE;
}

BOOL CMJConnection::Pung(std::string& text, const void* record, std::int32_t& code) {
  GameReply reply;
  // A failed exchange leaves code as the caller had it, unlike Chow, so it needs a value
  // beforehand.
  if (!Exchange(text, {REQ_PUNG, record, CLAIM_REQUEST_BYTES, TRUE}, NTF_PUNG, reply)) return FALSE;
  code = reply.code;
  return reply.code == RC_OK;
}

BOOL CMJConnection::Chow(std::string& text, const void* record, std::int32_t& code) {
  GameReply reply;
  const BOOL ok = Exchange(text, {REQ_CHOW, record, CLAIM_REQUEST_BYTES, TRUE}, NTF_CHOW, reply);
  code = reply.code;
  return ok && reply.code == RC_OK;
}

BOOL CMJConnection::ClaimKong(std::string& text, const void* record, void* replyBlock) {
  GameReply reply;
  if (!Exchange(text, {REQ_CLAIM_KONG, record, CLAIM_REQUEST_BYTES, TRUE}, 0, reply) || reply.code != RC_OK)
    return FALSE;
  CopyBlock(replyBlock, KONG_REPLY_BYTES, reply);
  return TRUE;
}

BOOL CMJConnection::DiscardLogged(std::string& text, const void* record) {
  const std::size_t bytes = DiscardBytes(record);
  if (bytes == 0) return FALSE;
  GameReply reply;
  // TRUE means that an answer came, not that the discard was accepted; DiscardForCode gives the
  // code.
  return Exchange(text, {REQ_DISCARD, record, bytes, TRUE}, NTF_DISCARD, reply);
}

std::int32_t CMJConnection::DiscardForCode(std::string& text, const void* record) {
  const std::size_t bytes = DiscardBytes(record);
  // A count out of range looks the same to the caller as a lost request, but OnNetworkError is not
  // called for it.
  if (bytes == 0) return RC_SEND_FAILED;
  GameReply reply;
  return Exchange(text, {REQ_DISCARD, record, bytes, TRUE}, 0, reply) ? reply.code : RC_SEND_FAILED;
}

BOOL CMJConnection::Discard(std::string& text, const void* record) {
  const std::size_t bytes = DiscardBytes(record);
  if (bytes == 0) return FALSE;
  GameReply reply;
  return Exchange(text, {REQ_DISCARD, record, bytes, FALSE}, 0, reply);
}

BOOL CMJConnection::DrawLike(std::string& text, std::int32_t id, const void* record, std::size_t bytes,
                             std::int32_t logId, void* replyBlock, std::int32_t* answer) {
  GameReply reply;
  // Cleared first, so a failed exchange cannot leave an earlier draw's code behind.
  if (answer) *answer = 0;
  if (!Exchange(text, {id, record, bytes, TRUE}, logId, reply)) return FALSE;
  if (answer) *answer = reply.code;
  if (reply.code == RC_OK) {
    CopyBlock(replyBlock, DRAW_REPLY_BYTES, reply);
    return TRUE;
  }
  if (reply.code == RC_NO_TILE && replyBlock) {
    // Only bytes 4 to 7 are written; the block's other words keep what the caller had there.
    platform::ByteWriter(static_cast<std::uint8_t*>(replyBlock) + 4, 4).I32(-1);
  }
  return FALSE;
}

BOOL CMJConnection::Draw(std::string& text, const void* record, void* replyBlock, std::int32_t* answer) {
  return DrawLike(text, REQ_DRAW, record, DRAW_REQUEST_BYTES, NTF_DRAW, replyBlock, answer);
}

BOOL CMJConnection::Flower(std::string& text, const void* record, void* replyBlock) {
  // No answer pointer is passed, so a refusal and a failed exchange both give just FALSE.
  return DrawLike(text, REQ_FLOWER, record, FLOWER_REQUEST_BYTES, NTF_FLOWER, replyBlock);
}
