// The static splitter: a grid of cells separated by bars. A cell's size is its row's or column's
// ideal size (the last takes the rest, one below its minimum is hidden); its pane sits inside the
// cell's border. Bars are drawn by OnDrawSplitter and dragged with the left button.
#include <algorithm>

#include "platform/window/framework_doc.h"

// Rows and columns start with no cells; CreateStatic sets up the grid before CreateView can fill
// it.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

CSplitterWnd::CSplitterWnd()
    : m_cxSplitter(6),
      m_cySplitter(6),
      m_cxSplitterGap(6),
      m_cySplitterGap(6),
      m_cxBorderShare(0),
      m_cyBorderShare(0),
      m_cxBorder(1),
      m_cyBorder(1) {}

// Takes 1 to 16 rows and columns, and refuses a second call while the window exists. The row and
// column tables are filled before CreateEx, because creating a window sends WM_SIZE and the layout
// done by OnSize indexes them.
BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id) {
  if (!parent || rows < 1 || cols < 1 || rows > 16 || cols > 16 || m_hWnd) return FALSE;
  m_rows = rows;
  m_cols = cols;
  m_rowInfo.assign(static_cast<size_t>(rows), Info{});
  m_colInfo.assign(static_cast<size_t>(cols), Info{});
  CRect r;
  parent->GetClientRect(&r);
  if (!CreateEx(0, nullptr, "", style | WS_CHILD, r, parent, id)) return FALSE;
  // The outer splitter places a pane it finds by its cell's id, so the nested one is moved into
  // its cell by this new layout.
  if (auto* outer = dynamic_cast<CSplitterWnd*>(parent)) outer->RecalcLayout();  // a nested splitter
  return TRUE;
}

// Fills an empty cell with a new window of viewClass. The initial size sets the ideal of the whole
// row and column, so the last view made in a row decides: heights of 100 and then 50 leave the row
// at 50.
BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* viewClass, SIZE initial,
                              CCreateContext* context) {
  if (row < 0 || col < 0 || row >= m_rows || col >= m_cols || !viewClass ||
      !viewClass->IsDerivedFrom(RUNTIME_CLASS(CWnd)) || GetPane(row, col))
    return FALSE;
  auto* pane = static_cast<CWnd*>(viewClass->CreateObject());
  if (!pane) return FALSE;
  m_rowInfo[static_cast<size_t>(row)].ideal = initial.cy;
  m_colInfo[static_cast<size_t>(col)].ideal = initial.cx;
  // Taken before Create, since afterwards the pane may have deleted itself and could not be asked.
  std::shared_ptr<const bool> alive = pane->AliveToken();
  if (!pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                    static_cast<UINT>(IdFromRowCol(row, col)), context)) {
    if (*alive) delete pane;  // one whose window came and went has deleted itself
    return FALSE;
  }
  RecalcLayout();
  return TRUE;
}

// Panes are not stored: the cell's child id finds the window each time, so no pointer kept here
// outlives a destroyed pane.
CWnd* CSplitterWnd::GetPane(int row, int col) const {
  if (row < 0 || col < 0 || row >= m_rows || col >= m_cols) return nullptr;
  return FromHandle(::GetDlgItem(m_hWnd, IdFromRowCol(row, col)));
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum) {
  if (row < 0 || row >= m_rows) return;
  m_rowInfo[static_cast<size_t>(row)].ideal = ideal;
  m_rowInfo[static_cast<size_t>(row)].minimum = minimum;
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int minimum) {
  if (col < 0 || col >= m_cols) return;
  m_colInfo[static_cast<size_t>(col)].ideal = ideal;
  m_colInfo[static_cast<size_t>(col)].minimum = minimum;
}

// Reports the size of the last layout, not the ideal, so a hidden row gives 0. A row out of range
// gives 0 for both.
void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const {
  current = minimum = 0;
  if (row < 0 || row >= m_rows) return;
  current = m_rowInfo[static_cast<size_t>(row)].current;
  minimum = m_rowInfo[static_cast<size_t>(row)].minimum;
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& minimum) const {
  current = minimum = 0;
  if (col < 0 || col >= m_cols) return;
  current = m_colInfo[static_cast<size_t>(col)].current;
  minimum = m_colInfo[static_cast<size_t>(col)].minimum;
}

