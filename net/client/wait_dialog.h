// The wait dialog of the communication thread (dialog 142): a text and an animated busy bar on the
// skin's CommDlgBK picture, shown while the UI thread waits for the server. It lives on the
// communication thread, so the bar keeps moving while the UI thread is blocked. The skin's ini
// (the application's skin path) gives the picture and the bar's colours.
#pragma once

#include <string>

#include "platform/window/dialog.h"
#include "widgets/skin_static.h"

inline constexpr UINT IDD_WAIT = 142;
inline constexpr int IDC_WAIT_BAR = 1008;
inline constexpr int IDC_WAIT_TEXT = 1009;
// Sent by the dialog to itself with a heap text (new char[], freed by the handler): the skin path.
inline constexpr UINT UM_SKIN = 0x816C;
// The timer that hides a text shown for a number of seconds.
inline constexpr UINT_PTR WAIT_HIDE_TIMER = 100;
// The busy bar's tick.
inline constexpr UINT WAIT_BAR_INTERVAL_MS = 200;
// The bar's colours when the skin gives none: [CommColors] WaitBarfg (the band) and WaitBarbg.
inline constexpr COLORREF WAIT_BAR_BAND_DEFAULT = RGB(46, 70, 26);
inline constexpr COLORREF WAIT_BAR_BACK_DEFAULT = RGB(115, 148, 66);
// The longest skin path the dialog takes (bytes, without the NUL).
inline constexpr std::size_t WAIT_SKIN_PATH_MAX = 259;

class CWaitDlg : public CDialog {
  DECLARE_DYNAMIC(CWaitDlg)
 public:
  CWaitDlg();
  ~CWaitDlg() override;

  using CDialog::Create;
  // Makes the dialog modeless and hidden, owned by parent.
  BOOL Create(CWnd* parent);
  // Shows the dialog in front with the text; seconds > 0 hides it again after that many seconds,
  // 0 (or less) keeps it until it is hidden, and drops a hiding still pending from before.
  void ShowText(const std::string& text, int seconds);
  // Reads the picture and the bar's colours from the skin ini kept by UM_SKIN.
  void LoadSkin();
  // The skin picture stretched over the rectangle, or the 3-D face colour without one.
  void DrawBackground(CDC* dc, const RECT& rect);

  CSkinStatic& GetBar() { return m_bar; }
  HBITMAP GetBackground() const { return m_background; }
  const std::string& GetSkinPath() const { return m_skinPath; }
  UINT_PTR GetHideTimer() const { return m_hideTimer; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnShowWindow(BOOL show, UINT status) override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnPaint() override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  void OnDestroy() override;

 private:
  LRESULT OnSkin(WPARAM wParam, LPARAM lParam);
  void FreeBackground();

  CSkinStatic m_bar;
  UINT_PTR m_hideTimer = 0;        // 0: no hiding pending
  HBITMAP m_background = nullptr;  // owned
  std::string m_skinPath;
};
