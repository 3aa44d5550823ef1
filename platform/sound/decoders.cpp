/*
 * Turns WAV, MP3 or Ogg Vorbis data into 16-bit stereo frames at the device's rate. The first
 * bytes choose a Source, which decodes in the sound's own format; MakeStream wraps it in a Stream
 * and adds an SDL converter only when format, channels or rate differ. Stream::Read pulls blocks
 * through that converter, and ReadAll repeats it to load a sound whole under a length cap. The MP3
 * and Vorbis sources call through function tables that are filled under one mutex and live in
 * static storage. A Stream has no lock of its own, so its calls must not overlap.
 */
#include "platform/sound/decoders.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#define MPG123_NO_LARGENAME  // the plain names: off_t has 64 bits on this platform
#include <mpg123.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform::audio::decode {

// One format's decoder: its samples in its own format, a block at a time.
class Source {
 public:
  virtual ~Source() = default;
  // The samples' SDL format, channel count and rate.
  SDL_AudioFormat format = AUDIO_S16SYS;
  // Zero until the source has opened. The converter is set up once from format, channels and rate,
  // and Stream::Read divides by them, so they must stay fixed while the stream lives.
  int channels = 0;
  int rate = 0;
  // Up to `size` bytes of samples into `out`: the count, 0 at the end, -1 when the stream breaks.
  virtual long Decode(void* out, std::size_t size) = 0;
  virtual bool Rewind() = 0;
  // How many frames the whole sound holds, 0 when not known before it is read.
  virtual std::size_t TotalFrames() const { return 0; }
};

