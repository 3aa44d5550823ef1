// The application object's two framework layers: `CGameApp` (the platform's application on the
// framework's CWinApp: the hall's command line, room and table data, the link to the hall, paths
// and web addresses, the communication thread, the start-up and exit chain) and `CGameAppBase`
// (the layer the Mahjong clients share: the table view kind, the seat words, the sound switch,
// the network-failure road). The game's own layer is `CQuboApp` (qubo_app.h). Below client/ the
// object is seen as net/client's `IGameApp`.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/app_processes.h"
#include "net/client/comm_thread.h"
#include "net/client/game_app.h"
#include "net/client/hall_records.h"
#include "platform/controls/image_list.h"
#include "platform/window/framework.h"
#include "platform/window/framework_doc.h"

class CGameConnection;
class CGameTableView;
class CMJGame;
class CSkinConfig;
class CMJGameData;
class CSeatVoiceSet;
class IGameNotifyHandler;
class IZfkNotifyTarget;

// Messages of the application to its frame (the communication thread's are in comm_thread.h).
inline constexpr UINT UM_ROOM_DATA = 0x9049;     // to the frame: room data stored, table entry starts
inline constexpr UINT UM_SHOW_DETAILS = 0x822D;  // to the frame: wParam a PlayerRecord* (kind 7)

// The platform's web host: every web address of the game begins with it.
inline constexpr const char* PLATFORM_WEB_ADDRESS = "http://www.qubo-mahjong.net/";

// The program's portrait icon, shown for a player without a portrait file, and the colour that is
// clear in a portrait picture.
inline constexpr int kPortraitIcon = 151;
inline constexpr COLORREF kPortraitMask = 0x808000;

// What the frame does with the hall's records once the application has deciphered, read and
// stored them (its WM_COPYDATA handler passes itself).
class IHallRecordSink {
 public:
  virtual ~IHallRecordSink() = default;
  // Kind 4: a looker-on joined and has a look-on slot (the player list and chat are told).
  virtual void OnHallLookerEnter(const PlayerRecord& record) = 0;
  // Kind 6 for the own table from the own hall: a player left; the frame, while it still takes
  // hall commands, releases the seat (unless looking on), stops the clock and ends the table.
  virtual void OnHallTableUser(const HallTableUser& user) = 0;
};

// Where start-up reaches the outside world in ways that tests replace.
struct AppServices {
  // The UI thread's pause after a failure text (ms); tests record it instead of waiting.
  std::function<void(DWORD ms)> sleep;
};

class CGameApp : public CWinApp, public IGameApp {
 public:
  // Game name (names the game ini and the web pages), default server port, program version.
  CGameApp(const char* gameName, int defaultPort, int versionMajor, int versionMinor);
  ~CGameApp() override;

  // --- The command line and the hall's data -----------------------------------------------
  // The arguments after the program's name, joined by one blank (the program's main sets them).
  void SetCommandLine(std::string text) { m_commandLine = std::move(text); }
  static std::string JoinArguments(int argc, const char* const* argv);
  // Reads the hall's command line. Under 9 fields the user is asked whether to start the hall
  // ("该程序必须从游戏大厅中启动,是否启动游戏大厅？"; Yes: StartHall) and the answer is FALSE. Else the
  // fields are kept (host cut to 31 bytes, title to 127, port 0 or none: the default port), the
  // game-running flag is cleared and the hall window becomes a window of the hall link.
  BOOL ParseCommandLine();
  // Stores a deciphered room-data record (kind 1): -1 refused (nothing stored), 0 stored but a
  // check failed (the client waits for the next record), 1 stored and table entry may start.
  int StoreRoomData(const std::uint8_t* data, std::size_t n);
  // The hall's WM_COPYDATA record received by `frame`: deciphered (a length that is no whole
  // number of cipher blocks is refused), read and handled by kind. Kind 1: stored, and when its
  // checks pass UM_ROOM_DATA is posted to the frame. Kind 4: into the first free look-on slot,
  // then the sink hears of it. Kind 6: for the own table from the own hall window, the sink hears
  // of it. Kind 7: sent to the frame as UM_SHOW_DETAILS. TRUE for these kinds (also when their
  // record was refused), FALSE for any other kind, which the frame leaves to the default handling.
  BOOL OnCopyData(HWND frame, const COPYDATASTRUCT* data, IHallRecordSink* sink);
  // Sends the closed record to the hall (when its window exists) with the given main window in
  // word 0 and as wParam: dwData 5 when the connection was lost in a running game, else 2.
  void NotifyHall(HWND mainWindow);
  // The communication thread relays to mainWindow from now on, and the hall hears that the game
  // is ready (HALL_MSG_GAME_READY, wParam the window, lParam the table; at most 5 s).
  void AnnounceReady(HWND mainWindow);

