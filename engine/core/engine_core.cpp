/*
 * Holds the registries of entities, controls and engine objects and moves commands between them.
 * Entities and controls refer to each other by id, and the deletion paths for both run through
 * each other, so each step looks its record up again before going on. A command is either
 * delivered at once to the owner of its target control or queued until it is popped. Its argument
 * travels with a release kind, which decides who frees the block once a handler has answered.
 * Modal changes go through the screen's modal items and are announced to the controls involved as
 * events.
 */
#include "engine/core/engine_core.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/base/day_log.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/picture_entity.h"

namespace {
constexpr UINT kIdWarning = 2000000000u;
// Only entities on this layer can become modal, so deletion needs to take an entity out of the
// screen's modal items only when it lies here.
constexpr int kTopLayer = 4;
constexpr UINT kModalBegin = 15;
constexpr UINT kModalEnd = 16;
}  // namespace

EngineCore::EngineCore() : m_screen(std::make_unique<Screen>()) {
  // The screen keeps pointers to both painters, which is why they are members that outlive it.
  m_pictures.Install(m_screen.get());
  m_canvases.Install(m_screen.get());
  // Entities and the screen find their pictures in the resource manager.
  SetPictureLookup([](UINT id) -> const ImageRecord* { return ResourceManager::Instance().GetImage(id); });
  // The log settings file of earlier versions is removed at start; nothing writes it now.
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::current_path(ec);
  if (!ec) {
    m_logSettingsPath = (dir / "GameLog.ini").string();
    std::filesystem::remove(m_logSettingsPath, ec);
  }
}

EngineCore::~EngineCore() {
  m_mouseInput = nullptr;
  for (EngineObjectRoot* object : m_objects) {
    object->Release();
    delete object;
  }
  m_objects.clear();
  for (void* snapshot : m_snapshots) std::free(snapshot);
  m_snapshots.clear();
}

UINT EngineCore::NextApplyId() {
  if (++m_lastApplyId > kIdWarning) GameLog("Apply数量超过2亿，警戒!");
  return m_lastApplyId;
}

UINT EngineCore::NextEventId() {
  if (++m_lastEventId > kIdWarning) GameLog("Event数量超过2亿，警戒!");
  return m_lastEventId;
}

// Each value is the last id taken, so the next one handed out is one higher. With apply at
// 2000000000, the next Apply id is 2000000001, which is past kIdWarning and writes the warning.
void EngineCore::SeedIds(UINT entity, UINT apply, UINT event, UINT control) {
  m_lastEntityId = entity;
  m_lastApplyId = apply;
  m_lastEventId = event;
  m_lastControlId = control;
}

// --- Engine objects ---------------------------------------------------------------------------

EngineObjectRoot* EngineCore::RegisterObject(EngineObjectRoot* object) {
  if (object) m_objects.push_back(object);
  return object;
}

int EngineCore::UnregisterObject(EngineObjectRoot* object) {
  for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
    if (*it != object) continue;
    m_objects.erase(it);  // unlinked first, so a Release that comes back here finds nothing
    // Cleared before the delete, so that GetMouseInput never returns the object being destroyed.
    if (object == m_mouseInput) m_mouseInput = nullptr;
    object->Release();
    delete object;
    // Counted after Release and delete, so objects that these calls registered or unregistered are
    // already reflected.
    return static_cast<int>(m_objects.size());
  }
  return -1;
}

// Compares addresses only and does not dereference the argument, so it can be asked about an
// object that may already be deleted.
bool EngineCore::IsRegisteredObject(const EngineObjectRoot* object) const {
  for (const EngineObjectRoot* o : m_objects)
    if (o == object) return true;
  return false;
}

// --- Entities ---------------------------------------------------------------------------------

Entity* EngineCore::CreateEntity(UINT kind, const char* /*name*/, int x, int y, int width, int height,
                                 double angle, int z, int visible, double blend) {
  switch (kind) {
    case ENTITY_BASE:
    case ENTITY_IMAGE:
    case ENTITY_ANIMATION:
    case ENTITY_CANVAS:
    case ENTITY_PARTICLES:
    case 256:
    case 512:
    case 1024:
      break;
    default:
      return nullptr;  // no id is used up
  }
  // The kind's release function frees its own block when the entity lets its kind data go; the
  // kind data itself is built by the kind's set-up (ImageEntity::SetImage, AnimationEntity::Setup).
  Entity entity(kind, KindReleaseFunction(kind));
  entity.Init(x, y, width, height, angle, z, visible, blend);
  entity.SetId(NextEntityId());
  // Map nodes do not move, so the returned pointer, and the one a ControlRecord keeps, stays valid
  // until this id is erased.
  auto [it, inserted] = m_entities.emplace(entity.GetId(), std::move(entity));
  return &it->second;
}

Entity* EngineCore::FindEntity(UINT id) {
  auto it = m_entities.find(id);
  return it == m_entities.end() ? nullptr : &it->second;
}

Entity* EngineCore::FindEntityByAddress(const void* entity) {
  for (auto& [id, e] : m_entities)
    if (&e == entity) return &e;
  return nullptr;
}

void EngineCore::DeleteEntity(UINT id) {
  // Done before the lookup, so Applies naming this id are cancelled even when the entity itself is
  // already gone.
  CancelEntityApplies(id);
  Entity* entity = FindEntity(id);
  if (!entity) return;
  // The handle is read from the entity, so the modal item has to be popped while the entity still
  // exists.
  if (entity->GetLayer() == kTopLayer) m_screen->PopModalItem(entity->GetHandle());
  DestroyEntity(entity);
}

// Takes apart the links, then the control binding, then the entity itself. It neither cancels
// Applies nor pops the modal item; DeleteEntity does that first and then calls here. Owned
// children go through DeleteEntity and so get the full treatment, while children that are not
// owned are only detached and live on.
void EngineCore::DestroyEntity(Entity* entity) {
  if (!entity) return;
  const UINT id = entity->GetId();
  // Children first. Each step may delete other entities, so the entity is looked up again.
  for (;;) {
    entity = FindEntity(id);
    if (!entity || entity->GetLinkCount() == 0) break;
    // Copied, because deleting the child can change the link list this entry sits in.
    const EntityLink link = *entity->GetLink(0);
    if (link.flags & LINK_OWNED) {
      DeleteEntity(link.childId);
      // A link to a child that does not exist (any more) is dropped here; otherwise it would
      // stay first in the list for ever.
      entity = FindEntity(id);
      if (entity && entity->GetLinkCount() != 0 && entity->GetLink(0)->childId == link.childId &&
          !FindEntity(link.childId))
        entity->DropChildLink(link.childId);
    } else if (FindEntity(link.childId)) {
      entity->RemoveChild(link.childId);
    } else {
      entity->DropChildLink(link.childId);
    }
  }
  entity = FindEntity(id);
  if (!entity) return;
  if (entity->GetBoundControl()) {
    const UINT controlId = entity->GetBoundControl();
    ControlRecord* record = FindControl(controlId);
    // The mode has to be tested before UnbindControl, which sets it to 0.
    if (record && (record->mode & CONTROL_MODE_DIES_WITH_ENTITY)) {
      // Unbinding first leaves the record with mode 0 and no entity. If the owner's release then
      // calls DeleteControl for this id, that call does not start deleting this entity again.
      UnbindControl(controlId);
      if ((record = FindControl(controlId)) && record->owner) UnregisterObject(record->owner);
      EraseControl(controlId);
    } else if (record) {
      UnbindControl(controlId);
    }
  }
  // Releasing the control's owner may have deleted this entity as well, so the old pointer is not
  // used again.
  entity = FindEntity(id);
  if (!entity) return;
  entity->Release();
  m_entities.erase(id);
}

int EngineCore::LinkChildEntity(UINT parentId, UINT childId, UINT flags) {
  Entity* parent = FindEntity(parentId);
  if (!parent) {
    GameLog("添加子实体错误，父体不存在");
    return 0;
  }
  Entity* child = FindEntity(childId);
  if (!child) {
    GameLog("添加子实体错误，子体不存在");
    return 0;
  }
  return parent->AddChild(child, flags);
}

int EngineCore::LinkChildEntityEx(Entity* parent, Entity* child, UINT flags) {
  return parent ? parent->AddChild(child, flags) : 0;
}

int EngineCore::UnlinkChildEntity(UINT parentId, UINT childId) {
  Entity* parent = FindEntity(parentId);
  if (!parent) {
    GameLog("去除子实体错误，父体不存在");
    return 0;
  }
  // RemoveChild is used while the child exists; for a child that is gone, only the parent's link
  // entry can be dropped.
  return FindEntity(childId) ? parent->RemoveChild(childId) : parent->DropChildLink(childId);
}

// Draws for m_now, the time stored by FrameDue, rather than taking a new clock reading.
int EngineCore::DrawScreen(HDC target) { return m_screen->Render(m_now, target); }

// --- Controls ---------------------------------------------------------------------------------

ControlRecord* EngineCore::CreateControlRecord() {
  ControlRecord record;
  record.id = NextControlId();
  const UINT id = record.id;
  auto [it, inserted] = m_controls.emplace(id, std::move(record));
  return &it->second;
}

// Creates a control already bound to the entity. A control that held the entity before loses its
// binding but stays registered with its owner and slots.
ControlRecord* EngineCore::RequestControl(UINT entityId, UINT mode) {
  Entity* entity = FindEntity(entityId);
  if (!entity) {
    GameLog("控件申请失败，未能获取指定实体");
    return nullptr;
  }
  ControlRecord record;
  record.entityId = entity->GetId();
  record.entity = entity;
  if (entity->GetBoundControl()) {
    if (ControlRecord* other = FindControl(entity->GetBoundControl())) {
      GameLog("控件申请冲突，申请绑定实体已被其他控件绑定!");
      GameLog("强制解除原有绑定，可能造成逻辑错误，care!");
      other->entityId = 0;
      other->entity = nullptr;
    }
  }
  record.id = NextControlId();
  entity->SetBoundControl(record.id);
  if (!entity->IsHitTestable() && record.HasAnyEvent()) entity->SetHitTestable(1);
  record.mode = mode;
  const UINT id = record.id;
  auto [it, inserted] = m_controls.emplace(id, std::move(record));
  return &it->second;
}

int EngineCore::BindControl(ControlRecord* record, Entity* entity, UINT mode) {
  if (!record) {
    GameLog("控件绑定失败，控件不存在");
    return 0;
  }
  if (!entity) {
    GameLog("控件绑定失败，指定实体不能为空");
    return 0;
  }
  record->entityId = entity->GetId();
  record->entity = entity;
  // Binding a control again to the entity it already holds is no conflict; without the id test the
  // record would clear its own fields set just above.
  if (entity->GetBoundControl() && entity->GetBoundControl() != record->id) {
    if (ControlRecord* other = FindControl(entity->GetBoundControl())) {
      GameLog("控件申请冲突，申请绑定实体已被其他控件绑定!");
      GameLog("强制解除原有绑定，可能造成逻辑错误，care!");
      other->entityId = 0;
      other->entity = nullptr;
    }
  }
  entity->SetBoundControl(record->id);
  // The record may have been given event slots before it had an entity, so hit testing is switched
  // on here. It is not switched off when no slot is bound.
  if (!entity->IsHitTestable() && record->HasAnyEvent()) entity->SetHitTestable(1);
  record->mode = mode;
  return 1;
}

// A record without an entity still succeeds and has its mode cleared. When the record names an
// entity that cannot be found, the result is 0 and the record stays as it was.
int EngineCore::UnbindControl(UINT id) {
  ControlRecord* record = FindControl(id);
  if (!record) {
    GameLog("控件解除失败，控件不存在");
    return 0;
  }
  if (record->entityId) {
    Entity* entity = FindEntity(record->entityId);
    if (!entity) {
      GameLog("控件解除失败，未能获取指定实体");
      return 0;
    }
    entity->SetBoundControl(0);
    entity->SetHitTestable(0);
  }
  record->entityId = 0;
  record->entity = nullptr;
  // With the mode gone, a later DeleteControl no longer takes an entity along.
  record->mode = 0;
  return 1;
}

int EngineCore::UnbindControl(ControlRecord* record) {
  if (!record) {
    GameLog("控件解除失败，控件不存在");
    return 0;
  }
  return UnbindControl(record->id);
}

ControlRecord* EngineCore::FindControl(UINT id) {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : &it->second;
}

ControlRecord* EngineCore::FindControlByAddress(const void* record) {
  for (auto& [id, r] : m_controls)
    if (&r == record) return &r;
  return nullptr;
}

int EngineCore::AddChildControl(UINT parentId, UINT childId) {
  if (!FindControl(parentId)) {
    GameLog("控件添加错误：父控件不存在");
    return 0;
  }
  ControlRecord* child = FindControl(childId);
  if (!child) {
    GameLog("控件添加错误：子控件不存在");
    return 0;
  }
  child->parentId = parentId;
  return ENGINE_OK;
}

// A null record becomes id 0, which is not found because ids start at 1, so AddChildControl logs
// the error and returns 0.
int EngineCore::AddChildControlRecord(ControlRecord* parent, ControlRecord* child) {
  return AddChildControl(parent ? parent->id : 0, child ? child->id : 0);
}

void EngineCore::EraseControl(UINT id) {
  auto it = m_controls.find(id);
  if (it == m_controls.end()) return;
  // Keeps the focus from naming a control that is no longer registered.
  if (m_focusControl == id) m_focusControl = 0;
  m_controls.erase(it);
}

