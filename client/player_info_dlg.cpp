/*
 * Builds the details dialog's template in code, shows one player's record in it, and turns clicks
 * on its two link texts into hiding the window or asking the hall for the record again. SetPlayer
 * keeps a copy of the record, from which the refresh click later takes the user id, and rebuilds
 * the one-picture image list that the erase handler paints. It may run before the window exists:
 * record and portrait are then taken, but the texts need another call once the controls are there.
 * Hiding leaves window and object alive; the object deletes itself when its window ends, so it has
 * to be made with new.
 */
#include "client/player_info_dlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "client/game_app_base.h"
#include "client/utilities.h"
#include "mjgame/mj_table_game.h"
#include "net/base/zfk_util.h"
#include "platform/base/text.h"
#include "platform/controls/controls.h"
#include "platform/resources/resources.h"
#include "platform/skin/skin.h"

namespace {

// Also the width at which the image list cuts a wider bitmap into pieces.
constexpr int kAvatarSize = 32;

// The games a rate is taken over, in 64 bits: the hall's counts may sum past 32 bits.
std::int64_t Games(const PlayerRecord& r) {
  // Each count is widened before the addition: 2,000,000,000 wins and 1,000,000,000 losses give
  // 3,000,000,000, which a 32-bit sum could not hold.
  return std::int64_t{r.wins} + std::int64_t{r.losses} + std::int64_t{r.draws};
}

// Two decimals and a percent sign: 12.5 becomes "12.50%".
std::string Percent(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%%", value);
  return text;
}

}  // namespace

// No games is answered before the division, which would have 0 below the line. 3 disconnects in 40
// games give "7.50%". Disconnects are not part of the divisor, so 5 of them in 4 games show
// "125.00%".
std::string DisconnectRateText(const PlayerRecord& record) {
  const std::int64_t games = Games(record);
  return games == 0 ? "0.00%"
                    : Percent(static_cast<double>(record.disconnects) / static_cast<double>(games) * 100);
}

// Draws count in the divisor: 5 wins, 3 losses and 2 draws give "50.00%". The casts matter, since
// a whole-number division would cut 5 / 10 to 0.
std::string WinRateText(const PlayerRecord& record) {
  const std::int64_t games = Games(record);
  // A player without games has won every one of them, as the hall has always shown it.
  return games == 0 ? "100%" : Percent(static_cast<double>(record.wins) / static_cast<double>(games) * 100);
}

