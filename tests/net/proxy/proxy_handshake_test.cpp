/*
 * Drives ProxyHandshake without a socket: the test plays the proxy by passing literal reply bytes
 * to Feed and compares what TakeOutput returns with literal requests. The order of calls is Start,
 * TakeOutput, then Feed with no more than BytesWanted until the status leaves Running. Two rules
 * run through the cases: the machine must not ask for bytes behind its own reply, since those
 * belong to the tunnelled stream, and a failure must carry the right error code. Connect requests
 * come first, the bind command with its two replies after them.
 */
#include "net/proxy/proxy_handshake.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Status = ProxyHandshake::Status;

// Builds the string from numbers so that zero bytes are kept, which a conversion from const char*
// would cut off.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

ProxyTarget ByAddress(const char* dotted, std::uint16_t port) {
  ProxyTarget t;
  t.address = inet_addr(dotted);
  t.name = dotted;
  t.port = port;
  return t;
}

// Leaves address at its default, which tells the machine that the name is unresolved: SOCKS4
// refuses such a target, while the other types send the name.
ProxyTarget ByName(const char* name, std::uint16_t port) {
  ProxyTarget t;
  t.name = name;
  t.port = port;
  return t;
}

// Feeds the reply one byte at a time, as a slow proxy would send it, checking that the machine
// never asks for more than the reply holds.
Status Dribble(ProxyHandshake& h, const std::string& reply, std::string* sent = nullptr) {
  // Stops at the first status other than Running, so a refusal may come before the reply is used
  // up. If the reply runs out first, Running is returned.
  for (size_t i = 0; i < reply.size(); ++i) {
    EXPECT_GE(h.BytesWanted(), 1u) << "byte " << i;
    const auto b = static_cast<std::uint8_t>(reply[i]);
    h.Feed(&b, 1);
    // Taken after each byte because a finished reply can produce the next message, as the SOCKS5
    // method reply does.
    if (sent) *sent += h.TakeOutput();
    if (h.GetStatus() != Status::Running) return h.GetStatus();
  }
  return h.GetStatus();
}

TEST(ProxyHandshake, FirstMessagesByteForByte) {
  struct Case {
    const char* what;
    int type;
    ProxyTarget target;
    const char* user;
    bool auth;
    std::string first;
  };
  const std::vector<Case> cases = {
      {"socks4 by address", PROXY_SOCKS4, ByAddress("10.1.2.3", 8000), "", false,
       Bytes({4, 1, 0x1F, 0x40, 10, 1, 2, 3, 0})},
      {"socks4a by name", PROXY_SOCKS4A, ByName("game.example", 8000), "", false,
       Bytes({4, 1, 0x1F, 0x40, 0, 0, 0, 1, 0}) + "game.example" + std::string(1, '\0')},
      {"socks5 without credentials", PROXY_SOCKS5, ByName("h", 1), "", false, Bytes({5, 1, 0})},
      {"socks5 with credentials", PROXY_SOCKS5, ByName("h", 1), "bob", true, Bytes({5, 2, 2, 0})},
      {"socks5 empty user offers none", PROXY_SOCKS5, ByName("h", 1), "", true, Bytes({5, 1, 0})},
      {"http", PROXY_HTTP, ByName("game.example", 8000), "", false,
       "CONNECT game.example:8000 HTTP/1.1\r\nHost: game.example:8000\r\n\r\n"},
      {"http with credentials", PROXY_HTTP, ByName("g", 80), "bob", true,
       "CONNECT g:80 HTTP/1.1\r\nHost: g:80\r\nAuthorization: Basic Ym9iOnB3\r\n"
       "Proxy-Authorization: Basic Ym9iOnB3\r\n\r\n"},
      {"http empty user offers none", PROXY_HTTP, ByName("g", 80), "", true,
       "CONNECT g:80 HTTP/1.1\r\nHost: g:80\r\n\r\n"},
  };
  for (const Case& c : cases) {
    // The password is passed in all rows, but credentials may be offered only when auth is set and
    // the user is not empty.
    ProxyHandshake h(c.type, c.target, c.user, "pw", c.auth);
    EXPECT_EQ(h.Start(), Status::Running) << c.what;
    EXPECT_EQ(h.TakeOutput(), c.first) << c.what;
    EXPECT_EQ(h.GetStep(), ProxyHandshake::STEP_SENT) << c.what;
  }
}

