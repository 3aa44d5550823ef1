/*
 * Answers HTTP requests on loopback from a table of prepared replies, one thread per connection.
 * The accept thread hands each accepted socket to a Serve thread, which reads the head, records
 * the request, copies the matching reply under m_lock and sends it outside the lock. Serve owns
 * its socket and closes it on each way out. Waits on sockets also watch m_stop, so Stop can end
 * idle, stalled and sending threads and then join them.
 */
#include "tools/http_peer/http_peer.h"

#include <algorithm>
#include <chrono>

namespace {

// A request head longer than this is refused (the connection closes).
constexpr std::size_t kMaxRequestHead = 16384;

}  // namespace

const char* HttpPeerReason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

CHttpPeer::CHttpPeer() = default;

CHttpPeer::~CHttpPeer() { Stop(); }

bool CHttpPeer::Start(int port) {
  // A running peer refuses a second Start; Stop sets m_listener back to INVALID_SOCKET, which
  // allows another.
  if (m_listener != INVALID_SOCKET) return false;
  m_listener = CreateTcpSocket();
  if (m_listener == INVALID_SOCKET) return false;
  if (!BindSocket(m_listener, "127.0.0.1", port) || !ListenSocket(m_listener, 16)) {
    closesocket(m_listener);
    m_listener = INVALID_SOCKET;
    return false;
  }
  m_port = GetSocketPort(m_listener);
  // Clears the signal a previous Stop left set; it must happen before the accept thread starts, or
  // AcceptLoop would return at once.
  m_stop.Reset();
  return m_acceptThread.Start([this] { AcceptLoop(); });
}

void CHttpPeer::Stop() {
  m_stop.Set();
  // The accept thread is joined first, so m_threads can't grow after the swap below and the
  // listener is no longer waited on when it is closed.
  m_acceptThread.Join();
  std::vector<std::unique_ptr<CThread>> threads;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    threads.swap(m_threads);
  }
  // Joined without m_lock, because a Serve thread may still need that lock to record its request;
  // holding it here would deadlock.
  threads.clear();  // each joins
  closesocket(m_listener);
  m_listener = INVALID_SOCKET;
}

void CHttpPeer::SetReply(const std::string& path, HttpPeerReply reply) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_replies[path] = std::move(reply);
}

std::vector<HttpPeerRequest> CHttpPeer::Requests() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_requests;
}

int CHttpPeer::Connections() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_connections;
}

bool CHttpPeer::WaitForRequests(std::size_t n, DWORD timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_lock);
  // The predicate is needed because m_changed is also signalled for new connections; requests
  // already recorded satisfy it without waiting.
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_requests.size() >= n; });
}

void CHttpPeer::AcceptLoop() {
  for (;;) {
    const int rc = WaitSocket(m_listener, false, &m_stop, INFINITE);
    if (rc == SOCKET_ERROR || (rc & WAIT_SOCKET_WAKEUP)) return;
    const SOCKET s = AcceptSocket(m_listener, 0);
    if (s == INVALID_SOCKET) continue;
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_connections;
    m_threads.push_back(std::make_unique<CThread>([this, s] { Serve(s); }));
    m_changed.notify_all();
  }
}

bool CHttpPeer::SendAll(SOCKET s, const std::string& bytes, std::size_t piece) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (m_stop.IsSet()) return false;
    // With piece 4, 10 bytes go out as 4, 4 and 2; piece 0 offers all that is left. A partial send
    // only advances sent by what was taken.
    const std::size_t want = piece ? std::min(piece, bytes.size() - sent) : bytes.size() - sent;
    const int n = SocketSend(s, bytes.data() + sent, want);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      if (WaitSocket(s, true, &m_stop, 5000) != WAIT_SOCKET_READY) return false;
      continue;
    }
    return false;
  }
  return true;
}

void CHttpPeer::Serve(SOCKET s) {
  SetSocketNonBlocking(s, TRUE);
  // The request head, up to its blank line.
  std::string head;
  char piece[1024];
  while (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos) {
    // Checked before each read of up to 1024 bytes, so a head can pass the limit by one read
    // before it is refused.
    if (head.size() > kMaxRequestHead) return (void)closesocket(s);
    const int rc = WaitSocket(s, false, &m_stop, 10000);
    if (rc != WAIT_SOCKET_READY) return (void)closesocket(s);
    const int n = SocketRecv(s, piece, sizeof piece);
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
    if (n <= 0) return (void)closesocket(s);
    head.append(piece, static_cast<std::size_t>(n));
  }
  HttpPeerRequest request;
  const std::size_t lineEnd = head.find('\n');
  std::string line = head.substr(0, lineEnd);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // For "GET /a HTTP/1.0", a is 3 and b is 6, so the target is the 2 characters from 4. Without a
  // second space the target runs to the line's end.
  const std::size_t a = line.find(' '), b = line.find(' ', a == std::string::npos ? 0 : a + 1);
  if (a != std::string::npos) {
    request.method = line.substr(0, a);
    request.target = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  }
  for (std::size_t at = lineEnd; at != std::string::npos && at + 1 < head.size();) {
    const std::size_t next = head.find('\n', at + 1);
    std::string header = head.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    if (!header.empty() && header.back() == '\r') header.pop_back();
    if (header.size() > 5 && (header.compare(0, 5, "Host:") == 0 || header.compare(0, 5, "host:") == 0)) {
      request.host = header.substr(5);
      request.host.erase(0, request.host.find_first_not_of(' '));
    }
    at = next;
  }
  HttpPeerReply reply;
  {
    // Recording comes before sending, so a client that has its response can already be found in
    // Requests().
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.push_back(request);
    const auto found = m_replies.find(request.target);
    if (found != m_replies.end()) {
      reply = found->second;
    } else {
      reply.status = 404;
      reply.body = "not found\n";
    }
    m_changed.notify_all();
  }
  if (reply.stall) {
    WaitSocket(INVALID_SOCKET, false, &m_stop, INFINITE);
    closesocket(s);
    return;
  }
  std::string bytes = reply.raw;
  if (bytes.empty()) {
    bytes = "HTTP/1.0 " + std::to_string(reply.status) + " " + HttpPeerReason(reply.status) + "\r\n";
    if (reply.sendLength) bytes += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    for (const std::string& extra : reply.extraHeaders) bytes += extra + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    const std::size_t headSize = bytes.size();
    bytes += reply.body;
    // Content-Length keeps the full size: a body of 10 cut at 4 announces 10 and delivers 4. The
    // default limit is the largest size_t, so it cuts nothing.
    if (reply.closeAfterBodyBytes < reply.body.size()) bytes.resize(headSize + reply.closeAfterBodyBytes);
  }
  SendAll(s, bytes, reply.dribble);
  ShutdownSocket(s);
  closesocket(s);
}
