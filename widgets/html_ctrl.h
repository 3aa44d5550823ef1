// The web views of the panes: `CFixHtmlView`, the browser view with a navigation call that hands
// on POST data and extra headers whole, and `CHtmlCtrl`, such a view living as a plain child
// control of a form in the place of a placeholder control, with no document or frame; it stops
// links to "app:" addresses and hands them to `OnAppCmd`.
#pragma once

#include <string>

#include "platform/controls/web_view.h"

class CFixHtmlView : public CHtmlView {
  DECLARE_DYNCREATE(CFixHtmlView)
 public:
  // Navigates to `url` (null: an empty address) with the flags, the target frame's name and the
  // extra headers (null: none). POST data, when given, are `postLength` bytes of `postData`, or
  // with a length of 0 the bytes before its first NUL.
  void Navigate2(const char* url, DWORD flags = 0, const char* target = nullptr,
                 const char* headers = nullptr, const void* postData = nullptr, DWORD postLength = 0);
};

class CHtmlCtrl : public CFixHtmlView {
  DECLARE_DYNCREATE(CHtmlCtrl)
 public:
  // Puts the view in the place of the parent's control `id`: that control's rectangle, the same
  // id, WS_CHILD | WS_VISIBLE; the placeholder is destroyed. FALSE (and nothing made) when the
  // parent has no such control; else whether the view was made.
  BOOL CreateFromStatic(UINT id, CWnd* parent);

 protected:
  // What follows "app:" in a stopped link; nothing here.
  virtual void OnAppCmd(const std::string& command);
  // "app:" addresses (case ignored) go to OnAppCmd and are cancelled; the rest pass.
  void OnBeforeNavigate2(const std::string& url, DWORD flags, const std::string& target,
                         const std::vector<std::uint8_t>& postData, const std::string& headers,
                         BOOL* cancel) override;
  // WM_DESTROY and WM_MOUSEACTIVATE take the plain window handling, not the view's: there is no
  // document to leave and no frame whose active view could change.
  void OnDestroy() override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The control is a member of its form, not a view that deletes itself.
  void PostNcDestroy() override {}
};
