/*
 * Implements TCP sockets on Linux calls with Winsock-style names and error codes. Failed calls
 * record a code per thread and return a failure value, so the code has to be fetched on the same
 * thread before another failure replaces it. Timed connects, accepts and waits go through one poll
 * helper that keeps to its time-out across signals. CSocketWatcher runs a worker over an epoll set
 * with two entries, the stop wakeup and the socket. The worker and the threads that suspend,
 * resume or stop input meet in a few flags under m_interestLock, and the handler runs with that
 * lock released.
 */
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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Success does not clear this, so it means something only right after a call has failed.
thread_local int t_lastError = 0;

// Functions returning int pass this result on; those returning BOOL or SOCKET drop it with a comma
// expression and give their own failure value.
int Fail(int code) {
  t_lastError = code;
  return SOCKET_ERROR;
}

// Has to run before another library call can change errno.
int FailErrno() { return Fail(SocketErrorFromErrno(errno)); }

// poll() takes a signed int and reads a negative one as no limit, so larger finite values are cut
// to 0x7FFFFFFF instead of turning negative.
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
      // With 1000 ms allowed and a signal after 300, the next poll gets 700. Once the time is used
      // up it gets 0, one last look without blocking.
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
    // Where both names have the same value, a second case label would not compile.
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
      // An errno without a case keeps its number above 10000: EMFILE, 24 on Linux, becomes 10024.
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
  // Only the one bit changes; the other status flags are written back as they were read.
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
    // MSG_NOSIGNAL turns the signal into EPIPE, which callers see as WSAECONNRESET. The count may
    // be below n, so the caller has to send the rest.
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
    // Null and "" both end here, which suits binding to every local interface.
    address->sin_addr.s_addr = htonl(INADDR_ANY);
    return TRUE;
  }
  // A host text this long is a mistake or malice; it is refused, not cut.
  if (std::strlen(host) > MAX_HOST_TEXT) return Fail(WSAEINVAL), FALSE;
  if (inet_pton(AF_INET, host, &address->sin_addr) == 1) return TRUE;
  addrinfo hints{};
  // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return Fail(WSAEINVAL), FALSE;
  // Only the address is copied, so the port set above stays. The copy must come before the list is
  // freed.
  address->sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return TRUE;
}

BOOL ConnectWithTimeout(SOCKET s, const sockaddr_in& address, DWORD timeoutMs) {
  // On a blocking socket connect() itself could wait past timeoutMs; non-blocking, it returns at
  // once and the poll below sets the limit.
  if (!SetSocketNonBlocking(s, TRUE)) return FALSE;
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return TRUE;
  // After either code the attempt goes on in the background, so its outcome is awaited rather than
  // connect() called again.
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
  // Has to come before bind(), so that a port whose old connections still linger in TIME_WAIT can
  // be taken again.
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

// Non-blocking, so Reset on an unset wakeup and Set on a full counter return at once.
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
  // One read takes the whole counter back to zero, however many times Set was called.
  if (m_fd >= 0) (void)!read(m_fd, &value, sizeof value);
}

bool CSocketWakeup::IsSet() const {
  // Polling leaves the counter alone, so asking does not use up the wakeup.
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
  // Any event counts, including an error or hang-up that was not asked for; the caller's next read
  // or write then shows what happened. Both bits can be set together, giving 3.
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
  // The tag tells Run which entry woke it: 0 for the stop wakeup, 1 for the socket.
  stop.data.u32 = 0;
  if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_stop.Fd(), &stop) != 0) {
    close(m_epoll);
    m_epoll = -1;
    return FALSE;
  }
  m_socket = s;
  m_handler = std::move(handler);
  // An earlier Stop leaves this set, and a new worker would return on its first wait.
  m_stop.Reset();
  m_ready.Reset();
  {
    std::lock_guard lock(m_interestLock);
    m_input = true;
    m_suspended = false;
    m_armed = false;
    m_registered = false;
    m_ticking = false;
    m_tickMs = kTickMs;
    m_suspensions = 0;
    m_seenSuspensions = 0;
    ArmLocked();
  }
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
  // The join comes before the handler is dropped and the epoll descriptor closed, because the
  // worker uses both until it returns.
  m_thread.Join();
  m_handler = nullptr;
  std::lock_guard lock(m_interestLock);
  close(m_epoll);
  // With -1 here, a late ResumeInput finds nothing to arm.
  m_epoll = -1;
  m_armed = false;
  m_registered = false;
  m_ticking = false;
}

