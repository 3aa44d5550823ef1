// The pool of tile entities lent to shown records, the tile controls lent to own tiles, their
// mouse events, and the system bar's buttons with the tooltip.
#include <algorithm>
#include <cstdio>

#include "engine/core/mouse_input.h"
#include "engine/resources/image_blitter.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "mjgame/mj_bar_control.h"
#include "mjgame/mj_table_game.h"
#include "platform/base/keep_inside.h"

namespace {

// Magenta has equal red and blue bytes, so the value reads the same in RGB and COLORREF order. It
// keys the pool's tile pictures and is put back whenever an entry is released.
constexpr UINT kNoKey = 0xFF00FF;
constexpr int kTileLayer = 2;
// Depth given to a tile while it is dragged. The tile's own depth waits in kDragZOrder until the
// release.
constexpr int kDragZ = 2900;
// Drag-state words of the 18-word block.
enum DragWord {
  // The enumerators are positions in m_dragBlock, so inserting one in the middle shifts all the
  // words after it. Words 0 to 8 are named here.
  kDragCode,
  kDragMarked,
  kDragIndex,
  kDragX,
  kDragY,
  kDragging,
  kDropped,
  kDragGrip,
  kDragZOrder
};

}  // namespace

// --- Entity pool --------------------------------------------------------------------------------

void CMJTableGame::InitEntityTable() {
  // A second set-up takes the place of the first: the earlier pool's entities go (with the
  // controls they lent) and no record keeps an entry of it.
  for (TileEntityBinding& b : m_tileBinding) {
    // The control is let go before its entity is deleted, and its userBlock is cleared because it
    // points into the table that is reset below.
    if (ControlRecord* control = b.control ? GetTileControl(b.control) : nullptr) {
      if (control->entityId) m_engine.UnbindControl(control);
      control->userBlock = nullptr;
    }
    if (b.entity) m_engine.DeleteEntity(b.entity->GetId());
  }
  if (m_flyingTile) m_engine.DeleteEntity(m_flyingTile->GetId());
  m_flyingTile = nullptr;
  // The index runs to the wall's size for each kind, so for the smaller areas the sweep relies on
  // a null lookup to skip places that do not exist. The qualified call uses this class's lookup
  // even where a derived class overrides it.
  for (int kind : {MJ_AREA_WALL, MJ_AREA_HAND, MJ_AREA_FLOWER, MJ_AREA_DISCARD, MJ_AREA_OUT_TILE})
    for (int seat = 0; seat < MJ_SEATS; ++seat)
      for (int i = 0; i < MJ_WALL_RECORDS; ++i)
        if (MJTileRecord* r = CMJTableGame::GetTileRecord(kind, seat, i)) r->nObject = 0;
  const UINT strip = ResourceManager::Instance().FindImageId("正面大图");
  // The strip holds the pictures side by side, so a picture's x is its image index times the tile
  // width. New entities start with the picture of code 200, the code a released entry also gets.
  const int sx = TileImageIndex(200) * OwnTileWidth;
  // Makes one tile entity outside the view at -100, -100. It returns null when the engine creates
  // none, which is why users of an entry's entity test it first.
  auto makeTile = [&]() {
    Entity* e =
        m_engine.CreateEntity(ENTITY_IMAGE, "", -100, -100, OwnTileWidth, OwnTileHeight, 0.0, 0, 1, 1.0);
    if (!e) return e;
    ImageEntity::SetImage(e, strip, sx, 0, OwnTileWidth, OwnTileHeight, kNoKey);
    if (m_engine.GetScreen()) e->AddToScreen(m_engine.GetScreen(), kTileLayer);
    return e;
  };
  // Entry 0 gets an entity too, but AllocEntitySlot starts at 1: an nObject of 0 means that the
  // record has no entity.
  for (int i = 0; i < MJ_TILE_ENTITY_ENTRIES; ++i) {
    m_tileBinding[i] = TileEntityBinding{};
    m_tileBinding[i].entity = makeTile();
    m_tileBinding[i].code = -1;
  }
  m_flyingTile = makeTile();
  m_flyingTileApply = m_engine.NextEventId();
}