// The static's initialiser runs on the first call alone, so the constructor can call this for each
// dialog made.
void RegisterPlayerInfoTemplate() {
  static const bool registered = [] {
    platform::RegisterControls();
    platform::DialogTemplate t;
    t.id = IDD_PLAYER_INFO;
    t.caption = "详细信息";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 170;
    t.cy = 150;
    // Dialog units of the 12-pixel font (1.5 pixels each way): the portrait's place at the top
    // left is painted by the dialog itself.
    t.items.push_back({WC_STATIC, "", IDC_INFO_USER_NAME, WS_VISIBLE | SS_LEFT, 34, 9, 128, 10});
    struct Row {
      const char* caption;
      int id;
    };
    // The two arrays are walked with one index, so both need seven entries; entry i of each stands
    // on the same line of the dialog.
    const Row left[] = {{"昵称", IDC_INFO_NICKNAME},  {"财富等级", IDC_INFO_WEALTH},
                        {"银子", IDC_INFO_SILVER},    {"断线率", IDC_INFO_DISCONNECT_RATE},
                        {"赢", IDC_INFO_WINS},        {"和", IDC_INFO_DRAWS},
                        {"我的好友", IDC_INFO_FRIEND}};
    const Row right[] = {{"级别", IDC_INFO_LEVEL},        {"积分", IDC_INFO_SCORE},
                         {"经验", IDC_INFO_EXPERIENCE},   {"网速", IDC_INFO_NET_SPEED},
                         {"输", IDC_INFO_LOSSES},         {"胜率", IDC_INFO_WIN_RATE},
                         {"不受欢迎", IDC_INFO_UNWELCOME}};
    for (int i = 0; i < 7; ++i) {
      // Lines start at 32, 45 and so on to 110. The last one ends at 120, just clear of the
      // watched-player line at 123.
      const int y = 32 + 13 * i;
      // The captions share the id 0xFFFF because no code looks them up; the value control beside
      // each has its own id, through which SetPlayer fills it.
      t.items.push_back({WC_STATIC, left[i].caption, 0xFFFF, WS_VISIBLE | SS_LEFT, 8, y, 32, 10});
      t.items.push_back({WC_STATIC, "", left[i].id, WS_VISIBLE | SS_LEFT, 42, y, 46, 10});
      t.items.push_back({WC_STATIC, right[i].caption, 0xFFFF, WS_VISIBLE | SS_LEFT, 92, y, 32, 10});
      t.items.push_back({WC_STATIC, "", right[i].id, WS_VISIBLE | SS_LEFT, 126, y, 40, 10});
    }
    t.items.push_back({WC_STATIC, "正在旁观", 0xFFFF, WS_VISIBLE | SS_LEFT, 8, 123, 32, 10});
    t.items.push_back({WC_STATIC, "", IDC_INFO_WATCHING, WS_VISIBLE | SS_LEFT, 42, 123, 124, 10});
    t.items.push_back({WC_STATIC, "刷新", IDC_INFO_REFRESH, WS_VISIBLE | SS_LEFT, 110, 138, 16, 10});
    t.items.push_back({WC_STATIC, "关闭", IDC_INFO_CLOSE, WS_VISIBLE | SS_LEFT, 140, 138, 16, 10});
    platform::RegisterDialogTemplate(t);
    return true;
  }();
  (void)registered;
}

IMPLEMENT_DYNAMIC(CPlayerInfoDlg, CDialog)

CPlayerInfoDlg::CPlayerInfoDlg() : CDialog(IDD_PLAYER_INFO) { RegisterPlayerInfoTemplate(); }

BOOL CPlayerInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  skinppSetDialogEraseBkgnd(m_hWnd, TRUE);
  // SetPlayer may have made the list already. The handle test then keeps the portrait it holds.
  if (!m_avatars.GetSafeHandle()) m_avatars.Create(kAvatarSize, kAvatarSize, ILC_COLORDDB | ILC_MASK, 1, 1);
  // The two plain texts of the template become link controls here; their clicks arrive in
  // OnCommand.
  m_refresh.SubclassDlgItem(IDC_INFO_REFRESH, this);
  m_close.SubclassDlgItem(IDC_INFO_CLOSE, this);
  return TRUE;
}

