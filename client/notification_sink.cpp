// The notification sink's three layers: the room's notices, the game's and this game's own.
#include "client/notification_sink.h"

#include <climits>
#include <string>

#include "client/countdown_box.h"
#include "client/frame_panes.h"
#include "client/game_table_view.h"
#include "client/mj_game_table_view2.h"
#include "client/seat_voice.h"
#include "mjgame/qubo_game.h"
#include "net/base/game_notices.h"
#include "net/base/zfk_log.h"
#include "net/base/zfk_util.h"
#include "platform/base/byte_reader.h"
#include "platform/base/text.h"

namespace {

// The bytes each room notice (and each game notice outside the game's table) must hold: up to
// the last word or text its steps read.
struct NoticeMinimum {
  std::int32_t id;
  // Used only in the log line that Fits writes for a dropped notice.
  const char* name;
  // A record of exactly this many bytes is accepted; 0 accepts every length, even a null record.
  std::size_t bytes;
};
// Each size follows from the last item read. "player left" reads words 0 to 6, so 7 x 4 = 28;
// "call" reads word 4, so 20; "exit ask" reads 64 bytes of text from byte 16, so 80. A step that
// starts to read further into its record needs its number raised here, or Word quietly gives 0 and
// a direct read runs past the end.
constexpr NoticeMinimum kNoticeMinima[] = {
    {NTF_PLAYER_LEFT, "player left", 28},
    {NTF_PLAYER_SCORES, "player scores", PLAYER_SCORES_HEAD_BYTES},
    {NTF_CHAT, "chat", 49},
    {NTF_CALL_USER, "call", 20},
    {NTF_HALL_FORWARD, "hall forward", 4},
    {NTF_LOOKER_LEFT, "looker left", 4},
    {NTF_SILVER_SHORT, "silver short", 4},
    {NTF_SCORE_SHORT, "score short", 4},
    {NTF_SCORE_OVER, "score over", 4},
    {NTF_ASK_LOOKON, "look-on ask", 4},
    {NTF_READY, "ready", 16},
    {NTF_CLOCK_EXPIRED, "clock expired", 0},
    {NTF_EXIT_ASK, "exit ask", 80},
    {NTF_EXIT_ANSWER, "exit answer", 24},
};

// Null means that this table sets no minimum for the id. The callers then let the notice through
// or report 0; they do not treat it as an error.
const NoticeMinimum* FindMinimum(std::int32_t id) {
  for (const NoticeMinimum& m : kNoticeMinima)
    if (m.id == id) return &m;
  return nullptr;
}

// Word i of a record whose length was checked; 0 past its end.
std::int32_t Word(const std::uint8_t* data, std::size_t length, std::size_t i) {
  // Dividing the length instead of multiplying the index keeps the test free of overflow and
  // leaves out a last partial word. With 28 bytes there are 7 words: index 6 is read, index 7
  // gives 0. A 0 therefore does not tell a missing word from a stored zero.
  if (!data || length / 4 <= i) return 0;
  platform::ByteReader r(data + 4 * i, 4);
  return r.I32();
}

// The sink's own lines go to the network log, beside the connection's.
constexpr const char* kLogPrefix = "notification";

CGameFrameWnd* Frame() { return GetMainFrame(); }

// The chat pane when the frame has one.
CMJGameChatView* ChatPane() {
  CGameFrameWnd* frame = Frame();
  CMJGameChatView* chat = frame ? frame->GetChatView() : nullptr;
  // A pane object can exist without a window, before it is created or after it is destroyed; it
  // then counts as no pane.
  return chat && chat->m_hWnd ? chat : nullptr;
}

// The player list when the frame has one.
CGamePlayerView* PlayerPane() {
  CGameFrameWnd* frame = Frame();
  // A player view of another class makes the cast null, so the callers need only the one null
  // test.
  auto* players = frame ? dynamic_cast<CGamePlayerView*>(frame->GetPlayerView()) : nullptr;
  return players && players->m_hWnd ? players : nullptr;
}

CGameTableView* TableView() {
  CGameApp* app = GetClientApp();
  return app ? app->GetTableViewObject() : nullptr;
}

// The table view's stop-clock operation.
void StopTableClock() {
  // In CMJGameTableView2 this hook does nothing but stop the clock timer, which is why a player's
  // leaving can use it as well as the round's end.
  if (CGameTableView* view = TableView()) view->BeforeRoundEnd();
}

// The handle is tested with IsWindow on each call and never kept. Callers ask again after a
// message box, because the box runs a message loop in which the main window may be destroyed.
HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main && main->m_hWnd && IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
}

