// CPopupNotifyDlg: the base of the small notice windows that slide up out of the bottom of the
// work area (5 pixels every 20 ms), stay for their show time and slide back down, over a gradient
// from the start colour (upper half) to the end colour. Each one opened while others are open
// stands 10 pixels further left. A pop-up is a top-level window of its own that takes no focus
// when shown; it lives on the heap and deletes itself when its window is gone, so its creator
// never deletes it.
#pragma once

#include "platform/window/dialog.h"
#include "widgets/gradient.h"

class CPopupNotifyDlg : public CDialog {
  DECLARE_DYNAMIC(CPopupNotifyDlg)
 public:
  static constexpr UINT_PTR kSlideTimer = 10;
  static constexpr UINT kSlideMs = 20;
  static constexpr int kSlideStep = 5;
  static constexpr UINT_PTR kShowTimer = 100;
  // Sliding directions.
  static constexpr int kSlidingDown = 0;
  static constexpr int kSlidingUp = 1;

  // Reads the work area; 240 x 120 at work-area right - 250 - 10 x (pop-ups open now), shown for
  // 3 s, white below.
  CPopupNotifyDlg();

  void SetStartColor(COLORREF color) { m_startColor = color; }
  void SetEndColor(COLORREF color) { m_endColor = color; }
  // The baseline (the bottom the pop-up rises from) moves up by that many pixels.
  void RaiseBaseline(int pixels) { m_workArea.bottom -= pixels; }
  void SetLeft(int x) { m_left = x; }
  void SetSize(int width, int height) {
    m_width = width;
    m_height = height;
  }
  void SetShowTime(int seconds) { m_showTime = seconds * 1000; }

  // Makes the window from the template (hidden, zero high on the baseline), brings `foreground`
  // (when it exists) to the front and starts sliding up; the pop-up count grows. FALSE when the
  // window cannot be made: the pop-up is then deleted as well.
  BOOL Show(UINT templateId, CWnd* foreground);
  // Turns the pop-up round: the show time ends and it slides down at the next tick.
  void StartClose();

  // How many pop-ups are open in the process.
  static int GetOpenCount() { return s_openCount; }
  int GetLeft() const { return m_left; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetBaseline() const { return m_workArea.bottom; }
  int GetTop() const { return m_rect.top; }
  int GetDirection() const { return m_direction; }
  int GetShowTime() const { return m_showTime; }
  COLORREF GetStartColor() const { return m_startColor; }
  COLORREF GetEndColor() const { return m_endColor; }
  const CGradient& GetGradient() const { return m_gradient; }

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  void PostNcDestroy() override;

 private:
  void Slide();
  void PaintGradient(CDC* dc);

  COLORREF m_endColor = RGB(255, 255, 255);
  COLORREF m_startColor = RGB(255, 255, 255);
  CRect m_rect;      // while sliding: the top moves, the bottom stays on the baseline
  CRect m_workArea;  // its bottom is the baseline
  int m_left = 0;
  int m_width = 240;
  int m_height = 120;
  int m_showTime = 3000;  // ms
  int m_direction = kSlidingUp;
  CGradient m_gradient;
  bool m_counted = false;

  static int s_openCount;
};
