#include "net/zfk/zfk_socket.h"

#include <chrono>
#include <cstdio>

#include "net/base/zfk_log.h"
#include "platform/base/byte_reader.h"
#include "platform/base/clock.h"

namespace {

std::atomic<std::int32_t> g_connectionCounter{0};

// The greeting of the connecting side is a short text; anything longer is not a greeting.
constexpr std::size_t kMaxGreeting = 1024;
constexpr DWORD kSendWaitMs = 1000;
constexpr auto kCloseWaitForRequests = std::chrono::seconds(3);
// How long a requester reads the socket itself for its reply before it leaves the reading to the
// worker and sleeps: a reply on a sound link comes within tens of microseconds.
constexpr auto kReplyWatch = std::chrono::microseconds(200);
// The longest a reply wait sleeps before it looks at the clock again.
constexpr DWORD kSocketWaitSliceMs = 20;
// Receive blocks taken by one read: a large reply comes in one system call, not one per block.
constexpr std::size_t kBlocksPerRead = 16;

std::string PeerKey(const char* host, int port) {
  char key[160];
  std::snprintf(key, sizeof key, "%s:%d", host ? host : "", port);
  return key;
}

ZfkMessagePtr CopyOf(const ZfkMessage& m) {
  ZfkMessagePtr copy = ZfkNewMessage();
  ZfkCopyMessage(copy.get(), &m);
  return copy;
}

}  // namespace

std::int32_t ZfkNextConnectionId() { return g_connectionCounter.fetch_add(1) + 1; }

BOOL ZfkResolveAddress(const char* host, int port, sockaddr_in* address) {
  return ResolveAddressIPv4(host, port, address);
}

BOOL ZfkIsSocketConnected(SOCKET s) { return IsSocketConnected(s); }

DWORD ZfkGetConnectTime(SOCKET s) { return IsSocketConnected(s) ? 0 : 0xFFFFFFFFu; }

BOOL ZfkRegisterSocketWindowClass() { return TRUE; }
void ZfkUnregisterSocketWindowClass() {}

CZfkSocket::CZfkSocket(const std::uint8_t* key, int keyBits, std::uint32_t cipherFlags,
                       std::uint32_t compressionFlags, BOOL checksum, std::size_t largestPayload) {
  m_params.key = key;
  m_params.keyBits = keyBits;
  m_params.cipherFlags = cipherFlags;
  m_params.compressionFlags = compressionFlags;
  m_params.checksum = checksum != 0;
  m_params.largestPayload = std::min(largestPayload, ZFK_MAX_CHUNK_BYTES);
}

CZfkSocket::~CZfkSocket() { Close(); }

ZfkCodecParams CZfkSocket::Params() const {
  std::lock_guard lock(m_settingsLock);
  return m_params;
}

std::size_t CZfkSocket::LargestPayload() const { return Params().largestPayload; }

BOOL CZfkSocket::SetCodec(const std::uint8_t* key, int keyBits, std::uint32_t cipherFlags,
                          std::uint32_t compressionFlags) {
  ZfkCodecParams params;
  {
    std::lock_guard lock(m_settingsLock);
    m_params.key = key;
    m_params.keyBits = keyBits;
    m_params.cipherFlags = cipherFlags;
    m_params.compressionFlags = compressionFlags;
    params = m_params;
  }
  // Peer locks are never taken under the map lock (the order Close and the worker keep).
  std::vector<PeerPtr> peers;
  {
    std::lock_guard lock(m_peerLock);
    for (auto& [key_, peer] : m_peers) peers.push_back(peer);
  }
  for (auto& peer : peers) peer->SetCodec(params);
  return TRUE;
}

BOOL CZfkSocket::StartNew(const char* host, int port, int connectTimeoutSeconds, TargetPtr notifyWindow,
                          TargetPtr notifyThread, BOOL acceptMode, const void* greeting,
                          std::size_t greetingLength, DWORD waitTimeoutMs) {
  const SOCKET s = CreateTcpSocket();
  if (s == INVALID_SOCKET) return FALSE;
  return Start(s, std::move(notifyWindow), std::move(notifyThread), acceptMode, greeting, greetingLength,
               waitTimeoutMs, host, port, connectTimeoutSeconds, FALSE);
}

