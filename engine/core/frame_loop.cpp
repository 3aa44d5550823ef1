// The frame pump, the engine's own commands 31-96, composition and the debug overlay.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "platform/base/rect.h"
#include "platform/window/window.h"

namespace {

// Words of the mouse-state snapshot. Only a block the engine made as a snapshot is read so: any
// other argument of a mouse command may be shorter.
struct Snapshot {
  const std::int32_t* w;
  UINT ControlId() const { return static_cast<UINT>(w[3]); }
  int X() const { return w[5]; }
  int Y() const { return w[6]; }
  int Dx() const { return w[7]; }
  int Dy() const { return w[8]; }
};

constexpr UINT kFireSlot = 25;
constexpr int kEdge = 10;
constexpr std::size_t kCursorNameBytes = MAX_PATH - 1;  // a cursor's name is a resource file name

}  // namespace

void GameBase::PumpCallbacks() {
  for (QueuedCommand r = m_engine.PopCommand(); r.command != 0; r = m_engine.PopCommand()) {
    if (r.target != 0) {
      m_engine.SendCommand(r.target, r.command, r.arg, 0);  // delivered now; an unknown target drops it
    } else if (r.command >= 31 && r.command <= 96) {
      m_engine.FinishCommand(r.arg, OnSystemCallback(r.command, r.arg, 0));
    } else {
      m_engine.FinishCommand(r.arg, OnCommand(r.command, r.arg.data, 0));
    }
  }
  m_engine.GetSound().PollMusic();
}

int GameBase::DefaultLook(UINT command, void* arg) {
  if (!m_engine.IsMouseSnapshot(arg)) return 1;
  const Snapshot s{static_cast<const std::int32_t*>(arg)};
  ControlRecord* record = m_engine.FindControl(s.ControlId());
  if (!record || !record->entityId) return 1;
  Entity* entity = m_engine.FindEntity(record->entityId);
  if (!entity) return 1;
  switch (command) {
    case SYSCB_ENTER:
    case SYSCB_RELEASE:
      entity->SetBlend(1.0);
      entity->Redraw();
      break;
    case SYSCB_LEAVE:
      entity->SetBlend(0.8);
      entity->Redraw();
      break;
    case SYSCB_PRESS:
      entity->SetBlend(0.3);
      entity->Redraw();
      break;
    case SYSCB_FIRE:
      // Through the slot table only: a disabled control or an empty slot fires nothing. The
      // slot keeps its arg for the next click.
      if (const ControlEventSlot* slot = record->GetEventSlot(kFireSlot))
        m_engine.FireLentCommand(SystemCallback{static_cast<UINT>(slot->command), slot->arg, slot->target},
                                 0);
      break;
    case SYSCB_DRAG:
      entity->MoveBy(s.Dx(), s.Dy());
      entity->Redraw();
      break;
    default:
      break;
  }
  return 0;
}

void GameBase::EdgeScroll(void* arg) {
  const Snapshot s{static_cast<const std::int32_t*>(arg)};
  if (!m_engine.FindControl(s.ControlId())) return;
  Screen* screen = m_engine.GetScreen();
  const int w = screen->GetWidth(), h = screen->GetHeight();
  const int x = s.X(), y = s.Y();
  const int left = m_viewState.windowLeft, top = m_viewState.windowTop, speed = m_edgeScrollSpeed;
  if (w - kEdge < x && x <= w) {
    SetCursorPos(left + w - kEdge, top + y);
    screen->ScrollBy(speed, 0);
  }
  if (0 <= x && x < kEdge) {
    SetCursorPos(left + kEdge, top + y);
    screen->ScrollBy(-speed, 0);
  }
  if (0 <= y && y < kEdge) {
    SetCursorPos(left + x, top + kEdge);
    screen->ScrollBy(0, -speed);
  }
  if (h - kEdge < y && y <= h) {
    SetCursorPos(left + x, top + h - kEdge);
    screen->ScrollBy(0, speed);
  }
}

int GameBase::OnSystemCallback(UINT command, void* arg, UINT target) {
  return OnSystemCallback(command, m_engine.ClassifyArg(arg), target);
}

