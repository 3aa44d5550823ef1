/*
 * Binds a sound effects DLL at run time and turns sound files, memory blocks, program resources
 * and records into sample handles. LoadAudioDll comes first: until it succeeds, lookups, loads and
 * playback return 0. It fills one of two function tables, and AUDIO_OLDER_API then tells the load
 * and play methods which one to call. Handles are kept by name for FindSample, and 0 stands for no
 * sample throughout.
 */
#include "engine/resources/audio_library.h"

#include "engine/base/day_log.h"
#include "platform/base/path.h"
#include "platform/resources/resources.h"
#include "platform/window/window.h"

namespace {

constexpr const char* kLibraryName = "bass.dll";
// Every sample may play three times at once.
constexpr DWORD kPlaybacksPerSample = 3;
constexpr DWORD kSampleFlags = 0x20000;

// Clears the flag on a missing name and never sets it, so one flag can gather the outcome of many
// lookups and every missing name gets its own log line.
template <typename Fn>
Fn Entry(HMODULE module, const char* name, bool* complete) {
  Fn fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
  if (!fn) {
    GameLog("sound: the effects library %s has no %s; effects go to the system player", kLibraryName, name);
    *complete = false;
  }
  return fn;
}

}  // namespace

// Both callbacks are optional: without the first, no record is ever found; without the second, a
// found record is not released here.
void AudioLibrary::SetRecordAccess(FindRecordFn find, UnloadRecordFn unload) {
  m_findRecord = std::move(find);
  m_unloadRecord = std::move(unload);
}

// A repeated call returns the module already loaded. The entry points are gathered in locals and
// copied to the members only when the set is complete, so a failed attempt leaves the object as it
// was.
HMODULE AudioLibrary::LoadAudioDll() {
  if (IsLoaded()) return m_module;
  if (!platform::IsFile(platform::ProgramDir() + kLibraryName)) return nullptr;
  HMODULE module = LoadLibraryA(kLibraryName);
  if (!module) return nullptr;

  // A library without an entry point it needs is not used: calling a missing one would crash.
  bool complete = true;
  // Decided before any other lookup, because the same exported names take different parameters in
  // the two generations: init has one more argument in the newer one.
  const bool older = GetProcAddress(module, "BASS_SamplePlayEx") != nullptr;
  Older o;
  Newer n;
  if (older) {
    o.init = Entry<platform::effects::InitOldFn>(module, "BASS_Init", &complete);
    o.sampleLoad = Entry<platform::effects::SampleLoadOldFn>(module, "BASS_SampleLoad", &complete);
    o.samplePlayEx = Entry<platform::effects::SamplePlayExFn>(module, "BASS_SamplePlayEx", &complete);
  } else {
    n.init = Entry<platform::effects::InitFn>(module, "BASS_Init", &complete);
    n.sampleLoad = Entry<platform::effects::SampleLoadFn>(module, "BASS_SampleLoad", &complete);
    n.sampleGetChannel =
        Entry<platform::effects::SampleGetChannelFn>(module, "BASS_SampleGetChannel", &complete);
    n.channelPlay = Entry<platform::effects::ChannelPlayFn>(module, "BASS_ChannelPlay", &complete);
  }
  const auto start = Entry<platform::effects::StartFn>(module, "BASS_Start", &complete);
  const auto stop = Entry<platform::effects::StopFn>(module, "BASS_Stop", &complete);
  const auto free = Entry<platform::effects::FreeFn>(module, "BASS_Free", &complete);
  if (!complete) {
    FreeLibrary(module);
    return nullptr;
  }

  m_older = o;
  m_newer = n;
  m_start = start;
  m_stop = stop;
  m_free = free;
  if (older) {
    m_flags |= AUDIO_OLDER_API;
    m_older.init(-1, 44100, 0, GetMainWindow());
  } else {
    // Unloading clears only AUDIO_LOADED, so this bit may still be set from an earlier load.
    m_flags &= ~AUDIO_OLDER_API;
    m_newer.init(-1, 44100, 0, GetMainWindow(), nullptr);
  }
  m_start();
  m_module = module;
  m_flags |= AUDIO_LOADED;
  return module;
}

// Stop and free are code inside the DLL, so they must run before FreeLibrary.
void AudioLibrary::UnloadAudioDll() {
  if (!IsLoaded()) return;
  m_stop();
  m_free();
  FreeLibrary(m_module);
  m_module = nullptr;
  // The handles belong to the library just freed; names must be loaded again after the next
  // LoadAudioDll.
  m_samples.clear();
  m_flags &= ~AUDIO_LOADED;
}

