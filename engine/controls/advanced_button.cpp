/*
 * Draws a caption button on a text canvas of its own and turns control events into sounds, blend
 * changes and a fired command. The canvas is held by id and looked up for each use, so drawing
 * does nothing before Create or once the canvas is gone. The fill, border, picture and caption
 * setters store their values in fields, and Refresh repaints the whole canvas from them. Pointer
 * events change only the state bits and the blend. A click may delete the button, so the object is
 * not touched after its command has fired.
 */
#include "engine/controls/advanced_button.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/engine_core.h"
#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "engine/scene/rich_text.h"
#include "platform/base/byte_reader.h"
#include "platform/base/text.h"

namespace {

// The words of the mouse snapshot a mouse or key event carries; null for any other data: only a
// block the engine made as a snapshot is read so (any other argument may be shorter).
const std::int32_t* Snapshot(const EngineCore* core, const ControlEvent* event) {
  return core && event->data && core->IsMouseSnapshot(event->data)
             ? static_cast<const std::int32_t*>(event->data)
             : nullptr;
}

}  // namespace

AdvancedButton::AdvancedButton() = default;

// The slot number doubles as the command, so what a slot fires arrives in OnEvent under the code
// its switch tests.
void AdvancedButton::OnCreate() {
  for (int k : {MEV_ENTER, MEV_LEAVE, MEV_PRESS, MEV_RELEASE, MEV_CLICK}) BindEvent(k, k, nullptr);
}

void AdvancedButton::Release() { FreeUserBlock(); }

void AdvancedButton::FreeUserBlock() {
  // A nonzero size marks an owned block: SetUserBlock sets it only after both the allocation and
  // the copy are done.
  if (m_userBlockSize != 0) std::free(m_userBlock);
  m_userBlock = nullptr;
  m_userBlockSize = 0;
}

void AdvancedButton::SetUserBlock(const void* data, UINT size) {
  // The old block goes first, so null data, size 0 or a failed allocation leaves the button with
  // no block. For the same reason data must not point into the current block.
  FreeUserBlock();
  if (!data || size == 0) return;
  m_userBlock = std::malloc(size);
  if (!m_userBlock) return;
  std::memcpy(m_userBlock, data, size);
  m_userBlockSize = size;
}

Entity* AdvancedButton::CaptionEntity() const {
  return m_core && m_captionEntity ? m_core->FindEntity(m_captionEntity) : nullptr;
}

void AdvancedButton::InitLook() {
  if (Entity* e = CaptionEntity()) {
    e->SetBlend(kBlendNormal);
    e->Redraw();
  }
}

int AdvancedButton::Create(UINT command, int x, int y, int width, int height, int visible) {
  if (!m_core || !m_record) return 0;
  // The engine's text entity: z 1, hidden until shown, the shared renderer.
  Entity* e = CreateTextEntity(m_layer, x, y, width, height, CANVAS_COLOR_KEY, "高级按钮");
  if (!e) return 0;
  if (visible) e->Show();
  // The id has to be stored before InitLook, which finds the canvas through it.
  m_captionEntity = e->GetId();
  CanvasEntity::SetDrawColorKey(*e, m_matte);
  InitLook();
  m_core->BindControl(m_record, e, CONTROL_MODE_DEFAULT);
  // Only the command is replaced here; arg and target keep their values until SetCommand sets all
  // three.
  m_command = command;
  return 1;
}

int AdvancedButton::CreateShown(UINT target, UINT command, void* arg, int x, int y, int width, int height,
                                int shown) {
  if (!Create(command, x, y, width, height, shown)) return 0;
  SetCommand(command, arg, target);
  return 1;
}

// arg is kept as a bare pointer, neither copied nor freed, so it has to stay valid as long as the
// button can fire it.
void AdvancedButton::SetCommand(UINT command, void* arg, UINT target) {
  m_command = command;
  m_commandArg = arg;
  m_commandTarget = target;
}

void AdvancedButton::SetSounds(int enter, int press, int leave) {
  m_enterSound = enter;
  m_pressSound = press;
  m_leaveSound = leave;
}

void AdvancedButton::SetDrawColorKey(COLORREF color) {
  m_matte = color;
  if (Entity* e = CaptionEntity()) CanvasEntity::SetDrawColorKey(*e, color);
}

