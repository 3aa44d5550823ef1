// The sound layer's own mixer over SDL2's audio output: numbered channels that each play one
// decoded sound (the system player's voice and the effects) and one music stream decoded as it
// plays, added together and clipped to 16 bits on SDL's audio thread. The device always plays
// 16-bit stereo at 44100 Hz (SDL converts for the hardware). Until Open has succeeded, and after
// Close, every call does nothing and answers false, -1 or null. Internal to platform/sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio::mix {

// Channel 0 is the system player's one voice; the others mix effects.
inline constexpr int kSystemChannel = 0;
inline constexpr int kChannelCount = 24;

// A sound decoded whole to the device's format: interleaved stereo samples.
struct Chunk {
  std::vector<std::int16_t> samples;
  std::size_t Frames() const { return samples.size() / 2; }
  std::uint32_t Milliseconds() const;
};

// A music file, decoded as it plays.
struct Music;

// Opens the device on the driver SDL picks (SDL_AUDIODRIVER names one); false with SDL's error.
bool Open();
// Stops everything and closes the device (chunks and music stay the callers').
void Close();
// The SDL driver in use, "" when closed.
std::string DriverName();

// Called on the audio thread when a channel's sound ends, and on the caller's thread when a
// playing channel is halted or given another sound.
void ChannelFinished(void (*done)(int channel));

// Plays `chunk` on `channel`, or on the first free effects channel when it is -1, `loops` more
// times after the first (-1: until halted). The channel, or -1 when none is free.
int PlayChannel(int channel, const Chunk* chunk, int loops);
// Halts one channel at once (-1: all of them).
void HaltChannel(int channel);
bool Playing(int channel);
// Halts every channel that plays the chunk, then frees it.
void FreeChunk(Chunk* chunk);

// Opens a music file for streaming; null with the reason in *why.
Music* LoadMusic(const std::string& path, std::string* why);
// Halts the music when it is this one's, then frees it.
void FreeMusic(Music* music);
// Plays the music from its beginning, once or until halted; false when the device is closed.
bool PlayMusic(Music* music, bool repeat);
void HaltMusic();
bool PlayingMusic();

}  // namespace platform::audio::mix
