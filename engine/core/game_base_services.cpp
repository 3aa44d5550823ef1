// The game object's services for the game classes: controls, planes, entities with the hover
// kept right, the message box and the information boxes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/day_log.h"
#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "engine/core/script_host.h"
#include "engine/resources/image_record.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "engine/scene/rich_text.h"
#include "engine/scene/screen.h"
#include "platform/base/text.h"

namespace {
// Null until SetGameControlMaker installs a maker. The pointer is only borrowed: nothing here
// deletes it, so the maker has to stay alive for as long as it is installed.
GameControlMaker* g_controlMaker = nullptr;

// The line for a service that needs the control classes when none were installed.
void NoControls(const char* service) { GameLog("%s: the control classes are not installed", service); }

constexpr double kPi = 3.14159;  // the engine's own value for turning points
constexpr int kMessageBoxLayer = 4;
constexpr COLORREF kMessageBoxFill = 0x3FC069;
constexpr UINT kMessageBoxLinkFlags = 0x1802F;
constexpr COLORREF kInfoValueColor = 255;
constexpr COLORREF kInfoTextColor = 0xFFFFFF;

// The message box's text margin at the sides for line height line.
int MessageBoxMargin(int line) { return line / 2; }

// The fade-out step of a message box shown for duration ms.
double MessageBoxFadeStep(int duration) {
  // Steps are negative because the fade runs from 1.0 down to 0.0. The branches meet at their
  // limits: 1000 ms gives -100/1000 = -0.1, 2000 ms gives -0.05, 10000 ms gives -0.01. Testing the
  // short times first also keeps a zero or negative duration out of the division.
  if (duration < 1000) return -0.1;
  if (duration <= 10000) return -100.0 / duration;
  return -0.01;
}
}  // namespace

// Turns the point back about the entity's centre instead of turning the rectangle, so one upright
// test serves every angle. GetAngle is in degrees.
bool PointInsideEntity(const Entity& entity, int px, int py) {
  const int cx = entity.GetX(), cy = entity.GetY();
  const double a = entity.GetAngle();
  if (a != 0.0) {
    // dy is taken upwards, against the screen's y. dx and dy are fixed before px and py are
    // overwritten, so both results use the original point. At 90 degrees a point 10 right of the
    // centre is tested as 10 below it.
    const double dx = px - cx, dy = cy - py, r = a * kPi / 180.0;
    px = cx + static_cast<int>(std::lround(dx * std::cos(r) + dy * std::sin(r)));
    py = cy - static_cast<int>(std::lround(dy * std::cos(r) - dx * std::sin(r)));
  }
  // Half sides round up and the comparisons are strict. A width of 11 gives hw 6 and accepts cx-5
  // to cx+5; a width of 0 gives hw 0 and accepts no point.
  const int hw = (entity.GetWidth() + 1) / 2, hh = (entity.GetHeight() + 1) / 2;
  return cx - hw < px && px < cx + hw && cy - hh < py && py < cy + hh;
}

void SetGameControlMaker(GameControlMaker* maker) { g_controlMaker = maker; }
GameControlMaker* GetGameControlMaker() { return g_controlMaker; }

// --- Controls ------------------------------------------------------------------------------

AdvancedButton* GameBase::CreateAdvancedButton(UINT command, UINT target, int x, int y, int width, int height,
                                               int shown) {
  // A game without the control classes keeps running: the service logs and returns null, so
  // callers have to check the result.
  if (!g_controlMaker) {
    NoControls("CreateAdvancedButton");
    return nullptr;
  }
  return g_controlMaker->CreateAdvancedButton(*this, command, target, x, y, width, height, shown);
}

BUTTONFRAME* GameBase::CreateButtonFrame(int count, const int* description) {
  if (!g_controlMaker) {
    NoControls("CreateButtonFrame");
    return nullptr;
  }
  return g_controlMaker->CreateButtonFrame(*this, count, description);
}

void GameBase::ResetButtonFrameButtons(void* frame) {
  // Unlike the two create services, this logs nothing when no maker is installed.
  if (g_controlMaker) g_controlMaker->ResetButtonFrameButtons(*this, frame);
}

