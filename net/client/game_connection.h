// The client's one connection to the game server: a CZfkSocket that knows the proxy settings,
// the codec key, the greeting, the version check, the synchronous request with its time-outs and
// result texts, and the requests of the room. Every request is synchronous: the calling thread
// (the UI thread) sends and waits for the reply or the time-out. Texts are UTF-8 here and GBK on
// the wire.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/client/game_app.h"
#include "net/client/game_ids.h"
#include "net/proxy/proxy_socket.h"
#include "net/zfk/zfk_socket.h"

inline constexpr std::size_t ENTER_TABLE_RECORD_BYTES = 208;
inline constexpr std::size_t SEAT_USER_RECORD_BYTES = 96;
inline constexpr std::size_t CHAT_RECORD_BYTES = 128;
// The chat line field of the chat record holds at most 61 bytes of GBK and a NUL.
inline constexpr std::size_t CHAT_LINE_LIMIT = 62;

// What a request hands back: the result code and the reply's bytes, owned by the record. Without a
// reply (none wanted, or the request failed) the data are empty.
struct GameReply {
  std::int32_t code = 0;
  std::vector<std::uint8_t> data;
  std::int32_t Length() const { return static_cast<std::int32_t>(data.size()); }
};

// One request as the operations describe it: id, the record's bytes, whether the reply is awaited.
struct GameRequest {
  std::int32_t id = 0;
  const void* record = nullptr;
  std::size_t bytes = 0;
  BOOL replyWanted = FALSE;
};

class CGameConnection : public CZfkSocket {
 public:
  CGameConnection(const std::uint8_t* key = nullptr, int keyBits = 0, std::uint32_t cipherFlags = 0,
                  std::uint32_t compressionFlags = 0);
  ~CGameConnection() override;

  // AES-128 with the game's key table on, compression off.
  virtual void SetupCodecKey();
  void Close() override;
  // Connects directly, or through the proxy of the PROXY settings, and sends the greeting. 1 when
  // connected; proxyFailed = 1 when the proxy road failed.
  virtual BOOL Connect(const char* label, const char* host, int port, BOOL* proxyFailed);
  virtual std::string GetProxyHost() const { return m_proxyHost; }
  // The target that receives deliveries (the communication thread's queue).
  virtual void SetCommThreadId(std::shared_ptr<IZfkNotifyTarget> thread) { m_commThread = std::move(thread); }
  // Reads section PROXY of the hall's ini file.
  virtual void LoadProxySettings(const char* iniPath);

  // The synchronous request, under the wait cursor; one exchange at a time per connection. Out on
  // success: the reply's code and data and the result text; without a wanted reply code 0 and no
  // data. Failures: 0 with code 1031 (not connected, or the connection ended during the wait),
  // 1030 (time-out) or 10100 (not sent), and the text.
  virtual BOOL Request(std::string& text, const GameRequest& request, GameReply& reply);
  // Seconds to wait for the reply of a request.
  virtual int GetRequestTimeout(std::int32_t id) const;
  // The text of a result code; codes without a text leave it as it was.
  virtual void GetResultText(std::string& text, std::int32_t code) const;

  virtual BOOL LeaveTable();
  virtual BOOL Resume();
  // 1 when the server's version equals the program's; otherwise the text says why.
  virtual BOOL CheckVersion(std::string& text, std::int32_t& serverMajor, std::int32_t& serverMinor);
  virtual BOOL EnterTable(std::string& text);
  virtual BOOL Ready(std::string& text);
  virtual BOOL SeatUser(std::int32_t targetUser, std::int32_t value);
  virtual BOOL Chat(const std::string& line);
  virtual BOOL CallUser(std::int32_t targetUser);
  virtual BOOL SendValue201180(std::int32_t value);
  virtual BOOL KeepAlive();
  // Fills the 208-byte enter-table record; 0 when the own player record is missing.
  virtual BOOL BuildEnterTableRecord(std::uint8_t* record);
  // Copies the server's table data into the application's game-data block, never beyond its
  // capacity.
  virtual void StoreGameData(const std::uint8_t* data, std::size_t n);

  // Test hook: every reply wait takes this many milliseconds instead of the table's seconds
  // (0 = the table).
  void SetReplyWaitForTests(DWORD ms) { m_testWaitMs = ms; }

 protected:
  // The 16-byte request head {user, room, table, chair} followed by extra words, zero-padded to
  // `bytes`.
  static void BuildHead(std::uint8_t* record);
  // A request whose reply data nobody reads: the result of Request.
  BOOL SendSimple(std::int32_t id, const void* record, std::size_t bytes, BOOL replyWanted,
                  std::string& text);

 private:
  int m_port = 0;
  std::string m_label;
  std::string m_host;
  int m_proxyNeed = 0;
  int m_proxyPort = 1080;
  int m_proxySock = 3;
  std::string m_proxyHost;
  std::string m_proxyUser;
  std::string m_proxyPassword;
  CEventProxySocket m_proxy;
  std::shared_ptr<IZfkNotifyTarget> m_commThread;
  DWORD m_testWaitMs = 0;
};
