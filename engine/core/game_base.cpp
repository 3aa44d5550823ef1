#include "engine/core/game_base.h"

#include "engine/base/console.h"
#include "engine/base/day_log.h"
#include "engine/core/mouse_input.h"
#include "engine/core/script_host.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/rich_text.h"
#include "platform/window/window.h"

namespace {
ChatLineSink g_chatSink = nullptr;
constexpr int kBackgroundBlack = 4;
}  // namespace

void SetChatLineSink(ChatLineSink sink) { g_chatSink = sink; }
ChatLineSink GetChatLineSink() { return g_chatSink; }

GameBase::GameBase() {
  // The manager is made before this object is complete, so it is destroyed after it: a game
  // object of static storage (the application's member) still finds it when it is destroyed.
  ResourceManager::Instance();
}

GameBase::~GameBase() {
  // Destroyed without Cleanup: the manager must not keep this object's reference, nor a
  // pointer to the script host that the core is about to delete. A game that never started (or
  // was cleaned up) has nothing there and does not touch the manager.
  if (m_initialized) LeaveResourceManager(OwnScriptHost());
  m_trackedEntities.clear();
  FreeBuffer(m_back);
  FreeBuffer(m_overlay);
  FreeBuffer(m_device);
  if (m_overlay.pen) DeleteObject(m_overlay.pen);
  m_overlay.pen = nullptr;
}

// --- Virtual operations with a base behaviour ------------------------------------------------

int GameBase::InitScreenParams() {
  m_edgeScrollSpeed = 5;
  m_fixedLogicalSize = 0;
  m_logicalWidth = m_logicalHeight = 0;
  m_deviceWidth = m_deviceHeight = 0;
  return 0;
}

void GameBase::CreateDefaultFont() {
  // The shared renderer lives with the scene; the resource manager hands it out.
  ResourceManager::Instance().SetTextRenderer(&RichText::Shared());
  RichText::Shared().SelectFont(20, 400, "宋体", 0, 0);
  RichText::Shared().SetWrap(1);
}

int GameBase::OnConsoleCommand(const char* text) {
  switch (ParseConsoleCommand(text ? text : "")) {
    case ConsoleCommand::None:
      return 0;
    case ConsoleCommand::ShowSystem:
      ShowSystemInfo();
      break;
    case ConsoleCommand::LogOn:
      m_logFlag = 1;
      break;
    case ConsoleCommand::LogOff:
      m_logFlag = 0;
      break;
    case ConsoleCommand::ShowFps:
      m_showFrameTime = 1;
      break;
    case ConsoleCommand::HideFps:
      m_showFrameTime = 0;
      break;
    case ConsoleCommand::InvalidateNeed:
      m_engine.GetScreen()->SetFullRedraw(0);
      break;
    case ConsoleCommand::InvalidateFullscreen:
      m_engine.GetScreen()->SetFullRedraw(1);
      break;
    case ConsoleCommand::ShowInvalidArea:
      m_showInvalidAreas = 1;
      break;
    case ConsoleCommand::HideInvalidArea:
      m_showInvalidAreas = 0;
      break;
    case ConsoleCommand::EndGame:
      PostMessage(GetMainWindow(), WM_QUIT, 0, 0);
      break;
    case ConsoleCommand::ShowGameSet:
      ShowGameSet();
      break;
    case ConsoleCommand::Hidden:
      OnHiddenCommand();
      break;
  }
  return 1;
}

void GameBase::OnMouseLeave() {
  if (m_input) m_input->OnMouseLeave();
}

void GameBase::OnSize(HDC dc, int cx, int cy) {
  BuildDeviceBuffer(dc, cx, cy);
  if (m_fixedLogicalSize) return;
  m_logicalWidth = cx;
  m_logicalHeight = cy;
  BuildLogicalBuffers(dc, cx, cy);
}

void GameBase::CreateScriptHost() { InstallScriptHost(new ScriptHost); }

void GameBase::InstallScriptHost(ScriptHost* host) {
  m_engine.RegisterObject(host);
  host->SetCore(&m_engine);
  ControlRecord* record = m_engine.CreateControlRecord();
  host->SetRecord(record);
  record->owner = host;
  host->OnCreate();
  ResourceManager::Instance().SetScriptHost(host);
  host->EnablePlaneFunctions();
  host->EnableEntityFunctions();
  host->EnableResourceFunctions();
}

