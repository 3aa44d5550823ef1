#include "net/client/zfk_window_target.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<std::uint64_t> g_droppedNotices{0};

// The window services call this for a ZFK_MSG_NOTIFY that is discarded undelivered (its window or
// thread is gone): the records it carries are freed here, and counted.
void DropNotify(UINT, WPARAM wParam, LPARAM lParam) {
  ZfkSourcePtr source;
  ZfkMessagePtr message;
  ZfkTakeNotify(wParam, lParam, source, message);
  g_droppedNotices.fetch_add(1);
}

}  // namespace

void ZfkRegisterNotifyDrop() {
  static std::once_flag once;
  std::call_once(once, [] { platform::SetMessageDropFunction(ZFK_MSG_NOTIFY, &DropNotify); });
}

CZfkWindowTarget::CZfkWindowTarget(HWND window) : m_window(window) { ZfkRegisterNotifyDrop(); }

std::shared_ptr<CZfkWindowTarget> CZfkWindowTarget::ForThread(DWORD threadId) {
  auto target = std::make_shared<CZfkWindowTarget>(nullptr);
  target->m_thread = threadId;
  return target;
}

bool CZfkWindowTarget::PostNotify(ZfkSourcePtr source, ZfkMessagePtr message) {
  const auto wParam = reinterpret_cast<WPARAM>(source.get());
  const auto lParam = reinterpret_cast<LPARAM>(message.get());
  const BOOL posted = m_thread != 0 ? PostThreadMessage(m_thread, ZFK_MSG_NOTIFY, wParam, lParam)
                                    : PostMessage(m_window, ZFK_MSG_NOTIFY, wParam, lParam);
  if (!posted) return false;  // the owners still hold the records and free them
  source.release();           // the receiver (or the drop function) owns them now
  message.release();
  return true;
}

void ZfkTakeNotify(WPARAM wParam, LPARAM lParam, ZfkSourcePtr& source, ZfkMessagePtr& message) {
  source.reset(reinterpret_cast<ZfkSource*>(wParam));
  message.reset(reinterpret_cast<ZfkMessage*>(lParam));
}

std::uint64_t ZfkDroppedNotifyCount() { return g_droppedNotices.load(); }