// Posted rather than sent, so that WM_CLOSE is handled from the message loop and not in the middle
// of the notice step that asks for it.
void PostCloseToMainWindow() {
  if (HWND main = MainWindow()) PostMessage(main, WM_CLOSE, 0, 0);
}

// The name as it is, for message boxes. A chat line takes ChatUserName instead, because a raw name
// could carry markup. Without an application the name is empty.
std::string UserName(std::int32_t userId) {
  CGameApp* app = GetClientApp();
  return app ? app->GetUserName(userId) : std::string();
}

// The user's name as it stands in a chat line: never markup.
std::string ChatUserName(std::int32_t userId) { return ChatMarkupText(UserName(userId)); }

// The text goes between the colour tag and the line end unchanged, so a caller must already have
// passed any user-supplied part through ChatMarkupText.
std::string ActionLine(const std::string& text) {
  return " <c=" + std::to_string(CHAT_ACTION_COLOR) + ">" + text + " \r\n";
}

}  // namespace

// The game's own table is asked first, and it gets the record as well as the id. The result 0
// stands both for a notice without a minimum and for an id that neither table knows.
std::size_t NoticeMinLength(std::int32_t id, const std::uint8_t* data, std::size_t length) {
  if (FindGameNotice(id)) return GameNoticeMinLength(id, data, length);
  const NoticeMinimum* m = FindMinimum(id);
  return m ? m->bytes : 0;
}

// --- CGameMsgHandler: the room's notices ---------------------------------------------------------

bool CGameMsgHandler::Fits(std::int32_t id, const std::uint8_t* data, std::size_t length) {
  // Null data counts as zero bytes whatever length came with it, so a null record fails every
  // minimum above 0.
  const std::size_t have = data ? length : 0;
  if (FindGameNotice(id)) return CheckGameNoticeLength(id, data, have);
  const NoticeMinimum* m = FindMinimum(id);
  // An id without an entry passes here; keeping unknown notices out is the task of the Dispatch
  // methods.
  if (!m || have >= m->bytes) return true;
  ZfkLogWrite("%s %d (%s) dropped: %zu bytes, needs %zu", kLogPrefix, static_cast<int>(id), m->name, have,
              m->bytes);
  return false;
}

// The first switch picks out the ids of this layer, so that a foreign one is dropped without a
// length check or a log line. The second runs the step once the length has been accepted. A new
// room notice needs a case in both, and a row in kNoticeMinima if its step reads the record.
void CGameMsgHandler::Dispatch(std::int32_t id, const std::uint8_t* data, std::size_t length) {
  switch (id) {
    case NTF_PLAYER_LEFT:
    case NTF_PLAYER_SCORES:
    case NTF_CHAT:
    case NTF_CALL_USER:
    case NTF_HALL_FORWARD:
    case NTF_LOOKER_LEFT:
    case NTF_SILVER_SHORT:
    case NTF_SCORE_SHORT:
    case NTF_SCORE_OVER:
      break;
    default:
      return;  // not a room notice: ignored
  }
  if (!Fits(id, data, length)) return;
  switch (id) {
    case NTF_PLAYER_LEFT:
      return OnPlayerLeft(data, length);
    case NTF_PLAYER_SCORES:
      return OnPlayerScores(data, length);
    case NTF_CHAT:
      return OnChat(data, length);
    case NTF_CALL_USER:
      return OnCallUser(data, length);
    case NTF_HALL_FORWARD:
      return OnHallForward(data, length);
    case NTF_LOOKER_LEFT:
      return OnLookerLeft(data, length);
    case NTF_SILVER_SHORT:
      return OnSilverShort(data, length);
    case NTF_SCORE_SHORT:
      return OnScoreShort(data, length);
    // Only NTF_SCORE_OVER can arrive here, since the first switch returned for every id without a
    // case. An id added there but not here would be handled as a score over its limit.
    default:
      return OnScoreOver(data, length);
  }
}