int GameBase::TakeRedrawFlag() { return m_engine.GetScreen()->TakeRedrawPending(); }

void GameBase::OnMouseMove(UINT flags, int x, int y) {
  // Device point to logical point; a device size of 0 (no screen yet) leaves it unscaled.
  if (m_logicalWidth != m_deviceWidth && m_deviceWidth != 0) x = (m_logicalWidth * x) / m_deviceWidth;
  if (m_logicalHeight != m_deviceHeight && m_deviceHeight != 0) y = (m_logicalHeight * y) / m_deviceHeight;
  if (m_input) m_input->OnMouseMove(x, y, flags);
}
void GameBase::OnMouseWheel(UINT flags, int delta, int x, int y) {
  if (m_input) m_input->OnMouseWheel(x, y, delta, flags);
}
void GameBase::OnMButtonUp(UINT flags, int x, int y) {
  if (m_input) m_input->OnMButtonUp(x, y, flags);
}
void GameBase::OnMButtonDown(UINT flags, int x, int y) {
  if (m_input) m_input->OnMButtonDown(x, y, flags);
}
void GameBase::OnLButtonUp(UINT flags, int x, int y) {
  if (m_input) m_input->OnLButtonUp(x, y, flags);
}
void GameBase::OnLButtonDown(UINT flags, int x, int y) {
  if (m_input) m_input->OnLButtonDown(x, y, flags);
}
void GameBase::OnRButtonUp(UINT flags, int x, int y) {
  if (m_input) m_input->OnRButtonUp(x, y, flags);
}
void GameBase::OnRButtonDown(UINT flags, int x, int y) {
  if (m_input) m_input->OnRButtonDown(x, y, flags);
}
void GameBase::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (m_input) m_input->OnKeyDown(key, repeat, flags);
}
void GameBase::OnKeyUp(UINT key, UINT repeat, UINT flags) {
  if (m_input) m_input->OnKeyUp(key, repeat, flags);
}
void GameBase::OnMouseTick(UINT_PTR) {
  if (m_input) m_input->OnTick();
}

bool GameBase::NeedsMouseTicks() { return m_input && m_input->HasTiming(); }

// --- Life cycle ------------------------------------------------------------------------------

void GameBase::Init() {
  Log("GameBase系统初始化开始...");
  SetCore(&m_engine);
  m_input = new MouseInput;
  m_engine.RegisterObject(m_input);
  m_input->SetCore(&m_engine);
  ControlRecord* record = m_engine.CreateControlRecord();
  m_input->SetRecord(record);
  record->owner = m_input;
  m_input->OnCreate();
  m_engine.SetMouseControlId(record->id);
  m_engine.SetMouseInput(m_input);
  CreateScriptHost();
  SetFrameInterval(30);
  m_engine.GetScreen()->SetBackgroundMode(kBackgroundBlack);
  m_trackedEntities.clear();
  CreateDefaultFont();
  ResourceManager::Instance().AddRef();
  m_initialized = true;
  m_showFrameTime = 0;
}

void GameBase::InitScreen(HDC windowDC, int width, int height) {
  Log("GameBase初始化屏幕...");
  m_deviceWidth = width;
  m_deviceHeight = height;
  if (m_fixedLogicalSize) {
    if (m_logicalWidth == 0 || m_logicalHeight == 0) Log("警告，0值初始化逻辑屏幕!");
  } else {
    m_logicalWidth = width;
    m_logicalHeight = height;
  }
  m_engine.GetScreen()->Create(windowDC, m_logicalWidth, m_logicalHeight);
  BuildLogicalBuffers(windowDC, m_logicalWidth, m_logicalHeight);
  BuildDeviceBuffer(windowDC, width, height);
  m_screenReady = 1;
  Log("GameBase图形引擎初始化完毕...!");
}

RECT* GameBase::GetDeviceRect(RECT* out) const {
  if (out) *out = RECT{0, 0, m_deviceWidth, m_deviceHeight};
  return out;
}

int GameBase::Present(HDC dc) {
  if (!m_screenReady || !m_composed || !m_composed->dc) return 0;
  BitBlt(dc, 0, 0, m_deviceWidth, m_deviceHeight, m_composed->dc, 0, 0, SRCCOPY);
  return 0;
}

