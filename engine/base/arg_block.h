// A command's argument as the engine carries it: the pointer its handler sees, the block's size
// when known, and how the block goes back once the command is done. The rule that decides
// whether it goes back is written here once, for the engine's commands and the games' alike.
//
// Only a block its sender handed over for freeing is ever released: the kind is marked where the
// block is made (a snapshot, a block of the resource manager, an explicit heap block), and any
// other pointer is borrowed. An argument that stays with its sender after the command (a control
// slot's, a button's, a repeated record's) is lent to each firing, never handed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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
  ArgRelease release = ArgRelease::kNone;

  // An argument that is never freed by the engine.
  static ArgBlock Borrowed(void* data) { return ArgBlock{data, 0, ArgRelease::kNone}; }

  // Whether the block is released after its handler answered result: a non-zero answer lets it
  // go; a snapshot goes whatever the answer, also when the command reached no handler (result
  // 0). Releasing a borrowed pointer does nothing.
  bool ReleasedAfter(int handlerResult) const {
    return data && (release == ArgRelease::kSnapshot || handlerResult != 0);
  }
};

// The text an argument carries: up to its first NUL, read no further than the block's size when
// that is known and never further than limit bytes.
inline std::string_view ArgText(const ArgBlock& arg, std::size_t limit) {
  if (!arg.data) return {};
  const std::size_t bound = arg.size != 0 && arg.size < limit ? arg.size : limit;
  const char* text = static_cast<const char*>(arg.data);
  return std::string_view(text, strnlen(text, bound));
}