// Needs a record of at least PLAYER_SCORES_HEAD_BYTES, which Fits has ensured; a shorter one would
// make the unsigned subtraction below wrap to a huge entry count.
void CGameMsgHandler::OnPlayerScores(const std::uint8_t* data, std::size_t length) {
  CGameApp* app = GetClientApp();
  // Only the entries the record holds are read, whatever its count says.
  const std::size_t room = (length - PLAYER_SCORES_HEAD_BYTES) / PLAYER_SCORES_ENTRY_BYTES;
  const std::int32_t said = Word(data, length, 0);
  // The room is held at INT_MAX before it is narrowed to int. The division that gave it drops a
  // partial last entry: bytes for four and a half entries make room for 4.
  const int count = CutNoticeCount(said, room > INT_MAX ? INT_MAX : static_cast<int>(room));
  if (count != said) {
    ZfkLogWrite("%s %d: %d score entries, %d read (%zu bytes)", kLogPrefix,
                static_cast<int>(NTF_PLAYER_SCORES), static_cast<int>(said), count, length);
  }
  // Without an application no entry is read, but the player list below is still refreshed.
  for (int i = 0; app && i < count; ++i) {
    const std::size_t entry =
        PLAYER_SCORES_HEAD_BYTES + PLAYER_SCORES_ENTRY_BYTES * static_cast<std::size_t>(i);
    // Offsets within an entry: user at 0, four bytes skipped, score at 8, silver at 12, one more
    // word at 16, then the level text from byte 20.
    platform::ByteReader r(data + entry, PLAYER_SCORES_ENTRY_BYTES);
    const std::int32_t user = r.I32();
    r.Skip(4);
    const std::int32_t score = r.I32();
    const std::int32_t silver = r.I32();
    const std::int32_t word21 = r.I32();
    const std::string level =
        platform::ReadGbkField(reinterpret_cast<const char*>(data + entry + 20), PLAYER_SCORES_LEVEL_BYTES);
    // Silver goes before score in this call, the reverse of their order in the record.
    app->UpdatePlayerValues(user, silver, score, word21, level);  // unknown users are skipped
  }
  // The list comes after the loop, so the application's values are already the new ones when it
  // refreshes.
  if (CGamePlayerView* players = PlayerPane()) players->RefreshPlayerValues(data, length);
}

// Reads nothing from the record. This is the part without a message; CMJMsgHandler::OnPlayerLeft
// calls it first and then tells the user who left.
void CGameMsgHandler::OnPlayerLeft(const std::uint8_t*, std::size_t) {
  if (CGameFrameWnd* frame = Frame()) frame->SetAcceptHallCommands(FALSE);
  StopTableClock();
  CGameApp::ShowWaitText("", FALSE);
  if (CGameApp* app = GetClientApp()) app->CloseConnection();
}

void CGameMsgHandler::OnChat(const std::uint8_t* data, std::size_t length) {
  if (CMJGameChatView* chat = ChatPane()) chat->AppendChatFrom(data, length);
}

void CGameMsgHandler::OnCallUser(const std::uint8_t* data, std::size_t length) {
  if (CMJGameChatView* chat = ChatPane()) chat->AppendCallLine(data, length);
  CGameApp* app = GetClientApp();
  // Word 4 is the user being called. The sound is for that user alone and does not depend on the
  // chat pane; the chat line above is added whoever was called.
  if (app && Word(data, length, 4) == app->GetUserId()) app->PlaySoundRes(SND_CALLED, 1);
}

void CGameMsgHandler::OnHallForward(const std::uint8_t* data, std::size_t length) {
  CGameApp* app = GetClientApp();
  const HWND hall = app ? app->GetHallWindow() : nullptr;
  if (!hall) return;
  // Posted, so a busy hall does not hold up this client. The hall gets this client's main window,
  // or null when there is none, and word 0 of the record.
  PostMessage(hall, HALL_MSG_FORWARD, reinterpret_cast<WPARAM>(MainWindow()),
              static_cast<LPARAM>(Word(data, length, 0)));
}

