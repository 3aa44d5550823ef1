// The facade of EngineObject: the core's Applies, commands, screen and resources as every engine
// object uses them, with the request words each ready-made Apply is built from.
#include <cstring>

#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/core/mouse_input.h"
#include "engine/resources/image_record.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/screen.h"

namespace {

constexpr UINT kFacadeLevel = 2;   // cancel level of every ready-made Apply
constexpr UINT kReplaceLevel = 3;  // a move without a tag cancels up to this level first

}  // namespace

// --- Apply and Event control -------------------------------------------------------------------

int EngineObject::CancelApplies(UINT entityId, UINT level, UINT how) {
  // The cancel is only queued by PostEvent, so the Applies may still be active when this returns.
  // Without a core the answer is 0.
  if (!m_core) return 0;
  Event event;
  event.type = EVENT_CANCEL_OWNER;
  event.target = entityId;
  event.level = level;
  event.how = how;
  return m_core->PostEvent(event);
}

int EngineObject::SuspendApply(UINT applyId, UINT resume) {
  if (!m_core) return 0;
  Event event;
  event.type = EVENT_SUSPEND;
  event.target = applyId;
  event.value = resume;
  // The queue length is dropped here, unlike in CancelApplies. The fixed answer means that the
  // request was posted, not that an Apply with this id was found.
  m_core->PostEvent(event);
  return ENGINE_OK;
}

UINT EngineObject::RequestApply(UINT ownerId, const ApplyParams* params, ApplyCallback callback, UINT tag,
                                UINT flags, UINT startWord, UINT level) {
  // The parameters are passed on by reference, so a null pointer has to be refused here;
  // RequestApplyEx hands the pointer itself to the core.
  if (!m_core || !params) return 0;
  return m_core->RequestApply(ownerId, *params, callback, tag, flags, startWord, level);
}

UINT EngineObject::RequestApplyEx(UINT ownerId, const ApplyParams* params, ApplyCallback callback, UINT tag,
                                  UINT flags, UINT startWord, UINT level) {
  return m_core ? m_core->RequestApplyEx(ownerId, params, callback, tag, flags, startWord, level) : 0;
}

UINT EngineObject::NextEventId() { return m_core ? m_core->NextEventId() : 0; }

// The tag is what the core calls an Apply's context: this asks whether an Apply carrying that tag
// exists, not whether an Apply has that id.
int EngineObject::IsApplyActive(UINT tag) { return m_core ? m_core->HasApplyWithContext(tag) : 0; }

// An interval of -5 becomes the frame interval when belowOne is set and is passed on as -5 when it
// is not; 0 gives the frame interval either way. Needs a core, which callers test first.
int EngineObject::DefaultInterval(int interval, bool belowOne) const {
  const bool useDefault = belowOne ? interval < 1 : interval == 0;
  return useDefault ? static_cast<int>(m_core->GetFrameInterval()) : interval;
}

// Tag 0 goes through the plain request and starts on its own; any other tag goes through the
// variant that checks it. Needs a core, like DefaultInterval.
UINT EngineObject::SubmitApply(UINT ownerId, const ApplyParams& params, ApplyCallback callback, UINT tag,
                               UINT flags) {
  if (tag == 0) return m_core->RequestApply(ownerId, params, callback, 0, flags, 0, kFacadeLevel);
  return m_core->RequestApplyEx(ownerId, &params, callback, tag, flags, 0, kFacadeLevel);
}

// --- Ready-made Applies --------------------------------------------------------------------------

UINT EngineObject::MoveEntityTimed(Entity* entity, UINT tag, int x, int y, int speed, int speedLimit,
                                   int speedIncrement, double speedFactor, int interval, UINT c1, void* c2,
                                   UINT c3, int deleteFlag) {
  if (!m_core || !entity) return 0;
  // The c words travel with the Apply as its completion command: c1 the command, c2 its argument,
  // c3 the target, as DeleteEntityLater shows.
  ApplyParams p = m_core->MakeApplyParams(DefaultInterval(interval, true), c1, c2, c3);
  p.w[4] = x;
  p.w[5] = y;
  // Only speed is scaled here. The limit and the increment must already be in hundredths: a speed
  // of 3 is stored as 300, so a top speed of 8 has to be passed as 800.
  p.w[7] = speed * 100;
  p.w[8] = speedLimit;  // both in hundredths of a pixel per step, like word 7
  p.w[9] = speedIncrement;
  // A factor of 1.5 is stored as 1500; anything finer than a thousandth is cut off.
  p.w[10] = static_cast<int>(speedFactor * 1000);  // per-mille change of the speed after each step
  // Without a tag the move replaces whatever the entity was doing.
  if (tag == 0) CancelApplies(entity->GetId(), kReplaceLevel, CANCEL_FREE_ARG);
  // Requested after the cancel above, because the move itself has level 2 and so lies within that
  // cancel's reach of 3.
  return SubmitApply(entity->GetId(), p, MoveTowardTick, tag, deleteFlag ? APPLY_DELETE_OWNER : 0);
}

// Shares MoveTowardTick with MoveEntityTimed but leaves the limit, increment and factor words as
// MakeApplyParams made them. It also cancels nothing when the tag is 0, so earlier Applies of the
// entity go on.
UINT EngineObject::MoveEntityAnimated(Entity* entity, UINT tag, int x, int y, int speed, int interval,
                                      UINT c1, void* c2, UINT c3) {
  if (!m_core || !entity) return 0;
  ApplyParams p = m_core->MakeApplyParams(DefaultInterval(interval, true), c1, c2, c3);
  p.w[4] = x;
  p.w[5] = y;
  p.w[7] = speed * 100;
  return SubmitApply(entity->GetId(), p, MoveTowardTick, tag, 0);
}

// Owned by no entity (owner 0). The Apply ticks at the core's frame interval and word 1 carries
// the time limit, as it does for a frame animation in mode 0.
UINT EngineObject::StartWait(int duration, UINT c1, void* c2, UINT c3, UINT tag) {
  if (!m_core) return 0;
  ApplyParams p = m_core->MakeApplyParams(DefaultInterval(0, false), c1, c2, c3);
  p.w[1] = duration;
  return SubmitApply(0, p, WaitTick, tag, 0);
}

// There is no tick callback, so nothing happens until the completion fires. The interval bypasses
// DefaultInterval: 0 stays 0 here.
UINT EngineObject::DelayedCommand(int interval, UINT c1, void* c2, UINT c3, UINT tag) {
  if (!m_core) return 0;
  return SubmitApply(0, m_core->MakeApplyParams(interval, c1, c2, c3), nullptr, tag, 0);
}

UINT EngineObject::DeleteEntityLater(Entity* entity, UINT tag, UINT target, UINT command, void* arg) {
  if (!m_core || !entity) return 0;
  const ApplyParams p = m_core->MakeApplyParams(DefaultInterval(0, false), command, arg, target);
  // The entity is the owner of the Apply, which is what makes the delete flag remove it. No
  // callback is needed, as the end of the Apply does all the work.
  return SubmitApply(entity->GetId(), p, nullptr, tag, APPLY_DELETE_OWNER);
}

UINT EngineObject::ScheduleShow(Entity* entity, int show, UINT tag, int interval, UINT c1, void* c2,
                                int deleteFlag) {
  if (!m_core || !entity) return 0;
  // The completion's target word is always 0, since this call takes no c3.
  ApplyParams p = m_core->MakeApplyParams(DefaultInterval(interval, false), c1, c2, 0);
  p.w[7] = show;
  return SubmitApply(entity->GetId(), p, ShowHideTick, tag, deleteFlag ? APPLY_DELETE_OWNER : 0);
}

UINT EngineObject::FadeEntity(Entity* entity, double step, double target, UINT tag, int interval, UINT c1,
                              void* c2, int deleteFlag, UINT c3) {
  if (!m_core || !entity) return 0;
  ApplyParams p = m_core->MakeApplyParams(DefaultInterval(interval, false), c1, c2, c3);
  // Step and target are stored as whole hundredths: a step of 0.25 becomes 25 and a target of 0.5
  // becomes 50. A step smaller than 0.01 would be stored as 0.
  p.w[7] = static_cast<int>(step * 100);
  p.w[8] = static_cast<int>(target * 100);
  return SubmitApply(entity->GetId(), p, FadeTick, tag, deleteFlag ? APPLY_DELETE_OWNER : 0);
}

UINT EngineObject::ResizeEntityAnimated(Entity* entity, int startWidth, int startHeight, int finalWidth,
                                        int finalHeight, int widthStep, int heightStep, UINT tag,
                                        int interval, UINT c1, void* c2, UINT c3) {
  if (!m_core || !entity) return 0;
  // Takes effect before the request is made, so the entity keeps the start size even if the Apply
  // is refused.
  entity->SetSize(startWidth, startHeight);
  entity->Redraw();
  ApplyParams p = m_core->MakeApplyParams(DefaultInterval(interval, false), c1, c2, c3);
  // Only the final size and the steps go into the request. The start size is not among them, so it
  // has to be on the entity already.
  p.w[7] = finalWidth;
  p.w[8] = finalHeight;
  p.w[9] = widthStep;
  p.w[10] = heightStep;
  return SubmitApply(entity->GetId(), p, ResizeTick, tag, 0);
}

// --- Commands ------------------------------------------------------------------------------------

int EngineObject::FireCommand(const SystemCallback* record, int mode) {
  // An answer of 0 can also mean that there was no core or no record and nothing was fired.
  return m_core && record ? m_core->FireControlCommand(*record, mode) : 0;
}

