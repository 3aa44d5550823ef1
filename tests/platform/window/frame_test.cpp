// Frames, views, documents and splitters: the document template makes the document, a maximised
// frame with a top dialog bar and a 1 x 2 splitter holding a 4 x 1 one, panes made by class name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/window/framework_doc.h"
#include "tests/support/test_output.h"

namespace {

constexpr UINT kBarTemplate = 6141;
constexpr UINT kPaneTemplate = 6140;
constexpr int kBarHeightDlu = 16;

std::vector<std::string>* g_frameLog = nullptr;
void FrameLog(const std::string& line) {
  if (g_frameLog) g_frameLog->push_back(line);
}

// A splitter with the thin bars the client uses.
class ThinSplitter : public CSplitterWnd {
 public:
  ThinSplitter() {
    m_cxSplitter = m_cySplitter = 5;
    m_cxSplitterGap = m_cySplitterGap = 5;
    m_cxBorderShare = m_cyBorderShare = 0;
    m_cxBorder = m_cyBorder = 1;
  }
  void OnDrawSplitter(CDC* dc, ESplitType type, const RECT& rect) override {
    if (dc && type == splitBar) {
      dc->FillSolidRect(&rect, RGB(90, 90, 90));
      return;
    }
    CSplitterWnd::OnDrawSplitter(dc, type, rect);
  }
};

// A pane as the client's are: a form view whose one-pixel border lies outside its cell, painting
// itself in a colour of its own.
class Pane : public CFormView {
  DECLARE_DYNCREATE(Pane)
 public:
  Pane() : CFormView(kPaneTemplate) {}
  void OnWindowPosChanging(WINDOWPOS* pos) override {
    CFormView::OnWindowPosChanging(pos);
    pos->x -= 1;
    pos->y -= 1;
    pos->cx += 2;
    pos->cy += 2;
  }
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnDraw(CDC* dc) override {
    CRect r;
    GetClientRect(&r);
    const int id = GetDlgCtrlID();
    static const COLORREF colours[] = {RGB(46, 125, 50),  RGB(21, 101, 192), RGB(255, 193, 7),
                                       RGB(142, 36, 170), RGB(0, 151, 167),  RGB(230, 81, 0)};
    dc->FillSolidRect(&r, colours[(id * 7 + id / 16) % 6]);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    CRect text = r;
    text.DeflateRect(6, 4);
    dc->DrawText("窗格 " + std::to_string(id - AFX_IDW_PANE_FIRST), &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
  }
  void OnInitialUpdate() override {
    FrameLog("initial update " + std::to_string(GetDlgCtrlID() - AFX_IDW_PANE_FIRST));
    SetScrollSizes(MM_TEXT, CSize(0, 0));
    CFormView::OnInitialUpdate();
  }
};
IMPLEMENT_DYNCREATE(Pane, CFormView)

class Doc : public CDocument {
  DECLARE_DYNCREATE(Doc)
 public:
  ~Doc() override { FrameLog("document gone"); }
};
IMPLEMENT_DYNCREATE(Doc, CDocument)

class View : public CView {
  DECLARE_DYNCREATE(View)
};
IMPLEMENT_DYNCREATE(View, CView)

class MainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(MainFrame)
 public:
  int OnCreate(CREATESTRUCT* cs) override {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!m_bar.Create(this, kBarTemplate, CBRS_TOP | CBRS_BORDER_BOTTOM, AFX_IDW_DIALOGBAR)) return -1;
    return 0;
  }
  BOOL OnCreateClient(CREATESTRUCT*, CCreateContext* context) override {
    if (!m_outer.CreateStatic(this, 1, 2)) return FALSE;
    if (!m_outer.CreateView(0, 0, RUNTIME_CLASS(Pane), CSize(600, 0), context)) return FALSE;
    if (!m_inner.CreateStatic(&m_outer, 4, 1, WS_CHILD | WS_VISIBLE, m_outer.IdFromRowCol(0, 1)))
      return FALSE;
    const int heights[] = {36, 138, 100, 0};
    for (int row = 0; row < 4; ++row)
      if (!m_inner.CreateView(row, 0, RUNTIME_CLASS(Pane), CSize(0, heights[row]), context)) return FALSE;
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    FrameLog("frame command " + std::to_string(LOWORD(wParam)));
    return CFrameWnd::OnCommand(wParam, lParam);
  }
  ~MainFrame() override { FrameLog("frame gone"); }
  CDialogBar m_bar;
  ThinSplitter m_outer, m_inner;
};
IMPLEMENT_DYNCREATE(MainFrame, CFrameWnd)

class App : public CWinApp {
 public:
  App() : CWinApp("框架") {}
};

RECT RectIn(HWND hwnd, HWND frame) {
  RECT r, f;
  GetWindowRect(hwnd, &r);
  GetWindowRect(frame, &f);
  OffsetRect(&r, -f.left, -f.top);
  return r;
}

void DispatchPending() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (!AfxPreTranslateMessage(&m)) DispatchMessage(&m);
}

