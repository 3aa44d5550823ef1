// The particle entity (ENTITY_PARTICLES): small copies of a picture rectangle that are emitted
// at an interval, move and fade under two replaceable callbacks, and die. The particle Apply
// drives a burst frame by frame through ParticleEntity::Step.
//
// The operations act on an entity set up as a particle burst; on any other entity they do
// nothing. Random numbers come from one replaceable source, so tests can fix them.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "engine/resources/image_record.h"
#include "engine/scene/entity.h"
#include "platform/base/types.h"

inline constexpr UINT PARTICLE_SIZE_WORD = 4;
inline constexpr UINT PARTICLE_DEFAULT_INTERVAL = 10000;  // after set-up
inline constexpr UINT PARTICLE_IDLE_INTERVAL = 1000000;   // Restart with no interval

struct Particle {
  int offsetX = 0, offsetY = 0;  // moved by the update callback
  int originX = 0, originY = 0;  // where it was emitted: the create callback's value plus the centre
  double angle = 0.0;            // degrees; 0: not turned
  double alpha = 1.0;            // 1.0 opaque
  int life = 0;                  // ticks left
  int motionA = 0, motionB = 0;  // drift x and y, or speed and acceleration
};

// A burst's parameter block, handed to both callbacks and owned by the burst.
struct ParticleParams {
  virtual ~ParticleParams() = default;
};
// The block of SpawnParticle and UpdateRisingParticle.
struct SpawnParams final : ParticleParams {
  SpawnParams() = default;
  SpawnParams(int sx, int sy, int l, int s, int a)
      : spreadX(sx), spreadY(sy), life(l), speed(s), acceleration(a) {}
  int spreadX = 10, spreadY = 10, life = 100, speed = 10, acceleration = 1;
};

using ParticleCreateFn = Particle* (*)(ParticleParams* params);                // a new particle, always
using ParticleUpdateFn = int (*)(Particle* particle, ParticleParams* params);  // 0 when it dies

struct ParticleBurst {
  int width = 0, height = 0;  // of the particle picture
  UINT liveCount = 0;
  std::vector<std::uint32_t> source;               // width x height pixels, 0xAARRGGBB
  std::list<std::unique_ptr<Particle>> particles;  // in emission order
  std::unique_ptr<ParticleParams> params;
  ParticleCreateFn create = nullptr;
  ParticleUpdateFn update = nullptr;
  UINT running = 0;
  UINT finishing = 0;
  UINT toEmit = 0;
  UINT interval = PARTICLE_DEFAULT_INTERVAL;
  DWORD lastEmission = 0;
  int layer = -1;
  UINT pictureFlags = 0;  // the source picture's flags word
};

// A picture as the burst copies it: 32-bit pixels (0xAARRGGBB), rows top-down.
struct ParticleSourcePicture {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  UINT flags = 0;
};

class ParticleEntity {
 public:
  // Copies the rectangle (sx, sy, width, height) of the picture into the burst's own pixels: the
  // part outside the picture stays 0 (transparent). Nothing to emit, interval 10000, the default
  // callbacks, stopped, last emission now. False, with nothing changed, for a missing picture or
  // a size below 1.
  static bool Setup(Entity& entity, UINT pictureId, const ParticleSourcePicture* picture, int sx, int sy,
                    int width, int height);
  // The same from an engine picture: its 32-bit pixels, all frames (as rows below the first) that
  // its buffer holds. False for a missing or indexed picture.
  static bool Setup(Entity& entity, const ImageRecord* picture, int sx, int sy, int width, int height);
  static ParticleBurst* Data(const Entity& entity);
  // Installs the callbacks (a null one keeps the default), frees the particles, stops.
  static void SetCallbacks(Entity& entity, ParticleCreateFn create, ParticleUpdateFn update);
  // count particles to emit every interval ms (1000000 when interval <= 0); a non-null block
  // replaces the old one.
  static void Restart(Entity& entity, UINT count, int interval, std::unique_ptr<ParticleParams> params);
  // Stores running; the last emission becomes the screen's frame time (the clock off screen).
  static void Start(Entity& entity, UINT running);
  // One frame: emit what is due, update every particle, invalidate where they are. now 0: the
  // screen's frame time.
  static void Step(Entity& entity, DWORD now);

  // The default callbacks and the rising ones.
  static Particle* CreateParticle(ParticleParams* params);
  static int UpdateParticle(Particle* particle, ParticleParams* params);
  static Particle* SpawnParticle(ParticleParams* params);
  static int UpdateRisingParticle(Particle* particle, ParticleParams* params);

  static void Release(void* own, UINT size);
};

// The random numbers of the particle callbacks (std::rand by default); null puts it back.
void SetParticleRandom(std::function<int()> source);
int ParticleRandom();
