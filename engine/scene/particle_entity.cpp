/*
 * Emits, moves, fades and erases the particles of a burst that an entity carries as its kind data.
 * Setup builds the burst with its own copy of the pixels; Restart sets how many particles are due
 * and how fast, Start resets the emission clock, and Step does one frame: create callback, update
 * callback, then invalidation of the touched area. SetCallbacks clears the count still to emit, so
 * it belongs before Restart. The random source is one static shared by the callbacks here.
 */
#include "engine/scene/particle_entity.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/scene/screen.h"
#include "platform/base/clock.h"

namespace {

std::function<int()>& RandomSource() {
  static std::function<int()> source;
  return source;
}

// The screen pointer alone does not show that the entity is on a layer: AddToScreen keeps it even
// when the item is refused.
DWORD FrameTimeOr(const Entity& entity, DWORD clock) {
  return entity.GetScreen() && entity.IsOnScreen() ? entity.GetScreen()->GetFrameTime() : clock;
}

}  // namespace

void SetParticleRandom(std::function<int()> source) { RandomSource() = std::move(source); }

int ParticleRandom() {
  const int r = RandomSource() ? RandomSource()() : std::rand();
  // Maps negative values without overflow: -1 gives 0 and INT_MIN gives INT_MAX, while negating
  // INT_MIN directly would overflow.
  return r < 0 ? -(r + 1) : r;  // the callbacks take it modulo a positive count
}

void ParticleEntity::Release(void* own, UINT) { delete static_cast<ParticleBurst*>(own); }

ParticleBurst* ParticleEntity::Data(const Entity& entity) {
  EntityKindData* data = entity.GetKindData();
  if (!data || data->kind != ENTITY_PARTICLES || !data->own) return nullptr;
  return static_cast<ParticleBurst*>(data->own);
}

bool ParticleEntity::Setup(Entity& entity, UINT pictureId, const ParticleSourcePicture* picture, int sx,
                           int sy, int width, int height) {
  if (!picture || !picture->pixels || picture->width < 1 || picture->height < 1) return false;
  // The product is taken in 64 bits so it cannot overflow; 4096 x 4096 is the limit of 1 << 24
  // pixels and still passes.
  if (width < 1 || height < 1 || static_cast<long long>(width) * height > (1LL << 24)) return false;
  auto burst = std::make_unique<ParticleBurst>();
  burst->width = width;
  burst->height = height;
  burst->source.assign(static_cast<std::size_t>(width) * height, 0);
  // Only the part of the rectangle that lies on the picture is copied.
  const long long x0 = std::max<long long>(sx, 0), y0 = std::max<long long>(sy, 0);
  // With sx = -2, width = 5 and a picture 10 wide, x runs from 0 to 2 and fills burst columns 2 to
  // 4; a rectangle wholly outside leaves the loops empty and the burst transparent.
  const long long x1 = std::min<long long>(static_cast<long long>(sx) + width, picture->width);
  const long long y1 = std::min<long long>(static_cast<long long>(sy) + height, picture->height);
  for (long long y = y0; y < y1; ++y)
    for (long long x = x0; x < x1; ++x)
      burst->source[static_cast<std::size_t>((y - sy) * width + (x - sx))] =
          picture->pixels[static_cast<std::size_t>(y * picture->width + x)];
  burst->create = &ParticleEntity::CreateParticle;
  burst->update = &ParticleEntity::UpdateParticle;
  burst->lastEmission = GetTickCount();
  burst->pictureFlags = picture->flags;
  auto* data = new EntityKindData;
  data->kind = ENTITY_PARTICLES;
  data->pictureId = pictureId;
  data->sizeWord = PARTICLE_SIZE_WORD;
  data->width = width;
  data->height = height;
  // The old kind data goes while its own release function is still installed; with the order
  // reversed, ParticleEntity::Release would delete another kind's block as a ParticleBurst.
  entity.SetKindData(nullptr);
  data->own = burst.release();
  entity.SetReleaseFunction(&ParticleEntity::Release);
  entity.SetKindData(data);
  return true;
}