namespace {

// Sizes along one axis: each its ideal (0 when below its minimum), gaps between shown ones, the
// last taking what remains; nothing is ever negative.
template <typename InfoVector>
void LayOut(InfoVector& infos, int total, int gap) {
  // With total 300, gap 6 and ideals 100 and 50 before the last, used goes to 106 and then 162,
  // and the last gets 138. If the second is below its minimum it takes no gap either, and the last
  // gets 194.
  int used = 0;
  for (size_t i = 0; i < infos.size(); ++i) {
    auto& info = infos[i];
    const int remaining = std::max(0, total - used);
    if (i + 1 == infos.size()) {
      info.current = remaining;
    } else {
      const int wanted = info.ideal < info.minimum ? 0 : std::max(0, info.ideal);
      info.current = std::min(wanted, remaining);
      if (info.current > 0) used += info.current + gap;
    }
  }
}

}  // namespace

// Adds up sizes and gaps by the same rule as LayOut, where a hidden cell takes no gap; the two
// must change together. Columns of 100 and 0 with a gap of 6 put the third at 106.
RECT CSplitterWnd::GetCellRect(int row, int col) const {
  if (row < 0 || col < 0 || row >= m_rows || col >= m_cols) return RECT{};
  int x = 0, y = 0;
  for (int c = 0; c < col; ++c)
    if (m_colInfo[static_cast<size_t>(c)].current > 0)
      x += m_colInfo[static_cast<size_t>(c)].current + m_cxSplitterGap;
  for (int r = 0; r < row; ++r)
    if (m_rowInfo[static_cast<size_t>(r)].current > 0)
      y += m_rowInfo[static_cast<size_t>(r)].current + m_cySplitterGap;
  return RECT{x, y, x + m_colInfo[static_cast<size_t>(col)].current,
              y + m_rowInfo[static_cast<size_t>(row)].current};
}

std::vector<RECT> CSplitterWnd::GetBarRects() const {
  std::vector<RECT> bars;
  CRect client;
  GetClientRect(&client);
  // A bar follows every shown column or row that is not the last; it is centred in its gap.
  for (int c = 0; c + 1 < m_cols; ++c) {
    if (m_colInfo[static_cast<size_t>(c)].current <= 0) continue;
    const RECT cell = GetCellRect(0, c);
    const int left = cell.right + (m_cxSplitterGap - m_cxSplitter) / 2;
    bars.push_back(RECT{left, client.top, left + m_cxSplitter, client.bottom});
  }
  for (int r = 0; r + 1 < m_rows; ++r) {
    if (m_rowInfo[static_cast<size_t>(r)].current <= 0) continue;
    const RECT cell = GetCellRect(r, 0);
    const int top = cell.bottom + (m_cySplitterGap - m_cySplitter) / 2;
    bars.push_back(RECT{client.left, top, client.right, top + m_cySplitter});
  }
  return bars;
}

// Sizes are settled along both axes before any pane moves, since GetCellRect reads the finished
// sizes.
void CSplitterWnd::RecalcLayout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  LayOut(m_colInfo, client.Width(), m_cxSplitterGap);
  LayOut(m_rowInfo, client.Height(), m_cySplitterGap);
  for (int r = 0; r < m_rows; ++r) {
    for (int c = 0; c < m_cols; ++c) {
      HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(r, c));
      if (!pane) continue;
      const RECT cell = GetCellRect(r, c);
      // Either size being 0 hides the pane; it keeps its old place until the cell has room again.
      const bool shown = RectWidth(cell) > 0 && RectHeight(cell) > 0;
      if (shown) {
        ::MoveWindow(pane, cell.left + m_cxBorder, cell.top + m_cyBorder,
                     std::max<LONG>(0, RectWidth(cell) - 2 * m_cxBorder),
                     std::max<LONG>(0, RectHeight(cell) - 2 * m_cyBorder), TRUE);
      }
      if ((::IsWindowVisible(pane) != FALSE) != shown && (GetStyle() & WS_VISIBLE))
        ::ShowWindow(pane, shown ? SW_SHOWNA : SW_HIDE);
    }
  }
  // Without a DC, OnDrawSplitter only invalidates the bar, and OnPaint draws it later.
  for (const RECT& bar : GetBarRects()) OnDrawSplitter(nullptr, splitBar, bar);
}

