/*
 * Turns the player's actions at the table into fixed-layout request records and sends them over
 * the inherited socket, which Connect opens directly or through a proxy tunnel. An action fills
 * its record from the application object, then goes to Request, straight or by way of SendSimple;
 * Request waits for the outcome and turns it into a reply code and a text for the user. Table data
 * in a reply are copied into the application's game-data block. LoadProxySettings must run before
 * Connect for its settings to count, and a request made without a connection fails at once with
 * RC_DISCONNECTED.
 */
#include "net/client/game_connection.h"

#include <algorithm>
#include <cstring>

#include "net/base/zfk_log.h"
#include "net/client/game_keys.h"
#include "platform/base/byte_reader.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/window/window.h"

namespace {

// The two connect limits are in seconds, the accept wait is in milliseconds.
constexpr int kConnectSeconds = 10;
constexpr DWORD kAcceptWaitMs = 10000;
constexpr int kProxySeconds = 10;

// Keeps the thread's windows alive while the proxy road waits: dispatches every waiting message.
// A quit message ends the wait and is posted again, so the thread's own loop still ends.
bool PumpThreadMessages() {
  MSG msg;
  // PeekMessage does not wait: once the queue is empty the loop ends and the proxy connect can go
  // on.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}
// The wait cursor for the length of a request or a connect; the cursor before comes back after.
class WaitCursor {
 public:
  // SetCursor returns the cursor it replaces, which is the one the destructor puts back.
  WaitCursor() : m_old(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(m_old); }
  // A copy would put the old cursor back a second time, at the end of its own life.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR m_old;
};

// The version reply: the server's major and minor version lead a 28-byte block.
constexpr std::int32_t kVersionReplyBytes = 28;
// Size of the buffer for each proxy text, NUL included, so a host, user or password keeps at most
// 31 bytes.
constexpr std::size_t kProxyTextBytes = 32;

// Writes word `word` of a record the caller sized for it.
void PutWord(std::uint8_t* record, int word, std::int32_t value) {
  // The offset counts 4-byte words: word 14 fills bytes 56 to 59. The writer's bound covers just
  // this word, so the record's own size is the caller's duty.
  platform::ByteWriter(record + 4 * word, 4).I32(value);
}

IGameApp& App() {
  // The application registers before any connection is made; a missing one is a start-up fault
  // that no request can survive, so it is stated loudly once and answered with a dummy.
  IGameApp* app = GetGameApp();
  if (!app) ZfkLogWrite("server link used before the application registered");
  // Neutral answers that stop work early: the null from FindPlayer makes EnterTable fail before it
  // sends, and the null game-data buffer makes StoreGameData do nothing.
  struct NoApp final : IGameApp {
    std::int32_t GetUserId() const override { return 0; }
    std::int32_t GetRoomId() const override { return 0; }
    std::int32_t GetTableId() const override { return 0; }
    std::int32_t GetChairId() const override { return 0; }
    BOOL IsLookOn() const override { return FALSE; }
    std::int32_t GetGameId() const override { return 0; }
    const std::int32_t* FindPlayer(std::int32_t) const override { return nullptr; }
    std::int32_t GetPlayerChair(std::int32_t) const override { return -1; }
    std::int32_t GetRoomWord73() const override { return 0; }
    std::int32_t GetRoomWord74() const override { return 0; }
    std::int32_t GetRoomWord76() const override { return 0; }
    std::int32_t GetRoomWord77() const override { return 0; }
    std::int32_t GetRoomWord78() const override { return 0; }
    std::int32_t GetRoomWord79() const override { return 0; }
    std::int32_t GetFlagWord() const override { return 0; }
    BOOL IsQuickCatch() const override { return FALSE; }
    void SetGameRunning(BOOL) override {}
    std::uint8_t* GetGameDataBuffer() override { return nullptr; }
    std::size_t GetGameDataCapacity() const override { return 0; }
    IMJGame* GetGame() override { return nullptr; }
    void OnNetworkError() override {}
    void GetMachineUniqueId(char* buffer) override { std::memset(buffer, 0, MACHINE_ID_BYTES); }
  };
  // Static, because a reference to it leaves the function; it has no fields, so sharing it between
  // calls costs nothing.
  static NoApp none;
  return app ? *app : none;
}

// Fills exactly 32 bytes at field. The id goes through a zeroed local buffer whose last byte is
// forced to NUL, so at most 31 characters reach the record and bytes the application did not write
// go out as 0.
void MachineId(std::uint8_t* field) {
  char id[MACHINE_ID_BYTES] = {};
  App().GetMachineUniqueId(id);
  id[MACHINE_ID_BYTES - 1] = '\0';
  std::memcpy(field, id, MACHINE_ID_BYTES);
}

}  // namespace

CGameConnection::CGameConnection(const std::uint8_t* key, int keyBits, std::uint32_t cipherFlags,
                                 std::uint32_t compressionFlags)
    : CZfkSocket(key, keyBits, cipherFlags, compressionFlags, TRUE, ZFK_GAME_LARGEST_PAYLOAD) {}

// The class name fixes the call to this class's Close, which ends both the proxy and the socket
// while the members still exist.
CGameConnection::~CGameConnection() { CGameConnection::Close(); }

void CGameConnection::SetupCodecKey() { SetCodec(kGameKeyTable, GAME_KEY_BITS, ZFK_CIPHER_AES, 0); }

void CGameConnection::Close() {
  m_proxy.Close();
  CZfkSocket::Close();
}

// A missing key takes the default given here: no proxy, port 1080, type 3. The one text buffer
// serves three keys in turn, so each value is copied into its string before the next read.
void CGameConnection::LoadProxySettings(const char* iniPath) {
  m_proxyNeed = static_cast<int>(GetPrivateProfileIntA("PROXY", "Need", 0, iniPath));
  m_proxyPort = static_cast<int>(GetPrivateProfileIntA("PROXY", "Port", 1080, iniPath));
  m_proxySock = static_cast<int>(GetPrivateProfileIntA("PROXY", "Sock", 3, iniPath));
  char text[kProxyTextBytes];
  GetPrivateProfileStringA("PROXY", "Host", "", text, sizeof text, iniPath);
  m_proxyHost = text;
  GetPrivateProfileStringA("PROXY", "User", "", text, sizeof text, iniPath);
  m_proxyUser = text;
  GetPrivateProfileStringA("PROXY", "pwd", "", text, sizeof text, iniPath);
  m_proxyPassword = text;
}

// proxyFailed becomes TRUE only when the tunnel could not be made; if the tunnel stands but the
// start on it fails, the result is FALSE and proxyFailed stays FALSE. The previous connection is
// closed before the attempt, so a failed call does not leave it running.
BOOL CGameConnection::Connect(const char* label, const char* host, int port, BOOL* proxyFailed) {
  if (proxyFailed) *proxyFailed = FALSE;
  const WaitCursor cursor;
  CZfkSocket::Close();  // a previous connection ends
  BOOL ok = FALSE;
  if (m_proxyNeed != 0) {
    m_proxy.SetMessagePump(PumpThreadMessages);
    if (!m_proxy.ConnectBlocking(host ? host : "", port, m_proxySock, m_proxyHost, m_proxyPort, m_proxyUser,
                                 m_proxyPassword, kProxySeconds)) {
      if (proxyFailed) *proxyFailed = TRUE;
      return FALSE;
    }
    // The tunnel stands: the socket library owns the handle from here on.
    ok = StartOnSocket(m_proxy.Detach(), nullptr, m_commThread, FALSE, ZFK_GREETING, ZFK_GREETING_LENGTH,
                       kAcceptWaitMs, nullptr, 0, 5);
  } else {
    ok = StartNew(host, port, kConnectSeconds, nullptr, m_commThread, FALSE, ZFK_GREETING,
                  ZFK_GREETING_LENGTH, kAcceptWaitMs);
  }
  // Stored only on success, so a failed attempt does not overwrite the label, host and port of the
  // last connection made here.
  if (ok) {
    m_port = port;
    m_label = label ? label : "";
    m_host = host ? host : "";
  }
  return ok;
}

// The limit in seconds; Request multiplies it by 1000, so entering a table may wait 30000 ms.
int CGameConnection::GetRequestTimeout(std::int32_t id) const {
  switch (id) {
    case REQ_ENTER_TABLE:
      return 30;
    case REQ_VERSION_CHECK:
      return 15;
    case REQ_LEAVE_TABLE:
      return 5;
    default:
      return 10;
  }
}

// Replaces text only for a code that has a case below. A caller that wants no leftover text after
// a success must clear it first, as Ready does.
void CGameConnection::GetResultText(std::string& text, std::int32_t code) const {
  switch (code) {
    case RC_NOT_EXIST:
      text = "对象不存在。";
      break;
    case RC_EXISTS:
      text = "对象已存在。";
      break;
    case RC_FAILED:
      text = "请求处理失败。";
      break;
    case RC_TIMEOUT:
      text = "请求处理超时。";
      break;
    case RC_DISCONNECTED:
      text = "与服务器连接已经断开。";
      break;
    case RC_UNSUPPORTED:
      text = "不支持的请求。";
      break;
    case RC_AUTH_FAILED:
      text = "用户认证失败。";
      break;
    case RC_LOOKON_NOT_READY:
      text = "游戏还没有准备好,请稍候再旁观。";
      break;
    case RC_LOOKON_FULL:
      text = "没有空余的旁观位置。";
      break;
    case RC_ENTER_FAILED:
    case RC_ENTER_FAILED_2:
      text = "进入游戏失败，请重新开始。";
      break;
    default:
      break;  // RC_OK and codes without a text leave it as it was
  }
}

// TRUE means the exchange worked, not that the server agreed: callers that care must also check
// reply.code, as EnterTable, Resume and LeaveTable do. On FALSE the code is RC_SEND_FAILED,
// RC_DISCONNECTED or RC_TIMEOUT, the data are empty and text says why.
BOOL CGameConnection::Request(std::string& text, const GameRequest& request, GameReply& reply) {
  const WaitCursor cursor;
  // Every output is defined before anything can fail.
  reply.code = RC_SEND_FAILED;
  reply.data.clear();
  if (!IsConnected()) {
    reply.code = RC_DISCONNECTED;
    GetResultText(text, reply.code);
    return FALSE;
  }
  ZfkSource source;
  source.socket = GetSocket();
  source.replyWanted = request.replyWanted ? 1 : 0;
  ZfkMessage message;
  message.code = request.id;
  // Tested before the size is narrowed to 32 bits for message.length. The code stays at
  // RC_SEND_FAILED from above.
  if (request.bytes > ZFK_MAX_MESSAGE_BYTES) {
    ZfkLogWrite("request %d refused: %zu bytes", static_cast<int>(request.id), request.bytes);
    text = "请求发送失败。";
    return FALSE;
  }
  // A null record or a size of 0 sends a request with no data, as CheckVersion does.
  const bool hasData = request.record && request.bytes > 0;
  message.length = hasData ? static_cast<std::int32_t>(request.bytes) : 0;
  message.data = hasData ? static_cast<std::uint8_t*>(const_cast<void*>(request.record)) : nullptr;
  ZfkMessage answer;
  BOOL timedOut = FALSE;
  // A non-zero test value replaces the limit of every request id.
  const DWORD waitMs =
      m_testWaitMs ? m_testWaitMs : static_cast<DWORD>(GetRequestTimeout(request.id)) * 1000u;
  if (!SendRequest(source, message, &answer, &timedOut, waitMs, 0, 0, TRUE)) {
    // The connection is tested before the timeout, so a link lost during the wait is reported as
    // RC_DISCONNECTED even if timedOut is set as well.
    if (!IsConnected()) {
      reply.code = RC_DISCONNECTED;  // the connection ended while the request waited
      GetResultText(text, reply.code);
    } else if (timedOut) {
      reply.code = RC_TIMEOUT;
      GetResultText(text, reply.code);
    } else {
      text = "请求发送失败。";
    }
    return FALSE;
  }
  reply.code = answer.code;
  // Copied before the answer's buffer is freed on the next line, so reply owns its bytes.
  if (answer.data && answer.length > 0) reply.data.assign(answer.data, answer.data + answer.length);
  ZfkFreeMessageData(&answer);
  GetResultText(text, reply.code);
  return TRUE;
}

// For requests whose reply code the caller does not need: the reply is dropped, and only Request's
// result and text come back.
BOOL CGameConnection::SendSimple(std::int32_t id, const void* record, std::size_t bytes, BOOL replyWanted,
                                 std::string& text) {
  GameReply reply;
  return Request(text, {id, record, bytes, replyWanted}, reply);
}

// Writes words 0 to 3, so record must hold at least 16 bytes. Later bytes are left alone; the
// callers zero their records first, so words they do not set go out as 0.
void CGameConnection::BuildHead(std::uint8_t* record) {
  IGameApp& app = App();
  PutWord(record, 0, app.GetUserId());
  PutWord(record, 1, app.GetRoomId());
  PutWord(record, 2, app.GetTableId());
  PutWord(record, 3, app.GetChairId());
}

// TRUE only when both version numbers match the program's own. serverMajor and serverMinor are
// each written in one case only, so the caller must set them beforehand.
BOOL CGameConnection::CheckVersion(std::string& text, std::int32_t& serverMajor, std::int32_t& serverMinor) {
  GameReply reply;
  const BOOL ok = Request(text, {REQ_VERSION_CHECK, nullptr, 0, TRUE}, reply);
  // The version block is read only when all of it came; anything shorter counts as no answer.
  platform::ByteReader version(reply.data.data(), reply.data.size());
  const std::int32_t major = version.I32(), minor = version.I32();
  // Only the first 8 bytes are used, yet a reply of 8 bytes is refused because the block must be
  // whole. The text from Request is replaced here whatever the cause.
  if (!ok || reply.Length() < kVersionReplyBytes || !version.Ok()) {
    text = "服务器繁忙，请稍候再试。";
    return FALSE;
  }
  const std::int32_t ownMajor = App().GetVersionMajor(), ownMinor = App().GetVersionMinor();
  if (major == ownMajor && minor == ownMinor) return TRUE;
  // With an own version of 17.0, a server at 18.0 sets serverMajor to 18, one at 17.1 sets
  // serverMinor to 1, and one at 16.5 counts as still being updated. The major is compared first,
  // so the minor decides only between equal majors.
  if (major > ownMajor) {
    text = "您的游戏程序太旧了,必须下载新的程序才能玩游戏。";
    serverMajor = major;
  } else if (major < ownMajor || minor < ownMinor) {
    text = "服务正在更新中，请稍候再试。";
  } else {
    text = "您的游戏程序需要更新。";
    serverMinor = minor;
  }
  return FALSE;
}

// FALSE when the user's own player record is missing or its first word is 0; EnterTable then
// reports RC_NOT_EXIST and sends nothing. Zeroing comes first, so bytes not set below go out as 0.
BOOL CGameConnection::BuildEnterTableRecord(std::uint8_t* record) {
  std::memset(record, 0, ENTER_TABLE_RECORD_BYTES);
  IGameApp& app = App();
  const std::int32_t* own = app.FindPlayer(app.GetUserId());
  if (!own) return FALSE;
  PutWord(record, 0, own[0]);
  PutWord(record, 1, own[1]);
  PutWord(record, 2, app.GetGameId());
  PutWord(record, 3, app.GetRoomId());
  PutWord(record, 4, app.GetTableId());
  PutWord(record, 5, app.GetChairId());
  // Words 0 to 5 end at byte 24 and the id takes 32 bytes, so the next free place is byte 56,
  // which is word 14.
  MachineId(record + 24);
  PutWord(record, 14, app.IsLookOn() ? 1 : 0);
  PutWord(record, 15, own[26]);
  PutWord(record, 16, own[20]);
  PutWord(record, 17, own[21]);
  PutWord(record, 18, app.IsQuickCatch() ? 1 : 0);
  PutWord(record, 19, app.GetFlagWord());
  PutWord(record, 20, app.GetRoomWord74());
  PutWord(record, 21, app.GetRoomWord73());
  PutWord(record, 22, app.GetRoomWord76());
  PutWord(record, 23, app.GetRoomWord77());
  PutWord(record, 24, app.GetRoomWord78());
  PutWord(record, 25, app.GetRoomWord79());
  return own[0] != 0;
}

// Copies at most the block's capacity. Shorter data leave the rest of the block as it was, and
// null or empty data change nothing.
void CGameConnection::StoreGameData(const std::uint8_t* data, std::size_t n) {
  std::uint8_t* buffer = App().GetGameDataBuffer();
  const std::size_t capacity = App().GetGameDataCapacity();
  if (!buffer || !data || n == 0) return;
  if (n > capacity) {
    ZfkLogWrite("table data of %zu bytes cut to the %zu of the game-data block", n, capacity);
    n = capacity;
  }
  std::memcpy(buffer, data, n);
}

BOOL CGameConnection::EnterTable(std::string& text) {
  std::uint8_t record[ENTER_TABLE_RECORD_BYTES];
  if (!BuildEnterTableRecord(record)) {
    GetResultText(text, RC_NOT_EXIST);
    return FALSE;
  }
  GameReply reply;
  if (!Request(text, {REQ_ENTER_TABLE, record, sizeof record, TRUE}, reply)) return FALSE;
  // The text for a refusal was already set by Request from the same code.
  if (reply.code != RC_ENTER_OK) return FALSE;
  // Data in the reply mark the game as running, except for a looker-on, who still gets the data.
  // An accepted entry without data marks it as not running and still returns TRUE.
  if (!reply.data.empty()) {
    App().SetGameRunning(App().IsLookOn() ? FALSE : TRUE);
    StoreGameData(reply.data.data(), reply.data.size());
  } else {
    App().SetGameRunning(FALSE);
  }
  return TRUE;
}

// Needs RC_OK and non-empty data; otherwise the game-data block stays untouched. The running flag
// is not changed here, and the failure text is dropped.
BOOL CGameConnection::Resume() {
  std::uint8_t record[32] = {};
  BuildHead(record);
  std::string text;
  GameReply reply;
  const BOOL ok = Request(text, {REQ_RESUME, record, sizeof record, TRUE}, reply) && reply.code == RC_OK &&
                  !reply.data.empty();
  if (ok) StoreGameData(reply.data.data(), reply.data.size());
  return ok;
}

// Success is RC_LEAVE_OK, not RC_OK. The call waits for the reply, normally for up to 5 seconds.
BOOL CGameConnection::LeaveTable() {
  std::uint8_t record[32] = {};
  BuildHead(record);
  std::string text;
  GameReply reply;
  return Request(text, {REQ_LEAVE_TABLE, record, sizeof record, TRUE}, reply) && reply.code == RC_LEAVE_OK;
}

BOOL CGameConnection::Ready(std::string& text) {
  text.clear();
  std::uint8_t record[32] = {};
  BuildHead(record);
  return SendSimple(REQ_READY, record, sizeof record, FALSE, text);
}

// Does not use BuildHead, because word 0 is the target user here and the sender's own id goes in
// word 7. Word 4 is 1 when the target is someone else, 0 when users seat themselves.
BOOL CGameConnection::SeatUser(std::int32_t targetUser, std::int32_t value) {
  IGameApp& app = App();
  std::uint8_t record[SEAT_USER_RECORD_BYTES] = {};
  PutWord(record, 0, targetUser);
  PutWord(record, 1, app.GetRoomId());
  PutWord(record, 2, app.GetTableId());
  PutWord(record, 3, value);
  PutWord(record, 4, targetUser != app.GetUserId() ? 1 : 0);
  PutWord(record, 5, app.GetTableId());
  PutWord(record, 6, app.GetChairId());
  PutWord(record, 7, app.GetUserId());
  // Word 7 ends at byte 32, so the id follows it directly.
  MachineId(record + 32);
  std::string text;
  return SendSimple(REQ_SEAT_USER, record, sizeof record, FALSE, text);
}

BOOL CGameConnection::Chat(const std::string& line) {
  std::uint8_t record[CHAT_RECORD_BYTES] = {};
  BuildHead(record);
  // The head fills bytes 0 to 15 and the id bytes 16 to 47, which puts the chat line at byte 48.
  MachineId(record + 16);
  // GBK on the wire, at most 61 bytes and a NUL, cut between characters.
  platform::WriteGbkField(line, reinterpret_cast<char*>(record + 48), CHAT_LINE_LIMIT);
  std::string text;
  return SendSimple(REQ_CHAT, record, sizeof record, FALSE, text);
}

BOOL CGameConnection::CallUser(std::int32_t targetUser) {
  std::uint8_t record[40] = {};
  BuildHead(record);
  PutWord(record, 4, targetUser);
  // The chair is -1 when the target is absent; the request is sent all the same.
  PutWord(record, 5, App().GetPlayerChair(targetUser));
  std::string text;
  return SendSimple(REQ_CALL_USER, record, sizeof record, FALSE, text);
}

BOOL CGameConnection::SendValue201180(std::int32_t value) {
  std::uint8_t record[36] = {};
  BuildHead(record);
  PutWord(record, 4, value);
  std::string text;
  return SendSimple(REQ_201180, record, sizeof record, FALSE, text);
}

// Carries the user id alone, with words 1 to 3 left at 0, and asks for no reply.
BOOL CGameConnection::KeepAlive() {
  std::uint8_t record[16] = {};
  PutWord(record, 0, App().GetUserId());
  std::string text;
  return SendSimple(REQ_KEEPALIVE, record, sizeof record, FALSE, text);
}
