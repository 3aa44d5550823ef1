/*
 * Keeps a row of buttons on a frame made of picture parts: a left end, a right end and one tile
 * per button. The frame is a base entity sized from the description array, and parts and buttons
 * are linked to it as children. Setup has to come first; Layout then derives slot offsets from the
 * frame's centre and PlaceButtons moves the buttons there. Slots identify buttons by control id,
 * since a button may be deleted elsewhere. With kFadeWithPointer the pointer fades the frame in
 * and out, and the refresh that ends a fade-in can enable the buttons.
 */
#include "engine/controls/button_frame.h"

#include <algorithm>
#include <cstdint>

#include "engine/base/day_log.h"
#include "engine/core/engine_core.h"
#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"

namespace {

// The sign gives the direction: Fade treats a step above 0 as a fade-in, and OnEvent passes the
// negated value to fade out.
constexpr double kFadeStep = 0.1;

}  // namespace

Entity* BUTTONFRAME::Frame() const {
  return m_core && m_frameEntity ? m_core->FindEntity(m_frameEntity) : nullptr;
}

bool BUTTONFRAME::InRange(int i, const char* message) const {
  if (i >= 0 && i < m_count) return true;
  // The message is passed as an argument, so a percent sign in it is not read as a format.
  GameLog("%s", message);
  return false;
}

int BUTTONFRAME::Setup(int count, const int* description, UINT flags) {
  if (!m_core || !m_record || count < 0) return 0;
  m_count = count;
  m_flags = flags;
  // Only the pointer is kept, and SetCount builds from it again later, so the array has to outlive
  // its use by the frame.
  m_description = description;
  Entity* e = m_core->CreateEntity(ENTITY_BASE, "某平面", 0, 0, 0, 0, 0.0, 1, 0, 1.0);
  if (!e) return 0;
  e->AddToScreen(m_core->GetScreen(), kLayer);
  m_frameEntity = e->GetId();
  m_core->BindControl(m_record, e, CONTROL_MODE_DEFAULT);
  // Both this flag and the slots have to be ready before BuildFrame: its Layout returns at once
  // without the flag and writes the slot offsets.
  m_setUp = 1;
  m_slots.assign(static_cast<std::size_t>(count), ButtonSlot{});
  if (description) BuildFrame();
  return 1;
}

int BUTTONFRAME::SetEventCommand(int k, int command, UINT target) {
  if (!m_setUp || !m_record) {
    GameLog("按键框控件设定错误，框体尚未初始化");
    return 0;
  }
  return m_record->SetEventCommand(k, command, target, nullptr);
}

void BUTTONFRAME::BuildFrame() {
  const int* d = m_description;
  Entity* frame = Frame();
  if (!d || !frame) return;
  m_leftWidth = d[kLeft + kWidth];
  // With 4 buttons, tiles 50 wide and ends of 10 and 12, the frame becomes 4 * 50 + 12 + 10 = 222
  // wide. The height is that of the left end alone.
  frame->SetSize(m_count * d[kTile + kWidth] + d[kRight + kWidth] + d[kLeft + kWidth], d[kLeft + kHeight]);
  frame->Redraw();
  // Parts go to z + 1 and OnButton puts buttons at z + 2, so buttons lie over the tiles.
  const int z = frame->GetZ();
  const UINT frameId = m_frameEntity;
  // This only forgets the ids; when a frame is rebuilt, SetCount has DestroyParts delete the old
  // parts beforehand.
  m_parts.clear();
  const auto make = [&](int at) {
    Entity* part = m_core->CreateEntity(ENTITY_IMAGE, "框体位图", 0, 0, d[at + kWidth], d[at + kHeight], 0.0,
                                        z + 1, 1, 1.0);
    if (!part) return;
    ImageEntity::SetImage(part, static_cast<UINT>(d[at + kImage]), d[at + kSrcX], d[at + kSrcY],
                          d[at + kWidth], d[at + kHeight], CANVAS_COLOR_KEY);
    part->AddToScreen(m_core->GetScreen(), kLayer);
    m_core->LinkChildEntity(frameId, part->GetId(), kPartLinkFlags);
    m_parts.push_back(part->GetId());
  };
  // The order is fixed: Layout expects the left end at index 0, the right end at 1 and the tiles
  // from 2 on.
  make(kLeft);
  make(kRight);
  for (int t = 0; t < m_count; ++t) make(kTile);
  Layout(m_flags);
}

