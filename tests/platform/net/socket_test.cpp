#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A listener on 127.0.0.1 with a port of the system's choosing.
struct Listener {
  Listener() {
    s = CreateTcpSocket();
    EXPECT_TRUE(BindSocket(s, "127.0.0.1", 0));
    EXPECT_TRUE(ListenSocket(s, 4));
    port = GetSocketPort(s);
  }
  ~Listener() { closesocket(s); }
  SOCKET s;
  int port;
};

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  EXPECT_TRUE(ResolveAddressIPv4("127.0.0.1", port, &a));
  return a;
}

// A port that nobody listens on: bound once, then closed.
int ClosedPort() {
  Listener l;
  return l.port;
}

TEST(PlatformNet, ResolveIPv4) {
  sockaddr_in a{};
  ASSERT_TRUE(ResolveAddressIPv4("127.0.0.1", 4321, &a));
  EXPECT_EQ(a.sin_family, AF_INET);
  EXPECT_EQ(ntohs(a.sin_port), 4321);
  EXPECT_EQ(ntohl(a.sin_addr.s_addr), 0x7F000001u);
  ASSERT_TRUE(ResolveAddressIPv4("localhost", 80, &a));
  EXPECT_EQ(ntohl(a.sin_addr.s_addr), 0x7F000001u);
  ASSERT_TRUE(ResolveAddressIPv4("", 1, &a));
  EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_ANY));
  WSASetLastError(0);
  const std::string longHost(MAX_HOST_TEXT + 1, 'a');
  EXPECT_FALSE(ResolveAddressIPv4(longHost.c_str(), 1, &a));
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  EXPECT_FALSE(ResolveAddressIPv4("127.0.0.1", 70000, &a));
}

TEST(PlatformNet, TimedConnectSucceedsOrReportsRefusal) {
  Listener l;
  SOCKET c = CreateTcpSocket();
  ASSERT_TRUE(ConnectWithTimeout(c, Loopback(l.port), 2000));
  EXPECT_TRUE(IsSocketConnected(c));
  SOCKET a = AcceptSocket(l.s, 2000);
  EXPECT_NE(a, INVALID_SOCKET);
  closesocket(a);
  closesocket(c);

  const int port = ClosedPort();
  c = CreateTcpSocket();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ConnectWithTimeout(c, Loopback(port), 5000));
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "a refusal is no time-out";
  EXPECT_FALSE(IsSocketConnected(c));
  closesocket(c);
  EXPECT_FALSE(IsSocketConnected(INVALID_SOCKET));
}