void GameBase::Cleanup() {
  OnDestroy();
  if (m_host) m_host->KillTimers();
  const ScriptHost* host = OwnScriptHost();  // known before the teardown deletes it
  m_engine.Teardown();
  m_input = nullptr;  // deleted with its control by the teardown
  LeaveResourceManager(host);
  FreeBuffer(m_back);
  FreeBuffer(m_overlay);
  // The device buffer stays until destruction, but no frame is shown any more: painting after
  // this point draws nothing.
  m_composed = nullptr;
  Log("GameBase系统清理完毕...!");
}

const ScriptHost* GameBase::OwnScriptHost() {
  const ScriptHost* host = ResourceManager::Instance().GetScriptHost();
  return host && m_engine.IsRegisteredObject(host) ? host : nullptr;
}

void GameBase::LeaveResourceManager(const ScriptHost* ownHost) {
  if (!m_initialized) return;
  m_initialized = false;
  ResourceManager& manager = ResourceManager::Instance();
  if (ownHost && manager.GetScriptHost() == ownHost) manager.SetScriptHost(nullptr);
  manager.ReleaseAll();
}

void GameBase::Log(const char* text) {
  if (m_logFlag && text) GameLog("%s", text);
}

void GameBase::SetFrameInterval(UINT ms) {
  m_frameInterval = ms;
  m_engine.SetFrameInterval(ms);
}

// --- Buffers ---------------------------------------------------------------------------------

void GameBase::FreeBuffer(DrawBuffer& buffer) {
  if (buffer.borrowed) {
    const HPEN pen = buffer.pen;
    buffer = DrawBuffer{};  // the screen frees its own
    buffer.pen = pen;
    return;
  }
  if (!buffer.dc) return;
  if (buffer.oldBitmap) SelectObject(buffer.dc, buffer.oldBitmap);
  if (buffer.oldPen) SelectObject(buffer.dc, buffer.oldPen);
  DeleteDC(buffer.dc);
  if (buffer.bitmap) DeleteObject(buffer.bitmap);
  buffer.dc = nullptr;
  buffer.bitmap = nullptr;
  buffer.oldBitmap = nullptr;
  buffer.oldPen = nullptr;
  buffer.width = buffer.height = 0;
}

int GameBase::BuildLogicalBuffers(HDC dc, int w, int h) {
  FreeBuffer(m_back);
  Screen* screen = m_engine.GetScreen();
  if (HDC own = screen->GetBackDC()) {
    // The screen composes into a buffer of its own: that buffer is the back buffer, so a frame
    // needs no second copy of the screen.
    const ScreenTarget back = screen->GetBackBuffer();
    if (back.width != w || back.height != h) screen->SetScreenSize(w, h);
    m_back.dc = own;
    m_back.borrowed = true;
  } else {
    m_back.dc = CreateCompatibleDC(dc);
    m_back.bitmap = CreateCompatibleBitmap(dc, w, h);
    if (m_back.bitmap) m_back.oldBitmap = SelectObject(m_back.dc, m_back.bitmap);
  }

  // The overlay and the device buffer are made when first needed (a shown debug overlay, a device
  // size that differs from the logical one): a table without them keeps two screens less memory.
  FreeBuffer(m_overlay);

  RECT device;
  GetDeviceRect(&device);
  m_engine.GetScreen()->Invalidate(device.left, device.top, device.right, device.bottom);
  const int r = m_engine.DrawScreen(m_back.dc);
  if (r >= 0) m_composed = &m_back;
  return r;
}

void GameBase::BuildDeviceBuffer(HDC dc, int w, int h) {
  m_deviceWidth = w;
  m_deviceHeight = h;
  if (dc) FreeBuffer(m_device);
}

bool GameBase::MakeBuffer(DrawBuffer& buffer, int w, int h) {
  if (buffer.dc && buffer.width == w && buffer.height == h) return true;
  if (!m_back.dc) return false;
  FreeBuffer(buffer);
  buffer.dc = CreateCompatibleDC(m_back.dc);
  buffer.bitmap = CreateCompatibleBitmap(m_back.dc, w, h);
  if (buffer.bitmap) buffer.oldBitmap = SelectObject(buffer.dc, buffer.bitmap);
  buffer.width = w;
  buffer.height = h;
  return buffer.bitmap != nullptr;
}