void BUTTONFRAME::Layout(UINT /*flags*/) {
  Entity* frame = Frame();
  if (!m_setUp || !frame) return;
  const int x = frame->GetX(), y = frame->GetY();
  // The cursor is a left edge, while entities are placed by their centre. A frame 222 wide at x
  // 400 starts at 400 - 111 = 289; a left end 10 wide is centred at 294 and moves the cursor to
  // 299.
  int cursor = x - (frame->GetWidth() + 1) / 2;
  const auto place = [&](UINT id) -> int {
    Entity* part = m_core->FindEntity(id);
    if (!part) return 0;
    const int w = part->GetWidth();
    part->MoveTo(cursor + (w + 1) / 2, y);
    part->Redraw();
    return w;
  };
  if (!m_parts.empty()) cursor += place(m_parts[0]);
  for (int t = 0; t < m_count && t + 2 < static_cast<int>(m_parts.size()); ++t) {
    Entity* tile = m_core->FindEntity(m_parts[t + 2]);
    const int w = tile ? tile->GetWidth() : 0;
    place(m_parts[t + 2]);
    // The offset is relative to the frame's centre, so PlaceButtons can add the frame's current
    // position. In the example above the first tile, 50 wide, is centred at 299 + 25 = 324, which
    // gives -76.
    m_slots[t].x = cursor + (w + 1) / 2 - x;
    m_slots[t].y = 0;
    cursor += w;
  }
  // The right end is second in the list but is placed last, when the cursor has passed all tiles.
  if (m_parts.size() > 1) place(m_parts[1]);
  PlaceButtons();
}

int BUTTONFRAME::PlaceButtons() {
  Entity* frame = Frame();
  if (!frame) return 0;
  const int fx = frame->GetX(), fy = frame->GetY();
  int placed = 0;
  for (int i = 0; i < m_count; ++i) {
    ControlRecord* record = GetButton(i);
    Entity* e = record && record->entityId ? m_core->FindEntity(record->entityId) : nullptr;
    if (!e) continue;
    const ButtonSlot& slot = m_slots[i];
    e->MoveTo(fx + slot.x, fy + slot.y);
    // A slot with width and height both 0 leaves the button its own size.
    if ((slot.width || slot.height) && (e->GetWidth() != slot.width || e->GetHeight() != slot.height))
      e->SetSize(slot.width, slot.height);
    e->Redraw();
    const UINT id = slot.controlId;
    // The refresh comes last because its handler may delete the button; neither the entity nor the
    // record is used after it.
    if (ControlRecord* again = m_core->FindControl(id)) again->Deliver(CEV_REFRESH, nullptr);
    ++placed;
  }
  return placed;
}

// Puts a record into slot i, or empties the slot for null, and hands back the record that was
// there without deleting it. Passing the record already in the slot changes nothing.
ControlRecord* BUTTONFRAME::OnButton(int i, ControlRecord* record) {
  if (!InRange(i, "BUTTONFRAME::OnButton()错误,一个越界的请求")) return nullptr;
  ControlRecord* previous = GetButton(i);
  if (previous == record) return previous;
  m_slots[i].record = record;
  m_slots[i].controlId = record ? record->id : 0;
  Entity* frame = Frame();
  Entity* e = record && record->entityId ? m_core->FindEntity(record->entityId) : nullptr;
  if (e && frame) {
    // Above the frame's parts; the layer takes the new z at the button's next redraw (in
    // PlaceButtons), and the items redrawn before it keep their order right meanwhile.
    e->SetZ(frame->GetZ() + 2);
    m_core->LinkChildEntity(m_frameEntity, e->GetId(), kPartLinkFlags);
  }
  PlaceButtons();
  return previous;
}

// Takes the button out but leaves it alive: the link to the frame is cut, the slot's id cleared
// and the record returned. The answer is null for an empty slot or a control that is gone.
ControlRecord* BUTTONFRAME::OffButton(int i) {
  if (!InRange(i, "BUTTONFRAME::OffButton()错误,一个越界的请求")) return nullptr;
  ButtonSlot& slot = m_slots[i];
  ControlRecord* record = slot.controlId ? m_core->FindControl(slot.controlId) : nullptr;
  if (record && record->entityId && m_core->FindEntity(m_frameEntity))
    m_core->UnlinkChildEntity(m_frameEntity, record->entityId);
  slot.controlId = 0;
  slot.record = nullptr;
  PlaceButtons();
  return record;
}

