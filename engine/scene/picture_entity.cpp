/*
 * Gives entities a still or framed picture, or a timed animation, by filling their kind data
 * blocks. Image entities hold a picture id and a source rectangle; the frame functions look the
 * picture up by id on each call and move the rectangle down its stacked frames, so
 * SetPictureLookup must come first. Animation entities hold an AnimationState, whose Advance turns
 * the clock into a frame along a chain of descriptions. Info and State guard the casts by
 * returning null for an entity of another kind.
 */
#include "engine/scene/picture_entity.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

PictureLookup g_lookup = nullptr;

constexpr int kEngineOk = 999999;

const ImageRecord* PictureOf(const Entity* e) {
  const ImageInfo* info = ImageEntity::Info(e);
  return info ? FindPicture(info->resourceId) : nullptr;
}

// A stored count of 0 is read as 1, which keeps the modulo operations on it from dividing by zero.
UINT FrameCount(const ImageRecord& p) { return p.frameCount ? p.frameCount : 1; }

bool HasDurations(const ImageRecord& p) { return (p.flags & IMGF_FRAME_VALUES) && p.frameValues; }

// The picture's own duration of frame i, or 0 when it has none.
UINT OwnDuration(const ImageRecord& p, UINT i) {
  return HasDurations(p) ? p.frameValues[i % FrameCount(p)] : 0;
}

// Durations for timing a run of the picture: its own, or 100 ms a frame for a picture without
// durations or whose durations add up to 0 (a run of length 0 would never pass).
std::vector<UINT> RunDurations(const ImageRecord& p) {
  const UINT count = FrameCount(p);
  std::vector<UINT> d(count, DEFAULT_FRAME_MS);
  if (!HasDurations(p)) return d;
  unsigned long long sum = 0;
  for (UINT i = 0; i < count; ++i) sum += p.frameValues[i];
  if (sum == 0) return d;
  for (UINT i = 0; i < count; ++i) d[i] = p.frameValues[i];
  return d;
}

// Shows frame n of the picture (wrapped) from the top of that frame's rows.
UINT ShowFrame(ImageInfo* info, const ImageRecord& p, UINT frame) {
  // Frames lie below one another: frame 3 of a picture 32 high starts at row 96. The caller must
  // wrap the number first, since sy is computed from it as given.
  info->frame = frame;
  info->sx = 0;
  info->sy = static_cast<int>(frame * p.height);
  return OwnDuration(p, frame);
}

// The descriptions of a chain, each once (a chain may come back on itself).
std::vector<AnimationDesc*> Chain(AnimationDesc* head) {
  std::vector<AnimationDesc*> seen;
  for (AnimationDesc* d = head; d && std::find(seen.begin(), seen.end(), d) == seen.end(); d = d->next)
    seen.push_back(d);
  return seen;
}

void FreeChain(AnimationDesc* head) {
  // Chain collects the pointers before anything is freed, so no next link is read from a deleted
  // description and a ring is freed only once.
  for (AnimationDesc* d : Chain(head)) FreeAnimationDesc(d);
}

}  // namespace

void SetPictureLookup(PictureLookup lookup) { g_lookup = lookup; }

const ImageRecord* FindPicture(UINT id) {
  if (id == 0 || !g_lookup) return nullptr;
  const ImageRecord* p = g_lookup(id);
  // Records without pixels or with a zero side count as missing, so callers need only test for
  // null.
  return p && p->pixels && p->width && p->height ? p : nullptr;
}

// --- Image entities -------------------------------------------------------------------------------

ImageInfo* ImageEntity::Info(const Entity* e) {
  if (!e || !e->GetKindData() || e->GetKindData()->kind != ENTITY_IMAGE) return nullptr;
  return static_cast<ImageInfo*>(e->GetKindData()->own);
}

void ImageEntity::SetImage(Entity* e, UINT resourceId, int sx, int sy, int width, int height, UINT matte) {
  if (!e) return;
  EntityKindData* kd = e->GetKindData();
  // An existing image block is reused and overwritten; a new one is made only when the entity has
  // no image data yet.
  if (!Info(e)) {
    kd = new EntityKindData;
    kd->kind = ENTITY_IMAGE;
    kd->sizeWord = IMAGE_INFO_SIZE;
    kd->own = new ImageInfo;
    e->SetKindData(kd);
  }
  auto* info = static_cast<ImageInfo*>(kd->own);
  info->resourceId = resourceId;
  info->sx = sx;
  info->sy = sy;
  info->width = width;
  info->height = height;
  info->matte = matte;
  info->frame = 0;
  kd->pictureId = resourceId;
  kd->width = width;
  kd->height = height;
  e->Redraw();
}

