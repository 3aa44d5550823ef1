/*
 * Puts a question from another player into a pop-up and posts the answer to the window that asked
 * for it. The constructor loads the fallback picture, `Ask` works out the place and shows the
 * dialog, and `OnInitDialog` fills in portrait and name. A click on either label then runs through
 * `OnCommand` to `Answer`, which posts one message with the asker's id. The derived classes supply
 * their control ids and answer message through `Ids`, so the shared code names no particular
 * question.
 */
#include "client/ask_popups.h"

#include <cstdio>

#include "client/game_app_base.h"
#include "client/main_frame.h"
#include "client/player_view.h"
#include "client/utilities.h"
#include "mjgame/mj_table_game.h"
#include "net/base/zfk_util.h"
#include "platform/controls/controls.h"
#include "platform/resources/resources.h"
#include "platform/window/work_area.h"

// The static's initialiser runs on the first call and later calls find it done, so each pop-up's
// constructor can call this without registering a template twice.
void RegisterAskPopupTemplates() {
  static const bool registered = [] {
    platform::RegisterControls();
    // Sizes in dialog units of the 12-pixel font (one unit: 1.5 pixels each way); the pop-ups set
    // their own size in pixels.
    platform::DialogTemplate exitAsk;
    // The unit sizes match the pixels that `ShowExitAskPopup` asks for: 143 x 1.5 = 214.5, about
    // 215, and 83 x 1.5 = 124.5, about 125. Change both places together, or the controls no longer
    // fit the pop-up.
    exitAsk.id = IDD_EXIT_ASK;
    exitAsk.style = WS_POPUP;
    exitAsk.cx = 143;
    exitAsk.cy = 83;
    exitAsk.items = {
        {WC_STATIC, "", IDC_EXIT_ASK_AVATAR, WS_VISIBLE | SS_BITMAP, 6, 5, 21, 21},
        {WC_STATIC, "", IDC_EXIT_ASK_NAME, WS_VISIBLE | SS_LEFT, 32, 7, 72, 10},
        {WC_STATIC, "请求\r\n退出", 0xFFFF, WS_VISIBLE | SS_LEFT, 112, 5, 26, 18},
        {WC_EDIT, "", IDC_EXIT_ASK_REASON, WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 6, 32, 131, 14},
        {WC_STATIC, "同意", IDC_EXIT_ASK_AGREE, WS_VISIBLE | SS_LEFT, 74, 62, 16, 10},
        {WC_STATIC, "拒绝", IDC_EXIT_ASK_REFUSE, WS_VISIBLE | SS_LEFT, 106, 62, 16, 10},
    };
    platform::RegisterDialogTemplate(exitAsk);
    platform::DialogTemplate lookOn;
    // Here 106 x 53 units come to 159 x 79.5 pixels, against the 160 x 80 of `ShowLookOnAskPopup`.
    lookOn.id = IDD_LOOKON_ASK;
    lookOn.style = WS_POPUP;
    lookOn.cx = 106;
    lookOn.cy = 53;
    lookOn.items = {
        {WC_STATIC, "", IDC_LOOKON_ASK_AVATAR, WS_VISIBLE | SS_BITMAP, 6, 5, 21, 21},
        {WC_STATIC, "", IDC_LOOKON_ASK_NAME, WS_VISIBLE | SS_LEFT, 32, 7, 44, 10},
        {WC_STATIC, "请求\r\n看牌", 0xFFFF, WS_VISIBLE | SS_LEFT, 78, 5, 26, 18},
        {WC_STATIC, "同意", IDC_LOOKON_ASK_AGREE, WS_VISIBLE | SS_LEFT, 44, 36, 16, 10},
        {WC_STATIC, "拒绝", IDC_LOOKON_ASK_REFUSE, WS_VISIBLE | SS_LEFT, 74, 36, 16, 10},
    };
    platform::RegisterDialogTemplate(lookOn);
    return true;
  }();
  (void)registered;
}

// --- CAskPopup -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CAskPopup, CPopupNotifyDlg)

CAskPopup::CAskPopup(const Ids& ids, HWND target, std::int32_t asker)
    : m_ids(ids), m_target(target), m_asker(asker) {
  // The templates must exist before `Show` looks one up by its id.
  RegisterAskPopupTemplates();
  // A missing bitmap is reported and nothing more: the question can still be asked and answered
  // without a picture.
  if (!m_defaultAvatar.Attach(static_cast<HBITMAP>(
          LoadImage(nullptr, MAKEINTRESOURCEA(IDB_DEFAULT_AVATAR), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR))))
    std::fprintf(stderr, "client: bitmap %u (the default avatar) is missing\n", IDB_DEFAULT_AVATAR);
}

BOOL CAskPopup::Ask(int width, int height) {
  CWnd* main = AfxGetMainWnd();
  RECT mainRect{};
  if (main && main->m_hWnd) main->GetWindowRect(&mainRect);
  RECT area{};
  // The baseline is counted from the work area's bottom, not the main window's, so the gap between
  // the two is added. With the work area ending at 1040, the window at 900 and no scaling, it is
  // raised by 10 + 140 = 150.
  SystemParametersInfo(SPI_GETWORKAREA, sizeof area, &area, 0);
  PlaySoundResource(SND_EXIT_DIALOG);
  // Start and end are the same colour, which makes the gradient one flat area.
  SetStartColor(ASK_POPUP_COLOR);
  SetEndColor(ASK_POPUP_COLOR);
  SetSize(width, height);
  SetLeft(mainRect.right - width - ScaleDpiX(10));
  // Rises inside the main window's bottom-right corner, 10 pixels above its bottom edge.
  RaiseBaseline(ScaleDpiY(10) + area.bottom - mainRect.bottom);
  SetShowTime(ASK_POPUP_SECONDS);
  // The window in front now stays in front of the rest.
  return Show(m_ids.templateId, CWnd::FromHandle(GetActiveWindow()));
}

