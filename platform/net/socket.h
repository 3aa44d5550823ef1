// TCP sockets over POSIX with the names and meanings the socket library relies on: handles and
// error codes as the client knows them, a timed connect that reports a refusal as a failure,
// sending that never raises SIGPIPE, thread-safe IPv4 name lookup, and a poll-based watcher that
// delivers read and close events on a thread of its own where the original used window
// notifications.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/base/types.h"
#include "platform/thread/sync.h"

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// Error codes as the callers know them.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;

// Socket events, with the values of the original notifications.
inline constexpr int FD_READ = 0x01;
inline constexpr int FD_WRITE = 0x02;
inline constexpr int FD_CLOSE = 0x20;

// The last socket error of the calling thread.
int WSAGetLastError();
void WSASetLastError(int error);
// The code for an errno value.
int SocketErrorFromErrno(int error);

// A new IPv4 stream socket (close-on-exec), or INVALID_SOCKET.
SOCKET CreateTcpSocket();
// Closes a socket; INVALID_SOCKET is ignored. 0 or SOCKET_ERROR.
int closesocket(SOCKET s);
BOOL SetSocketNonBlocking(SOCKET s, BOOL nonBlocking);
// Ends both directions of a connection without closing the handle: blocked calls on it return.
BOOL ShutdownSocket(SOCKET s);
BOOL SetSocketNoDelay(SOCKET s, BOOL noDelay);

// Sends at most n bytes: the count sent or SOCKET_ERROR (WSAEWOULDBLOCK on a full non-blocking
// socket). Never raises SIGPIPE on a connection the other side has closed.
int SocketSend(SOCKET s, const void* data, std::size_t n);
// Receives at most n bytes: the count, 0 at the end of the stream, or SOCKET_ERROR.
int SocketRecv(SOCKET s, void* data, std::size_t n);

// Host texts longer than this are refused as they stand, never cut.
inline constexpr std::size_t MAX_HOST_TEXT = 127;
// IPv4 address and port of host: empty host = any address, a dotted address as it is, else a
// name lookup (getaddrinfo, safe on any thread). FALSE with WSAEINVAL when there is none.
BOOL ResolveAddressIPv4(const char* host, int port, sockaddr_in* address);

// Connects without blocking beyond timeoutMs: TRUE only once the connection stands. A refused,
// unreachable or timed-out connect is FALSE with its code (WSAECONNREFUSED, WSAETIMEDOUT, ...).
// The socket is left non-blocking.
BOOL ConnectWithTimeout(SOCKET s, const sockaddr_in& address, DWORD timeoutMs);
// Whether the socket has a connected peer.
BOOL IsSocketConnected(SOCKET s);

// The listening side (test peers and the accept mode of the socket library).
BOOL BindSocket(SOCKET s, const char* host, int port);
BOOL ListenSocket(SOCKET s, int backlog);
// The next connection within timeoutMs, or INVALID_SOCKET (WSAETIMEDOUT when none came).
SOCKET AcceptSocket(SOCKET listener, DWORD timeoutMs);
// The local port of a bound socket, 0 when unknown.
int GetSocketPort(SOCKET s);

// A manual-reset event that poll() can wait on beside a socket: once set it stays set until
// Reset. Used to stop workers and waits on a socket.
class CSocketWakeup {
 public:
  CSocketWakeup();
  ~CSocketWakeup();
  CSocketWakeup(const CSocketWakeup&) = delete;
  CSocketWakeup& operator=(const CSocketWakeup&) = delete;
  void Set();
  void Reset();
  bool IsSet() const;
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

// Results of WaitSocket, as bits.
inline constexpr int WAIT_SOCKET_READY = 1;
inline constexpr int WAIT_SOCKET_WAKEUP = 2;
// Waits until the socket is readable (wantWrite false) or writable (true), or a wakeup is set, at
// most timeoutMs (INFINITE waits without end). 0 on time-out, SOCKET_ERROR on failure. A socket
// of INVALID_SOCKET waits for the wakeups alone.
int WaitSocket(SOCKET s, bool wantWrite, const CSocketWakeup* wakeup, DWORD timeoutMs,
               const CSocketWakeup* otherWakeup = nullptr);

// What a read handler found when it stopped reading.
inline constexpr int SOCKET_READ_DRAINED = 0;  // nothing more waiting for now
inline constexpr int SOCKET_READ_END = 1;      // the end of the stream (a read gave 0)
inline constexpr int SOCKET_READ_FAILED = 2;   // a read failed; WSAGetLastError tells why

// The worker of a connection: a thread that waits on one socket and a stop wakeup (epoll). When
// data is waiting it calls the handler with FD_READ; the handler reads and answers one of the
// SOCKET_READ_* values. It may stop after a read that comes back short: whatever is left or comes
// later is reported again. At the end of the stream the handler then gets FD_CLOSE once; after a
// failure FD_READ once more with the error. After either, or StopInput, the socket is no longer
// watched for input, so nothing spins.
//
// Another thread may read the socket for a while (SuspendInput, then ResumeInput); neither makes a
// system call. The socket is armed for one report at a time: input during a suspension wakes the
// worker once, which then leaves the socket unarmed and looks again every tick, and arms it anew
// once a tick passes with no suspension. So requests that follow each other closely cost the
// worker nothing, and input that comes after them waits at most a tick or two.
class CSocketWatcher {
 public:
  using Handler = std::function<int(int event, int error)>;

  CSocketWatcher() = default;
  ~CSocketWatcher() { Stop(); }
  CSocketWatcher(const CSocketWatcher&) = delete;
  CSocketWatcher& operator=(const CSocketWatcher&) = delete;

  // Starts the thread; returns once it runs. FALSE when a watcher already runs or no thread could
  // be made.
  BOOL Start(SOCKET s, Handler handler);
  // Stops and joins the thread; safe when none runs. Must not be called from the handler.
  void Stop();
  // From the handler or any thread: stop watching the socket for input, for good.
  void StopInput();
  // Another thread reads the socket for a while: until ResumeInput the worker does not call the
  // handler (nor for the end of the stream, which that reader meets). Any thread; a state, not a
  // count.
  void SuspendInput();
  void ResumeInput();
  bool IsRunning() const { return m_thread.IsRunning(); }
  bool IsWorkerThread() const { return m_thread.IsCurrent(); }

 private:
  // The first tick after a suspension, and the longest while one suspension lasts (the tick
  // doubles, so a long wait for a reply wakes the worker a few times only).
  static constexpr int kTickMs = 1;
  static constexpr int kLongestTickMs = 16;

  void Run();
  // Arms the socket for one input report; under m_interestLock. False when epoll refused.
  bool ArmLocked();

  SOCKET m_socket = INVALID_SOCKET;
  int m_epoll = -1;
  Handler m_handler;
  CSocketWakeup m_stop;
  // All under m_interestLock.
  std::mutex m_interestLock;
  bool m_input = true;
  bool m_suspended = false;
  bool m_armed = false;       // the socket will report input once
  bool m_registered = false;  // the socket is in the wait set
  bool m_ticking = false;     // the worker looks again every m_tickMs instead of sleeping
  int m_tickMs = kTickMs;
  std::uint64_t m_suspensions = 0;      // suspensions begun
  std::uint64_t m_seenSuspensions = 0;  // m_suspensions at the worker's last look
  CEvent m_ready{true};
  CThread m_thread;
};