  // --- Accessors (IGameApp's and the rest) ------------------------------------------------
  BOOL IsSmallScreen() const { return m_smallScreen; }
  std::int32_t GetVersionMajor() const override { return m_versionMajor; }
  std::int32_t GetVersionMinor() const override { return m_versionMinor; }
  std::int32_t GetGameId() const override { return m_launch.gameId; }
  std::int32_t GetRoomId() const override { return m_launch.roomId; }
  std::int32_t GetUserId() const override { return m_launch.userId; }
  std::int32_t GetTableId() const override { return m_launch.table; }
  std::int32_t GetChairId() const override { return m_launch.chair; }
  BOOL IsLookOn() const override { return m_launch.lookOn; }
  BOOL IsGameRunning() const { return m_launch.gameRunning; }
  void SetGameRunning(BOOL running) override { m_launch.gameRunning = running ? 1 : 0; }
  const std::string& GetServerHost() const { return m_launch.serverHost; }
  int GetServerPort() const { return m_launch.serverPort; }
  HWND GetHallWindow() const;
  const std::string& GetWindowTitle() const { return m_launch.windowTitle; }
  const std::string& GetGameName() const { return m_gameName; }
  // Command-line field 4. The server's flag word has no member of its own: field 4 is the one
  // opaque word the hall passes, so it answers for it.
  std::int32_t GetFlagWord() const override { return m_launch.field4; }
  int GetTablePlayerCount() const { return m_hall.Table()[2]; }
  int GetRoomWord3() const { return m_hall.Room()[3]; }
  std::int32_t GetRoomWord73() const override { return m_hall.Room()[73]; }
  std::int32_t GetRoomWord74() const override { return m_hall.Room()[74]; }
  std::int32_t GetRoomWord76() const override { return m_hall.Room()[76]; }
  std::int32_t GetRoomWord77() const override { return m_hall.Room()[77]; }
  std::int32_t GetRoomWord78() const override { return m_hall.Room()[78]; }
  std::int32_t GetRoomWord79() const override { return m_hall.Room()[79]; }
  std::string GetAreaName() const { return m_hall.Data().AreaName(); }
  std::string GetRoomName() const { return m_hall.Data().RoomName(); }
  BOOL IsExitForbidden() const { return (m_hall.Room()[4] & 0x4000) != 0; }
  // Table record i; chairs outside 0-7 give 0 and "".
  std::int32_t GetChairUserId(int chair) const { return m_hall.GetChairUserId(chair); }
  std::string GetChairPlayerName(int chair) const { return m_hall.GetChairPlayerName(chair); }
  std::string GetChairPlayerLabel(int chair) const { return m_hall.GetChairPlayerLabel(chair); }
  const HallTable& GetHallTable() const { return m_hall; }
  // Kind 4's slot taking, for the frame and tests: the slot, or -1 when all 64 are taken.
  int AddLooker(const PlayerRecord& record) { return m_hall.AddLooker(record); }

  // Lookups by user id: the table records in chair order, then the look-on records; user id 0
  // is never found.
  const PlayerRecord* FindPlayerRecord(std::int32_t userId) const { return m_hall.FindPlayer(userId); }
  PlayerRecord* FindPlayerRecord(std::int32_t userId) { return m_hall.FindPlayer(userId); }
  // The look-on record alone: null for a seated player or a stranger.
  PlayerRecord* FindLookerRecord(std::int32_t userId) { return m_hall.FindLooker(userId); }
  // The player-scores notice's values into the user's record (HallTable::UpdatePlayerValues).
  bool UpdatePlayerValues(std::int32_t userId, std::int32_t silver, std::int32_t score, std::int32_t word21,
                          const std::string& levelName) {
    return m_hall.UpdatePlayerValues(userId, silver, score, word21, levelName);
  }
  // The record as the 80 words the enter-table request copies (valid until the next call).
  const std::int32_t* FindPlayer(std::int32_t userId) const override;
  std::int32_t GetPlayerChair(std::int32_t userId) const override { return m_hall.GetPlayerChair(userId); }
  int GetPlayerPortrait(std::int32_t userId) const;
  BOOL IsFriend(std::int32_t userId) const;
  BOOL IsUnwelcome(std::int32_t userId) const;
  BOOL IsKnown(std::int32_t userId) const;
  std::string GetUserName(std::int32_t userId) const;
  std::string GetUserLabel(std::int32_t userId) const { return m_hall.GetUserLabel(userId); }
  BOOL IsLookerOnOnly(std::int32_t userId) const { return m_hall.IsLookerOnOnly(userId); }
  BOOL IsChatHighlighted(std::int32_t userId) const { return m_hall.IsChatHighlighted(userId); }