// The font colour lives in the canvas style and in no field: without a canvas the call has no
// effect, and SaveState does not carry it.
void AdvancedButton::SetFontColor(COLORREF color, int refresh) {
  if (Entity* e = CaptionEntity()) CanvasEntity::SetStyleColor(*e, color);
  if (refresh) Refresh();
}

// Switches the look to the fill, so a picture set earlier is no longer drawn although m_image
// keeps it.
void AdvancedButton::SetFillColor(COLORREF color, int refresh) {
  m_lookKind = LOOK_FILL;
  m_fill = color;
  if (refresh) Refresh();
}

// CANVAS_COLOR_KEY stands for no border; Refresh then skips the drawing.
void AdvancedButton::SetBorderColor(COLORREF color, int refresh) {
  m_border = color;
  if (refresh) Refresh();
}

void AdvancedButton::SetImage(const ImageFrameRef& frame, double angle, double blend, int refresh) {
  m_lookKind = LOOK_IMAGE;
  m_image = frame;
  m_imageAngle = angle;
  m_imageBlend = blend;
  if (refresh) Refresh();
}

void AdvancedButton::StoreCaption(const char* text) {
  const std::string_view source = text ? text : "";
  // One ASCII letter followed by 100 three-byte characters (301 bytes) is cut to 1 + 84 * 3 = 253
  // bytes, as one more character would reach 256. Zeroing the remaining 3 bytes ends the text and
  // keeps old caption bytes out of SaveState, which writes the whole array.
  const std::size_t n = platform::Utf8PrefixLength(source, kCaptionBytes);
  std::memcpy(m_caption, source.data(), n);
  std::memset(m_caption + n, 0, sizeof m_caption - n);
}

void AdvancedButton::SetCaption(int x, int y, const char* text, int refresh) {
  m_captionX = x;
  m_captionY = y;
  StoreCaption(text);
  if (refresh) Refresh();
}

void AdvancedButton::SetCaptionFit(const char* text, int marginX, int marginY, int refresh, int fontSize) {
  StoreCaption(text);
  Entity* e = CaptionEntity();
  CanvasData* canvas = e ? CanvasEntity::Data(*e) : nullptr;
  // The layout may shorten its copy of the text, so the result is stored again. Without a canvas
  // the new text is kept and the old caption position stays.
  if (canvas) {
    std::string caption = m_caption;
    const POINT origin =
        FitCaptionLayout(canvas->width, canvas->height, &caption, &canvas->style, marginX, marginY, fontSize);
    StoreCaption(caption.c_str());
    m_captionX = origin.x;
    m_captionY = origin.y;
  }
  if (refresh) Refresh();
}

// Paints from back to front: fill or picture, border, then caption, each over what came before.
// With LOOK_NONE the border and caption lie on the cleared canvas.
void AdvancedButton::Refresh() {
  Entity* e = CaptionEntity();
  if (!e || !CanvasEntity::Data(*e)) return;
  CanvasEntity::SetDrawColorKey(*e, m_matte);
  CanvasEntity::Clear(*e);
  if (m_lookKind == LOOK_FILL) {
    CanvasEntity::SetFillColor(*e, m_fill);
  } else if (m_lookKind == LOOK_IMAGE) {
    // The picture fills the canvas.
    CanvasEntity::DrawImage(*e, 0, 0, m_image, 0, 0, m_imageAngle, m_imageBlend, CANVAS_COLOR_KEY);
  }
  if (m_border != CANVAS_COLOR_KEY) CanvasEntity::DrawBorder(*e, m_border);
  if (!e->IsVisible()) {
    // A hidden button forgets the pointer, so it does not come back in the hovered look. Its blend
    // follows the record's clickable state, not the pressed bit.
    m_state = (m_state & ~kHovered) | kNormal;
    e->SetBlend(m_record && m_record->IsClickable() ? kBlendNormal : kBlendDimmed);
  } else if (m_state & kPressedOrDisabled) {
    // Pressed or disabled wins over hovered, and hovered over normal. A new button has bits 1 and
    // 2 set (3), so its first refresh while visible gives the hovered blend 1.0.
    e->SetBlend(kBlendDimmed);
  } else if (m_state & kHovered) {
    e->SetBlend(kBlendHovered);
  } else if (m_state & kNormal) {
    e->SetBlend(kBlendNormal);
  }
  CanvasEntity::DrawText(*e, m_captionX, m_captionY, m_caption);
  e->Redraw();
}