void CMJTableGame::CreateTileControls() {
  // Index 0 stays empty so that a control index of 0 can mean "no control", both in a binding and
  // as the result of TileControlIndex.
  m_tileControls[0] = nullptr;
  for (int i = 1; i < MJ_TILE_CONTROL_ENTRIES; ++i) m_tileControls[i] = m_engine.CreateControlRecord();
}

// Returns the first entry whose kind is 0, or 0 when the pool is used up. Nothing is reserved: the
// entry stays free until BindRecord writes its kind, so two calls in a row give the same number.
int CMJTableGame::AllocEntitySlot() {
  for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i)
    if (m_tileBinding[i].kind == 0) return i;
  Log("实体请求错误，已无空闲实体!");
  return 0;
}

// A control counts as free while it has no entityId. As with the entities, the index is only
// found, not reserved, and 0 means that none is left.
int CMJTableGame::AllocControlSlot() {
  for (int i = 1; i < MJ_TILE_CONTROL_ENTRIES; ++i)
    if (m_tileControls[i] && !m_tileControls[i]->entityId) return i;
  Log("控件请求错误，已无空闲实体!");
  return 0;
}

// Links a record and a pool entry both ways: the record keeps the entry's number, the entry keeps
// kind, seat and index to find the record again. Kind must not be 0, or the entry would still look
// free. Returns 0 for an unused record or an empty pool.
int CMJTableGame::BindRecord(MJTileRecord* record, int kind, int seat, int index) {
  if (!record || !record->nUsed) return 0;
  // A record already bound keeps its entry, and the entry's copied values are not refreshed here.
  // CheckTileBindings releases the entry once they differ.
  if (record->nObject) return record->nObject;
  const int i = AllocEntitySlot();
  if (i == 0) return 0;
  TileEntityBinding& b = m_tileBinding[i];
  record->nObject = i;
  b.kind = kind;
  b.seat = seat;
  b.index = index;
  // From here on the entry copies what the record looks like now. CheckTileBindings compares these
  // copies with the record later to notice a change.
  b.face = record->nFace;
  b.dir = record->nDir;
  b.code = record->nCode;
  b.dimmed = record->nDimmed;
  b.raised = record->nRaised;
  return i;
}

// Gives an entry back to the pool. Either argument may be null: without a record only the entry is
// released, without an entry only the record forgets its number.
void CMJTableGame::UnbindTile(MJTileRecord* record, TileEntityBinding* binding) {
  if (record) record->nObject = 0;
  if (!binding) return;
  // Kind 0 is what makes the entry free for AllocEntitySlot.
  binding->kind = 0;
  binding->code = 200;
  if (Entity* e = binding->entity) {
    // Blend and colour key return to their defaults, so the next record that borrows the entity
    // does not inherit a dimmed or tinted look.
    e->SetBlend(1.0);
    ImageEntity::SetColorKey(e, kNoKey);
    e->Hide();
    e->Redraw();
  }
  if (binding->control) {
    if (ControlRecord* control = GetTileControl(binding->control)) {
      if (control->entityId) m_engine.UnbindControl(control);
      control->userBlock = nullptr;
    }
    binding->control = 0;
  }
}

void CMJTableGame::UnbindRecord(MJTileRecord* record) {
  if (record && record->nObject) UnbindTile(record, GetBinding(record->nObject));
}

// Walks the entries rather than the records, so an entry whose record can no longer be found is
// released as well.
void CMJTableGame::UnbindAllTiles() {
  for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) {
    TileEntityBinding& b = m_tileBinding[i];
    if (b.kind == 0) continue;
    MJTileRecord* record = GetTileRecord(b.kind, b.seat, b.index);
    // A record that names another entry keeps its own binding.
    UnbindTile(record && record->nObject == i ? record : nullptr, &b);
  }
}

