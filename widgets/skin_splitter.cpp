/*
 * Sets the splitter's metrics and paints its borders and bars in the chosen look. Changing the
 * look or the bitmaps invalidates an existing window, and OnDrawSplitter then picks the drawing by
 * part type and m_drawMode.
 */
#include "widgets/skin_splitter.h"

IMPLEMENT_DYNAMIC(CSkinSplitterWnd, CSplitterWnd)

CSkinSplitterWnd::CSkinSplitterWnd() : m_barColor(GetSysColor(COLOR_BTNSHADOW)) {
  m_cxSplitter = m_cySplitter = 5;
  m_cxSplitterGap = m_cySplitterGap = 5;
  m_cxBorderShare = m_cyBorderShare = 0;
  m_cxBorder = m_cyBorder = 1;
}

void CSkinSplitterWnd::SetDrawMode(int mode) {
  if (mode < kShadowFrame || mode > kColourBars) return;
  m_drawMode = mode;
  if (m_hWnd) Invalidate(TRUE);
}

void CSkinSplitterWnd::SetBarBitmaps(HBITMAP vertical, HBITMAP horizontal) {
  m_verticalBar = vertical;
  m_horizontalBar = horizontal;
  if (m_hWnd) Invalidate(TRUE);
}

void CSkinSplitterWnd::OnDrawSplitter(CDC* dc, ESplitType type, const RECT& rect) {
  // Boxes, intersections and calls without a context keep the framework's handling in every look.
  if (!dc || type == splitBox || type == splitIntersection) {
    CSplitterWnd::OnDrawSplitter(dc, type, rect);
    return;
  }
  if (type == splitBorder) {
    switch (m_drawMode) {
      case kShadowFrame:
        dc->Draw3dRect(&rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DHILIGHT));
        break;
      case kGreyFrame:
        dc->Draw3dRect(&rect, GetSysColor(COLOR_GRAYTEXT), GetSysColor(COLOR_3DHILIGHT));
        break;
      case kColourBars:
        dc->Draw3dRect(&rect, m_barColor, m_barColor);
        break;
      default:
        break;  // the bitmap looks have no borders
    }
    return;
  }
  // The framework's bar comes first, so it remains visible in the shadow look or when no bitmap is
  // set.
  CSplitterWnd::OnDrawSplitter(dc, splitBar, rect);
  switch (m_drawMode) {
    case kGreyFrame:
    case kColourBars:
      dc->FillSolidRect(&rect, m_barColor);
      break;
    case kBitmapBars:
    case kBitmapBarsWithGrip: {
      // A square bar counts as vertical: 5 x 5 takes m_verticalBar.
      HBITMAP bitmap = RectHeight(rect) >= RectWidth(rect) ? m_verticalBar : m_horizontalBar;
      if (bitmap) TileBitmap(dc->m_hDC, rect, bitmap, m_barColor);
      break;
    }
    default:
      break;
  }
}