// --- Planes --------------------------------------------------------------------------------

int GameBase::MapControlEvent(ControlRecord* record, int k, int base) {
  // The command is base plus the slot number, so one base gives each slot a command of its own. A
  // null record gives 0.
  return record ? record->SetEventCommand(k, base + k, 0, nullptr) : 0;
}

int GameBase::SetControlEvent(ControlRecord* record, int k, int command) {
  return record ? record->SetEventCommand(k, command, 0, nullptr) : 0;
}

void GameBase::SetDefaultLook(ControlRecord* record, int on) {
  // An entityId of 0 means the control is bound to no entity. Without an entity the record's
  // commands stay untouched too.
  Entity* e = record && record->entityId ? m_engine.FindEntity(record->entityId) : nullptr;
  if (!e) return;
  if (on) {
    e->SetBlend(e->GetBlend() + 0.2);
    e->Redraw();
    for (int k : {MEV_CLICK, MEV_PRESS, MEV_RELEASE}) MapControlEvent(record, k, SYSCB_LOOK_BASE);
    return;
  }
  // Switching the look off clears these three slots, and switching it on overwrites them, so a
  // command set there earlier with SetControlEvent is lost either way.
  for (int k : {MEV_CLICK, MEV_PRESS, MEV_RELEASE}) record->SetEventCommand(k, 0, 0, nullptr);
  // The cut to 1.0 comes before the step down, so a blend of 1.2 ends at 0.8 and not at 1.0, while
  // 0.7 simply goes to 0.5.
  if (e->GetBlend() > 1.0) e->SetBlend(1.0);
  e->SetBlend(e->GetBlend() - 0.2);
  e->Redraw();
}

void GameBase::ShowControl(ControlRecord* record, int show) {
  if (!record) {
    Log("控件操作（显示）错误，控件不存在");
    return;
  }
  Entity* e = record->entityId ? m_engine.FindEntity(record->entityId) : nullptr;
  if (!e) {
    Log("控件操作（显示）错误，控件未与实体绑定");
    return;
  }
  // Goes through ShowEntity and not straight to the entity, so that the hover is corrected as
  // well.
  ShowEntity(e, show);
}

int GameBase::MoveControl(ControlRecord* record, int x, int y) {
  if (!record) {
    Log("控件移动错误，控件不存在");
    return 0;
  }
  // An unbound control passes null on, and MoveEntity does the logging and returns 0. Otherwise
  // the result is 1 when the control's entity is the hovered one after the move.
  return MoveEntity(record->entityId ? m_engine.FindEntity(record->entityId) : nullptr, x, y);
}

void GameBase::BT_SetBackColor(ControlRecord* record, COLORREF color) {
  if (!record) {
    Log("BT_SetBackColor::error，控件不存在");
    return;
  }
  Entity* e = record->entityId ? m_engine.FindEntity(record->entityId) : nullptr;
  // SetColorKey takes a plain Entity, so this check is what keeps it to image entities. A control
  // without an entity ends in the same log line.
  if (!e || e->GetKind() != ENTITY_IMAGE) {
    Log("BT_SetBackColor::error,Object is not a BIT_SINGLE");
    return;
  }
  ImageEntity::SetColorKey(e, color);
  e->Redraw();
}

void GameBase::SetMouseEventCommand(int k, int command, UINT target) {
  if (k < 0 || k >= ControlRecord::kSlots) {
    Log("鼠标控件设置错误，不合理的状态值");
    return;
  }
  // The command goes into the input's own record, not into that of a single control. Without an
  // input the call does nothing and logs nothing.
  if (m_input && m_input->GetRecord()) m_input->GetRecord()->SetEventCommand(k, command, target, nullptr);
}

void GameBase::SetHoverDelay(int ms) {
  if (m_input) m_input->SetHoverDelay(ms);
}

