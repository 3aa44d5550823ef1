// A small HTTP GET of our own for short texts from the web host (the periodic notice): http only,
// HTTP/1.0 with "Connection: close", a time-out on the connect and on every read, a cap on the
// body, and a wakeup that ends a download at once from another thread. The body is read in pieces
// as the caller asks for them, the way an internet file is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/net/socket.h"

namespace platform {

// Why a download stopped; names for the log come from HttpErrorName.
enum class HttpError {
  kNone,
  kBadUrl,        // not "http://host[:port][/path]", or a host or path over its limit
  kResolve,       // the host has no IPv4 address
  kConnect,       // refused or unreachable
  kTimeout,       // the connect or a read took longer than its time-out
  kCancelled,     // the cancel wakeup was set
  kSend,          // the request could not be sent
  kClosedInHead,  // the server closed before the end of the response head
  kBadHead,       // the status line or a header is malformed, or the head is too long
  kStatus,        // a status other than 2xx
  kTooLarge,      // the body is longer than the cap (by its length header or as it came)
  kShortBody,     // the server closed before the body its length header announced
  kRead,          // a read failed
};
const char* HttpErrorName(HttpError error);

// Limits of what the server and the caller may hand us.
inline constexpr std::size_t HTTP_MAX_HOST = 255;
inline constexpr std::size_t HTTP_MAX_PATH = 2048;
inline constexpr std::size_t HTTP_MAX_HEAD = 8192;

struct HttpUrl {
  std::string host;
  int port = 80;
  std::string path;  // as written after the host, "/" when there is none
};
// Splits an http address. The path is kept exactly as written (also "//a", which some servers
// treat as "/a"). FALSE for another scheme, an empty host, a port outside 1-65535, a fragment or
// a text with control characters or blanks.
bool ParseHttpUrl(std::string_view url, HttpUrl& out);

// The response head: status and the body length when a Content-Length header gives one (-1 when
// none does; the body then ends with the connection).
struct HttpResponseHead {
  int status = 0;
  std::int64_t contentLength = -1;
  std::size_t headBytes = 0;  // the head's length including its blank line
};
enum class HttpHeadResult { kNeedMore, kDone, kBad };
// Reads a response head from the bytes received so far. kNeedMore while the blank line that ends
// it has not come (and the bytes are within HTTP_MAX_HEAD); kBad, with the reason in *why, for a
// malformed status line or header, a head over HTTP_MAX_HEAD, a chunked body (we ask with
// HTTP/1.0, which has none), or Content-Length given twice with different values.
HttpHeadResult ParseHttpResponseHead(std::string_view bytes, HttpResponseHead& out,
                                     std::string* why = nullptr);

struct HttpGetOptions {
  DWORD connectTimeoutMs = 10000;
  DWORD readTimeoutMs = 15000;
  std::size_t maxBodyBytes = 64 * 1024;
  // When set (from any thread), the connect or read in progress ends with kCancelled.
  const CSocketWakeup* cancel = nullptr;
};

// One GET. Open connects, sends the request and reads the head; Read hands out the body. The
// object closes its connection when destroyed.
class CHttpGet {
 public:
  explicit CHttpGet(HttpGetOptions options = {});
  ~CHttpGet();
  CHttpGet(const CHttpGet&) = delete;
  CHttpGet& operator=(const CHttpGet&) = delete;

  // TRUE when the server answered with a 2xx status and a body within the cap may follow.
  BOOL Open(std::string_view url);
  // At most n bytes of the body: the count, 0 once the whole body was read, -1 on failure (the
  // error says why; a body over the cap fails before any of its surplus is handed out).
  int Read(void* buffer, std::size_t n);
  void Close();

  HttpError GetError() const { return m_error; }
  // The error's name and, for a bad head, its reason.
  std::string GetErrorText() const;
  int GetStatus() const { return m_head.status; }
  std::int64_t GetContentLength() const { return m_head.contentLength; }

 private:
  int Fail(HttpError error, std::string why = {});
  // Waits until the socket is readable: 1, or 0 after setting the error (time-out, cancel).
  int WaitReadable();

  HttpGetOptions m_options;
  SOCKET m_socket = INVALID_SOCKET;
  HttpError m_error = HttpError::kNone;
  std::string m_why;
  HttpResponseHead m_head;
  std::string m_pending;        // body bytes that came with the head
  std::size_t m_delivered = 0;  // body bytes handed out so far
  bool m_ended = false;
};

}  // namespace platform