ControlRecord* BUTTONFRAME::GetButton(int i) {
  if (!InRange(i, "BUTTONFRAME::GetButton错误,一个越界的请求")) return nullptr;
  ButtonSlot& slot = m_slots[i];
  // The id decides; the stored pointer is renewed from it on each call, so the pointer of a
  // deleted control is not handed out.
  if (slot.controlId == 0) return slot.record = nullptr;
  slot.record = m_core->FindControl(slot.controlId);
  if (!slot.record) {
    // Deleted elsewhere: the slot lets it go (its entity went with it).
    slot.controlId = 0;
    return nullptr;
  }
  return slot.record;
}

void BUTTONFRAME::DestroyParts() {
  for (UINT id : m_parts) {
    // Parts or a frame deleted elsewhere are passed over; a living part is unlinked before it is
    // deleted.
    if (!m_core->FindEntity(id)) continue;
    if (m_core->FindEntity(m_frameEntity)) m_core->UnlinkChildEntity(m_frameEntity, id);
    m_core->DeleteEntity(id);
  }
  m_parts.clear();
}

// Rebuilds the frame for another count or description; -1 and null keep the current ones. Returns
// how many buttons found no slot, or -1 when the count is out of range or nothing would change.
// Those buttons are deleted with mode 1 and otherwise left to the caller.
int BUTTONFRAME::SetCount(int count, const int* description, int mode) {
  if (count < -1) {
    GameLog("BUTTONFRAME::SetCount()错误,一个越界的请求");
    return -1;
  }
  // Tested before -1 and null are replaced, so SetCount(-1, nullptr, mode) still rebuilds a frame
  // with its current values.
  if (count == m_count && description == m_description) return -1;
  if (count == -1) count = m_count;
  if (!description) description = m_description;
  // Every button out, remembered by id in slot order.
  std::vector<UINT> kept;
  // This has to run before the slots are reassigned, as OffButton reads them. Ids are kept instead
  // of pointers because each OffButton refreshes the remaining buttons, and their handlers may
  // delete controls.
  for (int i = 0; i < m_count; ++i) {
    ControlRecord* record = OffButton(i);
    kept.push_back(record ? record->id : 0);
  }
  const int oldCount = m_count;
  m_slots.assign(static_cast<std::size_t>(count), ButtonSlot{});
  m_count = count;
  DestroyParts();
  m_description = description;
  if (description) BuildFrame();
  // New parts are made visible; on a hidden frame they stay hidden until the frame is shown (its
  // Show reaches them through their links).
  if (const Entity* frame = Frame(); frame && !frame->IsVisible()) {
    for (UINT id : m_parts)
      if (Entity* part = m_core->FindEntity(id)) {
        part->Hide();
        part->Redraw();
      }
  }
  // Going from 5 full slots to 3 gives fit 3: buttons 0 to 2 return to their slots, 3 and 4 are
  // dropped, and the result is 2. Empty slots are not counted.
  const int fit = std::min(oldCount, count);
  for (int i = 0; i < fit; ++i)
    if (ControlRecord* record = kept[i] ? m_core->FindControl(kept[i]) : nullptr) OnButton(i, record);
  PlaceButtons();
  int dropped = 0;
  for (int i = fit; i < oldCount; ++i) {
    if (kept[i] == 0) continue;
    ++dropped;
    if (mode == 1) m_core->DeleteControl(kept[i]);
  }
  return dropped;
}

int BUTTONFRAME::GetWidth() const {
  const Entity* frame = Frame();
  return frame ? frame->GetWidth() : 0;
}

int BUTTONFRAME::GetHeight() const {
  const Entity* frame = Frame();
  return frame ? frame->GetHeight() : 0;
}

bool BUTTONFRAME::Inside(int px, int py) const {
  const Entity* frame = Frame();
  return frame && PointInsideEntity(*frame, px, py);
}

