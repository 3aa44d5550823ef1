// Windows of the hall, another program: their ids reach the hall over the link of platform/hall.
// IsWindow, SendMessage(Timeout) and PostMessage for such an id go over the link (WM_COPYDATA with
// its bytes); what the hall sends to our windows runs on the thread that marked the id, inside its
// message loop or while it waits in a send.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/hall/hall_channel.h"
#include "platform/window/window_internal.h"

namespace platform::window_detail {

bool IsRemote(HWND hwnd) {
  const std::uintptr_t key = Key(hwnd);
  if (key == 0 || key > 0xFFFFFFFFu) return false;
  return HallLink::IsRemoteWindow(static_cast<std::uint32_t>(key));
}

bool RunHallIncomingLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q) {
  if (!q.hallIncoming) return false;
  q.hallIncoming = false;
  lock.unlock();
  HallLink::RunIncoming();
  lock.lock();
  return true;
}

namespace {

static_assert(sizeof(COPYDATASTRUCT) == sizeof(HallCopyData) &&
                  offsetof(COPYDATASTRUCT, cbData) == offsetof(HallCopyData, cbData) &&
                  offsetof(COPYDATASTRUCT, lpData) == offsetof(HallCopyData, lpData),
              "the link reads WM_COPYDATA's record with the window layer's layout");

// A message from the hall to one of our windows: a call of its procedure (on its own thread), with
// WM_COPYDATA's record pointing at the bytes that came. Ids that are not local windows get 0.
LRESULT DeliverFromHall(const HallMessage& message) {
  const HWND target = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(message.target));
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (!Find(target)) return 0;
  }
  if (!message.copyData)
    return ::SendMessage(target, message.message, static_cast<WPARAM>(message.wParam),
                         static_cast<LPARAM>(message.lParam));
  std::vector<std::uint8_t> bytes = message.data;  // the receiver may write into its copy
  COPYDATASTRUCT copy;
  copy.dwData = message.dwData;
  copy.cbData = static_cast<DWORD>(bytes.size());
  copy.lpData = bytes.empty() ? nullptr : bytes.data();
  return ::SendMessage(target, WM_COPYDATA, static_cast<WPARAM>(message.wParam),
                       reinterpret_cast<LPARAM>(&copy));
}

}  // namespace

}  // namespace platform::window_detail

namespace platform {

using namespace window_detail;

void SetRemoteWindow(HWND hwnd) {
  const std::uintptr_t key = Key(hwnd);
  if (key == 0 || key > 0xFFFFFFFFu) return;
  DWORD owner = 0;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    owner = CurrentQueueLocked()->threadId;
  }
  // The reader thread of the link only flags the owner's queue; the owner runs the messages.
  HallLink::SetRemoteWindow(static_cast<std::uint32_t>(key), DeliverFromHall, [owner] {
    std::lock_guard<std::mutex> lock(Mutex());
    const auto it = Queues().find(owner);
    if (it == Queues().end() || !it->second->alive) return;
    it->second->hallIncoming = true;
    it->second->cv.notify_all();
  });
}

BOOL IsRemoteWindow(HWND hwnd) { return IsRemote(hwnd) ? TRUE : FALSE; }

void ForgetRemoteWindows() { HallLink::Reset(); }

}  // namespace platform