  // Version check results (the closed record carries them).
  int GetServerNewerMajor() const { return m_serverNewerMajor; }
  int GetServerNewerMinor() const { return m_serverNewerMinor; }
  // The table clock's timer id when the connection was lost (non-zero: a game was running).
  int GetDisconnectClock() const { return m_disconnectClock; }
  void SetDisconnectClock(int id) { m_disconnectClock = id; }
  BOOL HasNoChatPane() const { return m_noChatPane; }
  void SetNoChatPane(BOOL flag) { m_noChatPane = flag ? 1 : 0; }
  // The table view's window: the table view sets it when it is made and clears it when it goes.
  void SetTableView(HWND view) { m_tableView = view; }
  HWND GetTableViewHandle() const { return m_tableView; }
  // The table view object of that window; null while there is none.
  CGameTableView* GetTableViewObject() const;
  // The table view's one-second clock timer id: 0 while it does not run or there is no view.
  virtual UINT_PTR GetTableTimerId() const;

  // --- Paths and web addresses (built on demand) --------------------------------------------
  std::string GetModuleDir() const;  // the program's folder, ending with '/'
  std::string GetGameIniPath() const;
  std::string GetSkinPath() const override;  // [SKIN] Path of the game ini
  std::string GetTempDir() const;            // made when missing
  std::string GetHallDir()
      const;  // the hall program's folder (install record; else the program's), ending with '/'
  std::string GetHallIniPath() const;
  std::string GetPortraitDir() const;
  std::string GetUserDataFile() const;
  std::string GetSkinPageUrl() const;
  std::string GetRulesPageUrl() const;
  // [ADVERT] WWW3 of the game ini, blanks trimmed; when empty the room's advert host's page.
  std::string GetAdvertUrl() const;
  std::string GetNoticeHost() const { return m_hall.Data().NoticeHost(); }
  // Opens the address in the browser on a thread of its own, with the wait text for 20 s; the
  // main window frees the job when the browser has started. FALSE when nothing was started.
  BOOL OpenInBrowser(const std::string& url);

  // --- The players' portraits ----------------------------------------------------------------
  // The table's portraits, picture i for table record i: 32 x 32 and the same at 16 x 16.
  CImageList& GetPortraitList() { return m_portraitList; }
  CImageList& GetSmallPortraitList() { return m_smallPortraitList; }
  // Both lists anew from the first n table records (n = table block word 2, at most 8): the
  // record's portrait file in the portrait folder, masked by 0x808000, else icon 151.
  void BuildPortraitImageLists();

  // --- The communication thread and its wait dialog ------------------------------------------
  // Starts the thread of GetCommThreadClass (net/client's StartCommThread); "通讯线程创建失败。" and
  // FALSE when it cannot start.
  virtual BOOL StartCommThread();
  // Posts UM_COMM_QUIT and joins the thread (net/client's StopCommThread: one still running after
  // 1000 ms is logged and waited for, never killed). A second call, or one without a thread,
  // does nothing.
  virtual void StopCommThread();
  CWinThread* GetCommThread() const { return m_commThread; }
  // Shows the wait dialog with a copy of the text (show non-zero) or hides it.
  static void ShowWaitText(const char* text, BOOL show);
  // The same, hidden again by the dialog after `seconds` (0: it stays).
  static void ShowWaitTextFor(const char* text, int seconds);

  // --- Virtual operations ----------------------------------------------------------------------
  // The application's members of later layers: 0 here.
  // The notification handler the main frame hands the server's notifications to.
  virtual IGameNotifyHandler* GetEventHandler() { return nullptr; }
  virtual CSkinConfig* GetSkin() { return nullptr; }
  virtual CGameConnection* GetConnection() { return nullptr; }
  BOOL IsQuickCatch() const override { return FALSE; }
  std::uint8_t* GetGameDataBuffer() override { return nullptr; }
  std::size_t GetGameDataCapacity() const override { return 0; }
  virtual void PlaySoundRes(int /*id*/, int /*flags*/) {}
  virtual BOOL IsSilent() const { return FALSE; }
  virtual BOOL RelaunchSelf();
  virtual BOOL StartHall();
  // Releases the own seat (REQ_SEAT_USER), stops the table clock and closes the connection.
  virtual void ReleaseSeatAndClose();
  virtual BOOL RelaunchWithArgs(const char* args);
  IMJGame* GetGame() override { return nullptr; }
  // The game the table views host, as the general table class: the application's game object by
  // default; a test's application may hold a plain general table here.
  virtual CMJGame* GetMJGame();
  virtual CSeatVoiceSet* GetSeatHelper() { return nullptr; }
  virtual CMJGameData* GetGameData() { return nullptr; }
  void OnNetworkError() override {}
  // The main window; 0 here: the Mahjong layer makes it.
  virtual int CreateMainWindow() { return 0; }
  virtual void ShowPlayerInfo(PlayerRecord& /*record*/) {}
  virtual BOOL IsRejectLookOnAsk() const { return FALSE; }
  virtual void DoSettingsDialog() {}

