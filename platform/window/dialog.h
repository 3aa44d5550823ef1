// Dialogs: templates written in code beside their class and registered by id, dialogs made from
// them (modal in a re-entrant loop, or modeless), and the keys every dialog knows (Enter, Esc,
// Tab). A test hook sees each modal dialog after OnInitDialog and may answer it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/framework.h"

// Dialog styles and notifications the templates and dialogs use.
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr int DC_HASDEFID = 0x534B;
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT BM_CLICK = 0x00F5;

namespace platform {

// One control of a template; positions and sizes in dialog units.
struct DialogItem {
  std::string className;  // "BUTTON", "STATIC", "EDIT", ...
  std::string text;
  int id = 0;
  DWORD style = 0;  // WS_CHILD is added; WS_VISIBLE only when given
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD exStyle = 0;
};

// A dialog as written beside its class: caption, font, size (dialog units) and controls.
struct DialogTemplate {
  UINT id = 0;
  std::string caption;
  std::string fontFace = "宋体";
  int fontPoints = 9;  // 9 points = 12 pixels
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::vector<DialogItem> items;
};

// Registers the template under its id (replacing one of the same id).
void RegisterDialogTemplate(DialogTemplate tmpl);
// The template of that id, or null.
const DialogTemplate* FindDialogTemplate(UINT id);

// The average character width and the height of the font, in pixels: one dialog unit is a
// quarter of the width across and an eighth of the height down.
SIZE DialogBaseUnits(HFONT font);
// A template's rectangle in pixels for those units. A size below one pixel becomes one pixel (a
// template never makes an empty or negative control); positions are kept.
RECT DialogUnitsToPixels(int x, int y, int cx, int cy, SIZE units);

// Sees each modal dialog after OnInitDialog: its template id (0 for a message box) and window.
// The hook may end the dialog, press one of its controls or do nothing (it then runs as usual).
// An empty function removes it.
using ModalDialogHook = std::function<void(UINT templateId, HWND dialog)>;
void SetModalDialogHook(ModalDialogHook hook);

// TRUE ends every modal dialog the calling thread runs, each answering IDCANCEL as if cancelled,
// and, until FALSE, every modal dialog the thread starts later answers IDCANCEL at once without
// being shown: a program that must end does not wait on a person. FALSE lets them run again.
void SetModalDialogsEnded(BOOL ended);

// Makes the template's controls inside host (sizes from the font's dialog units) and gives each
// the font; FALSE (with a log line) when a control's class is unknown.
BOOL CreateTemplateControls(HWND host, const DialogTemplate& tmpl, HFONT font);

// Presses a control the way a click does: the control's BM_CLICK, or WM_COMMAND BN_CLICKED to its
// parent for a control that does not take BM_CLICK.
void PressDialogControl(HWND dialog, int id);

}  // namespace platform

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally: the owner is disabled, messages keep flowing (timers, posted, sent
  // and other threads' messages) until EndDialog; the result is EndDialog's value, -1 when the
  // dialog could not be made, IDCANCEL when the program is quitting (WM_QUIT is passed on) or the
  // thread's modal dialogs are ended (platform::SetModalDialogsEnded).
  virtual INT_PTR DoModal();
  using CWnd::Create;
  // Makes the dialog modeless (shown when the template says WS_VISIBLE); FALSE on failure.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  // Ends a modal dialog with that result; a modeless one is hidden. Calling it again, or after
  // the window is gone, does no harm (the first result holds).
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Enter, Esc and Tab for the dialog's controls; TRUE when the message was a dialog key.
  BOOL IsDialogMessage(MSG* msg);
  BOOL PreTranslateMessage(MSG* msg) override;
  void SetDefID(UINT id);
  UINT GetDefID() const { return m_defId; }
  void GotoDlgCtrl(CWnd* control);
  void NextDlgCtrl();
  void PrevDlgCtrl();
  UINT GetTemplateId() const { return m_templateId; }
  // The dialog's font (from its template).
  CFont* GetDialogFont() { return &m_font; }
  // Greys the close box: the display's close then does nothing.
  void EnableCloseBox(BOOL enable) { m_closeBoxEnabled = enable != FALSE; }
  // Whether the modal loop is running.
  BOOL IsModal() const { return m_modal; }

  // Uses this template instead of a registered one (boxes made on the fly).
  void SetTemplate(const platform::DialogTemplate& tmpl);
  // Makes the dialog's window and its controls from a template, as a child of parent when the
  // template has WS_CHILD. Shared by modal, modeless and form dialogs.
  BOOL CreateFromTemplate(const platform::DialogTemplate& tmpl, CWnd* parent);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnClose() override;

  UINT m_templateId = 0;
  CWnd* m_pParentWnd = nullptr;
  CFont m_font;
  UINT m_defId = IDOK;

 private:
  bool m_modal = false;
  bool m_ended = false;
  int m_result = 0;
  bool m_closeBoxEnabled = true;
  std::unique_ptr<platform::DialogTemplate> m_ownTemplate;
  const platform::DialogTemplate* Template() const;
};
