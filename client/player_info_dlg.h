// The player details dialog CPlayerInfoDlg (template 146 "详细信息"): one player's portrait, name,
// wealth, level, score, experience, disconnect and win rates, speed, record, relation marks and the
// player watched. The application makes it once, beside the player pane, and shows it again with
// each record the hall sends; "关闭" and Esc only hide it, "刷新" asks the hall for the record anew.
#pragma once

#include <string>

#include "net/client/hall_records.h"
#include "platform/controls/image_list.h"
#include "platform/window/dialog.h"
#include "widgets/hyperlink_static.h"

inline constexpr UINT IDD_PLAYER_INFO = 146;
inline constexpr int IDC_INFO_CLOSE = 1034;
inline constexpr int IDC_INFO_REFRESH = 1035;
inline constexpr int IDC_INFO_USER_NAME = 1040;
inline constexpr int IDC_INFO_NICKNAME = 1042;
inline constexpr int IDC_INFO_WEALTH = 1043;
inline constexpr int IDC_INFO_SILVER = 1044;
inline constexpr int IDC_INFO_EXPERIENCE = 1045;
inline constexpr int IDC_INFO_NET_SPEED = 1046;
inline constexpr int IDC_INFO_LEVEL = 1047;
inline constexpr int IDC_INFO_DISCONNECT_RATE = 1048;
inline constexpr int IDC_INFO_SCORE = 1049;
inline constexpr int IDC_INFO_WINS = 1050;
inline constexpr int IDC_INFO_LOSSES = 1051;
inline constexpr int IDC_INFO_DRAWS = 1052;
inline constexpr int IDC_INFO_WIN_RATE = 1053;
inline constexpr int IDC_INFO_FRIEND = 1054;
inline constexpr int IDC_INFO_UNWELCOME = 1055;
inline constexpr int IDC_INFO_WATCHING = 1056;
// Where the portrait stands in the dialog.
inline constexpr POINT PLAYER_INFO_AVATAR_AT{10, 4};

void RegisterPlayerInfoTemplate();

// The rates of the value table: disconnects and wins per game in percent ("%.2f%%"); a player
// without games shows "0.00%" and "100%".
std::string DisconnectRateText(const PlayerRecord& record);
std::string WinRateText(const PlayerRecord& record);

class CPlayerInfoDlg : public CDialog {
  DECLARE_DYNAMIC(CPlayerInfoDlg)
 public:
  CPlayerInfoDlg();

  // Copies the record, takes its portrait (the file, masked by 0x808000, else icon 151) and
  // fills the value controls.
  void SetPlayer(const PlayerRecord& record);
  const PlayerRecord& GetPlayer() const { return m_player; }
  CImageList& GetAvatarList() { return m_avatars; }

  BOOL OnInitDialog() override;
  // Esc hides the dialog; it stays for the next use.
  void OnCancel() override;

 protected:
  BOOL OnEraseBkgnd(CDC* dc) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Only the window's end deletes the dialog.
  void PostNcDestroy() override;

 private:
  PlayerRecord m_player;
  CImageList m_avatars;
  CHyperLinkStatic m_refresh;
  CHyperLinkStatic m_close;
};
