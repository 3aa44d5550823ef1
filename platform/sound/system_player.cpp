// The system player: one voice on the device's reserved channel.
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include "platform/base/fake_time.h"
#include "platform/base/path.h"
#include "platform/resources/resources.h"
#include "platform/sound/audio_device.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_internal.h"

namespace mix = platform::audio::mix;

namespace {

using platform::audio::Chunk;

std::mutex g_mutex;
Chunk* g_current = nullptr;  // what the voice plays or played last

// The bytes of a WAV file in memory: its length comes from its own RIFF header, as the caller
// hands only a pointer.
Chunk* ChunkFromMemory(const char* bytes) {
  if (std::memcmp(bytes, "RIFF", 4) != 0) {
    platform::audio::Log("sound: the sound in memory is not a WAV file");
    return nullptr;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  const DWORD riffLength = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<DWORD>(b[7]) << 24);
  return platform::audio::LoadChunkBytes(bytes, std::size_t{riffLength} + 8, "a sound in memory");
}

Chunk* ChunkFromResource(const char* name, HMODULE module) {
  HRSRC resource = FindResourceA(module, name, "WAVE");
  if (!resource) resource = FindResourceA(module, name, "SOUND");
  const int id = static_cast<int>(reinterpret_cast<UINT_PTR>(name));
  if (!resource) {
    platform::audio::Log("sound: no sound resource %d", id);
    return nullptr;
  }
  const std::string what = "sound resource " + std::to_string(id);
  return platform::audio::LoadChunkBytes(LockResource(LoadResource(module, resource)),
                                         SizeofResource(module, resource), what.c_str());
}

Chunk* ChunkFromFile(const char* name) {
  const std::string path = platform::ResolvePath(name);
  if (!platform::IsFile(path)) {
    platform::audio::Log("sound: no sound file %s", name);
    return nullptr;
  }
  return platform::audio::LoadChunkFile(path);
}

std::mutex g_observerMutex;
std::function<void(const platform::SoundRequest&)> g_observer;

void Tell(const char* sound, DWORD flags, BOOL played) {
  std::function<void(const platform::SoundRequest&)> observer;
  {
    std::lock_guard lock(g_observerMutex);
    observer = g_observer;
  }
  if (!observer) return;
  using Source = platform::SoundRequest::Source;
  platform::SoundRequest request;
  request.flags = flags;
  request.played = played;
  if (!sound) {
    request.source = Source::kStop;
  } else if ((flags & SND_RESOURCE) == SND_RESOURCE) {
    request.source = Source::kResource;
    if (IS_INTRESOURCE(sound)) request.resourceId = static_cast<int>(reinterpret_cast<UINT_PTR>(sound));
  } else if (flags & SND_MEMORY) {
    request.source = Source::kMemory;
    request.bytes = sound;
  } else {
    request.source = Source::kFile;
    request.file = sound;
  }
  observer(request);
}

BOOL Play(const char* sound, HMODULE module, DWORD flags) {
  using namespace platform::audio;
  if (!Ensure()) return sound != nullptr;  // no device at all: accepted, not heard
  if (!sound) {
    mix::HaltChannel(kSystemChannel);
    return TRUE;
  }
  if ((flags & SND_NOSTOP) && mix::Playing(kSystemChannel)) return FALSE;

  {
    // A sound that has ended is freed before the next one is read, so the two are not held at once.
    std::lock_guard lock(g_mutex);
    if (g_current && !mix::Playing(kSystemChannel)) {
      mix::FreeChunk(g_current);
      g_current = nullptr;
    }
  }
  Chunk* chunk = nullptr;
  if ((flags & SND_RESOURCE) == SND_RESOURCE) {
    if (!IS_INTRESOURCE(sound)) {
      Log("sound: named sound resources do not exist");
      return FALSE;
    }
    chunk = ChunkFromResource(sound, module);
  } else if (flags & SND_MEMORY) {
    chunk = ChunkFromMemory(sound);
  } else {
    chunk = ChunkFromFile(sound);
  }
  if (!chunk) return FALSE;

  std::uint64_t seen = 0;
  {
    std::lock_guard lock(g_mutex);
    mix::HaltChannel(kSystemChannel);
    if (g_current) mix::FreeChunk(g_current);
    g_current = chunk;
    seen = FinishedCount(kSystemChannel);
    if (mix::PlayChannel(kSystemChannel, chunk, 0) < 0) {
      Log("sound: the system voice cannot play");
      return FALSE;
    }
  }
  // A synchronous sound holds the caller for its length; the margin covers the device's buffer.
  // Under a fake clock the caller's time does not move while it waits, so it returns at once.
  if ((flags & SND_ASYNC) == 0 && !platform::IsFakeTimeSource())
    WaitFinished(kSystemChannel, seen, chunk->Milliseconds() + 2000);
  return TRUE;
}

}  // namespace

BOOL PlaySoundA(const char* sound, HMODULE module, DWORD flags) {
  const BOOL played = Play(sound, module, flags);
  Tell(sound, flags, played);
  return played;
}

BOOL sndPlaySoundA(const char* sound, UINT flags) { return PlaySoundA(sound, nullptr, flags); }

namespace platform {

void SetSoundObserver(std::function<void(const SoundRequest& request)> observer) {
  std::lock_guard lock(g_observerMutex);
  g_observer = std::move(observer);
}

}  // namespace platform

namespace platform::sound_internal {

void CloseSystemPlayer() {
  std::lock_guard lock(g_mutex);
  if (g_current) mix::FreeChunk(g_current);
  g_current = nullptr;
}

}  // namespace platform::sound_internal