// Releases each entry whose record is gone, unused, moved or changed since BindRecord copied it.
// Nothing is bound again here; a released record has nObject 0 and can take a new entry through
// BindRecord.
void CMJTableGame::CheckTileBindings() {
  for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) {
    TileEntityBinding& b = m_tileBinding[i];
    if (b.kind == 0) continue;
    MJTileRecord* r = GetTileRecord(b.kind, b.seat, b.index);
    if (!r) {  // an entry that names no record cannot be kept
      UnbindTile(nullptr, &b);
      continue;
    }
    // The kind was fixed at binding time, so a hand tile that has since been laid in a meld, or a
    // meld tile back in the hand, no longer fits its entry.
    const bool moved =
        (b.kind == MJ_AREA_HAND && r->nMeld) || (b.kind == MJ_AREA_MELD && !r->nMeld && r->nInHand);
    const bool stale = r->nFace != b.face || r->nDir != b.dir || r->nCode != b.code ||
                       r->nDimmed != b.dimmed || r->nRow != b.seat || r->nRaised != b.raised;
    if (!r->nUsed || moved || (b.kind == MJ_AREA_HAND && !r->nInHand) || stale) {
      UnbindTile(r->nObject == i ? r : nullptr, &b);
      if (r->nObject == i) r->nObject = 0;
    } else if (r->nObject != i) {
      // Kept as it is: two entries showing one record is only reported.
      char text[128];
      std::snprintf(text, sizeof text, "麻将实体绑定错误，一个重复的可用绑定:mj->nObject:%d,i:%d\r\n",
                    r->nObject, i);
      Log(text);
    }
  }
}

int CMJTableGame::TakeRedrawFlag() {
  Screen* screen = m_engine.GetScreen();
  return screen && screen->TakeRedrawPending() ? 1 : 0;
}

// --- Tile controls ------------------------------------------------------------------------------

int CMJTableGame::TileControlIndex(const ControlRecord* record) const {
  // Compares addresses, so only a record from this table is found; null or a foreign record gives
  // 0.
  for (int i = 1; i < MJ_TILE_CONTROL_ENTRIES; ++i)
    if (record && m_tileControls[i] == record) return i;
  return 0;
}

void CMJTableGame::BindTileControl(TileEntityBinding* binding) {
  if (!binding) {
    Log("麻将牌控件设置错误，一个为空的麻将结构!");
    return;
  }
  ControlRecord* control = GetTileControl(binding->control);
  if (!control) {
    Log("麻将牌控件设置错误，麻将控件未绑定!");
    return;
  }
  // The control's userBlock is how OnTileControlEvent gets from a mouse event back to the tile, so
  // it is set before the commands.
  control->userBlock = binding;
  const CMJGameHost* host = GetMJGameHost();
  // An onlooker gets the two hover commands only; no click or drag command is set.
  if (host && host->IsLookOn()) {
    control->SetEventCommand(MEV_ENTER, CTL_TILE_LOOK_ENTER);
    control->SetEventCommand(MEV_LEAVE, CTL_TILE_LOOK_LEAVE);
    return;
  }
  control->SetEventCommand(MEV_ENTER, CTL_TILE_ENTER);
  control->SetEventCommand(MEV_LEAVE, CTL_TILE_LEAVE);
  control->SetEventCommand(MEV_RIGHT_PRESS, CTL_TILE_RIGHT_DOWN);
  control->SetEventCommand(MEV_RIGHT_RELEASE, CTL_TILE_RIGHT_UP);
  control->SetEventCommand(MEV_RIGHT_DRAG, CTL_TILE_RIGHT_DRAG);
  // The clock hand stands at twice the view number, so 6 is view 3, the own seat. While it points
  // elsewhere the click command is 0.
  if (TC_GetPointTo() != 6) {
    control->SetEventCommand(MEV_CLICK, 0);
    return;
  }
  // The operation mode decides what a click means: 3 picks chow tiles, 1 waits on a pung, 2 picks
  // a kong tile and 0 discards.
  switch (GetOperationMode()) {
    case 3:
      control->SetEventCommand(MEV_CLICK, CTL_TILE_CLICK_CHOW);
      break;
    case 1:
      control->SetEventCommand(MEV_CLICK, CTL_TILE_CLICK_PUNG);
      break;
    case 2:
      control->SetEventCommand(MEV_CLICK, CTL_TILE_CLICK_KONG);
      break;
    case 0:
      // A discard needs a drawn tile in the hand; without one this branch leaves the click command
      // as it was.
      if (HasDrawnTile(3)) control->SetEventCommand(MEV_CLICK, CTL_TILE_CLICK_DISCARD);
      break;
    default:
      break;  // the click keeps its previous binding
  }
}