void CGameMsgHandler::OnLookerLeft(const std::uint8_t* data, std::size_t length) {
  CGameApp* app = GetClientApp();
  if (!app) return;
  // Only a look-on slot is freed: a notice naming a seated player (or nobody here) would wipe
  // that seat's record.
  const std::int32_t user = Word(data, length, 0);
  PlayerRecord* record = app->FindLookerRecord(user);
  if (!record) {
    ZfkLogWrite("looker-left notice for user %d, who looks on at no slot, ignored", static_cast<int>(user));
    return;
  }
  // The line first: the player list's removal empties the record.
  if (CMJGameChatView* chat = ChatPane()) chat->AppendLookOnLeave(*record);
  if (CGamePlayerView* players = PlayerPane()) players->RemovePlayer(record);
}

// The common end of the three limit notices. Word 0 is the user, and the text begins with "的"
// because it continues the name: "<name>的银子不够了…". The name is raw here, as it goes to a box and
// not to the chat.
void CGameMsgHandler::EndTable(const char* text, const std::uint8_t* data, std::size_t length) {
  // The connection stays open while the box is up, as it always has: the server ends the table
  // itself, and the close road that WM_CLOSE runs afterwards closes it.
  int seconds = 5;
  ShowCountdownBox(UserName(Word(data, length, 0)) + text, "确定", "取消", seconds, 0);
  // The box's result is not looked at: either button, or the end of the countdown, leads to the
  // same close.
  PostCloseToMainWindow();
}

void CGameMsgHandler::OnSilverShort(const std::uint8_t* data, std::size_t length) {
  EndTable("的银子不够了，这一桌游戏结束。", data, length);
}
void CGameMsgHandler::OnScoreShort(const std::uint8_t* data, std::size_t length) {
  EndTable("的积分不够了，这一桌游戏结束。", data, length);
}
void CGameMsgHandler::OnScoreOver(const std::uint8_t* data, std::size_t length) {
  EndTable("的积分超出限制，这一桌游戏结束。", data, length);
}

// --- CMJMsgHandler: the game's notices -----------------------------------------------------------

namespace {

// The notices that change the table during a round: everything but the round's start and deal,
// readiness, looking on, the players' states and the server's clock.
bool IsRoundMove(std::int32_t id) {
  switch (id) {
    case NTF_ROUND_END:
    case NTF_DISCARD:
    case NTF_DRAW:
    case NTF_TURN_TIMEOUT:
    case NTF_PUNG_ANNOUNCE:
    case NTF_PUNG:
    case NTF_CHOW_ANNOUNCE:
    case NTF_CHOW:
    case NTF_WIN_CHANCE:
    case NTF_KONG_EXPOSED:
    case NTF_KONG_FROM_HAND:
    case NTF_KONG_ON_PUNG:
    case NTF_FLOWER:
      return true;
    // A new notice that changes the table during a round must be listed above as well as in
    // Dispatch. Otherwise it runs while the opening still plays, and the opening's last step can
    // undo its changes.
    default:
      return false;
  }
}

}  // namespace

// Looked up at each call, since the game can be missing; every step that uses it tests for null.
CMJGame* CMJMsgHandler::Game() {
  CGameApp* app = GetClientApp();
  return app ? app->GetMJGame() : nullptr;
}

