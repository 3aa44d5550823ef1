// The notification sink: the application's handler of every server notification the main frame
// delivers, a chain of three classes. `CGameMsgHandler` acts on the room's notices (the table's
// end, chat, the player list, the hall), `CMJMsgHandler` hands each game notice to one handler of
// the game with the client's own steps around it, and `CQuboEventHandler` adds this game's exit
// request and answer and the ready sign. A record shorter than its id needs is logged and dropped
// before any step runs; ids no layer knows are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/main_frame.h"

class CMJGame;
class CQuboGame;

// Room notices.
inline constexpr std::int32_t NTF_PLAYER_LEFT = 211000;
inline constexpr std::int32_t NTF_PLAYER_SCORES = 211030;
inline constexpr std::int32_t NTF_CHAT = 201210;
inline constexpr std::int32_t NTF_CALL_USER = 201200;
inline constexpr std::int32_t NTF_HALL_FORWARD = 211025;
inline constexpr std::int32_t NTF_LOOKER_LEFT = 211020;
inline constexpr std::int32_t NTF_SILVER_SHORT = 211110;
inline constexpr std::int32_t NTF_SCORE_SHORT = 211130;
inline constexpr std::int32_t NTF_SCORE_OVER = 211132;
// Game notices that carry no record of the game's own.
inline constexpr std::int32_t NTF_READY = 201160;
inline constexpr std::int32_t NTF_ASK_LOOKON = 221050;
inline constexpr std::int32_t NTF_CLOCK_EXPIRED = 229405;
// This game's exit request and answer, passed on by the server.
inline constexpr std::int32_t NTF_EXIT_ASK = 400006;
inline constexpr std::int32_t NTF_EXIT_ANSWER = 400007;

// The sound of a call addressed to this user.
inline constexpr int SND_CALLED = 29012;
// The colour of the chat lines about a user's action (COLORREF 0x2C5858).
inline constexpr int CHAT_ACTION_COLOR = 2906200;

// NTF_PLAYER_SCORES: word 0 the count, then from byte 20 entries of 52 bytes {user id, unused,
// score, silver, word 21, 32-byte level name}.
inline constexpr std::size_t PLAYER_SCORES_HEAD_BYTES = 20;
inline constexpr std::size_t PLAYER_SCORES_ENTRY_BYTES = 52;
inline constexpr std::size_t PLAYER_SCORES_LEVEL_BYTES = 32;

// The bytes a notice of that id must hold: the game notices by their table (game_notices.h), the
// room's and this game's by the sink's own; 0 for an id nobody handles.
std::size_t NoticeMinLength(std::int32_t id, const std::uint8_t* data, std::size_t length);

class CGameMsgHandler : public IGameNotifyHandler {
 public:
  ~CGameMsgHandler() override = default;
  // The room ids; anything else is ignored.
  void Dispatch(std::int32_t id, const std::uint8_t* data, std::size_t length) override;

  // Each entry of a known user: silver, score, word 21 and level name into the player's record;
  // then the player list gets the whole notice.
  virtual void OnPlayerScores(const std::uint8_t* data, std::size_t length);
  // Hall commands no longer taken, the table clock stopped, the wait text hidden, the connection
  // closed.
  virtual void OnPlayerLeft(const std::uint8_t* data, std::size_t length);
  virtual void OnChat(const std::uint8_t* data, std::size_t length);
  // The call line; the call sound when word 4 is this user.
  virtual void OnCallUser(const std::uint8_t* data, std::size_t length);
  // To the hall: HALL_MSG_FORWARD with the main window and word 0.
  virtual void OnHallForward(const std::uint8_t* data, std::size_t length);
  // A known looker-on (word 0): the chat line, then the player list removes the record.
  virtual void OnLookerLeft(const std::uint8_t* data, std::size_t length);
  // The table ends for the user of word 0: a 5-second box, then WM_CLOSE.
  virtual void OnSilverShort(const std::uint8_t* data, std::size_t length);
  virtual void OnScoreShort(const std::uint8_t* data, std::size_t length);
  virtual void OnScoreOver(const std::uint8_t* data, std::size_t length);

 protected:
  // Checks the record against its minimum; false (logged) when it is short.
  static bool Fits(std::int32_t id, const std::uint8_t* data, std::size_t length);
  void EndTable(const char* format, const std::uint8_t* data, std::size_t length);
};

class CMJMsgHandler : public CGameMsgHandler {
 public:
  // The game ids, then the room's.
  void Dispatch(std::int32_t id, const std::uint8_t* data, std::size_t length) override;
  // The room's steps, then the text of who left in a 10-second box and WM_CLOSE.
  void OnPlayerLeft(const std::uint8_t* data, std::size_t length) override;

  virtual void OnRoundStart(const std::uint8_t* data, std::size_t length);
  virtual void OnRoundEnd(const std::uint8_t* data, std::size_t length);
  // The ready line and the seat's ready mark (chair in word 3). The game also calls it with its
  // own record right after its ready request.
  virtual void OnReady(const std::uint8_t* data, std::size_t length);
  virtual void OnDiscard(const std::uint8_t* data, std::size_t length);
  virtual void OnTileDrawn(const std::uint8_t* data, std::size_t length);
  virtual void OnAskLookOn(const std::uint8_t* data, std::size_t length);
  virtual void OnLookOnPermission(const std::uint8_t* data, std::size_t length);
  virtual void OnDealHand(const std::uint8_t* data, std::size_t length);
  virtual void OnTurnTimeout(const std::uint8_t* data, std::size_t length);
  virtual void OnPungAnnounce(const std::uint8_t* data, std::size_t length);
  virtual void OnPung(const std::uint8_t* data, std::size_t length);
  virtual void OnChowAnnounce(const std::uint8_t* data, std::size_t length);
  virtual void OnChow(const std::uint8_t* data, std::size_t length);
  virtual void OnWinChance(const std::uint8_t* data, std::size_t length);
  // The three kongs, told apart by id.
  virtual void OnKong(std::int32_t id, const std::uint8_t* data, std::size_t length);
  virtual void OnFlower(const std::uint8_t* data, std::size_t length);
  virtual void OnClockExpired(const std::uint8_t* data, std::size_t length);
  virtual void OnPlayerState(const std::uint8_t* data, std::size_t length);

 protected:
  // The application's game object; null without one.
  static CMJGame* Game();
  // The ready notice's chair (word 3) when it names one (0-3); -1, logged, otherwise.
  static int ReadyChair(const std::uint8_t* data, std::size_t length);
};

class CQuboEventHandler : public CMJMsgHandler {
 public:
  // The exit request and answer, then the Mahjong ids.
  void Dispatch(std::int32_t id, const std::uint8_t* data, std::size_t length) override;
  // The Mahjong steps, then the chair's ready sign.
  void OnReady(const std::uint8_t* data, std::size_t length) override;
  // Word 0 asks to leave with the reason of bytes 16-79: the player pane's question and a line.
  virtual void OnExitAsk(const std::uint8_t* data, std::size_t length);
  // Word 0 answered word 4's request (word 5: agreed): a line.
  virtual void OnExitAnswer(const std::uint8_t* data, std::size_t length);
};