namespace {

// Longest sound loaded whole: ten minutes (about 100 MB of device samples).
constexpr std::size_t kMaxWholeFrames = std::size_t{kDeviceRate} * 600;

// ---- Libraries opened on first use ----

struct Mpg123Calls {
  int (*init)() = nullptr;
  mpg123_handle* (*make)(const char*, int*) = nullptr;
  void (*remove)(mpg123_handle*) = nullptr;
  int (*param)(mpg123_handle*, enum mpg123_parms, long, double) = nullptr;
  int (*open)(mpg123_handle*, const char*) = nullptr;
  int (*openFeed)(mpg123_handle*) = nullptr;
  int (*feed)(mpg123_handle*, const unsigned char*, size_t) = nullptr;
  int (*close)(mpg123_handle*) = nullptr;
  int (*getFormat)(mpg123_handle*, long*, int*, int*) = nullptr;
  int (*formatNone)(mpg123_handle*) = nullptr;
  int (*format)(mpg123_handle*, long, int, int) = nullptr;
  int (*read)(mpg123_handle*, void*, size_t, size_t*) = nullptr;
  off_t (*seek)(mpg123_handle*, off_t, int) = nullptr;
  const char* (*strerror)(mpg123_handle*) = nullptr;
};

// The signatures are written out by hand to match vorbisfile.h: dlsym gives bare addresses, so a
// wrong type here would compile and fail only when called.
struct VorbisCalls {
  int (*open)(void*, OggVorbis_File*, const char*, long, ov_callbacks) = nullptr;
  int (*fopen)(const char*, OggVorbis_File*) = nullptr;
  int (*clear)(OggVorbis_File*) = nullptr;
  vorbis_info* (*info)(OggVorbis_File*, int) = nullptr;
  long (*read)(OggVorbis_File*, char*, int, int, int, int, int*) = nullptr;
  int (*seek)(OggVorbis_File*, ogg_int64_t) = nullptr;
};

// A decoding library, opened when first needed and kept for the process's life (a stream may be
// read on the audio thread).
template <typename Calls>
struct Library {
  Library(const char* file, const char* kind) : defaultName(file), what(kind), name(file) {}
  const char* defaultName;
  const char* what;
  std::string name;
  // Set before the load is attempted, so a missing library is searched for once; later opens fail
  // at once until Rename clears the flag.
  bool tried = false;
  const Calls* calls = nullptr;
};

// Guards the name, tried and calls fields of both libraries. The tables themselves are read
// without it once Open has returned them.
std::mutex g_libraryMutex;

template <typename F>
bool Find(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  return *out != nullptr;
}

// The chain stops at the first missing symbol. The library's init comes last, so it runs only when
// the table is complete, and its failure counts as a library that cannot be loaded.
bool FindAll(void* library, Mpg123Calls* c) {
  return Find(library, "mpg123_init", &c->init) && Find(library, "mpg123_new", &c->make) &&
         Find(library, "mpg123_delete", &c->remove) && Find(library, "mpg123_param", &c->param) &&
         Find(library, "mpg123_open", &c->open) && Find(library, "mpg123_open_feed", &c->openFeed) &&
         Find(library, "mpg123_feed", &c->feed) && Find(library, "mpg123_close", &c->close) &&
         Find(library, "mpg123_getformat", &c->getFormat) &&
         Find(library, "mpg123_format_none", &c->formatNone) && Find(library, "mpg123_format", &c->format) &&
         Find(library, "mpg123_read", &c->read) && Find(library, "mpg123_seek", &c->seek) &&
         Find(library, "mpg123_strerror", &c->strerror) && c->init() == MPG123_OK;
}

bool FindAll(void* library, VorbisCalls* c) {
  return Find(library, "ov_open_callbacks", &c->open) && Find(library, "ov_fopen", &c->fopen) &&
         Find(library, "ov_clear", &c->clear) && Find(library, "ov_info", &c->info) &&
         Find(library, "ov_read", &c->read) && Find(library, "ov_pcm_seek", &c->seek);
}

Library<Mpg123Calls> g_mpg123("libmpg123.so.0", "MP3 decoder");
Library<VorbisCalls> g_vorbis("libvorbisfile.so.3", "Ogg Vorbis decoder");

// The library's calls; null with the reason in *why when it cannot be loaded.
template <typename Calls>
const Calls* Open(Library<Calls>& library, std::string* why) {
  // Held across dlopen as well, so two threads that need the library at the same moment cannot
  // both fill the table.
  std::lock_guard lock(g_libraryMutex);
  if (!library.tried) {
    library.tried = true;
    void* handle = dlopen(library.name.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Filled locally first: a library that lacks a symbol leaves a half-filled table here, which
    // is dropped without being published.
    Calls c;
    if (handle && FindAll(handle, &c)) {
      // The template gives each Calls type its own static table, so sources can keep the plain
      // pointer without owning anything.
      static Calls kept;
      kept = c;
      library.calls = &kept;
    }
  }
  if (!library.calls && why)
    *why = std::string("the ") + library.what + " " + library.name + " cannot be loaded";
  return library.calls;
}

// The caller must hold g_libraryMutex, which is not recursive. Clearing both fields makes the next
// Open load under the new name.
template <typename Calls>
void Rename(Library<Calls>& library, const std::string& name) {
  library.name = name.empty() ? library.defaultName : name;
  library.tried = false;
  library.calls = nullptr;
}

// ---- WAV: the whole file through SDL ----

class WavSource : public Source {
 public:
  ~WavSource() override { SDL_FreeWAV(m_buffer); }
  // Takes `rw` and closes it.
  bool Load(SDL_RWops* rw, std::string* why) {
    SDL_AudioSpec layout;
    // The layout comes back as the file has it, so 8-bit or mono data is passed on unchanged and
    // left to the Stream's converter.
    if (!SDL_LoadWAV_RW(rw, 1, &layout, &m_buffer, &m_length)) {
      *why = SDL_GetError();
      return false;
    }
    format = layout.format;
    channels = layout.channels;
    rate = layout.freq;
    return true;
  }
  long Decode(void* out, std::size_t size) override {
    // m_at never passes m_length, so the subtraction cannot wrap; once they are equal n is 0,
    // which is the end mark callers expect.
    const std::size_t n = std::min<std::size_t>(size, m_length - m_at);
    std::memcpy(out, m_buffer + m_at, n);
    m_at += n;
    return static_cast<long>(n);
  }
  bool Rewind() override {
    m_at = 0;
    return true;
  }
  std::size_t TotalFrames() const override {
    // For 16-bit stereo a frame is 16 / 8 * 2 = 4 bytes, so 176400 bytes make 44100 frames. It is
    // 0 before a successful load, hence the guard on the division.
    const std::size_t frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    return frameBytes ? m_length / frameBytes : 0;
  }

 private:
  Uint8* m_buffer = nullptr;
  Uint32 m_length = 0;
  Uint32 m_at = 0;
};

// ---- MP3 through libmpg123, from a file or from bytes fed whole ----

class Mp3Source : public Source {
 public:
  explicit Mp3Source(const Mpg123Calls* c) : m_c(c) {}
  ~Mp3Source() override {
    if (!m_handle) return;
    m_c->close(m_handle);
    m_c->remove(m_handle);
  }
  // A null path means the bytes are fed instead. After a failure the handle may still exist; the
  // destructor closes and deletes it.
  bool Open(const std::string* path, const void* data, std::size_t size, std::string* why) {
    int error = 0;
    m_handle = m_c->make(nullptr, &error);
    if (!m_handle) {
      *why = "the MP3 decoder cannot start";
      return false;
    }
    m_c->param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    m_feed = path == nullptr;
    const bool opened =
        m_feed ? m_c->openFeed(m_handle) == MPG123_OK &&
                     m_c->feed(m_handle, static_cast<const unsigned char*>(data), size) == MPG123_OK
               : m_c->open(m_handle, path->c_str()) == MPG123_OK;
    long r = 0;
    int ch = 0, encoding = 0;
    // Getting the format makes the library find and parse a first frame, so data that merely began
    // like an MP3 is turned away here.
    if (!opened || m_c->getFormat(m_handle, &r, &ch, &encoding) != MPG123_OK || r <= 0 || ch <= 0) {
      *why = std::string("not a readable MP3 stream (") + m_c->strerror(m_handle) + ")";
      return false;
    }
    // Every frame as 16-bit samples at the first frame's rate and channels.
    m_c->formatNone(m_handle);
    // With all other output formats just forbidden, a later change of rate or channels in the
    // stream cannot reach the converter, which was built for the first frame's values.
    m_c->format(m_handle, r, ch, MPG123_ENC_SIGNED_16);
    rate = static_cast<int>(r);
    channels = ch;
    format = AUDIO_S16SYS;
    return true;
  }
  long Decode(void* out, std::size_t size) override {
    for (;;) {
      std::size_t done = 0;
      const int result = m_c->read(m_handle, out, size, &done);
      // Samples are handed over before the status is looked at, because the library may deliver
      // the last ones together with its end status. The next call then reports the end.
      if (done > 0) return static_cast<long>(done);
      if (result == MPG123_NEW_FORMAT) continue;
      // The end of a file, or of the bytes fed; anything else breaks the stream.
      return result == MPG123_DONE || result == MPG123_NEED_MORE ? 0 : -1;
    }
  }
  // Bytes fed once cannot be read again: only a file goes back.
  bool Rewind() override { return !m_feed && m_c->seek(m_handle, 0, SEEK_SET) >= 0; }

 private:
  const Mpg123Calls* m_c;
  mpg123_handle* m_handle = nullptr;
  bool m_feed = false;
};

// ---- Ogg Vorbis through libvorbisfile, from a file or from bytes ----

class VorbisSource : public Source {
 public:
  explicit VorbisSource(const VorbisCalls* c) : m_c(c) {}
  ~VorbisSource() override {
    if (m_open) m_c->clear(&m_file);
  }
  bool Open(const std::string* path, const void* data, std::size_t size, std::string* why) {
    m_data = static_cast<const unsigned char*>(data);
    m_size = size;
    // The null entry is the close callback: the bytes belong to the caller, so there is nothing to
    // close. The callbacks receive `this`, so the object must stay at its address, which the
    // unique_ptr in OpenSource ensures.
    ov_callbacks callbacks{&MemoryRead, &MemorySeek, nullptr, &MemoryTell};
    m_open =
        path ? m_c->fopen(path->c_str(), &m_file) == 0 : m_c->open(this, &m_file, nullptr, 0, callbacks) == 0;
    const vorbis_info* info = m_open ? m_c->info(&m_file, -1) : nullptr;
    if (!info || info->channels <= 0 || info->rate <= 0) {
      *why = "not a readable Ogg Vorbis stream";
      return false;
    }
    channels = info->channels;
    rate = static_cast<int>(info->rate);
    format = AUDIO_S16LSB;
    return true;
  }
  long Decode(void* out, std::size_t size) override {
    // The library takes an int length, so large requests are capped at 1 MiB; a short count is no
    // end, and Stream::Read simply asks again.
    const int length = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
    // The bound keeps badly damaged data from holding the caller in an endless run of holes; after
    // 64 in a row the stream counts as broken.
    for (int tries = 0; tries < 64; ++tries) {
      int section = 0;
      // The arguments 0, 2, 1 ask for little-endian, two-byte, signed samples and must agree with
      // the AUDIO_S16LSB set in Open.
      const long n = m_c->read(&m_file, static_cast<char*>(out), length, 0, 2, 1, &section);
      if (n != OV_HOLE) return n < 0 ? -1 : n;  // a hole is a gap in the data: read on
    }
    return -1;
  }
  bool Rewind() override { return m_c->seek(&m_file, 0) == 0; }

 private:
  static size_t MemoryRead(void* out, size_t size, size_t count, void* self) {
    auto* s = static_cast<VorbisSource*>(self);
    if (size == 0) return 0;
    // Follows fread: whole items only, and the item count is returned. With 10 bytes left and a
    // size of 4, two items (8 bytes) are copied.
    const std::size_t n = std::min(count, (s->m_size - s->m_at) / size);
    std::memcpy(out, s->m_data + s->m_at, n * size);
    s->m_at += n * size;
    return n;
  }
  static int MemorySeek(void* self, ogg_int64_t offset, int whence) {
    auto* s = static_cast<VorbisSource*>(self);
    const ogg_int64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->m_at)
                                                  : static_cast<ogg_int64_t>(s->m_size);
    const ogg_int64_t at = base + offset;
    // The position just past the last byte is allowed, since libvorbisfile seeks to the end to
    // learn the length. A refused seek leaves m_at where it was.
    if (at < 0 || at > static_cast<ogg_int64_t>(s->m_size)) return -1;
    s->m_at = static_cast<std::size_t>(at);
    return 0;
  }
  static long MemoryTell(void* self) { return static_cast<long>(static_cast<VorbisSource*>(self)->m_at); }

  const VorbisCalls* m_c;
  OggVorbis_File m_file{};
  bool m_open = false;
  const unsigned char* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_at = 0;
};

enum class Kind { kWav, kMp3, kVorbis, kUnknown };

// The distinct signatures are tested before the loose sync-bit test, which needs only eleven set
// bits: FF FB passes because FB & E0 is E0. The length checks keep short heads from being compared
// beyond their bytes.
Kind KindOf(const unsigned char* b, std::size_t n) {
  if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) return Kind::kWav;
  if (n >= 4 && std::memcmp(b, "OggS", 4) == 0) return Kind::kVorbis;
  if (n >= 3 && std::memcmp(b, "ID3", 3) == 0) return Kind::kMp3;
  if (n >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) return Kind::kMp3;  // an MPEG frame's sync bits
  return Kind::kUnknown;
}