// Sets the commands again on each control that is attached to an entity and has a binding.
// Onlookers are skipped because their hover commands do not depend on the mode.
void CMJTableGame::RebindTileControls() {
  const CMJGameHost* host = GetMJGameHost();
  if (host && host->IsLookOn()) return;
  for (int i = 1; i < MJ_TILE_CONTROL_ENTRIES; ++i) {
    ControlRecord* control = m_tileControls[i];
    if (control && control->entityId && control->userBlock)
      BindTileControl(static_cast<TileEntityBinding*>(control->userBlock));
  }
}

// The mode lives in clock word 10. Setting the same mode again returns early and rebinds nothing,
// so a change of turn alone does not reach the clicks through this call.
void CMJTableGame::SetOperationMode(int mode) {
  if (mode == m_clock.words[10]) return;
  m_clock.words[10] = mode;
  RebindTileControls();
}

int CMJTableGame::GetOwnTileRaisedY() {
  RECT area{};
  GetHandAreaRect(3, &area);
  // A raised tile stands half a tile height below the area's top: with top 500 and height 80 that
  // is y 540.
  return area.top + OwnTileHeight / 2;
}

int CMJTableGame::AnyOwnTileDimmed() {
  // The smaller of the two limits keeps the loop inside the hand row.
  const int n = std::min(GetMaxHandTiles(), MJ_HAND_ROW_RECORDS);
  for (int i = 0; i < n; ++i)
    if (m_hand[3][i].nUsed && m_hand[3][i].nInHand && m_hand[3][i].nDimmed) return 1;
  return 0;
}

