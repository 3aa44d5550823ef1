// The game object's root: the one object through which a window hosts the 2-D engine. It embeds
// the engine core, owns the input dispatcher and three off-screen buffers (back, overlay,
// device), runs the frame pump and composition, and offers the game classes a table of virtual
// operations that the engine and the host view call at fixed points of the life cycle.
//
// Life cycle: constructed -> attached (Init) -> screen ready (InitScreen) -> started (the host's
// table entry) -> cleaned up (Cleanup) -> destroyed. UI thread only.
#pragma once

#include <cstddef>
#include <list>
#include <string>

#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "platform/gdi/gdi.h"

class AdvancedButton;
class BUTTONFRAME;
class GameBase;
class MouseInput;
class RichText;
class ScriptHost;
struct ImageFrameRef;

// The services that make controls (buttons, button frames, the message box's buttons) need the
// control classes, which live in engine/controls on top of this core. engine/controls hands them
// in through this table once per process (InstallGameControls); without it they log a line and
// make nothing.
class GameControlMaker {
 public:
  virtual ~GameControlMaker() = default;
  virtual AdvancedButton* CreateAdvancedButton(GameBase& game, UINT command, UINT target, int x, int y,
                                               int width, int height, int shown) = 0;
  // A button of the message box: white with a black border, z, caption, deleting its parent box
  // on a click. The button's entity id, 0 when none was made.
  virtual UINT CreateMessageBoxButton(GameBase& game, const char* caption, UINT command, UINT target, int x,
                                      int y, int width, int height, int z) = 0;
  virtual BUTTONFRAME* CreateButtonFrame(GameBase& game, int count, const int* description) = 0;
  // The reset of every button of a frame (engine command 67); frame may be anything.
  virtual void ResetButtonFrameButtons(GameBase& game, void* frame) = 0;
};
void SetGameControlMaker(GameControlMaker* maker);
GameControlMaker* GetGameControlMaker();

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
  // Kind bits: an OK button; with it, OK and Cancel; 0 is a passing notice without buttons.
  static constexpr int kOk = 1;
  static constexpr int kOkCancel = 8;
  // The text keeps at most this many bytes, cut on a character boundary.
  static constexpr std::size_t kTextBytes = 1024;
  std::string text;
  int kind = 0;
  int duration = 0;
  int x = 0, y = 0, width = 0, height = 0;
  UINT okCommand = 0, cancelCommand = 0, target = 0;
  UINT boxEntity = 0;  // the box's canvas entity, made before OnDrawMessageBox
};

// The point (px, py) lies inside the entity's rectangle turned by its angle about its centre:
// the point is turned back (rounded half away from zero), then compared strictly with the
// centre +- (side + 1) / 2.
bool PointInsideEntity(const Entity& entity, int px, int py);

