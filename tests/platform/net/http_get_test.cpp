/*
 * Tests an HTTP GET client at two levels. The URL and response-head parsers are called directly
 * with tables of strings, many of them one step either side of a limit. The client itself then
 * runs against a local server: a test sets the reply for a path, opens that URL, reads the body
 * piece by piece until zero or a failure, and compares the bytes and the final error. Some
 * failures must come from Open and others from a later read.
 */
#include "platform/net/http_get.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tools/http_peer/http_peer.h"

namespace {

using platform::CHttpGet;
using platform::HttpError;
using platform::HttpGetOptions;
using platform::HttpHeadResult;
using platform::HttpResponseHead;
using platform::HttpUrl;

// A row with ok false checks just the refusal; its empty host, zero port and empty path are
// fillers that the loop skips before comparing.
TEST(HttpUrlTest, SplitsHttpAddressesAndRefusesOthers) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    int port;
    const char* path;
  };
  // An address without a port gets 80 and one without a path gets "/". The port rows sit on the
  // edges: 65535 passes, while 0, 65536 and an empty port are refused. A blank or CR LF in the
  // path is refused too, since the path goes into the request line, where either would end it
  // early.
  const Case cases[] = {
      {"http://notice.example/notify/game/7.txt", true, "notice.example", 80, "/notify/game/7.txt"},
      // The notice address carries two slashes after the host; they stay as written.
      {"http://notice.example//notify/game/7.txt", true, "notice.example", 80, "//notify/game/7.txt"},
      {"HTTP://127.0.0.1:8080", true, "127.0.0.1", 8080, "/"},
      {"http://h:65535/x", true, "h", 65535, "/x"},
      {"https://h/x", false, "", 0, ""},
      {"ftp://h/x", false, "", 0, ""},
      // A scheme of the same length as "http://" must not pass for it.
      {"file://h/x", false, "", 0, ""},
      {"http:///x", false, "", 0, ""},
      {"http://h:0/x", false, "", 0, ""},
      {"http://h:65536/x", false, "", 0, ""},
      {"http://h:/x", false, "", 0, ""},
      {"http://user@h/x", false, "", 0, ""},
      {"http://h/a b", false, "", 0, ""},
      {"http://h/a\r\nX: y", false, "", 0, ""},
      {"http://h/a#frag", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    HttpUrl url;
    EXPECT_EQ(platform::ParseHttpUrl(c.url, url), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(url.host, c.host) << c.url;
    EXPECT_EQ(url.port, c.port) << c.url;
    EXPECT_EQ(url.path, c.path) << c.url;
  }
  HttpUrl url;
  EXPECT_TRUE(platform::ParseHttpUrl("http://" + std::string(platform::HTTP_MAX_HOST, 'h') + "/", url));
  EXPECT_FALSE(platform::ParseHttpUrl("http://" + std::string(platform::HTTP_MAX_HOST + 1, 'h') + "/", url));
  // The leading slash counts towards the path, so with HTTP_MAX_PATH letters after it the path is
  // one character too long.
  EXPECT_FALSE(platform::ParseHttpUrl("http://h/" + std::string(platform::HTTP_MAX_PATH, 'p'), url));
}

TEST(HttpHeadTest, ReadsStatusAndLengthOrSaysWhyNot) {
  struct Case {
    const char* name;
    std::string bytes;
    HttpHeadResult result;
    int status;
    long long length;
    // Counts the head with its closing blank line but none of the body. In the first row 17 bytes
    // of status line, 19 of Content-Length line and 2 of blank line make 38; "hello" is left out.
    std::size_t headBytes;
  };
  // Has no blank line at all and is 20 bytes longer than the limit, so it must be refused instead
  // of asking for more input without end.
  const std::string longHead = "HTTP/1.0 200 OK\r\nX: " + std::string(platform::HTTP_MAX_HEAD, 'x');
  // The blank line must start inside the first HTTP_MAX_HEAD bytes: its first LF at the last
  // index inside them is taken, one byte later is refused.
  const std::string prefix = "HTTP/1.0 200 OK\r\nX: ";
  // The prefix is 20 bytes, so prefix and padding together fill HTTP_MAX_HEAD - 2 bytes. The next
  // CR and LF take the last two places inside the limit, and the blank line's own two bytes
  // follow, which gives the HTTP_MAX_HEAD + 2 expected as headBytes.
  const std::size_t padToLimit = platform::HTTP_MAX_HEAD - 2 - prefix.size();
  const std::string headAtLimit = prefix + std::string(padToLimit, 'x') + "\r\n\r\n";
  const std::string headPastLimit = prefix + std::string(padToLimit + 1, 'x') + "\r\n\r\n";
  const Case cases[] = {
      {"whole", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", HttpHeadResult::kDone, 200, 5, 38},
      {"lf lines", "HTTP/1.0 404 Not Found\nServer: x\n\n", HttpHeadResult::kDone, 404, -1, 34},
      {"no reason", "HTTP/1.0 204\r\n\r\n", HttpHeadResult::kDone, 204, -1, 16},
      {"length any case, blanks", "HTTP/1.0 200 OK\r\ncontent-LENGTH:  12 \r\n\r\n", HttpHeadResult::kDone,
       200, 12, 41},
      {"same length twice", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\n",
       HttpHeadResult::kDone, 200, 3, 57},
      {"not yet ended", "HTTP/1.0 200 OK\r\nContent-Le", HttpHeadResult::kNeedMore, 0, 0, 0},
      {"empty", "", HttpHeadResult::kNeedMore, 0, 0, 0},
      {"bad status line", "HTTP/2 200 OK\r\n\r\n", HttpHeadResult::kBad, 0, 0, 0},
      {"status not a number", "HTTP/1.0 2x0 OK\r\n\r\n", HttpHeadResult::kBad, 0, 0, 0},
      {"status too short", "HTTP/1.0 20\r\n\r\n", HttpHeadResult::kBad, 0, 0, 0},
      {"minor version not a digit", "HTTP/1.x 200 OK\r\n\r\n", HttpHeadResult::kBad, 0, 0, 0},
      {"no blank after the version", "HTTP/1.0-200 OK\r\n\r\n", HttpHeadResult::kBad, 0, 0, 0},
      {"status under 100", "HTTP/1.0 099 OK\r\n\r\n", HttpHeadResult::kBad, 0, 0, 0},
      {"status of four digits", "HTTP/1.0 2000 OK\r\n\r\n", HttpHeadResult::kBad, 0, 0, 0},
      {"header with an empty name", "HTTP/1.0 200 OK\r\n: 5\r\n\r\n", HttpHeadResult::kBad, 0, 0, 0},
      {"blank before the colon", "HTTP/1.0 200 OK\r\nContent-Length : 5\r\n\r\n", HttpHeadResult::kBad, 0, 0,
       0},
      {"identity encoding", "HTTP/1.0 200 OK\r\nTransfer-Encoding: identity\r\n\r\n", HttpHeadResult::kDone,
       200, -1, 48},
      {"header without colon", "HTTP/1.0 200 OK\r\nbroken\r\n\r\n", HttpHeadResult::kBad, 0, 0, 0},
      {"negative length", "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", HttpHeadResult::kBad, 0, 0, 0},
      // 18 digits fit an int64; 19 could overflow it and are refused before they are read.
      {"18-digit length", "HTTP/1.0 200 OK\r\nContent-Length: 999999999999999999\r\n\r\n",
       HttpHeadResult::kDone, 200, 999999999999999999LL, 55},
      {"19-digit length", "HTTP/1.0 200 OK\r\nContent-Length: 9999999999999999999\r\n\r\n",
       HttpHeadResult::kBad, 0, 0, 0},
      {"huge length", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", HttpHeadResult::kBad,
       0, 0, 0},
      {"two lengths", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n",
       HttpHeadResult::kBad, 0, 0, 0},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", HttpHeadResult::kBad, 0, 0, 0},
      {"head over its limit", longHead, HttpHeadResult::kBad, 0, 0, 0},
      {"blank line at the limit", headAtLimit, HttpHeadResult::kDone, 200, -1, platform::HTTP_MAX_HEAD + 2},
      {"blank line past the limit", headPastLimit, HttpHeadResult::kBad, 0, 0, 0},
      {"limit reached without a blank line", headAtLimit.substr(0, platform::HTTP_MAX_HEAD),
       HttpHeadResult::kBad, 0, 0, 0},
  };
  for (const Case& c : cases) {
    HttpResponseHead head;
    std::string why;
    EXPECT_EQ(platform::ParseHttpResponseHead(c.bytes, head, &why), c.result) << c.name;
    if (c.result == HttpHeadResult::kBad) {
      EXPECT_FALSE(why.empty()) << c.name;
    }
    // Status, length and head size are compared just for a finished head; the zeros in the other
    // rows are fillers.
    if (c.result != HttpHeadResult::kDone) continue;
    EXPECT_EQ(head.status, c.status) << c.name;
    EXPECT_EQ(head.contentLength, c.length) << c.name;
    EXPECT_EQ(head.headBytes, c.headBytes) << c.name;
  }
}

// Reads the whole body in pieces of `piece` bytes; -1 when a read failed.
long long ReadAll(CHttpGet& get, std::string& out, std::size_t piece = 1023) {
  std::vector<char> buffer(piece);
  for (;;) {
    const int n = get.Read(buffer.data(), buffer.size());
    if (n < 0) return -1;
    // The total is taken from out, so out must be empty on entry. After a failure it still holds
    // the bytes read before it, and callers check its size.
    if (n == 0) return static_cast<long long>(out.size());
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

// gtest builds a new fixture object for each test, so recorded requests and set replies do not
// carry over from one test to the next.
class HttpGetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_peer.Start()); }
  std::string Url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(m_peer.Port()) + path;
  }
  CHttpPeer m_peer;
};

