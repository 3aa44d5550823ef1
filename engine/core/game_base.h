// The game object's root: the one object through which a window hosts the 2-D engine. It embeds
// the engine core, owns the input dispatcher and three off-screen buffers (back, overlay,
// device), runs the frame pump and composition, and offers the game classes a table of virtual
// operations that the engine and the host view call at fixed points of the life cycle.
//
// Life cycle: constructed -> attached (Init) -> screen ready (InitScreen) -> started (the host's
// table entry) -> cleaned up (Cleanup) -> destroyed. UI thread only.
#pragma once

#include <list>
#include <string>

#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "platform/gdi/gdi.h"

class MouseInput;
class ScriptHost;

// What the host view tells the game object: where the view lies on the screen (edge scrolling
// moves the cursor by it) and how long its frames take (the debug overlay shows it). The host
// hands the whole record over whenever a part of it changes.
struct HostViewState {
  int windowLeft = 0, windowTop = 0;  // the view's screen position
  int averageFrameTime = 0;           // milliseconds, after each drawn frame
};

// What the engine needs of the window that hosts it.
class GameHostLink {
 public:
  virtual ~GameHostLink() = default;
  // Kills the frame and hover timers of the host view.
  virtual void KillTimers() = 0;
};

// The engine's own message box, as the game draws it.
struct EngineMessageBox {
  std::string text;
  int kind = 0;
  int duration = 0;
  int x = 0, y = 0, width = 0, height = 0;
  UINT okCommand = 0, cancelCommand = 0, target = 0;
};

// The engine's own commands (31-96) that have names.
inline constexpr UINT SYSCB_ENTER = 37;
inline constexpr UINT SYSCB_LEAVE = 38;
inline constexpr UINT SYSCB_PRESS = 39;
inline constexpr UINT SYSCB_RELEASE = 40;
inline constexpr UINT SYSCB_FIRE = 43;
inline constexpr UINT SYSCB_DRAG = 45;
inline constexpr UINT SYSCB_BAR_RESET = 67;
inline constexpr UINT SYSCB_DEBUG_POINT = 82;
inline constexpr UINT SYSCB_MOVE_TO_MOUSE = 83;
inline constexpr UINT SYSCB_RETEST_MOUSE = 84;
inline constexpr UINT SYSCB_SET_CURSOR = 85;
inline constexpr UINT SYSCB_EDGE_SCROLL = 86;
inline constexpr UINT SYSCB_MESSAGE_BOX = 88;
inline constexpr UINT SYSCB_USER_CALLBACK = 91;
inline constexpr UINT SYSCB_USER_SIGNAL = 92;
inline constexpr UINT SYSCB_DESTROY_OBJECT = 93;
inline constexpr UINT SYSCB_DELETE_ENTITY = 94;
inline constexpr UINT SYSCB_DELETE_CONTROL = 95;

// Where the engine's debug lines for the chat pane go (the application sets it); without a
// sink they are dropped.
using ChatLineSink = void (*)(const char* text);
void SetChatLineSink(ChatLineSink sink);
ChatLineSink GetChatLineSink();

class GameBase : public EngineObject {
 public:
  GameBase();
  ~GameBase() override;
  GameBase(const GameBase&) = delete;
  GameBase& operator=(const GameBase&) = delete;

  // --- The game-object interface, in slot order ----------------------------------------------
  virtual int OnAttach() { return 1; }
  virtual int InitScreenParams();
  virtual void OnBeforeInit() {}
  virtual void OnScreenReady() {}
  virtual void LoadResources() {}
  virtual void InitGameData() {}
  virtual void OnGameBegin() {}
  virtual void OnTimer(UINT_PTR /*id*/) {}
  // A queued command of the game's own; non-zero lets the pump free arg.
  virtual int OnCommand(UINT /*command*/, void* /*arg*/, UINT /*target*/) { return 1; }
  virtual void OnDestroy() {}
  virtual void OnResized() {}
  virtual void OnFrame() {}
  virtual void CreateDefaultFont();
  virtual int OnDrawMessageBox(const EngineMessageBox& box);
  // 1 when text was a console command (and was acted on), 0 otherwise.
  virtual int OnConsoleCommand(const char* text);
  virtual void OnMouseLeave();
  virtual void OnMouseEnter() {}
  virtual void OnSize(HDC dc, int cx, int cy);
  virtual void OnDrawDebugOverlay() {}
  virtual void OnHiddenCommand() {}
  virtual int OnUserCallback(void* /*arg*/) { return 0; }
  virtual int OnUserSignal() { return 0; }
  virtual void CreateScriptHost();
  virtual int TakeRedrawFlag();
  virtual void OnMouseMove(UINT flags, int x, int y);
  virtual void OnMouseWheel(UINT flags, int delta, int x, int y);
  virtual void OnMButtonUp(UINT flags, int x, int y);
  virtual void OnMButtonDown(UINT flags, int x, int y);
  virtual void OnLButtonUp(UINT flags, int x, int y);
  virtual void OnLButtonDown(UINT flags, int x, int y);
  virtual void OnRButtonUp(UINT flags, int x, int y);
  virtual void OnRButtonDown(UINT flags, int x, int y);
  virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
  virtual void OnMouseTick(UINT_PTR timerId);

