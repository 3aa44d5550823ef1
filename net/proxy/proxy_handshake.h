// The proxy handshakes (SOCKS4, SOCKS4a, SOCKS5 with or without user and password, HTTP CONNECT
// with Basic credentials) as a machine fed with bytes, free of any socket. The driver sends what
// Output() holds, reads at most BytesWanted() bytes, feeds them, and goes on until the machine is
// ready or has failed. It never asks for a byte beyond the handshake, so nothing that the tunnel
// carries afterwards is taken. A bind (the proxy listens in the client's stead, SOCKS only) has
// two replies: the address where the proxy listens, then the peer that connected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum ProxyType : int {
  PROXY_NONE = 0,
  PROXY_SOCKS4 = 1,
  PROXY_SOCKS4A = 2,
  PROXY_SOCKS5 = 3,
  PROXY_HTTP = 4,
};

// The last proxy error of a handshake.
enum ProxyError : int {
  PROXY_ERR_NONE = 0,
  PROXY_ERR_CONNECT = 1,              // the connection to the proxy failed to start
  PROXY_ERR_HANDSHAKE = 2,            // a message failed, or the proxy refused
  PROXY_ERR_SOCKS5_METHOD_REPLY = 3,  // method reply not version 5, or no acceptable method
  PROXY_ERR_SOCKS5_METHOD = 4,        // a method other than none or user/password
  PROXY_ERR_SOCKS5_AUTH = 5,          // user and password refused
  PROXY_ERR_SOCKS5_NO_AUTH = 6,       // the proxy wants user and password, none configured
  PROXY_ERR_SOCKS4_NAME = 7,          // SOCKS4 cannot carry a name that does not resolve
};

const char* ProxyErrorName(int error);

struct ProxyTarget {
  std::string name;           // the host as given; sent when address is 0
  std::uint32_t address = 0;  // IPv4 in network byte order; 0 = by name
  std::uint16_t port = 0;     // host byte order
};

class ProxyHandshake {
 public:
  enum class Status { Running, Ready, Failed };
  // Steps as the connection goes: 1 after the first message, 2 after the SOCKS5 credentials,
  // 3 after the SOCKS5 request; in a bind, 2 (SOCKS4) or 4 (SOCKS5) while the proxy waits for
  // the peer.
  enum Step : int {
    STEP_NONE = 0,
    STEP_SENT = 1,
    STEP_SOCKS5_AUTH = 2,
    STEP_SOCKS4_BOUND = 2,
    STEP_SOCKS5_REQUEST = 3,
    STEP_SOCKS5_BOUND = 4,
  };
  // What the SOCKS request asks of the proxy.
  enum Command : int { COMMAND_CONNECT = 1, COMMAND_BIND = 2 };

  // Credentials are used only when `useAuth` is set and the user name is not empty. A bind
  // carries the target by address (0.0.0.0: any peer), never by name; HTTP cannot bind.
  ProxyHandshake(int type, ProxyTarget target, std::string user, std::string password, bool useAuth,
                 Command command = COMMAND_CONNECT);

  // Builds the first message (taken from Output()); Failed when it cannot be built.
  Status Start();
  // How many bytes the machine can take now without reading past its own messages.
  std::size_t BytesWanted() const;
  // Feeds bytes read from the proxy (at most BytesWanted()); may queue a message to send.
  Status Feed(const std::uint8_t* data, std::size_t n);
  // Bytes to send next; taking them empties the queue.
  std::string TakeOutput();
  bool HasOutput() const { return !m_output.empty(); }

  Status GetStatus() const { return m_status; }
  int GetError() const { return m_error; }
  int GetStep() const { return m_step; }
  const std::string& GetHttpResponse() const { return m_http; }
  // A bind's first reply has come: the proxy listens at the bound address (IPv4, network byte
  // order; 0 when the proxy gave none, meaning its own) and port (host byte order).
  bool IsBound() const { return m_bound; }
  std::uint32_t GetBoundAddress() const { return m_boundAddress; }
  std::uint16_t GetBoundPort() const { return m_boundPort; }

  // Upper bound for the HTTP answer's head: a proxy that sends more is refused.
  static constexpr std::size_t kMaxHttpResponse = 16384;

 private:
  Status Fail(int error);
  Status Ready();
  Status FeedSocks4();
  Status FeedSocks5();
  Status FeedHttp(std::uint8_t c);
  bool QueueSocks5Request();
  // The SOCKS5 reply in m_buffer: checks its head and, once its first 5 bytes are in, sets the
  // length its address type gives. True when it is whole.
  bool Socks5ReplyComplete();
  void Bound(std::uint32_t address, std::uint16_t port, int step, std::size_t nextReply);

  int m_type;
  Command m_command;
  ProxyTarget m_target;
  std::string m_user;
  std::string m_password;
  bool m_auth;

  Status m_status = Status::Running;
  int m_error = PROXY_ERR_NONE;
  int m_step = STEP_NONE;
  std::string m_buffer;        // reply bytes gathered for the current step
  std::size_t m_expected = 0;  // bytes the current reply has in all
  std::string m_http;
  std::string m_output;
  bool m_bound = false;
  std::uint32_t m_boundAddress = 0;
  std::uint16_t m_boundPort = 0;
};
