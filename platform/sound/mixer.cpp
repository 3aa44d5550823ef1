/*
 * Adds the sounds of the numbered channels and one music stream into the 16-bit stereo output that
 * SDL's audio thread asks for. PlayChannel, PlayMusic and the halting calls only change the shared
 * voice table and music pointer under the device's lock; Callback finds the change when it next
 * runs. MixVoice and MixMusic move the positions on and clear whatever has ended. Chunks and music
 * belong to the callers, who must free them through FreeChunk and FreeMusic so that the audio
 * thread lets go of them first.
 */
#include "platform/sound/mixer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>

#include "platform/sound/decoders.h"

namespace platform::audio::mix {

struct Music {
  std::unique_ptr<decode::Stream> stream;
};

namespace {

// A null chunk marks the channel as free. The voice only borrows the chunk, and loops = 2 means
// three plays in all.
struct Voice {
  const Chunk* chunk = nullptr;
  std::size_t frame = 0;  // the next frame to play
  int loops = 0;          // plays left after this one; -1 for ever
};

// The API's calls take g_mutex (so Open and Close cannot pass under them), then the device's
// lock for what the audio thread reads; the audio thread takes only the device's lock.
std::mutex g_mutex;
// Zero means closed. DeviceLock uses this id, so it must not change while one is alive.
SDL_AudioDeviceID g_device = 0;
std::string g_driver;
// Runs with the device's lock held, and with g_mutex held too when an API call ends the sound. It
// must therefore be brief and must not call back into this mixer, whose mutex is not recursive.
void (*g_done)(int) = nullptr;

// Guarded by the device's lock.
std::array<Voice, kChannelCount> g_voices{};
Music* g_music = nullptr;
bool g_musicRepeats = false;

// Frames mixed at a time: the accumulator lives on the audio thread's stack.
constexpr int kBlockFrames = 512;

// While this is held SDL does not run Callback, so voices and music can be changed between two
// runs of it.
class DeviceLock {
 public:
  DeviceLock() { SDL_LockAudioDevice(g_device); }
  ~DeviceLock() { SDL_UnlockAudioDevice(g_device); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
};

// Ends a channel's sound; the device's lock is held.
void EndVoiceLocked(int channel) {
  if (!g_voices[channel].chunk) return;
  g_voices[channel] = Voice{};
  if (g_done) g_done(channel);
}

// Goes round until the block is full or the voice ends, so a short looping sound may wrap several
// times: 200 frames in a block of 512 are taken as 200, 200 and 112, and the next block starts at
// frame 112.
void MixVoice(int channel, std::int32_t* sum, int frames) {
  Voice& v = g_voices[channel];
  int at = 0;
  while (at < frames && v.chunk) {
    const std::size_t total = v.chunk->Frames();
    const int take = static_cast<int>(std::min<std::size_t>(frames - at, total - v.frame));
    const std::int16_t* from = v.chunk->samples.data() + v.frame * 2;
    for (int i = 0; i < take * 2; ++i) sum[at * 2 + i] += from[i];
    at += take;
    v.frame += static_cast<std::size_t>(take);
    if (v.frame < total) continue;
    // An empty sound must end even when it loops for ever, since it would never move `at` forward
    // and the loop would not finish.
    if (v.loops != 0 && total > 0) {
      if (v.loops > 0) --v.loops;
      v.frame = 0;
    } else {
      EndVoiceLocked(channel);
    }
  }
}

void MixMusic(std::int32_t* sum, int frames) {
  std::int16_t block[kBlockFrames * 2];
  int at = 0;
  bool rewound = false;  // at most once a block: a stream that gives nothing after its rewind ends
  while (at < frames && g_music) {
    const std::size_t got = g_music->stream->Read(block, static_cast<std::size_t>(frames - at));
    for (std::size_t i = 0; i < got * 2; ++i) sum[at * 2 + i] += block[i];
    at += static_cast<int>(got);
    if (at >= frames) break;
    // A read that gives fewer frames than asked counts as the end of the stream. If it gave some,
    // `rewound` stays false and the stream may go round again within this block.
    if (g_musicRepeats && !rewound && g_music->stream->Rewind()) {
      rewound = got == 0;
      continue;
    }
    // Only lets go of the stream; the Music object is still its caller's and can be played again.
    g_music = nullptr;
  }
}

void Callback(void*, Uint8* bytes, int length) {
  auto* out = reinterpret_cast<std::int16_t*>(bytes);
  // A frame is two 16-bit samples, 4 bytes: 4096 bytes are 1024 frames, mixed as two blocks.
  int frames = length / 4;
  while (frames > 0) {
    const int n = std::min(frames, kBlockFrames);
    // 32 bits hold the full sum: 24 channels and the music at 32768 each reach 819200. Starting
    // from zero gives silence when nothing plays.
    std::int32_t sum[kBlockFrames * 2] = {};
    for (int channel = 0; channel < kChannelCount; ++channel)
      if (g_voices[channel].chunk) MixVoice(channel, sum, n);
    if (g_music) MixMusic(sum, n);
    for (int i = 0; i < n * 2; ++i)
      out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(
          sum[i], std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
    out += n * 2;
    frames -= n;
  }
}

}  // namespace

// Rounds down: 66150 frames at 44100 Hz are 1500 ms.
std::uint32_t Chunk::Milliseconds() const {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(Frames()) * 1000 / decode::kDeviceRate);
}

bool Open() {
  std::lock_guard lock(g_mutex);
  // Returning early keeps one SDL_InitSubSystem for the one SDL_QuitSubSystem in Close.
  if (g_device != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = decode::kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = decode::kDeviceChannels;
  want.samples = 1024;
  want.callback = &Callback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // SDL opens the device paused, so this state can be reset without the device's lock until the
  // unpause below.
  g_voices.fill(Voice{});
  g_music = nullptr;
  const char* driver = SDL_GetCurrentAudioDriver();
  g_driver = driver ? driver : "";
  SDL_PauseAudioDevice(g_device, 0);
  return true;
}

void Close() {
  std::lock_guard lock(g_mutex);
  if (g_device == 0) return;
  {
    // The voices end while the device is still open, and the scope releases its lock before the
    // device is closed and its id cleared.
    DeviceLock device;
    for (int channel = 0; channel < kChannelCount; ++channel) EndVoiceLocked(channel);
    g_music = nullptr;
  }
  SDL_CloseAudioDevice(g_device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_device = 0;
  g_driver.clear();
}

std::string DriverName() {
  std::lock_guard lock(g_mutex);
  return g_driver;
}

void ChannelFinished(void (*done)(int channel)) {
  std::lock_guard lock(g_mutex);
  // With no device there is no audio thread to guard against, and nothing for DeviceLock to lock.
  if (g_device == 0) {
    g_done = done;
    return;
  }
  DeviceLock device;
  g_done = done;
}

int PlayChannel(int channel, const Chunk* chunk, int loops) {
  std::lock_guard lock(g_mutex);
  if (g_device == 0 || !chunk || channel < -1 || channel >= kChannelCount) return -1;
  DeviceLock device;
  if (channel == -1) {
    // Starts after the system channel, so a sound that takes any free channel never lands on the
    // system player's.
    for (int c = kSystemChannel + 1; c < kChannelCount && channel == -1; ++c)
      if (!g_voices[c].chunk) channel = c;
    if (channel == -1) return -1;
  }
  // Reports the old sound as ended before the new one takes its place.
  EndVoiceLocked(channel);
  g_voices[channel] = Voice{chunk, 0, loops < 0 ? -1 : loops};
  return channel;
}

void HaltChannel(int channel) {
  std::lock_guard lock(g_mutex);
  if (g_device == 0 || channel < -1 || channel >= kChannelCount) return;
  DeviceLock device;
  if (channel >= 0) {
    EndVoiceLocked(channel);
    return;
  }
  for (int c = 0; c < kChannelCount; ++c) EndVoiceLocked(c);
}

bool Playing(int channel) {
  std::lock_guard lock(g_mutex);
  if (g_device == 0 || channel < 0 || channel >= kChannelCount) return false;
  DeviceLock device;
  return g_voices[channel].chunk != nullptr;
}

void FreeChunk(Chunk* chunk) {
  if (!chunk) return;
  {
    // Detaching comes before the delete, or the audio thread could read freed samples. A closed
    // device needs none, as Close has emptied the voices.
    std::lock_guard lock(g_mutex);
    if (g_device != 0) {
      DeviceLock device;
      for (int c = 0; c < kChannelCount; ++c)
        if (g_voices[c].chunk == chunk) EndVoiceLocked(c);
    }
  }
  delete chunk;
}

Music* LoadMusic(const std::string& path, std::string* why) {
  std::unique_ptr<decode::Stream> stream = decode::OpenFile(path, why);
  if (!stream) return nullptr;
  return new Music{std::move(stream)};
}

void FreeMusic(Music* music) {
  if (!music) return;
  {
    std::lock_guard lock(g_mutex);
    if (g_device != 0) {
      DeviceLock device;
      if (g_music == music) g_music = nullptr;
    }
  }
  delete music;
}

bool PlayMusic(Music* music, bool repeat) {
  if (!music) return false;
  std::lock_guard lock(g_mutex);
  if (g_device == 0) return false;
  DeviceLock device;
  // Rewinds under the device's lock, because the audio thread may be reading this very stream. A
  // failure leaves the current music as it was.
  if (!music->stream->Rewind()) return false;
  g_music = music;
  g_musicRepeats = repeat;
  return true;
}

void HaltMusic() {
  std::lock_guard lock(g_mutex);
  if (g_device == 0) return;
  DeviceLock device;
  g_music = nullptr;
}

bool PlayingMusic() {
  std::lock_guard lock(g_mutex);
  if (g_device == 0) return false;
  DeviceLock device;
  return g_music != nullptr;
}

}  // namespace platform::audio::mix
