// The game's own connection, the member of the application object: the Mahjong connection with
// the game's reply waits (10 seconds for the discard and the draw, the room rule for the rest).
// Result texts and the storing of table data are those of the classes below.
#pragma once

#include "net/client/mj_connection.h"
#include "platform/base/byte_reader.h"
#include "platform/base/text.h"

// A player's request to leave a running game, sent to the other players through the server.
inline constexpr std::int32_t REQ_EXIT_ASK = 400006;
// The answer to another player's exit request, passed on to the requester through the server.
inline constexpr std::int32_t REQ_EXIT_ANSWER = 400007;
// The request head, the requesting user, the agree flag (1 agree, 0 refuse), then zeros.
inline constexpr std::size_t EXIT_ANSWER_RECORD_BYTES = 40;
// The request head and a 64-byte reason field.
inline constexpr std::size_t EXIT_ASK_RECORD_BYTES = 80;
inline constexpr std::size_t EXIT_REASON_FIELD_BYTES = 64;
// The reason's GBK bytes before its NUL: 30 Chinese characters.
inline constexpr std::size_t EXIT_REASON_LIMIT = 60;

class CQuboServerClient : public CMJConnection {
 public:
  CQuboServerClient() = default;
  // Stops the worker while this object is whole, as the classes below do.
  ~CQuboServerClient() override { CGameConnection::Close(); }

  int GetRequestTimeout(std::int32_t id) const override {
    if (id == REQ_DISCARD || id == REQ_DRAW) return 10;
    return CMJConnection::GetRequestTimeout(id);
  }

  // REQ_EXIT_ASK with the request head and the reason: at most EXIT_REASON_LIMIT bytes of GBK,
  // cut at a character and NUL-ended in its 64-byte field. No reply is awaited; the result of the
  // request.
  BOOL SendExitAsk(const std::string& reason) {
    std::uint8_t record[EXIT_ASK_RECORD_BYTES] = {};
    BuildHead(record);
    platform::WriteGbkField(reason, reinterpret_cast<char*>(record + 16), EXIT_REASON_LIMIT + 1);
    std::string text;
    return SendSimple(REQ_EXIT_ASK, record, sizeof record, FALSE, text);
  }

  // REQ_EXIT_ANSWER for the requesting user's request: agree non-zero sends 1, else 0. No reply
  // is awaited; the result of the request.
  BOOL SendExitAnswer(std::int32_t requester, BOOL agree) {
    std::uint8_t record[EXIT_ANSWER_RECORD_BYTES] = {};
    BuildHead(record);
    platform::ByteWriter w(record + 16, 8);
    w.I32(requester);
    w.I32(agree ? 1 : 0);
    std::string text;
    return SendSimple(REQ_EXIT_ANSWER, record, sizeof record, FALSE, text);
  }
};
