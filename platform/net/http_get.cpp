#include "platform/net/http_get.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is defined only for unsigned char values and EOF, so bytes from 0x80 up must not
    // reach it as negative chars.
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal number of at most 18 digits (so it fits an int64 without overflow); false otherwise.
bool ParseDecimal(std::string_view text, std::int64_t& out) {
  // Signs and blanks are refused as well, since digits alone pass below; out is written only on
  // success.
  if (text.empty() || text.size() > 18) return false;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

}  // namespace

const char* HttpErrorName(HttpError error) {
  switch (error) {
    case HttpError::kNone:
      return "none";
    case HttpError::kBadUrl:
      return "bad address";
    case HttpError::kResolve:
      return "no address for the host";
    case HttpError::kConnect:
      return "connect failed";
    case HttpError::kTimeout:
      return "timed out";
    case HttpError::kCancelled:
      return "cancelled";
    case HttpError::kSend:
      return "send failed";
    case HttpError::kClosedInHead:
      return "closed in the response head";
    case HttpError::kBadHead:
      return "bad response head";
    case HttpError::kStatus:
      return "status not 2xx";
    case HttpError::kTooLarge:
      return "body over the cap";
    case HttpError::kShortBody:
      return "closed before the end of the body";
    case HttpError::kRead:
      return "read failed";
  }
  // Reached only by a value outside the cases above.
  return "?";
}

bool ParseHttpUrl(std::string_view url, HttpUrl& out) {
  constexpr std::string_view kScheme = "http://";
  if (url.size() < kScheme.size() || !EqualsNoCase(url.substr(0, kScheme.size()), kScheme)) return false;
  for (char c : url) {
    // Host and path are copied into the request text, where a blank or a line break would split
    // the request line or add header lines. An address with a fragment is refused, not cut.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '#') return false;
  }
  url.remove_prefix(kScheme.size());
  const std::size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view("/") : url.substr(slash);
  // User names and passwords in the address are not supported.
  if (authority.find('@') != std::string_view::npos) return false;
  int port = 80;
  const std::size_t colon = authority.find(':');
  if (colon != std::string_view::npos) {
    std::int64_t value = 0;
    // "host:" fails for its empty port. An IPv6 address in brackets fails too, because what
    // follows its first colon is not a plain number.
    if (!ParseDecimal(authority.substr(colon + 1), value) || value < 1 || value > 65535) return false;
    port = static_cast<int>(value);
    authority = authority.substr(0, colon);
  }
  // Tested after the port is cut off, so ":80" fails for its missing host.
  if (authority.empty() || authority.size() > HTTP_MAX_HOST || path.size() > HTTP_MAX_PATH) return false;
  out.host = std::string(authority);
  out.port = port;
  out.path = std::string(path);
  return true;
}

// Takes everything received so far and starts from the beginning on each call, so the caller just
// appends and asks again. out changes only with kDone, and why only with kBad.
HttpHeadResult ParseHttpResponseHead(std::string_view bytes, HttpResponseHead& out, std::string* why) {
  auto bad = [&](const char* reason) {
    if (why) *why = reason;
    return HttpHeadResult::kBad;
  };
  // The head ends at the first empty line; servers may end lines with LF alone.
  std::size_t end = std::string_view::npos, endLength = 0;
  // end is the line feed of the last head line, and endLength counts it with the empty line after
  // it. For "HTTP/1.0 200 OK" and two CR LF pairs, end is 16, endLength 3 and the head 19 bytes.
  for (std::size_t i = 0; i < bytes.size() && i < HTTP_MAX_HEAD; ++i) {
    if (bytes[i] != '\n') continue;
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      end = i, endLength = 2;
      break;
    }
    if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
      end = i, endLength = 3;
      break;
    }
  }
  if (end == std::string_view::npos) {
    // Without this limit a server that never sends the empty line would make the caller collect
    // bytes without end.
    if (bytes.size() >= HTTP_MAX_HEAD) return bad("head over 8192 bytes");
    return HttpHeadResult::kNeedMore;
  }
  HttpResponseHead head;
  head.headBytes = end + endLength;
  // The last line's own line feed is kept, so the find below succeeds for each line and the loop
  // ends exactly when rest is empty.
  std::string_view rest = bytes.substr(0, end + 1);
  bool first = true;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      // "HTTP/1.x NNN reason"
      if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[7] < '0' || line[7] > '9' ||
          line[8] != ' ')
        return bad("bad status line");
      std::int64_t status = 0;
      // Three digits from 100 up, then either the end of the line or a space: "200" alone passes,
      // "099" and "2000" do not.
      if (!ParseDecimal(line.substr(9, 3), status) || status < 100 || (line.size() > 12 && line[12] != ' '))
        return bad("bad status code");
      head.status = static_cast<int>(status);
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return bad("header without a name");
    const std::string_view name = line.substr(0, colon);
    for (char c : name) {
      // This also refuses a header continued on a second line: such a line starts with a blank, so
      // it has either no colon or a blank in its name.
      if (IsBlank(c) || static_cast<unsigned char>(c) < 0x21) return bad("blank in a header name");
    }
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsNoCase(name, "Content-Length")) {
      std::int64_t length = 0;
      if (!ParseDecimal(value, length)) return bad("bad Content-Length");
      // The same length given twice is accepted; a negative contentLength means none was seen yet.
      if (head.contentLength >= 0 && head.contentLength != length) return bad("two different Content-Length");
      head.contentLength = length;
    } else if (EqualsNoCase(name, "Transfer-Encoding") && !EqualsNoCase(value, "identity")) {
      // A chunked body has size lines mixed into its data, which Read would hand out as content;
      // only "identity" passes.
      return bad("transfer encoding not asked for");
    }
  }
  out = head;
  return HttpHeadResult::kDone;
}