void GameBase::GetMousePos(POINT* out) const {
  if (!out) return;
  // Without an input the point is set to (0, 0), so the caller never reads an unset POINT.
  const std::int32_t* state = m_input ? m_input->GetState() : nullptr;
  out->x = state ? state[MouseInput::kX] : 0;
  out->y = state ? state[MouseInput::kY] : 0;
}

// --- Entities ------------------------------------------------------------------------------

int GameBase::IsMouseOverEntity(const Entity* entity) const {
  if (!entity || !m_input) return 0;
  const std::int32_t* s = m_input->GetState();
  // Purely geometric: position, size and angle count, but not whether the entity is shown or
  // covered by another. The entity the input takes as hovered is the id in kHovered.
  return PointInsideEntity(*entity, s[MouseInput::kX], s[MouseInput::kY]) ? 1 : 0;
}

void GameBase::ShowEntity(Entity* entity, int show) {
  if (!entity) {
    Log("物体隐藏错误，一个不存在的物体");
    return;
  }
  if (show) {
    entity->Show();
    entity->Redraw();
    // Showing an entity can change the hover only if it appears under the pointer, so other cases
    // skip the refresh.
    if (entity->IsHitTestable() && IsMouseOverEntity(entity) && m_input) m_input->RefreshHover();
    return;
  }
  entity->Hide();
  entity->Redraw();
  // Hiding matters to the hover only when this entity held it. The refresh follows Hide so that it
  // works on the new state.
  if (entity->IsHitTestable() && m_input &&
      static_cast<UINT>(m_input->GetState()[MouseInput::kHovered]) == entity->GetId())
    m_input->RefreshHover();
}

int GameBase::MoveEntity(Entity* entity, int x, int y) {
  if (!entity) {
    Log("物体移动错误，一个不存在的物体");
    return 0;
  }
  // Read before anything changes, so the last line compares ids and need not touch the entity
  // after RefreshHover.
  const UINT id = entity->GetId();
  entity->MoveTo(x, y);
  entity->Redraw();
  // Refreshes when the entity is not under the pointer after the move, so that the hover does not
  // stay on something that has moved away.
  if (entity->IsHitTestable() && !IsMouseOverEntity(entity) && m_input) m_input->RefreshHover();
  return m_input && static_cast<UINT>(m_input->GetState()[MouseInput::kHovered]) == id ? 1 : 0;
}

void GameBase::ResetTrackedEntities() {
  // Ids are tracked, not pointers, so an entity already gone is simply not found. Its applies are
  // cancelled all the same, and clearing the list at the end makes a second call harmless.
  for (UINT id : m_trackedEntities) {
    CancelApplies(id, 3, 1);
    if (Entity* e = m_engine.FindEntity(id)) DeleteEntityLater(e, 0, 0, 0, nullptr);
  }
  m_trackedEntities.clear();
}

// --- Screen --------------------------------------------------------------------------------

void GameBase::RefreshBackground() {
  // Without a screen this does nothing, like InvalidateAll and SetFullRedraw below.
  if (Screen* screen = m_engine.GetScreen()) screen->RefreshBackground();
}

int GameBase::SetBackgroundImage(const int* d) {
  Screen* screen = m_engine.GetScreen();
  if (!screen || !d) return 0;
  // d has to point to at least five ints; no length is passed that could be checked.
  return screen->SetBackgroundImage(static_cast<UINT>(d[0]), d[1], d[2], d[3], d[4], 1);
}

void GameBase::InvalidateAll() {
  if (Screen* screen = m_engine.GetScreen()) screen->InvalidateAll();
}

void GameBase::SetFullRedraw(int flag) {
  if (Screen* screen = m_engine.GetScreen()) screen->SetFullRedraw(flag);
}

// --- Planes --------------------------------------------------------------------------------

int GameBase::WritePlaneText(UINT entityId, int x, int y, const char* text, RichText* renderer) {
  Entity* e = m_engine.FindEntity(entityId);
  CanvasData* canvas = e ? CanvasEntity::Data(*e) : nullptr;
  if (!canvas) {
    GameLog("写平面错误,目标不存在!");
    return 0;
  }
  // Callers that pass no renderer share a single one, which the message box also draws with.
  RichText& r = renderer ? *renderer : RichText::Shared();
  if (!r.HasSurface()) r.CreateSurface();  // without its glyph DC a renderer only measures
  r.DrawText(canvas->pixels.data(), canvas->width, canvas->height, x, y, text ? text : "");
  return ENGINE_OK;
}

