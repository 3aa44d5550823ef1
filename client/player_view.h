// The player list panes (form 144): everybody at the table in one report list, the players in
// chair order, then the users who only look on, with level, score and silver; the own row bold.
// A click puts a name into the chat input, a double click asks the hall for the user's details,
// and the context menu offers the details, the values, calling a player and (on a looker-on of the
// own chair) allowing or forbidding him to see the own tiles.
//   CGamePlayerView: the framework pane with the list, the menu and the row operations.
//   CPlayerView: the pane this game's main frame builds; it adds the look-on permission.
//   CMJGamePlayerView: the same pane for the Mahjong frame class, always silver before level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "client/game_form_view.h"
#include "net/client/hall_records.h"
#include "widgets/column_list.h"
#include "widgets/icon_menu.h"

// To the player pane: wParam a looker-on's user id, lParam 1 allow / 0 forbid him to see the own
// tiles (the pane's own menu command and the look-on question's answer send it).
inline constexpr UINT UM_LOOKON_PERMIT = 0x8D1E;

// The list's child id and the context menu's commands.
inline constexpr UINT IDC_PLAYER_LIST = 1;
inline constexpr UINT ID_PLAYER_LABEL = 1900;    // the user's label into the chat input
inline constexpr UINT ID_PLAYER_DETAILS = 1901;  // the hall shows the user's details
inline constexpr UINT ID_PLAYER_LEVEL = 1902;    // texts only
inline constexpr UINT ID_PLAYER_SCORE = 1903;
inline constexpr UINT ID_PLAYER_SILVER = 1904;
inline constexpr UINT ID_PLAYER_CALL = 1905;    // REQ_CALL_USER
inline constexpr UINT ID_PLAYER_LOOKON = 1906;  // allow or forbid the looker-on

// The relation colours' defaults ([PLAYER] of the per-user data file).
inline constexpr COLORREF PLAYER_FRIEND_COLOR = 0x808040;
inline constexpr COLORREF PLAYER_KNOWN_COLOR = 0xA3835C;
inline constexpr COLORREF PLAYER_UNWELCOME_COLOR = 0x303030;

class CGamePlayerView : public CGameFormView {
  DECLARE_DYNAMIC(CGamePlayerView)
 public:
  CGamePlayerView();
  ~CGamePlayerView() override;

  void OnInitialUpdate() override;

  // --- The pane's operations, in this order ---------------------------------------------------
  // A looker-on who joined (the frame's hall arrival): AddPlayer.
  virtual void AddLookOnUser(const PlayerRecord* record);
  // The user's row goes and he leaves the permission set; the whole record is then cleared.
  virtual void RemovePlayer(PlayerRecord* record);
  // The round end's new values of the chairs into their records and rows.
  virtual void UpdateRoundScores(const std::uint8_t* data, std::size_t length);
  // A row at the end for a record with a name and a user id.
  virtual void AddPlayer(const PlayerRecord* record);
  // The player-scores notice: each entry's user's record values into his row.
  virtual void RefreshPlayerValues(const std::uint8_t* data, std::size_t length);
  // The columns in the order IsSilverFirst says; relation colours off.
  virtual void SetupColumns();
  virtual void PutNameIntoChat(int row);
  virtual void ShowUserDetails(int row);
  // The look-on permission item of the menu; nothing here.
  virtual void SetLookOnMenuItem(CIconMenu* popup, int row);
  // Silver before level: bit 0x4 of the room's option word.
  virtual BOOL IsSilverFirst();

  // A looker-on asks to see the own tiles: the look-on question rises; its answer comes back as
  // UM_LOOKON_PERMIT (player_pane_asks.cpp).
  virtual void ShowLookOnAsk(std::int32_t lookOnUser);

  void SetRelationColors(BOOL on) { m_relationColors = on ? 1 : 0; }
  BOOL GetRelationColors() const { return m_relationColors; }
  COLORREF GetFriendColor() const { return m_friendColor; }
  COLORREF GetKnownColor() const { return m_knownColor; }
  COLORREF GetUnwelcomeColor() const { return m_unwelcomeColor; }
  CColumnListCtrl& GetList() { return m_list; }
  HFONT GetNormalFont() const { return m_normalFont; }
  HFONT GetBoldFont() const { return m_boldFont; }
  int GetMenuRow() const { return m_menuRow; }
  std::int32_t GetMenuUser() const { return m_menuUser; }
  bool IsLookOnAllowed(std::int32_t user) const { return m_lookOnAllowed.count(user) != 0; }
  std::size_t GetLookOnAllowedCount() const { return m_lookOnAllowed.size(); }
  // The row whose item data is the user id; -1 for none.
  int FindUserRow(std::int32_t user) const;

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // UM_TABLE_READY: the list anew from the application's records.
  virtual void OnTableReady();
  // WM_CONTEXTMENU at a screen point ((-1, -1) from the keyboard).
  void OnContextMenu(POINT at);
  // The menu for the menu row, tracked at the point and destroyed.
  void ShowMenu(POINT at);
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw);

  // For the derived panes: the look-on item as they fill it; UM_LOOKON_PERMIT; command 1906,
  // UM_LOOKON_PERMIT to the pane for the menu user, the opposite of his state.
  void FillLookOnItem(CIconMenu* popup, int row);
  void OnLookOnPermit(std::int32_t user, BOOL allow);
  void OnLookOnCommand();

  CFont m_normalFont;
  CFont m_boldFont;
  COLORREF m_friendColor = PLAYER_FRIEND_COLOR;
  COLORREF m_knownColor = PLAYER_KNOWN_COLOR;
  COLORREF m_unwelcomeColor = PLAYER_UNWELCOME_COLOR;
  int m_relationColors = 0;
  int m_menuRow = -1;
  std::int32_t m_menuUser = 0;
  CIconMenu m_menu;
  CColumnListCtrl m_list;
  // The lookers-on the own user allows to see the own tiles; lives as long as the pane.
  std::set<std::int32_t> m_lookOnAllowed;
  // The derived panes take UM_LOOKON_PERMIT and command 1906; this pane does not.
  bool m_takesLookOnPermit = false;

 private:
  // Level, score and silver of the record into the row.
  void WriteValues(int row, const PlayerRecord& record);
  // The text of the row's column of that title.
  std::string ColumnText(int row, const char* title) const;
  // The menu user is still in the list.
  bool MenuUserListed() const { return m_menuUser != 0 && FindUserRow(m_menuUser) >= 0; }
  void SendChatInput(const std::string& text);
  void PostShowUser(std::int32_t user);
  void CallUser();
};

// This game's player list.
class CPlayerView : public CGamePlayerView {
  DECLARE_DYNCREATE(CPlayerView)
 public:
  CPlayerView();
  void SetLookOnMenuItem(CIconMenu* popup, int row) override;
  // Another player asks for leave: the exit question rises; its answer comes back as
  // UM_EXIT_ANSWER, which OnExitAnswer turns into the chat line and the answer request
  // (player_pane_asks.cpp).
  virtual void ShowExitAsk(std::int32_t requester, const std::string& reason);
  virtual void OnExitAnswer(std::int32_t requester, BOOL agree);

 protected:
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// The Mahjong frame class's player list: silver always before level, no exit answer.
class CMJGamePlayerView : public CGamePlayerView {
  DECLARE_DYNCREATE(CMJGamePlayerView)
 public:
  CMJGamePlayerView();
  void SetLookOnMenuItem(CIconMenu* popup, int row) override;
  BOOL IsSilverFirst() override { return TRUE; }
};
