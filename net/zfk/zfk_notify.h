// Where a connection delivers what it received and its own notices: a target that takes one
// ZFK_MSG_NOTIFY with its two records. A thread queue implements it here; a window implements it
// by posting the message to itself once windows exist. The connection holds its targets weakly:
// a target that no longer exists simply receives nothing, and the records are freed.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "net/zfk/zfk_packet.h"
#include "platform/base/types.h"

class IZfkNotifyTarget {
 public:
  virtual ~IZfkNotifyTarget() = default;
  // Hands over one delivery (ZFK_MSG_NOTIFY: source, message). True when it was queued and the
  // target owns both records now; false when it could not be, and the records were freed.
  virtual bool PostNotify(ZfkSourcePtr source, ZfkMessagePtr message) = 0;
};

// One delivery as a receiver takes it off a queue.
struct ZfkNotice {
  UINT message = 0;  // ZFK_MSG_NOTIFY
  ZfkSourcePtr source;
  ZfkMessagePtr record;
};

// The message queue of a thread that receives deliveries (the communication thread).
class CZfkThreadQueue : public IZfkNotifyTarget {
 public:
  // Deliveries a queue holds at most; a post beyond it fails and its records are freed, except
  // the close and error notices, which are always queued.
  static constexpr std::size_t kCapacity = 10000;

  bool PostNotify(ZfkSourcePtr source, ZfkMessagePtr message) override;
  // The oldest delivery, waiting up to timeoutMs: false when none came (or the queue is closed
  // and empty).
  bool Get(ZfkNotice& notice, DWORD timeoutMs);
  std::size_t Size() const;
  // Refuses every later post; what is queued stays until taken or the queue goes.
  void Close();

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_cv;
  std::deque<ZfkNotice> m_queue;
  bool m_closed = false;
};