// (x, y) is the centre of the drawn picture. The two unnamed int parameters are accepted and
// ignored.
int GameBase::DrawPlaneImage(UINT entityId, int x, int y, int width, int height, UINT imageId, int sx, int sy,
                             int sw, int sh, int, double angle, double blend, COLORREF matte, int) {
  Entity* e = m_engine.FindEntity(entityId);
  CanvasData* canvas = e ? CanvasEntity::Data(*e) : nullptr;
  if (!canvas) {
    GameLog("画平面错误,目标不存在!");
    return 0;
  }
  // A width or height of 0 or less falls back to the source size, each side on its own.
  const int w = width > 0 ? width : sw, h = height > 0 ? height : sh;
  // The area drawn: the rectangle about (x, y), or for a turned picture the square that holds
  // every turn of it.
  int left, right, top, bottom;
  if (angle == 0.0) {
    left = x - (w + 1) / 2;
    right = x + (w + 1) / 2;
    top = y - (h + 1) / 2;
    bottom = y + (h + 1) / 2;
  } else {
    const double hw = (w + 1) / 2, hh = (h + 1) / 2;
    // Half the diagonal, rounded to the nearest pixel: a 30 by 40 picture has half sides 15 and
    // 20, so r is 25 whatever the angle.
    const int r = static_cast<int>(std::sqrt(hw * hw + hh * hh) + 0.5);
    left = x - r;
    right = x + r;
    top = y - r;
    bottom = y + r;
  }
  // The area serves only to skip pictures that lie wholly off the canvas. That counts as success,
  // as does an empty size below; 0 is kept for a missing canvas.
  if (right < 0 || left >= canvas->width || top >= canvas->height || bottom < 0) return ENGINE_OK;
  if (w < 1 || h < 1) return ENGINE_OK;
  ImageFrameRef frame;
  frame.id = imageId;
  frame.x = sx;
  frame.y = sy;
  frame.width = sw;
  frame.height = sh;
  // The centre is turned into a left and top position here. The frame keeps the source size while
  // w and h give the drawn size, so the two may differ.
  CanvasEntity::DrawImage(*e, x - HalfSide(w), y - HalfSide(h), frame, w, h, angle, blend, matte);
  return ENGINE_OK;
}

int GameBase::DrawPlaneImageAt(UINT entityId, int x, int y, int width, int height, UINT imageId, int sx,
                               int sy, int sw, int sh, int ignored1, double angle, double blend,
                               COLORREF matte, int ignored2) {
  // Here (x, y) is the top left corner, moved to the centre that DrawPlaneImage expects: x 10 with
  // width 40 becomes 30.
  return DrawPlaneImage(entityId, x + width / 2, y + height / 2, width, height, imageId, sx, sy, sw, sh,
                        ignored1, angle, blend, matte, ignored2);
}

// --- Message and information boxes ---------------------------------------------------------

