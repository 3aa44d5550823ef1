// Frames, views and documents: the single-document template that makes a document, its frame
// and the frame's view from class names; the frame that lays out its top dialog bar and the pane
// AFX_IDW_PANE_FIRST; views (plain, scrolling, and form views built from a dialog template); and
// the static splitter whose cells hold panes made by class name.
#pragma once

#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/framework.h"

inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
inline constexpr UINT AFX_IDW_DIALOGBAR = 0xE805;
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_TOP = 0x2000;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr UINT WM_INITIALUPDATE = 0x0364;  // sent to every view once its frame is made
inline constexpr int MM_TEXT = 1;

class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;

// What a frame and its panes are made with: the view class to make, the document it shows.
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocument : public CObject {
  DECLARE_DYNCREATE(CDocument)
 public:
  ~CDocument() override;
  virtual BOOL OnNewDocument() { return TRUE; }
  void AddView(CView* view);
  // Removes the view; the last view gone deletes the document when it is its template's.
  void RemoveView(CView* view);
  const std::vector<CView*>& GetViews() const { return m_views; }
  void UpdateAllViews(CView* sender);
  void SetModifiedFlag(BOOL modified = TRUE) { m_modified = modified != FALSE; }
  BOOL IsModified() const { return m_modified; }
  CDocTemplate* m_pDocTemplate = nullptr;

 private:
  std::vector<CView*> m_views;
  bool m_modified = false;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CDocument* GetDocument() const { return m_pDocument; }
  // Draws the view; the default draws nothing.
  virtual void OnDraw(CDC* /*dc*/) {}
  virtual void OnInitialUpdate() { Invalidate(); }
  CDocument* m_pDocument = nullptr;

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnDestroy() override;
  void OnPaint() override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void PostNcDestroy() override { delete this; }  // views are made by name and own themselves
};

// A view with scroll sizes. The client's panes set a zero size and never scroll; the sizes are
// kept for GetTotalSize.
class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)
 public:
  void SetScrollSizes(int mapMode, SIZE total);
  SIZE GetTotalSize() const { return m_total; }
  CPoint GetScrollPosition() const { return CPoint(0, 0); }

 private:
  SIZE m_total{};
};

// A view built from a dialog template: its controls are made with the view, Tab moves between
// them, Enter in one is the form's WM_COMMAND IDOK, and the background is the 3-D face colour.
class CFormView : public CScrollView {
  DECLARE_DYNAMIC(CFormView)
 public:
  explicit CFormView(UINT templateId) : m_templateId(templateId) {}
  BOOL Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Fills the controls from the members (UpdateData(FALSE)), then the view's initial update.
  void OnInitialUpdate() override;
  UINT GetTemplateId() const { return m_templateId; }

 protected:
  BOOL OnEraseBkgnd(CDC* dc) override;
  CFont m_font;  // the template's font, for its controls
  UINT m_templateId;
};

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  // Makes the frame (WM_CREATE makes the panes through OnCreateClient).
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* parent = nullptr, CCreateContext* context = nullptr);
  // Makes the frame's client: by default one view of the context's view class as the pane.
  virtual BOOL OnCreateClient(CREATESTRUCT* cs, CCreateContext* context);
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  // Places the dialog bars along the top and gives the rest to the pane AFX_IDW_PANE_FIRST.
  virtual void RecalcLayout(BOOL notify = TRUE);
  // Shows the frame (the application's show command for the main frame).
  virtual void ActivateFrame(int showCommand = -1);
  // Sends WM_INITIALUPDATE to every view and shows the frame.
  void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
  CView* GetActiveView() const { return m_pActiveView; }
  void SetActiveView(CView* view) { m_pActiveView = view; }
  CDocument* GetActiveDocument() const;
  // Menus do not exist here: accepted and ignored.
  BOOL SetMenu(void* /*menu*/) { return TRUE; }
  // Registers a bar that RecalcLayout places along the top (done by CDialogBar::Create).
  void AddControlBar(CWnd* bar);
  void RemoveControlBar(CWnd* bar);

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void PostNcDestroy() override { delete this; }  // frames made by name own themselves

  CView* m_pActiveView = nullptr;
  std::vector<CWnd*> m_bars;
};