// The decoder of the sound's format: from the file at `path` when given, else from the bytes.
std::unique_ptr<Source> OpenSource(const std::string* path, const void* data, std::size_t size,
                                   std::string* why) {
  unsigned char head[12] = {};
  std::size_t headSize = 0;
  if (path) {
    if (std::FILE* f = std::fopen(path->c_str(), "rb")) {
      // A file shorter than the head gives a smaller count, and an empty one gives 0, which ends
      // as an unknown format. The decoder opens the path again for itself.
      headSize = std::fread(head, 1, sizeof head, f);
      std::fclose(f);
    } else {
      *why = "cannot open the file";
      return nullptr;
    }
  } else {
    headSize = std::min(size, sizeof head);
    std::memcpy(head, data, headSize);
  }
  switch (KindOf(head, headSize)) {
    case Kind::kWav: {
      SDL_RWops* rw =
          path ? SDL_RWFromFile(path->c_str(), "rb") : SDL_RWFromConstMem(data, static_cast<int>(size));
      auto source = std::make_unique<WavSource>();
      if (!rw) {
        *why = SDL_GetError();
        return nullptr;
      }
      return source->Load(rw, why) ? std::move(source) : nullptr;
    }
    case Kind::kMp3: {
      const Mpg123Calls* c = Open(g_mpg123, why);
      if (!c) return nullptr;
      auto source = std::make_unique<Mp3Source>(c);
      return source->Open(path, data, size, why) ? std::move(source) : nullptr;
    }
    case Kind::kVorbis: {
      const VorbisCalls* c = Open(g_vorbis, why);
      if (!c) return nullptr;
      auto source = std::make_unique<VorbisSource>(c);
      return source->Open(path, data, size, why) ? std::move(source) : nullptr;
    }
    case Kind::kUnknown:
      break;
  }
  *why = "not a sound format that is played (WAV, MP3, Ogg Vorbis)";
  return nullptr;
}