BOOL CZfkSocket::StartOnSocket(SOCKET s, TargetPtr notifyWindow, TargetPtr notifyThread, BOOL acceptMode,
                               const void* greeting, std::size_t greetingLength, DWORD waitTimeoutMs,
                               const char* host, int port, int connectTimeoutSeconds) {
  return Start(s, std::move(notifyWindow), std::move(notifyThread), acceptMode, greeting, greetingLength,
               waitTimeoutMs, host, port, connectTimeoutSeconds, TRUE);
}

BOOL CZfkSocket::Start(SOCKET s, TargetPtr notifyWindow, TargetPtr notifyThread, BOOL acceptMode,
                       const void* greeting, std::size_t greetingLength, DWORD waitTimeoutMs,
                       const char* host, int port, int connectTimeoutSeconds, BOOL alreadyConnected) {
  Close();  // a connection starts from nothing
  m_hasTarget = notifyWindow || notifyThread;
  m_notifyWindow = notifyWindow;
  m_notifyThread = notifyThread;
  m_acceptMode = acceptMode;
  m_stop.Reset();
  m_stopping.store(false);
  m_greeting.clear();
  m_greetingDone = !acceptMode;
  m_greetingEvent.Reset();
  m_inputOpen.store(true);
  m_ended.store(false);
  m_socket.store(s);
  m_connectionId.store(ZfkNextConnectionId());

  if (!ConnectTimed(s, host, port, connectTimeoutSeconds, alreadyConnected) ||
      !SetSocketNonBlocking(s, TRUE)) {
    Close();
    return FALSE;
  }
  // Requests wait for their replies: the last packet of a message must not wait for an
  // acknowledgement of the one before.
  SetSocketNoDelay(s, TRUE);
  PeerPtr peer = AddPeer(host, port);
  if (!peer) {
    Close();
    return FALSE;
  }
  if (!acceptMode) {
    std::vector<std::uint8_t> wire;
    ZfkBuildGreeting(greeting, greeting ? greetingLength : 0, wire);
    if (SendAll(wire.data(), wire.size()) != wire.size()) {
      Close();
      return FALSE;
    }
  }
  if (!m_watcher.Start(s, [this](int event, int error) {
        std::lock_guard recv(m_recvLock);
        return event == FD_READ && error == 0 ? ReadInputLocked() : OnSocketEvent(event, error);
      })) {
    Close();
    return FALSE;
  }
  if (acceptMode) return WaitPeerEvent(waitTimeoutMs);
  return TRUE;
}

BOOL CZfkSocket::ConnectTimed(SOCKET s, const char* host, int port, int timeoutSeconds, BOOL skip) {
  if (skip) return TRUE;
  sockaddr_in address{};
  if (!ZfkResolveAddress(host, port, &address)) return FALSE;
  const DWORD timeoutMs = timeoutSeconds <= 0 ? 0 : static_cast<DWORD>(timeoutSeconds) * 1000u;
  return ConnectWithTimeout(s, address, timeoutMs);
}

BOOL CZfkSocket::Bind(const char* host, int port) {
  const SOCKET s = m_socket.load();
  return s != INVALID_SOCKET && BindSocket(s, host, port);
}

void CZfkSocket::Close() {
  m_stopping.store(true);
  m_stop.Set();
  MarkPeersClosing();
  // The worker ends before anything it uses is touched.
  if (!m_watcher.IsWorkerThread()) m_watcher.Stop();
  const SOCKET s = m_socket.load();
  if (s != INVALID_SOCKET) ShutdownSocket(s);
  {
    std::unique_lock lock(m_busyLock);
    m_busyCv.wait_for(lock, kCloseWaitForRequests, [this] { return m_busy.load() == 0; });
  }
  m_socket.store(INVALID_SOCKET);
  closesocket(s);
  SetConnectionId(0);
  m_totalBytes.store(0);
  m_receiveEvents.store(0);
  FreePeers();
  m_notifyWindow.reset();
  m_notifyThread.reset();
  m_hasTarget = false;
}