// Changes the blend alone; picture, border and caption on the canvas need no repainting for a
// pointer event.
void AdvancedButton::SetLookBlend(double blend) {
  if (Entity* e = CaptionEntity()) {
    e->SetBlend(blend);
    e->Redraw();
  }
}

void AdvancedButton::PlaySound(int id) {
  if (id != 0 && m_core) m_core->GetSound().PlayResourceSound(id, "sound");
}

void AdvancedButton::Click() {
  // The command's handler may delete this button: everything needed afterwards is taken first,
  // and after the call only the core (which outlives its objects) is used.
  EngineCore* core = m_core;
  const UINT captionId = m_captionEntity;
  const bool deleteParent = m_deleteParent != 0;
  const bool deleteAfter = m_deleteOnClick;
  // The button keeps its command's arg for the next click: it is lent, never handed over.
  core->FireLentCommand(SystemCallback{m_command, m_commandArg, m_commandTarget}, 0);
  if (!deleteAfter) return;
  // The handler may already have deleted the canvas, which the lookup by id detects. If the parent
  // was to go but there is none, the canvas itself is deleted.
  Entity* caption = core->FindEntity(captionId);
  if (!caption) return;
  const Entity* parent = deleteParent ? caption->GetParent() : nullptr;
  core->DeleteEntity(parent ? parent->GetId() : captionId);
}

// Answers 0 for the four codes that exchange state or user data, and 1 for everything else,
// including a null event and unknown codes.
int AdvancedButton::OnEvent(ControlEvent* event) {
  if (!event) return 1;
  switch (event->code) {
    case MEV_ENTER:
      // Hovered and normal are swapped so that one of them remains: the initial 3 becomes 1 here,
      // and a later leave makes it 2.
      m_state = (m_state | kHovered) & ~kNormal;
      PlaySound(m_enterSound);
      SetLookBlend(kBlendHovered);
      return 1;
    case MEV_LEAVE:
      m_state = (m_state & ~kHovered) | kNormal;
      PlaySound(m_leaveSound);
      SetLookBlend(kBlendNormal);
      return 1;
    case MEV_PRESS:
      m_state |= kPressedOrDisabled;
      PlaySound(m_pressSound);
      SetLookBlend(kBlendDimmed);
      return 1;
    case MEV_RELEASE:
      m_state = kNormal;
      SetLookBlend(kBlendHovered);
      return 1;
    case MEV_CLICK:
      if (m_core) Click();  // the button may be gone now
      return 1;
    case MEV_LEFT_DRAG:
      if (const std::int32_t* s = Snapshot(m_core, event)) MoveTo(s[MouseInput::kX], s[MouseInput::kY]);
      return 1;
    case CEV_REFRESH:
      Refresh();
      return 1;
    case MEV_KEY_DOWN: {
      const Entity* e = CaptionEntity();
      const std::int32_t* s = Snapshot(m_core, event);
      // The hot key needs a clickable record and a visible canvas. Unlike Click it does not delete
      // the canvas after firing, but the handler still may, so no member is used after the call.
      if (m_hotKey != 0 && s && static_cast<UINT>(s[MouseInput::kKeyDown]) == m_hotKey && m_record &&
          m_record->IsClickable() && e && e->IsVisible()) {
        PlaySound(m_pressSound);
        m_core->FireLentCommand(SystemCallback{m_command, m_commandArg, m_commandTarget}, 0);
      }
      return 1;
    }
    case CEV_DISABLE:
      // Pressed and disabled share this bit, so enabling clears it whichever event set it.
      m_state |= kPressedOrDisabled;
      SetLookBlend(kBlendDimmed);
      return 1;
    case CEV_ENABLE:
      m_state &= ~kPressedOrDisabled;
      SetLookBlend(kBlendNormal);
      return 1;
    case CEV_SET_CAPTION:
      // Null data gives an empty caption, because StoreCaption takes null as "".
      SetCaptionFit(static_cast<const char*>(event->data), 0, 0, 1, 0);
      return 1;
    case CEV_GET_STATE:
      // The caller's buffer has to hold kStateSize bytes; the event carries no size.
      if (event->data) SaveState(static_cast<std::uint8_t*>(event->data));
      return 0;
    case CEV_SET_STATE:
      // Loading fills the fields only; the canvas keeps its old look until the next Refresh.
      if (event->data) LoadState(static_cast<const std::uint8_t*>(event->data));
      return 0;
    case CEV_GET_USERDATA:
    case CEV_SET_USERDATA: {
      auto* copy = static_cast<ButtonUserBlockCopy*>(event->data);
      if (!copy) return 0;
      // Cleared first, so that each early return below reports that nothing moved.
      copy->copied = 0;
      if (!copy->data || !m_userBlock) return 0;
      // The smaller size wins and the block does not grow: with a 40-byte block, a get into 16
      // bytes moves 16 and a set from 64 bytes moves 40.
      const UINT n = copy->size < m_userBlockSize ? copy->size : m_userBlockSize;
      if (event->code == CEV_GET_USERDATA)
        std::memcpy(copy->data, m_userBlock, n);
      else
        std::memcpy(m_userBlock, copy->data, n);
      copy->copied = n;
      return 0;
    }
    default:
      return 1;
  }
}

