// A socket that reaches its target through a proxy. CProxySocket keeps the proxy settings and
// the handshake; CEventProxySocket connects and runs the whole handshake before it returns,
// keeping the calling thread's messages flowing while it waits. Once the tunnel stands the
// caller takes the handle with Detach and hands it to the socket library; from then on this
// object no longer owns or closes it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/proxy/proxy_handshake.h"
#include "platform/net/socket.h"

class CProxySocket {
 public:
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

 protected:
  int m_type = PROXY_NONE;
  std::string m_proxyHost;
  int m_proxyPort = 0;
  std::string m_user;
  std::string m_password;
  bool m_auth = false;

  SOCKET m_socket = INVALID_SOCKET;
  int m_error = PROXY_ERR_NONE;
  std::unique_ptr<ProxyHandshake> m_handshake;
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
