// Documents, views, frames, dialog bars and the single-document template; the application's
// document parts.
#include "platform/window/framework_doc.h"

#include <algorithm>

namespace platform::window_detail {
// Builds and tears down a document, its frame window and its view from runtime class records. The
// application asks its template for a document; the template creates document and frame, and hands
// a creation context to the frame, which passes it on to the view so that the view can attach
// itself to the document. Initial updates go out once those windows exist. Teardown runs the other
// way: a destroyed view detaches, and when the last one is gone the template deletes the document.
void ForgetApp(CWinApp* app);
}

// --- Documents -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDocument, CObject)

CDocument::~CDocument() {
  // A view can outlive its document; with the pointer cleared, its later OnDestroy does not call
  // into freed memory.
  for (CView* view : m_views) view->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view) {
  if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
  m_views.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  std::erase(m_views, view);
  if (view) view->m_pDocument = nullptr;
  // Must stay the last statement, since no member may be touched once the template has deleted the
  // document.
  if (m_views.empty() && m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);  // deletes this
}

void CDocument::UpdateAllViews(CView* sender) {
  for (CView* view : m_views)
    if (view != sender) view->Invalidate();
}

// --- Views -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CFormView, CScrollView)

int CView::OnCreate(CREATESTRUCT* cs) {
  // Returning -1 from here makes window creation fail.
  if (CWnd::OnCreate(cs) == -1) return -1;
  // This is the context pointer that was given to Create. It may be null, and the view then has no
  // document.
  auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  if (m_pDocument) m_pDocument->RemoveView(this);
  CWnd::OnDestroy();
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnDraw(&dc);
}

BOOL CView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // InitialUpdateFrame sends this to the frame's descendants; TRUE marks it as handled, so CWnd
  // does not see it.
  if (message == WM_INITIALUPDATE) {
    OnInitialUpdate();
    *result = 0;
    return TRUE;
  }
  return CWnd::OnMessage(message, wParam, lParam, result);
}

void CScrollView::SetScrollSizes(int, SIZE total) { m_total = total; }

BOOL CFormView::Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                       UINT id, void* context) {
  const platform::DialogTemplate* tmpl = platform::FindDialogTemplate(m_templateId);
  if (!tmpl) return FALSE;
  // Drops the font of an earlier Create before a new one is made.
  m_font.DeleteObject();
  // Converts points to pixels at 96 dpi: 9 points give 9 * 96 / 72 = 12. The minus sign asks for
  // character height, not cell height.
  m_font.CreateFont(-(tmpl->fontPoints * 96 / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                    tmpl->fontFace.c_str());
  if (!CScrollView::Create(className, title, style, rect, parent, id, context)) return FALSE;
  if (!platform::CreateTemplateControls(m_hWnd, *tmpl, m_font)) {
    // Destroying the window also runs OnDestroy, which detaches the view and can delete the
    // document.
    DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

void CFormView::OnInitialUpdate() {
  // FALSE copies from the members to the controls, so the form first shows the members' values.
  UpdateData(FALSE);
  CScrollView::OnInitialUpdate();
}

BOOL CFormView::PreTranslateMessage(MSG* msg) {
  // IsChild is false for the form's own window, so just keys aimed at controls inside it are
  // handled.
  if (msg->message != WM_KEYDOWN || !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
  if (msg->wParam == VK_RETURN) {
    // Enter in a control that does not take every key is the form's OK, as in a dialog.
    if (::SendMessage(msg->hwnd, WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS) return FALSE;
    ::SendMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, 0 /* BN_CLICKED */), 0);
    return TRUE;
  }
  if (msg->wParam != VK_TAB) return FALSE;
  if (::SendMessage(msg->hwnd, WM_GETDLGCODE, VK_TAB, 0) & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return FALSE;
  // GetKeyState is negative while the key is down, so Shift+Tab moves to the previous control.
  HWND next = ::GetNextDlgTabItem(m_hWnd, msg->hwnd, GetKeyState(VK_SHIFT) < 0);
  if (next) ::SetFocus(next);
  return TRUE;
}

BOOL CFormView::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, GetSysColor(COLOR_3DFACE));
  return TRUE;
}

// --- Frames ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BOOL CFrameWnd::LoadFrame(UINT, DWORD style, CWnd* parent, CCreateContext* context) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  // Leaves an eighth of the screen free on each side: 1920 by 1080 gives 240, 135 to 1680, 945.
  const CRect rect(cx / 8, cy / 8, cx * 7 / 8, cy * 7 / 8);
  std::string title = AfxGetApp() ? AfxGetApp()->m_pszAppName : std::string();
  // WS_VISIBLE is removed so that the frame stays hidden until ActivateFrame shows it, after the
  // views are filled.
  return CreateEx(0, nullptr, title.c_str(), style & ~WS_VISIBLE, rect, parent, 0, context);
}

int CFrameWnd::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
  // The view is created while the frame itself is still being created, so a failed view makes
  // LoadFrame fail too.
  if (!OnCreateClient(cs, context)) return -1;
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext* context) {
  // Having no view class is not an error; the frame just stays empty.
  if (context && context->m_pNewViewClass) return CreateView(context) != nullptr;
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  if (!context || !context->m_pNewViewClass || !context->m_pNewViewClass->IsDerivedFrom(RUNTIME_CLASS(CWnd)))
    return nullptr;
  auto* view = static_cast<CWnd*>(context->m_pNewViewClass->CreateObject());
  if (!view) return nullptr;
  std::shared_ptr<const bool> alive = view->AliveToken();
  // The empty rectangle is enough, because RecalcLayout later sizes the pane whose id is
  // AFX_IDW_PANE_FIRST.
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id, context)) {
    if (*alive) delete view;  // one whose window came and went has deleted itself
    return nullptr;
  }
  // The class need only derive from CWnd, so the cast may give null; the first real view stays the
  // active one.
  if (auto* v = dynamic_cast<CView*>(view); v && !m_pActiveView) m_pActiveView = v;
  return view;
}

