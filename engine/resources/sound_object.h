// The engine's sound: one music file at a time through the music command strings, looped by a
// poll on the frame pump; and short effects, mixed by the optional effects library when it is
// enabled, else handed one at a time to the system player with no-stop (an effect asked for
// while another plays is dropped). Effects come from sound files, from the program's embedded
// "sound" resources and from files in the music folder. Muted, no effect plays. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/resources/audio_library.h"
#include "platform/base/module.h"
#include "platform/base/types.h"
#include "platform/sound/sound.h"

class SoundObject {
 public:
  // What the sound object calls of the system: the platform's own functions unless a test puts
  // recorders in their place.
  struct System {
    std::function<BOOL(const char* sound, HMODULE module, DWORD flags)> playSound;
    std::function<BOOL(const char* sound, UINT flags)> sndPlaySound;
    std::function<MCIERROR(const char* command, char* answer, UINT answerLength)> sendCommand;
  };

  SoundObject();
  ~SoundObject();
  SoundObject(const SoundObject&) = delete;
  SoundObject& operator=(const SoundObject&) = delete;

  // Music and folder sounds are this folder followed by their name (plain concatenation, so it
  // ends in a separator); at most 259 bytes are kept.
  void SetMusicDirectory(const char* path);
  // Closes open music and opens the music folder + name.
  void OpenMusic(const char* fileName);
  void OpenMusicFile();
  // Plays the open music and keeps it looping.
  void PlayMusic();
  void CloseMusic();
  void RewindMusic();
  // Every pump tick: on every 101st while music plays, restarts it when it has ended.
  void PollMusic();

  // Loads the effects library (the resource manager's); its handle, or null.
  HMODULE EnableEffects();
  void DisableEffects();
  // The sample of a sound file or record, loaded on first use; 0 without effects.
  DWORD GetSample(const char* name);
  // The sample of an embedded sound, cached under "系统音效<id><type>.sound"; 0 without effects.
  DWORD GetSystemEffectSample(int id, const char* type);
  DWORD PlaySample(DWORD sample);

  void PlaySoundFile(const char* name);
  void PlayResourceSound(int id, const char* type);
  void PlayDirSound(const char* name);

  // Muted, PlaySoundFile, PlayResourceSound and PlayDirSound play nothing; music is left alone.
  void SetMuted(bool muted) { m_muted = muted; }
  bool IsMuted() const { return m_muted; }

  bool IsMusicOpen() const { return m_musicOpen != 0; }
  bool IsMusicPlaying() const { return m_playing != 0; }
  bool IsMusicLooping() const { return m_looping != 0; }
  bool EffectsAvailable() const { return m_effectsAvailable != 0; }
  const std::string& MusicPath() const { return m_musicPath; }
  const std::string& MusicDirectory() const { return m_musicDirectory; }

  void SetSystemForTest(System system) { m_system = std::move(system); }

 private:
  MCIERROR Send(const std::string& command);

  char m_answer[260] = {};
  UINT m_musicOpen = 0;
  UINT m_playing = 0;
  UINT m_looping = 0;
  UINT m_volume = 50;
  UINT m_pollInterval = 100;
  UINT m_pollCountdown = 0;
  std::string m_musicPath;  // the open music file, quoted into every command
  std::string m_musicDirectory;
  UINT m_effectsAvailable = 0;
  bool m_muted = false;
  System m_system;
};
