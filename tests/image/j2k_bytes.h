// JPEG-2000 fixtures for the image tests, made with OpenJPEG's own encoder in memory.
#pragma once

#include <openjpeg.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace imagetest {

// Encodes a synthetic picture to JPEG-2000 bytes in memory and can then add a channel-definition
// box to the result. J2kFile turns the picture description into an OpenJPEG image, fills it from
// the caller's sample function and runs the encoder, whose stream callbacks all work on one
// J2kSink. WithChannelDefinitions edits finished JP2 bytes, so it comes after J2kFile. Both report
// failure as an empty vector.
struct J2kComponent {
  std::uint32_t dx = 1, dy = 1;  // subsampling against the reference grid
  std::uint32_t prec = 8;
  bool sgnd = false;
  bool alpha = false;  // marked as opacity in the file's channel definitions
};

struct J2kPicture {
  std::uint32_t width = 16, height = 8;
  std::vector<J2kComponent> components{{}, {}, {}};
  OPJ_COLOR_SPACE colorSpace = OPJ_CLRSPC_SRGB;
  bool jp2 = true;                              // false: a bare code stream
  std::uint32_t tileWidth = 0, tileHeight = 0;  // 0: the whole picture one tile
};

// Each callback leaves `at` no greater than bytes.size(), growing the vector when needed.
struct J2kSink {
  std::vector<std::uint8_t> bytes;
  size_t at = 0;
};

// Writes at the current position, not at the end: the JP2 writer seeks back to fill in a box
// length, and those bytes must be overwritten, not appended.
inline OPJ_SIZE_T J2kWrite(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* sink = static_cast<J2kSink*>(user);
  if (sink->at + n > sink->bytes.size()) sink->bytes.resize(sink->at + n);
  std::memcpy(sink->bytes.data() + sink->at, buffer, n);
  sink->at += n;
  return n;
}
inline OPJ_OFF_T J2kSkip(OPJ_OFF_T n, void* user) {
  auto* sink = static_cast<J2kSink*>(user);
  sink->at += static_cast<size_t>(n);
  if (sink->at > sink->bytes.size()) sink->bytes.resize(sink->at);
  return n;
}
// A position past the end zero-fills the gap, so a later write there lands at the right offset.
inline OPJ_BOOL J2kSeek(OPJ_OFF_T n, void* user) {
  auto* sink = static_cast<J2kSink*>(user);
  sink->at = static_cast<size_t>(n);
  if (sink->at > sink->bytes.size()) sink->bytes.resize(sink->at);
  return OPJ_TRUE;
}

