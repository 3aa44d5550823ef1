// The parameter block of a timed request (an Apply) and the callbacks that step it.
//
// The core calls an Apply's callback once per due step with (owner, parameters, core, now) and
// keeps the Apply while the callback answers 0; any other answer finishes it. Words 0-3 and the
// completion command belong to the core's step clock; each callback reads and writes its own
// words of w as listed beside it. The owner is looked up by id before every call, so a callback
// never sees an entity that was deleted.
#pragma once

#include <cstdint>

#include "engine/base/system_callback.h"
#include "platform/base/types.h"

class Entity;

// Parameter words 0-16 keep their numbers, so w[7] is word 7. Times are the engine clock's
// milliseconds stored in a signed word; compare them by unsigned subtraction.
struct ApplyParams {
  static constexpr int kStepBase = 0;   // time of the last step (at first the creation time)
  static constexpr int kStartTime = 2;  // creation time
  static constexpr int kInterval = 3;   // ms between steps; a callback may rewrite it
  std::int32_t w[17] = {};
  void* block = nullptr;      // word 17: a block belonging to the Apply
  UINT freeBlock = 0;         // word 18: not 0 = the block is released when the Apply finishes
  SystemCallback completion;  // words 19-21: fired when the Apply finishes; command 0 = none
};

// What a callback may use of the engine core (the core implements it; the scene does not know
// the core).
class ApplyHost {
 public:
  virtual ~ApplyHost() = default;
  // Delivers or queues a command as the core does (mode 0: a command with a target now).
  virtual int FireControlCommand(const SystemCallback& record, int mode) = 0;
  // The same for a record fired again later: its arg is lent to this firing, never released.
  virtual int FireLentCommand(const SystemCallback& record, int mode) = 0;
  virtual UINT GetFrameInterval() const = 0;
};

// 0 keeps the Apply running; anything else finishes it.
using ApplyCallback = int (*)(Entity* owner, ApplyParams* params, ApplyHost* core, DWORD now);

// Step base and start = now, word 1 = 0, word 3 = interval, words 4 and 5 = -100, the rest 0,
// completion {c1, c2, c3}.
ApplyParams MakeApplyParams(DWORD now, int interval, UINT c1, void* c2, UINT c3);

// Words 4, 5 target point; 7 speed in hundredths of a pixel per step; 8 speed limit (0 none);
// 9 added to the speed after each step; 10 per-mille change of the speed after each step.
int MoveTowardTick(Entity* owner, ApplyParams* p, ApplyHost* core, DWORD now);
// Word 7: not 0 shows, 0 hides. Finishes at once.
int ShowHideTick(Entity* owner, ApplyParams* p, ApplyHost* core, DWORD now);
// Word 7 step in hundredths of blend per step (signed); 8 target blend in hundredths.
int FadeTick(Entity* owner, ApplyParams* p, ApplyHost* core, DWORD now);
// Words 7, 8 target size; 9, 10 change of width and height per step (0 jumps to the target).
int ResizeTick(Entity* owner, ApplyParams* p, ApplyHost* core, DWORD now);
// Word 1 duration ms; 6 started flag; 7 start time.
int WaitTick(Entity* owner, ApplyParams* p, ApplyHost* core, DWORD now);
// Steps an image entity's frames. Word 7 mode: 0 play by time (word 1 time limit, word 8 times
// the last frame is reached), 1 step count (word 8), 2 time limit (word 8; word 1 receives the
// elapsed time), 3 show frame word 8 once. Word 2 start time and word 6 step count are written;
// word 3 becomes the shown frame's duration.
int FrameAnimationTick(Entity* owner, ApplyParams* p, ApplyHost* core, DWORD now);
// Word 1 remaining count; the completion record is the command fired once per step.
int RepeatCommandTick(Entity* owner, ApplyParams* p, ApplyHost* core, DWORD now);
// Runs the owner's particle burst: waits while it is stopped, steps it while it runs, and
// finishes (stopping it) on the step after the last particle has been emitted and has died.
// An owner that holds no burst finishes at once.
int ParticleApplyTick(Entity* owner, ApplyParams* p, ApplyHost* core, DWORD now);