TEST(ProxyHandshake, StartRefusals) {
  struct Case {
    const char* what;
    int type;
    ProxyTarget target;
    std::string user;
    int error;
  };
  // SOCKS5 writes the lengths of name and user in one byte each, so 255 is the longest that fits
  // and Start must refuse 256. An unknown type gets PROXY_ERR_CONNECT, not the handshake code.
  const std::vector<Case> cases = {
      {"socks4 cannot carry a name", PROXY_SOCKS4, ByName("unresolved.example", 80), "",
       PROXY_ERR_SOCKS4_NAME},
      {"socks5 name over 255 bytes", PROXY_SOCKS5, ByName(std::string(256, 'n').c_str(), 80), "",
       PROXY_ERR_HANDSHAKE},
      {"socks5 user over 255 bytes", PROXY_SOCKS5, ByName("h", 80), std::string(256, 'u'),
       PROXY_ERR_HANDSHAKE},
      {"unknown proxy type", 9, ByName("h", 80), "", PROXY_ERR_CONNECT},
  };
  for (const Case& c : cases) {
    ProxyHandshake h(c.type, c.target, c.user, "pw", true);
    EXPECT_EQ(h.Start(), Status::Failed) << c.what;
    EXPECT_EQ(h.GetError(), c.error) << c.what;
    EXPECT_EQ(h.BytesWanted(), 0u) << c.what;
  }
  // A name of exactly 255 bytes still goes.
  ProxyHandshake ok(PROXY_SOCKS5, ByName(std::string(255, 'n').c_str(), 80), "", "", false);
  EXPECT_EQ(ok.Start(), Status::Running);
  ProxyHandshake none(PROXY_NONE, ByName("h", 80), "", "", false);
  // Without a proxy there is nothing to exchange, so Start goes straight to Ready.
  EXPECT_EQ(none.Start(), Status::Ready);
  // Bytes from the proxy before the first message went out are no answer to it.
  for (const int type : {PROXY_SOCKS4, PROXY_SOCKS5, PROXY_HTTP}) {
    ProxyHandshake early(type, ByAddress("10.1.2.3", 80), "", "", false);
    EXPECT_EQ(early.BytesWanted(), 0u) << type;
    const std::uint8_t b = 0;
    EXPECT_EQ(early.Feed(&b, 1), Status::Failed) << type;
    EXPECT_EQ(early.GetError(), PROXY_ERR_HANDSHAKE) << type;
  }
}