void CFrameWnd::AddControlBar(CWnd* bar) {
  if (bar && std::find(m_bars.begin(), m_bars.end(), bar) == m_bars.end()) m_bars.push_back(bar);
}

void CFrameWnd::RemoveControlBar(CWnd* bar) { std::erase(m_bars, bar); }

// Stacks the bars from the top in the order they were added and gives the pane what is left. With
// a client height of 600 and bars of 30 and 40, the bars sit at 0 and 30 and the pane gets 530
// from 70 down.
void CFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd) return;
  CRect rest;
  GetClientRect(&rest);
  for (CWnd* bar : m_bars) {
    // Hidden bars and bars without a window take no space.
    if (!bar->m_hWnd || !bar->IsWindowVisible()) continue;
    int height = 0;
    if (auto* dialogBar = dynamic_cast<CDialogBar*>(bar)) height = dialogBar->m_sizeDefault.cy;
    bar->MoveWindow(rest.left, rest.top, rest.Width(), height);
    rest.top += height;
  }
  if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
    ::MoveWindow(pane, rest.left, rest.top, rest.Width(), std::max<LONG>(rest.Height(), 0), TRUE);
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A minimized frame has no useful client area, so the last layout is kept.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, GetSysColor(COLOR_3DFACE));
  return TRUE;
}

void CFrameWnd::ActivateFrame(int showCommand) {
  if (showCommand == -1) showCommand = AfxGetApp() ? AfxGetApp()->m_nCmdShow : SW_SHOW;
  ShowWindow(showCommand);
  ::SetForegroundWindow(m_hWnd);
}

CDocument* CFrameWnd::GetActiveDocument() const {
  return m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
}

namespace {
// Walks the window tree depth first; a parent gets the message before its own children.
void SendToDescendants(HWND hwnd, UINT message) {
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessage(child, message, 0, 0);
    SendToDescendants(child, message);
  }
}
}  // namespace

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible) {
  SendToDescendants(m_hWnd, WM_INITIALUPDATE);
  if (makeVisible && m_hWnd) ActivateFrame();
}

// --- Dialog bars -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialogBar, CDialog)

CDialogBar::~CDialogBar() {
  if (m_frame) m_frame->RemoveControlBar(this);
}

BOOL CDialogBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id) {
  const platform::DialogTemplate* tmpl = platform::FindDialogTemplate(templateId);
  if (!tmpl || !parent) return FALSE;
  // Works on a copy, so the style changes do not reach the shared template.
  platform::DialogTemplate bar = *tmpl;
  bar.style = (bar.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)) | WS_CHILD | WS_VISIBLE;
  if (!CreateFromTemplate(bar, parent)) return FALSE;
  ::SetWindowLong(m_hWnd, GWLP_ID, static_cast<LONG>(id));
  CRect r;
  GetClientRect(&r);
  // The client height measured here is the height RecalcLayout gives the bar.
  m_sizeDefault = r.Size();
  m_barStyle = style;
  m_frame = dynamic_cast<CFrameWnd*>(parent);
  if (m_frame) {
    m_frame->AddControlBar(this);
    m_frame->RecalcLayout();
  }
  return TRUE;
}

BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND parent = ::GetParent(m_hWnd);  // the bar's commands are the frame's
  if (parent) ::SendMessage(parent, WM_COMMAND, wParam, lParam);
  // CDialog's own command handling is bypassed, so OK or Cancel in a bar does not end it like a
  // dialog.
  return TRUE;
}

BOOL CDialogBar::PreTranslateMessage(MSG*) { return FALSE; }  // keys go on to the frame's panes

BOOL CDialogBar::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, GetSysColor(COLOR_3DFACE));
  if (m_barStyle & CBRS_BORDER_BOTTOM)
    dc->FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, GetSysColor(COLOR_BTNSHADOW));
  return TRUE;
}

// --- The single-document template ----------------------------------------------------------

CSingleDocTemplate::~CSingleDocTemplate() {
  CDocument* doc = m_pOnlyDoc;
  // Both links are cut before the delete, so nothing the document does while dying can lead to a
  // second delete through RemoveDocument.
  m_pOnlyDoc = nullptr;
  if (doc) {
    doc->m_pDocTemplate = nullptr;
    delete doc;
  }
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char*, BOOL makeVisible) {
  if (m_pOnlyDoc) return nullptr;  // one document at a time
  if (!m_pDocClass || !m_pDocClass->IsDerivedFrom(RUNTIME_CLASS(CDocument)) || !m_pFrameClass ||
      !m_pFrameClass->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd)))
    return nullptr;
  auto* doc = static_cast<CDocument*>(m_pDocClass->CreateObject());
  if (!doc) return nullptr;
  if (!doc->OnNewDocument()) {
    delete doc;
    return nullptr;
  }
  // Linked before the frame is created, because a view that fails during creation may already need
  // RemoveDocument. Until here a plain delete is enough.
  doc->m_pDocTemplate = this;
  m_pOnlyDoc = doc;
  auto* frame = static_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
  if (!frame) {
    RemoveDocument(doc);
    return nullptr;
  }
  CCreateContext context;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = doc;
  context.m_pNewDocTemplate = this;
  context.m_pCurrentFrame = frame;
  std::shared_ptr<const bool> alive = frame->AliveToken();
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
    if (*alive) delete frame;  // one whose window came and went has deleted itself
    // If the view attached and was destroyed again, its detaching has already deleted the document
    // and cleared m_pOnlyDoc. Only the pointer value is compared.
    if (m_pOnlyDoc == doc) RemoveDocument(doc);
    return nullptr;
  }
  if (CWinThread* thread = CWinThread::GetCurrent(); thread && !thread->m_pMainWnd)
    thread->m_pMainWnd = frame;
  if (!::GetMainWindow()) ::SetMainWindow(frame->m_hWnd);
  frame->InitialUpdateFrame(doc, makeVisible);
  return doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* doc) {
  // Ignores null and a document this template does not hold.
  if (!doc || doc != m_pOnlyDoc) return;
  m_pOnlyDoc = nullptr;
  doc->m_pDocTemplate = nullptr;
  delete doc;
}

// --- The application's document parts ------------------------------------------------------

CWinApp::~CWinApp() {
  // The application owns its template, and deleting it also deletes a document that is still open.
  delete m_pDocTemplate;
  m_pDocTemplate = nullptr;
  platform::window_detail::ForgetApp(this);
}

void CWinApp::AddDocTemplate(CDocTemplate* tmpl) {
  // Adding the same template again must not delete the one being kept.
  if (m_pDocTemplate == tmpl) return;
  delete m_pDocTemplate;
  m_pDocTemplate = tmpl;
}

BOOL CWinApp::OnFileNew() {
  return m_pDocTemplate && m_pDocTemplate->OpenDocumentFile(nullptr) ? TRUE : FALSE;
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  // Commands other than FileNew do nothing here and count as success.
  return info.m_nShellCommand == CCommandLineInfo::FileNew ? OnFileNew() : TRUE;
}
