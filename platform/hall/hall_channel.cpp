/*
 * Carries window messages between two processes over Unix-domain stream sockets. A HallChannel
 * frames messages onto one socket while its reader thread sorts arriving frames: results go to
 * m_pending for a waiting Send, and sends and posts go to m_incoming until an owner or a waiting
 * Send runs them. HallEndpoint accepts streams for one window id, and HallLink keeps a table of
 * remote ids and connects on demand through ChannelOf. Handler and signal must be set before
 * Start, because the reader uses them without a lock.
 */
#include "platform/hall/hall_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/byte_reader.h"
#include "platform/base/clock.h"

namespace platform {

namespace {

// A frame: [u32 body bytes][body]; the body: kind, serial, target, message, wParam (u64), lParam
// (u64), dwData, flags (bit 0: WM_COPYDATA bytes follow), then the bytes.
constexpr std::uint32_t kFrameSend = 1;
constexpr std::uint32_t kFramePost = 2;
constexpr std::uint32_t kFrameResult = 3;
// The fixed part of the body: six 4-byte fields and two 8-byte ones, 24 + 16 = 40. WriteFrame,
// Read and the size check there depend on the same sum, so a new field changes all of them.
constexpr std::size_t kHeadBytes = 40;
// The longest a waiting send sleeps before it looks at the clock again.
constexpr auto kWaitSlice = std::chrono::milliseconds(20);

// Guards g_dir, which can be set and read from different threads.
std::mutex g_dirLock;
std::string g_dir;

bool WriteAll(int fd, const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed stream into an error return; without it SIGPIPE would
    // by default end the process. A send may also take only part of the bytes, so the loop goes on
    // from where it stopped.
    const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool ReadAll(int fd, std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::recv(fd, data, n, 0);
    if (got < 0 && errno == EINTR) continue;
    // 0 means the other side ended the stream. That is a failure here even after some bytes came,
    // since a part of a frame is of no use.
    if (got <= 0) return false;
    data += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// The folder must be ours and closed to others: anyone who can enter it could pose as the hall.
bool SafeDir(const std::string& dir) {
  // mkdir makes only the last folder of the path, so a missing parent fails. A folder that exists
  // already is accepted here and judged by the checks below.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat does not follow a symbolic link, so a link standing in the folder's place fails the
  // directory test.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // No permission bit for group or others may be set: 0700 & 077 is 0 and passes, 0750 & 077 is
  // 050 and fails.
  return (st.st_mode & 077) == 0;
}

int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  // The path needs room for its closing zero too: with Linux's 108-byte sun_path, 107 characters
  // are the most that fit. An empty path is what HallEndpointPath gives for a refused folder.
  if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void SetHallEndpointDir(const std::string& dir) {
  std::lock_guard lock(g_dirLock);
  g_dir = dir;
}

// A folder that was set wins; otherwise an unset or empty XDG_RUNTIME_DIR leads to the /tmp name,
// where the user id keeps users apart (uid 1000 gives /tmp/qubo-hall-1000).
std::string HallEndpointDir() {
  {
    std::lock_guard lock(g_dirLock);
    if (!g_dir.empty()) return g_dir;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/qubo-hall";
  return "/tmp/qubo-hall-" + std::to_string(::getuid());
}

// Makes and checks the folder on each call, for listening and connecting alike. Id 66 in folder
// /run/user/1000/qubo-hall gives /run/user/1000/qubo-hall/66.
std::string HallEndpointPath(std::uint32_t windowId) {
  const std::string dir = HallEndpointDir();
  if (!SafeDir(dir)) return {};
  return dir + "/" + std::to_string(windowId);
}

HallMessage MakeHallMessage(std::uint32_t target, UINT message, WPARAM wParam, LPARAM lParam) {
  HallMessage m;
  m.target = target;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  // The record's address means nothing in another process, so its bytes are copied and lParam goes
  // out as 0. A null lParam is sent as a plain message without the copyData mark.
  if (message == HALL_WM_COPYDATA && lParam != 0) {
    const auto* copy = reinterpret_cast<const HallCopyData*>(lParam);
    m.copyData = true;
    m.lParam = 0;
    m.dwData = static_cast<std::uint32_t>(copy->dwData);
    // An empty record still has copyData set and dwData filled; just the byte vector stays empty.
    if (copy->lpData && copy->cbData > 0) {
      const auto* bytes = static_cast<const std::uint8_t*>(copy->lpData);
      m.data.assign(bytes, bytes + copy->cbData);
    }
  }
  return m;
}

HallChannel::HallChannel(int fd) : m_fd(fd) {}

// The descriptor is closed after Close has shut the stream down, so a reader that was joined there
// can no longer be using its number.
HallChannel::~HallChannel() {
  Close();
  if (m_fd >= 0) ::close(m_fd);
}

bool HallChannel::Start() {
  if (m_fd < 0) return false;
  return m_reader.Start([this] { Read(); });
}

void HallChannel::Close() {
  m_open.store(false);
  // The shutdown makes a recv blocked in the reader return, without which the join below could
  // wait forever.
  if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
  // A thread cannot join itself, so a Close called from the reader, for instance out of the
  // signal, skips the join.
  if (!m_reader.IsCurrent()) m_reader.Join();
  m_cv.notify_all();
}

// Builds the whole frame in one buffer before sending. With 5 data bytes the size word says 45 and
// the frame is 49 bytes long, as the size word does not count itself.
bool HallChannel::WriteFrame(std::uint32_t kind, std::uint32_t serial, const HallMessage& message) {
  if (!m_open.load() || message.data.size() > HALL_MAX_COPY_BYTES) return false;
  std::vector<std::uint8_t> frame(4 + kHeadBytes + message.data.size());
  ByteWriter out(frame.data(), frame.size());
  out.U32(static_cast<std::uint32_t>(kHeadBytes + message.data.size()));
  out.U32(kind);
  out.U32(serial);
  out.U32(message.target);
  out.U32(message.message);
  out.U64(message.wParam);
  out.U64(static_cast<std::uint64_t>(message.lParam));
  out.U32(message.dwData);
  out.U32(message.copyData ? 1 : 0);
  out.Bytes(message.data.data(), message.data.size());
  // Owner threads and waiting sends may write at the same time; the lock keeps each frame's bytes
  // together on the stream.
  std::lock_guard lock(m_writeLock);
  if (!WriteAll(m_fd, frame.data(), frame.size())) {
    // A failed write may have left part of a frame on the stream, so nothing can follow it: the
    // channel counts as ended and waiting sends are woken.
    m_open.store(false);
    m_cv.notify_all();
    return false;
  }
  return true;
}

// The reader thread's loop. The body is read whole before its kind is looked at, so a frame of an
// unknown kind is skipped and the next one still starts at the right byte.
void HallChannel::Read() {
  for (;;) {
    std::uint8_t word[4];
    if (!ReadAll(m_fd, word, 4)) break;
    const std::uint32_t size = ByteReader(word, 4).U32();
    // A frame beyond the largest record is no frame of the link: the stream is dropped.
    if (size < kHeadBytes || size > kHeadBytes + HALL_MAX_COPY_BYTES) {
      std::fprintf(stderr, "hall link: frame of %u bytes refused\n", size);
      break;
    }
    std::vector<std::uint8_t> body(size);
    if (!ReadAll(m_fd, body.data(), size)) break;
    ByteReader in(body.data(), body.size());
    Incoming item;
    const std::uint32_t kind = in.U32();
    item.serial = in.U32();
    item.message.target = in.U32();
    item.message.message = in.U32();
    item.message.wParam = in.U64();
    item.message.lParam = static_cast<std::int64_t>(in.U64());
    item.message.dwData = in.U32();
    item.message.copyData = (in.U32() & 1) != 0;
    item.message.data.assign(body.begin() + kHeadBytes, body.end());
    if (kind == kFrameResult) {
      std::lock_guard lock(m_lock);
      const auto it = m_pending.find(item.serial);
      // A serial no longer in the table belongs to a Send that gave up; its late result is
      // dropped.
      if (it != m_pending.end()) it->second = {true, static_cast<LRESULT>(item.message.lParam)};
      m_cv.notify_all();
      continue;
    }
    if (kind != kFrameSend && kind != kFramePost) continue;
    item.send = kind == kFrameSend;
    {
      std::lock_guard lock(m_lock);
      m_incoming.push_back(std::move(item));
    }
    // Wakes a thread waiting in Send, which may have to run this message itself; the signal then
    // tells the owner, with m_lock already released.
    m_cv.notify_all();
    if (m_signal) m_signal();
  }
  // The other side sees the end too, also when this side refused what it read.
  m_open.store(false);
  ::shutdown(m_fd, SHUT_RDWR);
  m_cv.notify_all();
  // The owner is signalled at the end as well, though no message need be waiting then.
  if (m_signal) m_signal();
}

bool HallChannel::Post(const HallMessage& message) { return WriteFrame(kFramePost, 0, message); }

// Takes the oldest message, or with sendsOnly the oldest that wants a result, leaving posts queued
// in their order. The handler runs after the lock is released.
bool HallChannel::TakeIncoming(Incoming& item, bool sendsOnly) {
  std::lock_guard lock(m_lock);
  for (auto it = m_incoming.begin(); it != m_incoming.end(); ++it) {
    if (sendsOnly && !it->send) continue;
    item = std::move(*it);
    m_incoming.erase(it);
    return true;
  }
  return false;
}

// A send is answered even without a handler, with 0, so the other side need not wait for its
// time-out. The result travels in lParam, where Read looks for it.
void HallChannel::RunOne(Incoming& item) {
  const LRESULT result = m_handler ? m_handler(item.message) : 0;
  if (!item.send) return;
  HallMessage answer;
  answer.lParam = result;
  WriteFrame(kFrameResult, item.serial, answer);
}

int HallChannel::RunIncoming() {
  int ran = 0;
  Incoming item;
  // Messages that arrive while handlers run are taken in the same call.
  while (TakeIncoming(item, false)) {
    RunOne(item);
    ++ran;
  }
  return ran;
}

// Registers a serial, writes the frame, then loops under m_lock until the result is in, the link
// ends or the time is up. The slot is looked at first, so a result already there counts even with
// timeoutMs 0 or a link that has just ended.
bool HallChannel::Send(const HallMessage& message, DWORD timeoutMs, LRESULT* result) {
  const DWORD start = GetTickCount();
  const std::uint32_t serial = m_serial.fetch_add(1) + 1;
  {
    std::lock_guard lock(m_lock);
    // The slot must exist before the frame goes out: the answer can arrive before this thread
    // takes the lock again, and Read drops results without a slot.
    m_pending[serial] = {false, 0};
  }
  bool answered = false;
  LRESULT value = 0;
  if (WriteFrame(kFrameSend, serial, message)) {
    std::unique_lock lock(m_lock);
    for (;;) {
      const auto& slot = m_pending[serial];
      if (slot.first) {
        answered = true;
        value = slot.second;
        break;
      }
      // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
      // ms. Time spent in handlers run below counts too.
      if (!m_open.load() || GetTickCount() - start >= timeoutMs) break;
      // Messages sent to this side meanwhile run here, as a thread waiting in a send runs them.
      const bool sendWaiting =
          std::any_of(m_incoming.begin(), m_incoming.end(), [](const Incoming& i) { return i.send; });
      if (sendWaiting) {
        // TakeIncoming takes m_lock itself, and the handler may call Send again, so the lock must
        // be free here. Another thread may take the message first, hence the test of the result.
        lock.unlock();
        Incoming item;
        if (TakeIncoming(item, true)) RunOne(item);
        lock.lock();
        continue;
      }
      // m_open changes outside m_lock, so a wake-up can slip in between the test above and this
      // wait; the short slice bounds that delay to about 20 ms.
      m_cv.wait_for(lock, kWaitSlice);
    }
    m_pending.erase(serial);
  } else {
    std::lock_guard lock(m_lock);
    m_pending.erase(serial);
  }
  if (answered && result) *result = value;
  return answered;
}

bool HallEndpoint::Listen(std::uint32_t windowId, ClientFunction onClient) {
  Close();
  m_path = HallEndpointPath(windowId);
  sockaddr_un address{};
  if (m_path.empty() || m_path.size() >= sizeof address.sun_path) return false;
  m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listener < 0) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
  ::unlink(m_path.c_str());  // an endpoint left by a hall that ended
  if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_listener, 8) != 0 || ::pipe2(m_stop, O_CLOEXEC) != 0) {
    ::close(m_listener);
    m_listener = -1;
    return false;
  }
  // Accept reads m_onClient without a lock, so it is set before the thread starts.
  m_windowId = windowId;
  m_onClient = std::move(onClient);
  return m_thread.Start([this] { Accept(); });
}

void HallEndpoint::Accept() {
  for (;;) {
    // The poll has no time limit; the byte Close writes into the pipe ends it. The pipe is looked
    // at first, so a stop goes before a client waiting at the same moment.
    pollfd p[2] = {{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[0].revents) return;
    if (!p[1].revents) continue;
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto channel = std::make_shared<HallChannel>(fd);
    if (m_onClient) m_onClient(channel);
    channel->Start();
    std::lock_guard lock(m_lock);
    // Ended channels are dropped only when a new client comes; until then they stay in the list.
    std::erase_if(m_channels, [](const std::shared_ptr<HallChannel>& c) { return !c->IsOpen(); });
    m_channels.push_back(std::move(channel));
  }
}

void HallEndpoint::Close() {
  if (m_listener < 0) return;
  const char one = 1;
  (void)!::write(m_stop[1], &one, 1);
  // The accepting thread uses the listener and the pipe, so it is joined before they are closed.
  // After that no channel can be added to the list.
  m_thread.Join();
  ::close(m_listener);
  m_listener = -1;
  ::close(m_stop[0]);
  ::close(m_stop[1]);
  m_stop[0] = m_stop[1] = -1;
  ::unlink(m_path.c_str());
  std::vector<std::shared_ptr<HallChannel>> channels;
  {
    std::lock_guard lock(m_lock);
    channels.swap(m_channels);
  }
  for (auto& channel : channels) channel->Close();
}

namespace {

// What is known of one remote id. Handler and signal outlive a channel, so ChannelOf can give them
// to the next one; channel is null until the first use.
struct Remote {
  HallChannel::Handler handler;
  std::function<void()> signal;
  std::shared_ptr<HallChannel> channel;
};

std::mutex g_remoteLock;
std::map<std::uint32_t, Remote> g_remotes;

// The open channel of a remote id, connecting when there is none (null: not remote, or the
// hall's endpoint does not answer).
std::shared_ptr<HallChannel> ChannelOf(std::uint32_t windowId) {
  // Held through connect and Start, so two threads asking for the same id end up with one stream.
  std::lock_guard lock(g_remoteLock);
  const auto it = g_remotes.find(windowId);
  if (it == g_remotes.end()) return nullptr;
  Remote& remote = it->second;
  if (remote.channel && remote.channel->IsOpen()) return remote.channel;
  const int fd = ConnectTo(HallEndpointPath(windowId));
  if (fd < 0) return nullptr;
  auto channel = std::make_shared<HallChannel>(fd);
  channel->SetHandler(remote.handler);
  channel->SetSignal(remote.signal);
  if (!channel->Start()) return nullptr;
  // The channel replaced here has already ended; Close joins its reader before the new one takes
  // its place.
  if (remote.channel) remote.channel->Close();
  remote.channel = channel;
  return channel;
}

}  // namespace

void HallLink::SetRemoteWindow(std::uint32_t windowId, HallChannel::Handler handler,
                               std::function<void()> signal) {
  std::shared_ptr<HallChannel> old;
  {
    std::lock_guard lock(g_remoteLock);
    Remote& remote = g_remotes[windowId];
    // Moved out and closed after the lock is released: Close waits for the reader, whose signal
    // may be calling HallLink and need this same lock.
    old = std::move(remote.channel);
    remote = Remote{std::move(handler), std::move(signal), nullptr};
  }
  if (old) old->Close();
}

bool HallLink::IsRemoteWindow(std::uint32_t windowId) {
  std::lock_guard lock(g_remoteLock);
  return windowId != 0 && g_remotes.count(windowId) != 0;
}

void HallLink::Reset() {
  std::map<std::uint32_t, Remote> remotes;
  {
    std::lock_guard lock(g_remoteLock);
    remotes.swap(g_remotes);
  }
  for (auto& [id, remote] : remotes) {
    if (remote.channel) remote.channel->Close();
  }
}

// Has a side effect: a missing channel is opened, and it stays open for later calls.
BOOL HallLink::IsWindow(std::uint32_t windowId) { return ChannelOf(windowId) ? TRUE : FALSE; }

BOOL HallLink::SendMessageTimeout(std::uint32_t windowId, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT timeoutMs, DWORD_PTR* result) {
  const auto channel = ChannelOf(windowId);
  LRESULT value = 0;
  if (!channel || !channel->Send(MakeHallMessage(windowId, message, wParam, lParam), timeoutMs, &value)) {
    return FALSE;
  }
  if (result) *result = static_cast<DWORD_PTR>(value);
  return TRUE;
}

BOOL HallLink::PostMessage(std::uint32_t windowId, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto channel = ChannelOf(windowId);
  return channel && channel->Post(MakeHallMessage(windowId, message, wParam, lParam)) ? TRUE : FALSE;
}

int HallLink::RunIncoming() {
  // The shared pointers are copied so that handlers run without g_remoteLock and can call
  // HallLink; a channel also stays alive if a handler resets the table.
  std::vector<std::shared_ptr<HallChannel>> channels;
  {
    std::lock_guard lock(g_remoteLock);
    for (auto& [id, remote] : g_remotes) {
      if (remote.channel) channels.push_back(remote.channel);
    }
  }
  int ran = 0;
  for (auto& channel : channels) ran += channel->RunIncoming();
  return ran;
}

}  // namespace platform
