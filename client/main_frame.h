// The client's one top-level window, a chain of three classes on the framework's frame:
// CGameFrameWnd (timers, the hall's records, the server's deliveries, table entry, the notice,
// the disconnect, player-left and close roads, the skins menu and switch), CMJGameFrameWnd (the dialog bar,
// the two splitters with their panes, the pane getters, the re-skin and the table-ready broadcast) and
// CMainFrame (this game's panes and its exit question). The document template makes CMainFrame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "client/game_app_base.h"
#include "client/notice.h"
#include "net/client/wait_dialog.h"  // UM_SKIN: the frame's skin command, the wait dialog's skin path
#include "platform/window/framework_doc.h"
#include "widgets/skin_splitter.h"

class CMJGameData;
class CMJGameTableView2;
class GameBase;
class CMJOperateView;
class CMJGameChatView;
class CAdvertView;

// Messages of the frame.
inline constexpr UINT UM_ENTER_TABLE = 0x904E;
inline constexpr UINT UM_SKIN_MENU_AT = 0x724;
// The sound of the exit request dialog.
inline constexpr int SND_EXIT_DIALOG = 29015;

// The frame's timers.
inline constexpr UINT_PTR TIMER_HALL_ALIVE = 1;  // 1000 ms: the hall window still exists
inline constexpr UINT_PTR TIMER_NOTICE = 2;      // room word 70 seconds: the notice download
inline constexpr UINT_PTR TIMER_CLOSE = 3;       // 3000 ms after a player left: close
inline constexpr UINT_PTR TIMER_SKIN = 4;        // 1 ms after a skin was chosen: the switch
inline constexpr UINT_PTR TIMER_KEEPALIVE = 5;   // 60 s: REQ_KEEPALIVE

// The texts of the roads.
inline constexpr char TEXT_DISCONNECTED[] = "与服务器连接断开。";
inline constexpr char TEXT_EXIT_FORBIDDEN[] =
    "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)";
inline constexpr char TEXT_EXIT_QUESTION[] = "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？";

// Who takes the server's notifications (the application's notification handler): each record
// with its id and length; the data are valid only during the call.
class IGameNotifyHandler {
 public:
  virtual ~IGameNotifyHandler() = default;
  virtual void Dispatch(std::int32_t id, const std::uint8_t* data, std::size_t length) = 0;
};

class CGameFrameWnd : public CFrameWnd, public IHallRecordSink {
  DECLARE_DYNAMIC(CGameFrameWnd)
 public:
  CGameFrameWnd();
  ~CGameFrameWnd() override;

  // Pane getters (this layer has no panes).
  virtual CDialogBar* GetDialogBar() { return nullptr; }
  virtual CWnd* GetTableView() { return nullptr; }
  virtual CMJGameChatView* GetChatView() { return nullptr; }
  virtual CWnd* GetPlayerView() { return nullptr; }
  virtual void OnSkinChanged() {}
  // The disconnect road: the clock noted, the connection closed, a 15-second box, then WM_CLOSE.
  virtual void OnDisconnected();
  // A player of the table left (hall kind 6): the wait text for 3 s and timer 3, which closes.
  virtual void OnTableUserLeft(const HallTableUser& user);
  // Whether to leave a running game: 1 leave, 0 stay.
  virtual int ConfirmExit();
  virtual void StartKeepAlive(int seconds);
  virtual void StartDefaultKeepAlive() { StartKeepAlive(60); }

  // The notice download (timer 2; the chat pane also asks once when the table is ready).
  void StartNoticeDownload();
  // The frame stops taking hall commands once a player-left notice ends the table.
  void SetAcceptHallCommands(BOOL accept) { m_acceptHallCommands = accept ? 1 : 0; }
  BOOL IsAcceptingHallCommands() const { return m_acceptHallCommands; }
  // The notification handler; without one the server's records are only freed.
  void SetNotifyHandler(IGameNotifyHandler* handler) { m_notifyHandler = handler; }
  // Tests: the notice downloads' time-outs.
  void SetNoticeOptions(const platform::HttpGetOptions& options) {
    m_notices = std::make_unique<CNoticeDownloads>(options);
  }
  std::size_t GetNoticeJobCount() const { return m_notices->Count(); }
  UINT_PTR GetTimerId(UINT_PTR timer) const;