CZfkSocket::PeerPtr CZfkSocket::AddPeer(const char* host, int port) {
  auto peer = std::make_shared<ZfkPeer>(static_cast<IZfkMessageSink*>(this), Params());
  peer->SetIdentity(m_socket.load(), m_connectionId.load());
  std::lock_guard lock(m_peerLock);
  m_peers[PeerKey(host, port)] = peer;  // an earlier peer of that key goes
  return peer;
}

CZfkSocket::PeerPtr CZfkSocket::FindPeer(const char* host, int port) {
  std::lock_guard lock(m_peerLock);
  const auto it = m_peers.find(PeerKey(host, port));
  return it == m_peers.end() ? nullptr : it->second;
}

CZfkSocket::PeerPtr CZfkSocket::FirstPeer() {
  std::lock_guard lock(m_peerLock);
  return m_peers.empty() ? nullptr : m_peers.begin()->second;
}

void CZfkSocket::MarkPeersClosing() {
  std::vector<PeerPtr> peers;
  {
    std::lock_guard lock(m_peerLock);
    for (auto& [key, peer] : m_peers) peers.push_back(peer);
  }
  // Peer locks are never taken under the map lock.
  for (auto& peer : peers) peer->MarkClosing();
}

void CZfkSocket::FreePeers() {
  std::map<std::string, PeerPtr> peers;
  {
    std::lock_guard lock(m_peerLock);
    peers.swap(m_peers);
  }
}

BOOL CZfkSocket::WaitPeerEvent(DWORD timeoutMs) { return m_greetingEvent.Wait(timeoutMs) == WAIT_OBJECT_0; }

int CZfkSocket::OnSocketEvent(int event, int error) {
  if (event == FD_READ && error == 0) return OnReceive();
  // The end or a failure of the socket: reading stops and one notice goes out (none after broken
  // input, which had its own).
  if (!m_inputOpen.exchange(false)) return SOCKET_READ_DRAINED;
  MarkEnded();
  // A peer that closes in the middle of a packet or a message has failed, not finished.
  PeerPtr peer = FirstPeer();
  const std::size_t partial = peer ? peer->BufferedBytes() + peer->MessageBytes() : 0;
  if (error == 0 && partial != 0) {
    ZfkLogWrite("connection closed inside a packet: %zu bytes of it unfinished", partial);
    error = WSAECONNRESET;
  }
  if (error != 0) {
    OnError();
  } else {
    OnClose();
  }
  return SOCKET_READ_DRAINED;
}

// The end or a failure of the stream is handled here, by whichever thread read it, so the one
// notice goes out whether the worker or a waiting requester met it.
int CZfkSocket::ReadInputLocked(ZfkPeer* peer) {
  const int result = OnReceive(peer);
  if (result == SOCKET_READ_END) {
    m_watcher.StopInput();
    OnSocketEvent(FD_CLOSE, 0);
  } else if (result == SOCKET_READ_FAILED) {
    const int error = WSAGetLastError();
    m_watcher.StopInput();
    OnSocketEvent(FD_READ, error ? error : WSAENOTSOCK);
  }
  return SOCKET_READ_DRAINED;
}

