// The optional effects library and the samples loaded into it: the audio side of the resource
// manager, which keeps it because samples outlive any one game object. The library is the module
// "bass.dll", used only when a file of that name lies in the program's folder; its two
// interfaces are told apart by the entry point "BASS_SamplePlayEx" (older). UI thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/base/module.h"
#include "platform/base/types.h"
#include "platform/sound/effects_library.h"

// Audio flags.
inline constexpr UINT AUDIO_LOADED = 0x1;     // the library is loaded
inline constexpr UINT AUDIO_OLDER_API = 0x2;  // it has the older interface (stays after unloading)

// A raw ".sound" resource of the resource manager's table, as the record route reads it.
struct SoundRecordBytes {
  const void* data = nullptr;
  DWORD length = 0;
  UINT id = 0;  // the record, for unloading its bytes afterwards
};

class AudioLibrary {
 public:
  // Finds the record of a name key ("tile.sound") and loads its bytes; unloads them by id.
  using FindRecordFn = std::function<std::optional<SoundRecordBytes>(const std::string& nameKey)>;
  using UnloadRecordFn = std::function<void(UINT id)>;

  // The resource manager's lookups for the record route of LoadSample; without them the route
  // finds nothing.
  void SetRecordAccess(FindRecordFn find, UnloadRecordFn unload);

  // Loads and starts the library (see the header comment): its handle, or null when the file is
  // not there, the module does not load or lacks an entry point it needs. A second call answers
  // the loaded handle.
  HMODULE LoadAudioDll();
  // Stops and frees the library, forgets every sample, clears the loaded flag.
  void UnloadAudioDll();
  UINT GetAudioFlags() const { return m_flags; }
  bool IsLoaded() const { return (m_flags & AUDIO_LOADED) != 0; }

  // The sample stored under the name, or 0; always 0 while the library is not loaded.
  DWORD FindSample(const std::string& name) const;
  // Loads the embedded resource (id, type) of the program as a sample stored under `key`.
  DWORD LoadSampleFromResource(int id, const std::string& key, const char* type);
  // Loads a sound by name: ".wav", ".mp3" and ".ogg" (exactly so spelled) from the file;
  // ".sound" from the file, else from the record of that name; no extension from the record;
  // anything else is refused. Stored under the name as given.
  DWORD LoadSample(const std::string& name);
  // Plays a sample once: at `volume` through the older interface, or through a new playback.
  DWORD PlaySample(DWORD sample, UINT volume);

  size_t SampleCount() const { return m_samples.size(); }

 private:
  DWORD LoadFromMemory(const void* data, DWORD length);
  DWORD LoadFromFile(const std::string& name);
  DWORD LoadFromRecord(const std::string& name);
  void Store(const std::string& key, DWORD sample);

  HMODULE m_module = nullptr;
  UINT m_flags = 0;
  std::map<std::string, DWORD> m_samples;
  FindRecordFn m_findRecord;
  UnloadRecordFn m_unloadRecord;

  struct Older {
    platform::effects::InitOldFn init = nullptr;
    platform::effects::SampleLoadOldFn sampleLoad = nullptr;
    platform::effects::SamplePlayExFn samplePlayEx = nullptr;
  } m_older;
  struct Newer {
    platform::effects::InitFn init = nullptr;
    platform::effects::SampleLoadFn sampleLoad = nullptr;
    platform::effects::SampleGetChannelFn sampleGetChannel = nullptr;
    platform::effects::ChannelPlayFn channelPlay = nullptr;
  } m_newer;
  platform::effects::StartFn m_start = nullptr;
  platform::effects::StopFn m_stop = nullptr;
  platform::effects::FreeFn m_free = nullptr;
};

// The process's one audio library, held for the resource manager.
AudioLibrary& ProcessAudioLibrary();