int CMJTableGame::OnTileControlEvent(UINT command, void* arg, UINT /*target*/) {
  ControlRecord* control = ControlOfArg(arg);
  if (!control) return 1;
  auto* binding = static_cast<TileEntityBinding*>(control->userBlock);
  // The userBlock is an untyped pointer, so it is used only if it lies inside the binding table. A
  // released control has null here and its event ends.
  if (!binding || binding < m_tileBinding || binding >= m_tileBinding + MJ_TILE_ENTITY_ENTRIES) return 1;
  MJTileRecord* record = GetTileRecord(binding->kind, binding->seat, binding->index);
  Entity* e = control->entity;
  if (!record) return 1;
  const CMJGameHost* host = GetMJGameHost();
  const bool lookOn = host && host->IsLookOn();
  switch (command) {
    case CTL_TILE_LOOK_ENTER:
      e->SetBlend(0.8);
      e->Redraw();
      SetSystemCursor(CURSOR_HAND);
      PlaySoundRes(SND_TILE, 17);
      break;
    case CTL_TILE_LOOK_LEAVE:
      e->SetBlend(1.0);
      e->Redraw();
      SetSystemCursor(CURSOR_ARROW);
      break;
    case CTL_TILE_ENTER:
      if (lookOn) break;
      // A tile already raised by a click is left where it is, and a dimmed one does not lift under
      // the mouse.
      if (binding->raised != 1 && !binding->dimmed) e->MoveTo(e->GetX(), GetOwnTileRaisedY());
      e->Redraw();
      SetSystemCursor(CURSOR_HAND);
      PlaySoundRes(SND_TILE, 17);
      break;
    case CTL_TILE_LEAVE:
      if (lookOn) break;
      // Unlike the enter case this does not test dimmed, so a tile dimmed while it was lifted
      // still comes down. A tile chosen by a click stays up.
      if (binding->raised != 1) e->MoveTo(e->GetX(), GetOwnTileNormalY());
      e->Redraw();
      SetSystemCursor(CURSOR_ARROW);
      PlaySoundRes(SND_TILE, 17);
      break;
    case CTL_TILE_CLICK_PUNG:
      break;  // the pung-wait click does nothing
    case CTL_TILE_CLICK_KONG:
      if (!lookOn) OnTileClickMode2(binding, record);
      break;
    case CTL_TILE_CLICK_CHOW:
      if (!lookOn) OnTileClickMode3(binding, record);
      break;
    case CTL_TILE_CLICK_DISCARD:
      if (!lookOn) OnTileControlClick(binding, record);
      break;
    case CTL_TILE_RIGHT_DOWN:
      if (!lookOn) OnTileControlDown(binding, record);
      break;
    case CTL_TILE_RIGHT_DRAG:
      if (!lookOn) OnTileControlDrop(binding, record);
      break;
    case CTL_TILE_RIGHT_UP:
      if (!lookOn) OnTileControlUp(binding, record);
      break;
    default:
      break;
  }
  return 1;
}

void CMJTableGame::OnTileControlClick(TileEntityBinding* binding, MJTileRecord* record) {
  // Any click that gets here ends automatic play, even one on a dimmed tile, because this comes
  // before the test.
  m_autoPlay = 0;
  if (record->nDimmed) return;
  if (QueryIsFlower(binding->code))
    OwnFlower(binding->index);
  else
    OwnDiscard(binding->index);
}

namespace {

// Raises or lowers a tile chosen by a click, keeping its x.
void ToggleRaised(CMJTableGame& game, TileEntityBinding* binding, MJTileRecord* record) {
  record->nRaised = record->nRaised ? 0 : 1;
  if (Entity* e = binding->entity) {
    e->MoveTo(e->GetX(), record->nRaised ? game.GetOwnTileRaisedY() : game.GetOwnTileNormalY());
    e->Redraw();
  }
  // Record and binding change together; otherwise CheckTileBindings would find nRaised different
  // and release the entry.
  binding->raised = record->nRaised;
}

}  // namespace

void CMJTableGame::OnTileClickMode3(TileEntityBinding* binding, MJTileRecord* record) {
  if (record->nDimmed) return;
  ToggleRaised(*this, binding, record);
  int codes[MJ_HAND_ROW_RECORDS];
  // The claimed tile supplies the third of the chow, so the choice is made when exactly two own
  // tiles are raised. One raised tile just waits for the next click.
  if (CollectRaisedOwnTiles(codes) == 2) OwnChowChoice();
}

void CMJTableGame::OnTileClickMode2(TileEntityBinding* binding, MJTileRecord* record) {
  if (record->nDimmed) return;
  ToggleRaised(*this, binding, record);
  int codes[MJ_HAND_ROW_RECORDS];
  // The kong is decided from a single raised tile; with none or several raised the click only
  // toggles.
  if (CollectRaisedOwnTiles(codes) != 1) return;
  int others[4] = {-1, -1, -1, -1};
  if (OtherIdsOfKind(codes[0], others) < 1) return;
  // One other tile of the kind is enough to tell the two kongs apart. For code 0 the others are 9,
  // 18 and 27, and 9 is looked up.
  const int at = FindHandTile(3, others[0]);
  if (at < 0) return;
  const MJTileRecord* kin = GetTileRecord(binding->kind, binding->seat, at);
  if (!kin) return;
  // Where the other tile lies decides the form: nMeld 0 means it is still in the hand, 1 that it
  // lies in a pung this tile can join.
  if (kin->nMeld == 0)
    OwnKongFromHand(codes[0]);
  else if (kin->nMeld == 1)
    OwnKongOnPung(codes[0]);
}

