// One command record of the engine: what the frame pump runs, what a control fires and what an
// Apply fires when it ends.
#pragma once

#include "platform/base/types.h"

// command 0 marks an empty queue and is never queued; 31-96 are the engine's own, the rest the
// game's. arg is a heap block, an object pointer or null, by command. target is a control id, 0
// for the engine or the game.
struct SystemCallback {
  UINT command = 0;
  void* arg = nullptr;
  UINT target = 0;
};
