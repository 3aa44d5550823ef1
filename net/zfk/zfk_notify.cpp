#include "net/zfk/zfk_notify.h"

#include <chrono>

bool CZfkThreadQueue::PostNotify(ZfkSourcePtr source, ZfkMessagePtr message) {
  {
    std::lock_guard lock(m_lock);
    // A thread's queue holds a bounded number of messages: a peer that floods a slow receiver
    // loses deliveries (freed here) instead of growing the queue without end. The notice that a
    // connection ended (one per connection) is never lost that way: the receiver must learn it.
    const bool notice = message && (message->code == NTF_SOCKET_CLOSED || message->code == NTF_SOCKET_ERROR);
    if (m_closed || (m_queue.size() >= kCapacity && !notice)) return false;
    m_queue.push_back({ZFK_MSG_NOTIFY, std::move(source), std::move(message)});
  }
  m_cv.notify_one();
  return true;
}

bool CZfkThreadQueue::Get(ZfkNotice& notice, DWORD timeoutMs) {
  std::unique_lock lock(m_lock);
  const auto ready = [this] { return !m_queue.empty() || m_closed; };
  if (timeoutMs == INFINITE) {
    m_cv.wait(lock, ready);
  } else {
    m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
  if (m_queue.empty()) return false;
  notice = std::move(m_queue.front());
  m_queue.pop_front();
  return true;
}

std::size_t CZfkThreadQueue::Size() const {
  std::lock_guard lock(m_lock);
  return m_queue.size();
}

void CZfkThreadQueue::Close() {
  {
    std::lock_guard lock(m_lock);
    m_closed = true;
  }
  m_cv.notify_all();
}
