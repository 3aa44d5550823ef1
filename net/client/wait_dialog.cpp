#include "net/client/wait_dialog.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "net/base/zfk_log.h"
#include "net/base/zfk_util.h"
#include "net/client/game_app.h"
#include "platform/base/profile.h"
#include "platform/base/text_fields.h"
#include "platform/window/icon.h"

IMPLEMENT_DYNAMIC(CWaitDlg, CDialog)

namespace {

// Dialog 142: 207 x 45 dialog units of 9-point 宋体 without a caption; the busy bar along the
// bottom and the text above it, centred.
void RegisterWaitTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::DialogTemplate t;
    t.id = IDD_WAIT;
    t.fontFace = "宋体";
    t.fontPoints = 9;
    t.style = WS_POPUP | WS_BORDER;
    t.cx = 207;
    t.cy = 45;
    t.items = {
        {WC_STATIC, "", IDC_WAIT_BAR, WS_VISIBLE, 5, 32, 197, 9},
        {WC_STATIC, "", IDC_WAIT_TEXT, WS_VISIBLE | SS_CENTER, 17, 12, 174, 18},
    };
    platform::RegisterDialogTemplate(std::move(t));
  });
}

}  // namespace

CWaitDlg::CWaitDlg() : CDialog(IDD_WAIT) {
  platform::RegisterControls();
  RegisterWaitTemplate();
}

CWaitDlg::~CWaitDlg() {
  if (m_hWnd) DestroyWindow();
  FreeBackground();
}

BOOL CWaitDlg::Create(CWnd* parent) { return CDialog::Create(IDD_WAIT, parent); }

void CWaitDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_WAIT_BAR, m_bar);
}

BOOL CWaitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bar.StartAnimation(WAIT_BAR_INTERVAL_MS);
  // The skin path goes to the skin handler as a heap text of 260 bytes, as the skin message
  // carries it; a longer path would be cut into another file's name, so it is refused whole.
  std::string path;
  if (IGameApp* app = GetGameApp()) path = app->GetSkinPath();
  if (path.size() > WAIT_SKIN_PATH_MAX) {
    ZfkLogWrite("wait dialog: skin path of %zu bytes is longer than %zu, the default look is used",
                path.size(), WAIT_SKIN_PATH_MAX);
    path.clear();
  }
  char* text = new char[WAIT_SKIN_PATH_MAX + 1]{};
  std::memcpy(text, path.data(), path.size());
  SendMessage(UM_SKIN, reinterpret_cast<WPARAM>(text), 0);
  return TRUE;
}

BOOL CWaitDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != UM_SKIN) return CDialog::OnMessage(message, wParam, lParam, result);
  *result = OnSkin(wParam, lParam);
  return TRUE;
}

LRESULT CWaitDlg::OnSkin(WPARAM wParam, LPARAM) {
  const std::unique_ptr<char[]> text(reinterpret_cast<char*>(wParam));
  m_skinPath = text ? text.get() : "";
  LoadSkin();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  return 0;
}

void CWaitDlg::FreeBackground() {
  if (m_background) ::DeleteObject(m_background);
  m_background = nullptr;
}

void CWaitDlg::LoadSkin() {
  FreeBackground();
  std::string band, back;
  if (!m_skinPath.empty()) {
    // The picture's file lies beside the skin's ini.
    const std::string name = platform::ReadProfileString("BitmapResource", "CommDlgBK", "", m_skinPath);
    if (!name.empty()) {
      const std::string file = SplitPath(m_skinPath, SPLIT_DRIVE | SPLIT_DIR) + name;
      m_background =
          static_cast<HBITMAP>(::LoadImage(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
      if (!m_background) ZfkLogWrite("wait dialog: skin picture %s could not be loaded", file.c_str());
    }
    band = platform::ReadProfileString("CommColors", "WaitBarfg", "", m_skinPath);
    back = platform::ReadProfileString("CommColors", "WaitBarbg", "", m_skinPath);
  }
  m_bar.SetColors(ParseRgbColor(band.c_str(), WAIT_BAR_BAND_DEFAULT),
                  ParseRgbColor(back.c_str(), WAIT_BAR_BACK_DEFAULT));
}

void CWaitDlg::ShowText(const std::string& text, int seconds) {
  if (!m_hWnd) return;
  Invalidate();  // the text lies on the skin: the old one is painted over first
  SetDlgItemText(IDC_WAIT_TEXT, text);
  // Made before the main window, owned by its thread's hidden window: its place is found when it
  // appears, in the middle of the window it serves.
  if (!IsWindowVisible()) CenterWindow();
  SetForegroundWindow();
  ShowWindow(SW_SHOW);
  if (seconds > 0) {
    // A timer runs at most 0x7FFFFFFF ms (about 24.8 days); a longer time would wrap round in the
    // timer's due time and hide the text at once.
    constexpr int kLongestSeconds = 0x7FFFFFFF / 1000;
    const UINT ms = static_cast<UINT>(std::min(seconds, kLongestSeconds)) * 1000U;
    m_hideTimer = SetTimer(WAIT_HIDE_TIMER, ms);
  } else if (m_hideTimer) {
    // A text shown to stay must not be hidden by the time of a text shown before it.
    KillTimer(m_hideTimer);
    m_hideTimer = 0;
  }
}

void CWaitDlg::OnShowWindow(BOOL show, UINT status) {
  if (show)
    m_bar.StartAnimation(WAIT_BAR_INTERVAL_MS);
  else
    m_bar.StopAnimation();
  CDialog::OnShowWindow(show, status);
}

void CWaitDlg::OnTimer(UINT_PTR id) {
  if (id != WAIT_HIDE_TIMER || !m_hideTimer) {
    CDialog::OnTimer(id);
    return;
  }
  ShowWindow(SW_HIDE);
  KillTimer(m_hideTimer);
  m_hideTimer = 0;
}

void CWaitDlg::DrawBackground(CDC* dc, const RECT& rect) {
  if (!m_background) {
    dc->FillSolidRect(&rect, GetSysColor(COLOR_3DFACE));
    return;
  }
  CDC source;
  source.CreateCompatibleDC(dc);
  HGDIOBJ old = source.SelectObject(m_background);
  const platform::Surface& pixels = m_background->surface;
  dc->StretchBlt(rect.left, rect.top, RectWidth(rect), RectHeight(rect), &source, 0, 0, pixels.Width(),
                 pixels.Height(), SRCCOPY);
  source.SelectObject(old);
}

BOOL CWaitDlg::OnEraseBkgnd(CDC* dc) {
  if (!m_background) return CDialog::OnEraseBkgnd(dc);  // the framework's face colour
  CRect client;
  GetClientRect(&client);
  DrawBackground(dc, client);
  return TRUE;
}

void CWaitDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  DrawBackground(&dc, client);
  m_bar.DrawBands();
}

HBRUSH CWaitDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (ctlColor != CTLCOLOR_STATIC) return CDialog::OnCtlColor(dc, wnd, ctlColor);
  // The text lies on the skin: no background of its own.
  dc->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
}

void CWaitDlg::OnDestroy() {
  FreeBackground();
  if (m_hideTimer) KillTimer(m_hideTimer);
  m_hideTimer = 0;
  CDialog::OnDestroy();
}
