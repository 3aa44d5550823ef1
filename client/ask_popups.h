// The two questions that rise in the main window's bottom-right corner: another player asks for
// leave from a running game (`CExitAskDlg`, template 1187) and a looker-on asks to see the own
// tiles (`CLookOnAskWnd`, template 148). Each shows the asker's portrait (or the default avatar,
// bitmap 162) and name over a teal gradient for 30 seconds; "同意" and "拒绝" post the answer to
// the player pane and let the pop-up slide away.
#pragma once

#include <cstdint>
#include <string>

#include "widgets/hyperlink_static.h"
#include "widgets/popup_notify_dlg.h"

inline constexpr UINT IDD_EXIT_ASK = 1187;
inline constexpr int IDC_EXIT_ASK_AVATAR = 1177;
inline constexpr int IDC_EXIT_ASK_NAME = 1179;
inline constexpr int IDC_EXIT_ASK_AGREE = 1180;
inline constexpr int IDC_EXIT_ASK_REFUSE = 1183;
inline constexpr int IDC_EXIT_ASK_REASON = 1186;

inline constexpr UINT IDD_LOOKON_ASK = 148;
inline constexpr int IDC_LOOKON_ASK_NAME = 1015;
inline constexpr int IDC_LOOKON_ASK_AVATAR = 1016;
inline constexpr int IDC_LOOKON_ASK_AGREE = 1017;
inline constexpr int IDC_LOOKON_ASK_REFUSE = 1018;

// The default avatar: a bitmap resource drawn by the hall art generator.
inline constexpr UINT IDB_DEFAULT_AVATAR = 162;
// The pop-ups' colour above and below: the portraits' mask colour, so their corners blend in.
inline constexpr COLORREF ASK_POPUP_COLOR = 0x808000;
inline constexpr int ASK_POPUP_SECONDS = 30;

// Answers posted to the player pane: wParam the asker's user id, lParam 1 agree / 0 refuse (the
// look-on answer is the pane's own UM_LOOKON_PERMIT, client/player_view.h).
inline constexpr UINT UM_EXIT_ANSWER = 0x8D20;

// Registers templates 1187 and 148 (once).
void RegisterAskPopupTemplates();

// What both questions share: the pane that takes the answer, the default avatar, the asker and
// the three labels (name, "拒绝", "同意").
class CAskPopup : public CPopupNotifyDlg {
  DECLARE_DYNAMIC(CAskPopup)
 public:
  // Places the pop-up in the main window's bottom-right corner, 10 pixels from its right and
  // bottom edges, width x height pixels, teal, for 30 seconds, plays the question's sound and
  // shows it in front of the window the person works in now. The pop-up deletes itself when it is
  // gone (also when it cannot be made: FALSE).
  BOOL Ask(int width, int height);
  std::int32_t GetAsker() const { return m_asker; }

 protected:
  struct Ids {
    UINT templateId;
    int avatar, name, agree, refuse;
    UINT answerMessage;
  };
  CAskPopup(const Ids& ids, HWND target, std::int32_t asker);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The asker's portrait file on the avatar control, else the default avatar.
  void ShowAvatar();
  void Answer(int agree);

  Ids m_ids;
  HWND m_target;
  CBitmap m_defaultAvatar;
  std::int32_t m_asker;
  CHyperLinkStatic m_nameLabel;
  CHyperLinkStatic m_refuseLabel;
  CHyperLinkStatic m_agreeLabel;
  CBitmap m_portrait;  // the portrait file's picture while the control shows it
  bool m_answered = false;
};

class CExitAskDlg : public CAskPopup {
  DECLARE_DYNAMIC(CExitAskDlg)
 public:
  // The reason as received (its text up to the first NUL of its 64 bytes, converted from GBK).
  CExitAskDlg(HWND target, std::int32_t requester, std::string reason);
  const std::string& GetReason() const { return m_reason; }

 protected:
  BOOL OnInitDialog() override;

 private:
  std::string m_reason;
};

class CLookOnAskWnd : public CAskPopup {
  DECLARE_DYNAMIC(CLookOnAskWnd)
 public:
  CLookOnAskWnd(HWND target, std::int32_t lookOnUser);
};

// The two questions as the player pane opens them (target: the pane, which gets the answer): the
// pop-up, valid until it is gone; null when it could not be made.
CAskPopup* ShowExitAskPopup(HWND target, std::int32_t requester, const std::string& reason);
CAskPopup* ShowLookOnAskPopup(HWND target, std::int32_t lookOnUser);