CHttpGet::CHttpGet(HttpGetOptions options) : m_options(options) {}

CHttpGet::~CHttpGet() { Close(); }

void CHttpGet::Close() {
  closesocket(m_socket);
  m_socket = INVALID_SOCKET;
}

// Keeps the first error and its detail; later calls change neither until Open clears them. Returns
// -1 so that Read can pass it straight on, while other callers drop it with a comma and return
// their own value.
int CHttpGet::Fail(HttpError error, std::string why) {
  if (m_error == HttpError::kNone) {
    m_error = error;
    m_why = std::move(why);
  }
  Close();
  return -1;
}

std::string CHttpGet::GetErrorText() const {
  std::string text = HttpErrorName(m_error);
  if (!m_why.empty()) text += ": " + m_why;
  return text;
}

// Returns 1 when there is something to read; on 0 the error is already recorded and the caller
// just returns.
int CHttpGet::WaitReadable() {
  const int rc = WaitSocket(m_socket, false, m_options.cancel, m_options.readTimeoutMs);
  if (rc == SOCKET_ERROR) return Fail(HttpError::kRead), 0;
  if (rc & WAIT_SOCKET_WAKEUP) return Fail(HttpError::kCancelled), 0;
  if (rc == 0) return Fail(HttpError::kTimeout, "read"), 0;
  return 1;
}

BOOL CHttpGet::Open(std::string_view url) {
  // One object can serve several downloads in turn: what is left of the former one, its error
  // included, goes first.
  Close();
  m_error = HttpError::kNone;
  m_why.clear();
  m_head = {};
  m_pending.clear();
  m_delivered = 0;
  m_ended = false;
  HttpUrl parts;
  if (!ParseHttpUrl(url, parts)) return Fail(HttpError::kBadUrl), FALSE;
  sockaddr_in address{};
  if (!ResolveAddressIPv4(parts.host.c_str(), parts.port, &address)) return Fail(HttpError::kResolve), FALSE;
  m_socket = CreateTcpSocket();
  if (m_socket == INVALID_SOCKET || !SetSocketNonBlocking(m_socket, TRUE))
    return Fail(HttpError::kConnect), FALSE;
  // The connect waits on the cancel wakeup too, so a download can be ended at any step.
  if (connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // EINPROGRESS is the usual answer of a non-blocking socket, and after EINTR the connect goes
    // on in the background as well; both are waited for below.
    if (errno != EINPROGRESS && errno != EINTR) return Fail(HttpError::kConnect), FALSE;
    const int rc = WaitSocket(m_socket, true, m_options.cancel, m_options.connectTimeoutMs);
    if (rc == SOCKET_ERROR) return Fail(HttpError::kConnect), FALSE;
    if (rc & WAIT_SOCKET_WAKEUP) return Fail(HttpError::kCancelled), FALSE;
    if (rc == 0) return Fail(HttpError::kTimeout, "connect"), FALSE;
    // A writable socket says only that the connect has finished; SO_ERROR tells whether it
    // succeeded.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
      return Fail(HttpError::kConnect), FALSE;
  }
  std::string host = parts.host;
  // The Host header names the port only when it is not the default one.
  if (parts.port != 80) host += ":" + std::to_string(parts.port);
  // Asking with HTTP/1.0 and Connection: close makes the server's close the end of a body without
  // a length.
  const std::string request =
      "GET " + parts.path + " HTTP/1.0\r\nHost: " + host + "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
  std::size_t sent = 0;
  while (sent < request.size()) {
    // A send may take only part of the request; sent marks where the next one goes on.
    const int n = SocketSend(m_socket, request.data() + sent, request.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      const int rc = WaitSocket(m_socket, true, m_options.cancel, m_options.readTimeoutMs);
      if (rc & WAIT_SOCKET_WAKEUP) return Fail(HttpError::kCancelled), FALSE;
      if (rc == 0) return Fail(HttpError::kTimeout, "send"), FALSE;
      if (rc == SOCKET_ERROR) return Fail(HttpError::kSend), FALSE;
      continue;
    }
    return Fail(HttpError::kSend), FALSE;
  }
  // The head, read in pieces until its blank line; what follows it is the body's start.
  std::string received;
  char piece[1024];
  for (;;) {
    std::string why;
    // The first round parses an empty string and gets kNeedMore, so one loop covers the first
    // piece and the later ones.
    const HttpHeadResult result = ParseHttpResponseHead(received, m_head, &why);
    if (result == HttpHeadResult::kBad) return Fail(HttpError::kBadHead, why), FALSE;
    if (result == HttpHeadResult::kDone) break;
    if (!WaitReadable()) return FALSE;
    const int n = SocketRecv(m_socket, piece, sizeof piece);
    if (n == 0) return Fail(HttpError::kClosedInHead), FALSE;
    if (n == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return Fail(HttpError::kRead), FALSE;
    }
    received.append(piece, static_cast<std::size_t>(n));
  }
  // Redirects are not followed: a 302 ends here with the text "status not 2xx: 302".
  if (m_head.status < 200 || m_head.status > 299)
    return Fail(HttpError::kStatus, std::to_string(m_head.status)), FALSE;
  // An announced length over the cap is refused before Read is ever called; a missing length is
  // negative and passes, leaving the cap to Read.
  if (m_head.contentLength > static_cast<std::int64_t>(m_options.maxBodyBytes))
    return Fail(HttpError::kTooLarge, std::to_string(m_head.contentLength) + " bytes announced"), FALSE;
  // With 100 bytes received and a head of 80, the last 20 are the start of the body.
  m_pending = received.substr(m_head.headBytes);
  // Bytes beyond the announced length are not part of the body.
  if (m_head.contentLength >= 0 && m_pending.size() > static_cast<std::size_t>(m_head.contentLength))
    m_pending.resize(static_cast<std::size_t>(m_head.contentLength));
  return TRUE;
}

