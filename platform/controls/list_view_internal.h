// What the list view and its header share inside this folder: the header's items (the list's
// columns), its height for a font, and per-window state kept until WM_NCDESTROY.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/controls/list_view.h"

namespace platform::controls_detail {

// State of one kind per window, made on first use.
template <class T>
class WindowStates {
 public:
  T& Of(HWND hwnd) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto& slot = m_states[hwnd];
    if (!slot) slot = std::make_unique<T>();
    return *slot;
  }
  T* Find(HWND hwnd) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_states.find(hwnd);
    return it == m_states.end() ? nullptr : it->second.get();
  }
  void Forget(HWND hwnd) {
    std::unique_ptr<T> gone;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_states.find(hwnd);
    if (it == m_states.end()) return;
    gone = std::move(it->second);
    m_states.erase(it);
  }

 private:
  std::mutex m_lock;
  std::unordered_map<HWND, std::unique_ptr<T>> m_states;
};

// The widest column and the most columns a header holds: their widths add up inside an int.
inline constexpr int kMaxColumnWidth = 32767;
inline constexpr int kMaxColumns = 65536;

struct HeaderItem {
  std::string text;
  int width = 0;
  int fmt = HDF_STRING;
  LPARAM lParam = 0;
};

// Copies text into a caller's buffer of `size` bytes, never cutting a UTF-8 character; the bytes
// copied.
inline int CopyTextOut(const std::string& text, char* out, int size) {
  if (!out || size <= 0) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.copy(out, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

// The header's items (the list's columns, left to right); null for a window that is no header.
std::vector<HeaderItem>* HeaderItems(HWND header);
// The header's height for the font it shows.
int HeaderHeight(HWND header);

LRESULT HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::controls_detail