  // --- Life cycle ----------------------------------------------------------------------------
  void Init();
  void InitScreen(HDC windowDC, int width, int height);
  RECT* GetDeviceRect(RECT* out) const;
  int Present(HDC dc);
  void Cleanup();
  void Log(const char* text);
  MouseInput* GetMouseInput() const { return m_input; }

  // --- Frame loop ----------------------------------------------------------------------------
  void PumpCallbacks();
  // The engine's own commands 31-96; non-zero lets the pump free arg.
  int OnSystemCallback(UINT command, void* arg, UINT target);
  int IsFrameDue() { return m_engine.FrameDue(); }
  void Compose();
  int DrawDebugOverlay();

  // --- Services the spine needs of the later facade ------------------------------------------
  void SetFrameInterval(UINT ms);
  // Shows the engine's message box; the game draws it in OnDrawMessageBox.
  int ShowMessageBox(const char* text, int kind, int duration, int x, int y, int width, int height,
                     UINT okCommand, UINT cancelCommand, UINT target);
  void ShowSystemInfo() {}
  void ShowGameSet() {}
  void ResetButtonFrameButtons(void* /*frame*/) {}

  EngineCore& Engine() { return m_engine; }
  void SetHost(GameHostLink* host) { m_host = host; }
  // The host view's state, handed over by the host.
  void SetViewState(const HostViewState& state) { m_viewState = state; }
  const HostViewState& GetViewState() const { return m_viewState; }

  // The screen as the host and the game see it.
  int IsScreenReady() const { return m_screenReady; }
  int IsFixedLogicalSize() const { return m_fixedLogicalSize; }
  int GetLogicalWidth() const { return m_logicalWidth; }
  int GetLogicalHeight() const { return m_logicalHeight; }
  int GetDeviceWidth() const { return m_deviceWidth; }
  int GetDeviceHeight() const { return m_deviceHeight; }
  int GetEdgeScrollSpeed() const { return m_edgeScrollSpeed; }
  // The console's switches ("/logon", "/showfps", "/show invalidatearea" and their opposites).
  int GetLogFlag() const { return m_logFlag; }
  void SetLogFlag(int on) { m_logFlag = on ? 1 : 0; }
  int GetShowFrameTime() const { return m_showFrameTime; }
  int GetShowInvalidAreas() const { return m_showInvalidAreas; }

 protected:
  // For the game classes' InitScreenParams: the edge-scroll step, and a logical screen that keeps
  // its size when the window is resized (fixed 0 lets it follow the window again).
  void SetEdgeScrollSpeed(int pixels) { m_edgeScrollSpeed = pixels; }
  void SetFixedLogicalSize(int fixed, int width, int height) {
    m_fixedLogicalSize = fixed ? 1 : 0;
    m_logicalWidth = width;
    m_logicalHeight = height;
  }

  struct DrawBuffer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HPEN pen = nullptr;
    HGDIOBJ oldPen = nullptr;
  };

  EngineCore m_engine;
  DrawBuffer m_back, m_overlay, m_device;
  DrawBuffer* m_composed = nullptr;
  UINT m_frameInterval = 0;
  std::list<UINT> m_trackedEntities;
  MouseInput* m_input = nullptr;
  GameHostLink* m_host = nullptr;

 private:
  int BuildLogicalBuffers(HDC dc, int w, int h);
  void BuildDeviceBuffer(HDC dc, int w, int h);
  static void FreeBuffer(DrawBuffer& buffer);
  int DefaultLook(UINT command, void* arg);
  void EdgeScroll(void* arg);
  // The resource manager's script host when it is one of this core's objects, else null.
  const ScriptHost* OwnScriptHost();
  // Gives back what Init took of the resource manager, once: its pointer to ownHost (the
  // script host of this core, which the core deletes) and the reference.
  void LeaveResourceManager(const ScriptHost* ownHost);

  int m_edgeScrollSpeed = 0;
  int m_fixedLogicalSize = 0;
  int m_logicalWidth = 0, m_logicalHeight = 0;
  int m_deviceWidth = 0, m_deviceHeight = 0;
  HostViewState m_viewState;
  int m_showFrameTime = 0;
  int m_screenReady = 0;
  int m_logFlag = 0;
  int m_showInvalidAreas = 0;
  // Between Init and Cleanup: a game object destroyed in between gives back what Init took.
  bool m_initialized = false;
};
