#include "platform/sound/audio_device.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <array>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>

#include "platform/base/system.h"
#include "platform/base/text.h"
#include "platform/sound/decoders.h"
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

// Ends per channel, counted by the mixer's audio thread; guarded by their own lock so that the
// callback never waits for anything the other threads hold while they call the mixer.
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

// ALSA's error lines go nowhere.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library writes its own lines to the terminal while SDL looks for a device (eight on a
// machine without one). The library is process-wide: taken here with a handler that keeps
// quiet, it is the one SDL opens too. A verbose run keeps the lines.
void QuietAlsa() {
  static const bool done = [] {
    if (platform::VerboseRun()) return true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return true;  // no ALSA, no lines
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(ErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(&IgnoreAlsaError);
    return true;  // the library stays loaded: its handler must outlive SDL's use of it
  }();
  (void)done;
}

bool OpenLocked() {
  if (g_state == State::kOpen) return true;
  if (g_state == State::kNone) return false;
  QuietAlsa();
  if (!mix::Open()) {
    Log("sound: no sound device found; the game plays without sound");
    if (platform::VerboseRun()) Log("sound: %s", SDL_GetError());
    // SDL's silent driver still plays at real-time pace, so sounds end when they should.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool silent = mix::Open();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!silent) {
      Log("sound: the silent audio driver cannot start either: %s", SDL_GetError());
      g_state = State::kNone;
      return false;
    }
  }
  mix::ChannelFinished(OnChannelFinished);
  g_driver = mix::DriverName();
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

namespace {

Chunk* LoadChunk(std::unique_ptr<decode::Stream> stream, const char* what, std::string why) {
  auto chunk = std::make_unique<Chunk>();
  if (!stream || !decode::ReadAll(*stream, &chunk->samples, &why)) {
    Log("sound: cannot play %s: %s", what, why.c_str());
    return nullptr;
  }
  return chunk.release();
}

}  // namespace

Chunk* LoadChunkFile(const std::string& path) {
  std::string why;
  std::unique_ptr<decode::Stream> stream = decode::OpenFile(path, &why);
  return LoadChunk(std::move(stream), path.c_str(), std::move(why));
}

Chunk* LoadChunkBytes(const void* data, std::size_t size, const char* what) {
  std::string why;
  std::unique_ptr<decode::Stream> stream = decode::OpenBytes(data, size, &why);
  return LoadChunk(std::move(stream), what, std::move(why));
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
    mix::Close();
  }
  audio::g_state = audio::State::kClosed;
  audio::g_driver.clear();
}

}  // namespace platform