int EngineObject::SendControlCommand(UINT command, void* arg, UINT target, int mode) {
  // The core takes the target first and the command second, the reverse of this method's order;
  // both are plain numbers, so a swap would compile unnoticed.
  return m_core ? m_core->SendControlCommand(target, command, arg, mode) : 0;
}

// --- Screen and view -----------------------------------------------------------------------------

Screen* EngineObject::GetScreen() const { return m_core ? m_core->GetScreen() : nullptr; }

void EngineObject::SetViewCentre(int x, int y) {
  if (Screen* screen = GetScreen()) screen->SetViewCentre(x, y, 1);
}

void EngineObject::GetViewport(ScreenViewport* out) const {
  if (!out) return;
  *out = ScreenViewport{};
  // The view was reset just before, so without a screen the caller gets a default viewport and not
  // stale values. The four size getters below rely on this and do no test of their own.
  if (Screen* screen = GetScreen()) screen->GetViewport(out);
}

int EngineObject::GetWorldWidth() const {
  // A fresh copy of the viewport is fetched on each call, so the answer follows later changes of
  // the screen.
  ScreenViewport v;
  GetViewport(&v);
  return v.worldWidth;
}

int EngineObject::GetWorldHeight() const {
  ScreenViewport v;
  GetViewport(&v);
  return v.worldHeight;
}

int EngineObject::GetScreenWidth() const {
  ScreenViewport v;
  GetViewport(&v);
  return v.screenWidth;
}

int EngineObject::GetScreenHeight() const {
  ScreenViewport v;
  GetViewport(&v);
  return v.screenHeight;
}

// --- Objects ------------------------------------------------------------------------------------

UINT EngineObject::GetControlId() const { return m_record ? m_record->id : 0; }

MouseInput* EngineObject::GetMouseInput() const {
  if (!m_core) return nullptr;
  // The dispatcher is looked up by control id every time and not cached, so a deleted or replaced
  // mouse control leaves no stale pointer here.
  ControlRecord* record = m_core->FindControl(m_core->GetMouseControlId());
  // The cast is checked: when the control's owner is some other kind of object the answer is null.
  return record ? dynamic_cast<MouseInput*>(record->owner) : nullptr;
}

const std::int32_t* EngineObject::GetMouseState() const {
  const MouseInput* input = GetMouseInput();
  return input ? input->GetState() : nullptr;
}

// --- Memory and resources ------------------------------------------------------------------------

ResourceManager& EngineObject::GetResourceManager() { return ResourceManager::Instance(); }

void* EngineObject::AllocMem(UINT size, void (*freeFunction)(void*)) {
  return ResourceManager::Instance().NewMemRes(size, freeFunction);
}

// Answers the manager's own record, so changes made through the pointer affect the registered
// picture; GetImageRecord fills a separate record instead.
ImageRecord* EngineObject::GetImageInfo(UINT resourceId) {
  return ResourceManager::Instance().GetImage(resourceId);
}

bool EngineObject::GetImageRecord(ImageRecord* out, UINT resourceId) {
  if (!out) return false;
  const ImageRecord* image = GetImageInfo(resourceId);
  *out = image ? *image : ImageRecord{};
  return image != nullptr;
}

namespace {

// Shared by both lookups below. It clears out first, so an early return leaves an empty reference.
void FrameOf(ImageFrameRef* out, const ImageRecord* image, int frame) {
  if (!out) return;
  *out = ImageFrameRef{};
  // No frames means no frame to point at, not a division by zero.
  if (!image || image->frameCount == 0) return;
  const int count = image->frameCount;
  // Wraps in both directions: with 4 frames, frame 5 gives 1 and frame -1 gives (-1 + 4) % 4 = 3.
  // Adding count is needed because the remainder of a negative number is negative.
  const int index = ((frame % count) + count) % count;
  out->id = image->id;
  out->x = 0;
  // Frames lie below one another and height is that of one frame: index 3 at height 32 starts at
  // row 96.
  out->y = index * image->height;
  out->width = image->width;
  out->height = image->height;
  // Points to the start of the whole picture, not of the frame; x and y must still be applied.
  out->pixels = image->pixels;
}

}  // namespace

void EngineObject::GetImageFrame(ImageFrameRef* out, UINT resourceId, int frame) {
  FrameOf(out, GetImageInfo(resourceId), frame);
}

void EngineObject::GetImageFrameByName(ImageFrameRef* out, const char* name, int frame) {
  FrameOf(out, name ? ResourceManager::Instance().GetImageByName(name) : nullptr, frame);
}

void EngineObject::ReleaseResources(const UINT* ids, int from, int to) {
  if (!ids) return;
  // The end is exclusive: from 2 to 5 releases entries 2, 3 and 4. The ids stay in the caller's
  // array, so a second call would release them again.
  for (int i = from; i < to; ++i)
    if (ids[i] != 0) ResourceManager::Instance().ReleaseResource(ids[i]);
}
