/*
 * Builds the event from a flag guarded by a mutex plus a condition variable, so a Set that comes
 * before the Wait is remembered, and wraps one std::thread, reporting a failed start as false.
 */
#include "platform/thread/sync.h"

#include <chrono>
#include <system_error>

void CEvent::Set() {
  {
    std::lock_guard lock(m_mutex);
    m_set = true;
  }
  if (m_manual) {
    m_cv.notify_all();
  } else {
    m_cv.notify_one();
  }
}

void CEvent::Reset() {
  std::lock_guard lock(m_mutex);
  m_set = false;
}

bool CEvent::IsSet() const {
  std::lock_guard lock(m_mutex);
  return m_set;
}

DWORD CEvent::Wait(DWORD timeoutMs) {
  std::unique_lock lock(m_mutex);
  const auto ready = [this] { return m_set; };
  if (timeoutMs == INFINITE) {
    m_cv.wait(lock, ready);
  } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    return WAIT_TIMEOUT;
  }
  // Still under the lock, so when several waiters wake together just one finds the flag set and
  // passes; the others go on waiting.
  if (!m_manual) m_set = false;
  return WAIT_OBJECT_0;
}

bool CThread::Start(std::function<void()> body) {
  if (m_thread.joinable() || !body) return false;
  try {
    m_thread = std::thread(std::move(body));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CThread::Join() {
  if (!m_thread.joinable()) return;
  if (m_thread.get_id() == std::this_thread::get_id()) {
    // A thread cannot wait for itself; let it finish on its own rather than end the process.
    m_thread.detach();
    return;
  }
  m_thread.join();
}
