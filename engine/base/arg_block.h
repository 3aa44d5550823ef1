// A command's argument as the engine carries it: the pointer its handler sees, the block's size
// when known, and how the block goes back once the command is done. The rule that decides
// whether it goes back is written here once, for the engine's commands and the games' alike.
#pragma once

#include <cstddef>
#include <cstdint>

// How an argument block is released.
enum class ArgRelease : std::uint8_t {
  kNone,      // not the command's to free: an object, a record, a constant text
  kHeap,      // a plain heap block (malloc): freed with free
  kMemRes,    // a block of the resource manager: handed back to it
  kSnapshot,  // the engine's mouse snapshot: freed after delivery, whatever the handler answers
};

struct ArgBlock {
  void* data = nullptr;
  std::size_t size = 0;  // 0 when not known (a block made outside the engine's allocators)
  ArgRelease release = ArgRelease::kHeap;

  // An argument that is never freed by the engine.
  static ArgBlock Borrowed(void* data) { return ArgBlock{data, 0, ArgRelease::kNone}; }

  // Whether the block is released after its handler answered result: a non-zero answer lets it
  // go; a snapshot goes whatever the answer, also when the command reached no handler (result
  // 0). Releasing a borrowed pointer does nothing.
  bool ReleasedAfter(int handlerResult) const {
    return data && (release == ArgRelease::kSnapshot || handlerResult != 0);
  }
};
