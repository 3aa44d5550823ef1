// The engine's Apply callbacks for motion, fading, sizing, showing, waiting and repeating.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/scene/apply.h"
#include "engine/scene/entity.h"
#include "engine/scene/particle_entity.h"
#include "engine/scene/picture_entity.h"

namespace {

// Rounds half away from zero: add 0.5 to positive values, subtract it from others, truncate.
int RoundAway(double v) { return static_cast<int>(v > 0 ? v + 0.5 : v - 0.5); }

// One step of size step from a toward b along one axis.
int StepToward(int a, int b, int step) { return b > a ? a + step : a - step; }

int ClampToInt(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

}  // namespace

ApplyParams MakeApplyParams(DWORD now, int interval, UINT c1, void* c2, UINT c3) {
  ApplyParams p;
  p.w[ApplyParams::kStepBase] = static_cast<std::int32_t>(now);
  p.w[1] = 0;
  p.w[ApplyParams::kStartTime] = static_cast<std::int32_t>(now);
  p.w[ApplyParams::kInterval] = interval;
  p.w[4] = -100;
  p.w[5] = -100;
  p.completion = SystemCallback{c1, c2, c3};
  return p;
}

int MoveTowardTick(Entity* owner, ApplyParams* p, ApplyHost* /*core*/, DWORD /*now*/) {
  if (!owner) return 1;
  std::int32_t* w = p->w;
  const int x = owner->GetX(), y = owner->GetY();
  const int tx = w[4], ty = w[5];
  if (x == tx && y == ty) return 1;  // arrived on the step before: finished now
  // Speeds below 100 hundredths give a step of 0: such a move never moves and runs until it is
  // cancelled. Games rely on a slow request keeping its Apply (and its chain) alive, so it stays.
  const int step = w[7] / 100;
  int nx = x, ny = y;
  const double dx = static_cast<double>(tx) - x, dy = static_cast<double>(ty) - y;
  if (x == tx) {
    ny = std::abs(static_cast<std::int64_t>(y) - ty) > step ? StepToward(y, ty, step) : ty;
  } else if (y == ty && std::abs(static_cast<std::int64_t>(x) - tx) > step) {
    nx = StepToward(x, tx, step);
  } else {
    const double d = std::trunc(std::sqrt(dx * dx + dy * dy));
    if (step < d) {
      nx = x + RoundAway(step * dx / d);
      ny = y + RoundAway(step * dy / d);
    } else {
      nx = tx;
      ny = ty;
    }
  }
  owner->MoveTo(nx, ny);
  owner->Redraw();
  // The speed for the next step: increment, then per-mille factor, then the limit.
  if (w[9] != 0) w[7] = ClampToInt(static_cast<std::int64_t>(w[7]) + w[9]);
  if (w[10] != 0) w[7] = ClampToInt((static_cast<std::int64_t>(w[10]) + 1000) * w[7] / 1000);
  if (w[8] != 0 && std::abs(static_cast<std::int64_t>(w[7])) > std::abs(static_cast<std::int64_t>(w[8])))
    w[7] = w[7] < 0 ? -w[8] : w[8];
  return 0;
}

int ShowHideTick(Entity* owner, ApplyParams* p, ApplyHost* /*core*/, DWORD /*now*/) {
  if (!owner) return 1;
  if (p->w[7] != 0)
    owner->Show();
  else
    owner->Hide();
  owner->Redraw();
  return 1;
}

int FadeTick(Entity* owner, ApplyParams* p, ApplyHost* /*core*/, DWORD /*now*/) {
  if (!owner) return 1;
  const double b = owner->GetBlend();
  const double target = p->w[8] / 100.0;
  const int s = p->w[7];
  if ((b <= target && s < 0) || (b >= target && s > 0)) {
    owner->SetBlend(target);
    owner->Redraw();
    return 1;
  }
  if (s == 0) return 1;
  const double n = b + s / 100.0;
  owner->SetBlend(((n <= target && s < 0) || (n >= target && s > 0)) ? target : n);
  owner->Redraw();
  return 0;
}

int ResizeTick(Entity* owner, ApplyParams* p, ApplyHost* /*core*/, DWORD /*now*/) {
  if (!owner) return 1;
  const std::int32_t* w = p->w;
  const int width = owner->GetWidth(), height = owner->GetHeight();
  if (width == w[7] && height == w[8]) return 1;
  // A change below 1 shrinks (or stands still) and stops at the target from above; a positive
  // change grows and stops at it from below. A change of 0 therefore jumps to the target.
  auto next = [](int side, int change, int target) {
    const int n = ClampToInt(static_cast<std::int64_t>(side) + change);
    return change < 1 ? (n < target ? target : n) : (n > target ? target : n);
  };
  owner->SetSize(next(width, w[9], w[7]), next(height, w[10], w[8]));
  owner->Redraw();
  return 0;
}

int WaitTick(Entity* /*owner*/, ApplyParams* p, ApplyHost* /*core*/, DWORD now) {
  std::int32_t* w = p->w;
  if (w[6] == 0) {
    w[7] = static_cast<std::int32_t>(now);
    w[6] = 1;
  }
  return now - static_cast<DWORD>(w[7]) >= static_cast<DWORD>(w[1]) ? 1 : 0;
}

int FrameAnimationTick(Entity* owner, ApplyParams* p, ApplyHost* core, DWORD now) {
  if (!owner) return 1;
  std::int32_t* w = p->w;
  if (w[6] == 0) w[ApplyParams::kStartTime] = static_cast<std::int32_t>(now);
  ++w[6];
  const DWORD start = static_cast<DWORD>(w[ApplyParams::kStartTime]);
  switch (w[7]) {
    case 0: {  // play by time
      const UINT count = ImageEntity::GetFrameCount(owner);
      if (count == 0) return 1;
      if (w[1] != 0 && now - start > static_cast<DWORD>(w[1])) {
        ImageEntity::SetFrame(owner, count - 1);
        return 1;
      }
      // Word 8 counts down on every step that finds the last frame shown, not once per pass:
      // the engine's counting, which the games' counts are made for, so it stays.
      if (ImageEntity::GetFrame(owner) == count - 1 && w[8] >= 0) {
        if (w[8]-- == 1) return 1;
      }
      break;
    }
    case 1:  // a number of steps
      if (w[8] <= 0) return 1;
      --w[8];
      w[ApplyParams::kInterval] = static_cast<std::int32_t>(ImageEntity::NextFrame(owner));
      return w[8] == 0 ? 1 : 0;
    case 2:  // a time limit
      w[1] = static_cast<std::int32_t>(now - start);
      if (w[8] >= 0 && now - start > static_cast<DWORD>(w[8])) return 1;
      break;
    case 3:  // one frame
      ImageEntity::SetFrame(owner, static_cast<UINT>(w[8]) & 0xFFFF);
      return 1;
    default:
      break;
  }
  if (now == start) return 0;
  const UINT r = ImageEntity::SetFrameAtTime(owner, now - start);
  w[ApplyParams::kInterval] = static_cast<std::int32_t>(r != 0 ? r : (core ? core->GetFrameInterval() : 30));
  return 0;
}

int RepeatCommandTick(Entity* /*owner*/, ApplyParams* p, ApplyHost* core, DWORD /*now*/) {
  std::int32_t* w = p->w;
  if (w[1] == 0) return 1;
  --w[1];
  // The same record (and arg) goes out on every step: its arg is lent to each firing but the
  // last, which hands it over as its sender made it.
  if (core) {
    if (w[1] == 0)
      core->FireControlCommand(p->completion, 0);
    else
      core->FireLentCommand(p->completion, 0);
  }
  // After the last firing the record is emptied, so the Apply's completion (the same record)
  // does not fire once more when it finishes.
  if (w[1] == 0) p->completion.command = 0;
  return 0;
}

int ParticleApplyTick(Entity* owner, ApplyParams*, ApplyHost*, DWORD now) {
  ParticleBurst* burst = owner ? ParticleEntity::Data(*owner) : nullptr;
  if (!burst) return 1;
  if (!burst->running) return 0;
  if (burst->finishing) {
    ParticleEntity::Start(*owner, 0);
    burst->finishing = 0;
    return 1;
  }
  ParticleEntity::Step(*owner, now);
  if (burst->toEmit == 0 && burst->liveCount == 0) burst->finishing = 1;
  return 0;
}
