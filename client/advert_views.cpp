#include "client/advert_views.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "client/frame_panes.h"
#include "client/game_app_base.h"
#include "engine/core/game_view_host.h"
#include "net/base/zfk_util.h"
#include "platform/skin/skin.h"

namespace {

constexpr int kRowHeight = 22;

platform::DialogItem Item(const char* className, int id, int x, int y, int cx, int cy) {
  platform::DialogItem item;
  item.className = className;
  item.id = id;
  item.style = WS_VISIBLE;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  return item;
}

// The frame's heap copy of the page's address: the pane's from now on, so freed here. No text
// (a null wParam) gives no address.
std::optional<std::string> TakeAddress(WPARAM wParam) {
  const char* copy = reinterpret_cast<const char*>(wParam);
  if (!copy) return std::nullopt;
  std::string address = copy;
  delete[] copy;
  return address;
}

// The table-ready log of the panes (frame_panes.h), for the frame's tests.
void NoteTableReady(CWnd* pane) { NotePaneReady(pane->GetRuntimeClass()->m_lpszClassName); }

std::string Number(std::int32_t value) { return std::to_string(value); }

}  // namespace

BOOL CAdvertWebView::OpenLink(const std::string& url) {
  CGameApp* app = GetClientApp();
  return app ? app->OpenInBrowser(url) : CHtmlCtrl::OpenLink(url);
}

void RegisterAdvertTemplates() {
  static const bool registered = [] {
    platform::RegisterControls();
    // Form 132 names the tab strip's window class, which its first object registers; the plain
    // advert pane has none of its own.
    { CCustomTabCtrl registersItsClass; }
    platform::DialogTemplate advert;
    advert.id = IDD_ADVERT_FORM;
    advert.style = WS_CHILD;
    advert.cx = 187;
    advert.cy = 100;
    advert.items = {Item(CCustomTabCtrl::kClassName, IDC_SCORE_TABS, 0, 0, 187, 12),
                    Item(WC_STATIC, IDC_ADVERT_PAGE, 0, 12, 187, 88)};
    platform::RegisterDialogTemplate(advert);
    platform::DialogTemplate top;
    top.id = IDD_TOP_ADVERT_FORM;
    top.style = WS_CHILD;
    top.cx = 187;
    top.cy = 96;
    top.items = {Item(WC_STATIC, IDC_TOP_ADVERT_PAGE, 0, 0, 187, 96)};
    platform::RegisterDialogTemplate(top);
    return true;
  }();
  (void)registered;
}

// --- CAdHistoryView ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CAdHistoryView, CGameFormView)

CAdHistoryView::CAdHistoryView() : CGameFormView(IDD_ADVERT_FORM) { RegisterAdvertTemplates(); }

const std::string& CAdHistoryView::GetChairName(int chair) const {
  static const std::string none;
  return ValidChair(chair) ? m_chairNames[chair] : none;
}

void CAdHistoryView::OnSkinChanged() { m_skinBitmap = skinppGetBitmapRes("OperateBK"); }

void CAdHistoryView::DoDataExchange(CDataExchange* dx) {
  CGameFormView::DoDataExchange(dx);
  DDX_Control(dx, IDC_SCORE_TABS, m_tabCtrl);
}

