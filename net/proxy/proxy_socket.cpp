#include "net/proxy/proxy_socket.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>

#include "net/base/zfk_log.h"
#include "platform/base/clock.h"

namespace {

// How long one wait on the socket lasts before the thread's messages are dispatched again.
constexpr DWORD kPumpSliceMs = 20;

}  // namespace

void CProxySocket::SetProxyType(int type) {
  m_type = type;
  m_auth = false;
}

void CProxySocket::SetProxy(int type, const std::string& host, int port) {
  m_type = type;
  m_proxyHost = host;
  m_proxyPort = port;
  m_user.clear();
  m_password.clear();
  m_auth = false;
}

void CProxySocket::SetProxyAuth(int type, const std::string& host, int port, const std::string& user,
                                const std::string& password) {
  SetProxy(type, host, port);
  m_user = user;
  m_password = password;
  m_auth = true;
}

int CProxySocket::Send(const void* data, int n) {
  if (m_handshake || m_socket == INVALID_SOCKET) {
    WSASetLastError(m_handshake ? WSAEWOULDBLOCK : WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  return SocketSend(m_socket, data, static_cast<std::size_t>(std::max(n, 0)));
}

int CProxySocket::Receive(void* data, int n) {
  if (m_handshake || m_socket == INVALID_SOCKET) {
    WSASetLastError(m_handshake ? WSAEWOULDBLOCK : WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  return SocketRecv(m_socket, data, static_cast<std::size_t>(std::max(n, 0)));
}

void CProxySocket::Close() {
  ++m_closes;
  m_handshake.reset();
  if (m_socket != INVALID_SOCKET) closesocket(m_socket);
  m_socket = INVALID_SOCKET;
}

SOCKET CProxySocket::Detach() {
  if (m_handshake) return INVALID_SOCKET;
  const SOCKET s = m_socket;
  m_socket = INVALID_SOCKET;
  return s;
}

int CEventProxySocket::Fail(int error) {
  m_error = error;
  ZfkLogWrite("proxy %s:%d: %s", m_proxyHost.c_str(), m_proxyPort, ProxyErrorName(error));
  Close();
  return 0;
}

int CEventProxySocket::ConnectBlocking(const std::string& host, int port, int type,
                                       const std::string& proxyHost, int proxyPort, const std::string& user,
                                       const std::string& password, int timeoutSeconds, int reserved) {
  Close();
  m_error = PROXY_ERR_NONE;
  switch (type) {
    case PROXY_SOCKS4:
    case PROXY_SOCKS4A:
      SetProxy(type, proxyHost, proxyPort);
      break;
    case PROXY_SOCKS5:
    case PROXY_HTTP:
      SetProxyAuth(type, proxyHost, proxyPort, user, password);
      break;
    default:
      SetProxyType(type);
      return Fail(PROXY_ERR_CONNECT);
  }
  if (port <= 0 || port > 65535) return Fail(PROXY_ERR_CONNECT);
  bool closedDuringWait = false;

  // The target: a dotted address or a name that resolves here goes as an address; any other
  // name goes to the proxy as it is, which SOCKS4 cannot carry.
  ProxyTarget target;
  target.name = host;
  target.port = static_cast<std::uint16_t>(port);
  sockaddr_in resolved{};
  if (ResolveAddressIPv4(host.c_str(), port, &resolved) && !host.empty()) {
    target.address = resolved.sin_addr.s_addr;
  } else if (type == PROXY_SOCKS4) {
    return Fail(PROXY_ERR_SOCKS4_NAME);
  }

  sockaddr_in proxy{};
  if (proxyHost.empty() || !ResolveAddressIPv4(proxyHost.c_str(), proxyPort, &proxy))
    return Fail(PROXY_ERR_CONNECT);

  // A message that the pump dispatches may close this socket (or even start another connect):
  // the wait notices by the count of closes and ends without touching what it no longer owns.
  const std::uint32_t attempt = m_closes;
  const auto pump = [&]() -> bool {
    if (!m_pump) return true;
    const bool goOn = m_pump();
    if (attempt != m_closes) {
      m_error = PROXY_ERR_CONNECT;
      ZfkLogWrite("proxy %s:%d: the connection was closed while it was being made", m_proxyHost.c_str(),
                  m_proxyPort);
      closedDuringWait = true;
      return false;
    }
    return goOn;
  };

  m_handshake = std::make_unique<ProxyHandshake>(type, target, m_user, m_password, m_auth);
  if (m_handshake->Start() != ProxyHandshake::Status::Running) return Fail(m_handshake->GetError());
  std::string pending = m_handshake->TakeOutput();

  m_socket = CreateTcpSocket();
  if (m_socket == INVALID_SOCKET || !SetSocketNonBlocking(m_socket, TRUE)) return Fail(PROXY_ERR_CONNECT);
  const DWORD start = GetTickCount();
  const DWORD limit = static_cast<DWORD>(std::max(timeoutSeconds, 0)) * 1000u;
  auto remaining = [&]() -> DWORD {
    const DWORD spent = GetTickCount() - start;
    return spent >= limit ? 0 : limit - spent;
  };

  // The connection to the proxy itself, waited for in slices so the thread's messages flow.
  if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&proxy), sizeof proxy) != 0 &&
      errno != EINPROGRESS) {
    return Fail(PROXY_ERR_CONNECT);
  }
  bool connected = false;
  while (!connected) {
    if (!pump()) return closedDuringWait ? 0 : Fail(PROXY_ERR_CONNECT);
    const DWORD left = remaining();
    if (left == 0) return Fail(PROXY_ERR_CONNECT);
    const int r = WaitSocket(m_socket, true, nullptr, std::min(left, kPumpSliceMs));
    if (r == SOCKET_ERROR) return Fail(PROXY_ERR_CONNECT);
    if (r & WAIT_SOCKET_READY) {
      if (!IsSocketConnected(m_socket)) return Fail(PROXY_ERR_CONNECT);  // refused or unreachable
      connected = true;
    }
  }

  // The handshake: send what the machine queued, read no more than it asks for.
  for (;;) {
    if (!pump()) return closedDuringWait ? 0 : Fail(PROXY_ERR_HANDSHAKE);
    pending += m_handshake->TakeOutput();
    const DWORD left = remaining();
    if (left == 0) return Fail(PROXY_ERR_HANDSHAKE);
    if (!pending.empty()) {
      const int sent = SocketSend(m_socket, pending.data(), pending.size());
      if (sent == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) return Fail(PROXY_ERR_HANDSHAKE);
      if (sent > 0) pending.erase(0, static_cast<std::size_t>(sent));
      if (!pending.empty()) {
        WaitSocket(m_socket, true, nullptr, std::min(left, kPumpSliceMs));
        continue;
      }
    }
    const int r = WaitSocket(m_socket, false, nullptr, std::min(left, kPumpSliceMs));
    if (r == SOCKET_ERROR) return Fail(PROXY_ERR_HANDSHAKE);
    if (!(r & WAIT_SOCKET_READY)) continue;
    std::uint8_t buf[512];
    const std::size_t want = std::min(m_handshake->BytesWanted(), sizeof buf);
    const int got = SocketRecv(m_socket, buf, want);
    if (got == 0) return Fail(PROXY_ERR_HANDSHAKE);  // the proxy closed the connection
    if (got == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return Fail(PROXY_ERR_HANDSHAKE);
    }
    const auto status = m_handshake->Feed(buf, static_cast<std::size_t>(got));
    if (status == ProxyHandshake::Status::Failed) return Fail(m_handshake->GetError());
    if (status == ProxyHandshake::Status::Ready) {
      pending += m_handshake->TakeOutput();
      if (!pending.empty()) return Fail(PROXY_ERR_HANDSHAKE);  // nothing may be left to say
      m_handshake.reset();
      return 1;
    }
  }
}
