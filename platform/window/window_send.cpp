// Sends: a message to a window of the same thread is a call; to another thread's window it
// waits in that thread's queue until answered (or until the time-out gives it up).
#include <chrono>

#include "platform/hall/hall_channel.h"
#include "platform/window/window_internal.h"

namespace platform::window_detail {

// Answers the messages that other threads sent to the calling thread. Lock held on entry and
// exit; released while a procedure runs. True when one was handled.
bool HandleSentLocked(std::unique_lock<std::mutex>& lock, ThreadQueue& q) {
  if (q.sent.empty()) return false;
  std::shared_ptr<SentMessage> sent = q.sent.front();
  q.sent.pop_front();
  lock.unlock();
  LRESULT r = CallProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
  lock.lock();
  sent->result = r;
  sent->done = true;
  if (sent->sender) sent->sender->cv.notify_all();
  return true;
}

}  // namespace platform::window_detail

using namespace platform::window_detail;

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                           DWORD_PTR* result) {
  std::unique_lock<std::mutex> lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) {
    lock.unlock();
    // A window of the hall's: the message goes over the link, WM_COPYDATA with its bytes.
    if (!IsRemote(hwnd)) return 0;
    return platform::HallLink::SendMessageTimeout(static_cast<std::uint32_t>(Key(hwnd)), message, wParam,
                                                  lParam, timeoutMs, result);
  }
  std::shared_ptr<ThreadQueue> self = CurrentQueueLocked();
  if (w->queue == self) {
    lock.unlock();
    LRESULT r = CallProc(hwnd, message, wParam, lParam);
    if (result) *result = static_cast<DWORD_PTR>(r);
    return 1;
  }
  std::shared_ptr<ThreadQueue> target = w->queue;
  if (!target->alive) return 0;
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = self;
  target->sent.push_back(sent);
  target->cv.notify_all();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!sent->done) {
    if (HandleSentLocked(lock, *self)) continue;  // a window of ours may be asked meanwhile
    if (RunHallIncomingLocked(lock, *self)) continue;
    if (timeoutMs == INFINITE) {
      self->cv.wait(lock);
    } else if (self->cv.wait_until(lock, deadline) == std::cv_status::timeout && !sent->done) {
      // Given up: take the message back if it is still waiting; an answer that comes later
      // is dropped.
      std::erase(target->sent, sent);
      sent->sender.reset();
      return 0;
    }
  }
  sent->sender.reset();
  if (result) *result = static_cast<DWORD_PTR>(sent->result);
  return 1;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  SendMessageTimeout(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
  return static_cast<LRESULT>(result);
}

namespace platform {

bool WaitForSentMessage(DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(Mutex());
  std::shared_ptr<ThreadQueue> q = CurrentQueueLocked();
  return q->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !q->sent.empty(); });
}

}  // namespace platform