void CAdHistoryView::OnInitialUpdate() {
  CGameFormView::OnInitialUpdate();
  SetScrollSizes(MM_TEXT, SIZE{0, 0});
  if (m_scoreList.m_hWnd) return;  // made once
  m_webView.CreateFromStatic(IDC_ADVERT_PAGE, this);
  m_tabCtrl.InsertItem(0, "Corvane", 4);
  m_tabCtrl.InsertItem(1, "积分榜", 5);
  m_tabCtrl.SetCurSel(0);
  m_currentTab = 0;
  if (m_tabCtrl.m_hWnd) m_tabCtrl.ModifyStyle(0, CTCS_TOP | CTCS_AUTOHIDEBUTTONS);

  LOGFONT lf;
  GetObject(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &lf);
  lf.lfHeight = -14;
  lf.lfWeight = FW_NORMAL;
  m_listFont.CreateFontIndirect(&lf);

  CRect client, tabs;
  GetClientRect(&client);
  if (m_tabCtrl.m_hWnd) m_tabCtrl.GetClientRect(&tabs);
  const CRect listRect(0, tabs.Height(), client.Width(), client.Height());
  if (!m_scoreList.Create(LVS_REPORT | LVS_NOSORTHEADER | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL, listRect,
                          this, 0))
    return;
  m_scoreList.AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  if (m_rowHeight.Create(1, kRowHeight, ILC_COLOR32 | ILC_MASK, 0, 1))
    m_scoreList.SetImageList(&m_rowHeight, LVSIL_SMALL);
  std::vector<char> columns(std::begin(SCORE_COLUMNS), std::end(SCORE_COLUMNS));
  char* fields[7] = {};
  const int count = SplitFieldList(columns.data(), fields, 7, nullptr);
  m_scoreList.InsertColumns(count / 2, fields);
  m_scoreList.SetFont(&m_listFont);
  // The pane may have its size before its controls: they take it now.
  Layout(client.Width(), client.Height());
  ShowTab(0);
}

void CAdHistoryView::ShowTab(int tab) {
  m_currentTab = tab;
  if (m_webView.m_hWnd) m_webView.ShowWindow(tab == 0 ? SW_SHOW : SW_HIDE);
  if (m_scoreList.m_hWnd) m_scoreList.ShowWindow(tab != 0 ? SW_SHOW : SW_HIDE);
  m_tabCtrl.SetCurSel(tab);
  if (m_hWnd) Invalidate(TRUE);
}

BOOL CAdHistoryView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (wParam != IDC_SCORE_TABS || !header || header->code != CTCN_SELCHANGE)
    return CGameFormView::OnNotify(wParam, lParam, result);
  // The picked tab is the record's index, the word after its header (the strip's own record).
  ShowTab(reinterpret_cast<const CustomTabNotify*>(lParam)->index);
  *result = 0;
  if (m_currentTab != 0) SetTimer(TIMER_SCORE_TAB, SCORE_TAB_MS, nullptr);
  return TRUE;
}

void CAdHistoryView::OnTimer(UINT_PTR id) {
  if (id != TIMER_SCORE_TAB) {
    CGameFormView::OnTimer(id);
    return;
  }
  KillTimer(TIMER_SCORE_TAB);
  if (m_currentTab != 0) ShowTab(0);
}

void CAdHistoryView::OnTableReady(WPARAM wParam) {
  // Without a text the page becomes an empty address (the top advert pane keeps its page then):
  // as the system does.
  m_webView.Navigate2(TakeAddress(wParam).value_or(std::string()).c_str());
  // A second entry makes the rows again instead of adding four more; the values stay, as they
  // are kept for the pane's life.
  if (m_scoreList.m_hWnd) m_scoreList.DeleteAllItems();
  CGameApp* app = GetGameApp();
  for (int chair = 0; chair < kChairs; ++chair) {
    m_chairNames[chair] = app ? app->GetChairPlayerName(chair) : std::string();
    if (!m_scoreList.m_hWnd) continue;
    m_scoreList.InsertItem(chair, m_chairNames[chair].c_str());
    WriteScoreColumns(chair);
  }
  NoteTableReady(this);
}

void CAdHistoryView::WriteScoreColumns(int row) {
  m_scoreList.SetItemText(row, 1, Number(m_lastRound[row]).c_str());
  m_scoreList.SetItemText(row, 2, Number(m_totalSilver[row]).c_str());
}

