// The base of every pane in the main frame's splitters: a form view built from the pane's dialog
// template that lies borderless in its splitter cell, never erases its background, remembers its
// client size, tells the skin library before it hides, and reaches the application object.
#pragma once

#include "platform/base/types.h"
#include "platform/window/framework_doc.h"

class CGameApp;  // the application object (client/), on the framework's CWinApp

// An interface counted by references: the holder gives its reference back with Release.
class IReleasable {
 public:
  virtual ULONG Release() = 0;

 protected:
  virtual ~IReleasable() = default;
};

// Holds one reference to an interface and releases it when destroyed (or given another).
class ComInterfaceHolder {
 public:
  ComInterfaceHolder() = default;
  ComInterfaceHolder(const ComInterfaceHolder&) = delete;
  ComInterfaceHolder& operator=(const ComInterfaceHolder&) = delete;
  virtual ~ComInterfaceHolder() { Reset(); }

  // Takes over the caller's reference, releasing the one held before.
  void Attach(IReleasable* object) {
    if (object == m_pInterface) return;
    Reset();
    m_pInterface = object;
  }
  IReleasable* Get() const { return m_pInterface; }
  // Releases the interface held (when any) and clears the holder.
  void Reset() {
    if (m_pInterface) m_pInterface->Release();
    m_pInterface = nullptr;
    m_words[0] = m_words[1] = m_words[2] = 0;
  }

 private:
  IReleasable* m_pInterface = nullptr;
  DWORD m_words[3] = {0, 0, 0};
};

// Registers a pane's form template: a child form of cx x cy dialog units holding `items`.
void RegisterPaneForm(UINT id, int cx, int cy, std::vector<platform::DialogItem> items = {});

class CGameFormView : public CFormView {
  DECLARE_DYNAMIC(CGameFormView)
 public:
  explicit CGameFormView(UINT templateId) : CFormView(templateId) {}

  // Hiding (SW_HIDE) tells the skin library first; then the window is shown or hidden.
  virtual void ShowView(int nCmdShow);
  // Invalidates the whole client area (with erasing) and paints it now.
  virtual void Redraw();
  // The application object; null when the running application is not one. Panes that include
  // the application's header get it as CGameApp.
  template <typename App = CGameApp>
  App* GetGameApp() const {
    return dynamic_cast<App*>(AfxGetApp());
  }

  // The size memory that WM_SIZE feeds: 1 when cx and cy are both non-zero and either differs
  // from the size stored, which it then becomes; otherwise 0. Panes call it first from their
  // OnSize and lay out again only on 1.
  int StoreSize(UINT type, int cx, int cy);
  int GetStoredWidth() const { return m_nWidth; }
  int GetStoredHeight() const { return m_nHeight; }

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  // Moves the pane one pixel up and left and grows it by two, so its one-pixel border lies
  // outside the splitter cell the framework gives it.
  void OnWindowPosChanging(WINDOWPOS* pos) override;
  // The panes paint their whole area.
  BOOL OnEraseBkgnd(CDC* dc) override;

  int m_nWidth = 0;
  int m_nHeight = 0;
  CDC m_memDC;       // for the panes' drawing; empty until a pane makes it
  CBrush m_bkBrush;  // the panes' background brush; empty until a pane makes it
  ComInterfaceHolder m_interfaceHolder;
};
