// Sound files read into the device's sample format (16-bit native-endian stereo at
// kDeviceRate): WAV through SDL, MP3 through libmpg123, Ogg Vorbis through libvorbisfile. The two
// decoding libraries are opened with dlopen when the first file of their format is read, so a
// program that only plays WAV never maps them; without one, its files cannot be read (the reason
// says so). The format is told by the file's first bytes, not by its name. Internal to
// platform/sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio::decode {

inline constexpr int kDeviceRate = 44100;
inline constexpr int kDeviceChannels = 2;

class Source;  // one format's decoder

// A sound converted to the device's format as it is read.
class Stream {
 public:
  Stream(std::unique_ptr<Source> source, void* converter);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Up to `frames` frames into `out` (two samples each); fewer only at the end of the sound (a
  // broken stream ends where it breaks).
  std::size_t Read(std::int16_t* out, std::size_t frames);
  // The frames the whole sound gives when its length is known before reading, else 0.
  std::size_t ExpectedFrames() const;
  // Back to the beginning; false when the source cannot go back.
  bool Rewind();

 private:
  std::unique_ptr<Source> m_source;
  void* m_converter;     // SDL_AudioStream from the source's format to the device's; null when alike
  bool m_ended = false;  // the source has given its last sample
  std::size_t m_sourceFrames = 0, m_givenFrames = 0, m_expectedFrames = 0;
};

// Opens a sound file, streamed from disk where its format allows (MP3, Ogg Vorbis); null with
// the reason in *why.
std::unique_ptr<Stream> OpenFile(const std::string& path, std::string* why);
// Opens a sound held in memory; the bytes must outlive the stream. Null with the reason in *why.
std::unique_ptr<Stream> OpenBytes(const void* data, std::size_t size, std::string* why);

// The whole sound, interleaved stereo samples; false with the reason in *why when it holds no
// samples or is longer than a sound loaded whole may be.
bool ReadAll(Stream& stream, std::vector<std::int16_t>* samples, std::string* why);

// The decoding libraries' file names, for tests that stand in a missing one; empty names go
// back to the system's.
void SetLibraryNamesForTest(const std::string& mp3, const std::string& vorbis);

}  // namespace platform::audio::decode