int GameBase::ShowMessageBox(const char* text, int kind, int duration, int x, int y, int width, int height,
                             UINT okCommand, UINT cancelCommand, UINT target) {
  EngineMessageBox box;
  const std::string_view source = text ? text : "";
  // Long text is cut to at most kTextBytes bytes at a character boundary, so no UTF-8 sequence is
  // split. Null counts as empty text.
  box.text.assign(source.data(), platform::Utf8PrefixLength(source, EngineMessageBox::kTextBytes));
  box.kind = kind;
  box.duration = duration;
  // -1000 means the middle of the screen, decided for each axis separately: on a screen 800 wide,
  // x becomes 400.
  box.x = x == -1000 ? GetScreenWidth() / 2 : x;
  box.y = y == -1000 ? GetScreenHeight() / 2 : y;
  box.width = width;
  box.height = height;
  box.okCommand = okCommand;
  box.cancelCommand = cancelCommand;
  box.target = target;
  Entity* e = CreateTextEntity(kMessageBoxLayer, box.x, box.y, width, height, CANVAS_COLOR_KEY, "");
  if (!e) return 0;
  box.boxEntity = e->GetId();
  OnDrawMessageBox(box);
  // Found again by id, since the entity may no longer exist after the drawing step; the old
  // pointer is not relied on.
  e = m_engine.FindEntity(box.boxEntity);
  if (!e) return 0;
  // Set before the box is shown, so it first appears almost transparent and the fade-in carries on
  // from there.
  e->SetBlend(0.05);
  ShowEntity(e, 1);
  const double step = MessageBoxFadeStep(duration);
  if (kind != 0) {
    // Faded in, then kept: the fade-out waits suspended until a button deletes the box.
    FadeEntity(e, 0.1, 1.0, 0, 0, 0, nullptr, 0, 0);
    const UINT out = FadeEntity(e, step, 0.0, 0, 0, 0, nullptr, 0, 0);
    SuspendApply(out, 0);
    return ENGINE_OK;
  }
  // A passing notice: the fade-out follows the fade-in and deletes the box.
  const UINT tag = NextEventId();
  FadeEntity(e, 0.1, 1.0, tag, 0, 0, nullptr, 0, 0);
  // Here the caller gets the fade-out's own number, not ENGINE_OK as for a box that stays.
  return static_cast<int>(FadeEntity(e, step, 0.0, tag, 0, 0, nullptr, 1, 0));
}

// Fits the canvas to the text, enlarges it for margins and buttons, draws, then adds the buttons.
// Returns 0 when the box entity or its canvas is gone; missing control classes only leave the box
// without buttons and still give 1.
int GameBase::OnDrawMessageBox(const EngineMessageBox& box) {
  Entity* e = m_engine.FindEntity(box.boxEntity);
  if (!e || !CanvasEntity::Data(*e)) return 0;
  const UINT boxId = box.boxEntity;
  // Gives 10000 to 19999. The buttons get z + 1, which puts each one directly above its own box.
  const int z = 10000 + std::rand() % 10000;
  e->SetZ(z);
  CanvasEntity::SetRenderer(*e, &RichText::Shared(), 1);
  const int line = RichText::Shared().Format().size;
  CanvasEntity::FitToText(*e, box.text.c_str());
  const bool buttons = (box.kind & (EngineMessageBox::kOk | EngineMessageBox::kOkCancel)) != 0;
  // The text keeps a margin from the box's edges: half a line at the sides, a quarter line above
  // and below it. Fitted alone and drawn at (0, 0), the text would lie on the border, which is
  // drawn after it and would cut the first glyph's left strokes and the glyphs' tops.
  const int margin = MessageBoxMargin(line);
  CanvasData* canvas = CanvasEntity::Data(*e);
  // With a line height of 16 the margin is 8: the canvas grows by 16 across and 8 down, plus 32
  // for the button row if there is one.
  CanvasEntity::Resize(*e, canvas->width + 2 * margin, canvas->height + margin + (buttons ? 2 * line : 0));
  // Fetched again after Resize, so that the size read next is the new one.
  canvas = CanvasEntity::Data(*e);
  e->SetSize(canvas->width, canvas->height + line);
  CanvasEntity::SetFillColor(*e, kMessageBoxFill);
  CanvasEntity::SetStyleColor(*e, 0xFFFFFF);
  CanvasEntity::DrawText(*e, margin, margin / 2, box.text.c_str());
  CanvasEntity::DrawBorder(*e, 0);
  e->Redraw();
  // Dragging the box moves it (the engine's command 45).
  if (ControlRecord* record = m_engine.RequestControl(boxId, CONTROL_MODE_DEFAULT))
    MapControlEvent(record, MEV_LEFT_DRAG, SYSCB_LOOK_BASE);
  // The kOk bit decides whether there are buttons at all; kOkCancel then chooses between one and
  // two.
  if (!(box.kind & EngineMessageBox::kOk)) return 1;
  if (!g_controlMaker) {
    NoControls("OnDrawMessageBox");
    return 1;
  }
  e = m_engine.FindEntity(boxId);
  if (!e) return 0;
  const int width = CanvasEntity::Data(*e)->width;
  const int left = e->GetLeft(), bottom = e->GetBottom(), centre = e->GetX();
  const auto button = [&](const char* caption, UINT command, int x) {
    // A button is three lines wide and two high, 48 by 32 for a line height of 16. Its y lies one
    // line, half its height, above the box's bottom.
    const UINT id = g_controlMaker->CreateMessageBoxButton(*this, caption, command, box.target, x,
                                                           bottom - line, 3 * line, 2 * line, z + 1);
    if (id) m_engine.LinkChildEntity(boxId, id, kMessageBoxLinkFlags);
  };
  if (!(box.kind & EngineMessageBox::kOkCancel)) {
    button("确定", box.okCommand, centre);
  } else {
    // Two buttons stand at the thirds of the canvas width: with left 100 and width 300 they are at
    // 200 and 300.
    button("确定", box.okCommand, left + width / 3);
    button("取消", box.cancelCommand, left + 2 * width / 3);
  }
  return 1;
}

