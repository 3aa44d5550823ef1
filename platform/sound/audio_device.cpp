#include "platform/sound/audio_device.h"

#include <SDL2/SDL.h>

#include <array>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>

#include "platform/base/text.h"
#include "platform/sound/mixer_library.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_internal.h"

namespace mix = platform::audio::mix;

namespace platform::audio {
namespace {

enum class State { kClosed, kOpen, kNone };

std::mutex g_logMutex;
std::function<void(const char*)> g_logSink;

std::mutex g_deviceMutex;
State g_state = State::kClosed;
std::string g_driver;

// Ends per channel, counted by SDL_mixer's audio thread; guarded by their own lock so that the
// callback never waits for anything the other threads hold while they call SDL_mixer.
std::mutex g_finishMutex;
std::condition_variable g_finished;
std::array<std::uint64_t, kChannelCount> g_finishCounts{};

void OnChannelFinished(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  {
    std::lock_guard lock(g_finishMutex);
    ++g_finishCounts[channel];
  }
  g_finished.notify_all();
}

bool TryOpen() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (mix::OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

bool OpenLocked() {
  if (g_state == State::kOpen) return true;
  if (g_state == State::kNone) return false;
  const char* why = nullptr;
  if (!mix::Load(&why)) {
    Log("sound: %s; sound is silent", why ? why : "no mixer");
    g_state = State::kNone;
    return false;
  }
  if (!TryOpen()) {
    Log("sound: no audio device (%s); sound is silent", SDL_GetError());
    // SDL's silent driver still plays at real-time pace, so sounds end when they should.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool silent = TryOpen();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!silent) {
      Log("sound: the silent audio driver cannot start either: %s", SDL_GetError());
      g_state = State::kNone;
      return false;
    }
  }
  mix::Init(MIX_INIT_OGG | MIX_INIT_MP3);
  mix::AllocateChannels(kChannelCount);
  mix::ReserveChannels(kSystemChannel + 1);
  mix::ChannelFinished(OnChannelFinished);
  const char* driver = SDL_GetCurrentAudioDriver();
  g_driver = driver ? driver : "";
  g_state = State::kOpen;
  return true;
}

}  // namespace

bool Ensure() {
  std::lock_guard lock(g_deviceMutex);
  return OpenLocked();
}

std::string DriverName() {
  std::lock_guard lock(g_deviceMutex);
  return g_state == State::kOpen ? g_driver : std::string();
}

Mix_Chunk* LoadChunkFile(const std::string& path) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  Mix_Chunk* chunk = rw ? mix::LoadWAV_RW(rw, 0) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!chunk) Log("sound: cannot play %s: %s", path.c_str(), SDL_GetError());
  return chunk;
}

Mix_Chunk* LoadChunkBytes(const void* data, std::size_t size, const char* what) {
  if (!data || size == 0 || size > 0x7FFFFFFF) {
    Log("sound: cannot play %s: no sound data", what);
    return nullptr;
  }
  // The reader is closed here: SDL_mixer does not close it on every failure when asked to.
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  Mix_Chunk* chunk = rw ? mix::LoadWAV_RW(rw, 0) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!chunk) Log("sound: cannot play %s: %s", what, SDL_GetError());
  return chunk;
}

std::uint32_t ChunkMilliseconds(const Mix_Chunk* chunk) {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!chunk || !mix::QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return 0;
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  if (frameBytes == 0) return 0;
  return static_cast<std::uint32_t>(chunk->alen / frameBytes * 1000 / static_cast<std::uint64_t>(freq));
}

std::uint64_t FinishedCount(int channel) {
  std::lock_guard lock(g_finishMutex);
  return channel >= 0 && channel < kChannelCount ? g_finishCounts[channel] : 0;
}

bool WaitFinished(int channel, std::uint64_t seen, std::uint32_t timeoutMs) {
  if (channel < 0 || channel >= kChannelCount) return false;
  std::unique_lock lock(g_finishMutex);
  return g_finished.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return g_finishCounts[channel] != seen; });
}

void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = platform::FormatV(1024, format, args);
  va_end(args);
  std::function<void(const char*)> sink;
  {
    std::lock_guard lock(g_logMutex);
    sink = g_logSink;
  }
  if (sink)
    sink(line.c_str());
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace platform::audio

namespace platform {

void SetSoundLog(std::function<void(const char*)> sink) {
  std::lock_guard lock(audio::g_logMutex);
  audio::g_logSink = std::move(sink);
}

void ShutdownAudio() {
  // Each part frees what it holds first; they take their own locks, never inside the device's.
  bool open;
  {
    std::lock_guard lock(audio::g_deviceMutex);
    open = audio::g_state == audio::State::kOpen;
  }
  if (open) {
    mix::HaltChannel(-1);
    mix::HaltMusic();
  }
  sound_internal::CloseSystemPlayer();
  sound_internal::CloseAllMusic();
  sound_internal::CloseEffects();
  std::lock_guard lock(audio::g_deviceMutex);
  if (audio::g_state == audio::State::kOpen) {
    mix::ChannelFinished(nullptr);
    mix::CloseAudio();
    mix::Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  audio::g_state = audio::State::kClosed;
  audio::g_driver.clear();
}

}  // namespace platform