int GameBase::OnSystemCallback(UINT command, const ArgBlock& typed, UINT /*target*/) {
  void* const arg = typed.data;
  if (command >= 35 && command <= 65) return DefaultLook(command, arg);
  if (command >= 66 && command <= 68) {
    if (command == SYSCB_BAR_RESET) ResetButtonFrameButtons(arg);
    return 0;
  }
  switch (command) {
    case SYSCB_DEBUG_POINT:
      if (m_engine.IsMouseSnapshot(arg) && GetChatLineSink()) {
        const Snapshot s{static_cast<const std::int32_t*>(arg)};
        char line[64];
        std::snprintf(line, sizeof line, "MousePoint:(%d,%d)\r\n", s.X(), s.Y());
        GetChatLineSink()(line);
        std::snprintf(line, sizeof line, "GetObject:%d\r\n", static_cast<int>(s.ControlId()));
        GetChatLineSink()(line);
      }
      return 1;
    case SYSCB_MOVE_TO_MOUSE:
      if (m_engine.IsMouseSnapshot(arg)) {
        const Snapshot s{static_cast<const std::int32_t*>(arg)};
        ControlRecord* record = m_engine.FindControl(s.ControlId());
        Entity* entity = record ? m_engine.FindEntity(record->entityId) : nullptr;
        if (entity) {
          POINT p;
          m_engine.GetScreen()->ViewToWorld(&p, entity->GetLayer(), s.X(), s.Y());
          entity->MoveTo(p.x, p.y);
          entity->Redraw();
        }
      }
      return 1;
    case SYSCB_RETEST_MOUSE:
      if (m_input) m_input->RefreshHover();
      return 0;
    case SYSCB_SET_CURSOR:
      // The name is read within its block; a name handed over is released after the call.
      SetCursorImage(std::string(ArgText(typed, kCursorNameBytes)).c_str());
      return 1;
    case SYSCB_EDGE_SCROLL:
      if (m_engine.IsMouseSnapshot(arg)) EdgeScroll(arg);
      return 1;
    case 81:
    case 87:
      return 0;
    case SYSCB_MESSAGE_BOX:
      ShowMessageBox(std::string(ArgText(typed, EngineMessageBox::kTextBytes)).c_str(), 1, 1000, -1000, -1000,
                     100, 80, 0, 0, 0);
      return 1;
    case SYSCB_USER_CALLBACK:
      return OnUserCallback(arg);
    case SYSCB_USER_SIGNAL:
      return OnUserSignal();
    case SYSCB_DESTROY_OBJECT:
      // The pointer came through the queue: act only on an object that is still registered.
      if (auto* object = static_cast<EngineObject*>(arg); object && m_engine.IsRegisteredObject(object))
        object->Destroy();
      return 0;
    case SYSCB_DELETE_ENTITY:
      if (Entity* entity = m_engine.FindEntityByAddress(arg)) m_engine.DeleteEntity(entity->GetId());
      return 0;
    case SYSCB_DELETE_CONTROL:
      if (ControlRecord* record = m_engine.FindControlByAddress(arg)) m_engine.DeleteControl(record->id);
      return 0;
    default: {
      char line[80];
      std::snprintf(line, sizeof line, "警告：一个未响应的系统回调命令:%u", command);
      Log(line);
      return 1;
    }
  }
}

bool GameBase::NeedsFrames() {
  if (m_engine.HasQueuedCommands() || m_engine.HasRunningApplies() || HasFrameWork()) return true;
  SoundObject& sound = m_engine.GetSound();
  if (sound.IsMusicPlaying() && sound.IsMusicLooping()) return true;  // the pump watches for its end
  Screen* screen = m_engine.GetScreen();
  // A dirty area to compose, or a composition (the screen's first, a resize's) not yet shown.
  if (!m_back.dc || !screen || !(screen->HasPendingRedraw() || screen->HasComposedArea())) return false;
  // Nothing is composed while the main window is hidden: its dirty areas wait until it shows.
  HWND main = GetMainWindow();
  return !main || IsWindowVisible(main);
}

