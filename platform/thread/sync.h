// Locks, events and threads with the meanings the client's code relies on: a critical section
// may be entered again by the thread that holds it; an event is manual-reset (stays set until
// reset) or auto-reset (one waiter passes, then it is clear again); waits take a time-out in
// milliseconds and answer WAIT_OBJECT_0 or WAIT_TIMEOUT. A thread is always joined, never killed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/base/types.h"

class CCriticalSection {
 public:
  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  bool TryLock() { return m_mutex.try_lock(); }
  // For std::lock_guard and std::unique_lock.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

 private:
  std::recursive_mutex m_mutex;
};

// Holds a critical section for the life of the guard.
class CSectionLock {
 public:
  explicit CSectionLock(CCriticalSection& section) : m_section(section) { m_section.Lock(); }
  ~CSectionLock() { m_section.Unlock(); }
  CSectionLock(const CSectionLock&) = delete;
  CSectionLock& operator=(const CSectionLock&) = delete;

 private:
  CCriticalSection& m_section;
};

class CEvent {
 public:
  explicit CEvent(bool manualReset = false, bool initiallySet = false)
      : m_manual(manualReset), m_set(initiallySet) {}
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  void Set();
  void Reset();
  // WAIT_OBJECT_0 when the event was (or became) set within the time-out, else WAIT_TIMEOUT.
  // An auto-reset event is cleared by the wait that passes it.
  DWORD Wait(DWORD timeoutMs = INFINITE);
  bool IsSet() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  const bool m_manual;
  bool m_set;
};

// A thread that runs one function and is joined by Join or by the destructor. The function must
// return by itself; callers stop it through their own flag or event, never by killing it.
class CThread {
 public:
  CThread() = default;
  explicit CThread(std::function<void()> body) { Start(std::move(body)); }
  ~CThread() { Join(); }
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts the body; false when a thread is already running or none could be made.
  bool Start(std::function<void()> body);
  void Join();
  bool IsRunning() const { return m_thread.joinable(); }
  // Whether the calling thread is this thread.
  bool IsCurrent() const { return m_thread.get_id() == std::this_thread::get_id(); }

 private:
  std::thread m_thread;
};

// Interlocked counters; the result is the new value.
inline LONG InterlockedIncrement(std::atomic<LONG>& v) { return v.fetch_add(1) + 1; }
inline LONG InterlockedDecrement(std::atomic<LONG>& v) { return v.fetch_sub(1) - 1; }
// Returns the previous value.
inline LONG InterlockedExchange(std::atomic<LONG>& v, LONG value) { return v.exchange(value); }
inline LONG InterlockedCompareExchange(std::atomic<LONG>& v, LONG exchange, LONG comparand) {
  v.compare_exchange_strong(comparand, exchange);
  return comparand;
}
