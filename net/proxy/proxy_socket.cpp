/*
 * Drives a ProxyHandshake over a non-blocking socket, in two ways. ListenViaProxy() starts a bind
 * and returns; the caller then keeps calling DispatchEvents(), which leads through OnConnect() and
 * OnReceive() to OnProxyBound(), OnAccept() or OnProxyError(). ConnectBlocking() runs a whole
 * connect in its own loop, calling m_pump between short waits. While m_handshake exists the stream
 * belongs to the negotiation, and Send(), Receive() and Detach() refuse. Close() resets the
 * connection and raises m_closes, by which code that has called out finds that the socket was
 * closed under it.
 */
#include "net/proxy/proxy_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>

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

// Drops the old credentials, so that those of an earlier proxy do not go to this one.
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

// During a handshake the caller gets WSAEWOULDBLOCK, as if the socket were busy: its data would
// otherwise land in the middle of the negotiation.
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

// Counts even when no socket is open. The error and the proxy settings survive, so the reason for
// a failure can still be read.
void CProxySocket::Close() {
  ++m_closes;
  m_handshake.reset();
  m_state = STATE_NONE;
  m_connecting = false;
  m_listening = false;
  m_bindAnnounced = false;
  m_peerWaiting = false;
  if (m_socket != INVALID_SOCKET) closesocket(m_socket);
  m_socket = INVALID_SOCKET;
}

void CProxySocket::RecordFailure(int error) {
  m_error = error;
  ZfkLogWrite("proxy %s:%d: %s", m_proxyHost.c_str(), m_proxyPort, ProxyErrorName(error));
  Close();
}

void CProxySocket::FailHandshake(int error) {
  // Saved because Close(), reached through RecordFailure(), resets m_state. The handler comes
  // last, so it may start a new attempt on this object.
  const int state = m_state;
  RecordFailure(error);
  OnProxyError(state);
}

