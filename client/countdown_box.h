// The client's one message box, CCountdownMsgBox (template 143 "游戏"): an icon, the message, the
// seconds that remain and two buttons; once a second the count goes down, and at 0 the box
// answers by itself (IDOK when Cancel is disabled, else IDCANCEL). Enter and Space answer IDOK
// wherever the focus is. ShowCountdownBox and ShowTimedMessage run it modally over the main
// window.
#pragma once

#include <string>

#include "platform/window/dialog.h"

inline constexpr UINT IDD_COUNTDOWN_BOX = 143;
inline constexpr int IDC_COUNTDOWN_MESSAGE = 1010;
inline constexpr int IDC_COUNTDOWN_SECONDS = 1011;
inline constexpr int IDC_COUNTDOWN_ICON = 1012;
// The sound a countdown box plays when it opens.
inline constexpr int SND_MSGBOX = 29014;

// Registers template 143 (once; the box's constructor does it too).
void RegisterCountdownBoxTemplate();

class CCountdownMsgBox : public CDialog {
 public:
  explicit CCountdownMsgBox(CWnd* parent = nullptr);
  ~CCountdownMsgBox() override;

  void SetMessage(const std::string& text) { m_message = text; }
  // Replace the template's "确定" and "取消" when not empty.
  void SetButtonTexts(const std::string& okText, const std::string& cancelText) {
    m_okText = okText;
    m_cancelText = cancelText;
  }
  void SetFocusOk(BOOL focusOk) { m_focusOk = focusOk; }
  void SetSingleButton(BOOL single) { m_singleButton = single; }
  void SetExtraHeight(int pixels) { m_extraHeight = pixels; }
  void SetExtraWidth(int pixels) { m_extraWidth = pixels; }
  void SetMessageColor(COLORREF color) { m_messageColor = color; }
  void SetSeconds(int seconds) { m_seconds = seconds; }
  // The caller's message-box flags: 0, MB_ICONHAND (16), MB_ICONQUESTION | MB_OKCANCEL (33),
  // MB_ICONEXCLAMATION (48) or MB_ICONINFORMATION | MB_OKCANCEL (65); other values show no icon.
  // Kinds 0, 16 and 48 disable Cancel and the close box.
  void SetIconKind(UINT kind) { m_iconKind = kind; }
  // The seconds that remain.
  int GetSeconds() const { return m_seconds; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

 private:
  // Moves a control by (dx, dy) and grows it by (dw, dh), in the dialog's client pixels.
  void ShiftControl(int id, int dx, int dy, int dw, int dh);

  std::string m_okText, m_cancelText, m_message;
  BOOL m_focusOk = FALSE;
  BOOL m_singleButton = FALSE;
  int m_extraHeight = 0;
  int m_extraWidth = 0;
  int m_seconds = 10;
  COLORREF m_messageColor = 0;
  UINT_PTR m_timerId = 0;
  UINT m_iconKind = 0;
};

// Runs a countdown box over the main window with the text, the button texts (empty: "确定" and
// "取消"), the seconds and the message-box flags (see SetIconKind); the seconds that remained are
// written back. Returns IDOK or IDCANCEL (-1 when the box could not be made). The original's three
// further options and its template switch were always 0 and are left out.
INT_PTR ShowCountdownBox(const std::string& text, const std::string& okText, const std::string& cancelText,
                         int& seconds, UINT flags);
// ShowCountdownBox with "确定" and "取消".
INT_PTR ShowTimedMessage(const std::string& text, int seconds, UINT flags);