bool ParticleEntity::Setup(Entity& entity, const ImageRecord* picture, int sx, int sy, int width,
                           int height) {
  if (!picture || !picture->pixels || picture->width == 0 || ImageIsIndexed(*picture)) return false;
  const long long frames = picture->frameCount > 1 ? picture->frameCount : 1;
  // The smaller of the rows claimed and the rows the buffer holds: 32 x 32 with 4 frames claims
  // 128 rows, but 8192 bytes at 128 bytes a row give 64.
  const long long rows =
      std::min<long long>(picture->height * frames, picture->pixelBytes / (picture->width * 4LL));
  if (rows < 1 || rows > INT_MAX) return false;
  const ParticleSourcePicture view{reinterpret_cast<const std::uint32_t*>(picture->pixels), picture->width,
                                   static_cast<int>(rows), picture->flags};
  return Setup(entity, picture->id, &view, sx, sy, width, height);
}

void ParticleEntity::SetCallbacks(Entity& entity, ParticleCreateFn create, ParticleUpdateFn update) {
  ParticleBurst* b = Data(entity);
  if (!b) return;
  b->create = create ? create : &ParticleEntity::CreateParticle;
  b->update = update ? update : &ParticleEntity::UpdateParticle;
  // Living particles go because the callbacks read motionA and motionB differently: drift for the
  // default pair, speed and acceleration for the rising one.
  b->particles.clear();
  b->liveCount = 0;
  b->running = b->finishing = b->toEmit = 0;
  b->lastEmission = GetTickCount();
}

void ParticleEntity::Restart(Entity& entity, UINT count, int interval,
                             std::unique_ptr<ParticleParams> params) {
  ParticleBurst* b = Data(entity);
  if (!b) return;
  b->toEmit = count;
  // Step divides by the interval, so it must not become 0.
  b->interval = interval > 0 ? static_cast<UINT>(interval) : PARTICLE_IDLE_INTERVAL;
  b->particles.clear();
  b->liveCount = 0;
  if (params) b->params = std::move(params);
}

void ParticleEntity::Start(Entity& entity, UINT running) {
  ParticleBurst* b = Data(entity);
  if (!b) return;
  b->running = running;
  // Time spent waiting must not count: with an interval of 100, a burst left idle for 5000 ms
  // would otherwise have 50 particles due at its first step.
  b->lastEmission = FrameTimeOr(entity, GetTickCount());
}

void ParticleEntity::Step(Entity& entity, DWORD now) {
  ParticleBurst* b = Data(entity);
  if (!b) return;
  b->layer = entity.GetLayer();
  Screen* screen = entity.GetScreen();
  if (now == 0) now = screen ? screen->GetFrameTime() : GetTickCount();
  // Clock readings wrap: the time since the last emission is an unsigned difference, and a
  // reading before it (a step with an older time) emits nothing.
  const DWORD elapsed = now - b->lastEmission;
  // The comparison is strict: with an interval of 100, 100 ms emit nothing and 250 ms emit two.
  // The 50 ms left over are not carried on, as lastEmission becomes now.
  if (elapsed <= static_cast<DWORD>(INT_MAX) && elapsed > b->interval) {
    DWORD due = elapsed / b->interval;
    b->lastEmission = now;
    for (; due > 0 && b->toEmit > 0; --due) {
      Particle* p = b->create(b->params.get());
      if (!p) break;
      // The centre is added once, at emission, so particles already out do not follow when the
      // entity moves later.
      p->originX += entity.GetX();
      p->originY += entity.GetY();
      b->particles.emplace_back(p);
      ++b->liveCount;
      --b->toEmit;
    }
  }
  // The step's box holds where every particle was drawn last (its place before the update), so
  // those pixels are restored, and where each survivor is drawn now, so the new place reaches the
  // window in this frame; a particle that dies on this step is thus erased too.
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  auto widen = [&box](const Particle& p) {
    const int px = p.originX + p.offsetX, py = p.originY + p.offsetY;
    box.left = std::min<LONG>(box.left, px);
    box.top = std::min<LONG>(box.top, py);
    box.right = std::max<LONG>(box.right, px);
    box.bottom = std::max<LONG>(box.bottom, py);
  };
  for (auto it = b->particles.begin(); it != b->particles.end();) {
    Particle& p = **it;
    widen(p);
    if (b->update(&p, b->params.get()) == 0) {
      it = b->particles.erase(it);
      --b->liveCount;
    } else {
      widen(p);
      ++it;
    }
  }
  if (box.left > box.right || !screen || b->layer < 0) return;
  // The box spans particle centres, so it grows by half a picture, rounded up: a width of 5 adds 3
  // on each side.
  const int hw = (b->width + 1) / 2, hh = (b->height + 1) / 2;
  RECT r{box.left - hw, box.top - hh, box.right + hw, box.bottom + hh};
  if (screen->WorldRectToView(b->layer, &r)) {
    screen->Invalidate(r.left, r.top, r.right, r.bottom);
    // After the last particle dies the area is still invalidated, but the item itself is not
    // forced to draw.
    if (b->liveCount > 0) screen->ForceRedrawItem(b->layer, entity.GetHandle());
  }
}