// A row of controls from a dialog template along the top of a frame; its commands go to the
// frame. CBRS_BORDER_BOTTOM draws a line under it.
class CDialogBar : public CDialog {
  DECLARE_DYNAMIC(CDialogBar)
 public:
  CDialogBar() = default;
  ~CDialogBar() override;
  using CDialog::Create;
  BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id);
  SIZE m_sizeDefault{};  // the template's size in pixels
  DWORD GetBarStyle() const { return m_barStyle; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnEraseBkgnd(CDC* dc) override;

 private:
  DWORD m_barStyle = 0;
  CFrameWnd* m_frame = nullptr;
};

// The shell command of a start: a new document.
class CCommandLineInfo {
 public:
  enum Command { FileNew, FileOpen, FileNothing };
  Command m_nShellCommand = FileNew;
};

class CDocTemplate : public CObject {
 public:
  CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
               const CRuntimeClass* viewClass)
      : m_nIDResource(resourceId),
        m_pDocClass(docClass),
        m_pFrameClass(frameClass),
        m_pViewClass(viewClass) {}
  // A new document, its frame and the frame's view; null when any of them cannot be made.
  virtual CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) = 0;
  virtual void RemoveDocument(CDocument* doc) = 0;
  UINT m_nIDResource;

 protected:
  const CRuntimeClass* m_pDocClass;
  const CRuntimeClass* m_pFrameClass;
  const CRuntimeClass* m_pViewClass;
};

class CSingleDocTemplate : public CDocTemplate {
 public:
  using CDocTemplate::CDocTemplate;
  ~CSingleDocTemplate() override;
  CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) override;
  void RemoveDocument(CDocument* doc) override;
  CDocument* GetDocument() const { return m_pOnlyDoc; }

 private:
  CDocument* m_pOnlyDoc = nullptr;
};

// A splitter with a fixed grid of panes (at most 16 x 16), nested splitters allowed. Each row and
// column has an ideal and a minimum size; a row or column whose ideal size is below its minimum is
// hidden; the last one takes what remains. Bars lie in the gaps between cells and can be dragged.
class CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)
 public:
  CSplitterWnd();
  BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                    UINT id = AFX_IDW_PANE_FIRST);
  // Makes the pane of that cell from a class name (a CWnd class); its initial size becomes the
  // row's ideal height and the column's ideal width.
  virtual BOOL CreateView(int row, int col, const CRuntimeClass* viewClass, SIZE initial,
                          CCreateContext* context);
  CWnd* GetPane(int row, int col) const;
  int IdFromRowCol(int row, int col) const { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
  int GetRowCount() const { return m_rows; }
  int GetColumnCount() const { return m_cols; }
  void SetRowInfo(int row, int ideal, int minimum);
  void SetColumnInfo(int col, int ideal, int minimum);
  void GetRowInfo(int row, int& current, int& minimum) const;
  void GetColumnInfo(int col, int& current, int& minimum) const;
  // Lays out the panes (all moved, then the bars redrawn).
  virtual void RecalcLayout();

  enum ESplitType { splitBox, splitBar, splitIntersection, splitBorder };
  // Draws one part; with a null DC only marks its rectangle for painting.
  virtual void OnDrawSplitter(CDC* dc, ESplitType type, const RECT& rect);

  // The rectangles of the cells, the bars and the borders, from the last layout (client pixels).
  RECT GetCellRect(int row, int col) const;
  std::vector<RECT> GetBarRects() const;

 protected:
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnCaptureChanged(CWnd* wnd) override;

  // The metrics: bar width and height, gaps between cells, border share and border width.
  int m_cxSplitter, m_cySplitter;
  int m_cxSplitterGap, m_cySplitterGap;
  int m_cxBorderShare, m_cyBorderShare;
  int m_cxBorder, m_cyBorder;

 private:
  struct Info {
    int ideal = 0;
    int minimum = 0;
    int current = 0;
  };
  // The bar under the point: >= 0 a column bar (after column n), <= -1 a row bar (after row -n-1).
  bool BarAt(CPoint p, int* bar) const;
  int m_rows = 0, m_cols = 0;
  std::vector<Info> m_rowInfo, m_colInfo;
  int m_dragBar = 0;
  bool m_dragging = false;
};
