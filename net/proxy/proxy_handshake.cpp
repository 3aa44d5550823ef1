/*
 * Builds each message a proxy expects and judges its answers, without touching a socket. Start()
 * resets the object, queues the first message in m_output and sets m_expected, the length of the
 * reply to come. Feed() gathers that many bytes in m_buffer and calls the handler of the protocol,
 * which checks the reply and then fails, finishes, or goes on to the next reply with a new
 * m_expected. HTTP goes byte by byte into m_http instead. Fail() and Ready() end the run; Start()
 * must come before Feed().
 */
#include "net/proxy/proxy_handshake.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/proxy/base64.h"

namespace {

// SOCKS5 carries a name, a user and a password each behind a one-byte length: a longer field
// is refused rather than cut, as a cut one would reach the wrong host or fail as a wrong password.
constexpr std::size_t kMaxSocks5Field = 255;

std::string DottedAddress(std::uint32_t networkOrder) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&networkOrder);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

// High byte first, as the SOCKS messages want it: port 1080 is 0x0438 and goes out as 04 38.
void PutPort(std::string& out, std::uint16_t port) {
  out += static_cast<char>(port >> 8);
  out += static_cast<char>(port & 0xFF);
}

void PutAddress(std::string& out, std::uint32_t networkOrder) {
  out.append(reinterpret_cast<const char*>(&networkOrder), 4);
}

std::uint32_t GetAddress(const std::uint8_t* p) {
  std::uint32_t networkOrder;
  std::memcpy(&networkOrder, p, 4);
  return networkOrder;
}