  // IHallRecordSink
  void OnHallLookerEnter(const PlayerRecord& record) override;
  void OnHallTableUser(const HallTableUser& user) override;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void ActivateFrame(int showCommand = -1) override;
  int OnCreate(CREATESTRUCT* cs) override;
  BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  void OnClose() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  LRESULT OnRoomData();
  LRESULT OnEnterTable();
  LRESULT OnSocketNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnNoticeReady(WPARAM wParam);
  LRESULT OnBrowserDone(WPARAM wParam);
  // The skins menu and the switch (skin_switch.cpp): UM_SKIN_MENU_AT (wParam a rectangle whose
  // bottom places the menu), UM_SKIN (wParam a menu command) and timer 4's switch.
  LRESULT OnSkinMenuAt(WPARAM wParam);
  LRESULT OnSkinCommand(WPARAM wParam);
  void ApplySkin();
  // The table view's stop-clock operation.
  void StopTableClock();
  // The close road's steps after the confirmation.
  void CloseRoad();
  // A signal's close (WM_CLOSE with CLOSE_BY_SIGNAL): every dialog ends, then the close road runs
  // without the question, whatever the server answers to the leave.
  void CloseBySignal();

  UINT_PTR m_timer1 = 0, m_timer2 = 0, m_timer3 = 0, m_timer4 = 0, m_timer5 = 0;
  std::unique_ptr<CNoticeDownloads> m_notices;
  int m_acceptHallCommands = 1;
  IGameNotifyHandler* m_notifyHandler = nullptr;
  // A close confirmation is running; a WM_CLOSE that comes meanwhile waits for it.
  bool m_confirming = false;
  bool m_closeHeld = false;
  bool m_closeBySignal = false;
  static constexpr int kMaxSignalReposts = 8;
  int m_signalReposts = 0;
};

class CMJGameFrameWnd : public CGameFrameWnd {
  DECLARE_DYNCREATE(CMJGameFrameWnd)
 public:
  CDialogBar* GetDialogBar() override { return &m_dialogBar; }
  CWnd* GetTableView() override;
  CMJGameChatView* GetChatView() override;
  CWnd* GetPlayerView() override;
  void OnSkinChanged() override;
  virtual CMJGameData* GetGameData();
  virtual CWnd* GetAdvertPane();
  virtual CWnd* GetOperateView();
  CSkinSplitterWnd& GetOuterSplitter() { return m_outer; }
  CSkinSplitterWnd& GetInnerSplitter() { return m_inner; }
  // The smallest client size at which the frame's layout holds, told to the window manager as the
  // window's smallest size: as wide as the maximised window of a 1024-wide screen (the table and
  // the right-hand column side by side), as high as a table where every seat's row, name and wind
  // disc stand clear of the others; never more than the screen. None on a small screen.
  SIZE GetSmallestClientSize();
  // The table pane's width in a client `width` wide: the share the table takes of a screen that
  // wide, so a window of any size is laid out as a maximised one of its size; the right-hand
  // column never narrower than in the smallest frame.
  int GetTableWidthFor(int width);

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(CREATESTRUCT* cs) override;
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCreateClient(CREATESTRUCT* cs, CCreateContext* context) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  virtual BOOL CreateDialogBar();
  // Rows 1 and 2 of the inner splitter: their classes and row 1's height.
  virtual const CRuntimeClass* GetAdvertPaneClass() const;
  virtual int GetAdvertPaneHeight() const;
  virtual const CRuntimeClass* GetPlayerPaneClass() const;
  // Row 3's chat pane class (a CMJGameChatView).
  virtual const CRuntimeClass* GetChatPaneClass() const;
  // The table pane's class (a CMJGameTableView2).
  virtual const CRuntimeClass* GetTableViewClass() const;
  // The game the table view runs: the application's game object.
  virtual GameBase* GetTableGame();
  // Rows 1 and 2 were made.
  virtual void OnPanesCreated() {}
  virtual void OnTableReady();
  // Posts UM_TABLE_READY with a heap copy of the advert address to the pane.
  static void PostAdvertAddress(CWnd* pane);

  CDialogBar m_dialogBar;
  CSkinSplitterWnd m_outer;
  CSkinSplitterWnd m_inner;
};

class CMainFrame : public CMJGameFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  int ConfirmExit() override;
  // The table view when the screen is not small.
  CWnd* GetLargeTableView();
  CWnd* GetScorePane() const { return m_scorePane; }
  CWnd* GetPlayerPane() const { return m_playerPane; }

 protected:
  const CRuntimeClass* GetAdvertPaneClass() const override;
  int GetAdvertPaneHeight() const override { return 138; }
  const CRuntimeClass* GetPlayerPaneClass() const override;
  void OnPanesCreated() override;
  void OnTableReady() override;

 private:
  CWnd* m_scorePane = nullptr;
  CWnd* m_playerPane = nullptr;
};

// The main frame's chat pane gets the marked-up line (UM_CHAT_APPEND); nothing without one.
void AppendChatLine(const std::string& line);
// The main window as the frame classes see it (null when it is none of them).
CGameFrameWnd* GetMainFrame();