// --- Callbacks ------------------------------------------------------------------------------------

Particle* ParticleEntity::CreateParticle(ParticleParams*) {
  auto* p = new Particle;
  p->alpha = 1.0;
  p->life = 100;
  p->motionA = ParticleRandom() % 10 - 5;
  p->motionB = ParticleRandom() % 10 - 5;
  (void)ParticleRandom();  // a third number, unused: each particle takes three
  return p;
}

int ParticleEntity::UpdateParticle(Particle* p, ParticleParams*) {
  // A life of 100 gives alpha 1.0 on the first update and 0.01 on the hundredth, which returns 0
  // and ends the particle.
  const int life = std::max(p->life, 1);  // a life below 1 ends on this step
  p->offsetX += p->motionA;
  p->offsetY += p->motionB;
  p->alpha = life / 100.0;
  p->life = life - 1;
  return life == 1 ? 0 : 1;
}

Particle* ParticleEntity::SpawnParticle(ParticleParams* params) {
  static const SpawnParams defaults;
  // A null block or one of another type yields null here, and the defaults apply.
  const auto* block = dynamic_cast<const SpawnParams*>(params);
  const SpawnParams& s = block ? *block : defaults;
  auto* p = new Particle;
  p->alpha = 1.0;
  // A life, spread, speed or acceleration of 0 or less would divide by zero: a life below 1
  // counts as 1, the others are skipped.
  p->life = ParticleRandom() % std::max(s.life, 1) + 1;
  // A spread of 10 gives -5 to 4 around the centre.
  if (s.spreadX > 0) p->originX = ParticleRandom() % s.spreadX - s.spreadX / 2;
  if (s.spreadY > 0) p->originY = ParticleRandom() % s.spreadY - s.spreadY / 2;
  if (s.speed > 0) p->motionA = ParticleRandom() % s.speed + 1;
  if (s.acceleration > 0) p->motionB = ParticleRandom() % s.acceleration + 1;
  return p;
}

int ParticleEntity::UpdateRisingParticle(Particle* p, ParticleParams* params) {
  const auto* block = dynamic_cast<const SpawnParams*>(params);
  // Alpha is measured against the longest possible life, so a particle that drew 50 of 100 starts
  // half transparent.
  const int full = block && block->life >= 1 ? block->life : 100;
  const int life = std::max(p->life, 1);
  // Speed grows before the move, and y counts downward: speed 3 with acceleration 1 rises by 4,
  // then 5, then 6.
  p->motionA += p->motionB;
  p->offsetY -= p->motionA;
  p->alpha = static_cast<double>(life) / full;
  p->life = life - 1;
  return life == 1 ? 0 : 1;
}
