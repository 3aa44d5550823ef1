// One TCP connection of the socket library: it connects (or takes over a connected socket), sends
// the greeting, runs a worker thread that receives, reassembles and delivers, and offers a
// synchronous request that waits, with a time-out, for the reply carrying its sequence number.
// Everything else the other side sends goes to the notify targets as ZFK_MSG_NOTIFY.
//
// On Linux the worker polls the non-blocking socket and a stop descriptor (CSocketWatcher) where
// the original had a hidden window with socket notifications; deliveries, notices, time-outs and
// ids are the same. A requester waiting for its reply reads the socket itself meanwhile (the
// worker is left out), so the reply reaches it without a hand-over between threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/zfk/zfk_notify.h"
#include "net/zfk/zfk_peer.h"
#include "platform/net/socket.h"

// The next connection id of the process (the first is 1).
std::int32_t ZfkNextConnectionId();
// IPv4 address of host:port; FALSE with WSAEINVAL when the host has none.
BOOL ZfkResolveAddress(const char* host, int port, sockaddr_in* address);
BOOL ZfkIsSocketConnected(SOCKET s);
// How long the socket has been connected, in seconds, or 0xFFFFFFFF when it is not connected.
// This system does not keep the time of a connection: a connected socket answers 0.
DWORD ZfkGetConnectTime(SOCKET s);
// The worker needs no window class here; the application's calls stay valid and do nothing.
BOOL ZfkRegisterSocketWindowClass();
void ZfkUnregisterSocketWindowClass();

class CZfkSocket : private IZfkMessageSink {
 public:
  using TargetPtr = std::shared_ptr<IZfkNotifyTarget>;

  // The game server client passes (null, 0, 0, 0, 1, 4000) and sets the codec later.
  CZfkSocket(const std::uint8_t* key, int keyBits, std::uint32_t cipherFlags, std::uint32_t compressionFlags,
             BOOL checksum, std::size_t largestPayload);
  // Closes what is still open.
  virtual ~CZfkSocket();
  CZfkSocket(const CZfkSocket&) = delete;
  CZfkSocket& operator=(const CZfkSocket&) = delete;

  // Creates an IPv4 stream socket and starts on it: connect within connectTimeoutSeconds, one
  // peer, the greeting (unless accepting), the worker. 1 or 0 (everything made is closed again).
  virtual BOOL StartNew(const char* host, int port, int connectTimeoutSeconds, TargetPtr notifyWindow,
                        TargetPtr notifyThread, BOOL acceptMode, const void* greeting,
                        std::size_t greetingLength, DWORD waitTimeoutMs);
  // The same on a socket that is connected already (by the proxy road, or accepted).
  virtual BOOL StartOnSocket(SOCKET s, TargetPtr notifyWindow, TargetPtr notifyThread, BOOL acceptMode,
                             const void* greeting, std::size_t greetingLength, DWORD waitTimeoutMs,
                             const char* host, int port, int connectTimeoutSeconds);
  // Ends everything the connection holds: the worker is stopped and joined before anything it
  // uses goes, waiting requests wake at once, running ones are waited for up to 3 s, then the
  // peers are freed. Safe on a closed object and twice. Not from a notify target's own thread
  // while that target runs inside the worker.
  virtual void Close();

  // Sends message as a request and, when source.replyWanted, waits up to timeoutMs for its
  // reply: 1 with a deep copy in reply (the caller frees its data); 0 on any failure, with
  // timedOut = 1 when no reply came (also when the connection ended during the wait). Requests
  // that wait for a reply run one whole exchange (send and wait) at a time; a second one waits
  // its turn within its own time-out. A send that leaves part of a message unsent breaks the
  // connection, so the stream never goes out of step. Cipher and compression flags 0 take the
  // connection's.
  virtual BOOL SendRequest(const ZfkSource& source, const ZfkMessage& message, ZfkMessage* reply,
                           BOOL* timedOut, DWORD timeoutMs, std::uint32_t cipherFlags = 0,
                           std::uint32_t compressionFlags = 0, BOOL forceChecksum = FALSE,
                           const char* host = nullptr, int port = 0);

  virtual SOCKET GetSocket() const { return m_socket.load(); }
  virtual std::int32_t GetConnectionId() const { return m_connectionId.load(); }
  virtual void SetConnectionId(std::int32_t id) { m_connectionId.store(id); }
  // False once the connection ended (closed by either side, failed, or its input broken).
  virtual BOOL IsConnected() const { return !m_ended.load() && ZfkIsSocketConnected(m_socket.load()); }
  // Stores the codec settings (the key bytes must outlive the connection); 1.
  virtual BOOL SetCodec(const std::uint8_t* key, int keyBits, std::uint32_t cipherFlags,
                        std::uint32_t compressionFlags);

  // Connects s to host:port within timeoutSeconds; skip = already connected.
  virtual BOOL ConnectTimed(SOCKET s, const char* host, int port, int timeoutSeconds, BOOL skip);
  virtual BOOL Bind(const char* host, int port);