// The requester reads the socket itself (the worker is suspended meanwhile): the reply is decoded
// on this thread and taken from the peer without a hand-over. It watches with non-blocking reads
// for a short while, then sleeps on the socket and the stop in slices, to look at the time-out on
// the tick count (a test's clock when one is installed). Notifications read on the way are
// delivered from here, in the order they came.
int CZfkSocket::ReadForReply(ZfkPeer& peer, std::int32_t sequence, DWORD timeoutMs, ZfkMessage* reply,
                             DWORD startTick) {
  const auto watchUntil = std::chrono::steady_clock::now() + kReplyWatch;
  for (;;) {
    if (m_inputOpen.load()) ReadInputLocked(&peer);
    if (peer.ReplyArrived() || peer.IsClosing() || m_stopping.load()) break;
    // The watch is a fraction of a millisecond: only its own clock is read meanwhile, and the
    // time-out (whole milliseconds) is looked at once it is over. Each look is a system call, so
    // the next follows at once: a pause would only make a reply wait longer to be seen.
    if (timeoutMs != 0 && std::chrono::steady_clock::now() < watchUntil) continue;
    DWORD slice = kSocketWaitSliceMs;
    if (timeoutMs != INFINITE) {
      const DWORD spent = GetTickCount() - startTick;
      if (spent >= timeoutMs) break;
      slice = std::min(slice, timeoutMs - spent);
    }
    WaitSocket(m_inputOpen.load() ? m_socket.load() : INVALID_SOCKET, false, &m_stop, slice);
  }
  return peer.WaitReply(sequence, 0, reply);
}

// Reads what is waiting (up to kBlocksPerRead receive blocks per read) and feeds it to the peer;
// the worker's FD_READ. A read that comes back short took all there was: the socket is watched
// level-triggered, so anything that comes later is reported again. The answer tells the watcher
// whether the stream ended or failed.
int CZfkSocket::OnReceive(ZfkPeer* known) {
  if (!m_inputOpen.load()) return SOCKET_READ_DRAINED;
  // The sender's address is not looked at: the connection's peer, found once bytes came unless
  // the requester reading for its reply holds it.
  PeerPtr found;
  ZfkPeer* peer = known;
  std::vector<std::uint8_t>& block = m_block;
  block.resize(GetRecvBlockSize() * kBlocksPerRead);
  // A look that finds nothing (a requester watching for its reply) is no receive event.
  bool counted = false;
  for (;;) {
    const int n = Recv(block.data(), block.size());
    if (n == 0) return SOCKET_READ_END;
    if (n < 0) return WSAGetLastError() == WSAEWOULDBLOCK ? SOCKET_READ_DRAINED : SOCKET_READ_FAILED;
    if (!counted) {
      m_receiveEvents.fetch_add(1);
      if (!peer) {
        found = FirstPeer();
        peer = found.get();
      }
    }
    counted = true;
    m_totalBytes.fetch_add(static_cast<std::uint32_t>(n));
    if (!peer) {
      if (static_cast<std::size_t>(n) < block.size()) return SOCKET_READ_DRAINED;
      continue;
    }
    const std::uint8_t* data = block.data();
    std::size_t size = static_cast<std::size_t>(n);
    if (!m_greetingDone) {
      const std::size_t used = ConsumeGreeting(data, size);
      if (used == static_cast<std::size_t>(-1)) {
        BreakInput();
        return SOCKET_READ_DRAINED;
      }
      data += used;
      size -= used;
    }
    if (size != 0 && !OnRawData(*peer, data, size) && !peer->Feed(data, size)) {
      BreakInput();
      return SOCKET_READ_DRAINED;
    }
    // A short read took all there was; the watcher calls again when more comes.
    if (static_cast<std::size_t>(n) < block.size()) return SOCKET_READ_DRAINED;
  }
}

// The input is broken: one error notice, and the socket is read no more.
void CZfkSocket::BreakInput() {
  if (!m_inputOpen.exchange(false)) return;
  MarkEnded();
  m_watcher.StopInput();
  OnError();
}

void CZfkSocket::MarkEnded() {
  m_ended.store(true);
  MarkPeersClosing();
}

void CZfkSocket::BreakConnection() {
  ZfkLogWrite("send broken off inside a message: the connection ends");
  // The input is closed first, so the worker, which sees the end of the stream next, sends no
  // notice of its own: the one notice is this error.
  const bool notify = m_inputOpen.exchange(false);
  if (notify) m_watcher.StopInput();
  MarkEnded();
  const SOCKET s = m_socket.load();
  if (s != INVALID_SOCKET) ShutdownSocket(s);
  if (notify) OnError();
}