void CPlayerInfoDlg::SetPlayer(const PlayerRecord& record) {
  m_player = record;
  if (!m_avatars.GetSafeHandle()) m_avatars.Create(kAvatarSize, kAvatarSize, ILC_COLORDDB | ILC_MASK, 1, 1);
  // Index -1 removes all pictures, so the last player's face cannot stay when nothing can be
  // loaded for the new one.
  if (m_avatars.GetImageCount() > 0) m_avatars.Remove(-1);
  CGameApp* app = GetClientApp();
  // No separator is put in, so the directory must end in one. Portrait 12 gives the name
  // "12_0.bmp".
  const std::string file =
      (app ? app->GetPortraitDir() : std::string()) + std::to_string(record.portrait) + "_0.bmp";
  if (app && FileExists(file, 0)) {
    if (HANDLE picture = LoadImage(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)) {
      CBitmap bitmap;
      // The bitmap object takes the handle over and deletes it at the end of this block; the image
      // list works on its own copy.
      bitmap.Attach(static_cast<HBITMAP>(picture));
      // A picture 96 pixels wide becomes 3 images. The loop below removes index 2, then 1, and
      // leaves index 0, the one OnEraseBkgnd draws.
      m_avatars.Add(&bitmap, kPortraitMask);
      // A picture wider than the list gives one piece per 32 pixels: only the first is the face.
      while (m_avatars.GetImageCount() > 1) m_avatars.Remove(m_avatars.GetImageCount() - 1);
    }
  }
  // An empty list covers every way the file can fail: no application, no such file, an unreadable
  // picture or a refused Add.
  if (m_avatars.GetImageCount() == 0) {
    if (auto icon = static_cast<HICON>(
            LoadImage(nullptr, MAKEINTRESOURCEA(kPortraitIcon), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR))) {
      // The list copies the icon, so the handle is still this function's to destroy.
      m_avatars.Add(icon);
      DestroyIcon(icon);
    }
  }
  if (!m_hWnd) return;
  auto number = [](std::int32_t n) { return std::to_string(n); };
  SetDlgItemText(IDC_INFO_USER_NAME, record.Name());
  // The nickname, the level name and the watched text are held in GBK and converted on the way to
  // the controls.
  SetDlgItemText(IDC_INFO_NICKNAME, platform::GbkToUtf8(record.nickname));
  SetDlgItemText(IDC_INFO_WEALTH, GetWealthTitle(record.silver));
  SetDlgItemText(IDC_INFO_SILVER, number(record.silver) + "两");
  SetDlgItemText(IDC_INFO_LEVEL, platform::GbkToUtf8(record.levelName));
  SetDlgItemText(IDC_INFO_SCORE, number(record.score));
  SetDlgItemText(IDC_INFO_EXPERIENCE, number(record.experience));
  SetDlgItemText(IDC_INFO_DISCONNECT_RATE, DisconnectRateText(record));
  SetDlgItemText(IDC_INFO_NET_SPEED, number(record.netSpeed));
  SetDlgItemText(IDC_INFO_WINS, number(record.wins));
  SetDlgItemText(IDC_INFO_LOSSES, number(record.losses));
  SetDlgItemText(IDC_INFO_DRAWS, number(record.draws));
  SetDlgItemText(IDC_INFO_WIN_RATE, WinRateText(record));
  SetDlgItemText(IDC_INFO_FRIEND, record.friendMark ? "是" : "");
  SetDlgItemText(IDC_INFO_UNWELCOME, record.unwelcomeMark ? "是" : "");
  SetDlgItemText(IDC_INFO_WATCHING, platform::GbkToUtf8(record.watchingText));
}

void CPlayerInfoDlg::OnCancel() { ShowWindow(SW_HIDE); }

// Returning TRUE tells Windows that the background is done, so no default erasing covers the white
// ground and the portrait.
BOOL CPlayerInfoDlg::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, RGB(255, 255, 255));
  m_avatars.Draw(dc, 0, PLAYER_INFO_AVATAR_AT, ILD_NORMAL);
  return TRUE;
}

// The texts get no background of their own, so the white ground shows behind them. The null brush
// is a stock object and needs no deleting; other control types keep the base's brush.
HBRUSH CPlayerInfoDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  if (ctlColor != CTLCOLOR_STATIC) return brush;
  dc->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

BOOL CPlayerInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == STN_CLICKED && LOWORD(wParam) == IDC_INFO_CLOSE) {
    ::ReleaseCapture();
    PlaySoundResource(SND_CLICK);
    ShowWindow(SW_HIDE);
    return TRUE;
  }
  if (HIWORD(wParam) == STN_CLICKED && LOWORD(wParam) == IDC_INFO_REFRESH) {
    ::ReleaseCapture();
    PlaySoundResource(SND_CLICK);
    // The hall answers with the record again (kind 7), which shows here anew.
    CGameApp* app = GetClientApp();
    CWnd* main = AfxGetMainWnd();
    // The message is posted, so the click does not wait for the hall. It carries the main window
    // and the user id of the record last shown.
    if (app)
      ::PostMessage(app->GetHallWindow(), HALL_MSG_SHOW_USER,
                    reinterpret_cast<WPARAM>(main ? main->m_hWnd : nullptr), m_player.userId);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// The window's last message has been handled by now. Whoever made the dialog must not delete it as
// well, nor use the pointer afterwards.
void CPlayerInfoDlg::PostNcDestroy() { delete this; }
