// The link to the hall, a separate program that knows the client by window messages. Each window
// id of the hall names an endpoint: a Unix-domain stream socket in the user's runtime folder
// (created with mode 0700). A client opens one stream to it; over it both sides send (and wait for
// the result) and post messages, WM_COPYDATA with its bytes. The window layer passes the calls for
// the hall's window id here and hands incoming messages to its windows; this layer knows no
// windows, only ids.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/thread/sync.h"

namespace platform {

inline constexpr UINT HALL_WM_COPYDATA = 0x004A;
// The largest WM_COPYDATA payload the link carries (room data are under 24 KB).
inline constexpr std::size_t HALL_MAX_COPY_BYTES = 1u << 20;

// A WM_COPYDATA record as the sender's lParam points at it (the layout of COPYDATASTRUCT).
struct HallCopyData {
  std::uintptr_t dwData = 0;
  DWORD cbData = 0;
  const void* lpData = nullptr;
};

// One message on the link. For WM_COPYDATA, copyData holds dwData and the bytes; lParam is not sent.
struct HallMessage {
  std::uint32_t target = 0;  // window id on the receiving side
  UINT message = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
  bool copyData = false;
  std::uint32_t dwData = 0;
  std::vector<std::uint8_t> data;
};

// The folder of the endpoints: $XDG_RUNTIME_DIR/qubo-hall, else /tmp/qubo-hall-<uid>. Tests set
// their own (empty restores the default). The folder is made with mode 0700 when missing; a
// folder that others can enter or that belongs to someone else is refused.
void SetHallEndpointDir(const std::string& dir);
std::string HallEndpointDir();
// The endpoint of a hall window id; empty when the folder cannot be made safe.
std::string HallEndpointPath(std::uint32_t windowId);

// One stream between the hall and one client. A reader thread takes the frames: a result wakes
// the send waiting for it; sent and posted messages are queued for the owner, who is told by the
// signal (on the reader thread) and runs them with RunIncoming on the thread it chooses. A thread
// waiting in Send runs the messages sent to it meanwhile, so two sides that send to each other
// from their handlers do not lock up.
class HallChannel {
 public:
  using Handler = std::function<LRESULT(const HallMessage&)>;

  // Takes a connected stream socket.
  explicit HallChannel(int fd);
  ~HallChannel();
  HallChannel(const HallChannel&) = delete;
  HallChannel& operator=(const HallChannel&) = delete;

  // Set before Start: what runs an incoming message (its result goes back for a send), and what
  // tells the owner that incoming messages wait.
  void SetHandler(Handler handler) { m_handler = std::move(handler); }
  void SetSignal(std::function<void()> signal) { m_signal = std::move(signal); }
  bool Start();

  bool IsOpen() const { return m_open.load(); }
  // Queues the message on the stream; false when the link is gone or the message too large.
  bool Post(const HallMessage& message);
  // Sends and waits for the result, at most timeoutMs on the tick count (a test's clock when one
  // is installed). False on time-out or when the link ends first.
  bool Send(const HallMessage& message, DWORD timeoutMs, LRESULT* result);
  // Runs the queued incoming messages on the calling thread; how many ran.
  int RunIncoming();
  // Ends the link: waiting sends wake and fail; the reader is joined.
  void Close();

 private:
  struct Incoming {
    bool send = false;
    std::uint32_t serial = 0;
    HallMessage message;
  };
  void Read();
  bool WriteFrame(std::uint32_t kind, std::uint32_t serial, const HallMessage& message);
  void RunOne(Incoming& item);
  bool TakeIncoming(Incoming& item, bool sendsOnly);

  int m_fd;
  CThread m_reader;
  Handler m_handler;
  std::function<void()> m_signal;
  std::atomic<bool> m_open{true};
  std::atomic<std::uint32_t> m_serial{0};
  std::mutex m_writeLock;
  std::mutex m_lock;
  std::condition_variable m_cv;
  std::map<std::uint32_t, std::pair<bool, LRESULT>> m_pending;  // serial -> (answered, result)
  std::deque<Incoming> m_incoming;
};

// The hall's end: listens on the endpoint of its window id and makes a channel of every client
// that connects. Close vanishes: the endpoint file goes and every channel ends.
class HallEndpoint {
 public:
  using ClientFunction = std::function<void(std::shared_ptr<HallChannel>)>;
  HallEndpoint() = default;
  ~HallEndpoint() { Close(); }
  HallEndpoint(const HallEndpoint&) = delete;
  HallEndpoint& operator=(const HallEndpoint&) = delete;

  // onClient runs on the accepting thread for each new (not yet started) channel: it sets the
  // handler and signal; the endpoint then starts it. A stale endpoint file is replaced.
  bool Listen(std::uint32_t windowId, ClientFunction onClient);
  void Close();
  std::uint32_t WindowId() const { return m_windowId; }

 private:
  void Accept();
  std::uint32_t m_windowId = 0;
  std::string m_path;
  int m_listener = -1;
  int m_stop[2] = {-1, -1};
  ClientFunction m_onClient;
  CThread m_thread;
  std::mutex m_lock;
  std::vector<std::shared_ptr<HallChannel>> m_channels;
};

// The client's end: one channel per remote window id, opened on first use and opened again after
// it ended. The window layer calls these for ids it marked remote.
class HallLink {
 public:
  // Marks a window id as the hall's (the command line's hall window); incoming messages of its
  // channel go to handler, and signal tells that some wait (see HallChannel).
  static void SetRemoteWindow(std::uint32_t windowId, HallChannel::Handler handler,
                              std::function<void()> signal = nullptr);
  static bool IsRemoteWindow(std::uint32_t windowId);
  // Forgets every remote id and closes their channels.
  static void Reset();

  // TRUE while the hall's endpoint answers.
  static BOOL IsWindow(std::uint32_t windowId);
  static BOOL SendMessageTimeout(std::uint32_t windowId, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT timeoutMs, DWORD_PTR* result);
  static BOOL PostMessage(std::uint32_t windowId, UINT message, WPARAM wParam, LPARAM lParam);
  // Runs the incoming messages of every remote channel on the calling thread.
  static int RunIncoming();
};

// The message as the link carries it: WM_COPYDATA's record copied from lParam.
HallMessage MakeHallMessage(std::uint32_t target, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform
