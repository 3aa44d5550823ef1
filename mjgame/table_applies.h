// The table game's own Apply callbacks (the engine's contract: owner, parameter words, core, now;
// 0 runs again after word 3's interval, anything else finishes): the dice's roll and hold steps
// and the automatic-play sign's colour change. Also the argument words that the deal's waits
// carry to their commands.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/scene/apply.h"

// A hold step made with an interval below this has not run yet.
inline constexpr std::int32_t HOLD_FIRST_RUN_BELOW = 100;

// Plays the owner's animation (started when it is not playing) up to now: 0 while a frame is
// shown (the owner shown and redrawn), 1 once it has ended.
int PlayAnimationCallback(Entity* owner, ApplyParams* params, ApplyHost* core, DWORD now);
// First run with an interval below 100 ms: the next run comes one second later (0). Any other run
// hides and redraws the owner (1).
int HideLaterCallback(Entity* owner, ApplyParams* params, ApplyHost* core, DWORD now);
// Gives the owner canvas a random colour in place of the one words 7-9 hold (red, green, blue)
// unless the draw is the colour key or white; always 0.
int RandomColourCallback(Entity* owner, ApplyParams* params, ApplyHost* core, DWORD now);

// Where RandomColourCallback's draws come from (std::rand by default); null puts it back.
void SetColourRandom(std::function<int()> source);

// An argument word of the deal's waits: one 32-bit word holding value, a block of the resource
// manager, so the command pump frees it after its command and the engine's final release frees
// one whose wait never ended (a table torn down in the middle of the deal). Null when no memory.
std::int32_t* NewDealWord(std::int32_t value);
// How many such words were made and freed in this process (the tests balance them).
struct DealWordCount {
  long made = 0;
  long freed = 0;
};
DealWordCount GetDealWordCount();