void CMJMsgHandler::Dispatch(std::int32_t id, const std::uint8_t* data, std::size_t length) {
  // Three notices of this layer have their minimum in kNoticeMinima and not in the game's table,
  // so they are named here. Without that they would go on to the room's Dispatch, which ignores
  // them.
  const bool game = FindGameNotice(id) || id == NTF_READY || id == NTF_ASK_LOOKON || id == NTF_CLOCK_EXPIRED;
  if (!game) return CGameMsgHandler::Dispatch(id, data, length);
  // The client's steps read the record before the game does: a short one runs none of them.
  if (!Fits(id, data, length)) return;
  // A move of the round (or its end) that comes while the dice and deal still play finds the
  // opening finished first, so the move's changes are not undone by the opening's last step.
  if (IsRoundMove(id))
    if (CMJGame* game = Game()) game->FinishDealAtOnce();
  switch (id) {
    case NTF_ROUND_START:
      return OnRoundStart(data, length);
    case NTF_ROUND_END:
      return OnRoundEnd(data, length);
    case NTF_READY:
      return OnReady(data, length);
    case NTF_DISCARD:
      return OnDiscard(data, length);
    case NTF_DRAW:
      return OnTileDrawn(data, length);
    case NTF_ASK_LOOKON:
      return OnAskLookOn(data, length);
    case NTF_LOOKON_PERMISSION:
      return OnLookOnPermission(data, length);
    case NTF_DEAL_HAND:
      return OnDealHand(data, length);
    case NTF_TURN_TIMEOUT:
      return OnTurnTimeout(data, length);
    case NTF_PUNG_ANNOUNCE:
      return OnPungAnnounce(data, length);
    case NTF_PUNG:
      return OnPung(data, length);
    case NTF_CHOW_ANNOUNCE:
      return OnChowAnnounce(data, length);
    case NTF_CHOW:
      return OnChow(data, length);
    case NTF_WIN_CHANCE:
      return OnWinChance(data, length);
    // The three kinds of kong share one step, which gets the id because that is what tells them
    // apart.
    case NTF_KONG_EXPOSED:
    case NTF_KONG_FROM_HAND:
    case NTF_KONG_ON_PUNG:
      return OnKong(id, data, length);
    case NTF_FLOWER:
      return OnFlower(data, length);
    case NTF_CLOCK_EXPIRED:
      return OnClockExpired(data, length);
    case NTF_PLAYER_STATE:
      return OnPlayerState(data, length);
    // An id that the game's table knows but no case names ends here, with its length checked and
    // nothing else done.
    default:
      return;
  }
}

void CMJMsgHandler::OnPlayerLeft(const std::uint8_t* data, std::size_t length) {
  // The connection is closed and the clock stopped before the box opens, unlike in EndTable, which
  // leaves the connection open while its box is up.
  CGameMsgHandler::OnPlayerLeft(data, length);
  CGameApp* app = GetClientApp();
  if (HWND main = MainWindow()) SetForegroundWindow(main);
  const std::int32_t chair = Word(data, length, 1);
  std::string label;
  // A chair outside 0 to 3 is not looked up. The label stays empty, but the message is still shown
  // and the table still closes.
  if (chair < 0 || chair > 3) {
    ZfkLogWrite("%s %d: chair %d is no seat", kLogPrefix, static_cast<int>(NTF_PLAYER_LEFT),
                static_cast<int>(chair));
  } else if (app) {
    label = app->GetChairPlayerLabel(chair);
  }
  std::string text;
  // Word 2 other than 0 selects the forced-exit text with its deductions; 0 selects the plain one.
  if (Word(data, length, 2) != 0) {
    // The record carries the changes; the text shows the deductions as positive numbers.
    const long long score = -static_cast<long long>(Word(data, length, 5));
    // Widened before the sign is turned, because negating the smallest 32-bit value would
    // overflow. A change of -200 is shown as 200. Word 6 ends at byte 28, the notice's minimum.
    const long long silver = -static_cast<long long>(Word(data, length, 6));
    text = label + " 已经强行退出，游戏结束。(扣除" + std::to_string(silver) + "两," + std::to_string(score) +
           "分)";
  } else {
    text = label + " 已经离开，游戏结束。";
  }
  int seconds = 10;
  ShowCountdownBox(text, "确定", "取消", seconds, MB_ICONINFORMATION | MB_OKCANCEL);
  PostCloseToMainWindow();
}

void CMJMsgHandler::OnRoundStart(const std::uint8_t* data, std::size_t length) {
  CGameApp* app = GetClientApp();
  // Stored first: the chat, the seats and the game are called below without the record, so
  // whatever they use of it can only come from the stored copy.
  if (CMJGameData* options = app ? app->GetGameData() : nullptr) options->StoreRoundStart(data, length);
  if (CMJGameChatView* chat = ChatPane()) chat->AppendRoundInfo();
  if (CSeatVoiceSet* seats = app ? app->GetSeatHelper() : nullptr) seats->OnRoundStart();
  if (CMJGame* game = Game()) game->OnRoundStart();
}

