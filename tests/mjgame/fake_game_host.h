// A game host for the tests: every answer is a public field the test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mjgame/game_host.h"
#include "net/client/mj_connection.h"

class FakeGameHost : public CMJGameHost {
 public:
  FakeGameHost() { SetMJGameHost(this); }
  ~FakeGameHost() override { SetMJGameHost(nullptr); }
  FakeGameHost(const FakeGameHost&) = delete;
  FakeGameHost& operator=(const FakeGameHost&) = delete;

  std::int32_t GetChairId() const override { return chair; }
  BOOL IsLookOn() const override { return lookOn; }
  BOOL IsSmallScreen() const override { return smallScreen; }
  const char* GetGameIniPath() const override { return iniPath.c_str(); }
  BOOL IsSilent() const override { return silent; }
  std::int32_t GetRoomOptionWord() const override { return roomOptions; }
  HWND GetTableViewWindow() const override { return tableView; }
  UINT_PTR GetClockTimerId() const override { return clockTimerId; }
  int GetTableViewWidth() const override { return viewWidth; }
  int GetTableViewHeight() const override { return viewHeight; }
  void PlaySoundRes(int id, int flags) override { sounds.emplace_back(id, flags); }
  CMJGameData* GetGameData() override { return gameData; }
  // Timers are recorded ("set <id> <ms>", "kill <id>") and handed out as their ids; with
  // realTimers they are also armed on the table view's window.
  UINT_PTR SetGameTimer(UINT_PTR id, UINT elapseMs) override {
    timers.push_back("set " + std::to_string(id) + " " + std::to_string(elapseMs));
    return realTimers ? CMJGameHost::SetGameTimer(id, elapseMs) : id;
  }
  BOOL KillGameTimer(UINT_PTR id) override {
    timers.push_back("kill " + std::to_string(id));
    return realTimers ? CMJGameHost::KillGameTimer(id) : TRUE;
  }
  std::string GetSeatVoiceFolder(int view) const override {
    return view >= 0 && view < 4 ? voiceFolders[view] : std::string();
  }
  void CloseMainWindow() override { ++closeRequests; }
  BOOL IsGameRunning() const override { return gameRunning; }
  void RefreshSeatPlayers() override { hostCalls.push_back("RefreshSeatPlayers"); }
  void RefreshSeatVoices() override { hostCalls.push_back("RefreshSeatVoices"); }
  void CopyRoundOptions() override { hostCalls.push_back("CopyRoundOptions"); }
  void StartClockTimer() override { ++clockTimerStarts; }
  std::string GetSeatPlayerName(int view) const override {
    return view >= 0 && view < 4 ? seatNames[view] : std::string();
  }
  BOOL IsSeatReady(int view) const override { return view >= 0 && view < 4 ? seatReady[view] : FALSE; }
  BOOL IsDialectOn() const override { return dialect; }
  void SetDialect(int flag) override { dialect = flag; }
  CMJConnection* GetConnection() override { return connection; }
  std::int32_t GetChairUserId(int chair) const override {
    return chair >= 0 && chair < 4 ? chairUsers[chair] : 0;
  }
  void ShowResult() override {
    hostCalls.push_back("ShowResult");
    if (onShowResult) onShowResult();
  }
  void CloseResult(int silent) override { hostCalls.push_back("CloseResult " + std::to_string(silent)); }
  void AddRoundScore(int chair, std::int32_t silver) override {
    hostCalls.push_back("AddRoundScore " + std::to_string(chair) + " " + std::to_string(silver));
  }
  std::string GetChairPlayerName(int chair) const override {
    return chair >= 0 && chair < 4 ? chairNames[chair] : std::string();
  }
  std::int32_t GetUserId() const override { return userId; }
  void SetAllBanker(int v) override { hostCalls.push_back("SetAllBanker " + std::to_string(v)); }
  void SetAllReady(int v) override { hostCalls.push_back("SetAllReady " + std::to_string(v)); }
  // The bars' actions: the ready request answers readyAnswer with readyText; the look-on requests
  // (sent through the connection when there is one), message boxes, own ready records and screenshots are
  // recorded (a screenshot answers screenshotAnswer and writes nothing).
  BOOL RequestReady(std::string& text) override {
    hostCalls.push_back("RequestReady");
    text = readyText;
    return readyAnswer;
  }
  void AskLookOn() override {
    hostCalls.push_back("AskLookOn");
    if (connection) connection->AskLookOn();
  }
  void ShowMessageBox(const std::string& text, UINT type) override { messageBoxes.emplace_back(text, type); }
  void ShowOwnReady(const std::uint8_t* record, std::size_t length) override {
    ownReady.assign(record, record + length);
    hostCalls.push_back("ShowOwnReady");
  }
  std::string GetChairPlayerLabel(int chair) const override {
    return chair >= 0 && chair < 4 ? chairLabels[chair] : std::string();
  }
  std::string GetGameName() const override { return gameName; }
  int SaveScreenshot(const std::string& path) override {
    screenshots.push_back(path);
    return screenshotAnswer;
  }
  // Pauses are recorded with the cursor shown during them, and never wait.
  void Pause(DWORD ms) override {
    pauses.push_back(ms);
    pauseCursors.push_back(GetCursor());
    if (onPause) onPause(ms);
  }
  // The GDI table view: a window the test makes (none: the engine's view), its background a
  // plain colour, each painting counted.
  HWND GetGdiTableWindow() const override { return gdiWindow; }
  void PaintGdiTableBackground(HDC dc) override {
    ++gdiBackgrounds;
    if (!gdiBackgroundPainted) return;
    RECT all{0, 0, viewWidth, viewHeight};
    HBRUSH brush = CreateSolidBrush(gdiBackground);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }

  std::int32_t chair = 0;
  BOOL lookOn = FALSE;
  BOOL smallScreen = FALSE;
  std::string iniPath;
  BOOL silent = FALSE;
  std::int32_t roomOptions = 0;
  HWND tableView = nullptr;
  UINT_PTR clockTimerId = 0;
  int viewWidth = 1024;
  int viewHeight = 738;
  std::vector<std::pair<int, int>> sounds;
  CMJGameData* gameData = nullptr;
  std::vector<std::string> timers;
  bool realTimers = false;
  std::string voiceFolders[4];
  int closeRequests = 0;
  BOOL gameRunning = FALSE;
  std::vector<std::string> hostCalls;
  int clockTimerStarts = 0;
  std::string seatNames[4];
  BOOL seatReady[4] = {};
  BOOL dialect = FALSE;
  CMJConnection* connection = nullptr;
  std::int32_t chairUsers[4] = {};
  std::string chairNames[4];
  std::int32_t userId = 0;
  // Run when the result is shown (what the game holds at that moment).
  std::function<void()> onShowResult;
  BOOL readyAnswer = TRUE;
  std::string readyText;
  std::vector<std::pair<std::string, UINT>> messageBoxes;
  std::vector<std::uint8_t> ownReady;
  std::string chairLabels[4];
  std::string gameName = "Qubo";
  int screenshotAnswer = 1;
  std::function<void(DWORD)> onPause;
  HWND gdiWindow = nullptr;
  COLORREF gdiBackground = RGB(24, 92, 66);
  bool gdiBackgroundPainted = true;  // false: a view whose background leaves the picture as it is
  int gdiBackgrounds = 0;
  std::vector<std::string> screenshots;
  std::vector<DWORD> pauses;
  std::vector<HCURSOR> pauseCursors;
};