void CMJTableGame::OnTileControlDown(TileEntityBinding* binding, MJTileRecord* record) {
  // A drag starts only in mode 0, with no drag running and no own tile dimmed.
  if (GetOperationMode() != 0 || record->nDimmed || binding->dimmed || m_dragBlock[kDragging] ||
      AnyOwnTileDimmed())
    return;
  RECT area{};
  GetHandAreaRect(3, &area);
  const POINT m = MousePosition();
  m_dragBlock[kDragCode] = record->nCode;
  m_dragBlock[kDragMarked] = record->nMarked;
  m_dragBlock[kDragIndex] = binding->index;
  m_dragBlock[kDragX] = record->nX;
  m_dragBlock[kDragY] = record->nY;
  // The grip is a vertical offset: the mouse y against the tile's y in the hand area.
  m_dragBlock[kDragGrip] = m.y - area.top - record->nY;
  m_dragBlock[kDragZOrder] = record->nZ;
  m_dragBlock[kDragging] = 1;
  if (Entity* e = binding->entity) {
    e->SetZ(kDragZ);
    e->Redraw();
  }
}

void CMJTableGame::OnTileControlDrop(TileEntityBinding* binding, MJTileRecord* record) {
  if (GetOperationMode() != 0 || record->nDimmed || binding->dimmed || !m_dragBlock[kDragging]) return;
  // The event belongs to another tile than the one picked up, so the drag is given up and the row
  // goes back to its places.
  if (binding->index != m_dragBlock[kDragIndex]) {
    ResetOwnTilePositions();
    m_dragBlock[kDragging] = 0;
    m_dragBlock[kDropped] = 1;
    return;
  }
  RECT area{};
  GetHandAreaRect(3, &area);
  const POINT m = MousePosition();
  // The right and bottom edges are outside the area, as usual for a RECT.
  if (m.x >= area.left && m.x < area.right && m.y >= area.top && m.y < area.bottom) {
    if (Entity* e = binding->entity) {
      // Only x follows the mouse; the tile slides along the row at its own height.
      e->MoveTo(m.x, e->GetY());
      e->Redraw();
    }
  } else {
    // Leaving the hand area counts as letting go, so the tile is dropped at its last place inside.
    OnTileControlUp(binding, record);
  }
}

void CMJTableGame::OnTileControlUp(TileEntityBinding* binding, MJTileRecord* record) {
  if (GetOperationMode() != 0 || record->nDimmed || binding->dimmed || !m_dragBlock[kDragging]) return;
  Entity* e = binding->entity;
  int to = -1;
  if (e) {
    e->SetZ(m_dragBlock[kDragZOrder]);
    e->Redraw();
    RECT area{};
    GetHandAreaRect(3, &area);
    // The hit test works in hand-area coordinates, so the area's corner is taken off the entity's
    // position. Without an entity the target stays -1.
    to = HitTestRect2(e->GetX() - area.left, e->GetY() - area.top);
  }
  MoveHandTile(to);
  // Clearing this word makes a later release or drag event do nothing until the next press.
  m_dragBlock[kDragging] = 0;
  m_dragBlock[kDropped] = 1;
}

// --- System bar ---------------------------------------------------------------------------------

