// The optional effects library's entry points, as the engine finds them by name in the module
// "bass.dll" (LoadLibraryA, GetProcAddress). Two interfaces exist: the older one plays a sample
// in one call ("BASS_SamplePlayEx"); the newer one takes a playback of the sample first
// ("BASS_SampleGetChannel") and then plays it ("BASS_ChannelPlay"). Sample and playback handles
// are non-zero; 0 means failure. The library over the sound layer's mixer that
// RegisterEffectsLibrary makes loadable has the newer interface.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

namespace platform::effects {

// Both: "BASS_Start", "BASS_Stop", "BASS_Free".
using StartFn = BOOL (*)();
using StopFn = BOOL (*)();
using FreeFn = BOOL (*)();

// Older interface.
// "BASS_Init": (device, output rate, flags, main window).
using InitOldFn = BOOL (*)(int device, DWORD rate, DWORD flags, void* window);
// "BASS_SampleLoad": from memory (memory = TRUE: `file` points at the bytes) or a file name;
// at most `maxPlaybacks` playbacks of the sample at once.
using SampleLoadOldFn = DWORD (*)(BOOL memory, const void* file, DWORD offset, DWORD length,
                                  DWORD maxPlaybacks, DWORD flags);
// "BASS_SamplePlayEx": (sample, start, rate or -1, volume 0-100, pan or -101, loop or -1) ->
// playback.
using SamplePlayExFn = DWORD (*)(DWORD sample, DWORD start, int rate, int volume, int pan, int loop);

// Newer interface.
using InitFn = BOOL (*)(int device, DWORD rate, DWORD flags, void* window, void* reserved);
using SampleLoadFn = DWORD (*)(BOOL memory, const void* file, std::uint64_t offset, DWORD length,
                               DWORD maxPlaybacks, DWORD flags);
// "BASS_SampleGetChannel": a playback of the sample; with onlyNew FALSE the oldest playback is
// taken over when all are busy.
using SampleGetChannelFn = DWORD (*)(DWORD sample, BOOL onlyNew);
// "BASS_ChannelPlay": starts the playback (from the beginning again when restart is TRUE).
using ChannelPlayFn = BOOL (*)(DWORD playback, BOOL restart);

}  // namespace platform::effects
