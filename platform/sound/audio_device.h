// The one audio output of the process, shared by the system player, the music commands and the
// effects library. It opens on first use: SDL's chosen driver, else SDL's silent "dummy" driver
// (which consumes sound at real-time pace, so waits and polls still see sounds end), else none,
// in which case everything is accepted and nothing is heard. Internal to platform/sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sound/mixer.h"

namespace platform::audio {

using mix::Chunk;
using mix::kChannelCount;
using mix::kSystemChannel;

// Opens the device when it is not open yet; true when a mixer runs (perhaps a silent one).
bool Ensure();
// The SDL driver in use ("alsa", "dummy", "disk", ...), or "" when none is open.
std::string DriverName();

// A sound decoded whole from a file (WAV, MP3, Ogg Vorbis) or from bytes; null with one log line
// naming `what` when it cannot be read. Freed by mix::FreeChunk.
Chunk* LoadChunkFile(const std::string& path);
Chunk* LoadChunkBytes(const void* data, std::size_t size, const char* what);

// How many sounds have ended on that channel so far (also when stopped early).
std::uint64_t FinishedCount(int channel);
// Waits until the channel's end count passes `seen`, at most `timeoutMs`; true when it did.
bool WaitFinished(int channel, std::uint64_t seen, std::uint32_t timeoutMs);

// One log line of the sound layer, to the sink SetSoundLog names.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform::audio
