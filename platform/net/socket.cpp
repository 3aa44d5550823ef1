#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

thread_local int t_lastError = 0;

int Fail(int code) {
  t_lastError = code;
  return SOCKET_ERROR;
}

int FailErrno() { return Fail(SocketErrorFromErrno(errno)); }

int PollTimeout(DWORD timeoutMs) {
  if (timeoutMs == INFINITE) return -1;
  return timeoutMs > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
}

// poll() that goes on after a signal with the time that remains.
int PollFor(pollfd* fds, nfds_t n, DWORD timeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int wait = PollTimeout(timeoutMs);
    if (timeoutMs != INFINITE) {
      const auto spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      wait = spent.count() >= wait ? 0 : wait - static_cast<int>(spent.count());
    }
    const int rc = poll(fds, n, wait);
    if (rc >= 0 || errno != EINTR) return rc;
  }
}

}  // namespace

int WSAGetLastError() { return t_lastError; }
void WSASetLastError(int error) { t_lastError = error; }

int SocketErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case EINTR:
      return WSAEINTR;
    case EACCES:
      return WSAEACCES;
    case EINVAL:
      return WSAEINVAL;
    case ENOTSOCK:
    case EBADF:
      return WSAENOTSOCK;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
      return WSAEWOULDBLOCK;
    case EADDRINUSE:
      return WSAEADDRINUSE;
    case ENETUNREACH:
      return WSAENETUNREACH;
    case ECONNABORTED:
      return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:
      return WSAECONNRESET;
    case ENOTCONN:
      return WSAENOTCONN;
    case ETIMEDOUT:
      return WSAETIMEDOUT;
    case ECONNREFUSED:
      return WSAECONNREFUSED;
    case EHOSTUNREACH:
      return WSAEHOSTUNREACH;
    default:
      return 10000 + error;
  }
}

SOCKET CreateTcpSocket() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) FailErrno();
  return s < 0 ? INVALID_SOCKET : s;
}

int closesocket(SOCKET s) {
  if (s == INVALID_SOCKET) return 0;
  return close(s) == 0 ? 0 : FailErrno();
}

BOOL SetSocketNonBlocking(SOCKET s, BOOL nonBlocking) {
  const int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0) return FailErrno(), FALSE;
  const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(s, F_SETFL, wanted) == 0 ? TRUE : (FailErrno(), FALSE);
}

BOOL ShutdownSocket(SOCKET s) {
  if (s == INVALID_SOCKET) return FALSE;
  return shutdown(s, SHUT_RDWR) == 0 ? TRUE : (FailErrno(), FALSE);
}

BOOL SetSocketNoDelay(SOCKET s, BOOL noDelay) {
  const int on = noDelay ? 1 : 0;
  return setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 ? TRUE : (FailErrno(), FALSE);
}

int SocketSend(SOCKET s, const void* data, std::size_t n) {
  for (;;) {
    const ssize_t sent = send(s, data, n, MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<int>(sent);
    if (errno != EINTR) return FailErrno();
  }
}

int SocketRecv(SOCKET s, void* data, std::size_t n) {
  for (;;) {
    const ssize_t got = recv(s, data, n, 0);
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return FailErrno();
  }
}

BOOL ResolveAddressIPv4(const char* host, int port, sockaddr_in* address) {
  if (!address || port < 0 || port > 65535) return Fail(WSAEINVAL), FALSE;
  std::memset(address, 0, sizeof *address);
  address->sin_family = AF_INET;
  address->sin_port = htons(static_cast<std::uint16_t>(port));
  if (!host || !*host) {
    address->sin_addr.s_addr = htonl(INADDR_ANY);
    return TRUE;
  }
  // A host text this long is a mistake or malice; it is refused, not cut.
  if (std::strlen(host) > MAX_HOST_TEXT) return Fail(WSAEINVAL), FALSE;
  if (inet_pton(AF_INET, host, &address->sin_addr) == 1) return TRUE;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return Fail(WSAEINVAL), FALSE;
  address->sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return TRUE;
}

BOOL ConnectWithTimeout(SOCKET s, const sockaddr_in& address, DWORD timeoutMs) {
  if (!SetSocketNonBlocking(s, TRUE)) return FALSE;
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return TRUE;
  if (errno != EINPROGRESS && errno != EINTR) return FailErrno(), FALSE;
  pollfd p{s, POLLOUT, 0};
  const int rc = PollFor(&p, 1, timeoutMs);
  if (rc < 0) return FailErrno(), FALSE;
  if (rc == 0) return Fail(WSAETIMEDOUT), FALSE;
  // Writable also means failed: the socket's own error tells which.
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return FailErrno(), FALSE;
  if (error != 0) return Fail(SocketErrorFromErrno(error)), FALSE;
  return TRUE;
}

BOOL IsSocketConnected(SOCKET s) {
  if (s == INVALID_SOCKET) return FALSE;  // descriptor 0 is a socket like any other
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  return getpeername(s, reinterpret_cast<sockaddr*>(&peer), &length) == 0 ? TRUE : FALSE;
}

BOOL BindSocket(SOCKET s, const char* host, int port) {
  sockaddr_in address{};
  if (!ResolveAddressIPv4(host, port, &address)) return FALSE;
  const int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  return bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? TRUE
                                                                                   : (FailErrno(), FALSE);
}

BOOL ListenSocket(SOCKET s, int backlog) { return listen(s, backlog) == 0 ? TRUE : (FailErrno(), FALSE); }

SOCKET AcceptSocket(SOCKET listener, DWORD timeoutMs) {
  pollfd p{listener, POLLIN, 0};
  const int rc = PollFor(&p, 1, timeoutMs);
  if (rc < 0) return FailErrno(), INVALID_SOCKET;
  if (rc == 0) return Fail(WSAETIMEDOUT), INVALID_SOCKET;
  const int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (s < 0) return FailErrno(), INVALID_SOCKET;
  return s;
}

int GetSocketPort(SOCKET s) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

CSocketWakeup::CSocketWakeup() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CSocketWakeup::~CSocketWakeup() {
  if (m_fd >= 0) close(m_fd);
}

void CSocketWakeup::Set() {
  const std::uint64_t one = 1;
  // The counter only grows; a full counter is still set.
  if (m_fd >= 0) (void)!write(m_fd, &one, sizeof one);
}

void CSocketWakeup::Reset() {
  std::uint64_t value = 0;
  if (m_fd >= 0) (void)!read(m_fd, &value, sizeof value);
}

bool CSocketWakeup::IsSet() const {
  pollfd p{m_fd, POLLIN, 0};
  return m_fd >= 0 && poll(&p, 1, 0) == 1;
}

int WaitSocket(SOCKET s, bool wantWrite, const CSocketWakeup* wakeup, DWORD timeoutMs,
               const CSocketWakeup* otherWakeup) {
  // A negative descriptor is passed over by poll().
  pollfd p[3] = {{s, static_cast<short>(wantWrite ? POLLOUT : POLLIN), 0},
                 {wakeup ? wakeup->Fd() : -1, POLLIN, 0},
                 {otherWakeup ? otherWakeup->Fd() : -1, POLLIN, 0}};
  const int rc = PollFor(p, 3, timeoutMs);
  if (rc < 0) return FailErrno();
  int result = 0;
  if (s != INVALID_SOCKET && p[0].revents) result |= WAIT_SOCKET_READY;
  if (p[1].revents || p[2].revents) result |= WAIT_SOCKET_WAKEUP;
  return result;
}

BOOL CSocketWatcher::Start(SOCKET s, Handler handler) {
  if (m_thread.IsRunning() || s == INVALID_SOCKET || !handler) return FALSE;
  m_epoll = epoll_create1(EPOLL_CLOEXEC);
  if (m_epoll < 0) return FALSE;
  epoll_event stop{};
  stop.events = EPOLLIN;
  stop.data.u32 = 0;
  if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_stop.Fd(), &stop) != 0) {
    close(m_epoll);
    m_epoll = -1;
    return FALSE;
  }
  m_socket = s;
  m_handler = std::move(handler);
  m_stop.Reset();
  m_ready.Reset();
  {
    std::lock_guard lock(m_interestLock);
    m_input = true;
    m_suspended = false;
    m_watching = false;
    m_registered = false;
  }
  m_inputOpen.store(true);
  UpdateInterest();
  if (!m_thread.Start([this] { Run(); })) {
    close(m_epoll);
    m_epoll = -1;
    return FALSE;
  }
  m_ready.Wait();
  return TRUE;
}

