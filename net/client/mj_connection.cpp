#include "net/client/mj_connection.h"

#include <cstring>

#include "net/base/zfk_log.h"
#include "net/zfk/zfk_bytes.h"

namespace {

// Copies a reply into the caller's block of `size` bytes: what came, the rest zero, never more.
void CopyBlock(void* block, std::size_t size, const std::uint8_t* reply, std::int32_t length) {
  if (!block) return;
  auto* out = static_cast<std::uint8_t*>(block);
  const std::size_t n = (reply && length > 0) ? std::min(size, static_cast<std::size_t>(length)) : 0;
  if (n) std::memcpy(out, reply, n);
  std::memset(out + n, 0, size - n);
}

}  // namespace

BOOL CMJConnection::Request(std::string& text, std::int32_t id, std::int32_t& length, const void* data,
                            std::int32_t& code, std::uint8_t*& replyData, BOOL replyWanted) {
  const BOOL ok = CGameConnection::Request(text, id, length, data, code, replyData, replyWanted);
  if (id < REQ_GAME_FIRST) return ok;
  if (!ok && replyWanted) {
    if (IGameApp* app = GetGameApp()) app->OnNetworkError();
    return FALSE;
  }
  return TRUE;
}

int CMJConnection::GetRequestTimeout(std::int32_t id) const {
  if (id == REQ_DISCARD || id == REQ_DRAW) return 10;
  return CGameConnection::GetRequestTimeout(id);
}

BOOL CMJConnection::Exchange(std::string& text, std::int32_t id, const void* record, std::size_t bytes,
                             BOOL replyWanted, std::int32_t logId, std::int32_t& code, std::int32_t& length,
                             std::uint8_t*& reply) {
  text.clear();
  length = static_cast<std::int32_t>(bytes);
  const BOOL ok = Request(text, id, length, record, code, reply, replyWanted);
  if (ok && logId != 0) {
    IGameApp* app = GetGameApp();
    if (IMJGame* game = app ? app->GetGame() : nullptr) game->RecordGameMessage(logId, record);
  }
  return ok;
}

std::size_t CMJConnection::DiscardBytes(const void* record) {
  if (!record) return 0;
  const std::int32_t count = ZfkGetI32(static_cast<const std::uint8_t*>(record) + 4 * 25);
  // The record holds at most 64 tile codes; a larger count would send bytes beyond it.
  if (count < 0 || count > DISCARD_MAX_TILES) {
    ZfkLogWrite("discard refused: %d tiles", static_cast<int>(count));
    return 0;
  }
  return DISCARD_REQUEST_HEAD_BYTES + 4 * static_cast<std::size_t>(count);
}

BOOL CMJConnection::HeadOnly(std::int32_t id) {
  std::uint8_t record[32] = {};
  BuildHead(record);
  std::string text;
  std::int32_t code = 0, length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, id, record, sizeof record, FALSE, 0, code, length, reply);
  FreeReplyData(reply);
  return ok;
}

BOOL CMJConnection::AskLookOn() { return HeadOnly(REQ_ASK_LOOKON); }
BOOL CMJConnection::ClockExpired() { return HeadOnly(REQ_CLOCK_EXPIRED); }
BOOL CMJConnection::Send229505() { return HeadOnly(REQ_229505); }

BOOL CMJConnection::SetLookOnAllowed(std::int32_t targetUser, BOOL allow) {
  std::uint8_t record[40] = {};
  BuildHead(record);
  ZfkPutU32(record + 16, static_cast<std::uint32_t>(targetUser));
  ZfkPutU32(record + 20, allow ? 1u : 0u);
  std::string text;
  std::int32_t code = 0, length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, REQ_LOOKON_PERMIT, record, sizeof record, FALSE, 0, code, length, reply);
  FreeReplyData(reply);
  return ok;
}

BOOL CMJConnection::SendPlayerState(std::int32_t value) {
  std::uint8_t record[32] = {};
  BuildHead(record);
  ZfkPutU32(record + 16, static_cast<std::uint32_t>(value));
  std::string text;
  std::int32_t code = 0, length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, REQ_PLAYER_STATE, record, sizeof record, FALSE, 0, code, length, reply);
  FreeReplyData(reply);
  return ok;
}

#define QUBO_SEND_NO_REPLY(id, bytes)                                               \
  std::int32_t code = 0, length = 0;                                                \
  std::uint8_t* reply = nullptr;                                                    \
  const BOOL ok = Exchange(text, id, record, bytes, FALSE, 0, code, length, reply); \
  FreeReplyData(reply);                                                             \
  return ok