std::unique_ptr<Stream> MakeStream(std::unique_ptr<Source> source, std::string* why) {
  if (!source) return nullptr;
  // An exact match skips the converter, so the samples are decoded straight into the caller's
  // buffer.
  if (source->format == AUDIO_S16SYS && source->channels == kDeviceChannels && source->rate == kDeviceRate)
    return std::make_unique<Stream>(std::move(source), nullptr);
  SDL_AudioStream* converter = SDL_NewAudioStream(source->format, static_cast<Uint8>(source->channels),
                                                  source->rate, AUDIO_S16SYS, kDeviceChannels, kDeviceRate);
  if (!converter) {
    *why = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<Stream>(std::move(source), converter);
}

}  // namespace

// Takes ownership of the converter, which is freed with the stream; null means the source already
// has the device's format.
Stream::Stream(std::unique_ptr<Source> source, void* converter)
    : m_source(std::move(source)), m_converter(converter) {}

Stream::~Stream() { SDL_FreeAudioStream(static_cast<SDL_AudioStream*>(m_converter)); }

std::size_t Stream::Read(std::int16_t* out, std::size_t frames) {
  constexpr std::size_t kFrameBytes = sizeof(std::int16_t) * kDeviceChannels;
  std::size_t got = 0;
  auto* converter = static_cast<SDL_AudioStream*>(m_converter);
  if (!converter) {  // the device's own format: read straight into place
    while (got < frames) {
      // A short block is normal and the loop goes on. Both the end and a broken stream stop it, so
      // the caller sees just a smaller count.
      const long n = m_source->Decode(out + got * kDeviceChannels, (frames - got) * kFrameBytes);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n) / kFrameBytes;
    }
    return got;
  }
  const std::size_t sourceFrameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(m_source->format) / 8) *
                                       static_cast<std::size_t>(m_source->channels);
  while (got < frames) {
    std::size_t available = static_cast<std::size_t>(SDL_AudioStreamAvailable(converter)) / kFrameBytes;
    // After the end the converter also holds frames made from the added silence; only those still
    // owed to the real sound may be given out.
    if (m_ended) available = std::min(available, m_expectedFrames - m_givenFrames);
    if (available > 0) {
      const std::size_t take = std::min(available, frames - got);
      const int bytes =
          SDL_AudioStreamGet(converter, out + got * kDeviceChannels, static_cast<int>(take * kFrameBytes));
      if (bytes <= 0) break;
      got += static_cast<std::size_t>(bytes) / kFrameBytes;
      m_givenFrames += static_cast<std::size_t>(bytes) / kFrameBytes;
      continue;
    }
    if (m_ended) break;
    unsigned char block[2048];  // small blocks keep the converter's work buffers small
    // Rounded down to whole source frames: six 16-bit channels make 12-byte frames, so 2040 of the
    // 2048 bytes are asked for.
    const long n = m_source->Decode(block, sizeof block / sourceFrameBytes * sourceFrameBytes);
    if (n > 0 && SDL_AudioStreamPut(converter, block, static_cast<int>(n)) == 0) {
      m_sourceFrames += static_cast<std::size_t>(n) / sourceFrameBytes;
      continue;
    }
    // The end. The resampler holds back the last few milliseconds until more follows (a flush
    // alone loses them): a tenth of a second of silence pushes them out, and the sound is cut
    // to the length its own samples make at the device's rate.
    std::memset(block, m_source->format == AUDIO_U8 ? 0x80 : 0, sizeof block);
    // At 22050 Hz, 16-bit mono, this is 2205 * 2 = 4410 bytes, put in pieces of 2048, 2048 and
    // 314.
    const std::size_t silence = static_cast<std::size_t>(m_source->rate / 10) * sourceFrameBytes;
    for (std::size_t put = 0; put < silence; put += sizeof block / sourceFrameBytes * sourceFrameBytes)
      SDL_AudioStreamPut(
          converter, block,
          static_cast<int>(std::min(silence - put, sizeof block / sourceFrameBytes * sourceFrameBytes)));
    SDL_AudioStreamFlush(converter);
    // Multiplied in 64 bits before dividing, and rounded down: 1000 frames at 48000 Hz make 918 at
    // 44100.
    m_expectedFrames = static_cast<std::size_t>(static_cast<std::uint64_t>(m_sourceFrames) * kDeviceRate /
                                                static_cast<std::uint64_t>(m_source->rate));
    m_ended = true;
  }
  return got;
}