void GameBase::ShowSystemInfo() {
  ResourceManager& resources = ResourceManager::Instance();
  const ScriptHost* scripts = OwnScriptHost();
  // Paired by index with kNames below, so an entry added or moved here needs the same change
  // there. Without a script host both script figures are 0.
  const int values[] = {m_engine.GetEntityCount(),
                        m_engine.GetControlCount(),
                        m_engine.GetApplyCount(),
                        static_cast<int>(resources.GetResourceCount()),
                        static_cast<int>(resources.GetPaletteCount()),
                        m_engine.GetObjectCount(),
                        static_cast<int>(resources.GetMemResBytes()),
                        m_engine.GetSystemCallbackCount(),
                        static_cast<int>(resources.Audio().SampleCount()),
                        scripts ? scripts->GetScriptCount() : 0,
                        scripts ? scripts->GetRunningCount() : 0};
  static const char* const kNames[] = {"实体",     "控件", "动画申请", "资源",     "调色板",  "核心类",
                                       "系统内存", "消息", "音效",     "加载脚本", "运行脚本"};
  std::string text = "<rightmargin=20;leftmargin=20>";
  char item[128];
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // Each item switches to the value colour, prints the number, then restores the text colour and
    // breaks the line. A value of 12 gives "<color=255>12<color=16777215;break>" after its name.
    std::snprintf(item, sizeof item, " %s：<color=%d>%d<color=%d;break>", kNames[i],
                  static_cast<int>(kInfoValueColor), values[i], static_cast<int>(kInfoTextColor));
    text += item;
  }
  // Kind 0 makes this a passing notice that deletes itself; 1000 ms gives a fade-out step of -0.1.
  ShowMessageBox(text.c_str(), 0, 1000, -1000, -1000, 100, 80, 0, 0, 0);
}

void GameBase::ShowGameSet() {
  char text[512];
  const int v = static_cast<int>(kInfoValueColor), t = static_cast<int>(kInfoTextColor);
  // Each of the five entries takes three arguments in the order value colour, number, text colour.
  // A new entry needs all three, and text beyond the buffer is cut off.
  std::snprintf(text, sizeof text,
                "屏幕逻辑宽度:/c(%d)%d/c(%d)/n 屏幕逻辑高度:/c(%d)%d/c(%d)/n\t屏幕设备宽度:/c(%d)%d/c(%d)/n "
                "屏幕设备高度:/c(%d)%d/c(%d)/n 鼠标移动速度:/c(%d)%d/c(%d)/n",
                v, m_logicalWidth, t, v, m_logicalHeight, t, v, m_deviceWidth, t, v, m_deviceHeight, t, v,
                m_edgeScrollSpeed, t);
  // Kind 1 keeps the box until its button is used, so the 1000 only sets the step of the suspended
  // fade-out.
  ShowMessageBox(text, 1, 1000, -1000, -1000, 100, 80, 0, 0, 0);
}