void BUTTONFRAME::Fade(double step, double target) {
  Entity* frame = Frame();
  if (!frame) return;
  // Earlier applies on the frame are cancelled first, so a quick enter and leave do not work
  // against each other.
  CancelApplies(m_frameEntity, 3, 1);
  if (step > 0) {
    // The fade-in ends with a refresh of the frame itself; the block is the engine's, freed after
    // its delivery.
    std::int32_t state[MouseInput::kStateWords] = {};
    state[MouseInput::kHoveredControl] = static_cast<std::int32_t>(GetControlId());
    void* block = m_core->NewMouseSnapshot(state, sizeof state);
    // The block passes to the fade only if the fade starts; otherwise it has to be freed here.
    if (!FadeEntity(frame, step, target, 0, 0, CEV_REFRESH, block, 0, GetControlId()))
      m_core->FreeArgBlock(block);
    return;
  }
  // On the way out the buttons are disabled before the fade starts, so they cannot be used while
  // it runs.
  for (int i = 0; i < m_count; ++i) {
    ControlRecord* record = GetButton(i);
    Entity* e = record && record->entityId ? m_core->FindEntity(record->entityId) : nullptr;
    if (!e) continue;
    if (e->GetKind() == ENTITY_IMAGE)
      ImageEntity::SetColorKey(e, CANVAS_COLOR_KEY);
    else if (e->GetKind() == ENTITY_CANVAS)
      CanvasEntity::SetDrawColorKey(*e, CANVAS_COLOR_KEY);
    e->Redraw();
    record->SetEnabled(0);
  }
  // The frame is looked up again because disabling the buttons may run their handlers.
  if (Entity* again = Frame()) FadeEntity(again, step, target, 0, 0, 0, nullptr, 0, 0);
}

void BUTTONFRAME::EnableButtons(int flag) {
  for (int i = 0; i < m_count; ++i) {
    ControlRecord* record = GetButton(i);
    Entity* e = record && record->entityId ? m_core->FindEntity(record->entityId) : nullptr;
    if (!e || (e->GetKind() != ENTITY_IMAGE && e->GetKind() != ENTITY_CANVAS)) continue;
    if ((flag != 0) != (m_shown != 0)) return;  // enabling only while shown, disabling only while hidden
    // The id is taken before SetEnabled, after which the record may be gone; the refresh goes to
    // whatever the id still finds.
    const UINT id = record->id;
    record->SetEnabled(flag);
    if (ControlRecord* again = m_core->FindControl(id)) again->Deliver(CEV_REFRESH, nullptr);
  }
}

int BUTTONFRAME::OnEvent(ControlEvent* event) {
  if (!event) return 0;
  const bool withPointer = (m_flags & kFadeWithPointer) != 0;
  // This pointer may be read only when hasPoint is true; other data need not be a snapshot.
  const auto* s = static_cast<const std::int32_t*>(event->data);
  const bool hasPoint = event->data && m_core && m_core->IsMouseSnapshot(event->data);
  switch (event->code) {
    case MEV_ENTER:
      if (!withPointer) return 0;
      // m_shown lets only the first enter start a fade; further ones while the frame is shown
      // change nothing.
      if (hasPoint && !m_shown && Inside(s[MouseInput::kX], s[MouseInput::kY])) {
        m_shown = 1;
        Fade(kFadeStep, 1.0);
      }
      return 1;
    case MEV_LEAVE:
      if (!withPointer) return 0;
      // A leave whose point is still inside the frame, as when the pointer moves onto a button,
      // does not hide it.
      if (hasPoint && m_shown && !Inside(s[MouseInput::kX], s[MouseInput::kY])) {
        // Has to be cleared before EnableButtons(0), which returns without effect while the frame
        // counts as shown.
        m_shown = 0;
        EnableButtons(0);
        Fade(-kFadeStep, 0.0);
      }
      return 1;
    case CEV_REFRESH:
      // The end of a fade-in arrives here. If the pointer has left meanwhile, m_shown is 0 and
      // EnableButtons(1) does nothing.
      if (m_flags & kEnableOnRefresh) EnableButtons(1);
      return 1;
    default:
      return 0;
  }
}

// Brings picture buttons back into use whatever m_shown says: colour key 0, enabled, and then the
// command of their leave slot fired as if the pointer had left. Other kinds of button are passed
// over.
void BUTTONFRAME::ResetButtons() {
  for (int i = 0; i < m_count; ++i) {
    ControlRecord* record = GetButton(i);
    Entity* e = record && record->entityId ? m_core->FindEntity(record->entityId) : nullptr;
    if (!e || e->GetKind() != ENTITY_IMAGE) continue;
    ImageEntity::SetColorKey(e, 0);
    e->Redraw();
    const UINT id = record->id;
    record->SetEnabled(1);
    // Enabling may run a handler that deletes the control, so the slot is read from a fresh
    // lookup.
    ControlRecord* again = m_core->FindControl(id);
    const ControlEventSlot* leave = again ? again->GetEventSlot(MEV_LEAVE) : nullptr;
    if (leave)  // the slot keeps its arg
      m_core->FireLentCommand(SystemCallback{static_cast<UINT>(leave->command), leave->arg, leave->target},
                              0);
  }
}