TEST(ProxyHandshake, Socks5WholeRoadsDribbled) {
  struct Case {
    const char* what;
    ProxyTarget target;
    bool auth;
    std::string reply;  // everything the proxy sends, in order
    Status status;
    int error;
    std::string sent;  // everything sent after the first message
  };
  // Version 5, command 1, a zero, address type 3 for a name, its length 1, the name, then port 80
  // in two bytes.
  const std::string request = Bytes({5, 1, 0, 3, 1}) + "h" + Bytes({0, 80});
  const std::string okV4 = Bytes({5, 0, 0, 1, 1, 2, 3, 4, 0, 80});
  // The first two reply bytes answer the greeting; with method 2 the next two answer the
  // credentials. Refused requests get only 5 bytes of answer, so the machine must fail by then and
  // not wait for a whole address. The sent column shows how far it came: nothing after a bad
  // method reply, the 8 credential bytes when those were refused, and the request once it was
  // reached.
  const std::vector<Case> cases = {
      {"no auth", ByName("h", 80), false, Bytes({5, 0}) + okV4, Status::Ready, 0, request},
      {"by address", ByAddress("1.2.3.4", 80), false, Bytes({5, 0}) + okV4, Status::Ready, 0,
       Bytes({5, 1, 0, 1, 1, 2, 3, 4, 0, 80})},
      {"user and password", ByName("h", 80), true, Bytes({5, 2, 1, 0}) + okV4, Status::Ready, 0,
       Bytes({1, 3}) + "bob" + Bytes({2}) + "pw" + request},
      {"name in the reply: 9 bytes make 16", ByName("h", 80), false,
       Bytes({5, 0, 5, 0, 0, 3, 9}) + "bound.net" + Bytes({0, 80}), Status::Ready, 0, request},
      {"IPv6 in the reply: 22 bytes", ByName("h", 80), false,
       Bytes({5, 0, 5, 0, 0, 4}) + std::string(16, '\x01') + Bytes({0, 80}), Status::Ready, 0, request},
      {"bad method reply version", ByName("h", 80), false, Bytes({4, 0}), Status::Failed,
       PROXY_ERR_SOCKS5_METHOD_REPLY, ""},
      {"no acceptable method", ByName("h", 80), false, Bytes({5, 0xFF}), Status::Failed,
       PROXY_ERR_SOCKS5_METHOD_REPLY, ""},
      {"unknown method", ByName("h", 80), false, Bytes({5, 1}), Status::Failed, PROXY_ERR_SOCKS5_METHOD, ""},
      {"wants credentials, none set", ByName("h", 80), false, Bytes({5, 2}), Status::Failed,
       PROXY_ERR_SOCKS5_NO_AUTH, ""},
      {"credentials refused", ByName("h", 80), true, Bytes({5, 2, 1, 1}), Status::Failed,
       PROXY_ERR_SOCKS5_AUTH, Bytes({1, 3}) + "bob" + Bytes({2}) + "pw"},
      {"connect refused", ByName("h", 80), false, Bytes({5, 0, 5, 5, 0, 1, 0}), Status::Failed,
       PROXY_ERR_HANDSHAKE, request},
      {"unknown address type", ByName("h", 80), false, Bytes({5, 0, 5, 0, 0, 7, 0}), Status::Failed,
       PROXY_ERR_HANDSHAKE, request},
      {"reply of version 4", ByName("h", 80), false, Bytes({5, 0, 4, 0, 0, 1, 0}), Status::Failed,
       PROXY_ERR_HANDSHAKE, request},
  };
  for (const Case& c : cases) {
    ProxyHandshake h(PROXY_SOCKS5, c.target, "bob", "pw", c.auth);
    ASSERT_EQ(h.Start(), Status::Running) << c.what;
    // Drops the greeting, so that sent begins with the second message.
    h.TakeOutput();
    std::string sent;
    EXPECT_EQ(Dribble(h, c.reply, &sent), c.status) << c.what;
    EXPECT_EQ(h.GetError(), c.error) << c.what;
    EXPECT_EQ(sent, c.sent) << c.what;
    EXPECT_EQ(h.BytesWanted(), 0u) << c.what;
  }
}