void ImageEntity::Setup(Entity* e, UINT resourceId, int sx, int sy, int width, int height, UINT /*unused*/,
                        UINT matte) {
  SetImage(e, resourceId, sx, sy, width, height, matte);
}

void ImageEntity::SetColorKey(Entity* e, UINT colour) {
  if (ImageInfo* info = Info(e)) info->matte = colour;
}

UINT ImageEntity::GetFrame(const Entity* e) {
  const ImageInfo* info = Info(e);
  return info ? info->frame : 0;
}

UINT ImageEntity::GetFrameCount(const Entity* e) {
  const ImageRecord* p = PictureOf(e);
  return p ? FrameCount(*p) : 0;
}

UINT ImageEntity::SetFrame(Entity* e, UINT n) {
  ImageInfo* info = Info(e);
  const ImageRecord* p = PictureOf(e);
  if (!info || !p) return 0;
  // Only the low 16 bits count, then the number wraps: with 5 frames, both 7 and 0x10007 show
  // frame 2.
  const UINT duration = ShowFrame(info, *p, (n & 0xFFFF) % FrameCount(*p));
  e->Redraw();
  return duration;
}

UINT ImageEntity::NextFrame(Entity* e) {
  ImageInfo* info = Info(e);
  const ImageRecord* p = PictureOf(e);
  if (!info || !p) return 0;
  const UINT duration = ShowFrame(info, *p, (info->frame + 1) % FrameCount(*p));
  // The frame advances even while the entity is hidden or out of view; only the redraw is saved.
  if (e->IsInView() && e->IsVisible()) e->Redraw();
  return duration;
}

UINT ImageEntity::GetFrameDuration(const Entity* e, UINT i) {
  const ImageRecord* p = PictureOf(e);
  if (!p) return 0;
  // The default stands in only for a picture without a duration list; a listed 0 is returned as 0.
  return HasDurations(*p) ? OwnDuration(*p, i) : DEFAULT_FRAME_MS;
}

UINT ImageEntity::GetTotalDuration(const Entity* e) {
  const ImageRecord* p = PictureOf(e);
  if (!p || FrameCount(*p) < 2) return 0;
  UINT total = 0;
  for (UINT i = 0; i < FrameCount(*p); ++i) total += GetFrameDuration(e, i);
  return total;
}

UINT ImageEntity::GetDurationBetween(const Entity* e, UINT from, UINT to) {
  const ImageRecord* p = PictureOf(e);
  if (!p || FrameCount(*p) < 2 || to >= FrameCount(*p) || from >= to) return 0;
  UINT total = 0;
  // The end frame is left out: with 100, 200 and 300 ms, from 0 to 2 gives 300.
  for (UINT i = from; i < to; ++i) total += GetFrameDuration(e, i);
  return total;
}

UINT ImageEntity::SetFrameAtTime(Entity* e, DWORD t) {
  ImageInfo* info = Info(e);
  const ImageRecord* p = PictureOf(e);
  if (t == 0 || !info || !p || FrameCount(*p) < 2) return 0;
  const std::vector<UINT> d = RunDurations(*p);
  unsigned long long total = 0;
  for (UINT v : d) total += v;
  // With 100, 200 and 300 ms, t = 750 wraps to 150, which is past the first 100 but below 300, so
  // frame 1 is shown. RunDurations guarantees that the total is not 0.
  const unsigned long long u = t % total;
  UINT frame = 0;
  for (unsigned long long sum = d[0]; u >= sum && frame + 1 < d.size(); sum += d[++frame]) {
  }
  // The frame already showing returns 0 and causes no redraw.
  if (frame == info->frame) return 0;
  return SetFrame(e, frame);
}

void ImageEntity::Release(void* own, UINT size) {
  // The size word acts as a switch here: 0 leaves the block alone.
  if (size != 0) delete static_cast<ImageInfo*>(own);
}

