// The exit request dialog CExitRequestDlg (template 1188 "请求退出"), run modally when the player
// closes the window during a running game: "强行退出" forces the exit (IDOK), "请求退出(n)" sends the
// reason typed to the other players (at most twice a game) and ends like "继续游戏" (IDCANCEL).
// With word 22 of the game-start block set, forcing is not offered.
#pragma once

#include <functional>
#include <string>

#include "platform/window/dialog.h"

class CQuboGameOptions;

inline constexpr UINT IDD_EXIT_REQUEST = 1188;
inline constexpr int IDC_EXIT_REASON = 1184;
inline constexpr int IDC_EXIT_ASK = 1185;
// Colour of the chat lines about a user's action (COLORREF 0x2C5858).
inline constexpr int CHAT_COLOR_USER_ACTION = 2906200;
// How many exit requests a player may send in one game.
inline constexpr int MAX_EXIT_REQUESTS = 2;
// What the reason box takes, in UTF-8 bytes: 30 Chinese characters (60 bytes of GBK, the most the
// request carries; SendExitAsk cuts a longer reason at a character).
inline constexpr UINT EXIT_REASON_EDIT_LIMIT = 90;

void RegisterExitRequestTemplate();

class CExitRequestDlg : public CDialog {
 public:
  // What the dialog reads and calls: the game data (exit-request counts, start-block word 22), the
  // own chair and user name, the request and the chat line.
  struct Context {
    CQuboGameOptions* gameData = nullptr;
    int chair = -1;
    std::string userName;
    std::function<BOOL(const std::string& reason)> sendExitAsk;
    std::function<void(const std::string& line)> appendChatLine;
  };

  explicit CExitRequestDlg(Context context, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  // Enter neither presses a button nor closes the dialog.
  BOOL PreTranslateMessage(MSG* msg) override;
  // "强行退出": only when forcing is offered.
  void OnOK() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void SendRequest();
  bool ForcingOffered() const;

  Context m_context;
};