void CSplitterWnd::OnDrawSplitter(CDC* dc, ESplitType type, const RECT& rect) {
  if (!dc) {
    InvalidateRect(&rect, TRUE);
    return;
  }
  switch (type) {
    case splitBorder:
      dc->Draw3dRect(&rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
      return;
    case splitBar: {
      dc->FillSolidRect(&rect, GetSysColor(COLOR_3DFACE));
      // The shape tells the direction; a square bar counts as vertical.
      const bool vertical = RectHeight(rect) >= RectWidth(rect);
      if (vertical) {
        dc->FillSolidRect(rect.left, rect.top, 1, RectHeight(rect), GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->FillSolidRect(rect.right - 1, rect.top, 1, RectHeight(rect), GetSysColor(COLOR_BTNSHADOW));
      } else {
        dc->FillSolidRect(rect.left, rect.top, RectWidth(rect), 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->FillSolidRect(rect.left, rect.bottom - 1, RectWidth(rect), 1, GetSysColor(COLOR_BTNSHADOW));
      }
      return;
    }
    case splitBox:
    case splitIntersection:
      dc->FillSolidRect(&rect, GetSysColor(COLOR_3DFACE));
      return;
  }
}

BOOL CSplitterWnd::OnEraseBkgnd(CDC*) { return TRUE; }  // OnPaint covers everything

void CSplitterWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // The fill goes first, as the borders and bars are drawn over it.
  dc.FillSolidRect(&client, GetSysColor(COLOR_3DFACE));
  if (m_cxBorder > 0 || m_cyBorder > 0) {
    for (int r = 0; r < m_rows; ++r)
      for (int c = 0; c < m_cols; ++c) {
        const RECT cell = GetCellRect(r, c);
        if (RectWidth(cell) > 0 && RectHeight(cell) > 0) OnDrawSplitter(&dc, splitBorder, cell);
      }
  }
  for (const RECT& bar : GetBarRects()) OnDrawSplitter(&dc, splitBar, bar);
}

void CSplitterWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // LayOut changes only the current sizes, so ideals survive a small window: a first column of 200
  // shrinks to 150 in a client 150 wide and is 200 again when there is room.
  RecalcLayout();
}

// Tells which bar lies under p: column bar c as c, row bar r as -r - 1, so row 0 is -1 and differs
// from column 0. The whole gap counts, not only the drawn bar, and a column wins where two bars
// cross.
bool CSplitterWnd::BarAt(CPoint p, int* bar) const {
  for (int c = 0; c + 1 < m_cols; ++c) {
    if (m_colInfo[static_cast<size_t>(c)].current <= 0) continue;
    const RECT cell = GetCellRect(0, c);
    if (p.x >= cell.right && p.x < cell.right + m_cxSplitterGap) {
      *bar = c;
      return true;
    }
  }
  for (int r = 0; r + 1 < m_rows; ++r) {
    if (m_rowInfo[static_cast<size_t>(r)].current <= 0) continue;
    const RECT cell = GetCellRect(r, 0);
    if (p.y >= cell.bottom && p.y < cell.bottom + m_cySplitterGap) {
      *bar = -r - 1;
      return true;
    }
  }
  return false;
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point) {
  int bar = 0;
  if (!BarAt(point, &bar)) return;
  m_dragBar = bar;
  m_dragging = true;
  // With the capture, moves and the button's release reach the splitter even when the pointer is
  // over a pane or outside.
  SetCapture();
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point) {
  if (!m_dragging) return;
  // The cell before the bar takes the size up to the pointer.
  if (m_dragBar >= 0) {
    const RECT cell = GetCellRect(0, m_dragBar);
    // Below the column's minimum LayOut hides it together with its bar, but m_dragBar still names
    // it, so pulling back within the same drag brings it out again.
    m_colInfo[static_cast<size_t>(m_dragBar)].ideal = std::max<int>(0, point.x - cell.left);
  } else {
    const int row = -m_dragBar - 1;
    const RECT cell = GetCellRect(row, 0);
    m_rowInfo[static_cast<size_t>(row)].ideal = std::max<int>(0, point.y - cell.top);
  }
  RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint) {
  if (!m_dragging) return;
  // ReleaseCapture sends WM_CAPTURECHANGED before it returns, so OnCaptureChanged runs inside that
  // call and finds the drag already over.
  m_dragging = false;
  ::ReleaseCapture();
}

// Also ends a drag when another window takes the capture; the size reached stays, as each move was
// applied at once.
void CSplitterWnd::OnCaptureChanged(CWnd*) { m_dragging = false; }

BOOL CSplitterWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  POINT p;
  ::GetCursorPos(&p);
  ScreenToClient(&p);
  int bar = 0;
  // Over a pane wnd is not the splitter, and the base class chooses the cursor.
  if (wnd && wnd->m_hWnd == m_hWnd && BarAt(CPoint(p), &bar)) {
    ::SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
    return TRUE;
  }
  return CWnd::OnSetCursor(wnd, hitTest, message);
}
