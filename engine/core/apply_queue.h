// The records of the core's timed requests (Apply) and of the Events that cancel, restart or
// suspend them. Both wait in one incoming queue, in arrival order, until the next run hands
// them over to the active list.
#pragma once

#include "engine/scene/apply.h"
#include "platform/base/types.h"

// Flags of an Apply.
inline constexpr UINT APPLY_DELETE_OWNER = 1;  // delete the owner entity when the Apply finishes
inline constexpr UINT APPLY_CHAIN_HEAD = 16;   // the Apply heads the chain of its tag

// A request to step callback over the owner at its interval until the callback says finished.
// The owner is kept by id only: it is looked up before each use, so an owner deleted meanwhile
// is never touched.
struct Apply {
  UINT id = 0;  // 0 once cancelled: the next run finishes it without calling the callback
  UINT flags = 0;
  ApplyParams params;
  UINT ownerId = 0;  // 0 for an Apply without owner
  ApplyCallback callback = nullptr;
  UINT tag = 0;        // 0, or an Event id that links Applies into a chain
  UINT group = 0;      // always 0
  UINT startWord = 0;  // not 0: starts suspended; a suspension stores its resume word here
  UINT suspended = 0;
  UINT level = 0;      // a cancel of level L affects the Apply only when this is at most L
  UINT successor = 0;  // id of the Apply that waits for this one
};

// Event types.
inline constexpr UINT EVENT_RESTART_OWNER = 64;
inline constexpr UINT EVENT_CANCEL = 256;  // by Apply id, else by tag
inline constexpr UINT EVENT_CANCEL_OWNER = 512;
inline constexpr UINT EVENT_SUSPEND_OWNER = 4096;
inline constexpr UINT EVENT_SUSPEND = 8192;

// How a cancel treats the completion command: it still fires (0), it is dropped (not 0), it is
// dropped and its arg released (1). Only the low byte counts.
inline constexpr UINT CANCEL_KEEP_COMMAND = 0;
inline constexpr UINT CANCEL_FREE_ARG = 1;

struct Event {
  UINT type = 0;
  UINT tag = 0;     // word 26
  UINT value = 0;   // word 28: the resume word of a suspension
  UINT how = 0;     // word 29
  UINT level = 0;   // word 30
  UINT target = 0;  // word 31: owner entity id or Apply id, by type
};