TEST_F(HttpGetTest, ReadsABodyInPiecesAndSendsThePathAsWritten) {
  std::string body;
  for (int i = 0; i < 3000; ++i) body += static_cast<char>('a' + i % 26);
  // Without a length GetContentLength gives -1 and the close of the connection marks the end, so
  // both ways of ending a body are covered.
  for (const bool withLength : {true, false}) {
    for (const std::size_t dribble : {std::size_t{0}, std::size_t{7}}) {
      HttpPeerReply reply;
      reply.body = body;
      reply.sendLength = withLength;
      reply.dribble = dribble;
      m_peer.SetReply("//notify/game/7.txt", reply);
      CHttpGet get;
      ASSERT_TRUE(get.Open(Url("//notify/game/7.txt"))) << get.GetErrorText();
      EXPECT_EQ(get.GetStatus(), 200);
      EXPECT_EQ(get.GetContentLength(), withLength ? 3000 : -1);
      std::string got;
      EXPECT_EQ(ReadAll(get, got), 3000);
      EXPECT_EQ(got, body);
      EXPECT_EQ(get.Read(&got[0], 1), 0);  // the end stays the end
    }
  }
  const auto requests = m_peer.Requests();
  // Two length settings times two dribble values, with one Open each, make four requests.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "//notify/game/7.txt");
  EXPECT_EQ(requests[0].host, "127.0.0.1:" + std::to_string(m_peer.Port()));
}

