// The two picture kinds of entity: the image entity (ENTITY_IMAGE), which shows a rectangle of a
// picture and can step through the picture's frames, and the frame-animation entity
// (ENTITY_ANIMATION), which plays a chain of frame descriptions against the engine clock.
//
// Entities live by value in the core's registry, so the kinds are sets of operations on an
// Entity whose kind data they build: EntityKindData {kind, picture, size word, width, height}
// with the kind's own block (ImageInfo, AnimationState). Pictures are found by id through the
// picture lookup the engine installs, at every use: a picture released meanwhile is never read.
#pragma once

#include <cstdint>

#include "engine/resources/image_record.h"
#include "engine/scene/entity.h"
#include "platform/base/types.h"

// Finds a picture by resource id; null for none. The engine core installs the resource
// manager's; without one there are no pictures.
using PictureLookup = const ImageRecord* (*)(UINT id);
void SetPictureLookup(PictureLookup lookup);
const ImageRecord* FindPicture(UINT id);

// Size words of the kinds' own blocks, handed to their release functions.
inline constexpr UINT IMAGE_INFO_SIZE = 32;
inline constexpr UINT ANIMATION_STATE_SIZE = 64;
// A frame of a picture without durations lasts this long.
inline constexpr UINT DEFAULT_FRAME_MS = 100;

struct ImageInfo {
  UINT resourceId = 0;
  int sx = 0, sy = 0;  // top-left of the rectangle drawn
  int width = 0, height = 0;
  UINT matte = 0xFF00FF;  // the blit's matte colour; 0xFF00FF none
  UINT frame = 0;         // current frame (16 bits)
};

class ImageEntity {
 public:
  // Builds the kind data and info when absent (reuses them otherwise), fills them, frame 0.
  static void SetImage(Entity* e, UINT resourceId, int sx, int sy, int width, int height, UINT matte);
  // The same; the word before the matte is not used.
  static void Setup(Entity* e, UINT resourceId, int sx, int sy, int width, int height, UINT unused,
                    UINT matte);
  static void SetColorKey(Entity* e, UINT colour);
  static ImageInfo* Info(const Entity* e);
  static UINT GetFrame(const Entity* e);
  // The picture's frame count; 0 without a picture.
  static UINT GetFrameCount(const Entity* e);
  // Each answers the new frame's duration (0 when the picture has none).
  static UINT SetFrame(Entity* e, UINT n);
  static UINT NextFrame(Entity* e);
  // The frame shown t ms into a looping run of the picture; its duration, or 0 when the frame
  // did not change.
  static UINT SetFrameAtTime(Entity* e, DWORD t);
  static UINT GetFrameDuration(const Entity* e, UINT i);
  static UINT GetTotalDuration(const Entity* e);
  // Frames from, from + 1, ..., to - 1; 0 for fewer than 2 frames, to past the last frame or
  // from equal to to.
  static UINT GetDurationBetween(const Entity* e, UINT from, UINT to);
  // The kind's release function: frees the info when the size word is not 0.
  static void Release(void* own, UINT size);
};

struct AnimationFrame {
  UINT picture = 0;
  UINT sx = 0, sy = 0;
  UINT duration = 0;  // ms
};

// One animation of a chain. Descriptions and frame arrays that an entity owns (ANIM_OWNS_DESCS)
// are made with NewAnimationDesc and InitStrip / NewAnimationFrames.
struct AnimationDesc {
  int frameWidth = 0, frameHeight = 0;
  AnimationFrame* frames = nullptr;
  UINT frameCount = 0;
  UINT total = 0;  // sum of the durations, ms (computed)
  UINT reserved = 0;
  AnimationDesc* next = nullptr;

  void ComputeTotal();
  // n frames cut side by side from one picture; frees an old frame array; total, reserved and
  // next become 0.
  static void InitStrip(AnimationDesc* d, UINT n, UINT picture, int frameWidth, int frameHeight,
                        UINT duration);
};
AnimationDesc* NewAnimationDesc();
AnimationFrame* NewAnimationFrames(UINT count);
// Frees the description and its frame array.
void FreeAnimationDesc(AnimationDesc* d);

inline constexpr UINT ANIM_PLAYING = 1;
inline constexpr UINT ANIM_AUTO_ADVANCE = 2;  // the screen advances the animation before drawing it
inline constexpr UINT ANIM_LOOP = 8;          // at the end of the chain the last description plays again
inline constexpr UINT ANIM_OWNS_DESCS = 16;   // the entity frees its descriptions
inline constexpr UINT ANIM_REPORT_WRAP = 32;  // the end reports 4096 instead of 1 with ANIM_REWIND
inline constexpr UINT ANIM_REWIND = 64;       // at the end, back to the first frame of the last description

// Results of AnimationState::Advance.
inline constexpr int ANIM_ENDED = 0;
inline constexpr int ANIM_SHOWING = 1;
inline constexpr int ANIM_PAUSED = 2;
inline constexpr int ANIM_WRAPPED = 4096;

struct AnimationState {
  UINT running = 0;
  AnimationDesc* desc = nullptr;
  DWORD startTime = 0;  // clock ms at which the current pass began; 0 = not started
  UINT frameIndex = 0;
  UINT frameStart = 0;  // ms into the pass at which that frame began
  UINT picture = 0, sx = 0, sy = 0;
  UINT frameWidth = 0, frameHeight = 0;
  double speed = 1.0;  // factor on elapsed time; 0.0 stops
  UINT flags = 0;
  AnimationDesc* head = nullptr;  // the chain as set up, what ANIM_OWNS_DESCS frees

  // Moves the animation to time now: 1 a frame is current, 0 ended (or stopped, or no
  // description), 2 paused, 4096 ended and rewound with ANIM_REPORT_WRAP.
  int Advance(DWORD now);
};

class AnimationEntity {
 public:
  // Fresh kind data and state, then SetAnimation; 999999.
  static int Setup(Entity* e, AnimationDesc* d, double speed, UINT flags);
  // Restarts the entity on another chain; a null description changes nothing. 999999.
  static int SetAnimation(Entity* e, AnimationDesc* d, double speed, UINT flags);
  static AnimationState* State(const Entity* e);
  static int Update(Entity* e, DWORD now);
  static void Play(Entity* e);
  static bool IsPlaying(const Entity* e);
  // The kind's release function: the descriptions with ANIM_OWNS_DESCS, then the state.
  static void Release(void* own, UINT size);
};

// The release function of an entity kind (null for kinds without an own block).
EntityReleaseFn KindReleaseFunction(UINT kind);