BOOL CMJConnection::Pass(std::string& text, const void* record) {
  QUBO_SEND_NO_REPLY(REQ_PASS, PASS_RECORD_BYTES);
}
BOOL CMJConnection::ClaimChow(std::string& text, const void* record) {
  QUBO_SEND_NO_REPLY(REQ_CLAIM_CHOW, CLAIM_REQUEST_BYTES);
}
BOOL CMJConnection::ClaimPung(std::string& text, const void* record) {
  QUBO_SEND_NO_REPLY(REQ_CLAIM_PUNG, CLAIM_REQUEST_BYTES);
}
BOOL CMJConnection::DrawNoReply(std::string& text, const void* record) {
  QUBO_SEND_NO_REPLY(REQ_DRAW, DRAW_RECORD_BYTES);
}
#undef QUBO_SEND_NO_REPLY

std::int32_t CMJConnection::Win(std::string& text, const void* record) {
  std::int32_t code = 0, length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, REQ_WIN, record, WIN_REQUEST_BYTES, TRUE, REQ_WIN, code, length, reply);
  FreeReplyData(reply);
  return ok ? code : 0;
}

BOOL CMJConnection::SendClaimRequest(std::string& text, std::int32_t id, const void* record, void* replyBlock,
                                     std::int32_t& code) {
  std::int32_t length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, id, record, CLAIM_REQUEST_BYTES, TRUE, 0, code, length, reply);
  const BOOL done = ok && code == RC_OK;
  if (done) CopyBlock(replyBlock, CLAIM_REPLY_BYTES, reply, length);
  FreeReplyData(reply);
  return done;
}

BOOL CMJConnection::Pung(std::string& text, const void* record, std::int32_t& code) {
  std::int32_t length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, REQ_PUNG, record, CLAIM_REQUEST_BYTES, TRUE, NTF_PUNG, code, length, reply);
  FreeReplyData(reply);
  return ok && code == RC_OK;
}

BOOL CMJConnection::Chow(std::string& text, const void* record, std::int32_t& code) {
  std::int32_t length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, REQ_CHOW, record, CLAIM_REQUEST_BYTES, TRUE, NTF_CHOW, code, length, reply);
  FreeReplyData(reply);
  return ok && code == RC_OK;
}

BOOL CMJConnection::ClaimKong(std::string& text, const void* record, void* replyBlock) {
  std::int32_t code = 0, length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, REQ_CLAIM_KONG, record, CLAIM_REQUEST_BYTES, TRUE, 0, code, length, reply);
  const BOOL done = ok && code == RC_OK;
  if (done) CopyBlock(replyBlock, KONG_REPLY_BYTES, reply, length);
  FreeReplyData(reply);
  return done;
}

BOOL CMJConnection::DiscardLogged(std::string& text, const void* record) {
  const std::size_t bytes = DiscardBytes(record);
  if (bytes == 0) return FALSE;
  std::int32_t code = 0, length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, REQ_DISCARD, record, bytes, TRUE, NTF_DISCARDED, code, length, reply);
  FreeReplyData(reply);
  return ok;
}

std::int32_t CMJConnection::DiscardForCode(std::string& text, const void* record) {
  const std::size_t bytes = DiscardBytes(record);
  if (bytes == 0) return RC_SEND_FAILED;
  std::int32_t code = 0, length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, REQ_DISCARD, record, bytes, TRUE, 0, code, length, reply);
  FreeReplyData(reply);
  return ok ? code : RC_SEND_FAILED;
}

BOOL CMJConnection::Discard(std::string& text, const void* record) {
  const std::size_t bytes = DiscardBytes(record);
  if (bytes == 0) return FALSE;
  std::int32_t code = 0, length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, REQ_DISCARD, record, bytes, FALSE, 0, code, length, reply);
  FreeReplyData(reply);
  return ok;
}

BOOL CMJConnection::DrawLike(std::string& text, std::int32_t id, const void* record, std::size_t bytes,
                             std::int32_t logId, void* replyBlock) {
  std::int32_t code = 0, length = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Exchange(text, id, record, bytes, TRUE, logId, code, length, reply);
  BOOL done = FALSE;
  if (ok && code == RC_OK) {
    CopyBlock(replyBlock, DRAW_REPLY_BYTES, reply, length);
    done = TRUE;
  } else if (ok && code == RC_NO_TILE && replyBlock) {
    ZfkPutU32(static_cast<std::uint8_t*>(replyBlock) + 4, 0xFFFFFFFFu);
  }
  FreeReplyData(reply);
  return done;
}

BOOL CMJConnection::Draw(std::string& text, const void* record, void* replyBlock) {
  return DrawLike(text, REQ_DRAW, record, DRAW_RECORD_BYTES, NTF_DRAWN, replyBlock);
}

BOOL CMJConnection::Flower(std::string& text, const void* record, void* replyBlock) {
  return DrawLike(text, REQ_FLOWER, record, FLOWER_REQUEST_BYTES, NTF_FLOWER, replyBlock);
}