// Each table row runs with a cap of 100 bytes. Rows with opens false must fail in Open, before a
// body byte is read; the others must open and fail in a later read. GetError is asked after
// either, so the error has to outlast the call that failed.
TEST_F(HttpGetTest, FailuresAreNamedAndNothingPastTheCapIsHandedOut) {
  struct Case {
    const char* name;
    HttpPeerReply reply;
    bool opens;
    HttpError error;
    long long readBeforeFailure;  // bytes handed out before Read failed
  };
  HttpPeerReply notFound;
  notFound.status = 404;
  HttpPeerReply midBody;
  // The 90 bytes fit under the cap of 100, so Open succeeds. The connection closes after 70, and
  // the 20 missing bytes make the end of the stream a kShortBody instead of a normal end.
  midBody.body = std::string(90, 'n');
  midBody.closeAfterBodyBytes = 70;
  HttpPeerReply announcedTooLong;
  announcedTooLong.body = std::string(101, 'x');
  // The same 101 bytes, but with no length for Open to compare with the cap, so the excess has to
  // be noticed while reading.
  HttpPeerReply tooLongWithoutLength = announcedTooLong;
  tooLongWithoutLength.sendLength = false;
  HttpPeerReply atTheCap;
  atTheCap.body = std::string(100, 'c');
  atTheCap.sendLength = false;
  HttpPeerReply badHead;
  badHead.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
  HttpPeerReply closedInHead;
  closedInHead.raw = "HTTP/1.0 200 OK\r\nContent-";
  HttpPeerReply informational;
  informational.status = 199;
  HttpPeerReply redirect;
  redirect.status = 301;
  redirect.extraHeaders = {"Location: http://elsewhere/"};
  const Case cases[] = {
      {"404", notFound, false, HttpError::kStatus, 0},
      {"closed mid-body", midBody, true, HttpError::kShortBody, 70},
      {"length over the cap", announcedTooLong, false, HttpError::kTooLarge, 0},
      {"body over the cap without a length", tooLongWithoutLength, true, HttpError::kTooLarge, 0},
      {"chunked", badHead, false, HttpError::kBadHead, 0},
      {"closed in the head", closedInHead, false, HttpError::kClosedInHead, 0},
      {"redirect not followed", redirect, false, HttpError::kStatus, 0},
      {"informational status", informational, false, HttpError::kStatus, 0},
  };
  for (const Case& c : cases) {
    m_peer.SetReply("/case", c.reply);
    HttpGetOptions options;
    options.maxBodyBytes = 100;
    options.readTimeoutMs = 5000;
    CHttpGet get(options);
    EXPECT_EQ(get.Open(Url("/case")) != FALSE, c.opens) << c.name << ": " << get.GetErrorText();
    if (c.opens) {
      std::string got;
      EXPECT_EQ(ReadAll(get, got, 50), -1) << c.name;
      EXPECT_LE(got.size(), 100u) << c.name;
      // The exact count is pinned for the short body alone. For a body over the cap the test
      // demands just the upper bound of 100, not how much came out before the excess was noticed.
      if (c.error == HttpError::kShortBody) {
        EXPECT_EQ(static_cast<long long>(got.size()), c.readBeforeFailure);
      }
    }
    EXPECT_EQ(get.GetError(), c.error) << c.name << ": " << get.GetErrorText();
  }
  // Exactly at the cap is fine.
  m_peer.SetReply("/cap", atTheCap);
  HttpGetOptions options;
  options.maxBodyBytes = 100;
  CHttpGet get(options);
  ASSERT_TRUE(get.Open(Url("/cap")));
  std::string got;
  // Pieces of 30 do not divide 100: three full ones leave 10 bytes, so asking for more than the
  // cap has left must not count as going over it.
  EXPECT_EQ(ReadAll(get, got, 30), 100);
}