// The engine's own commands (31-96) that have names.
inline constexpr UINT SYSCB_LOOK_BASE = 35;  // slot k mapped to 35 + k gives the default looks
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
  // Builds the script host; a game with a host of its own overrides it and installs that one.
  virtual void CreateScriptHost();
  // Registers the host with the core (control record, OnCreate), hands it to the resource manager
  // and switches its three function sets on.
  void InstallScriptHost(ScriptHost* host);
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
  // Whether the game's per-frame logic (OnFrame) has work of its own on the next frames; while it
  // answers true the host's frame timer keeps running. The base has none.
  virtual bool HasFrameWork() { return false; }
  // Whether OnMouseTick still has work while the pointer rests in the window; the base: the
  // input's timing. Without, the host's hover timer may stop until the pointer moves or leaves.
  virtual bool NeedsMouseTicks();

  // --- Life cycle ----------------------------------------------------------------------------
  void Init();
  void InitScreen(HDC windowDC, int width, int height);
  RECT* GetDeviceRect(RECT* out) const;
  // The device area that the compositions since the last call changed (the whole device while the
  // debug overlay shows); false and *out empty when none did.
  bool TakeChangedDeviceRect(RECT* out);
  int Present(HDC dc);
  void Cleanup();
  void Log(const char* text);
  MouseInput* GetMouseInput() const { return m_input; }

  // --- Frame loop ----------------------------------------------------------------------------
  void PumpCallbacks();
  // The engine's own commands 31-96; non-zero lets the pump free arg. A plain arg is typed as
  // EngineCore::ClassifyArg types it; the pump passes the typed arg it queued.
  int OnSystemCallback(UINT command, void* arg, UINT target);
  int OnSystemCallback(UINT command, const ArgBlock& arg, UINT target);
  int IsFrameDue() { return m_engine.FrameDue(); }
  // Whether a frame tick has work to do: a queued command, an Apply to run (or a request or Event
  // to hand over), a dirty area to compose or a composition to show while the main window shows,
  // looping music to watch, or the game's own frame work. While none, the host may let its frame
  // timer sleep.
  bool NeedsFrames();
  void Compose();
  int DrawDebugOverlay();

  // --- Services the spine needs of the later facade ------------------------------------------
  void SetFrameInterval(UINT ms);
  // Shows the engine's message box; the game draws it in OnDrawMessageBox.
  int ShowMessageBox(const char* text, int kind, int duration, int x, int y, int width, int height,
                     UINT okCommand, UINT cancelCommand, UINT target);
  // The statistics box and the screen-settings box (console).
  void ShowSystemInfo();
  void ShowGameSet();
  // The reset of every button of a frame (engine command 67).
  void ResetButtonFrameButtons(void* frame);

  // --- Controls ------------------------------------------------------------------------------
  // A new caption button (registered, with its record and command {command, 0, target}); null
  // without the control classes.
  AdvancedButton* CreateAdvancedButton(UINT command, UINT target, int x, int y, int width, int height,
                                       int shown);
  BUTTONFRAME* CreateButtonFrame(int count, const int* description);
  ControlRecord* CreateControlRecord() { return m_engine.CreateControlRecord(); }
  ControlRecord* RequestControl(UINT entityId, UINT mode) { return m_engine.RequestControl(entityId, mode); }
  int BindControl(ControlRecord* record, Entity* entity, UINT mode) {
    return m_engine.BindControl(record, entity, mode);
  }
  int UnbindControl(UINT id) { return m_engine.UnbindControl(id); }
  // Slot k = {base + k, 0, no target}; slot k = {command, 0, no target}.
  static int MapControlEvent(ControlRecord* record, int k, int base);
  static int SetControlEvent(ControlRecord* record, int k, int command);
  // On: blend + 0.2 and slots 8, 4, 5 to the engine's looks (43, 39, 40). Off: those slots
  // cleared, blend capped at 1.0 and then - 0.2.
  void SetDefaultLook(ControlRecord* record, int on);
  void ShowControl(ControlRecord* record, int show);
  int MoveControl(ControlRecord* record, int x, int y);
  // The matte of a control's picture entity.
  void BT_SetBackColor(ControlRecord* record, COLORREF color);
  // Slot k of the input's own record (a global binding): {command, 0, target}.
  void SetMouseEventCommand(int k, int command, UINT target);
  void SetHoverDelay(int ms);
  void GetMousePos(POINT* out) const;

  // --- Entities ------------------------------------------------------------------------------
  Entity* FindEntity(UINT id) { return m_engine.FindEntity(id); }
  int LinkChildEntity(UINT parentId, UINT childId, UINT flags) {
    return m_engine.LinkChildEntity(parentId, childId, flags);
  }
  int LinkChildEntityEx(Entity* parent, Entity* child, UINT flags) {
    return m_engine.LinkChildEntityEx(parent, child, flags);
  }
  // Shows or hides and redraws; the hover is re-tested when the entity comes under the pointer
  // or leaves from under it.
  void ShowEntity(Entity* entity, int show);
  // Moves the centre; 1 when the entity is (still) the hovered one.
  int MoveEntity(Entity* entity, int x, int y);
  int IsMouseOverEntity(const Entity* entity) const;
  void TrackEntity(UINT id) { m_trackedEntities.push_back(id); }
  // Cancels every tracked entity's Applies and deletes it a moment later; empties the list.
  void ResetTrackedEntities();

  // --- Screen --------------------------------------------------------------------------------
  void RefreshBackground();
  // {image id, x, y, width, height}.
  int SetBackgroundImage(const int* description);
  void InvalidateAll();
  void SetFullRedraw(int flag);
  void SetShowFps(int flag) { m_showFrameTime = flag ? 1 : 0; }
  void SetShowInvalidAreas(int flag) { m_showInvalidAreas = flag ? 1 : 0; }

  // --- Planes --------------------------------------------------------------------------------
  // The frame's rectangle of its picture, scaled to width x height (0: the rectangle's size),
  // turned by angle about (cx, cy), onto a canvas entity's pixels with the blend and the matte.
  // False when the entity is no canvas or the picture is unknown.
  // Rich text (renderer null: the shared one) into a canvas entity's pixels; 999999, or 0 (and a
  // day-log line) when there is no such canvas.
  int WritePlaneText(UINT entityId, int x, int y, const char* text, RichText* renderer);
  // The source rectangle of a picture, scaled to width x height (0: the source size), turned by
  // angle about its centre (x, y), onto a canvas entity; 999999, or 0 for an unknown canvas.
  // Nothing is drawn when the area lies wholly outside the canvas.
  int DrawPlaneImage(UINT entityId, int x, int y, int width, int height, UINT imageId, int sx, int sy, int sw,
                     int sh, int ignored1, double angle, double blend, COLORREF matte, int ignored2);
  // The same with (x, y) the top-left corner.
  int DrawPlaneImageAt(UINT entityId, int x, int y, int width, int height, UINT imageId, int sx, int sy,
                       int sw, int sh, int ignored1, double angle, double blend, COLORREF matte,
                       int ignored2);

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
    int width = 0, height = 0;  // of the bitmap made by MakeBuffer
    bool borrowed = false;      // dc belongs to the screen
  };
  // (Re)makes `buffer` at w x h, compatible with the back buffer, unless it is that size already.
  bool MakeBuffer(DrawBuffer& buffer, int w, int h);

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