void CMJMsgHandler::OnRoundEnd(const std::uint8_t* data, std::size_t length) {
  CGameApp* app = GetClientApp();
  // Must come before AppendRoundResult, which gets no record and can only report what has been
  // stored.
  if (CMJGameData* options = app ? app->GetGameData() : nullptr) options->StoreRoundEnd(data, length);
  if (CGamePlayerView* players = PlayerPane()) players->UpdateRoundScores(data, length);
  if (CMJGameChatView* chat = ChatPane()) chat->AppendRoundResult();
  StopTableClock();
  if (CMJGame* game = Game()) game->OnRoundEnd(data, length);
  // Asked only after the game's own step, since the window may be gone by then; the view's
  // after-round step is then left out.
  if (!MainWindow()) return;
  if (IMJTableView* view = GetMJTableView(TableView())) view->AfterRoundEnd();
}

void CMJMsgHandler::OnReady(const std::uint8_t* data, std::size_t length) {
  // The game calls this with its own record too, not only the dispatch.
  if (!Fits(NTF_READY, data, length)) return;
  // Added before the chair is tested, so a record with a bad chair still gets its chat line and
  // only the seat mark is left out.
  if (CMJGameChatView* chat = ChatPane()) chat->AppendReadyLine(data, length);
  const std::int32_t chair = Word(data, length, 3);
  // The chair is word 3, bytes 12 to 15, the last word that the minimum of 16 covers. Only 0 to 3
  // reach the seat helper.
  if (chair < 0 || chair > 3) {
    ZfkLogWrite("%s %d: chair %d is no seat", kLogPrefix, static_cast<int>(NTF_READY),
                static_cast<int>(chair));
    return;
  }
  CGameApp* app = GetClientApp();
  if (CSeatVoiceSet* seats = app ? app->GetSeatHelper() : nullptr) seats->SetReady(chair);
}

void CMJMsgHandler::OnDiscard(const std::uint8_t* data, std::size_t length) {
  // Setting the timer again makes its interval start anew at the discard, before the game handles
  // the move.
  if (IMJTableView* view = GetMJTableView(TableView())) view->RestartClockTimer();
  if (CMJGame* game = Game()) game->OnDiscard(data, length);
}

void CMJMsgHandler::OnTileDrawn(const std::uint8_t* data, std::size_t length) {
  if (CMJGame* game = Game()) game->OnTileDrawn(data, length);
}

void CMJMsgHandler::OnAskLookOn(const std::uint8_t* data, std::size_t length) {
  CGameApp* app = GetClientApp();
  if (!app) return;
  const std::int32_t asker = Word(data, length, 0);
  // An asker the user marked unwelcome is never asked about, whatever RejectKanPaiAsk says.
  if (app->IsRejectLookOnAsk() || app->IsUnwelcome(asker)) return;
  if (CGamePlayerView* players = PlayerPane()) players->ShowLookOnAsk(asker);
}

void CMJMsgHandler::OnLookOnPermission(const std::uint8_t* data, std::size_t length) {
  // The game takes the new permission before the chat reports it; the chat line is added even when
  // there is no game.
  if (CMJGame* game = Game()) game->OnLookOnPermission(data, length);
  if (CMJGameChatView* chat = ChatPane()) chat->AppendLookOnPermitLine(data, length);
}

// From here to OnPlayerState the record goes to the game as it came. Dispatch has checked its
// length and, for a move of the round, finished the opening; the values inside are not tested in
// this class.
void CMJMsgHandler::OnDealHand(const std::uint8_t* data, std::size_t length) {
  if (CMJGame* game = Game()) game->OnDealHand(data, length);
}
void CMJMsgHandler::OnTurnTimeout(const std::uint8_t* data, std::size_t length) {
  if (CMJGame* game = Game()) game->OnTurnTimeout(data, length);
}
void CMJMsgHandler::OnPungAnnounce(const std::uint8_t* data, std::size_t length) {
  if (CMJGame* game = Game()) game->OnPungAnnounce(data, length);
}
void CMJMsgHandler::OnPung(const std::uint8_t* data, std::size_t length) {
  if (CMJGame* game = Game()) game->OnPung(data, length);
}
void CMJMsgHandler::OnChowAnnounce(const std::uint8_t* data, std::size_t length) {
  if (CMJGame* game = Game()) game->OnChowAnnounce(data, length);
}
void CMJMsgHandler::OnChow(const std::uint8_t* data, std::size_t length) {
  if (CMJGame* game = Game()) game->OnChow(data, length);
}
void CMJMsgHandler::OnWinChance(const std::uint8_t* data, std::size_t length) {
  if (CMJGame* game = Game()) game->OnWinChance(data, length);
}
// The id must be passed on, because the record alone is not what Dispatch used to choose the kind
// of kong.
void CMJMsgHandler::OnKong(std::int32_t id, const std::uint8_t* data, std::size_t length) {
  if (CMJGame* game = Game()) game->OnKong(id, data, length);
}
void CMJMsgHandler::OnFlower(const std::uint8_t* data, std::size_t length) {
  if (CMJGame* game = Game()) game->OnFlower(data, length);
}
// One game step serves both a player's leaving and his return. Unlike NTF_PLAYER_LEFT, this notice
// neither closes the connection nor ends the table.
void CMJMsgHandler::OnPlayerState(const std::uint8_t* data, std::size_t length) {
  if (CMJGame* game = Game()) game->OnPlayerLeftOrBack(data, length);
}

