// Delivers what a connection received to a window, or to a thread's message queue, as the message
// ZFK_MSG_NOTIFY: wParam carries the ZfkSource and lParam the ZfkMessage. From the post on the
// receiver owns both records and takes them back with ZfkTakeNotify, which frees them with the
// owners it fills. A post that fails (the window or thread is gone) frees the records at once; one
// that is discarded later (the window destroyed or the thread ended before it was taken) is freed
// by the drop function registered with the window services.
#pragma once

#include "net/zfk/zfk_notify.h"
#include "platform/window/window.h"

class CZfkWindowTarget : public IZfkNotifyTarget {
 public:
  // Registers, once, the drop function that frees a delivery discarded undelivered.
  explicit CZfkWindowTarget(HWND window);
  // A target that posts to a thread's own queue instead of a window.
  static std::shared_ptr<CZfkWindowTarget> ForThread(DWORD threadId);

  bool PostNotify(ZfkSourcePtr source, ZfkMessagePtr message) override;

 private:
  HWND m_window = nullptr;
  DWORD m_thread = 0;
};

// Registers, once, the drop function that frees a delivery discarded undelivered (every target
// does it; a receiver that re-posts deliveries itself calls it too).
void ZfkRegisterNotifyDrop();
// The records of a ZFK_MSG_NOTIFY, back in owners that free them.
void ZfkTakeNotify(WPARAM wParam, LPARAM lParam, ZfkSourcePtr& source, ZfkMessagePtr& message);
// Deliveries freed because their window or thread was gone before they were taken (every build).
std::uint64_t ZfkDroppedNotifyCount();
