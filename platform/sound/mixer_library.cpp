/*
 * Loads SDL_mixer at run time and passes calls on to it through a table of function pointers. The
 * first Load runs LoadOnce, which opens the library, looks up its functions and publishes the
 * finished table by setting an atomic flag. Each wrapper gets the table from Ready and either
 * forwards its arguments or, with no table, does nothing or answers a fixed value. A failed load
 * is final: later calls of Load give the same reason and do not try again.
 */
#include "platform/sound/mixer_library.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace platform::audio::mix {
namespace {

// Each signature must match the library's own function, since Find casts the address without any
// check.
struct Calls {
  int (*openAudio)(int, Uint16, int, int) = nullptr;
  void (*closeAudio)() = nullptr;
  int (*init)(int) = nullptr;
  void (*quit)() = nullptr;
  int (*querySpec)(int*, Uint16*, int*) = nullptr;
  int (*allocateChannels)(int) = nullptr;
  int (*reserveChannels)(int) = nullptr;
  void (*channelFinished)(void (*)(int)) = nullptr;
  Mix_Chunk* (*loadWavRw)(SDL_RWops*, int) = nullptr;
  void (*freeChunk)(Mix_Chunk*) = nullptr;
  int (*playChannelTimed)(int, Mix_Chunk*, int, int) = nullptr;
  int (*haltChannel)(int) = nullptr;
  int (*playing)(int) = nullptr;
  void (*resume)(int) = nullptr;
  Mix_Music* (*loadMus)(const char*) = nullptr;
  void (*freeMusic)(Mix_Music*) = nullptr;
  int (*playMusic)(Mix_Music*, int) = nullptr;
  int (*haltMusic)() = nullptr;
  int (*playingMusic)() = nullptr;
};

Calls g_calls;
// Set once, after g_calls is complete, and never cleared, so readers need no lock.
std::atomic<bool> g_loaded{false};
std::once_flag g_once;
// Points at a string literal, so callers must not free it; stays null when loading succeeds.
const char* g_why = nullptr;

// The library's run-time name first, then the development link's.
constexpr const char* kNames[] = {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"};

template <typename F>
bool Find(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  // A missing function gives false, which ends the && chain in LoadOnce at that name.
  return *out != nullptr;
}

void LoadOnce() {
  void* library = nullptr;
  // The first name that opens wins. RTLD_NOW makes unresolved symbols fail here and not at some
  // later call, and RTLD_LOCAL keeps the library's names out of other libraries' lookups.
  for (const char* name : kNames)
    if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
  if (!library) {
    g_why = "the SDL_mixer library cannot be loaded";
    return;
  }
  // Filled as a local copy, so a library that lacks one function leaves g_calls untouched.
  Calls c;
  const bool all =
      Find(library, "Mix_OpenAudio", &c.openAudio) && Find(library, "Mix_CloseAudio", &c.closeAudio) &&
      Find(library, "Mix_Init", &c.init) && Find(library, "Mix_Quit", &c.quit) &&
      Find(library, "Mix_QuerySpec", &c.querySpec) &&
      Find(library, "Mix_AllocateChannels", &c.allocateChannels) &&
      Find(library, "Mix_ReserveChannels", &c.reserveChannels) &&
      Find(library, "Mix_ChannelFinished", &c.channelFinished) &&
      Find(library, "Mix_LoadWAV_RW", &c.loadWavRw) && Find(library, "Mix_FreeChunk", &c.freeChunk) &&
      Find(library, "Mix_PlayChannelTimed", &c.playChannelTimed) &&
      Find(library, "Mix_HaltChannel", &c.haltChannel) && Find(library, "Mix_Playing", &c.playing) &&
      Find(library, "Mix_Resume", &c.resume) && Find(library, "Mix_LoadMUS", &c.loadMus) &&
      Find(library, "Mix_FreeMusic", &c.freeMusic) && Find(library, "Mix_PlayMusic", &c.playMusic) &&
      Find(library, "Mix_HaltMusic", &c.haltMusic) && Find(library, "Mix_PlayingMusic", &c.playingMusic);
  if (!all) {
    g_why = "the SDL_mixer library lacks a call the sound layer needs";
    dlclose(library);
    return;
  }
  // Kept loaded for the life of the process: its audio thread and callbacks may outlive any
  // one user here.
  g_calls = c;
  // The release store pairs with the acquire load in Ready: a thread that sees true also sees
  // every pointer copied above.
  g_loaded.store(true, std::memory_order_release);
}

const Calls* Ready() { return g_loaded.load(std::memory_order_acquire) ? &g_calls : nullptr; }

}  // namespace

// Threads that call this together wait until the first has finished LoadOnce, so g_why can be read
// here without a lock. On success *why becomes null.
bool Load(const char** why) {
  std::call_once(g_once, LoadOnce);
  if (why) *why = g_why;
  return Loaded();
}

bool Loaded() { return Ready() != nullptr; }

// Without the library the answer is -1, which is also SDL_mixer's own failure value, so callers
// need only one check.
int OpenAudio(int frequency, Uint16 format, int channels, int chunkSize) {
  const Calls* c = Ready();
  return c ? c->openAudio(frequency, format, channels, chunkSize) : -1;
}
void CloseAudio() {
  if (const Calls* c = Ready()) c->closeAudio();
}
// Zero is an empty set of decoder flags: nothing was made ready.
int Init(int flags) {
  const Calls* c = Ready();
  return c ? c->init(flags) : 0;
}
// Leaves the table in place: Loaded stays true and later calls are still forwarded.
void Quit() {
  if (const Calls* c = Ready()) c->quit();
}
// On the 0 answer without the library, the three outputs are not written, so callers must check
// the result before using them.
int QuerySpec(int* frequency, Uint16* format, int* channels) {
  const Calls* c = Ready();
  return c ? c->querySpec(frequency, format, channels) : 0;
}
int AllocateChannels(int count) {
  const Calls* c = Ready();
  return c ? c->allocateChannels(count) : 0;
}
int ReserveChannels(int count) {
  const Calls* c = Ready();
  return c ? c->reserveChannels(count) : 0;
}
void ChannelFinished(void (*done)(int channel)) {
  if (const Calls* c = Ready()) c->channelFinished(done);
}
// Without the library `source` is not touched, so it stays open even when freeSource is set.
Mix_Chunk* LoadWAV_RW(SDL_RWops* source, int freeSource) {
  const Calls* c = Ready();
  return c ? c->loadWavRw(source, freeSource) : nullptr;
}
void FreeChunk(Mix_Chunk* chunk) {
  if (const Calls* c = Ready()) c->freeChunk(chunk);
}
int PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
  const Calls* c = Ready();
  // The last -1 sets no time limit, so the sound plays through all its loops.
  return c ? c->playChannelTimed(channel, chunk, loops, -1) : -1;
}
int HaltChannel(int channel) {
  const Calls* c = Ready();
  return c ? c->haltChannel(channel) : 0;
}
int Playing(int channel) {
  const Calls* c = Ready();
  return c ? c->playing(channel) : 0;
}
void Resume(int channel) {
  if (const Calls* c = Ready()) c->resume(channel);
}
Mix_Music* LoadMUS(const char* file) {
  const Calls* c = Ready();
  return c ? c->loadMus(file) : nullptr;
}
void FreeMusic(Mix_Music* music) {
  if (const Calls* c = Ready()) c->freeMusic(music);
}
// Without the library this answers -1 for failure, unlike HaltMusic and PlayingMusic, where 0 fits
// a state in which nothing plays.
int PlayMusic(Mix_Music* music, int loops) {
  const Calls* c = Ready();
  return c ? c->playMusic(music, loops) : -1;
}
int HaltMusic() {
  const Calls* c = Ready();
  return c ? c->haltMusic() : 0;
}
int PlayingMusic() {
  const Calls* c = Ready();
  return c ? c->playingMusic() : 0;
}

}  // namespace platform::audio::mix