// A server that sends more than its Content-Length: the surplus is not part of the body, whether
// it came with the head or with a later read, and it counts against no cap. A body of exactly the
// cap, announced or not, is read whole; one byte more is refused.
TEST_F(HttpGetTest, BytesPastTheAnnouncedLengthAreNotHandedOutAndTheCapHoldsToTheByte) {
  struct Case {
    const char* name;
    std::size_t announced;  // the Content-Length sent, or npos for none
    std::size_t sent;       // body bytes the server sends
    // Limits the body, not everything sent: with 100 announced, 150 sent and a cap of 100 the read
    // gives 100, while 101 sent without a length fails.
    std::size_t cap;
    long long read;  // what ReadAll gives: the body's length, or -1 for a failure
    HttpError error;
  };
  // Zero cannot mean "no length" here, because the row with an empty body really announces 0.
  constexpr std::size_t kNone = std::string::npos;
  const Case cases[] = {
      // The head is read in pieces of 1024 bytes: a short answer comes whole with it, the end of a
      // longer one with the reads after it.
      {"surplus with the head", 5, 40, 64 * 1024, 5, HttpError::kNone},
      {"surplus after the head", 3000, 3100, 64 * 1024, 3000, HttpError::kNone},
      {"one byte of surplus", 3000, 3001, 64 * 1024, 3000, HttpError::kNone},
      {"an empty body with surplus", 0, 20, 64 * 1024, 0, HttpError::kNone},
      {"announced at the cap, surplus past it", 100, 150, 100, 100, HttpError::kNone},
      {"announced at the cap", 100, 100, 100, 100, HttpError::kNone},
      {"announced one over the cap", 101, 101, 100, -1, HttpError::kTooLarge},
      {"no length, at the cap", kNone, 100, 100, 100, HttpError::kNone},
      {"no length, one over the cap", kNone, 101, 100, -1, HttpError::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body;
    for (std::size_t i = 0; i < c.sent; ++i) body += static_cast<char>('A' + i % 23);
    HttpPeerReply reply;
    reply.body = body;
    // The server's own length is switched off and the header added by hand, because the announced
    // number may differ from the bytes sent.
    reply.sendLength = false;
    if (c.announced != kNone) reply.extraHeaders = {"Content-Length: " + std::to_string(c.announced)};
    m_peer.SetReply("/surplus", reply);
    HttpGetOptions options;
    options.maxBodyBytes = c.cap;
    options.readTimeoutMs = 5000;
    CHttpGet get(options);
    std::string got;
    // A length over the cap is refused by Open already.
    const bool opened = get.Open(Url("/surplus")) != FALSE;
    EXPECT_EQ(opened ? ReadAll(get, got, 1023) : -1, c.read) << get.GetErrorText();
    EXPECT_EQ(get.GetError(), c.error) << get.GetErrorText();
    if (c.read >= 0) {
      EXPECT_EQ(got, body.substr(0, static_cast<std::size_t>(c.read)));
      // Reads into body because it holds at least 20 bytes in each of these rows, whereas got is
      // empty in the row that announces 0.
      EXPECT_EQ(get.Read(&body[0], 1), 0);  // the end stays the end
    } else {
      EXPECT_LE(got.size(), c.cap);
    }
  }
}

TEST_F(HttpGetTest, AStalledServerTimesOutAndACancelEndsTheWaitAtOnce) {
  HttpPeerReply stall;
  stall.stall = true;
  m_peer.SetReply("/stall", stall);
  HttpGetOptions options;
  options.readTimeoutMs = 50;
  CHttpGet timed(options);
  EXPECT_FALSE(timed.Open(Url("/stall")));
  EXPECT_EQ(timed.GetError(), HttpError::kTimeout);

  CSocketWakeup cancel;
  // Set before Open, so the client must notice a wakeup that is already set. With a time-out of a
  // minute, one that ignored it would end in kTimeout and miss the kCancelled below.
  cancel.Set();
  options.readTimeoutMs = 60000;
  options.cancel = &cancel;
  CHttpGet cancelled(options);
  EXPECT_FALSE(cancelled.Open(Url("/stall")));
  EXPECT_EQ(cancelled.GetError(), HttpError::kCancelled);

  // A cancel that comes while the head is awaited ends that wait too, not the read time-out.
  CSocketWakeup late;
  // A fresh wakeup is needed: cancel is still set and could end the wait before the request goes
  // out.
  options.cancel = &late;
  options.readTimeoutMs = 5000;
  // Taken before the thread and Open start, so asked + 1 means the request of this Open. A later
  // count could already include it and leave the thread waiting for one more.
  const std::size_t asked = m_peer.Requests().size();
  std::thread canceller([&] {
    if (m_peer.WaitForRequests(asked + 1, 5000)) late.Set();
  });
  CHttpGet waiting(options);
  EXPECT_FALSE(waiting.Open(Url("/stall")));
  // Joined before late goes out of scope, as the thread uses it by reference. The check above is
  // an EXPECT on purpose: an ASSERT could leave the function with the thread still joinable, which
  // ends the program.
  canceller.join();
  EXPECT_EQ(waiting.GetError(), HttpError::kCancelled) << waiting.GetErrorText();

  // A refused connect and an address we do not fetch.
  CHttpPeer closed;
  ASSERT_TRUE(closed.Start());
  // The port has to be read while the server runs. Stopping it then leaves a port without a
  // listener, so the connect is refused.
  const int port = closed.Port();
  closed.Stop();
  CHttpGet refused;
  EXPECT_FALSE(refused.Open("http://127.0.0.1:" + std::to_string(port) + "/x"));
  EXPECT_EQ(refused.GetError(), HttpError::kConnect);
  CHttpGet https;
  EXPECT_FALSE(https.Open("https://127.0.0.1/x"));
  EXPECT_EQ(https.GetError(), HttpError::kBadUrl);
}

}  // namespace