  // Bytes received and receive events (reads that found bytes) since the start.
  std::uint32_t TotalBytesReceived() const { return m_totalBytes.load(); }
  std::uint32_t ReceiveEvents() const { return m_receiveEvents.load(); }
  // The largest payload per packet.
  std::size_t LargestPayload() const;

 protected:
  // Hooks. OnRawData may take received bytes before the packet road (1 = taken); the base takes
  // none. Recv and Send are the plain socket calls.
  virtual BOOL OnRawData(ZfkPeer& peer, const std::uint8_t* data, std::size_t n) { return FALSE; }
  virtual std::size_t GetRecvBlockSize() const { return 4096; }
  virtual int Recv(void* data, std::size_t n) { return SocketRecv(m_socket.load(), data, n); }
  virtual int Send(const void* data, std::size_t n) { return SocketSend(m_socket.load(), data, n); }

  // The accepting side waits for the other side's greeting.
  BOOL WaitPeerEvent(DWORD timeoutMs);

 private:
  using PeerPtr = std::shared_ptr<ZfkPeer>;

  BOOL Start(SOCKET s, TargetPtr notifyWindow, TargetPtr notifyThread, BOOL acceptMode, const void* greeting,
             std::size_t greetingLength, DWORD waitTimeoutMs, const char* host, int port,
             int connectTimeoutSeconds, BOOL alreadyConnected);
  ZfkCodecParams Params() const;
  PeerPtr AddPeer(const char* host, int port);
  PeerPtr FindPeer(const char* host, int port);
  PeerPtr FirstPeer();
  void MarkPeersClosing();
  void FreePeers();

  // The receive side runs on the worker, or on a requester reading its own reply, one at a time
  // under m_recvLock. ReadInputLocked reads what is waiting and handles the end of the stream;
  // a requester passes the peer it holds (the connection has one), the worker looks it up.
  int ReadInputLocked(ZfkPeer* peer = nullptr);
  int ReadForReply(ZfkPeer& peer, std::int32_t sequence, DWORD timeoutMs, ZfkMessage* reply, DWORD startTick);
  int OnSocketEvent(int event, int error);
  int OnReceive(ZfkPeer* known = nullptr);
  void BreakInput();
  std::size_t ConsumeGreeting(const std::uint8_t* data, std::size_t n);
  void OnError();
  void OnClose();
  // The connection ended: waiting requests wake, later ones fail at once.
  void MarkEnded();
  // A send left part of a message unsent: the connection breaks with one error notice.
  void BreakConnection();
  void PostNotice(std::int32_t code);
  void Deliver(ZfkSourcePtr source, ZfkMessagePtr message);
  void OnPeerMessage(ZfkSourcePtr source, ZfkMessagePtr message) override;

  // The sending side.
  std::size_t SendAll(const std::uint8_t* data, std::size_t n);

  std::atomic<SOCKET> m_socket{INVALID_SOCKET};
  std::atomic<std::int32_t> m_connectionId{0};
  mutable std::mutex m_settingsLock;
  ZfkCodecParams m_params;
  BOOL m_acceptMode = FALSE;
  std::weak_ptr<IZfkNotifyTarget> m_notifyWindow;
  std::weak_ptr<IZfkNotifyTarget> m_notifyThread;
  bool m_hasTarget = false;

  CSocketWatcher m_watcher;
  CSocketWakeup m_stop;
  std::atomic<bool> m_stopping{false};  // m_stop without a system call
  std::atomic<std::uint32_t> m_totalBytes{0};
  std::atomic<std::uint32_t> m_receiveEvents{0};

  // The worker reads until the end, an error or broken input.
  std::atomic<bool> m_inputOpen{false};
  // Set when the connection ended; IsConnected answers false from then on.
  std::atomic<bool> m_ended{false};

  // Accepting side: the greeting under way and its signal.
  std::vector<std::uint8_t> m_greeting;
  bool m_greetingDone = false;
  CEvent m_greetingEvent{true};

  std::mutex m_peerLock;
  std::map<std::string, PeerPtr> m_peers;

  // Requests under way; Close waits for them.
  std::mutex m_busyLock;
  std::condition_variable m_busyCv;
  std::atomic<int> m_busy{0};

  // One exchange (send and reply wait) at a time among the requests that want a reply: the peer
  // keeps one reply expectation. Taken before m_sendLock.
  std::timed_mutex m_exchangeLock;
  // One message at a time on the wire; the encoder is kept between requests.
  std::mutex m_sendLock;
  CZfkPacketCodec m_sendCodec{nullptr, 0, 0, 0};
  const std::uint8_t* m_sendKey = nullptr;
  int m_sendKeyBits = 0;
  std::uint32_t m_sendCipher = 0;
  std::uint32_t m_sendCompression = 0;
  std::vector<std::uint8_t> m_wire;
  // The receive side: the peer's input, the greeting under way and the receive blocks.
  std::mutex m_recvLock;
  std::vector<std::uint8_t> m_block;
};
