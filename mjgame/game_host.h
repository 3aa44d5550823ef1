// What the game object needs of the application around it, as one small interface: the client
// implements it, tests use a fake. It grows as the game's operations need more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mjgame/game_data.h"
#include "platform/base/path.h"
#include "platform/base/types.h"
#include "platform/window/window.h"

class CMJConnection;

class CMJGameHost {
 public:
  virtual ~CMJGameHost() = default;
  // The chair of this client at the table (0-3).
  virtual std::int32_t GetChairId() const = 0;
  // Non-zero when this client only looks on.
  virtual BOOL IsLookOn() const = 0;
  // Non-zero on a small screen (the table uses its smaller layout).
  virtual BOOL IsSmallScreen() const = 0;
  // The game's ini file (settings written by the game).
  virtual const char* GetGameIniPath() const = 0;
  // Non-zero when every voice and resource effect is silenced.
  virtual BOOL IsSilent() const = 0;
  // The room's option word.
  virtual std::int32_t GetRoomOptionWord() const = 0;
  // The table view's window, which carries every game timer; null when there is none (timer
  // calls are then skipped).
  virtual HWND GetTableViewWindow() const = 0;
  // The id of the turn clock's timer on that window.
  virtual UINT_PTR GetClockTimerId() const = 0;
  // Width and height of the table-view pane.
  virtual int GetTableViewWidth() const = 0;
  virtual int GetTableViewHeight() const = 0;
  // Plays a sound resource of type "SOUND" unless silenced.
  virtual void PlaySoundRes(int id, int flags) = 0;
  // The round's game data (seat map, start and end blocks); null before the table is ready.
  virtual CMJGameData* GetGameData() = 0;

  // Arms / kills a game timer on the table view's window; nothing (0) without that window.
  virtual UINT_PTR SetGameTimer(UINT_PTR id, UINT elapseMs) {
    HWND view = GetTableViewWindow();
    return view ? SetTimer(view, id, elapseMs, nullptr) : 0;
  }
  virtual BOOL KillGameTimer(UINT_PTR id) {
    HWND view = GetTableViewWindow();
    return view ? KillTimer(view, id) : FALSE;
  }
  // The voice folder of the seat at a view position (ends in a separator); empty while unknown.
  virtual std::string GetSeatVoiceFolder(int /*view*/) const { return std::string(); }
  // Non-zero while a round runs for this client (the application's game-running flag).
  virtual BOOL IsGameRunning() const { return FALSE; }
  // The seat object reads the seats' players again (names, voices) from the table's records.
  virtual void RefreshSeatPlayers() {}
  // The seat object redraws its seats for a round already in play.
  virtual void RefreshSeatVoices() {}
  // Copies the 8 words of the game data's round options into the main frame's pane.
  virtual void CopyRoundOptions() {}
  // (Re)starts the table view's one-second clock timer (kills a running one first).
  virtual void StartClockTimer() {}
  // The name of the player at a view position (UTF-8) and whether that seat is ready, as the
  // application's seat object keeps them; empty and not ready while unknown.
  virtual std::string GetSeatPlayerName(int /*view*/) const { return std::string(); }
  virtual BOOL IsSeatReady(int /*view*/) const { return FALSE; }
  // Non-zero while the seats speak the local dialect's voices.
  virtual BOOL IsDialectOn() const { return FALSE; }
  // Switches the seats' voices to the dialect (1) or Mandarin (0); their folders follow at once.
  virtual void SetDialect(int /*flag*/) {}
  // The game server connection the game's requests go through; null: they are not sent.
  virtual CMJConnection* GetConnection() { return nullptr; }
  // The user id of the player at a chair; 0 when the chair is empty or not at the table.
  virtual std::int32_t GetChairUserId(int /*chair*/) const { return 0; }
  // Shows this client's ready state at once after its ready request: the record (user, room,
  // table, chair, four zero words) takes the ready notice's road in the application.
  virtual void ShowOwnReady(const std::uint8_t* /*record*/, std::size_t /*length*/) {}
  // Non-zero while the application's main window exists.
  virtual BOOL HasMainWindow() const {
    HWND main = GetMainWindow();
    return main && IsWindow(main) ? TRUE : FALSE;
  }
  // Asks the main window to close (WM_CLOSE), so the table ends by the one close road.
  virtual void CloseMainWindow() {
    if (HWND main = GetMainWindow()) PostMessage(main, WM_CLOSE, 0, 0);
  }

  // The round's result dialog over the table view: shown at the round end (once a round), closed
  // by its OK (silent 0) or by a looker-on's next round (silent 1: without the closing sound).
  virtual void ShowResult() {}
  virtual void CloseResult(int /*silent*/) {}
  // The round's silver change of a chair added to the score history (its pane redrawn when shown).
  virtual void AddRoundScore(int /*chair*/, std::int32_t /*silver*/) {}
  // The name of the player at a chair (UTF-8); empty when the chair is empty or not at the table.
  virtual std::string GetChairPlayerName(int /*chair*/) const { return std::string(); }
  // This client's user id (0 while unknown).
  virtual std::int32_t GetUserId() const { return 0; }
  // The seat object's banker and ready marks of all four seats set to v.
  virtual void SetAllBanker(int /*v*/) {}
  virtual void SetAllReady(int /*v*/) {}

  // Writes a picture of the whole screen to `path` as a JPEG (the table's screenshot control);
  // answers 1 when a file was written, 0 when not (by default: nothing is written).
  virtual int SaveScreenshot(const std::string& /*path*/) { return 0; }

  // --- What the bars' actions need (by default nothing is sent and nothing shown) -------------
  // The ready request: non-zero when it went through, else 0 with the reason in text.
  virtual BOOL RequestReady(std::string& text) {
    text.clear();
    return FALSE;
  }
  // Asks the watched player to show his tiles (the answer is not looked at).
  virtual void AskLookOn() {}
  // A message box over the main window with the text and the box's type (MB_* flags).
  virtual void ShowMessageBox(const std::string& /*text*/, UINT /*type*/) {}
  // The label of the player at a chair as the chat writes it (UTF-8); empty while unknown.
  virtual std::string GetChairPlayerLabel(int /*chair*/) const { return std::string(); }
  // The game's name (the ini's and the screenshots' name); empty while unknown.
  virtual std::string GetGameName() const { return std::string(); }
  // The program's folder, ending with '/'.
  virtual std::string GetProgramDir() const { return platform::ProgramDir(); }
  // The own moves' short pause on the UI thread (the application's replaceable pause); the
  // general table's dice and deal wait in it too.
  virtual void Pause(DWORD /*ms*/) {}

  // --- The GDI table view (the general table's drawing) ---------------------------------------
  // Its window; null when the table is the engine's view: the general table's region repaints
  // then do nothing.
  virtual HWND GetGdiTableWindow() const { return nullptr; }
  // Paints the view's background (the table cloth) into a DC of the view's size.
  virtual void PaintGdiTableBackground(HDC /*dc*/) {}
  // The GDI table view's claim button `id` (1810-1814) highlighted and enabled, or its default
  // look and disabled; nothing without that view.
  virtual void SetTableButtonHighlight(int /*id*/, BOOL /*on*/) {}
};

// The host the game object reaches, or null before the application registered one.
CMJGameHost* GetMJGameHost();
// Registers the host (null unregisters); tests install fakes this way.
void SetMJGameHost(CMJGameHost* host);