// Looks only at what is already stored and never triggers a load.
DWORD AudioLibrary::FindSample(const std::string& name) const {
  if (!IsLoaded()) return 0;
  const auto it = m_samples.find(name);
  return it == m_samples.end() ? 0 : it->second;
}

DWORD AudioLibrary::LoadFromMemory(const void* data, DWORD length) {
  if (!IsLoaded()) return 0;
  return (m_flags & AUDIO_OLDER_API)
             ? m_older.sampleLoad(TRUE, data, 0, length, kPlaybacksPerSample, kSampleFlags)
             : m_newer.sampleLoad(TRUE, data, 0, length, kPlaybacksPerSample, kSampleFlags);
}

DWORD AudioLibrary::LoadFromFile(const std::string& name) {
  if (!IsLoaded()) return 0;
  const char* file = name.c_str();
  return (m_flags & AUDIO_OLDER_API)
             ? m_older.sampleLoad(FALSE, file, 0, 0, kPlaybacksPerSample, kSampleFlags)
             : m_newer.sampleLoad(FALSE, file, 0, 0, kPlaybacksPerSample, kSampleFlags);
}

// The record name is rebuilt from the name part, so "click" asks for "click.sound".
DWORD AudioLibrary::LoadFromRecord(const std::string& name) {
  if (!m_findRecord) return 0;
  const std::optional<SoundRecordBytes> record = m_findRecord(platform::SplitPathParts(name).name + ".sound");
  if (!record) return 0;
  const DWORD sample = record->data ? LoadFromMemory(record->data, record->length) : 0;
  // Runs even when the record had no data or the load failed, so each record found is given back.
  if (m_unloadRecord) m_unloadRecord(record->id);
  return sample;
}

// A failed load is not remembered: it neither hides a later attempt nor replaces a handle already
// stored under the key.
void AudioLibrary::Store(const std::string& key, DWORD sample) {
  if (sample != 0) m_samples[key] = sample;
}

DWORD AudioLibrary::LoadSampleFromResource(int id, const std::string& key, const char* type) {
  if (!IsLoaded()) return 0;
  // The null name means the executable's own module, so resources held in a DLL are not found.
  const HMODULE program = GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(program, MAKEINTRESOURCEA(id), type);
  if (!resource) {
    GameLog("sound: no sound resource %d of type %s", id, type ? type : "");
    return 0;
  }
  const DWORD sample =
      LoadFromMemory(LockResource(LoadResource(program, resource)), SizeofResource(program, resource));
  Store(key, sample);
  return sample;
}

// Loads anew on every call without looking in the stored samples. The key is the name as given:
// "click" is read from the record "click.sound" but stored as "click", so FindSample needs that
// same spelling.
DWORD AudioLibrary::LoadSample(const std::string& name) {
  if (!IsLoaded()) return 0;
  const std::string ext = platform::SplitPathParts(name).ext;
  DWORD sample = 0;
  if (ext == ".wav" || ext == ".mp3" || ext == ".ogg") {
    sample = LoadFromFile(name);
  } else if (ext == ".sound") {
    sample = LoadFromFile(name);
    // A file on disk takes precedence over the record of the same name.
    if (sample == 0) sample = LoadFromRecord(name);
  } else if (ext.empty()) {
    sample = LoadFromRecord(name);
  } else {
    GameLog("sound: %s is not a kind of sound file that is loaded (.wav, .mp3, .ogg, .sound)", name.c_str());
  }
  Store(name, sample);
  return sample;
}

// The older interface plays a sample in one call; the newer one first gets a channel for the
// sample and then starts that channel.
DWORD AudioLibrary::PlaySample(DWORD sample, UINT volume) {
  if (!IsLoaded()) return 0;
  if (m_flags & AUDIO_OLDER_API)
    return m_older.samplePlayEx(sample, 0, -1, static_cast<int>(volume), -101, -1);
  return m_newer.channelPlay(m_newer.sampleGetChannel(sample, FALSE), TRUE);
}

AudioLibrary& ProcessAudioLibrary() {
  // Built on the first call and shared by all callers, so unloading through one of them drops the
  // samples of all.
  static AudioLibrary library;
  return library;
}