  void GetMachineUniqueId(char* buffer) override;
  void CloseConnection();

  // Start-up and exit of this layer (app_startup.cpp).
  BOOL InitInstance() override;
  int ExitInstance() override;
  // Connects to the game server with its wait texts; on failure the text stays 2 s (3 s for the
  // version check), the hall gets the closed record and the answer is FALSE.
  virtual BOOL ConnectServer();

  // Tests replace the pauses.
  AppServices& Services() { return m_services; }
  // Blocks the calling thread for ms, or hands the pause to the services' replacement.
  void Sleep(DWORD ms);

 protected:
  // The class of the communication thread (CGameCommThread or a class derived from it).
  virtual const CRuntimeClass* GetCommThreadClass() const;

  LaunchState m_launch;  // the command line's fields
  HallTable m_hall;      // the room data and the table's players
  std::string m_commandLine;
  BOOL m_smallScreen = FALSE;
  int m_serverNewerMajor = 0;
  int m_serverNewerMinor = 0;
  int m_versionMajor;
  int m_versionMinor;
  int m_defaultPort;
  std::string m_gameName;
  int m_disconnectClock = 0;
  int m_noChatPane = 0;
  HWND m_tableView = nullptr;
  CWinThread* m_commThread = nullptr;
  mutable std::array<std::int32_t, PLAYER_RECORD_WORDS> m_foundWords{};
  AppServices m_services;
  bool m_logOpen = false;
  CImageList m_portraitList;
  CImageList m_smallPortraitList;
};

// The layer the Mahjong clients share.
class CGameAppBase : public CGameApp {
 public:
  using CGameApp::CGameApp;
  ~CGameAppBase() override;

  // Unless silent, plays the WAVE resource (PlaySoundResourceEx).
  void PlaySoundRes(int id, int flags) override;
  // Seat word 1 (the player count), 2 and 3 and the table view kind: in the seat helper and the
  // game data; the game object keeps its own copies of words 1-3, this object the kind.
  virtual void SetPlayerCount(int n);
  virtual void SetSeatMapWord2(int v);
  virtual void SetSeatMapWord3(int v);
  virtual void SetTableViewKind(int kind);
  int GetTableViewKind() const { return m_tableViewKind; }

  // A game request that waited for its reply got none. Called inside that request, so it only
  // marks the network-failure road as due and posts it to this thread's loop: the request gives
  // its caller the failure first, and the road runs afterwards, at the top of the loop, never
  // nested in the game's operation (whose state the rebuild and the box's loop would change under
  // it). Failures while the road is due or running are the same failure.
  void OnNetworkError() override;
  // The network-failure road (network_error.cpp): up to three resume tries, 3 s apart (also after
  // the last); one that succeeds rebuilds the table; three failures show "您的网络出现了异常，
  // 请重新登录大厅。" for 10 s, then close the connection and the main window (WM_CLOSE).
  void RunNetworkErrorRoad();
  // The road is posted or running.
  BOOL IsNetworkErrorDue() const { return m_networkErrorDue; }

  BOOL InitInstance() override;
  int ExitInstance() override;
  // The single-document template 128 (CGameDoc, CMJGameFrameWnd, CGameView), made maximised; the
  // hall is told the game is ready; not topmost; the title. 1, or 0 when it cannot be made.
  int CreateMainWindow() override;

 protected:
  // The road of every layer's main window, with the frame class the layer names.
  int CreateMainWindowWith(const CRuntimeClass* frameClass);
  // The table again after a resume that brought the table's data: the table view's clock stops;
  // the engine-drawn table (kind 2) lays out its areas, resets for the round and repaints all
  // (100); the GDI-drawn kind 1 refreshes the seats, resets and redraws the view.
  virtual void RebuildTable();

  int m_tableViewKind = 1;

 private:
  // The hidden window the road is posted to (made on first use, on the UI thread).
  std::unique_ptr<CWnd> m_networkErrorRelay;
  BOOL m_networkErrorDue = FALSE;
};

// The application object inside client/ (null before one is made); below client/ it is
// IGameApp (GetGameApp).
CGameApp* GetClientApp();

// The document and view of the main window's template: plain classes; every visible thing lives
// in the frame's panes.
class CGameDoc : public CDocument {
  DECLARE_DYNCREATE(CGameDoc)
};
class CGameView : public CView {
  DECLARE_DYNCREATE(CGameView)
};
