/*
 * Plays a fixed list of steps, on a thread of its own, to one client at a time. Start opens the
 * listener and launches Run, which accepts a connection, hands it to Serve and closes it when
 * Serve returns. Serve walks the script from its first step each time. Bytes read from all
 * connections collect in one log that shares a mutex with the connection count, so a test can
 * query both while the thread works.
 */
#include "tools/scripted_proxy.h"

namespace {
// Each wait is short so the proxy notices its stop promptly; the stop wakeup ends any wait at once.
constexpr DWORD kWaitMs = 5000;
}  // namespace

CScriptedProxy::CScriptedProxy(std::vector<Step> script) : m_script(std::move(script)) {}

CScriptedProxy::~CScriptedProxy() {
  // The order matters: the stop wakes the thread from its waits, the join lets it finish with the
  // listener, and only then is that socket closed.
  m_stop.Set();
  m_thread.Join();
  if (m_listener != INVALID_SOCKET) closesocket(m_listener);
}

BOOL CScriptedProxy::Start() {
  m_listener = CreateTcpSocket();
  if (m_listener == INVALID_SOCKET || !BindSocket(m_listener, "127.0.0.1", 0) ||
      !ListenSocket(m_listener, 8)) {
    return FALSE;
  }
  // Stored before the thread starts, since Port() reads it without the lock.
  m_port = GetSocketPort(m_listener);
  return m_thread.Start([this] { Run(); }) ? TRUE : FALSE;
}

std::string CScriptedProxy::Received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

int CScriptedProxy::Connections() const {
  std::lock_guard lock(m_mutex);
  return m_connections;
}

void CScriptedProxy::Run() {
  while (!m_stop.IsSet()) {
    const int r = WaitSocket(m_listener, false, &m_stop, INFINITE);
    if (r == SOCKET_ERROR || (r & WAIT_SOCKET_WAKEUP)) return;
    const SOCKET s = AcceptSocket(m_listener, 0);
    if (s == INVALID_SOCKET) continue;
    {
      // Counted before the script runs, so a connection still being served is already included.
      std::lock_guard lock(m_mutex);
      ++m_connections;
    }
    Serve(s);
    closesocket(s);
  }
}

bool CScriptedProxy::ReadExactly(SOCKET s, std::size_t n) {
  while (n > 0) {
    const int r = WaitSocket(s, false, &m_stop, kWaitMs);
    if (r <= 0 || (r & WAIT_SOCKET_WAKEUP)) return false;
    char buf[256];
    // Asking for no more than n leaves later bytes in the socket for the next step: with n = 300,
    // the first call takes up to 256 and a full one leaves 44.
    const int got = SocketRecv(s, buf, std::min(n, sizeof buf));
    if (got <= 0) {
      if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return false;
    }
    std::lock_guard lock(m_mutex);
    m_received.append(buf, static_cast<std::size_t>(got));
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// Reads single bytes so that nothing after the blank line is consumed. ReadExactly has released
// the mutex by the time it is locked here.
bool CScriptedProxy::ReadHead(SOCKET s) {
  for (;;) {
    if (!ReadExactly(s, 1)) return false;
    std::lock_guard lock(m_mutex);
    if (m_received.size() >= 4 && m_received.compare(m_received.size() - 4, 4, "\r\n\r\n") == 0) return true;
  }
}

void CScriptedProxy::Serve(SOCKET s) {
  // Keeps a send or receive from blocking where the stop could not reach it.
  SetSocketNonBlocking(s, TRUE);
  for (const Step& step : m_script) {
    switch (step.kind) {
      case Step::Expect:
        if (!ReadExactly(s, step.count)) return;
        break;
      case Step::ExpectHead:
        if (!ReadHead(s)) return;
        break;
      case Step::Send:
        if (step.dribble) {
          for (char c : step.bytes) {
            if (SocketSend(s, &c, 1) != 1) return;
          }
        } else {
          std::size_t done = 0;
          while (done < step.bytes.size()) {
            // A send may take only part: if 4 of 10 bytes go, the next call starts at offset 4
            // with 6 left.
            const int sent = SocketSend(s, step.bytes.data() + done, step.bytes.size() - done);
            if (sent <= 0) {
              if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK &&
                  WaitSocket(s, true, &m_stop, kWaitMs) > 0 && !m_stop.IsSet()) {
                continue;
              }
              return;
            }
            done += static_cast<std::size_t>(sent);
          }
        }
        break;
      case Step::Close:
        return;
      case Step::Stall:
        WaitSocket(INVALID_SOCKET, false, &m_stop, INFINITE);
        return;
    }
  }
  // The script is done: keep the connection open until the client closes it or the proxy stops,
  // so bytes sent last are not lost to an early close.
  while (!m_stop.IsSet()) {
    const int r = WaitSocket(s, false, &m_stop, kWaitMs);
    if (r <= 0 || (r & WAIT_SOCKET_WAKEUP)) return;
    char buf[256];
    const int got = SocketRecv(s, buf, sizeof buf);
    if (got == 0 || (got == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK)) return;
    if (got > 0) {
      std::lock_guard lock(m_mutex);
      m_received.append(buf, static_cast<std::size_t>(got));
    }
  }
}