// Only begins the bind: TRUE means the connection to the proxy is under way, and its outcome shows
// up in DispatchEvents(). The machine is made here but not started; OnConnect() does that once
// there is a connection.
BOOL CProxySocket::ListenViaProxy(std::uint32_t address) {
  Close();
  m_error = PROXY_ERR_NONE;
  if (m_type != PROXY_SOCKS4 && m_type != PROXY_SOCKS4A && m_type != PROXY_SOCKS5) {
    // Only SOCKS has a bind; HTTP CONNECT and a direct socket have nothing to listen through.
    RecordFailure(PROXY_ERR_CONNECT);
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  sockaddr_in proxy{};
  if (m_proxyHost.empty() || !ResolveAddressIPv4(m_proxyHost.c_str(), m_proxyPort, &proxy)) {
    RecordFailure(PROXY_ERR_CONNECT);
    return FALSE;
  }
  m_socket = CreateTcpSocket();
  if (m_socket == INVALID_SOCKET || !SetSocketNonBlocking(m_socket, TRUE) ||
      (::connect(m_socket, reinterpret_cast<const sockaddr*>(&proxy), sizeof proxy) != 0 &&
       errno != EINPROGRESS)) {
    // Read before RecordFailure(), whose logging and closing may change the last error.
    const int code = m_socket == INVALID_SOCKET ? WSAGetLastError() : SocketErrorFromErrno(errno);
    RecordFailure(PROXY_ERR_CONNECT);
    WSASetLastError(code);
    return FALSE;
  }
  ProxyTarget target;
  target.address = address;
  target.port = 0;
  m_handshake = std::make_unique<ProxyHandshake>(m_type, target, m_user, m_password, m_auth,
                                                 ProxyHandshake::COMMAND_BIND);
  m_state = STATE_LISTEN;
  m_connecting = true;
  return TRUE;
}

BOOL CProxySocket::Create(int port, const std::string& address) {
  Close();
  m_socket = CreateTcpSocket();
  if (m_socket == INVALID_SOCKET || !SetSocketNonBlocking(m_socket, TRUE) ||
      !BindSocket(m_socket, address.c_str(), port)) {
    const int code = WSAGetLastError();
    Close();
    WSASetLastError(code);
    return FALSE;
  }
  return TRUE;
}

BOOL CProxySocket::Listen() {
  if (m_state == STATE_LISTEN || m_peerWaiting) return TRUE;  // the proxy listens
  if (m_socket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return FALSE;
  }
  if (!ListenSocket(m_socket, 5)) return FALSE;
  m_listening = true;
  return TRUE;
}

// Hands a waiting connection to another socket object. After a bind through the proxy this
// socket's own connection becomes the tunnel, so it can be given away once; a local listener
// accepts a new socket and goes on listening.
BOOL CProxySocket::AcceptConnection(CProxySocket& socket) {
  // Accepting into itself would close the very socket being handed over.
  if (&socket == this) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  if (m_peerWaiting) {
    const SOCKET tunnel = m_socket;
    // Cleared before Close(), which would otherwise close the tunnel.
    m_socket = INVALID_SOCKET;
    Close();
    socket.Close();
    socket.m_socket = tunnel;
    return TRUE;
  }
  if (!m_listening) {
    // WSAEWOULDBLOCK: the proxy is still waiting for the peer. WSAEINVAL: this socket does not
    // listen at all.
    WSASetLastError(m_state == STATE_LISTEN ? WSAEWOULDBLOCK : WSAEINVAL);
    return FALSE;
  }
  const SOCKET s = AcceptSocket(m_socket, 0);
  if (s == INVALID_SOCKET) {
    if (WSAGetLastError() == WSAETIMEDOUT) WSASetLastError(WSAEWOULDBLOCK);
    return FALSE;
  }
  SetSocketNonBlocking(s, TRUE);
  socket.Close();
  socket.m_socket = s;
  return TRUE;
}

BOOL CProxySocket::DispatchEvents(DWORD timeoutMs) {
  if (m_socket == INVALID_SOCKET) return FALSE;
  const int r = WaitSocket(m_socket, m_connecting, nullptr, timeoutMs);
  if (r == SOCKET_ERROR || !(r & WAIT_SOCKET_READY)) return FALSE;
  if (m_connecting) {
    // Writable also means failed: the socket's own error tells which.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    // Cleared before the call, since OnConnect() may lead to a handler that starts a new connect
    // and sets the flag again.
    m_connecting = false;
    OnConnect(error == 0 ? 0 : SocketErrorFromErrno(error));
  } else if (m_listening) {
    OnAccept(0);
  } else {
    OnReceive(0);
  }
  return TRUE;
}

BOOL CProxySocket::SendHandshakeOutput() {
  if (!m_handshake || !m_handshake->HasOutput()) return TRUE;
  const std::string out = m_handshake->TakeOutput();
  // A message that goes out in part counts as failed; no remainder is kept here, unlike in
  // ConnectBlocking().
  return SocketSend(m_socket, out.data(), out.size()) == static_cast<int>(out.size()) ? TRUE : FALSE;
}

void CProxySocket::OnConnect(int error) {
  m_error = PROXY_ERR_NONE;
  if (m_state == STATE_NONE || !m_handshake) return;
  if (error != 0) {
    // The proxy could not be reached: the road ends here, and its owner hears of it.
    FailHandshake(PROXY_ERR_CONNECT);
    return;
  }
  // The first message is sent once; a further call finds the step moved on and does nothing.
  if (m_handshake->GetStep() != ProxyHandshake::STEP_NONE) return;
  if (m_handshake->Start() != ProxyHandshake::Status::Running) {
    FailHandshake(m_handshake->GetError());
    return;
  }
  if (!SendHandshakeOutput()) FailHandshake(PROXY_ERR_HANDSHAKE);
}

// Reads until the socket has no more for now or the machine stops, asking for at most
// BytesWanted(), so that tunnel data stays in the socket for Receive(). Partial replies are kept
// in the machine between calls.
void CProxySocket::OnReceive(int error) {
  if (m_state == STATE_NONE || !m_handshake) return;
  if (m_handshake->GetStep() == ProxyHandshake::STEP_NONE) {
    FailHandshake(PROXY_ERR_HANDSHAKE);  // a reply before any message
    return;
  }
  // A read that fails while the SOCKS5 credentials are answered is their refusal.
  const int readError = m_type == PROXY_SOCKS5 && m_handshake->GetStep() == ProxyHandshake::STEP_SOCKS5_AUTH
                            ? PROXY_ERR_SOCKS5_AUTH
                            : PROXY_ERR_HANDSHAKE;
  if (error != 0) {
    FailHandshake(readError);
    return;
  }
  // OnProxyBound() may run code that closes this socket or begins again; m_handshake could then be
  // gone or be another one, and the count shows it.
  const std::uint32_t attempt = m_closes;
  while (m_handshake && m_handshake->GetStatus() == ProxyHandshake::Status::Running) {
    std::uint8_t buf[512];
    const std::size_t want = std::min(m_handshake->BytesWanted(), sizeof buf);
    if (want == 0) break;
    const int got = SocketRecv(m_socket, buf, want);
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return;  // the rest comes later
    if (got <= 0) {
      FailHandshake(readError);  // a failed read, or the proxy hung up
      return;
    }
    m_handshake->Feed(buf, static_cast<std::size_t>(got));
    if (!SendHandshakeOutput()) {
      FailHandshake(PROXY_ERR_HANDSHAKE);
      return;
    }
    if (m_handshake->IsBound() && !m_bindAnnounced) {
      // IsBound() stays true while the second reply is awaited, so this flag keeps the address
      // from being announced twice.
      m_bindAnnounced = true;
      std::uint32_t address = m_handshake->GetBoundAddress();
      if (address == 0) {
        // No address in the reply: the proxy listens on the address it was reached at.
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(m_socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
          FailHandshake(PROXY_ERR_HANDSHAKE);
          return;
        }
        address = peer.sin_addr.s_addr;
      }
      OnProxyBound(address, m_handshake->GetBoundPort());
      if (attempt != m_closes) return;  // the owner closed the socket meanwhile
    }
  }
  if (!m_handshake) return;
  switch (m_handshake->GetStatus()) {
    case ProxyHandshake::Status::Failed:
      FailHandshake(m_handshake->GetError());
      return;
    case ProxyHandshake::Status::Ready: {
      // The machine is dropped before the handler runs: a handler in OnSend() can then use Send(),
      // and one in OnAccept() finds m_peerWaiting set for AcceptConnection().
      const int state = m_state;
      m_handshake.reset();
      m_state = STATE_NONE;
      if (state == STATE_LISTEN) {
        m_peerWaiting = true;
        OnAccept(0);
      } else {
        OnSend(0);
      }
      return;
    }
    case ProxyHandshake::Status::Running:
      return;
  }
}

SOCKET CProxySocket::Detach() {
  // Mid-handshake the socket is kept. Afterwards it belongs to the caller, and Close() will not
  // touch it.
  if (m_handshake) return INVALID_SOCKET;
  const SOCKET s = m_socket;
  m_socket = INVALID_SOCKET;
  return s;
}

int CEventProxySocket::Fail(int error) {
  RecordFailure(error);
  return 0;
}

// Returns 1 with the tunnel open, or 0 with the reason in m_error. One time limit covers both the
// connection and the handshake; the name lookups come before its clock starts. A direct connection
// (PROXY_NONE) is refused just as an unknown type is.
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
  // With SOCKS4a and SOCKS5 a resolved address is sent in place of the name; HTTP still sends the
  // name.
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
    // Tested before goOn. Fail() is not used here, because its Close() could close a connection
    // the dispatched message has just started.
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
  m_state = STATE_CONNECT;
  // Started before the socket exists, so a request that cannot be built, such as one with a SOCKS5
  // user name over 255 bytes, fails without a connection.
  if (m_handshake->Start() != ProxyHandshake::Status::Running) return Fail(m_handshake->GetError());
  std::string pending = m_handshake->TakeOutput();

  m_socket = CreateTcpSocket();
  if (m_socket == INVALID_SOCKET || !SetSocketNonBlocking(m_socket, TRUE)) return Fail(PROXY_ERR_CONNECT);
  const DWORD start = GetTickCount();
  // A timeout of 0 or less fails at the first check of the remaining time.
  const DWORD limit = static_cast<DWORD>(std::max(timeoutSeconds, 0)) * 1000u;
  auto remaining = [&]() -> DWORD {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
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
    // m_handshake is touched only after pump() has returned true, since a dispatched message may
    // have destroyed it. New output is appended behind any part not yet sent.
    pending += m_handshake->TakeOutput();
    const DWORD left = remaining();
    if (left == 0) return Fail(PROXY_ERR_HANDSHAKE);
    if (!pending.empty()) {
      const int sent = SocketSend(m_socket, pending.data(), pending.size());
      if (sent == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) return Fail(PROXY_ERR_HANDSHAKE);
      if (sent > 0) pending.erase(0, static_cast<std::size_t>(sent));
      if (!pending.empty()) {
        // Nothing is read until the message is out in full; this waits for room to send the rest.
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
      // Without the machine, Send() and Receive() work on the tunnel; the socket stays
      // non-blocking.
      m_handshake.reset();
      m_state = STATE_NONE;
      return 1;
    }
  }
}
