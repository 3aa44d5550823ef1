// The panes with the platform's advert page: the score-history pane `CAdHistoryView` of this
// game's main frame (form 132: the advert page and the score list "积分榜" under two tabs, the
// list falling back to the page 5 s after it was picked), the plain advert pane `CAdvertView` of
// the Mahjong frame (form 132) and `CTopAdvertView` (form 278), which no frame of this game makes.
// UM_TABLE_READY brings each its page's address as a heap text that the pane frees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "client/game_form_view.h"
#include "platform/controls/image_list.h"
#include "widgets/column_list.h"
#include "widgets/custom_tab_ctrl.h"
#include "widgets/html_ctrl.h"

// Form templates and their controls.
inline constexpr UINT IDD_ADVERT_FORM = 132;
inline constexpr UINT IDD_TOP_ADVERT_FORM = 278;
inline constexpr int IDC_ADVERT_PAGE = 135;      // form 132's placeholder of the web view
inline constexpr int IDC_TOP_ADVERT_PAGE = 133;  // form 278's
inline constexpr int IDC_SCORE_TABS = 1096;
// The score list's time in front after its tab was picked.
inline constexpr UINT_PTR TIMER_SCORE_TAB = 1001;
inline constexpr UINT SCORE_TAB_MS = 5000;
inline constexpr char SCORE_COLUMNS[] = "用户名|100|上一局|60|总银子|60";

// Registers forms 132 and 278 (once).
void RegisterAdvertTemplates();

// The panes' web view: a followed link opens the way the rules page does, through the
// application, which tells the player in the chat when no browser starts.
class CAdvertWebView : public CHtmlCtrl {
 protected:
  BOOL OpenLink(const std::string& url) override;
};

class CAdHistoryView : public CGameFormView {
  DECLARE_DYNCREATE(CAdHistoryView)
 public:
  static constexpr int kChairs = 4;

  CAdHistoryView();

  // The skin hook: keeps the skin's "OperateBK" (the library's; not owned).
  virtual void OnSkinChanged();
  // The web view in the placeholder's place, the tabs ("Corvane" and "积分榜"), the list font,
  // the hidden score list with its columns; the page shown.
  void OnInitialUpdate() override;
  // A chair's result of the round just ended (chairs outside 0-3 change nothing): the chair's
  // last round and its total; the four rows written again.
  void AddRoundScore(int chair, std::int32_t value);
  // Tab 0 shows the web page, any other the score list.
  void ShowTab(int tab);

  int GetCurrentTab() const { return m_currentTab; }
  std::int32_t GetLastRound(int chair) const { return ValidChair(chair) ? m_lastRound[chair] : 0; }
  std::int32_t GetTotalSilver(int chair) const { return ValidChair(chair) ? m_totalSilver[chair] : 0; }
  const std::string& GetChairName(int chair) const;
  HBITMAP GetSkinBitmap() const { return m_skinBitmap; }
  CAdvertWebView& GetWebView() { return m_webView; }
  CCustomTabCtrl& GetTabCtrl() { return m_tabCtrl; }
  CColumnListCtrl& GetScoreList() { return m_scoreList; }
  CFont& GetListFont() { return m_listFont; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  // The tab strip keeps its height along the top; the page and the list share the rest. The
  // background is never erased (the pane base's).
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  static bool ValidChair(int chair) { return chair >= 0 && chair < kChairs; }
  void Layout(int cx, int cy);
  // UM_TABLE_READY: the page, then one row a chair with its name and values.
  void OnTableReady(WPARAM wParam);
  void WriteScoreColumns(int row);

  CAdvertWebView m_webView;
  CCustomTabCtrl m_tabCtrl;
  CColumnListCtrl m_scoreList;
  std::string m_chairNames[kChairs];
  std::int32_t m_lastRound[kChairs] = {};
  std::int32_t m_totalSilver[kChairs] = {};
  int m_currentTab = 0;
  CFont m_listFont;
  CImageList m_rowHeight;  // 1 x 22 pictures: the list's rows are 22 pixels high
  HBITMAP m_skinBitmap = nullptr;
};

// What the plain advert panes share: the web view in the place of the form's placeholder, over
// the whole pane, and the page's address from UM_TABLE_READY.
class CAdvertPageView : public CGameFormView {
  DECLARE_DYNAMIC(CAdvertPageView)
 public:
  void OnInitialUpdate() override;
  CAdvertWebView& GetWebView() { return m_webView; }

 protected:
  CAdvertPageView(UINT templateId, int placeholderId);
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The address the frame sent (none: it sent no text).
  virtual void ShowAddress(const std::optional<std::string>& address) = 0;

  CAdvertWebView m_webView;

 private:
  int m_placeholderId;
};

// The Mahjong frame's advert pane (form 132): the page alone; no address empties it.
class CAdvertView : public CAdvertPageView {
  DECLARE_DYNCREATE(CAdvertView)
 public:
  CAdvertView();
  void OnInitialUpdate() override;

 protected:
  void ShowAddress(const std::optional<std::string>& address) override;
};

// An advert pane on form 278 (placeholder 133): no address keeps its page; a new size repaints it.
class CTopAdvertView : public CAdvertPageView {
  DECLARE_DYNCREATE(CTopAdvertView)
 public:
  CTopAdvertView();

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void ShowAddress(const std::optional<std::string>& address) override;
};
