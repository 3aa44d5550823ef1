// SDL_mixer, loaded when the first sound needs it rather than with the program: the mixer brings
// some forty libraries (synthesiser, codecs, sound servers) that a player who hears nothing never
// needs in memory. Until Load has succeeded every call here does nothing and answers 0 (or null).
// Internal to platform/sound.
#pragma once

#include <SDL2/SDL_mixer.h>

namespace platform::audio::mix {

// Loads the library and finds its calls, once; false (with the reason in *why) when it cannot.
bool Load(const char** why = nullptr);
bool Loaded();

int OpenAudio(int frequency, Uint16 format, int channels, int chunkSize);
void CloseAudio();
int Init(int flags);
void Quit();
int QuerySpec(int* frequency, Uint16* format, int* channels);
int AllocateChannels(int count);
int ReserveChannels(int count);
void ChannelFinished(void (*done)(int channel));
Mix_Chunk* LoadWAV_RW(SDL_RWops* source, int freeSource);
void FreeChunk(Mix_Chunk* chunk);
int PlayChannel(int channel, Mix_Chunk* chunk, int loops);
int HaltChannel(int channel);
int Playing(int channel);
void Resume(int channel);
Mix_Music* LoadMUS(const char* file);
void FreeMusic(Mix_Music* music);
int PlayMusic(Mix_Music* music, int loops);
int HaltMusic();
int PlayingMusic();

}  // namespace platform::audio::mix
