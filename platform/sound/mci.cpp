// The music command strings: each open file is a device named by the file's name as the open
// command gave it; the mixer has one music stream, so one device plays at a time.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/sound/audio_device.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_internal.h"

namespace mix = platform::audio::mix;

namespace {

// Makes device names compare without case, so "Theme.mid" and "THEME.MID" are one device;
// IsPlaying and StopIfPlaying compare names the same way.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

// Guards g_devices and g_playing together. It is held for a whole command and taken before the
// mixer's own lock, so keep that order.
std::mutex g_devicesMutex;
// Owns the music it points at: an entry's music is freed by "close" or by CloseAllMusic.
std::map<std::string, mix::Music*, NoCaseLess> g_devices;
// Stays set when music ends by itself, as nothing here is told of that; IsPlaying therefore asks
// the mixer too.
std::string g_playing;  // the device that was last started, "" when none

// Splits a command into words; a word in double quotes may hold spaces. False when a quote is
// not closed.
bool SplitWords(const char* command, std::vector<std::string>* words) {
  const char* p = command;
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string word;
    if (*p == '"') {
      // A quote counts only at the start of a word: open "my song.mid" gives two words, while ab"c
      // stays one word with the quote in it. A pair of quotes with nothing between gives an empty
      // word.
      const char* end = std::strchr(p + 1, '"');
      if (!end) return false;
      word.assign(p + 1, end);
      p = end + 1;
    } else {
      while (*p && *p != ' ' && *p != '\t') word += *p++;
    }
    words->push_back(word);
  }
  return true;
}

bool Is(const std::string& word, const char* keyword) { return strcasecmp(word.c_str(), keyword) == 0; }

bool IsPlaying(const std::string& device) {
  return !g_playing.empty() && strcasecmp(g_playing.c_str(), device.c_str()) == 0 && mix::PlayingMusic();
}

void StopIfPlaying(const std::string& device) {
  if (!g_playing.empty() && strcasecmp(g_playing.c_str(), device.c_str()) == 0) {
    mix::HaltMusic();
    g_playing.clear();
  }
}

MCIERROR OpenDevice(const std::vector<std::string>& words) {
  // The count includes the verb: "open" alone lacks its file, and an unquoted name with a space
  // makes three words and is refused.
  if (words.size() != 2) return words.size() < 2 ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_KEYWORD;
  const std::string& name = words[1];
  // The key is the name as given, not the resolved path, and it is checked before the file is
  // touched.
  if (g_devices.count(name)) return MCIERR_DEVICE_OPEN;
  const std::string path = platform::ResolvePath(name);
  if (!platform::IsFile(path)) {
    platform::audio::Log("sound: no music file %s", name.c_str());
    return MCIERR_FILE_NOT_FOUND;
  }
  std::string why;
  mix::Music* music = mix::LoadMusic(path, &why);
  if (!music) {
    platform::audio::Log("sound: cannot play music %s: %s", name.c_str(), why.c_str());
    return MCIERR_CANNOT_LOAD_DRIVER;
  }
  g_devices[name] = music;
  return 0;
}

MCIERROR Run(const std::vector<std::string>& words, std::string* answer) {
  if (words.empty()) return MCIERR_UNRECOGNIZED_COMMAND;
  const std::string& verb = words[0];
  if (Is(verb, "open")) return OpenDevice(words);
  if (!Is(verb, "play") && !Is(verb, "close") && !Is(verb, "seek") && !Is(verb, "status")) {
    return MCIERR_UNRECOGNIZED_COMMAND;
  }
  if (words.size() < 2) return MCIERR_MISSING_PARAMETER;
  const auto device = g_devices.find(words[1]);
  if (device == g_devices.end()) return MCIERR_INVALID_DEVICE_NAME;
  // The size check above keeps begin() + 2 within the words; "play x repeat" leaves just "repeat"
  // here.
  const std::vector<std::string> rest(words.begin() + 2, words.end());

  if (Is(verb, "play")) {
    const bool repeat = rest.size() == 1 && Is(rest[0], "repeat");
    if (!rest.empty() && !repeat) return MCIERR_UNRECOGNIZED_KEYWORD;
    if (IsPlaying(device->first)) return 0;  // already playing: goes on from where it is
    // Starting one music replaces the mixer's only stream, so another device that was playing
    // stops without a halt. If the rewind inside fails, the old music plays on and g_playing still
    // names it.
    if (!mix::PlayMusic(device->second, repeat)) {
      platform::audio::Log("sound: cannot play music %s", device->first.c_str());
      return MCIERR_CANNOT_LOAD_DRIVER;
    }
    g_playing = device->first;
    return 0;
  }
  if (Is(verb, "seek")) {
    if (rest.size() != 2 || !Is(rest[0], "to") || !Is(rest[1], "start")) return MCIERR_UNRECOGNIZED_KEYWORD;
    // Nothing is rewound here, since PlayMusic rewinds each time it starts a stream. For a device
    // that is not the last started, this changes nothing.
    StopIfPlaying(device->first);  // the next play starts from the beginning
    return 0;
  }
  if (Is(verb, "status")) {
    if (rest.size() != 1 || !Is(rest[0], "mode")) return MCIERR_UNRECOGNIZED_KEYWORD;
    *answer = IsPlaying(device->first) ? "playing" : "stopped";
    return 0;
  }
  // close
  if (!rest.empty()) return MCIERR_UNRECOGNIZED_KEYWORD;
  // The erase comes last because the iterator supplies both the name to stop and the music to
  // free.
  StopIfPlaying(device->first);
  mix::FreeMusic(device->second);
  g_devices.erase(device);
  return 0;
}

}  // namespace

MCIERROR mciSendStringA(const char* command, char* answer, UINT answerLength, void* /*callbackWindow*/) {
  // Emptied first, so that the early error returns leave an empty string instead of the caller's
  // old text.
  if (answer && answerLength > 0) answer[0] = '\0';
  if (!command) return MCIERR_UNRECOGNIZED_COMMAND;
  std::vector<std::string> words;
  if (!SplitWords(command, &words)) return MCIERR_UNRECOGNIZED_KEYWORD;
  if (!platform::audio::Ensure()) {
    // No device at all: the commands are accepted and the music never plays.
    if (answer && answerLength > 0 && !words.empty() && Is(words[0], "status")) {
      std::snprintf(answer, answerLength, "%s", "stopped");
    }
    return 0;
  }
  std::string reply;
  MCIERROR result;
  {
    std::lock_guard lock(g_devicesMutex);
    result = Run(words, &reply);
  }
  // Cuts the answer to fit and ends it with a null: "playing" in a buffer of 5 becomes "play".
  if (answer && answerLength > 0) std::snprintf(answer, answerLength, "%s", reply.c_str());
  return result;
}

namespace platform::sound_internal {

// Playback is halted before the streams are freed, and g_playing is cleared because its device no
// longer exists.
void CloseAllMusic() {
  std::lock_guard lock(g_devicesMutex);
  if (!g_devices.empty()) mix::HaltMusic();
  for (auto& [name, music] : g_devices) mix::FreeMusic(music);
  g_devices.clear();
  g_playing.clear();
}

}  // namespace platform::sound_internal