void CMJMsgHandler::OnClockExpired(const std::uint8_t*, std::size_t) {
  CGameApp* app = GetClientApp();
  const HWND main = MainWindow();
  // The hall is told before the box opens, because MessageBox does not return until the user
  // answers and has no countdown.
  if (app) app->NotifyHall(main);
  MessageBox(main, "网络连接中断，请重新登录大厅", app ? app->GetGameName().c_str() : "", MB_OK);
  // The window goes at once, without the close road (no leave request, no seat release), as it
  // always has: the server has already ended this client's part in the table.
  if (HWND still = MainWindow()) DestroyWindow(still);
}

// --- CQuboEventHandler: this game's own ----------------------------------------------------------

void CQuboEventHandler::Dispatch(std::int32_t id, const std::uint8_t* data, std::size_t length) {
  // Only the two exit notices belong to this layer. The others go down to the game's Dispatch and
  // from there, if it does not take them, to the room's.
  if (id != NTF_EXIT_ASK && id != NTF_EXIT_ANSWER) return CMJMsgHandler::Dispatch(id, data, length);
  if (!Fits(id, data, length)) return;
  if (id == NTF_EXIT_ASK) {
    OnExitAsk(data, length);
  } else {
    OnExitAnswer(data, length);
  }
}

void CQuboEventHandler::OnReady(const std::uint8_t* data, std::size_t length) {
  // Tested here too, because the base step returns nothing and could not tell this one that it
  // refused the record. A short record stops here and so is logged once.
  if (!Fits(NTF_READY, data, length)) return;
  CMJMsgHandler::OnReady(data, length);
  const std::int32_t chair = Word(data, length, 3);
  if (chair < 0 || chair > 3) return;  // logged above
  // The ready sprite belongs to CQuboGame alone; with another game, or none, the cast is null and
  // only the base step has an effect.
  if (auto* game = dynamic_cast<CQuboGame*>(Game())) game->ShowReadySprite(chair);
}

void CQuboEventHandler::OnExitAsk(const std::uint8_t* data, std::size_t length) {
  const std::int32_t asker = Word(data, length, 0);
  // Bytes 16 to 79, exactly up to the minimum of 80 that Dispatch has checked. The read goes
  // straight to the data without Word's bounds test, so it relies on that check.
  const std::string reason = platform::ReadGbkField(reinterpret_cast<const char*>(data + 16), 64);
  auto* frame = dynamic_cast<CMainFrame*>(Frame());
  if (auto* players = frame ? dynamic_cast<CPlayerView*>(frame->GetPlayerPane()) : nullptr)
    players->ShowExitAsk(asker, reason);
  // Written even when no player view could show the ask. The reason goes only to that view and is
  // not repeated in the chat.
  AppendChatLine(ActionLine(ChatUserName(asker) + "请求退出"));
}

void CQuboEventHandler::OnExitAnswer(const std::uint8_t* data, std::size_t length) {
  // Word 5, the last one within the minimum of 24, is the answer: any value but 0 is consent. The
  // line below puts the answering user, word 0, before the one who asked, word 4, as in
  // "A答应B的退出请求".
  const char* answer = Word(data, length, 5) != 0 ? "答应" : "拒绝";
  AppendChatLine(ActionLine(ChatUserName(Word(data, length, 0)) + answer +
                            ChatUserName(Word(data, length, 4)) + "的退出请求"));
}