TEST(ProxyHandshake, NeverAsksBeyondItsReply) {
  // The replies come in one burst with game bytes behind them: fed as the machine asks, it stops
  // exactly at the end of the handshake, whatever form the bound address in a SOCKS5 answer takes
  // and however long the HTTP answer's head is.
  struct Case {
    int type;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {PROXY_SOCKS5, Bytes({5, 0, 5, 0, 0, 1, 9, 9, 9, 9, 0, 80})},
      {PROXY_SOCKS5, Bytes({5, 0, 5, 0, 0, 3, 11}) + "proxy.local" + Bytes({0, 80})},
      {PROXY_SOCKS4A, Bytes({0, 90, 0, 0, 0, 0, 0, 0})},
      {PROXY_HTTP, "HTTP/1.1 200 Connection established\r\nProxy-Agent: test\r\n\r\n"},
  };
  for (const Case& c : cases) {
    ProxyHandshake h(c.type, ByName("h", 80), "", "", false);
    h.Start();
    // The SOCKS5 request that follows the method reply is not taken out in the loop below; the
    // machine must go on to the answer all the same.
    h.TakeOutput();
    const std::string stream = c.reply + "GAME";
    size_t pos = 0;
    while (h.GetStatus() == Status::Running) {
      const size_t want = h.BytesWanted();
      ASSERT_GT(want, 0u) << c.reply;
      // The last 4 bytes of the stream are GAME, so the limit is the end of the reply. In the
      // first case that is 12 of 16 bytes: 2 for the method reply and 10 for the answer.
      ASSERT_LE(pos + want, stream.size() - 4) << c.reply << ": asked for a byte of the game stream";
      h.Feed(reinterpret_cast<const std::uint8_t*>(stream.data() + pos), want);
      pos += want;
    }
    EXPECT_EQ(h.GetStatus(), Status::Ready) << c.reply;
    EXPECT_EQ(stream.substr(pos), "GAME") << c.reply << ": exactly the game bytes are left unread";
  }
}

TEST(ProxyHandshake, Socks4Replies) {
  struct Case {
    std::string reply;
    Status status;
  };
  // Byte 0 must be 0 and byte 1 must be 90. The third reply has the right code but begins with 4,
  // the version used in requests, and is refused.
  for (const Case& c : std::vector<Case>{{Bytes({0, 90, 0, 0, 0, 0, 0, 0}), Status::Ready},
                                         {Bytes({0, 91, 0, 0, 0, 0, 0, 0}), Status::Failed},
                                         {Bytes({4, 90, 0, 0, 0, 0, 0, 0}), Status::Failed}}) {
    ProxyHandshake h(PROXY_SOCKS4A, ByName("n", 1), "", "", false);
    h.Start();
    EXPECT_EQ(Dribble(h, c.reply), c.status);
    EXPECT_EQ(h.GetError(), c.status == Status::Ready ? PROXY_ERR_NONE : PROXY_ERR_HANDSHAKE);
  }
}