TEST(FrameTest, AMaximisedFrameWithATopBarAndNestedSplitters) {
  platform::SetDisplay(platform::CreateDisplayBackend("memory"));
  std::vector<std::string> log;
  g_frameLog = &log;
  platform::DialogTemplate bar;
  bar.id = kBarTemplate;
  bar.cx = 200;
  bar.cy = kBarHeightDlu;
  platform::DialogItem item;
  item.className = CWnd::FrameworkClassName();  // a plain window stands for a control here
  item.id = 1900;
  item.style = WS_VISIBLE;
  item.x = 4;
  item.y = 2;
  item.cx = 40;
  item.cy = 12;
  bar.items.push_back(item);
  platform::RegisterDialogTemplate(bar);
  platform::DialogTemplate pane;
  pane.id = kPaneTemplate;
  pane.style = WS_CHILD;
  pane.cx = 274;
  pane.cy = 158;
  platform::RegisterDialogTemplate(pane);

  App app;
  app.AddDocTemplate(
      new CSingleDocTemplate(128, RUNTIME_CLASS(Doc), RUNTIME_CLASS(MainFrame), RUNTIME_CLASS(View)));
  app.m_nCmdShow = SW_SHOWMAXIMIZED;
  CCommandLineInfo info;
  app.ParseCommandLine(info);
  ASSERT_TRUE(app.ProcessShellCommand(info));
  auto* frame = dynamic_cast<MainFrame*>(app.m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  DispatchPending();
  HWND f = frame->m_hWnd;
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  CRect client;
  frame->GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, screenW, screenH));

  // The bar along the top, as tall as its template; the outer splitter takes the rest.
  const RECT barRect = RectIn(frame->m_bar.m_hWnd, f);
  const int barH = RectHeight(barRect);
  EXPECT_GT(barH, 10);
  EXPECT_EQ(barRect, (RECT{0, 0, screenW, barH}));
  EXPECT_EQ(RectIn(frame->m_outer.m_hWnd, f), (RECT{0, barH, screenW, screenH}));
  // Pane (0, 0): its cell, 600 wide; the pane covers the cell exactly (border outside).
  EXPECT_EQ(RectIn(frame->m_outer.GetPane(0, 0)->m_hWnd, f), (RECT{0, barH, 600, screenH}));
  // A 5-px bar, then the inner splitter in cell (0, 1).
  const std::vector<RECT> outerBars = frame->m_outer.GetBarRects();
  ASSERT_EQ(outerBars.size(), 1u);
  EXPECT_EQ(outerBars[0], (RECT{600, 0, 605, screenH - barH}));
  EXPECT_EQ(RectIn(frame->m_inner.m_hWnd, f), (RECT{605 + 1, barH + 1, screenW - 1, screenH - 1}));
  // Rows of 36, 138 and 100 with 5-px bars between; the last row takes the rest.
  const int innerH = screenH - barH - 2;
  const int innerX = 606, innerY = barH + 1, innerW = screenW - 1 - 606;
  const int tops[] = {0, 41, 184, 289};
  const int bottoms[] = {36, 179, 284, innerH};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(RectIn(frame->m_inner.GetPane(row, 0)->m_hWnd, f),
              (RECT{innerX, innerY + tops[row], innerX + innerW, innerY + bottoms[row]}));
  }
  int current = 0, minimum = 0;
  frame->m_inner.GetRowInfo(3, current, minimum);
  EXPECT_EQ(current, innerH - 289);
  EXPECT_EQ(frame->m_inner.GetBarRects().size(), 3u);
  EXPECT_EQ(frame->m_inner.GetPane(4, 0), nullptr);
  // Every pane got its initial update; the bar's commands reach the frame.
  EXPECT_EQ(
      std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("initial", 0) == 0; }),
      5);
  frame->m_bar.SendMessage(WM_COMMAND, MAKEWPARAM(1900, 0), 0);
  EXPECT_EQ(log.back(), "frame command 1900");

  const platform::Surface* s = platform::GetWindowSurface(f);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("frame_splitters.png")));
  EXPECT_EQ(s->Pixel(602, barH + 100), 0xFF5A5A5Au);                // the outer bar
  EXPECT_EQ(s->Pixel(700, barH + 1 + 38), 0xFF5A5A5Au);             // the first inner bar
  EXPECT_NE(s->Pixel(300, barH + 300), s->Pixel(700, barH + 300));  // two panes, two colours

  // Dragging the outer bar moves it.
  POINT at{602, 100};
  frame->m_outer.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
  frame->m_outer.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(500, 100));
  frame->m_outer.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(500, 100));
  EXPECT_EQ(frame->m_outer.GetBarRects()[0].left, 500);

  // Closing the frame destroys it with its panes; the document goes with its last view.
  log.clear();
  frame->SendMessage(WM_CLOSE);
  EXPECT_FALSE(IsWindow(f));
  EXPECT_EQ(log, (std::vector<std::string>{"document gone", "frame gone"}));
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  MSG quit;
  EXPECT_TRUE(PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  g_frameLog = nullptr;
}

}  // namespace
