// The effects library over the sound layer's mixer (newer interface): loaded samples, each with a few
// playbacks that mix on the device's effect channels.
#include "platform/sound/effects_library.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/path.h"
#include "platform/sound/audio_device.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_internal.h"

namespace mix = platform::audio::mix;

namespace {

using namespace platform::audio;

// A playback handle is (sample << 4) | slot + 1, so it names its sample and slot.
constexpr DWORD kMaxPlaybacks = 15;

struct Sample {
  // Owned by the sample and released in FreeAllLocked, which must run before the map entry is
  // dropped.
  Chunk* chunk = nullptr;
  DWORD maxPlaybacks = 1;
  std::vector<int> channel;            // per slot: the mixer channel it last played on, or -1
  std::vector<std::uint64_t> started;  // per slot: when it last started (a running count)
};

// Guards the sample table, both counters and the channel owners. Functions named with Locked
// expect it to be held already.
std::mutex g_effectsMutex;
std::map<DWORD, Sample> g_samples;
DWORD g_nextSample = 1;
std::uint64_t g_starts = 0;
// 0 means no owner. It cannot be mistaken for a playback, because the lowest handle is (1 << 4) |
// 1 = 17.
std::array<DWORD, kChannelCount> g_channelOwner{};  // playback handle that last used each channel

// The slot's remembered channel may since have been given to another playback, so a busy channel
// alone proves nothing: the owner must still be this handle.
bool SlotPlays(const Sample& sample, size_t slot, DWORD playback) {
  const int ch = sample.channel[slot];
  return ch >= 0 && g_channelOwner[ch] == playback && mix::Playing(ch);
}

// g_nextSample is not reset, so handles from before the release find no sample instead of naming a
// newer one.
void FreeAllLocked() {
  for (auto& [handle, sample] : g_samples) mix::FreeChunk(sample.chunk);
  g_samples.clear();
  g_channelOwner.fill(0);
}

BOOL Init(int, DWORD, DWORD, void*, void*) { return Ensure() ? TRUE : FALSE; }

// Reports success even without a device, unlike Init, which returns FALSE when none can be opened.
BOOL Start() {
  Ensure();
  return TRUE;
}

BOOL Stop() {
  if (!Ensure()) return TRUE;
  // Starts after kSystemChannel, so a sound of the system player goes on.
  for (int ch = kSystemChannel + 1; ch < kChannelCount; ++ch) mix::HaltChannel(ch);
  return TRUE;
}

BOOL Free() {
  Stop();
  std::lock_guard lock(g_effectsMutex);
  FreeAllLocked();
  return TRUE;
}

DWORD SampleLoad(BOOL memory, const void* file, std::uint64_t offset, DWORD length, DWORD maxPlaybacks,
                 DWORD) {
  if (!file || !Ensure()) return 0;
  Chunk* chunk = nullptr;
  if (memory) {
    chunk = LoadChunkBytes(static_cast<const char*>(file) + offset, length, "a sample in memory");
  } else {
    const char* name = static_cast<const char*>(file);
    const std::string path = platform::ResolvePath(name);
    if (!platform::IsFile(path)) {
      Log("sound: no sound file %s", name);
      return 0;
    }
    chunk = LoadChunkFile(path);
  }
  if (!chunk) return 0;
  Sample sample;
  sample.chunk = chunk;
  // The slot number takes the handle's low four bits and 0 is no slot, which leaves 1 to 15; a
  // request for 0 becomes 1 and one for 40 becomes 15.
  sample.maxPlaybacks = std::clamp<DWORD>(maxPlaybacks, 1, kMaxPlaybacks);
  sample.channel.assign(sample.maxPlaybacks, -1);
  sample.started.assign(sample.maxPlaybacks, 0);
  // Taken only after decoding, so a long load does not hold up other threads that play samples.
  std::lock_guard lock(g_effectsMutex);
  const DWORD handle = g_nextSample++;
  g_samples.emplace(handle, std::move(sample));
  return handle;
}

// Picks a slot without reserving it: until ChannelPlay starts the playback, another call can
// return the same handle.
DWORD SampleGetChannel(DWORD handle, BOOL onlyNew) {
  std::lock_guard lock(g_effectsMutex);
  const auto it = g_samples.find(handle);
  if (it == g_samples.end()) return 0;
  const Sample& sample = it->second;
  size_t oldest = 0;
  for (size_t slot = 0; slot < sample.maxPlaybacks; ++slot) {
    const DWORD playback = (handle << 4) | static_cast<DWORD>(slot + 1);
    if (!SlotPlays(sample, slot, playback)) return playback;
    if (sample.started[slot] < sample.started[oldest]) oldest = slot;
  }
  if (onlyNew) return 0;
  // All slots are playing, so the one started longest ago is offered. With starts 7, 5 and 9 on
  // sample 3 that is slot 1, handle (3 << 4) | 2 = 50.
  return (handle << 4) | static_cast<DWORD>(oldest + 1);
}

BOOL ChannelPlay(DWORD playback, BOOL restart) {
  std::lock_guard lock(g_effectsMutex);
  const auto it = g_samples.find(playback >> 4);
  // For a low part of 0 this wraps to a huge value; the next line rejects that case before the
  // slot is used as an index.
  const size_t slot = (playback & 0xF) - 1;
  if (it == g_samples.end() || (playback & 0xF) == 0 || slot >= it->second.maxPlaybacks) return FALSE;
  Sample& sample = it->second;
  const int previous = sample.channel[slot];
  if (SlotPlays(sample, slot, playback)) {
    if (!restart) return TRUE;
    mix::HaltChannel(previous);
  }
  // The mixer chooses the channel, so a slot may move to another one at each start. On failure the
  // slot's old records stay as they were.
  const int ch = mix::PlayChannel(-1, sample.chunk, 0);
  if (ch < 0) return FALSE;
  sample.channel[slot] = ch;
  // Counted up from 1, so a slot that has never played, with 0, ranks as older than any that has.
  sample.started[slot] = ++g_starts;
  g_channelOwner[ch] = playback;
  return TRUE;
}

// Names must match exactly, including case; an unknown one gives null.
FARPROC Lookup(const char* name) {
  static const std::map<std::string, FARPROC> kExports = {
      {"BASS_Init", reinterpret_cast<FARPROC>(&Init)},
      {"BASS_Start", reinterpret_cast<FARPROC>(&Start)},
      {"BASS_Stop", reinterpret_cast<FARPROC>(&Stop)},
      {"BASS_Free", reinterpret_cast<FARPROC>(&Free)},
      {"BASS_SampleLoad", reinterpret_cast<FARPROC>(&SampleLoad)},
      {"BASS_SampleGetChannel", reinterpret_cast<FARPROC>(&SampleGetChannel)},
      {"BASS_ChannelPlay", reinterpret_cast<FARPROC>(&ChannelPlay)},
  };
  const auto it = kExports.find(name);
  return it == kExports.end() ? nullptr : it->second;
}

// The entry points must have the types the engine calls them with.
static_assert(std::is_same_v<decltype(&Init), platform::effects::InitFn>);
static_assert(std::is_same_v<decltype(&SampleLoad), platform::effects::SampleLoadFn>);
static_assert(std::is_same_v<decltype(&SampleGetChannel), platform::effects::SampleGetChannelFn>);
static_assert(std::is_same_v<decltype(&ChannelPlay), platform::effects::ChannelPlayFn>);

}  // namespace

namespace platform {

void RegisterEffectsLibrary() { RegisterModule("bass.dll", Lookup); }

}  // namespace platform

namespace platform::sound_internal {

// ShutdownAudio calls this after halting the channels and before closing the mixer, so no chunk is
// freed while it still sounds.
void CloseEffects() {
  std::lock_guard lock(g_effectsMutex);
  FreeAllLocked();
}

}  // namespace platform::sound_internal
