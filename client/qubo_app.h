// The game's application object, `CQuboApp`: the GAMESET settings and the long-lived members
// (skin settings, server client, game options, game object, seat helper) the rest of the program
// reaches through it, the main window, and the game object's host. The program's own source holds
// the one global instance; tests make their own.
#pragma once

#include <string>

#include "client/game_app_base.h"
#include "client/game_options.h"
#include "client/notification_sink.h"
#include "client/result_dlg.h"
#include "client/seat_voice.h"
#include "client/skin_config.h"
#include "mjgame/game_host.h"
#include "mjgame/qubo_game.h"
#include "net/client/qubo_server_client.h"

class CQuboApp;
class CPlayerInfoDlg;

// What the game object asks of the application (mjgame's host interface), answered by it.
class CQuboGameHost : public CMJGameHost {
 public:
  explicit CQuboGameHost(CQuboApp& app) : m_app(app) {}
  std::int32_t GetChairId() const override;
  BOOL IsLookOn() const override;
  BOOL IsSmallScreen() const override;
  const char* GetGameIniPath() const override;
  BOOL IsSilent() const override;
  std::int32_t GetRoomOptionWord() const override;
  HWND GetTableViewWindow() const override;
  UINT_PTR GetClockTimerId() const override;
  int GetTableViewWidth() const override;
  int GetTableViewHeight() const override;
  void PlaySoundRes(int id, int flags) override;
  CMJGameData* GetGameData() override;
  std::string GetSeatVoiceFolder(int view) const override;
  BOOL IsGameRunning() const override;
  // The seat helper takes the seats' players from the table's records (chair, user, voice kind,
  // name) and chooses their voice folders again.
  void RefreshSeatPlayers() override;
  void RefreshSeatVoices() override;
  // The table view's clock timer (the Mahjong view's id 10000); a running one is set again.
  void StartClockTimer() override;
  std::string GetSeatPlayerName(int view) const override;
  BOOL IsSeatReady(int view) const override;
  BOOL IsDialectOn() const override;
  // The seat helper's dialect flag; the voice folders are chosen again.
  void SetDialect(int flag) override;
  CMJConnection* GetConnection() override;
  std::int32_t GetChairUserId(int chair) const override;
  // The table's player name at a chair, the user id of the command line, and the seat helper's
  // banker and ready marks.
  std::string GetChairPlayerName(int chair) const override;
  std::int32_t GetUserId() const override;
  void SetAllBanker(int v) override;
  void SetAllReady(int v) override;
  // The application's notification handler's ready step.
  void ShowOwnReady(const std::uint8_t* record, std::size_t length) override;
  // The screen as a JPEG of quality 75 (CScreenShot's answer).
  int SaveScreenshot(const std::string& path) override;
  // The game's round-result dialog: the game's copy of the round end copied in (unless it shows
  // still), shown over the table view; closed on request.
  void ShowResult() override;
  void CloseResult(int silent) override;
  // The main frame's score-history pane takes the chair's result; while its list is in front the
  // pane is drawn again.
  void AddRoundScore(int chair, std::int32_t silver) override;
  // The application's pause, which tests replace.
  void Pause(DWORD ms) override;
  // The GDI table view's SetButtonHighlight of that button.
  void SetTableButtonHighlight(int id, BOOL on) override;
  // The GDI table view's window (none with the engine's view) and its background.
  HWND GetGdiTableWindow() const override;
  void PaintGdiTableBackground(HDC dc) override;
  // The bars' actions: the server client's ready and look-on requests, the message box over the
  // main window (the game's name as its caption), the hall's chair label, the game's name and the
  // program's folder.
  BOOL RequestReady(std::string& text) override;
  void AskLookOn() override;
  void ShowMessageBox(const std::string& text, UINT type) override;
  std::string GetChairPlayerLabel(int chair) const override;
  std::string GetGameName() const override;
  std::string GetProgramDir() const override;

 private:
  CQuboApp& m_app;
  mutable std::string m_iniPath;
};

class CQuboApp : public CGameAppBase {
 public:
  CQuboApp();
  ~CQuboApp() override;

  // GAMESET of the game ini: QuickCatch (default 1), Silence (0), RejectKanPaiAsk (0).
  void LoadGameSettings();
  void SaveGameSettings();
  int GetSilence() const { return m_silence; }
  int GetRejectKanPaiAsk() const { return m_rejectKanPaiAsk; }
  int GetQuickCatch() const { return m_quickCatch; }
  void SetGameSettings(int silence, int rejectKanPaiAsk, int quickCatch) {
    m_silence = silence;
    m_rejectKanPaiAsk = rejectKanPaiAsk;
    m_quickCatch = quickCatch;
  }

  CQuboSkin* GetSkin() override { return &m_skin; }
  CQuboServerClient* GetConnection() override { return &m_server; }
  BOOL IsQuickCatch() const override { return m_quickCatch != 0; }
  std::uint8_t* GetGameDataBuffer() override {
    return reinterpret_cast<std::uint8_t*>(m_options.GetStartBlock());
  }
  std::size_t GetGameDataCapacity() const override { return CQuboGameOptions::kStartBlockBytes; }
  BOOL IsSilent() const override { return m_silence; }
  CQuboGame* GetGame() override { return &m_game; }
  CQuboSeatHelper* GetSeatHelper() override { return &m_seats; }
  CQuboGameOptions* GetGameData() override { return &m_options; }
  BOOL IsRejectLookOnAsk() const override { return m_rejectKanPaiAsk; }
  // Dialog 145 with the three GAMESET values; only its OK takes the new ones.
  void DoSettingsDialog() override;
  // The player details dialog (app_player_info.cpp): made on first use with the main window as
  // parent, placed left of the player pane at the table view's top, filled from the record and
  // shown. A looker-on's record gets the watched player's name as its watching text first.
  void ShowPlayerInfo(PlayerRecord& record) override;
  // The details dialog while its window exists; null before it is first shown.
  CPlayerInfoDlg* GetPlayerInfoDlg() const;
  CMJGameHost* GetGameHost() { return &m_host; }
  CQuboEventHandler* GetEventHandler() override { return &m_eventHandler; }
  CResultDlg* GetResultDlg() { return &m_resultDlg; }
  void SetTableViewKind(int kind) override;

  // Settings, seat count 4, then the layers below (view kind, log, skin, command line, the
  // communication thread, the server), then the main window. FALSE ends the program (exit 1).
  BOOL InitInstance() override;
  // Writes GAMESET, then the layers below. A start that failed ends with 1, a normal close with
  // the loop's code (0).
  int ExitInstance() override;
  // The Mahjong layer's main window with the game's own frame class (GetMainFrameClass).
  int CreateMainWindow() override;

 protected:
  // The main frame's class: "CMainFrame" once it is linked in, else a plain frame. Tests give
  // their own.
  virtual const CRuntimeClass* GetMainFrameClass() const;

 private:
  int m_silence = 0;
  int m_rejectKanPaiAsk = 0;
  int m_quickCatch = 0;
  CQuboSkin m_skin;
  CQuboServerClient m_server;
  CQuboGameOptions m_options;
  CQuboGame m_game;
  CQuboSeatHelper m_seats;
  CResultDlg m_resultDlg;  // the game holds its pointer
  CQuboGameHost m_host{*this};
  CQuboEventHandler m_eventHandler;
  BOOL m_started = FALSE;
  HWND m_playerInfoWindow = nullptr;  // the details dialog's window (it deletes itself with it)
};

// The application object inside client/ (null when the one made is not a CQuboApp).
CQuboApp* GetQuboApp();