void GameBase::Compose() {
  HWND main = GetMainWindow();
  if (main && !IsWindowVisible(main)) return;  // nothing is drawn while the window is hidden
  if (!m_back.dc) return;
  if (m_engine.DrawScreen(m_back.dc) < 0) return;
  m_composed = &m_back;
  if (DrawDebugOverlay() == 1) m_composed = &m_overlay;
  if (m_deviceWidth == m_logicalWidth && m_deviceHeight == m_logicalHeight) return;
  if (!MakeBuffer(m_device, m_deviceWidth, m_deviceHeight)) return;
  SetStretchBltMode(m_device.dc, HALFTONE);
  SetBrushOrgEx(m_device.dc, 0, 0, nullptr);
  StretchBlt(m_device.dc, 0, 0, m_deviceWidth, m_deviceHeight, m_composed->dc, 0, 0, m_logicalWidth,
             m_logicalHeight, SRCCOPY);
  m_composed = &m_device;
}

bool GameBase::TakeChangedDeviceRect(RECT* out) {
  RECT area{};
  const bool changed = m_engine.GetScreen()->TakeComposedArea(&area);
  *out = RECT{};
  if (!changed) return false;
  RECT device;
  GetDeviceRect(&device);
  if (m_showFrameTime || m_showInvalidAreas) {
    *out = device;  // the overlay's text and outlines move with every frame
    return true;
  }
  if ((m_deviceWidth != m_logicalWidth || m_deviceHeight != m_logicalHeight) && m_logicalWidth > 0 &&
      m_logicalHeight > 0) {
    // Scaled outwards, with a pixel more on each side for the stretch's smoothing.
    const auto scale = [](long v, int to, int from, bool up) {
      const long long n = static_cast<long long>(v) * to;
      return static_cast<LONG>(up ? (n + from - 1) / from : n / from);
    };
    area.left = scale(area.left, m_deviceWidth, m_logicalWidth, false) - 1;
    area.top = scale(area.top, m_deviceHeight, m_logicalHeight, false) - 1;
    area.right = scale(area.right, m_deviceWidth, m_logicalWidth, true) + 1;
    area.bottom = scale(area.bottom, m_deviceHeight, m_logicalHeight, true) + 1;
  }
  return IntersectRect(out, &area, &device) != FALSE;
}

int GameBase::DrawDebugOverlay() {
  if (!m_showFrameTime && !m_showInvalidAreas) return 0;
  if (!m_overlay.dc) {
    if (!MakeBuffer(m_overlay, m_logicalWidth, m_logicalHeight)) return 0;
    if (!m_overlay.pen) m_overlay.pen = CreatePen(PS_SOLID, 1, RGB(0x27, 0xFE, 0x2D));
    SetBkMode(m_overlay.dc, TRANSPARENT);
    ::SetTextColor(m_overlay.dc, 255);  // the GDI call, not the facade's text colour
    m_overlay.oldPen = SelectObject(m_overlay.dc, m_overlay.pen);
  }
  BitBlt(m_overlay.dc, 0, 0, m_logicalWidth, m_logicalHeight, m_back.dc, 0, 0, SRCCOPY);
  OnDrawDebugOverlay();
  if (m_showFrameTime) {
    // The DC's own font, red on what lies below (set up with the overlay buffer).
    char text[32];
    std::snprintf(text, sizeof text, "FCT:%d", m_viewState.averageFrameTime);
    TextOut(m_overlay.dc, 0, 0, text, -1);
  }
  if (m_showInvalidAreas) {
    for (const RECT& r : m_engine.GetScreen()->GetDirtyRects()) {
      MoveToEx(m_overlay.dc, r.left, r.top, nullptr);
      LineTo(m_overlay.dc, r.right, r.top);
      LineTo(m_overlay.dc, r.right, r.bottom);
      LineTo(m_overlay.dc, r.left, r.bottom);
      LineTo(m_overlay.dc, r.left, r.top);
    }
  }
  return 1;
}