TEST(PlatformNet, AcceptTimesOut) {
  Listener l;
  EXPECT_EQ(AcceptSocket(l.s, 10), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

// Writing to a connection the other side has closed fails with an error; the process gets no
// SIGPIPE (which would end this test program).
TEST(PlatformNet, SendAfterPeerClosedFailsWithoutSignal) {
  Listener l;
  SOCKET c = CreateTcpSocket();
  ASSERT_TRUE(ConnectWithTimeout(c, Loopback(l.port), 2000));
  closesocket(AcceptSocket(l.s, 2000));
  const std::vector<char> block(65536, 'x');
  int result = 0;
  for (int i = 0; i < 1000 && result != SOCKET_ERROR; ++i) {
    result = SocketSend(c, block.data(), block.size());
    if (result == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      WaitSocket(c, true, nullptr, 100);
      result = 0;
    }
  }
  EXPECT_EQ(result, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
  closesocket(c);
}

TEST(PlatformNet, WakeupIsManualResetAndStopsWaits) {
  CSocketWakeup w;
  EXPECT_FALSE(w.IsSet());
  w.Set();
  w.Set();
  EXPECT_TRUE(w.IsSet());
  Listener l;
  EXPECT_EQ(WaitSocket(l.s, false, &w, INFINITE), WAIT_SOCKET_WAKEUP);
  EXPECT_TRUE(w.IsSet()) << "stays set for every waiter";
  w.Reset();
  EXPECT_FALSE(w.IsSet());
  EXPECT_EQ(WaitSocket(l.s, false, &w, 0), 0);
}

// The watcher reports data, then exactly one close at the end of the stream, and stops polling
// the socket after it.
TEST(PlatformNet, WatcherReportsReadThenOneClose) {
  Listener l;
  SOCKET c = CreateTcpSocket();
  ASSERT_TRUE(ConnectWithTimeout(c, Loopback(l.port), 2000));
  SOCKET a = AcceptSocket(l.s, 2000);
  ASSERT_NE(a, INVALID_SOCKET);

  std::mutex lock;
  std::string received;
  int reads = 0, closes = 0, errors = 0;
  CEvent closed(true);
  CSocketWatcher watcher;
  ASSERT_TRUE(watcher.Start(c, [&](int event, int error) {
    std::lock_guard g(lock);
    if (error) {
      ++errors;
      return SOCKET_READ_DRAINED;
    }
    if (event == FD_READ) {
      ++reads;
      char buffer[64];
      for (;;) {
        const int n = SocketRecv(c, buffer, sizeof buffer);
        if (n == 0) return SOCKET_READ_END;
        if (n < 0) return WSAGetLastError() == WSAEWOULDBLOCK ? SOCKET_READ_DRAINED : SOCKET_READ_FAILED;
        received.append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (event == FD_CLOSE) {
      ++closes;
      closed.Set();
    }
    return SOCKET_READ_DRAINED;
  }));
  EXPECT_FALSE(watcher.Start(c, [](int, int) { return SOCKET_READ_DRAINED; })) << "one thread per watcher";
  ASSERT_EQ(SocketSend(a, "hello", 5), 5);
  closesocket(a);
  ASSERT_EQ(closed.Wait(5000), WAIT_OBJECT_0);
  watcher.Stop();
  watcher.Stop();
  std::lock_guard g(lock);
  EXPECT_EQ(received, "hello");
  EXPECT_GE(reads, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(errors, 0);
  closesocket(c);
}

// While another thread reads the socket the watcher leaves it alone, also through the end of the
// stream (no spinning on a hang-up); once given back, what waits is reported as before.
TEST(PlatformNet, SuspendedWatcherIsNotWokenByInput) {
  Listener l;
  SOCKET c = CreateTcpSocket();
  ASSERT_TRUE(ConnectWithTimeout(c, Loopback(l.port), 2000));
  SOCKET a = AcceptSocket(l.s, 2000);
  ASSERT_NE(a, INVALID_SOCKET);
  std::atomic<int> calls{0}, closes{0};
  CEvent closed(true);
  std::string received;
  CSocketWatcher watcher;
  ASSERT_TRUE(watcher.Start(c, [&](int event, int) {
    ++calls;
    if (event == FD_CLOSE) {
      ++closes;
      closed.Set();
      return SOCKET_READ_DRAINED;
    }
    char buffer[16];
    for (;;) {
      const int n = SocketRecv(c, buffer, sizeof buffer);
      if (n == 0) return SOCKET_READ_END;
      if (n < 0) return WSAGetLastError() == WSAEWOULDBLOCK ? SOCKET_READ_DRAINED : SOCKET_READ_FAILED;
      received.append(buffer, static_cast<std::size_t>(n));
    }
  }));
  watcher.SuspendInput();
  watcher.SuspendInput();  // the state, not a count
  ASSERT_EQ(SocketSend(a, "x", 1), 1);
  ShutdownSocket(a);
  EXPECT_EQ(closed.Wait(200), WAIT_TIMEOUT);
  EXPECT_EQ(calls.load(), 0) << "asleep while suspended";
  watcher.ResumeInput();
  ASSERT_EQ(closed.Wait(5000), WAIT_OBJECT_0);
  watcher.Stop();
  EXPECT_EQ(received, "x");
  EXPECT_EQ(closes.load(), 1);
  closesocket(a);
  closesocket(c);
}

// Suspensions one after another, as requests that each read their own reply: what comes during
// one is left to the suspending reader, and what comes between them reaches the handler, each
// byte once, without waiting for the next suspension.
TEST(PlatformNet, InputBetweenSuspensionsReachesTheWatcher) {
  Listener l;
  SOCKET c = CreateTcpSocket();
  ASSERT_TRUE(ConnectWithTimeout(c, Loopback(l.port), 2000));
  SOCKET a = AcceptSocket(l.s, 2000);
  ASSERT_NE(a, INVALID_SOCKET);
  std::mutex readLock;  // one reader at a time, as the connection keeps it
  std::atomic<bool> suspended{false};
  std::atomic<int> callsWhileSuspended{0};
  std::string received;
  CEvent got(false);
  CSocketWatcher watcher;
  ASSERT_TRUE(watcher.Start(c, [&](int event, int) {
    if (suspended.load()) ++callsWhileSuspended;
    std::lock_guard g(readLock);
    if (event != FD_READ) return SOCKET_READ_DRAINED;
    char buffer[16];
    const int n = SocketRecv(c, buffer, sizeof buffer);
    if (n == 0) return SOCKET_READ_END;
    if (n < 0) return WSAGetLastError() == WSAEWOULDBLOCK ? SOCKET_READ_DRAINED : SOCKET_READ_FAILED;
    received.append(buffer, static_cast<std::size_t>(n));
    got.Set();
    return SOCKET_READ_DRAINED;  // one read, as the connection stops after a short one
  }));
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    {
      std::unique_lock g(readLock);
      suspended = true;
      watcher.SuspendInput();
      ASSERT_EQ(SocketSend(a, "r", 1), 1);
      ASSERT_EQ(WaitSocket(c, false, nullptr, 5000), WAIT_SOCKET_READY) << i;
      char reply = 0;
      ASSERT_EQ(SocketRecv(c, &reply, 1), 1) << i;
      EXPECT_EQ(reply, 'r') << i;
      // Suspensions of 0 to 3 ms: the watcher gives the socket back both on its next tick and at
      // the end of a suspension that outlasted its ticks. Nothing may reach the handler meanwhile.
      got.Wait(static_cast<DWORD>(i % 4));
      suspended = false;
      watcher.ResumeInput();
    }
    const char between = static_cast<char>('a' + i % 26);
    expected += between;
    ASSERT_EQ(SocketSend(a, &between, 1), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      {
        std::lock_guard g(readLock);
        if (received.size() == expected.size()) break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "byte " << i << " never reached the watcher";
      got.Wait(100);
    }
  }
  watcher.Stop();
  EXPECT_EQ(received, expected);
  EXPECT_EQ(callsWhileSuspended.load(), 0);
  closesocket(a);
  closesocket(c);
}

}  // namespace
