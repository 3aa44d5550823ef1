#include "net/client/zfk_window_target.h"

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
  source.release();           // the receiver owns them now
  message.release();
  return true;
}

void ZfkTakeNotify(WPARAM wParam, LPARAM lParam, ZfkSourcePtr& source, ZfkMessagePtr& message) {
  source.reset(reinterpret_cast<ZfkSource*>(wParam));
  message.reset(reinterpret_cast<ZfkMessage*>(lParam));
}