// Rounds down exactly as Read does at the end, so the block ReadAll sizes from it fits the sound.
// A source that does not know its length gives 0.
std::size_t Stream::ExpectedFrames() const {
  const std::size_t total = m_source->TotalFrames();
  if (!m_converter || m_source->rate <= 0) return total;
  return static_cast<std::size_t>(static_cast<std::uint64_t>(total) * kDeviceRate /
                                  static_cast<std::uint64_t>(m_source->rate));
}

bool Stream::Rewind() {
  // The source goes first: if it refuses, the converter and the counters keep their state and
  // reading can go on from the same place.
  if (!m_source->Rewind()) return false;
  // Drops samples still waiting in the converter, which would otherwise be heard ahead of the new
  // beginning.
  if (m_converter) SDL_AudioStreamClear(static_cast<SDL_AudioStream*>(m_converter));
  m_ended = false;
  m_sourceFrames = m_givenFrames = m_expectedFrames = 0;
  return true;
}

std::unique_ptr<Stream> OpenFile(const std::string& path, std::string* why) {
  return MakeStream(OpenSource(&path, nullptr, 0, why), why);
}

std::unique_ptr<Stream> OpenBytes(const void* data, std::size_t size, std::string* why) {
  // The upper limit lets OpenSource pass the size to SDL as an int.
  if (!data || size == 0 || size > 0x7FFFFFFF) {
    *why = "no sound data";
    return nullptr;
  }
  return MakeStream(OpenSource(nullptr, data, size, why), why);
}