// With mode 144 (128 + 16), bit 16 sends this into DeleteEntity. DestroyEntity there sees bit 128,
// unbinds the control, unregisters its owner and erases the record. The second lookup here then
// finds nothing and the call returns 1. With bit 16 clear, the entity survives, unbound and not
// hit-testable.
int EngineCore::DeleteControl(UINT id) {
  ControlRecord* record = FindControl(id);
  if (!record) {
    GameLog("控件删除错误：目标控件不存在");
    return 0;
  }
  if ((record->mode & CONTROL_MODE_DELETE_ENTITY) && record->entityId) {
    Entity* entity = FindEntity(record->entityId);
    // The entity must also name this control; one that has since been bound to another control is
    // left alone.
    if (entity && entity->GetBoundControl() == id) DeleteEntity(entity->GetId());
  }
  record = FindControl(id);  // the entity's deletion may have deleted the control already
  if (!record) return 1;
  if (record->entityId) {
    if (Entity* entity = FindEntity(record->entityId)) {
      entity->SetHitTestable(0);
      entity->SetBoundControl(0);
    }
    record->entityId = 0;
    record->entity = nullptr;
  }
  if (EngineObjectRoot* owner = record->owner) {
    // Cleared before the owner is released, so an event sent to this control during the release
    // finds no owner.
    record->owner = nullptr;
    UnregisterObject(owner);
  }
  EraseControl(id);
  return 1;
}

UINT EngineCore::SetFocusControl(UINT id) {
  UINT previous = m_focusControl;
  m_focusControl = id;
  return previous;
}

// --- Command queue ----------------------------------------------------------------------------

int EngineCore::PushSystemCallback(UINT command, void* arg) {
  return PushCommand(command, ClassifyArg(arg), 0);
}

int EngineCore::PushCommand(UINT command, const ArgBlock& arg, UINT target) {
  if (command == 0) return 0;
  m_queue.push_back(QueuedCommand{command, arg, target});
  return 1;
}

QueuedCommand EngineCore::PopCommand() {
  if (m_queue.empty()) return QueuedCommand{};
  QueuedCommand record = m_queue.front();
  m_queue.pop_front();
  return record;
}

// The size and release kind are dropped here. Typing the bare pointer again with ClassifyArg would
// make a heap block look borrowed, so code that has to finish the command should use PopCommand.
SystemCallback EngineCore::PopSystemCallback() {
  const QueuedCommand record = PopCommand();
  return SystemCallback{record.command, record.arg.data, record.target};
}

bool EngineCore::DeliverNow(UINT target, UINT command, void* arg, int* result) {
  *result = 0;
  ControlRecord* record = FindControl(target);
  if (!record || !record->owner) return false;
  ControlEvent event{command, arg};
  // The owner may delete its own control (and itself) here: nothing of the record is used after.
  *result = record->owner->OnEvent(&event);
  return true;
}

int EngineCore::SendControlCommand(UINT target, UINT command, void* arg, int mode) {
  return SendCommand(target, command, ClassifyArg(arg), mode);
}

// For an immediate delivery, 1 means that the target exists, not what its handler answered. A
// control without an owner also gives 1, and its argument is finished with result 0.
int EngineCore::SendCommand(UINT target, UINT command, const ArgBlock& arg, int mode) {
  if (command == 0) return 0;
  if (target != 0 && mode == 0) {
    if (!FindControl(target)) {
      FinishCommand(arg, 0);  // dropped: the sender keeps its block, an engine snapshot goes
      return 0;
    }
    int r = 0;
    const bool delivered = DeliverNow(target, command, arg.data, &r);
    FinishCommand(arg, delivered ? r : 0);
    return 1;
  }
  return PushCommand(command, arg, target);
}

// Here any mode other than 1 delivers at once when there is a target, while SendCommand does so
// only for mode 0. Mode 2 with a target is therefore delivered now by this method but queued by
// SendCommand.
int EngineCore::FireControlCommand(const SystemCallback& record, int mode) {
  if (record.command == 0) return 0;
  if (record.target == 0 || mode == 1)
    return PushCommand(record.command, ClassifyArg(record.arg), record.target);
  return SendControlCommand(record.target, record.command, record.arg, 0);
}

int EngineCore::FireLentCommand(const SystemCallback& record, int mode) {
  // Queued without a target or in mode 1, else delivered now: as FireControlCommand.
  return SendCommand(record.target, record.command, ArgBlock::Borrowed(record.arg), mode == 1 ? 1 : 0);
}

// --- Argument blocks --------------------------------------------------------------------------