std::uint16_t GetPort(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

const char* ProxyErrorName(int error) {
  switch (error) {
    case PROXY_ERR_NONE:
      return "none";
    case PROXY_ERR_CONNECT:
      return "connection to the proxy failed";
    case PROXY_ERR_HANDSHAKE:
      return "handshake failed or refused";
    case PROXY_ERR_SOCKS5_METHOD_REPLY:
      return "bad SOCKS5 method reply";
    case PROXY_ERR_SOCKS5_METHOD:
      return "unsupported SOCKS5 method";
    case PROXY_ERR_SOCKS5_AUTH:
      return "SOCKS5 user and password refused";
    case PROXY_ERR_SOCKS5_NO_AUTH:
      return "SOCKS5 wants a user and password";
    case PROXY_ERR_SOCKS4_NAME:
      return "SOCKS4 target name does not resolve";
    default:
      return "unknown";
  }
}

// m_auth reads the member m_user, which is filled by then because it is declared earlier in the
// class; keep that order.
ProxyHandshake::ProxyHandshake(int type, ProxyTarget target, std::string user, std::string password,
                               bool useAuth, Command command)
    : m_type(type),
      m_command(command),
      m_target(std::move(target)),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_auth(useAuth && !m_user.empty()) {}

// With the step and m_expected cleared, BytesWanted() gives 0 and Feed() returns at once, until
// Start() runs again.
ProxyHandshake::Status ProxyHandshake::Fail(int error) {
  m_status = Status::Failed;
  m_error = error;
  m_step = STEP_NONE;
  m_buffer.clear();
  m_expected = 0;
  return m_status;
}

// m_http and m_output are left alone, so the HTTP answer can still be read afterwards.
ProxyHandshake::Status ProxyHandshake::Ready() {
  m_status = Status::Ready;
  m_step = STEP_NONE;
  m_buffer.clear();
  m_expected = 0;
  return m_status;
}

ProxyHandshake::Status ProxyHandshake::Start() {
  m_output.clear();
  m_buffer.clear();
  m_http.clear();
  m_error = PROXY_ERR_NONE;
  m_status = Status::Running;
  m_bound = false;
  m_boundAddress = 0;
  m_boundPort = 0;
  const bool bind = m_command == COMMAND_BIND;
  switch (m_type) {
    case PROXY_NONE:
      return Ready();
    case PROXY_SOCKS4:
    case PROXY_SOCKS4A: {
      // Plain SOCKS4 needs an address, SOCKS4a an address or a name. A bind passes with address 0,
      // which stands for any peer.
      if (!bind && m_target.address == 0 && (m_type == PROXY_SOCKS4 || m_target.name.empty())) {
        return Fail(PROXY_ERR_SOCKS4_NAME);
      }
      m_output += '\x04';
      m_output += static_cast<char>(m_command);
      PutPort(m_output, m_target.port);
      if (m_target.address != 0 || bind) {
        PutAddress(m_output, m_target.address);
        m_output += '\0';  // empty user id
      } else {
        // 0.0.0.1: the proxy resolves the name that follows the user id.
        m_output.append("\0\0\0\x01", 4);
        m_output += '\0';
        m_output += m_target.name;
        m_output += '\0';
      }
      m_expected = 8;
      break;
    }
    case PROXY_SOCKS5:
      // These lengths are checked here once; the later casts to a one-byte length rely on it.
      if ((!bind && m_target.address == 0 &&
           (m_target.name.empty() || m_target.name.size() > kMaxSocks5Field)) ||
          (m_auth && (m_user.size() > kMaxSocks5Field || m_password.size() > kMaxSocks5Field))) {
        return Fail(PROXY_ERR_HANDSHAKE);
      }
      // With credentials two methods are offered, user/password (2) and none (0), otherwise none
      // alone. The explicit lengths keep the zero byte, at which a plain C string would end.
      m_output = m_auth ? std::string("\x05\x02\x02\x00", 4) : std::string("\x05\x01\x00", 3);
      m_expected = 2;
      break;
    case PROXY_HTTP: {
      if (bind) return Fail(PROXY_ERR_CONNECT);  // CONNECT has no listening counterpart
      // Unlike SOCKS, HTTP prefers the name even when an address is known; the dotted address
      // stands in for an empty name.
      const std::string host = m_target.name.empty() ? DottedAddress(m_target.address) : m_target.name;
      const std::string hostPort = host + ":" + std::to_string(m_target.port);
      m_output = "CONNECT " + hostPort + " HTTP/1.1\r\nHost: " + hostPort + "\r\n";
      if (m_auth) {
        // One unbroken line: a line break inside a header would end it.
        std::string credentials;
        CBase64().EncodeBytes(m_user + ":" + m_password, credentials);
        m_output += "Authorization: Basic " + credentials + "\r\n";
        m_output += "Proxy-Authorization: Basic " + credentials + "\r\n";
      }
      m_output += "\r\n";
      // The head's length is not known beforehand, so it is read one byte at a time up to its
      // blank line.
      m_expected = 1;
      break;
    }
    default:
      return Fail(PROXY_ERR_CONNECT);
  }
  m_step = STEP_SENT;
  return m_status;
}

std::size_t ProxyHandshake::BytesWanted() const {
  if (m_status != Status::Running || m_step == STEP_NONE) return 0;
  if (m_type == PROXY_HTTP) return 1;
  return m_expected > m_buffer.size() ? m_expected - m_buffer.size() : 0;
}

std::string ProxyHandshake::TakeOutput() {
  std::string out;
  out.swap(m_output);
  return out;
}

// Cuts the input at the end of each reply: a handler may change m_expected, so the share to take
// is worked out anew on every turn.
ProxyHandshake::Status ProxyHandshake::Feed(const std::uint8_t* data, std::size_t n) {
  if (m_status != Status::Running) return m_status;
  if (m_step == STEP_NONE) return Fail(PROXY_ERR_HANDSHAKE);  // a reply before any message
  while (n > 0 && m_status == Status::Running) {
    const std::size_t take = std::min(n, BytesWanted());
    if (take == 0) break;
    if (m_type == PROXY_HTTP) {
      FeedHttp(*data);
    } else {
      m_buffer.append(reinterpret_cast<const char*>(data), take);
      if (m_buffer.size() >= m_expected) {
        if (m_type == PROXY_SOCKS5) {
          FeedSocks5();
        } else {
          FeedSocks4();
        }
      }
    }
    data += take;
    n -= take;
  }
  return m_status;
}

// Keeps the address of a bind's first reply and makes room for the second. Address and port come
// in by value, so clearing the buffer they were read from does no harm.
void ProxyHandshake::Bound(std::uint32_t address, std::uint16_t port, int step, std::size_t nextReply) {
  m_bound = true;
  m_boundAddress = address;
  m_boundPort = port;
  m_step = step;
  m_buffer.clear();
  m_expected = nextReply;
}

ProxyHandshake::Status ProxyHandshake::FeedSocks4() {
  const auto b = reinterpret_cast<const std::uint8_t*>(m_buffer.data());
  if (b[0] != 0 || b[1] != 90) return Fail(PROXY_ERR_HANDSHAKE);
  // The step tells the two replies of a bind apart: the second finds STEP_SOCKS4_BOUND and goes on
  // to Ready().
  if (m_command == COMMAND_BIND && m_step == STEP_SENT) {
    // [0][90][port][address]: where the proxy listens; the same 8 bytes follow for the peer.
    Bound(GetAddress(b + 4), GetPort(b + 2), STEP_SOCKS4_BOUND, 8);
    return m_status;
  }
  return Ready();
}

bool ProxyHandshake::QueueSocks5Request() {
  m_output += '\x05';
  m_output += static_cast<char>(m_command);
  m_output += '\x00';
  if (m_target.address != 0 || m_command == COMMAND_BIND) {
    m_output += '\x01';
    PutAddress(m_output, m_target.address);
  } else {
    m_output += '\x03';
    m_output += static_cast<char>(m_target.name.size());
    m_output += m_target.name;
  }
  PutPort(m_output, m_target.port);
  m_buffer.clear();
  // Five bytes reach the address type and, for a name, its length; Socks5ReplyComplete() then sets
  // the full length.
  m_expected = 5;
  m_step = STEP_SOCKS5_REQUEST;
  return true;
}

ProxyHandshake::Status ProxyHandshake::FeedSocks5() {
  const auto b = reinterpret_cast<const std::uint8_t*>(m_buffer.data());
  switch (m_step) {
    case STEP_SENT:  // method reply
      if (b[0] != 5 || b[1] == 0xFF) return Fail(PROXY_ERR_SOCKS5_METHOD_REPLY);
      if (b[1] == 0) {
        QueueSocks5Request();
        return m_status;
      }
      if (b[1] != 2) return Fail(PROXY_ERR_SOCKS5_METHOD);
      if (!m_auth) return Fail(PROXY_ERR_SOCKS5_NO_AUTH);
      m_output += '\x01';
      m_output += static_cast<char>(m_user.size());
      m_output += m_user;
      m_output += static_cast<char>(m_password.size());
      m_output += m_password;
      m_buffer.clear();
      m_expected = 2;
      m_step = STEP_SOCKS5_AUTH;
      return m_status;
    case STEP_SOCKS5_AUTH:
      if (b[1] != 0) return Fail(PROXY_ERR_SOCKS5_AUTH);
      QueueSocks5Request();
      return m_status;
    case STEP_SOCKS5_REQUEST:
      // False means either failed or not whole yet; m_status already says which.
      if (!Socks5ReplyComplete()) return m_status;
      if (m_command == COMMAND_BIND) {
        // Only an IPv4 address can be handed on as the place where the proxy listens.
        if (b[3] != 1) return Fail(PROXY_ERR_HANDSHAKE);
        Bound(GetAddress(b + 4), GetPort(b + 8), STEP_SOCKS5_BOUND, 5);
        return m_status;
      }
      return Ready();
    case STEP_SOCKS5_BOUND:  // the second reply of a bind: the peer has connected
      if (!Socks5ReplyComplete()) return m_status;
      return Ready();
    default:
      return Fail(PROXY_ERR_HANDSHAKE);
  }
}

bool ProxyHandshake::Socks5ReplyComplete() {
  const auto b = reinterpret_cast<const std::uint8_t*>(m_buffer.data());
  // True once per reply, as BytesWanted() stops the first read at five bytes. The totals are 4
  // head bytes, the address and 2 port bytes: 10 for IPv4, 22 for IPv6, and for a name one length
  // byte more, so 11 characters give 18.
  if (m_buffer.size() == 5) {
    if (b[0] != 5 || b[1] != 0) {
      Fail(PROXY_ERR_HANDSHAKE);
      return false;
    }
    // The address that ends the reply is as long as its type says.
    switch (b[3]) {
      case 1:
        m_expected = 10;
        break;
      case 3:
        m_expected = 7 + static_cast<std::size_t>(b[4]);
        break;
      case 4:
        m_expected = 22;
        break;
      default:
        Fail(PROXY_ERR_HANDSHAKE);
        return false;
    }
  }
  return m_buffer.size() >= m_expected;
}

ProxyHandshake::Status ProxyHandshake::FeedHttp(std::uint8_t c) {
  m_http += static_cast<char>(c);
  if (m_http.size() > kMaxHttpResponse) return Fail(PROXY_ERR_HANDSHAKE);
  static constexpr std::string_view kPrefix = "HTTP/";
  const std::size_t common = std::min(m_http.size(), kPrefix.size());
  // Compares as much as has come, so "HTT" passes and an answer that is not HTTP is refused at its
  // first wrong byte.
  if (m_http.compare(0, common, kPrefix, 0, common) != 0) return Fail(PROXY_ERR_HANDSHAKE);
  const std::size_t lineEnd = m_http.find("\r\n");
  if (lineEnd != std::string::npos) {
    // "HTTP/1.x 2.." : the status after the first blank must be a success.
    const std::size_t blank = m_http.find(' ');
    // In "HTTP/1.1 200 OK" the blank is at 8 and the character at 9 must be "2"; a blank beyond
    // the first line does not count.
    if (blank == std::string::npos || blank > lineEnd || blank + 1 >= m_http.size() ||
        m_http[blank + 1] != '2') {
      return Fail(PROXY_ERR_HANDSHAKE);
    }
  }
  if (m_http.size() >= 4 && m_http.compare(m_http.size() - 4, 4, "\r\n\r\n") == 0) return Ready();
  return m_status;
}