// Expects a stream at its beginning: it reads from the current position, while ExpectedFrames
// counts the whole sound.
bool ReadAll(Stream& stream, std::vector<std::int16_t>* samples, std::string* why) {
  samples->clear();
  const std::size_t expected = stream.ExpectedFrames();
  if (expected > kMaxWholeFrames) {
    *why = "longer than ten minutes";
    return false;
  }
  if (expected > 0) {
    // A known length is read into one block of its size: no grown and dropped copies.
    samples->resize(expected * kDeviceChannels);
    // The second resize trims the block when the stream breaks off before its expected length, so
    // no zeroed tail is left to play.
    samples->resize(stream.Read(samples->data(), expected) * kDeviceChannels);
  } else {
    constexpr std::size_t kBlock = 4096;
    for (;;) {
      const std::size_t at = samples->size();
      // Checked before a block is read, so the cap works in steps of 4096 frames: a sound may run
      // up to 159 frames past 26460000 before it is refused.
      if (at / kDeviceChannels >= kMaxWholeFrames) {
        *why = "longer than ten minutes";
        return false;
      }
      samples->resize(at + kBlock * kDeviceChannels);
      const std::size_t got = stream.Read(samples->data() + at, kBlock);
      samples->resize(at + got * kDeviceChannels);
      // Read falls short only at the end. A length that is an exact multiple of the block takes
      // one more pass, which reads 0 frames.
      if (got < kBlock) break;
    }
    samples->shrink_to_fit();
  }
  if (samples->empty()) {
    *why = "no samples";
    return false;
  }
  return true;
}

void SetLibraryNamesForTest(const std::string& mp3, const std::string& vorbis) {
  std::lock_guard lock(g_libraryMutex);
  Rename(g_mpg123, mp3);
  Rename(g_vorbis, vorbis);
}

}  // namespace platform::audio::decode
