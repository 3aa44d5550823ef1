/*
 * Drives music by building text commands around one stored path, and sends effects down one of two
 * routes. Opening stores the resolved path that play, seek, status and close then repeat, so it
 * must not change while music is open. Playing arms a countdown, and PollMusic uses it to ask for
 * the mode now and then and to restart stopped music. For effects, the availability flag picks
 * between cached samples in the shared audio library and the system player.
 */
#include "engine/resources/sound_object.h"

#include <cstdio>
#include <cstring>

#include "engine/base/day_log.h"
#include "platform/base/path.h"
#include "platform/resources/resources.h"

namespace {

// Flags of the system player for effects: file (or resource), no stop, asynchronous.
constexpr DWORD kFileEffect = SND_FILENAME | SND_NOSTOP | SND_ASYNC;      // 0x20011
constexpr DWORD kResourceEffect = SND_RESOURCE | SND_NOSTOP | SND_ASYNC;  // 0x40015
constexpr size_t kPathBytes = 259;

// The longest start of `text` of at most `limit` bytes that ends on a whole UTF-8 character.
std::string CutAtCharacter(const char* text, size_t limit) {
  std::string s = text ? text : "";
  if (s.size() <= limit) return s;
  // With a limit of 259 and a three-byte character at bytes 258 to 260, byte 259 is a continuation
  // byte, so the cut steps back to 258 and drops the whole character.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut);
}

}  // namespace

SoundObject::SoundObject()
    : m_system{&PlaySoundA, &sndPlaySoundA, [](const char* command, char* answer, UINT length) {
                 // No window is given to notify, so the end of the music is found by polling.
                 return mciSendStringA(command, answer, length, nullptr);
               }} {
  // What the platform's sound cannot play is a line of the engine's day log.
  platform::SetSoundLog([](const char* line) { GameLog("%s", line); });
}

SoundObject::~SoundObject() {
  CloseMusic();
  DisableEffects();
}

MCIERROR SoundObject::Send(const std::string& command) {
  return m_system.sendCommand(command.c_str(), m_answer, sizeof m_answer);
}

void SoundObject::SetMusicDirectory(const char* path) { m_musicDirectory = CutAtCharacter(path, kPathBytes); }

void SoundObject::OpenMusic(const char* fileName) {
  // Must come before m_musicPath changes, because the close command names the old path.
  CloseMusic();
  // The path goes into the commands in quotes, so it may hold spaces; it is resolved against
  // the program's folder, as the commands themselves would.
  const std::string path = platform::ResolvePath(m_musicDirectory + (fileName ? fileName : ""));
  if (path.find('"') != std::string::npos) {
    GameLog("sound: the music file %s cannot be named in a command", path.c_str());
    // With an empty path, a later OpenMusicFile does nothing.
    m_musicPath.clear();
    return;
  }
  m_musicPath = path;
  OpenMusicFile();
}

void SoundObject::OpenMusicFile() {
  if (m_musicOpen || m_musicPath.empty()) return;
  Send("open \"" + m_musicPath + "\"");
  m_musicOpen = 1;
}

void SoundObject::PlayMusic() {
  if (!m_musicOpen) return;
  Send("play \"" + m_musicPath + "\"");
  m_playing = 1;
  m_looping = 1;
  m_pollCountdown = m_pollInterval;
}

void SoundObject::CloseMusic() {
  if (!m_musicOpen) return;
  Send("close \"" + m_musicPath + "\"");
  m_musicOpen = 0;
  m_playing = 0;
  m_looping = 0;
}

void SoundObject::RewindMusic() { Send("seek \"" + m_musicPath + "\" to start"); }

void SoundObject::PollMusic() {
  if (!m_playing || !m_looping) return;
  // Counting 100 down to 0 takes 100 calls; the next one sends the status command.
  if (m_pollCountdown > 0) {
    --m_pollCountdown;
    return;
  }
  m_pollCountdown = m_pollInterval;
  // Cleared so that an answer left by an earlier command cannot be read as this one's.
  m_answer[0] = '\0';
  Send("status \"" + m_musicPath + "\" mode");
  if (std::strcmp(m_answer, "stopped") == 0) {
    m_playing = 0;
    // Stopped music stands at its end, so it goes back to the start before playing again.
    RewindMusic();
    PlayMusic();
  }
}

HMODULE SoundObject::EnableEffects() {
  HMODULE module = ProcessAudioLibrary().LoadAudioDll();
  if (module) m_effectsAvailable = 1;
  return module;
}

// Clears only the flag; the library and its samples are not released here.
void SoundObject::DisableEffects() { m_effectsAvailable = 0; }

DWORD SoundObject::GetSample(const char* name) {
  if (!m_effectsAvailable || !name) return 0;
  AudioLibrary& library = ProcessAudioLibrary();
  const DWORD sample = library.FindSample(name);
  return sample != 0 ? sample : library.LoadSample(name);
}

DWORD SoundObject::GetSystemEffectSample(int id, const char* type) {
  if (!m_effectsAvailable) return 0;
  char key[300];
  // Id 7 with type "wav" gives "系统音效7wav.sound"; a null type adds nothing, and a longer key is cut
  // to 299 bytes.
  std::snprintf(key, sizeof key, "系统音效%d%s%s", id, type ? type : "", ".sound");
  AudioLibrary& library = ProcessAudioLibrary();
  const DWORD sample = library.FindSample(key);
  return sample != 0 ? sample : library.LoadSampleFromResource(id, key, type);
}

DWORD SoundObject::PlaySample(DWORD sample) { return ProcessAudioLibrary().PlaySample(sample, m_volume); }

void SoundObject::PlaySoundFile(const char* name) {
  if (m_muted || !name) return;
  if (m_effectsAvailable) {
    // A sample of 0 leaves the effect silent; the system player is not tried instead.
    if (const DWORD sample = GetSample(name)) PlaySample(sample);
    return;
  }
  m_system.sndPlaySound(name, kFileEffect);
}

void SoundObject::PlayResourceSound(int id, const char* type) {
  if (m_muted) return;
  if (m_effectsAvailable) {
    if (const DWORD sample = GetSystemEffectSample(id, type)) PlaySample(sample);
    return;
  }
  m_system.playSound(MAKEINTRESOURCEA(id), GetModuleHandleA(nullptr), kResourceEffect);
}

void SoundObject::PlayDirSound(const char* name) {
  if (m_muted || !name) return;
  const std::string path = m_musicDirectory + name;
  if (m_effectsAvailable) {
    if (const DWORD sample = GetSample(path.c_str())) PlaySample(sample);
    return;
  }
  m_system.sndPlaySound(path.c_str(), kFileEffect);
}