BOOL CAskPopup::OnInitDialog() {
  // The base call goes first; after it the template's controls are looked up by id and tied to the
  // label members.
  CPopupNotifyDlg::OnInitDialog();
  ShowAvatar();
  m_agreeLabel.SubclassDlgItem(m_ids.agree, this);
  m_refuseLabel.SubclassDlgItem(m_ids.refuse, this);
  m_nameLabel.SubclassDlgItem(m_ids.name, this);
  m_agreeLabel.SetColors(0, 0, RGB(255, 255, 255));
  m_refuseLabel.SetColors(0, 0, RGB(255, 255, 255));
  // The name is no link: white in every state, without the hand.
  m_nameLabel.SetColors(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
  m_nameLabel.SetLinkCursor(nullptr);
  CGameApp* app = GetClientApp();
  // Without an application object the name stays empty, and the question still appears.
  m_nameLabel.SetWindowText(app ? app->GetUserName(m_asker) : std::string());
  return TRUE;
}

void CAskPopup::ShowAvatar() {
  CGameApp* app = GetClientApp();
  if (app) {
    // Portrait number 12 gives the file name `12_0.bmp` in the portrait folder.
    const std::string file =
        app->GetPortraitDir() + std::to_string(app->GetPlayerPortrait(m_asker)) + "_0.bmp";
    if (FileExists(file, 0)) {
      if (HANDLE picture = LoadImage(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE))
        m_portrait.Attach(static_cast<HBITMAP>(picture));
    }
  }
  // `m_portrait` has a handle only if the file existed and loaded, so a missing file and an
  // unreadable one both end at the default avatar.
  CBitmap& shown = m_portrait.GetSafeHandle() ? m_portrait : m_defaultAvatar;
  // The control is handed a bare handle, not the ownership. Both bitmaps are members for that
  // reason: a local one would be deleted while still on display.
  SendDlgItemMessage(m_ids.avatar, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(HBITMAP(shown)));
}

BOOL CAskPopup::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The labels report clicks as `STN_CLICKED` with their own id. Other commands go on to the base
  // class.
  if (HIWORD(wParam) == STN_CLICKED && (LOWORD(wParam) == m_ids.agree || LOWORD(wParam) == m_ids.refuse)) {
    Answer(LOWORD(wParam) == m_ids.agree ? 1 : 0);
    return TRUE;
  }
  return CPopupNotifyDlg::OnCommand(wParam, lParam);
}

void CAskPopup::Answer(int agree) {
  ::ReleaseCapture();
  // Sound and closing come before the check for an earlier answer, so a repeated click still
  // clicks and closes but posts nothing.
  PlaySoundResource(SND_CLICK);
  StartClose();
  // One answer per question: a second click while the pop-up slides away would send another
  // (maybe the opposite) answer for the same request.
  if (m_answered) return;
  // Set before the post, and never reset: a pop-up object serves one question.
  m_answered = true;
  // Posted without waiting for anything; a pop-up that slides away unanswered posts nothing.
  ::PostMessage(m_target, m_ids.answerMessage, static_cast<WPARAM>(m_asker), agree);
}

// --- The two questions --------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CExitAskDlg, CAskPopup)

CExitAskDlg::CExitAskDlg(HWND target, std::int32_t requester, std::string reason)
    : CAskPopup({IDD_EXIT_ASK, IDC_EXIT_ASK_AVATAR, IDC_EXIT_ASK_NAME, IDC_EXIT_ASK_AGREE,
                 IDC_EXIT_ASK_REFUSE, UM_EXIT_ANSWER},
                target, requester),
      m_reason(std::move(reason)) {}

// Adds the reason to what the shared part has filled in.
BOOL CExitAskDlg::OnInitDialog() {
  CAskPopup::OnInitDialog();
  CWnd* reason = GetDlgItem(IDC_EXIT_ASK_REASON);
  if (reason) {
    // Disabled, because the asker's reason is there to be read, not edited.
    reason->EnableWindow(FALSE);
    reason->SetWindowText(m_reason);
  }
  return TRUE;
}

IMPLEMENT_DYNAMIC(CLookOnAskWnd, CAskPopup)

CLookOnAskWnd::CLookOnAskWnd(HWND target, std::int32_t lookOnUser)
    : CAskPopup({IDD_LOOKON_ASK, IDC_LOOKON_ASK_AVATAR, IDC_LOOKON_ASK_NAME, IDC_LOOKON_ASK_AGREE,
                 IDC_LOOKON_ASK_REFUSE, UM_LOOKON_PERMIT},
                target, lookOnUser) {}

// A pop-up that could not be shown has already deleted itself, so the failing branch must return
// null without touching or deleting `popup`.
CAskPopup* ShowExitAskPopup(HWND target, std::int32_t requester, const std::string& reason) {
  auto* popup = new CExitAskDlg(target, requester, reason);
  // Both sides with the horizontal factor, as the question was laid out.
  return popup->Ask(ScaleDpiX(215), ScaleDpiX(125)) ? popup : nullptr;
}

// Same ownership as for the exit question, but here each side is scaled by its own axis.
CAskPopup* ShowLookOnAskPopup(HWND target, std::int32_t lookOnUser) {
  auto* popup = new CLookOnAskWnd(target, lookOnUser);
  return popup->Ask(ScaleDpiX(160), ScaleDpiY(80)) ? popup : nullptr;
}