// Gives 1 to n bytes, 0 at the end of the body and -1 after a failure. Fewer than n bytes does not
// mean the end, so callers read until 0.
int CHttpGet::Read(void* buffer, std::size_t n) {
  if (m_error != HttpError::kNone) return -1;
  // A call with n 0 also returns 0, so a caller that takes 0 for the end must ask for at least one
  // byte.
  if (m_ended || n == 0) return 0;
  const bool known = m_head.contentLength >= 0;
  const auto total = static_cast<std::size_t>(known ? m_head.contentLength : 0);
  // The end is known by count, without waiting for the server to close; a body announced as 0
  // bytes ends here on the first call.
  if (known && m_delivered >= total) {
    m_ended = true;
    Close();
    return 0;
  }
  if (m_pending.empty()) {
    // Reached when Close was called before the body was used up; bytes already in m_pending are
    // still handed out before that.
    if (m_socket == INVALID_SOCKET) return Fail(HttpError::kRead);
    char piece[4096];
    for (;;) {
      if (!WaitReadable()) return -1;
      const int got = SocketRecv(m_socket, piece, sizeof piece);
      if (got == 0) {
        // With a known length an early close means a part is missing; without one the close is the
        // normal end.
        if (known)
          return Fail(HttpError::kShortBody, std::to_string(m_delivered) + " of " + std::to_string(total));
        m_ended = true;
        Close();
        return 0;
      }
      if (got == SOCKET_ERROR) {
        if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
        return Fail(HttpError::kRead);
      }
      m_pending.assign(piece, static_cast<std::size_t>(got));
      break;
    }
    // Cuts what goes past the announced length: with 10 announced, 6 delivered and 8 just read, 4
    // are kept.
    if (known && m_delivered + m_pending.size() > total) m_pending.resize(total - m_delivered);
  }
  // The cap holds for a body without a length too: nothing past it is handed out.
  if (m_delivered + m_pending.size() > m_options.maxBodyBytes)
    return Fail(HttpError::kTooLarge, "more than " + std::to_string(m_options.maxBodyBytes) + " bytes");
  // What does not fit the caller's buffer stays for the next call: with 4096 pending and n 1000,
  // 3096 remain and are given out without waiting on the socket. A piece that would cross the cap
  // has already failed as a whole above, so none of its bytes get here.
  const std::size_t take = std::min(n, m_pending.size());
  std::memcpy(buffer, m_pending.data(), take);
  m_pending.erase(0, take);
  m_delivered += take;
  return static_cast<int>(take);
}

}  // namespace platform