// --- Animation descriptions ------------------------------------------------------------------------

void AnimationDesc::ComputeTotal() {
  unsigned long long sum = 0;
  for (UINT i = 0; frames && i < frameCount; ++i) sum += frames[i].duration;
  // A sum beyond 32 bits is held at the maximum, as wrapping could turn a long run into a very
  // short one.
  total = sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<UINT>(sum);
}

void AnimationDesc::InitStrip(AnimationDesc* d, UINT n, UINT picture, int frameWidth, int frameHeight,
                              UINT duration) {
  if (!d) return;
  // The old frames are deleted, so d must be a constructed description whose frames pointer is
  // null or came from NewAnimationFrames.
  delete[] d->frames;
  d->frames = NewAnimationFrames(n);
  d->frameCount = d->frames ? n : 0;
  d->frameWidth = frameWidth;
  d->frameHeight = frameHeight;
  for (UINT i = 0; i < d->frameCount; ++i)
    d->frames[i] = AnimationFrame{picture, static_cast<UINT>(frameWidth) * i, 0, duration};
  // The total stays 0 until ComputeTotal runs, which SetAnimation does for the whole chain.
  d->total = 0;
  d->reserved = 0;
  d->next = nullptr;
}

AnimationDesc* NewAnimationDesc() { return new (std::nothrow) AnimationDesc; }

AnimationFrame* NewAnimationFrames(UINT count) {
  return count ? new (std::nothrow) AnimationFrame[count] : nullptr;
}

void FreeAnimationDesc(AnimationDesc* d) {
  if (!d) return;
  delete[] d->frames;
  delete d;
}

// --- Animation state -------------------------------------------------------------------------------

int AnimationState::Advance(DWORD now) {
  if (!desc) return ANIM_ENDED;
  // A startTime of 0 means not started yet, so the first call sets the origin.
  if (startTime == 0) startTime = now;
  if (!(flags & ANIM_PLAYING)) {
    startTime = now - frameStart;  // held at the start of its current frame
    return ANIM_PAUSED;
  }
  if (speed == 0.0) return ANIM_ENDED;
  // Elapsed is in description time, pass in clock time: at speed 2, 300 ms on the clock are 600
  // here, and a total of 600 passes in 300 ms. The unsigned difference survives a wrap of the
  // clock.
  long long elapsed = static_cast<long long>(static_cast<DWORD>(now - startTime) * speed);
  // The pass length comes from the description played at entry, once per call, even when the
  // loop below moves on to a description of another length: the engine's timing, kept.
  const long long pass = static_cast<long long>(desc->total / speed);
  // Each turn uses up one finished pass, so a late call can skip several: 1300 against a total of
  // 600 leaves 100.
  while (elapsed >= static_cast<long long>(desc->total)) {
    if (desc->total == 0) {
      // Durations that add up to 0 never pass: such a description ends at once instead of
      // spinning here for ever.
      running = 0;
      flags &= ~ANIM_PLAYING;
      return ANIM_ENDED;
    }
    startTime += static_cast<DWORD>(pass);
    elapsed -= desc->total;
    frameIndex = 0;
    frameStart = 0;
    // A next description takes precedence over ANIM_LOOP, so looping repeats just the last
    // description unless the chain is itself a ring.
    if (desc->next) {
      desc = desc->next;
    } else if (!(flags & ANIM_LOOP)) {
      running = 0;
      flags &= ~ANIM_PLAYING;
      if (flags & ANIM_REWIND) {
        frameIndex = frameStart = 0;
        startTime = 0;
        return (flags & ANIM_REPORT_WRAP) ? ANIM_WRAPPED : ANIM_SHOWING;
      }
      return ANIM_ENDED;
    }
  }
  if (!desc->frames) {
    running = 0;
    return ANIM_ENDED;
  }
  // The search goes on from the frame of the last call. With 100, 200 and 300 ms and 350 elapsed,
  // it stops at index 2 with frameStart 300; a frame ends exactly when its duration is reached.
  while (frameIndex < desc->frameCount && frameStart + desc->frames[frameIndex].duration <= elapsed) {
    frameStart += desc->frames[frameIndex].duration;
    ++frameIndex;
  }
  // Frames run out here when total exceeds the sum of the durations, for instance if they were
  // changed without a new ComputeTotal.
  if (frameIndex >= desc->frameCount) {
    running = 0;
    return ANIM_ENDED;
  }
  const AnimationFrame& f = desc->frames[frameIndex];
  picture = f.picture;
  sx = f.sx;
  sy = f.sy;
  frameWidth = static_cast<UINT>(desc->frameWidth);
  frameHeight = static_cast<UINT>(desc->frameHeight);
  return ANIM_SHOWING;
}