ControlRecord* CMJTableGame::CreateBarControl(int x, int y, const ImageFrameRef& frame, int layer,
                                              const char* tooltip, COLORREF textColor) {
  if (!m_engine.GetScreen()) return nullptr;
  auto* bar = new CMJBarControl();
  m_engine.RegisterObject(bar);
  // The engine and the record are attached before OnCreate and Create run.
  bar->SetCore(&m_engine);
  ControlRecord* record = m_engine.CreateControlRecord();
  record->owner = bar;
  bar->SetRecord(record);
  bar->OnCreate();
  // If Create fails the record is still returned, without colour or tooltip. SetBarButtonState
  // ignores it while its entityId is 0.
  if (!bar->Create(x, y, frame, layer)) return record;
  bar->SetTextColor(textColor);
  bar->SetTooltip(tooltip ? tooltip : "");
  return record;
}

void CMJTableGame::SetBarButtonState(ControlRecord* record, int enabled) {
  if (!record || !record->entityId) return;
  Entity* e = m_engine.FindEntity(record->entityId);
  if (!e) return;
  // The matte of a caption button is its own (its refresh sets it again); a picture entity's is
  // the entity's colour key.
  auto* button = dynamic_cast<AdvancedButton*>(record->owner);
  const auto setMatte = [&](COLORREF matte) {
    if (button)
      button->SetDrawColorKey(matte);
    else if (e->GetKind() == ENTITY_IMAGE)
      ImageEntity::SetColorKey(e, matte);
  };
  if (!enabled) {
    e->SetBlend(0.3);
    setMatte(kNoKey);
    e->Redraw();
    for (int k : {2, 3, 4, 5, 8}) record->SetEventCommand(k, 0);
    return;
  }
  // Enabled buttons stand at blend 0.8 with the matte 255 (red in COLORREF): below blend 1.0
  // the matte is mixed in, which gives the idle buttons their faint red cast.
  e->SetBlend(0.8);
  setMatte(255);
  e->Redraw();
  record->SetEventCommand(MEV_ENTER, CTL_BAR_ARROW);
  record->MapEventCommand(MEV_LEAVE, 35);
  record->MapEventCommand(MEV_PRESS, 35);
  record->MapEventCommand(MEV_RELEASE, 35);
  record->MapEventCommand(MEV_CLICK, 35);
}

void CMJTableGame::UpdateBarText(const char* text) {
  Entity* tip = m_barText;
  if (!tip) return;
  // Starts zeroed, so if no board is found its id and sizes can be tested: the picture is then
  // skipped and the entity's own height is used.
  ImageFrameRef board{};
  GetImageFrameByName(&board, "说明板", 0);
  // Fully transparent first, so the tooltip can be placed and drawn before the fade at the end
  // brings it into view.
  tip->SetBlend(0.0);
  tip->Show();
  const POINT m = MousePosition();
  const int height = board.height ? board.height : tip->GetHeight();
  // The entity is placed by its centre; the board's top-left follows the mouse, moved back where
  // the board would pass the view's right or bottom edge (the system bar's last buttons).
  POINT corner{m.x, m.y - height / 2};
  if (const int w = GetScreenWidth(), h = GetScreenHeight(); w > 0 && h > 0)
    corner = KeepBoxInside(corner, SIZE{tip->GetWidth(), tip->GetHeight()}, RECT{0, 0, w, h});
  // Turns the top-left corner into the centre: corner 700, 300 with a size of 200 by 60 gives 800,
  // 330.
  tip->MoveTo(corner.x + tip->GetWidth() / 2, corner.y + tip->GetHeight() / 2);
  // The canvas is cleared before the board and then the text are drawn, so no earlier tooltip
  // shows through.
  CanvasEntity::Clear(*tip);
  if (board.id)
    CanvasEntity::DrawImage(*tip, 0, 0, board, board.width, board.height, 0.0, 1.0, BLIT_NO_MATTE);
  CanvasEntity::SetStyleColor(*tip, 0xFF0000);
  CanvasEntity::DrawText(*tip, board.width / 4, board.height / 4, text ? text : "");
  tip->Redraw();
  FadeEntity(tip, 0.15, 0.8, 0, 0, 0, nullptr, 0, 0);
}
