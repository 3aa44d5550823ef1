#include "widgets/popup_notify_dlg.h"

#include "platform/window/work_area.h"

IMPLEMENT_DYNAMIC(CPopupNotifyDlg, CDialog)

int CPopupNotifyDlg::s_openCount = 0;

CPopupNotifyDlg::CPopupNotifyDlg() {
  RECT area{};
  SystemParametersInfo(SPI_GETWORKAREA, sizeof area, &area, 0);
  m_workArea = area;
  m_left = m_workArea.right - 250 - 10 * s_openCount;
}

BOOL CPopupNotifyDlg::Show(UINT templateId, CWnd* foreground) {
  m_rect = CRect(m_left, m_workArea.bottom, m_left + m_width, m_workArea.bottom);
  m_gradient.SetDirection(CGradient::kTopToBottom);
  m_gradient.SetStops({m_startColor, m_startColor, m_endColor});
  // A top-level window of its own (no parent), so it shows above whatever is in front.
  const std::shared_ptr<const bool> alive = AliveToken();
  if (!Create(templateId, nullptr)) {
    // A window that never came is gone as well: the pop-up deletes itself, as it does when its
    // window goes (once only, when the window's end has not done it already).
    if (*alive) delete this;
    return FALSE;
  }
  if (foreground && ::IsWindow(foreground->m_hWnd)) foreground->SetForegroundWindow();
  SetTimer(kSlideTimer, kSlideMs);
  m_counted = true;
  ++s_openCount;
  return TRUE;
}

void CPopupNotifyDlg::StartClose() {
  KillTimer(kShowTimer);
  SetTimer(kSlideTimer, kSlideMs);
  m_direction = kSlidingDown;
}

void CPopupNotifyDlg::OnTimer(UINT_PTR id) {
  if (id == kSlideTimer) {
    Slide();
    return;
  }
  if (id == kShowTimer) {
    KillTimer(kShowTimer);
    SetTimer(kSlideTimer, kSlideMs);
    m_direction = kSlidingDown;
    return;
  }
  CDialog::OnTimer(id);
}

void CPopupNotifyDlg::Slide() {
  const int baseline = m_workArea.bottom;
  if (m_direction == kSlidingUp) {
    m_rect.top -= kSlideStep;
    if (m_rect.top <= baseline - m_height) {
      // The last step lands exactly on the full height (a height that is no multiple of the step
      // would otherwise stay a few pixels short), and the show time starts.
      m_rect.top = baseline - m_height;
      MoveWindow(m_left, m_rect.top, m_width, baseline - m_rect.top);
      ShowWindow(SW_SHOWNA);  // shown where it is, the focus left alone
      KillTimer(kSlideTimer);
      SetTimer(kShowTimer, static_cast<UINT>(m_showTime));
      return;
    }
  } else {
    m_rect.top += kSlideStep;
    if (m_rect.top >= baseline) {
      KillTimer(kSlideTimer);
      DestroyWindow();  // deletes this object (PostNcDestroy)
      return;
    }
  }
  MoveWindow(m_left, m_rect.top, m_width, baseline - m_rect.top);
  ShowWindow(SW_SHOWNA);  // shown where it is, the focus left alone
}

void CPopupNotifyDlg::PaintGradient(CDC* dc) {
  // The whole pop-up's ramp, also while only its top part is up.
  m_gradient.Fill(dc, CRect(0, 0, m_width, m_height), 0, -1, 0);
}

void CPopupNotifyDlg::OnPaint() {
  CPaintDC dc(this);
  PaintGradient(&dc);
}

BOOL CPopupNotifyDlg::OnEraseBkgnd(CDC* dc) {
  PaintGradient(dc);
  return TRUE;
}

HBRUSH CPopupNotifyDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  // The dialog's choice first, so labels that choose their own text colour keep it.
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  if (ctlColor != CTLCOLOR_STATIC) return brush;
  // Labels are hollow: the gradient shows through them.
  dc->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CPopupNotifyDlg::PostNcDestroy() {
  if (m_counted) --s_openCount;
  delete this;
}