ArgBlock EngineCore::ClassifyArg(void* arg) const {
  if (!arg) return ArgBlock{};
  // Both checks look the address up in a registry, so the block's content is not needed to type
  // it.
  if (IsMouseSnapshot(arg)) return ArgBlock{arg, kMouseSnapshotSize, ArgRelease::kSnapshot};
  const ResourceManager& manager = ResourceManager::Instance();
  if (manager.HoldsMemRes(arg)) return ArgBlock{arg, manager.MemResSize(arg), ArgRelease::kMemRes};
  // Nothing marks it as handed over: whatever it is, the sender keeps it.
  return ArgBlock::Borrowed(arg);
}

void EngineCore::ReleaseArg(const ArgBlock& arg) {
  if (!arg.data) return;
  switch (arg.release) {
    case ArgRelease::kNone:
      return;
    case ArgRelease::kSnapshot:
      // The erase result guards the free: a second release of the same snapshot erases nothing and
      // frees nothing.
      if (m_snapshots.erase(arg.data)) std::free(arg.data);
      return;
    case ArgRelease::kMemRes:
      ResourceManager::Instance().FreeMemRes(arg.data);
      return;
    case ArgRelease::kHeap:
      std::free(arg.data);
      return;
  }
}

void EngineCore::FinishCommand(const ArgBlock& arg, int handlerResult) {
  if (arg.ReleasedAfter(handlerResult)) ReleaseArg(arg);
}

void EngineCore::FreeArgBlock(void* block) { ReleaseArg(ClassifyArg(block)); }

void* EngineCore::NewMouseSnapshot(const void* state, std::size_t size) {
  void* block = std::calloc(1, kMouseSnapshotSize);
  if (!block) return nullptr;
  // Copies at most 120 bytes, and calloc has zeroed the rest. A 40-byte state leaves 80 zero
  // bytes, and from a 200-byte state only the first 120 are taken.
  if (state) std::memcpy(block, state, size < kMouseSnapshotSize ? size : kMouseSnapshotSize);
  m_snapshots.insert(block);
  return block;
}

// --- Modal ------------------------------------------------------------------------------------

int EngineCore::BeginModal(UINT controlId) {
  ControlRecord* record = FindControl(controlId);
  if (!record || !record->entityId) return 0;
  Entity* entity = FindEntity(record->entityId);
  if (!entity || entity->GetLayer() != kTopLayer) return 0;
  // Kept as a value, because the delivery below may delete this entity and its pointer cannot be
  // used afterwards.
  const UINT handle = entity->GetHandle();
  // Sent before the push, while GetModalControl still names the control that is about to lose the
  // modal place.
  SendControlCommand(GetModalControl(), kModalEnd, nullptr, 0);
  m_screen->PushModalItem(handle);
  int r = 0;
  // DeliverNow is used because it passes back the handler's own answer, which becomes the result.
  // The answer is 0 when the control has gone or has no owner.
  DeliverNow(controlId, kModalBegin, nullptr, &r);
  return r;
}

void EngineCore::EndModal(UINT controlId) {
  ControlRecord* record = FindControl(controlId);
  if (!record || !record->entityId) return;
  Entity* entity = FindEntity(record->entityId);
  if (!entity || entity->GetLayer() != kTopLayer) return;
  m_screen->PopModalItem(entity->GetHandle());
  int ignored = 0;
  DeliverNow(controlId, kModalEnd, nullptr, &ignored);
  // The top is looked up only after the closing control has handled its event, since that handler
  // may itself have changed the modal items.
  if (UINT top = GetModalControl()) SendControlCommand(top, kModalBegin, nullptr, 0);
}

UINT EngineCore::GetModalControl() {
  UINT entityId = m_screen->GetModalItem();
  if (!entityId) return 0;
  Entity* entity = FindEntity(entityId);
  return entity ? entity->GetBoundControl() : 0;
}

// --- Frame gate and teardown ------------------------------------------------------------------

int EngineCore::FrameDue() {
  const DWORD now = m_clock.Update();
  m_now = now;
  if (now - m_lastFrame < m_frameInterval) return 0;
  m_lastFrame = now;
  return 1;
}

// Applies go first, so that none is left to act on controls or entities being removed. Deleting a
// control may take its entity and further controls with it, so the loop starts again from the
// first remaining one instead of keeping an iterator. Entities left over are released directly,
// without walking their links.
void EngineCore::Teardown() {
  ClearApplies();
  while (!m_controls.empty()) {
    const UINT id = m_controls.begin()->first;
    DeleteControl(id);
    if (FindControl(id)) EraseControl(id);  // never loop on a control that would not go
  }
  for (auto& [id, entity] : m_entities) entity.Release();
  m_entities.clear();
}