TEST(ProxyHandshake, HttpReplies) {
  struct Case {
    const char* reply;
    Status status;
  };
  // A bad answer must be judged without waiting for the end of the head: the 502 reply has no
  // blank line and HTTX is only 4 bytes long, yet both must end in Failed, not Running.
  for (const Case& c : std::vector<Case>{
           {"HTTP/1.0 200 Connection established\r\n\r\n", Status::Ready},
           {"HTTP/1.1 200 OK\r\nProxy-Agent: test\r\n\r\n", Status::Ready},
           {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", Status::Failed},
           {"HTTP/1.1 502 Bad Gateway\r\n", Status::Failed},
           {"HTTX", Status::Failed},
           {"SSH-2.0-OpenSSH\r\n", Status::Failed},
           {"HTTP/1.1\r\n\r\n", Status::Failed},  // no status at all
       }) {
    ProxyHandshake h(PROXY_HTTP, ByName("g", 80), "", "", false);
    h.Start();
    EXPECT_EQ(Dribble(h, c.reply), c.status) << c.reply;
    if (c.status == Status::Failed) {
      EXPECT_EQ(h.GetError(), PROXY_ERR_HANDSHAKE) << c.reply;
    }
  }
  // An answer head may be as long as the bound, not longer; one that never ends is cut off there.
  const std::string line = "HTTP/1.1 200 OK\r\nX: ";
  // The 4 covers the two line ends that close the head. The fixed part has 20 bytes, so 20 +
  // filler + 4 is exactly kMaxHttpResponse, and one more x goes over it.
  const std::size_t filler = ProxyHandshake::kMaxHttpResponse - line.size() - 4;
  const struct {
    std::string head;
    Status status;
  } bounds[] = {
      {line + std::string(filler, 'x') + "\r\n\r\n", Status::Ready},
      {line + std::string(filler + 1, 'x') + "\r\n\r\n", Status::Failed},
      {line + std::string(ProxyHandshake::kMaxHttpResponse, 'x'), Status::Failed},
  };
  for (const auto& b : bounds) {
    ProxyHandshake h(PROXY_HTTP, ByName("g", 80), "", "", false);
    h.Start();
    EXPECT_EQ(Dribble(h, b.head), b.status) << b.head.size() << " bytes";
  }
}

// The listening side: a bind has two replies, where the proxy listens and then the peer that
// connected. Each road is fed as the machine asks from a stream that goes on with the peer's
// bytes, which must be left unread.
TEST(ProxyHandshake, BindRoads) {
  // Status and bound are separate results: when the second reply is a refusal the road fails, but
  // the machine stays bound and keeps the address from the first reply.
  struct Case {
    const char* what;
    int type;
    const char* peer;  // the expected peer's address; "" any
    bool auth;
    std::string reply;
    Status status;
    int error;
    std::string sent;  // every message, the first included
    bool bound;
    const char* boundAddress;
    std::uint16_t boundPort;
  };
  // SOCKS4 puts the port before the address, SOCKS5 after it; 0x1F, 0x40 is port 8000 in both
  // bound replies.
  const std::string socks4Bound = Bytes({0, 90, 0x1F, 0x40, 10, 0, 0, 9});
  const std::string socks4Peer = Bytes({0, 90, 0, 0, 0, 0, 0, 0});
  // Command 2 is bind. The address is that of the expected peer and the port is 0; the closing
  // zero is an empty user, since bob is passed with auth off.
  const std::string socks4Request = Bytes({4, 2, 0, 0, 127, 0, 0, 1, 0});
  const std::string socks5Request = Bytes({5, 1, 0, 5, 2, 0, 1, 127, 0, 0, 1, 0, 0});
  const std::string socks5Bound = Bytes({5, 0, 0, 1, 10, 0, 0, 9, 0x1F, 0x40});
  const std::string socks5Peer = Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0xC0, 0x01});
  const std::vector<Case> cases = {
      {"socks4", PROXY_SOCKS4, "127.0.0.1", false, socks4Bound + socks4Peer, Status::Ready, 0, socks4Request,
       true, "10.0.0.9", 8000},
      {"socks4a, any peer, no bound address", PROXY_SOCKS4A, "", false,
       Bytes({0, 90, 0x1F, 0x40, 0, 0, 0, 0}) + socks4Peer, Status::Ready, 0,
       Bytes({4, 2, 0, 0, 0, 0, 0, 0, 0}), true, "0.0.0.0", 8000},
      {"socks4 bind refused", PROXY_SOCKS4, "127.0.0.1", false, Bytes({0, 91, 0, 0, 0, 0, 0, 0}),
       Status::Failed, PROXY_ERR_HANDSHAKE, socks4Request, false, "0.0.0.0", 0},
      {"socks4 peer refused", PROXY_SOCKS4, "127.0.0.1", false,
       socks4Bound + Bytes({0, 91, 0, 0, 0, 0, 0, 0}), Status::Failed, PROXY_ERR_HANDSHAKE, socks4Request,
       true, "10.0.0.9", 8000},
      {"socks5", PROXY_SOCKS5, "127.0.0.1", false, Bytes({5, 0}) + socks5Bound + socks5Peer, Status::Ready, 0,
       socks5Request, true, "10.0.0.9", 8000},
      {"socks5 with credentials, any peer", PROXY_SOCKS5, "", true,
       Bytes({5, 2, 1, 0}) + socks5Bound + socks5Peer, Status::Ready, 0,
       Bytes({5, 2, 2, 0, 1, 3}) + "bob" + Bytes({2}) + "pw" + Bytes({5, 2, 0, 1, 0, 0, 0, 0, 0, 0}), true,
       "10.0.0.9", 8000},
      {"socks5 peer given as IPv6: 22 bytes", PROXY_SOCKS5, "127.0.0.1", false,
       Bytes({5, 0}) + socks5Bound + Bytes({5, 0, 0, 4}) + std::string(16, '\x01') + Bytes({0, 80}),
       Status::Ready, 0, socks5Request, true, "10.0.0.9", 8000},
      {"socks5 bind refused", PROXY_SOCKS5, "127.0.0.1", false, Bytes({5, 0, 5, 7, 0, 1, 0}), Status::Failed,
       PROXY_ERR_HANDSHAKE, socks5Request, false, "0.0.0.0", 0},
      {"socks5 bound at a name it cannot hand on", PROXY_SOCKS5, "127.0.0.1", false,
       Bytes({5, 0, 5, 0, 0, 3, 4}) + "here" + Bytes({0, 80}), Status::Failed, PROXY_ERR_HANDSHAKE,
       socks5Request, false, "0.0.0.0", 0},
      {"socks5 peer refused", PROXY_SOCKS5, "127.0.0.1", false,
       Bytes({5, 0}) + socks5Bound + Bytes({5, 5, 0, 1, 0}), Status::Failed, PROXY_ERR_HANDSHAKE,
       socks5Request, true, "10.0.0.9", 8000},
  };
  for (const Case& c : cases) {
    ProxyTarget target;
    if (*c.peer) target.address = inet_addr(c.peer);
    ProxyHandshake h(c.type, target, "bob", "pw", c.auth, ProxyHandshake::COMMAND_BIND);
    ASSERT_EQ(h.Start(), Status::Running) << c.what;
    std::string sent = h.TakeOutput();
    const std::string stream = c.reply + "PEER";
    size_t pos = 0;
    // The second condition ends the loop if the machine still runs when the reply is used up; the
    // status check below then reports it, and no peer bytes are fed.
    while (h.GetStatus() == Status::Running && pos < c.reply.size()) {
      const size_t want = h.BytesWanted();
      ASSERT_GT(want, 0u) << c.what;
      ASSERT_LE(pos + want, c.reply.size()) << c.what << ": asked for a byte of the peer's stream";
      h.Feed(reinterpret_cast<const std::uint8_t*>(stream.data() + pos), want);
      sent += h.TakeOutput();
      pos += want;
    }
    EXPECT_EQ(h.GetStatus(), c.status) << c.what;
    EXPECT_EQ(h.GetError(), c.error) << c.what;
    EXPECT_EQ(sent, c.sent) << c.what;
    EXPECT_EQ(h.IsBound(), c.bound) << c.what;
    // Address and port mean something only once bound, so they are not compared in the other rows.
    if (c.bound) {
      EXPECT_EQ(h.GetBoundAddress(), inet_addr(c.boundAddress)) << c.what;
      EXPECT_EQ(h.GetBoundPort(), c.boundPort) << c.what;
    }
    // A failure may stop in the middle of a reply, so the position in the stream counts only on
    // success.
    if (c.status == Status::Ready) {
      EXPECT_EQ(stream.substr(pos), "PEER") << c.what;
    }
  }
  // HTTP CONNECT has no bind.
  ProxyHandshake http(PROXY_HTTP, ProxyTarget{}, "", "", false, ProxyHandshake::COMMAND_BIND);
  EXPECT_EQ(http.Start(), Status::Failed);
  EXPECT_EQ(http.GetError(), PROXY_ERR_CONNECT);
}

TEST(ProxyHandshake, ErrorNames) {
  // Relies on consecutive codes with PROXY_ERR_SOCKS4_NAME as the last; a code added behind it
  // needs this bound moved.
  for (int e = PROXY_ERR_NONE; e <= PROXY_ERR_SOCKS4_NAME; ++e) EXPECT_STRNE(ProxyErrorName(e), "unknown");
  EXPECT_STREQ(ProxyErrorName(42), "unknown");
}

}  // namespace