std::size_t CZfkSocket::ConsumeGreeting(const std::uint8_t* data, std::size_t n) {
  std::size_t used = 0;
  while (used < n && !m_greetingDone) {
    std::size_t need = 4;
    platform::ByteReader head(m_greeting.data(), m_greeting.size());
    const std::uint32_t length = head.U32();
    if (head.Ok()) {
      if (length > kMaxGreeting) {
        ZfkLogWrite("greeting refused: %u bytes", length);
        return static_cast<std::size_t>(-1);
      }
      need = 4 + length;
    }
    const std::size_t take = std::min(need - m_greeting.size(), n - used);
    m_greeting.insert(m_greeting.end(), data + used, data + used + take);
    used += take;
    if (m_greeting.size() >= 4 &&
        m_greeting.size() == 4 + std::size_t{platform::ByteReader(m_greeting.data(), 4).U32()}) {
      m_greetingDone = true;
      m_greetingEvent.Set();
    }
  }
  return used;
}

void CZfkSocket::OnError() { PostNotice(NTF_SOCKET_ERROR); }

void CZfkSocket::OnClose() { PostNotice(NTF_SOCKET_CLOSED); }

void CZfkSocket::PostNotice(std::int32_t code) {
  if (!m_hasTarget) return;
  ZfkSourcePtr source(new ZfkSource{});
  source->socket = m_socket.load();
  source->connectionId = m_connectionId.load();
  ZfkMessagePtr message = ZfkNewMessage();
  message->code = code;
  Deliver(std::move(source), std::move(message));
}

void CZfkSocket::OnPeerMessage(ZfkSourcePtr source, ZfkMessagePtr message) {
  Deliver(std::move(source), std::move(message));
}

// Each target gets records of its own; a target that is gone gets nothing and the records are
// freed here.
void CZfkSocket::Deliver(ZfkSourcePtr source, ZfkMessagePtr message) {
  const TargetPtr window = m_notifyWindow.lock();
  const TargetPtr thread = m_notifyThread.lock();
  if (window && thread) {
    window->PostNotify(std::make_unique<ZfkSource>(*source), CopyOf(*message));
    thread->PostNotify(std::move(source), std::move(message));
  } else if (window) {
    window->PostNotify(std::move(source), std::move(message));
  } else if (thread) {
    thread->PostNotify(std::move(source), std::move(message));
  }
}

std::size_t CZfkSocket::SendAll(const std::uint8_t* data, std::size_t n) {
  std::size_t sent = 0;
  while (sent < n) {
    const int rc = Send(data + sent, n - sent);
    if (rc >= 0) {
      sent += static_cast<std::size_t>(rc);
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) break;
    // A full socket: wait for room, the stop of the connection, or give up after a second.
    const int ready = WaitSocket(m_socket.load(), true, &m_stop, kSendWaitMs);
    if (ready != WAIT_SOCKET_READY) break;
  }
  return sent;
}