// --- The state copy ----------------------------------------------------------------------------
// Fixed order: look kind, caption (256 bytes), caption x and y, matte, fill, border, the picture
// reference (id, x, y, width, height, pixels as 64 bits), its blend and angle, the state bits,
// hot key, command, its arg (64 bits) and target, the three sounds, user value, delete-parent.

void AdvancedButton::SaveState(std::uint8_t* out) const {
  // The fields take 368 bytes, so the last 16 of the 384 stay zero. A new field has to be added at
  // the same place in LoadState.
  std::memset(out, 0, kStateSize);
  platform::ByteWriter w(out, kStateSize);
  w.I32(m_lookKind);
  w.Bytes(m_caption, sizeof m_caption);
  w.I32(m_captionX);
  w.I32(m_captionY);
  w.U32(m_matte);
  w.U32(m_fill);
  w.U32(m_border);
  w.U32(m_image.id);
  w.I32(m_image.x);
  w.I32(m_image.y);
  w.I32(m_image.width);
  w.I32(m_image.height);
  // Pointers are widened to 64 bits, which keeps the layout the same for any pointer size. The
  // address itself means something only within the running process.
  w.U64(reinterpret_cast<std::uintptr_t>(m_image.pixels));
  // Blend comes before angle, the reverse of SetImage's parameters; LoadState reads them in this
  // order.
  w.U64(std::bit_cast<std::uint64_t>(m_imageBlend));
  w.U64(std::bit_cast<std::uint64_t>(m_imageAngle));
  w.U32(m_state);
  w.U32(m_hotKey);
  w.U32(m_command);
  w.U64(reinterpret_cast<std::uintptr_t>(m_commandArg));
  w.U32(m_commandTarget);
  w.I32(m_enterSound);
  w.I32(m_pressSound);
  w.I32(m_leaveSound);
  w.I32(m_userValue);
  w.I32(m_deleteParent);
}

void AdvancedButton::LoadState(const std::uint8_t* in) {
  platform::ByteReader r(in, kStateSize);
  m_lookKind = r.I32();
  r.Bytes(m_caption, sizeof m_caption);
  // The incoming bytes may lack a terminator, and the caption is later read as a C string.
  m_caption[kCaptionBytes] = '\0';
  m_captionX = r.I32();
  m_captionY = r.I32();
  m_matte = r.U32();
  m_fill = r.U32();
  m_border = r.U32();
  m_image.id = r.U32();
  m_image.x = r.I32();
  m_image.y = r.I32();
  m_image.width = r.I32();
  m_image.height = r.I32();
  m_image.pixels = reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(r.U64()));
  m_imageBlend = std::bit_cast<double>(r.U64());
  m_imageAngle = std::bit_cast<double>(r.U64());
  m_state = r.U32();
  m_hotKey = r.U32();
  m_command = r.U32();
  m_commandArg = reinterpret_cast<void*>(static_cast<std::uintptr_t>(r.U64()));
  m_commandTarget = r.U32();
  m_enterSound = r.I32();
  m_pressSound = r.I32();
  m_leaveSound = r.I32();
  m_userValue = r.I32();
  // Brought back to 0 or 1, as SetDeleteParent does.
  m_deleteParent = r.I32() ? 1 : 0;
}
