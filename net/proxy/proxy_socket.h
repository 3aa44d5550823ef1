// A socket that reaches its target through a proxy. CProxySocket keeps the proxy settings and
// the handshake; CEventProxySocket connects and runs the whole handshake before it returns,
// keeping the calling thread's messages flowing while it waits. Once the tunnel stands the
// caller takes the handle with Detach and hands it to the socket library; from then on this
// object no longer owns or closes it.
//
// The listening side: ListenViaProxy asks a SOCKS proxy to listen for one connection in this
// socket's stead. The socket's events (DispatchEvents, standing in for the framework's socket
// notifications) run the handshake: OnProxyBound tells where the proxy listens, OnAccept(0) that a
// peer has connected, and AcceptConnection hands the connection over. Without a proxy Create,
// Listen and AcceptConnection are a plain listener. A failure records its code, closes the
// socket and calls OnProxyError with the state it ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/proxy/proxy_handshake.h"
#include "platform/net/socket.h"

class CProxySocket {
 public:
  // The handshake's state.
  enum State : int { STATE_NONE = 0, STATE_CONNECT = 1, STATE_LISTEN = 2 };

  CProxySocket() = default;
  virtual ~CProxySocket() { Close(); }
  CProxySocket(const CProxySocket&) = delete;
  CProxySocket& operator=(const CProxySocket&) = delete;

  // Type only (0: a direct connection).
  void SetProxyType(int type);
  // A proxy without credentials.
  void SetProxy(int type, const std::string& host, int port);
  // A proxy with user and password; they are offered only when the user is not empty.
  void SetProxyAuth(int type, const std::string& host, int port, const std::string& user,
                    const std::string& password);

  // While a handshake runs both fail with WSAEWOULDBLOCK; otherwise they are the socket's own.
  virtual int Send(const void* data, int n);
  virtual int Receive(void* data, int n);
  // Frees the handshake, closes the socket (when this object still owns it).
  virtual void Close();

  // Gives up the connected handle: the caller owns it now. INVALID_SOCKET when there is none or
  // a handshake still runs.
  SOCKET Detach();
  SOCKET GetHandle() const { return m_socket; }
  int GetProxyError() const { return m_error; }
  int GetProxyType() const { return m_type; }
  bool IsHandshaking() const { return m_handshake != nullptr; }
  int GetHandshakeState() const { return m_state; }
  int GetHandshakeStep() const { return m_handshake ? m_handshake->GetStep() : 0; }

  // --- The listening side -----------------------------------------------------------------------
  // Starts the connection to the proxy (SOCKS4, SOCKS4a or SOCKS5) that will listen for a peer
  // from `address` (IPv4, network byte order; 0: any). TRUE while the road runs; FALSE at once
  // (WSAEINVAL for HTTP or no proxy; proxy error 1) when it cannot start.
  virtual BOOL ListenViaProxy(std::uint32_t address);
  // A plain socket's handle, bound to address:port (empty address: any; port 0: any).
  BOOL Create(int port = 0, const std::string& address = "");
  // Listens with a backlog of 5; a listen through the proxy is the proxy's, so TRUE.
  virtual BOOL Listen();
  // Hands the waiting connection to `socket`: the tunnel of a completed bind (this socket gives
  // up its handle), else the next connection of the plain listener. FALSE (WSAEWOULDBLOCK) when
  // none waits yet.
  virtual BOOL AcceptConnection(CProxySocket& socket);

  // Waits at most timeoutMs for this socket's next event and delivers it: OnConnect when the
  // connection to the proxy stands or failed, OnAccept(0) when a plain listener has a connection
  // waiting, OnReceive when bytes (or the end) wait. FALSE when nothing came or there is no socket.
  BOOL DispatchEvents(DWORD timeoutMs);

  // Notifications. OnConnect sends the handshake's first message; OnReceive reads its replies.
  virtual void OnConnect(int error);
  virtual void OnReceive(int error);
  // The tunnel of a connect stands and the socket can send.
  virtual void OnSend(int /*error*/) {}
  // A bind's peer has connected (or a plain listener has one waiting).
  virtual void OnAccept(int /*error*/) {}
  // The proxy listens at address (IPv4, network byte order) and port (host byte order).
  virtual void OnProxyBound(std::uint32_t /*address*/, int /*port*/) {}
  // The handshake of `state` failed; GetProxyError tells why.
  virtual void OnProxyError(int /*state*/) {}

 protected:
  // Records the error with a log line and closes the socket.
  void RecordFailure(int error);
  // A failed handshake: RecordFailure, then OnProxyError with the state it was in.
  void FailHandshake(int error);
  // Sends the handshake's queued message in one call; FALSE when that failed or fell short.
  BOOL SendHandshakeOutput();

  int m_type = PROXY_NONE;
  std::string m_proxyHost;
  int m_proxyPort = 0;
  std::string m_user;
  std::string m_password;
  bool m_auth = false;

  SOCKET m_socket = INVALID_SOCKET;
  int m_error = PROXY_ERR_NONE;
  std::unique_ptr<ProxyHandshake> m_handshake;
  int m_state = STATE_NONE;
  bool m_connecting = false;     // the connection to the proxy is being made
  bool m_listening = false;      // a plain listener
  bool m_bindAnnounced = false;  // OnProxyBound was called for the running bind
  bool m_peerWaiting = false;    // a bind's tunnel to its peer stands, for AcceptConnection
  // Counts Close calls, so a wait that pumps messages can tell that it was closed meanwhile.
  std::uint32_t m_closes = 0;
};

class CEventProxySocket : public CProxySocket {
 public:
  // Called while the connect waits, to dispatch the thread's waiting messages; answers false when
  // the thread was told to quit (the connect then gives up). Without one nothing is dispatched.
  using MessagePump = std::function<bool()>;
  void SetMessagePump(MessagePump pump) { m_pump = std::move(pump); }

  // Connects to host:port through the proxy and runs its handshake: 1 when the tunnel stands, 0
  // otherwise (GetProxyError tells why). The whole road is bounded by timeoutSeconds; a refused
  // connection or handshake ends it at once. A proxy type outside 1-4 (0 included: there is no
  // handshake to wait for) fails at once.
  int ConnectBlocking(const std::string& host, int port, int type, const std::string& proxyHost,
                      int proxyPort, const std::string& user, const std::string& password, int timeoutSeconds,
                      int reserved = 0);

 private:
  int Fail(int error);

  MessagePump m_pump;
};