// --- Animation entities ----------------------------------------------------------------------------

AnimationState* AnimationEntity::State(const Entity* e) {
  if (!e || !e->GetKindData() || e->GetKindData()->kind != ENTITY_ANIMATION) return nullptr;
  return static_cast<AnimationState*>(e->GetKindData()->own);
}

int AnimationEntity::Setup(Entity* e, AnimationDesc* d, double speed, UINT flags) {
  if (!e) return kEngineOk;
  auto* kd = new EntityKindData;
  kd->kind = ENTITY_ANIMATION;
  kd->pictureId = d && d->frames && d->frameCount ? d->frames[0].picture : 0;
  kd->sizeWord = ANIMATION_STATE_SIZE;
  kd->own = new AnimationState;
  e->SetKindData(kd);  // the old kind data is released first
  // SetAnimation finds the state through the kind data, so it must follow SetKindData; for a null
  // d it returns early and the fresh state stays.
  SetAnimation(e, d, speed, flags);
  return kEngineOk;
}

int AnimationEntity::SetAnimation(Entity* e, AnimationDesc* d, double speed, UINT flags) {
  AnimationState* s = State(e);
  if (!d || !s) return kEngineOk;
  // A chain the entity owned and leaves is freed here, not lost.
  if ((s->flags & ANIM_OWNS_DESCS) && s->head) {
    const std::vector<AnimationDesc*> old = Chain(s->head);
    // If d is itself a link of the old chain, nothing is freed, because d and the links it leads
    // to are still needed.
    if (std::find(old.begin(), old.end(), d) == old.end()) FreeChain(s->head);
  }
  // Every description of the chain gets its total: one left at 0 would end the chain there.
  for (AnimationDesc* link : Chain(d)) link->ComputeTotal();
  EntityKindData* kd = e->GetKindData();
  if (d->frames && d->frameCount) kd->pictureId = d->frames[0].picture;
  kd->width = d->frameWidth;
  kd->height = d->frameHeight;
  *s = AnimationState{};
  s->desc = d;
  // Advance moves desc along the chain; head stays put so that the whole chain can be freed later.
  s->head = d;
  s->speed = speed;
  // The old flags are replaced entirely: without ANIM_PLAYING the animation is held until Play,
  // and ANIM_OWNS_DESCS hands the chain to the entity.
  s->flags = flags;
  s->running = 1;
  return kEngineOk;
}

int AnimationEntity::Update(Entity* e, DWORD now) {
  AnimationState* s = State(e);
  return s ? s->Advance(now) : ANIM_ENDED;
}

void AnimationEntity::Play(Entity* e) {
  if (AnimationState* s = State(e)) s->flags |= ANIM_PLAYING;
}

bool AnimationEntity::IsPlaying(const Entity* e) {
  const AnimationState* s = State(e);
  return s && (s->flags & ANIM_PLAYING);
}

void AnimationEntity::Release(void* own, UINT size) {
  auto* s = static_cast<AnimationState*>(own);
  if (!s) return;
  // The chain is freed from head, before the state that holds the pointer; a size of 0 keeps only
  // the state block.
  if (s->flags & ANIM_OWNS_DESCS) FreeChain(s->head);
  if (size != 0) delete s;
}

EntityReleaseFn KindReleaseFunction(UINT kind) {
  switch (kind) {
    case ENTITY_IMAGE:
      return &ImageEntity::Release;
    case ENTITY_ANIMATION:
      return &AnimationEntity::Release;
    // Particle entities get null here because ParticleEntity::Setup installs its own function;
    // SetImage and AnimationEntity::Setup install none, so their entities need the one returned
    // above.
    default:
      return nullptr;
  }
}
