// Sound for the client: the system player (PlaySoundA, sndPlaySoundA: one voice), the music
// command strings (mciSendStringA) and the optional effects library, all mixed by the sound
// layer onto one SDL output device. Without an audio device everything is silent but behaves the same: sounds
// still take their time on SDL's silent driver. A sound that cannot be found or read writes one line to the
// program's log and plays nothing.
#pragma once

#include <functional>
#include <string>

#include "platform/base/module.h"
#include "platform/base/types.h"

// PlaySoundA / sndPlaySoundA flags (their values are the system's).
inline constexpr DWORD SND_SYNC = 0x0000;       // return when the sound has ended
inline constexpr DWORD SND_ASYNC = 0x0001;      // return at once
inline constexpr DWORD SND_NODEFAULT = 0x0002;  // no default sound when this one is missing (never one here)
inline constexpr DWORD SND_MEMORY = 0x0004;     // the name points at a WAV file's bytes
inline constexpr DWORD SND_NOSTOP = 0x0010;     // while a sound plays, play nothing and answer FALSE
inline constexpr DWORD SND_FILENAME = 0x00020000;
inline constexpr DWORD SND_RESOURCE = 0x00040004;  // the name carries a resource number

// Plays one sound on the system player's one voice, stopping the sound it plays unless
// SND_NOSTOP. The sound is a file (relative names resolve against the program's folder), a
// numbered embedded resource of `module` (type "WAVE" or "SOUND"), or WAV bytes in memory. Null
// stops the voice. FALSE when nothing was played.
BOOL PlaySoundA(const char* sound, HMODULE module, DWORD flags);
// PlaySoundA without a module.
BOOL sndPlaySoundA(const char* sound, UINT flags);

using MCIERROR = DWORD;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = 259;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
inline constexpr MCIERROR MCIERR_DEVICE_OPEN = 265;
inline constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
inline constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;
inline constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = 266;

// Runs one music command and writes its answer (empty unless the command answers) into
// `answer` when given. Words are separated by spaces; a device name holding spaces is written in
// double quotes. The commands: "open <file>" (the file's name is the device's name), "play
// <device> [repeat]", "seek <device> to start" (stops and rewinds), "status <device> mode"
// (answers "playing" or "stopped") and "close <device>". One device plays at a time. 0 on
// success, else an MCIERR_ code. `callbackWindow` is not used.
MCIERROR mciSendStringA(const char* command, char* answer, UINT answerLength, void* callbackWindow);

namespace platform {

// Makes the effects library loadable as "bass.dll" (LoadLibraryA): the in-process mixer that
// plays several loaded samples at once. The program calls it at start.
void RegisterEffectsLibrary();

// Where the sound layer's log lines go (one line each, without a line end): standard error
// until the program names its log (the engine hands them to its day log). An empty function
// goes back to standard error.
void SetSoundLog(std::function<void(const char* line)> sink);

// One request of the system player (PlaySoundA, sndPlaySoundA) as it was handled.
struct SoundRequest {
  enum class Source { kStop, kFile, kResource, kMemory };
  Source source = Source::kStop;
  std::string file;             // kFile: the name as given
  int resourceId = 0;           // kResource: its number
  const void* bytes = nullptr;  // kMemory: the caller's WAV bytes (to compare with, not to keep)
  DWORD flags = 0;
  BOOL played = FALSE;  // what the call answered
};
// Tells `observer` of every system player request once it is handled, on the calling thread (tests
// check which sounds a road plays; the program sets none). An empty function stops the telling.
void SetSoundObserver(std::function<void(const SoundRequest& request)> observer);

// Stops every sound, frees everything loaded and closes the device; the next sound opens it
// again, with the driver SDL_AUDIODRIVER names then (tests switch drivers this way).
void ShutdownAudio();

}  // namespace platform