void CSocketWatcher::Stop() {
  if (!m_thread.IsRunning()) return;
  m_stop.Set();
  m_thread.Join();
  m_handler = nullptr;
  std::lock_guard lock(m_interestLock);
  close(m_epoll);
  m_epoll = -1;
  m_watching = false;
  m_registered = false;
}

void CSocketWatcher::UpdateInterest() {
  std::lock_guard lock(m_interestLock);
  const bool want = m_input && !m_suspended && m_epoll >= 0;
  if (want == m_watching) return;
  epoll_event event{};
  event.data.u32 = 1;
  if (want) {
    event.events = EPOLLIN;
    if (epoll_ctl(m_epoll, m_registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, m_socket, &event) == 0) {
      m_watching = true;
      m_registered = true;
    }
    return;
  }
  m_watching = false;
  if (!m_registered || m_epoll < 0) return;
  if (m_input) {
    // A suspension is short and comes with every request: the socket stays in the set with no
    // input events, which costs far less than leaving and joining it again. Epoll still reports
    // a hang-up or an error; one-shot reports it once (the worker passes over it while suspended)
    // and resuming arms the socket again, so the worker does not spin on it.
    event.events = EPOLLONESHOT;
    if (epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_socket, &event) == 0) return;
  }
  // Input stopped for good: the socket leaves the set.
  epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_socket, &event);
  m_registered = false;
}

void CSocketWatcher::StopInput() {
  m_inputOpen.store(false);
  {
    std::lock_guard lock(m_interestLock);
    m_input = false;
  }
  UpdateInterest();
}

void CSocketWatcher::SuspendInput() {
  {
    std::lock_guard lock(m_interestLock);
    m_suspended = true;
  }
  UpdateInterest();
}

void CSocketWatcher::ResumeInput() {
  {
    std::lock_guard lock(m_interestLock);
    m_suspended = false;
  }
  UpdateInterest();
}

void CSocketWatcher::Run() {
  m_ready.Set();
  for (;;) {
    epoll_event events[2];
    const int rc = epoll_wait(m_epoll, events, 2, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bool input = false;
    for (int i = 0; i < rc; ++i) {
      if (events[i].data.u32 == 0) return;
      input = true;
    }
    // An event that was under way when the input stopped is passed over, and so is a hang-up
    // reported while another thread reads (resuming reports it again).
    if (!input || !m_inputOpen.load()) continue;
    {
      std::lock_guard lock(m_interestLock);
      if (m_suspended) continue;
    }
    const int result = m_handler(FD_READ, 0);
    if (result == SOCKET_READ_END) {
      StopInput();
      m_handler(FD_CLOSE, 0);
    } else if (result == SOCKET_READ_FAILED) {
      const int error = WSAGetLastError();
      StopInput();
      m_handler(FD_READ, error ? error : WSAENOTSOCK);
    }
  }
}