void CAdHistoryView::AddRoundScore(int chair, std::int32_t value) {
  if (!ValidChair(chair)) return;
  m_lastRound[chair] = value;
  // The server's values are summed without overflowing: the total stops at the 32-bit limits.
  const std::int64_t total = static_cast<std::int64_t>(m_totalSilver[chair]) + value;
  m_totalSilver[chair] = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      total, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  if (!m_scoreList.m_hWnd) return;
  for (int row = 0; row < kChairs; ++row) WriteScoreColumns(row);
}

void CAdHistoryView::OnSize(UINT type, int cx, int cy) {
  CGameFormView::OnSize(type, cx, cy);
  Layout(cx, cy);
}

void CAdHistoryView::Layout(int cx, int cy) {
  int tabHeight = 0;
  if (m_tabCtrl.m_hWnd) {
    CRect tabs;
    m_tabCtrl.GetClientRect(&tabs);
    tabHeight = tabs.Height();
    m_tabCtrl.MoveWindow(0, 0, cx, tabHeight);
  }
  if (m_webView.m_hWnd) m_webView.MoveWindow(0, tabHeight, cx, cy - tabHeight);
  if (m_scoreList.m_hWnd) m_scoreList.MoveWindow(0, tabHeight, cx, cy - tabHeight);
  Invalidate(TRUE);
}

BOOL CAdHistoryView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == UM_TABLE_READY) {
    OnTableReady(wParam);
    *result = 0;
    return TRUE;
  }
  return CGameFormView::OnMessage(message, wParam, lParam, result);
}

// --- The plain advert panes -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CAdvertPageView, CGameFormView)

CAdvertPageView::CAdvertPageView(UINT templateId, int placeholderId)
    : CGameFormView(templateId), m_placeholderId(placeholderId) {
  RegisterAdvertTemplates();
}

void CAdvertPageView::OnInitialUpdate() {
  CGameFormView::OnInitialUpdate();
  SetScrollSizes(MM_TEXT, SIZE{0, 0});
  if (m_webView.m_hWnd || !m_webView.CreateFromStatic(m_placeholderId, this)) return;
  CRect client;  // the pane may have its size before its web view, which takes it now
  GetClientRect(&client);
  m_webView.MoveWindow(&client);
}

void CAdvertPageView::OnSize(UINT type, int cx, int cy) {
  CGameFormView::OnSize(type, cx, cy);
  if (m_webView.m_hWnd) m_webView.MoveWindow(0, 0, cx, cy);
}

BOOL CAdvertPageView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == UM_TABLE_READY) {
    ShowAddress(TakeAddress(wParam));
    NoteTableReady(this);
    *result = 0;
    return TRUE;
  }
  return CGameFormView::OnMessage(message, wParam, lParam, result);
}

IMPLEMENT_DYNCREATE(CAdvertView, CAdvertPageView)

CAdvertView::CAdvertView() : CAdvertPageView(IDD_ADVERT_FORM, IDC_ADVERT_PAGE) {}

void CAdvertView::OnInitialUpdate() {
  CAdvertPageView::OnInitialUpdate();
  // Form 132's tab strip has no use here: hidden, so that it lies over no part of the page.
  if (HWND tabs = ::GetDlgItem(m_hWnd, IDC_SCORE_TABS)) ::ShowWindow(tabs, SW_HIDE);
}

void CAdvertView::ShowAddress(const std::optional<std::string>& address) {
  m_webView.Navigate2(address.value_or(std::string()).c_str());
}

IMPLEMENT_DYNCREATE(CTopAdvertView, CAdvertPageView)

CTopAdvertView::CTopAdvertView() : CAdvertPageView(IDD_TOP_ADVERT_FORM, IDC_TOP_ADVERT_PAGE) {}

void CTopAdvertView::OnSize(UINT type, int cx, int cy) {
  CAdvertPageView::OnSize(type, cx, cy);
  Invalidate(TRUE);
}

void CTopAdvertView::ShowAddress(const std::optional<std::string>& address) {
  // Without a text this pane keeps the page it shows (the score-history pane empties its own).
  if (address) m_webView.Navigate2(address->c_str());
}
