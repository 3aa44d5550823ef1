/*
 * Talks to the HTTP peer as a client over loopback sockets and checks both the bytes it answers
 * and the requests it records. A test starts the peer, registers a reply for a path and then
 * connects to its port; each exchange uses a connection of its own.
 */
#include "tools/http_peer/http_peer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sends a raw request and reads the whole answer until the peer closes.
std::string Exchange(int port, const std::string& request) {
  const SOCKET s = CreateTcpSocket();
  sockaddr_in address{};
  EXPECT_TRUE(ResolveAddressIPv4("127.0.0.1", port, &address));
  EXPECT_TRUE(ConnectWithTimeout(s, address, 2000));
  EXPECT_EQ(SocketSend(s, request.data(), request.size()), static_cast<int>(request.size()));
  std::string answer;
  char piece[512];
  while (WaitSocket(s, false, nullptr, 5000) == WAIT_SOCKET_READY) {
    const int n = SocketRecv(s, piece, sizeof piece);
    // Readiness does not promise data, so a would-block result waits again; a close (0) or another
    // error ends the answer.
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
    if (n <= 0) break;
    answer.append(piece, static_cast<std::size_t>(n));
  }
  closesocket(s);
  return answer;
}

TEST(HttpPeerTest, AnswersItsPathsRecordsRequestsAnd404sTheRest) {
  CHttpPeer peer;
  ASSERT_TRUE(peer.Start());
  HttpPeerReply reply;
  reply.body = "<notify>hi";
  reply.extraHeaders = {"X-Test: 1"};
  peer.SetReply("//a.txt", reply);
  EXPECT_EQ(Exchange(peer.Port(), "GET //a.txt HTTP/1.0\r\nHost: h:1\r\n\r\n"),
            "HTTP/1.0 200 OK\r\nContent-Length: 10\r\nX-Test: 1\r\nConnection: close\r\n\r\n<notify>hi");
  // One slash is a different path from the registered two, hence the 404; bare line feeds end this
  // request.
  EXPECT_EQ(Exchange(peer.Port(), "GET /a.txt HTTP/1.0\n\n").substr(0, 22), "HTTP/1.0 404 Not Found");
  // The reply still carries the body and header set above, so the exact match shows that raw
  // replaces the whole answer.
  reply.raw = "garbage";
  peer.SetReply("/raw", reply);
  EXPECT_EQ(Exchange(peer.Port(), "GET /raw HTTP/1.0\r\n\r\n"), "garbage");
  ASSERT_TRUE(peer.WaitForRequests(3, 2000));
  const auto requests = peer.Requests();
  EXPECT_EQ(requests[0].target, "//a.txt");
  EXPECT_EQ(requests[0].host, "h:1");
  EXPECT_EQ(requests[1].target, "/a.txt");
  EXPECT_EQ(peer.Connections(), 3);
}

TEST(HttpPeerTest, StopEndsAStalledConnection) {
  CHttpPeer peer;
  ASSERT_TRUE(peer.Start());
  HttpPeerReply stall;
  stall.stall = true;
  peer.SetReply("/s", stall);
  const SOCKET s = CreateTcpSocket();
  sockaddr_in address{};
  ASSERT_TRUE(ResolveAddressIPv4("127.0.0.1", peer.Port(), &address));
  ASSERT_TRUE(ConnectWithTimeout(s, address, 2000));
  const std::string request = "GET /s HTTP/1.0\r\n\r\n";
  SocketSend(s, request.data(), request.size());
  // Once the request is recorded, Stop meets a connection the peer has already taken up.
  ASSERT_TRUE(peer.WaitForRequests(1, 2000));
  peer.Stop();  // returns: the stalled thread ended
  char c;
  ASSERT_EQ(WaitSocket(s, false, nullptr, 2000), WAIT_SOCKET_READY);
  EXPECT_EQ(SocketRecv(s, &c, 1), 0);
  closesocket(s);
}

}  // namespace
