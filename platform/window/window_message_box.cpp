// Message boxes: answered by a test's handler when one is set, else by the default button.
#include "platform/window/window_internal.h"

namespace {
// Null means none is set. Both pointers own their function and are read and replaced only under
// Mutex().
std::function<int(const platform::MessageBoxCall&)>* g_messageBoxHandler = nullptr;
std::function<int(const platform::MessageBoxCall&)>* g_messageBoxShow = nullptr;
}  // namespace

using platform::window_detail::Mutex;

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  // A copy, so that the call below runs after the lock is released: a handler that creates a
  // window or sets another handler takes the same non-recursive mutex and would deadlock.
  std::function<int(const platform::MessageBoxCall&)> handler;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    if (g_messageBoxHandler)
      handler = *g_messageBoxHandler;
    else if (g_messageBoxShow)
      handler = *g_messageBoxShow;
  }
  if (handler) {
    platform::MessageBoxCall call;
    call.owner = owner;
    call.text = text ? text : "";
    call.caption = caption ? caption : "";
    call.type = type;
    return handler(call);
  }
  // The low four bits hold the button set; icon and other flags are masked off, so 0x24 leaves 4,
  // MB_YESNO, and the answer is IDYES.
  const UINT buttons = type & 0x0F;
  return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

namespace platform {

void SetMessageBoxHandler(std::function<int(const MessageBoxCall&)> handler) {
  std::lock_guard<std::mutex> lock(Mutex());
  delete g_messageBoxHandler;
  // An empty function is stored as null, which lets MessageBox fall through to g_messageBoxShow.
  g_messageBoxHandler = handler ? new std::function<int(const MessageBoxCall&)>(std::move(handler)) : nullptr;
}

void SetMessageBoxImplementation(std::function<int(const MessageBoxCall&)> show) {
  std::lock_guard<std::mutex> lock(Mutex());
  delete g_messageBoxShow;
  g_messageBoxShow = show ? new std::function<int(const MessageBoxCall&)>(std::move(show)) : nullptr;
}

}  // namespace platform
