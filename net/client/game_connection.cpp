#include "net/client/game_connection.h"

#include <algorithm>
#include <cstring>

#include "net/base/zfk_log.h"
#include "net/client/game_keys.h"
#include "net/zfk/zfk_bytes.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/window/window.h"

namespace {

constexpr int kConnectSeconds = 10;
constexpr DWORD kAcceptWaitMs = 10000;
constexpr int kProxySeconds = 10;

// Keeps the thread's windows alive while the proxy road waits: dispatches every waiting message.
// A quit message ends the wait and is posted again, so the thread's own loop still ends.
bool PumpThreadMessages() {
  MSG msg;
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
// The version reply: the server's major and minor version lead a 28-byte block.
constexpr std::int32_t kVersionReplyBytes = 28;
constexpr std::size_t kProxyTextBytes = 32;

void PutWord(std::uint8_t* record, int word, std::int32_t value) {
  ZfkPutU32(record + 4 * word, static_cast<std::uint32_t>(value));
}

IGameApp& App() {
  // The application registers before any connection is made; a missing one is a start-up fault
  // that no request can survive, so it is stated loudly once and answered with a dummy.
  IGameApp* app = GetGameApp();
  if (!app) ZfkLogWrite("server link used before the application registered");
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
  static NoApp none;
  return app ? *app : none;
}

void MachineId(std::uint8_t* field) {
  char id[MACHINE_ID_BYTES] = {};
  App().GetMachineUniqueId(id);
  id[MACHINE_ID_BYTES - 1] = '\0';
  std::memcpy(field, id, MACHINE_ID_BYTES);
}

}  // namespace

void FreeReplyData(std::uint8_t* data) { delete[] data; }

CGameConnection::CGameConnection(const std::uint8_t* key, int keyBits, std::uint32_t cipherFlags,
                                 std::uint32_t compressionFlags)
    : CZfkSocket(key, keyBits, cipherFlags, compressionFlags, TRUE, ZFK_GAME_LARGEST_PAYLOAD) {}

CGameConnection::~CGameConnection() { CGameConnection::Close(); }

void CGameConnection::SetupCodecKey() { SetCodec(kGameKeyTable, GAME_KEY_BITS, ZFK_CIPHER_AES, 0); }

void CGameConnection::Close() {
  m_proxy.Close();
  CZfkSocket::Close();
}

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

BOOL CGameConnection::Connect(const char* label, const char* host, int port, BOOL* proxyFailed) {
  if (proxyFailed) *proxyFailed = FALSE;
  const HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CZfkSocket::Close();  // a previous connection ends
  BOOL ok = FALSE;
  if (m_proxyNeed != 0) {
    m_proxy.SetMessagePump(PumpThreadMessages);
    if (!m_proxy.ConnectBlocking(host ? host : "", port, m_proxySock, m_proxyHost, m_proxyPort, m_proxyUser,
                                 m_proxyPassword, kProxySeconds)) {
      if (proxyFailed) *proxyFailed = TRUE;
      SetCursor(oldCursor);
      return FALSE;
    }
    // The tunnel stands: the socket library owns the handle from here on.
    ok = StartOnSocket(m_proxy.Detach(), nullptr, m_commThread, FALSE, ZFK_GREETING, ZFK_GREETING_LENGTH,
                       kAcceptWaitMs, nullptr, 0, 5);
  } else {
    ok = StartNew(host, port, kConnectSeconds, nullptr, m_commThread, FALSE, ZFK_GREETING,
                  ZFK_GREETING_LENGTH, kAcceptWaitMs);
  }
  if (ok) {
    m_port = port;
    m_label = label ? label : "";
    m_host = host ? host : "";
  }
  SetCursor(oldCursor);
  return ok;
}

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

BOOL CGameConnection::Request(std::string& text, std::int32_t id, std::int32_t& length, const void* data,
                              std::int32_t& code, std::uint8_t*& replyData, BOOL replyWanted) {
  const std::int32_t sendLength = length;
  // Every output is defined before anything can fail.
  code = RC_SEND_FAILED;
  replyData = nullptr;
  length = 0;
  if (!IsConnected()) {
    code = RC_DISCONNECTED;
    GetResultText(text, code);
    return FALSE;
  }
  ZfkSource source;
  source.socket = GetSocket();
  source.replyWanted = replyWanted ? 1 : 0;
  ZfkMessage message;
  message.code = id;
  message.length = (data && sendLength > 0) ? sendLength : 0;
  message.data = message.length > 0 ? static_cast<std::uint8_t*>(const_cast<void*>(data)) : nullptr;
  ZfkMessage reply;
  BOOL timedOut = FALSE;
  const DWORD waitMs = m_testWaitMs ? m_testWaitMs : static_cast<DWORD>(GetRequestTimeout(id)) * 1000u;
  if (!SendRequest(source, message, &reply, &timedOut, waitMs, 0, 0, TRUE)) {
    if (timedOut) {
      code = RC_TIMEOUT;
      GetResultText(text, code);
    } else {
      text = "请求发送失败。";
    }
    return FALSE;
  }
  length = reply.length;
  code = reply.code;
  replyData = reply.data;  // the caller's now
  GetResultText(text, code);
  return TRUE;
}

BOOL CGameConnection::SendSimple(std::int32_t id, const void* record, std::size_t bytes, BOOL replyWanted,
                                 std::string& text) {
  std::int32_t length = static_cast<std::int32_t>(bytes), code = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Request(text, id, length, record, code, reply, replyWanted);
  FreeReplyData(reply);
  return ok;
}

void CGameConnection::BuildHead(std::uint8_t* record) {
  IGameApp& app = App();
  PutWord(record, 0, app.GetUserId());
  PutWord(record, 1, app.GetRoomId());
  PutWord(record, 2, app.GetTableId());
  PutWord(record, 3, app.GetChairId());
}

BOOL CGameConnection::CheckVersion(std::string& text, std::int32_t& serverMajor, std::int32_t& serverMinor) {
  std::int32_t length = 0, code = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Request(text, REQ_VERSION_CHECK, length, nullptr, code, reply, TRUE);
  // The version block is read only when all of it came; anything shorter counts as no answer.
  if (!ok || !reply || length < kVersionReplyBytes) {
    FreeReplyData(reply);
    text = "服务器繁忙，请稍候再试。";
    return FALSE;
  }
  const std::int32_t major = ZfkGetI32(reply), minor = ZfkGetI32(reply + 4);
  FreeReplyData(reply);
  const std::int32_t ownMajor = App().GetVersionMajor(), ownMinor = App().GetVersionMinor();
  if (major == ownMajor && minor == ownMinor) return TRUE;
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
  std::int32_t length = ENTER_TABLE_RECORD_BYTES, code = 0;
  std::uint8_t* reply = nullptr;
  if (!Request(text, REQ_ENTER_TABLE, length, record, code, reply, TRUE)) return FALSE;
  const BOOL entered = code == RC_ENTER_OK;
  if (entered) {
    if (length > 0 && reply) {
      App().SetGameRunning(App().IsLookOn() ? FALSE : TRUE);
      StoreGameData(reply, static_cast<std::size_t>(length));
    } else {
      App().SetGameRunning(FALSE);
    }
  }
  FreeReplyData(reply);
  return entered;
}

BOOL CGameConnection::Resume() {
  std::uint8_t record[32] = {};
  BuildHead(record);
  std::string text;
  std::int32_t length = sizeof record, code = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok =
      Request(text, REQ_RESUME, length, record, code, reply, TRUE) && code == RC_OK && reply && length > 0;
  if (ok) StoreGameData(reply, static_cast<std::size_t>(length));
  FreeReplyData(reply);
  return ok;
}

BOOL CGameConnection::LeaveTable() {
  std::uint8_t record[32] = {};
  BuildHead(record);
  std::string text;
  std::int32_t length = sizeof record, code = 0;
  std::uint8_t* reply = nullptr;
  const BOOL ok = Request(text, REQ_LEAVE_TABLE, length, record, code, reply, TRUE);
  FreeReplyData(reply);
  return ok && code == RC_LEAVE_OK;
}

BOOL CGameConnection::Ready(std::string& text) {
  text.clear();
  std::uint8_t record[32] = {};
  BuildHead(record);
  return SendSimple(REQ_READY, record, sizeof record, FALSE, text);
}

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
  MachineId(record + 32);
  std::string text;
  return SendSimple(REQ_SEAT_USER, record, sizeof record, FALSE, text);
}

BOOL CGameConnection::Chat(const std::string& line) {
  std::uint8_t record[CHAT_RECORD_BYTES] = {};
  BuildHead(record);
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

BOOL CGameConnection::KeepAlive() {
  std::uint8_t record[16] = {};
  PutWord(record, 0, App().GetUserId());
  std::string text;
  return SendSimple(REQ_KEEPALIVE, record, sizeof record, FALSE, text);
}