// One-shot: a report disarms the socket, so a hang-up or input that another thread is about to
// read is reported once and not again until the worker arms it.
bool CSocketWatcher::ArmLocked() {
  if (m_armed) return true;
  if (!m_input || m_epoll < 0) return false;
  epoll_event event{};
  event.events = EPOLLIN | EPOLLONESHOT;
  event.data.u32 = 1;
  // After a one-shot report the socket stays in the set, disabled. Adding it again would fail with
  // EEXIST, so later arms modify the entry.
  if (epoll_ctl(m_epoll, m_registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, m_socket, &event) != 0) return false;
  m_armed = true;
  m_registered = true;
  return true;
}

void CSocketWatcher::StopInput() {
  std::lock_guard lock(m_interestLock);
  // ArmLocked refuses from now on; only a new Start sets this again.
  m_input = false;
  if (m_registered && m_epoll >= 0) {
    epoll_event event{};
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_socket, &event);
  }
  m_registered = false;
  m_armed = false;
}

void CSocketWatcher::SuspendInput() {
  std::lock_guard lock(m_interestLock);
  m_suspended = true;
  // The count shows the worker a suspension that began and ended between two of its looks, which
  // the flag alone would hide.
  ++m_suspensions;
}

void CSocketWatcher::ResumeInput() {
  std::lock_guard lock(m_interestLock);
  m_suspended = false;
  // After a long suspension the worker sleeps long ticks: the socket is armed now rather than
  // leaving input that follows to wait for the next one.
  if (m_ticking && m_tickMs > kTickMs && ArmLocked()) m_ticking = false;
}

void CSocketWatcher::Run() {
  m_ready.Set();
  for (;;) {
    int timeoutMs = -1;
    {
      std::lock_guard lock(m_interestLock);
      if (m_ticking) timeoutMs = m_tickMs;
    }
    epoll_event events[2];
    const int rc = epoll_wait(m_epoll, events, 2, timeoutMs);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bool input = false;
    for (int i = 0; i < rc; ++i) {
      // Stop wins over input reported in the same batch: the handler is not called again.
      if (events[i].data.u32 == 0) return;
      input = true;
    }
    {
      std::lock_guard lock(m_interestLock);
      if (input) m_armed = false;
      // Input was stopped while this report was on its way. It is dropped, and the worker sleeps
      // without a tick until Stop.
      if (!m_input) {
        m_ticking = false;
        continue;
      }
      if (m_suspended) {
        // Another thread reads: the socket stays unarmed and the worker looks again in a tick,
        // a longer one while the same suspension lasts.
        const bool sameSuspension = m_ticking && m_seenSuspensions == m_suspensions;
        // During one long suspension the waits run 1, 2, 4, 8, 16 and then stay at 16 ms; a new
        // suspension starts again at 1.
        m_tickMs = sameSuspension ? std::min(m_tickMs * 2, kLongestTickMs) : kTickMs;
        m_seenSuspensions = m_suspensions;
        m_ticking = true;
        continue;
      }
      if (!input) {
        if (!m_ticking) continue;  // the tick was called off: the socket is armed again
        // If the last look saw 5 suspensions and there are now 6, another reader was active in
        // between, so the socket stays unarmed for one more short tick.
        if (m_seenSuspensions != m_suspensions) {
          // Requests still come one after another: they read the socket themselves.
          m_seenSuspensions = m_suspensions;
          m_tickMs = kTickMs;
          continue;
        }
        // A quiet tick: the socket is watched again (input waiting is reported at once).
        if (ArmLocked()) m_ticking = false;
        continue;
      }
      m_ticking = false;
    }
    // Called without the lock, since the handler may call StopInput, which takes the same
    // non-recursive mutex.
    const int result = m_handler(FD_READ, 0);
    if (result == SOCKET_READ_END) {
      // A stream at its end stays readable, so arming it again would report the same end over and
      // over.
      StopInput();
      m_handler(FD_CLOSE, 0);
    } else if (result == SOCKET_READ_FAILED) {
      const int error = WSAGetLastError();
      StopInput();
      // The error passed is never 0, so the handler can tell this call from an ordinary report of
      // input.
      m_handler(FD_READ, error ? error : WSAENOTSOCK);
    } else {
      // What the handler left, or what came meanwhile, is reported again.
      std::lock_guard lock(m_interestLock);
      // If arming fails while input is still wanted, the tick makes the worker try again instead
      // of sleeping for good.
      if (!ArmLocked() && m_input) m_ticking = true;
    }
  }
}
