// The Mahjong layer of the game server client: one operation per game request, and the rule that
// a game request which waited for its reply and got none starts the application's
// network-failure road. Request records are built by the game (each begins with the request
// head) and passed as bytes; reply blocks are the caller's memory of the size named.
#pragma once

#include "net/base/game_requests.h"
#include "net/client/game_connection.h"

// The request records are those of game_requests.h, which the table rules read too.
inline constexpr std::size_t DRAW_REPLY_BYTES = 32;
inline constexpr std::size_t CLAIM_REPLY_BYTES = 32;
inline constexpr std::size_t KONG_REPLY_BYTES = 48;

class CMJConnection : public CGameConnection {
 public:
  CMJConnection() = default;
  // Stops the worker while this object is whole: the worker calls virtual hooks that a class
  // being destroyed must no longer receive. A class derived from this one does the same.
  ~CMJConnection() override { CGameConnection::Close(); }

  // Game requests (ids above 220000): with a wanted reply, a failure calls OnNetworkError and
  // gives 0; every other case gives 1 and the operations look at the code. Others as the base.
  BOOL Request(std::string& text, const GameRequest& request, GameReply& reply) override;
  int GetRequestTimeout(std::int32_t id) const override;

  virtual BOOL AskLookOn();
  virtual BOOL SetLookOnAllowed(std::int32_t targetUser, BOOL allow);
  virtual BOOL Pass(std::string& text, const void* record);
  // The result code; 0 when the request failed. Logged as REQ_WIN.
  virtual std::int32_t Win(std::string& text, const void* record);
  // Exposed, concealed or added kong: 1 on RC_OK with the 32-byte reply in replyBlock; code is
  // always written.
  virtual BOOL SendClaimRequest(std::string& text, std::int32_t id, const void* record, void* replyBlock,
                                std::int32_t& code);
  // 1 on RC_OK; code is written only when the request succeeded.
  virtual BOOL Pung(std::string& text, const void* record, std::int32_t& code);
  // 1 on RC_OK; code is written on every road.
  virtual BOOL Chow(std::string& text, const void* record, std::int32_t& code);
  virtual BOOL ClaimChow(std::string& text, const void* record);
  virtual BOOL ClaimPung(std::string& text, const void* record);
  // 1 on RC_OK with the 48-byte reply in replyBlock.
  virtual BOOL ClaimKong(std::string& text, const void* record, void* replyBlock);
  // The discard (360-byte record; word 25 the tile count, 0 to 64, else nothing is sent).
  virtual BOOL DiscardLogged(std::string& text, const void* record);
  // The result code, or RC_SEND_FAILED when nothing came back.
  virtual std::int32_t DiscardForCode(std::string& text, const void* record);
  virtual BOOL Discard(std::string& text, const void* record);
  // 1 on RC_OK with the 32-byte reply in replyBlock; on RC_NO_TILE word 1 of the block is -1.
  // answer (when given): the server's result code, 0 when the exchange failed.
  virtual BOOL Draw(std::string& text, const void* record, void* replyBlock, std::int32_t* answer = nullptr);
  virtual BOOL DrawNoReply(std::string& text, const void* record);
  virtual BOOL Flower(std::string& text, const void* record, void* replyBlock);
  virtual BOOL ClockExpired();
  virtual BOOL SendPlayerState(std::int32_t value);
  virtual BOOL Send229505();

 private:
  // Sends a game request (the text emptied first): 1/0 as Request, with the reply; after a request
  // that succeeded the record goes to the game's log under logId (when not 0).
  BOOL Exchange(std::string& text, const GameRequest& request, std::int32_t logId, GameReply& reply);
  // The bytes a discard record sends, or 0 when its count is out of range.
  static std::size_t DiscardBytes(const void* record);
  BOOL HeadOnly(std::int32_t id);
  // Draw and flower: copy the block on RC_OK, mark "no tile" on RC_NO_TILE.
  BOOL DrawLike(std::string& text, std::int32_t id, const void* record, std::size_t bytes, std::int32_t logId,
                void* replyBlock, std::int32_t* answer = nullptr);
};