BOOL CZfkSocket::SendRequest(const ZfkSource& source, const ZfkMessage& message, ZfkMessage* reply,
                             BOOL* timedOut, DWORD timeoutMs, std::uint32_t cipherFlags,
                             std::uint32_t compressionFlags, BOOL forceChecksum, const char* host, int port) {
  // Counted without a lock; the last request out wakes Close only while Close may wait (it sets
  // m_stopping before it looks at the count under the lock, so the wake cannot be missed).
  struct Busy {
    explicit Busy(CZfkSocket& s) : socket(s) { socket.m_busy.fetch_add(1); }
    ~Busy() {
      if (socket.m_busy.fetch_sub(1) == 1 && socket.m_stopping.load()) {
        std::lock_guard lock(socket.m_busyLock);
        socket.m_busyCv.notify_all();
      }
    }
    CZfkSocket& socket;
  } busy(*this);

  if (timedOut) *timedOut = FALSE;
  const DWORD startTick = GetTickCount();  // the reply wait counts from here
  const bool replyWanted = source.replyWanted != 0;
  // A request that waits for its reply holds the exchange from its send to its reply; the time
  // spent waiting for its turn counts against its own time-out (the reply wait counts from the
  // start tick).
  std::unique_lock<std::timed_mutex> exchange(m_exchangeLock, std::defer_lock);
  if (replyWanted) {
    // A free exchange is taken without reading the clock that a wait for it needs.
    const bool mine = timeoutMs == INFINITE ? (exchange.lock(), true)
                                            : exchange.try_lock() ||
                                                  exchange.try_lock_for(std::chrono::milliseconds(timeoutMs));
    if (!mine) {
      if (timedOut) *timedOut = TRUE;
      return FALSE;
    }
  }
  // A connection has one peer: without a host the lookup by name is passed over.
  PeerPtr peer = host ? FindPeer(host, port) : nullptr;
  if (!peer) peer = FirstPeer();
  if (!peer || peer->IsClosing() || m_stopping.load() || m_ended.load()) return FALSE;
  // The requester reads its own reply: the worker finishes what it reads and is then left out
  // of the socket until the exchange ends (the guard gives the input back on every road out).
  // It is left out before the request goes, so the reply cannot wake it.
  struct Reader {
    Reader(CZfkSocket& s, bool wanted) : socket(s), lock(s.m_recvLock, std::defer_lock) {
      if (!wanted) return;
      lock.lock();
      socket.m_watcher.SuspendInput();
    }
    ~Reader() {
      if (lock.owns_lock()) socket.m_watcher.ResumeInput();
    }
    CZfkSocket& socket;
    std::unique_lock<std::mutex> lock;
  } reader(*this, replyWanted);

  const ZfkCodecParams params = Params();
  std::int32_t awaited = 0;
  {
    // One message at a time on the wire; the lock is not held while the reply is awaited.
    std::lock_guard sendLock(m_sendLock);
    const std::uint32_t cipher = cipherFlags ? cipherFlags : params.cipherFlags;
    const std::uint32_t compression = compressionFlags ? compressionFlags : params.compressionFlags;
    // The encoder keeps its expanded key while the settings stay the same.
    if (params.key != m_sendKey || params.keyBits != m_sendKeyBits || cipher != m_sendCipher ||
        compression != m_sendCompression) {
      m_sendCodec.SetParams(params.key, params.keyBits, cipher, compression);
      m_sendKey = params.key;
      m_sendKeyBits = params.keyBits;
      m_sendCipher = cipher;
      m_sendCompression = compression;
    }
    // The message is enciphered straight into its packets; their heads follow once it encoded.
    // Under the game's settings into the kept buffer, grown when a message needs more.
    const std::size_t largest = peer->LargestPayload();
    std::size_t bytes = ZfkDirectPacketsBytes(message, m_sendCodec, largest);
    std::size_t encoded = 0;
    if (bytes != 0) {
      if (m_wire.size() < bytes) m_wire.resize(bytes);
      encoded = ZfkEncodeIntoPacketsAt(message, m_sendCodec, largest, m_wire.data());
    } else {
      m_wire.clear();
      encoded = ZfkEncodeIntoPackets(message, m_sendCodec, largest, m_wire);
      bytes = m_wire.size();
    }
    if (encoded == 0) return FALSE;
    const std::int32_t sequence = peer->NextSequence();
    awaited = sequence;
    // The expectation and the cleared reply signal are set together before the first packet
    // leaves: a fast reply cannot be missed and a late one cannot be taken for this one.
    if (replyWanted) peer->ExpectReply(sequence);
    if (!peer->SealPackets(m_wire.data(), encoded, largest, sequence, replyWanted,
                           forceChecksum || params.checksum)) {
      return FALSE;
    }
    const std::size_t sent = SendAll(m_wire.data(), bytes);
    if (sent != bytes) {
      // Nothing of it left: the stream is still in step and the connection may go on. Part of
      // it left: the other side would read the next message as the rest of this one.
      if (sent != 0) BreakConnection();
      if (replyWanted) peer->ExpectReply(0);
      return FALSE;
    }
  }
  if (!replyWanted) return TRUE;
  if (!ReadForReply(*peer, awaited, timeoutMs, reply, startTick)) {
    if (timedOut) *timedOut = TRUE;
    return FALSE;
  }
  return TRUE;
}