// Lossless (reversible wavelet, no colour transform). Sample: (component, x, y) -> value, on
// each component's own grid.
template <class Sample>
std::vector<std::uint8_t> J2kFile(const J2kPicture& picture, Sample sample) {
  std::vector<opj_image_cmptparm_t> params(picture.components.size());
  for (size_t c = 0; c < params.size(); ++c) {
    std::memset(&params[c], 0, sizeof params[c]);
    params[c].dx = picture.components[c].dx;
    params[c].dy = picture.components[c].dy;
    // Rounds up so that a partly covered last column still gets a sample: width 15 with dx 2 gives
    // (15 + 2 - 1) / 2 = 8.
    params[c].w = (picture.width + params[c].dx - 1) / params[c].dx;
    params[c].h = (picture.height + params[c].dy - 1) / params[c].dy;
    params[c].prec = picture.components[c].prec;
    params[c].sgnd = picture.components[c].sgnd ? 1 : 0;
  }
  opj_image_t* image =
      opj_image_create(static_cast<OPJ_UINT32>(params.size()), params.data(), picture.colorSpace);
  image->x0 = image->y0 = 0;
  // The image's extent is in reference grid units, so it takes the undivided size, unlike each
  // component's w and h.
  image->x1 = picture.width;
  image->y1 = picture.height;
  for (size_t c = 0; c < params.size(); ++c) image->comps[c].alpha = picture.components[c].alpha ? 1 : 0;
  for (OPJ_UINT32 c = 0; c < image->numcomps; ++c)
    for (OPJ_UINT32 y = 0; y < image->comps[c].h; ++y)
      for (OPJ_UINT32 x = 0; x < image->comps[c].w; ++x)
        image->comps[c].data[y * image->comps[c].w + x] =
            sample(static_cast<int>(c), static_cast<int>(x), static_cast<int>(y));
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tcp_numlayers = 1;
  // Rate 0 in the only layer means no truncation; together with the reversible wavelet this keeps
  // every sample exact.
  cp.tcp_rates[0] = 0;
  cp.cp_disto_alloc = 1;
  cp.irreversible = 0;
  cp.numresolution = 2;
  // The colour transform mixes the first three components and needs them equal in size, which
  // subsampling can break.
  cp.tcp_mct = 0;
  // tileWidth alone switches tiling on, so tileHeight must be set with it.
  if (picture.tileWidth != 0) {
    cp.tile_size_on = OPJ_TRUE;
    cp.cp_tdx = static_cast<int>(picture.tileWidth);
    cp.cp_tdy = static_cast<int>(picture.tileHeight);
  }
  opj_codec_t* codec = opj_create_compress(picture.jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_setup_encoder(codec, &cp, image);
  J2kSink sink;
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  // The null argument is the function that would free the user data; the sink is a local and must
  // outlive the stream.
  opj_stream_set_user_data(stream, &sink, nullptr);
  opj_stream_set_write_function(stream, J2kWrite);
  opj_stream_set_skip_function(stream, J2kSkip);
  opj_stream_set_seek_function(stream, J2kSeek);
  const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                  opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  // Tested only after the three destroy calls, so a failed encode releases its objects too and
  // leaves no partial file.
  if (!ok) sink.bytes.clear();
  return sink.bytes;
}

// Adds a channel-definition box to a JP2 file's header box: one (channel, type, association)
// triple per entry, so a test can make the decoder reorder components.
struct J2kChannel {
  // Association counts colours from 1: {0, 0, 3} makes channel 0 the third colour, blue in sRGB.
  std::uint16_t channel, type, association;
};

inline std::vector<std::uint8_t> WithChannelDefinitions(std::vector<std::uint8_t> file,
                                                        const std::vector<J2kChannel>& channels) {
  auto be32 = [&](size_t at) {
    return (std::uint32_t{file[at]} << 24) | (std::uint32_t{file[at + 1]} << 16) |
           (std::uint32_t{file[at + 2]} << 8) | file[at + 3];
  };
  // Walks the top-level boxes, each starting with a 4-byte big-endian length and a 4-byte type.
  for (size_t at = 0; at + 8 <= file.size();) {
    const std::uint32_t length = be32(at);
    if (std::memcmp(file.data() + at + 4, "jp2h", 4) == 0) {
      std::vector<std::uint8_t> box;
      auto put16 = [&](unsigned v) {
        box.push_back(static_cast<std::uint8_t>(v >> 8));
        box.push_back(static_cast<std::uint8_t>(v));
      };
      // Box header, entry count, then three 16-bit fields per channel: three channels give 8 + 2 +
      // 18 = 28.
      const unsigned size = 8 + 2 + 6 * static_cast<unsigned>(channels.size());
      put16(0);
      put16(size);
      box.insert(box.end(), {'c', 'd', 'e', 'f'});
      put16(static_cast<unsigned>(channels.size()));
      for (const J2kChannel& c : channels) {
        put16(c.channel);
        put16(c.type);
        put16(c.association);
      }
      // Goes in as the header box's last child; `length` is still the old one here, so at + length
      // is that box's end.
      file.insert(file.begin() + static_cast<std::ptrdiff_t>(at + length), box.begin(), box.end());
      const std::uint32_t grown = length + size;
      // The parent must cover the new child, or readers would take it for a top-level box: 45
      // bytes grow to 73 with three channels.
      for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(grown >> (24 - 8 * i));
      return file;
    }
    // A length of 0 would loop forever; JP2 gives 0 and 1 special meanings, which this walk does
    // not follow.
    if (length < 8) break;
    at += length;
  }
  return {};
}

}  // namespace imagetest
