/*
 * Tests PpsDecoder against files built in memory. Pictures drawn by the fixtures go through the
 * pps writer and back through Parse, and the decoded pixels must equal what was drawn; where a
 * file must lie about itself, bytes are patched, cut or laid out by hand with OneFrameFile.
 * Refused files must return 0, name the reason in Error and leave no pixels in the record. A
 * record that did parse owns its pixels, so it is given to FreeImageRecord after the checks. The
 * fixture fixes the clock, which makes the name of the day's log file known.
 */
#include "engine/resources/pps_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/dib_image.h"
#include "platform/base/clock.h"
#include "tests/engine/resources/picture_fixtures.h"
#include "tests/support/pps_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using ppswriter::PpsFrame;
using ppswriter::PpsOptions;
using ppswriter::PpsPicture;
using Bytes = std::vector<std::uint8_t>;

constexpr int kW = 24, kH = 16;

// The decoded pixels a picture should give: true-colour frames without an alpha plane come back
// opaque.
Bytes Expected(const PpsPicture& picture, bool alphaPlane) {
  Bytes all;
  for (const PpsFrame& f : picture.frames) {
    Bytes px = f.pixels;
    // Only true-colour pixels have alpha in their fourth byte. In an indexed picture that byte is
    // an index or the alpha of an index pair, so the flags are checked before anything is
    // overwritten.
    if (!(picture.flags & (IMGF_OWN_PALETTE | IMGF_GLOBAL_PALETTE)) && !alphaPlane)
      for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    all.insert(all.end(), px.begin(), px.end());
  }
  return all;
}

PpsPicture TrueColourTile(int frames = 1) {
  PpsPicture p;
  p.width = kW;
  p.height = kH;
  p.flags = IMGF_TRANSPARENT | IMGF_ALPHA;
  for (int i = 0; i < frames; ++i) p.frames.push_back(PpsFrame{restest::TilePixels(kW, kH, i), 0});
  return p;
}

PpsPicture IndexedTile(bool alpha) {
  PpsPicture p;
  p.width = kW;
  p.height = kH;
  p.flags = IMGF_TRANSPARENT | IMGF_OWN_PALETTE | (alpha ? IMGF_ALPHA : 0);
  p.colorKey = 15;
  p.palette = restest::TilePalette();
  Bytes idx = restest::TileIndices(kW, kH);
  if (alpha) {
    Bytes pairs;
    // With alpha the indexed layout is a pair per pixel, index first and alpha second, so the
    // buffer doubles from 384 to 768 bytes. Alpha drops to 128 at each seventh pixel, which keeps
    // the alpha plane from being one single run.
    for (std::size_t i = 0; i < idx.size(); ++i) {
      pairs.push_back(idx[i]);
      pairs.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? 128 : 255));
    }
    idx = pairs;
  }
  p.frames.push_back(PpsFrame{idx, 0});
  return p;
}

void Put(Bytes& b, std::uint32_t v, int bytes) {
  // Lowest byte first, whatever the host's byte order: the value 0x0102 in two bytes becomes 02
  // 01.
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A one-frame file: the header, then the frame's header and planes.
Bytes OneFrameFile(std::uint8_t method, UINT flags, WORD w, WORD h, UINT decoded, WORD frameFlags,
                   const Bytes& plane1, const Bytes& plane2, UINT frameDecoded) {
  // The file header is 32 bytes: method at offset 3, flags at 4, frame count at 8, width at 10,
  // height at 12 and the decoded size of all frames at 20. The tests that patch single bytes rely
  // on these offsets.
  Bytes b = {'p', 'p', 's', method};
  Put(b, flags, 4);
  Put(b, 1, 2);
  Put(b, w, 2);
  Put(b, h, 2);
  Put(b, 0, 2);
  Put(b, 0, 4);
  Put(b, decoded, 4);
  Put(b, 0, 4);
  Put(b, 0, 2);
  Put(b, 0, 2);
  // The frame header adds 20 bytes: flags at offset 0, the two plane sizes at 8 and 12, the
  // frame's decoded size at 16. Plane sizes come from the vectors and are therefore true, while
  // both decoded sizes are the caller's claim and may contradict them.
  Put(b, frameFlags, 2);
  Put(b, 0, 2);
  Put(b, 0, 4);
  Put(b, static_cast<UINT>(plane1.size()), 4);
  Put(b, static_cast<UINT>(plane2.size()), 4);
  Put(b, frameDecoded, 4);
  b.insert(b.end(), plane1.begin(), plane1.end());
  b.insert(b.end(), plane2.begin(), plane2.end());
  return b;
}

// Members are built in this order and destroyed in reverse, so the time source that points at
// clock_ goes before the clock does. With the date set to 12 December 2026, the decoder's log
// lines land in the file that Log reads.
class PpsDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { clock_.SetLocalTime(2026, 12, 12, 8, 0, 0); }
  std::string Log() { return dir_.Read("Game20261212.log"); }

  testsupport::TempProgramDir dir_;
  platform::FakeClock clock_;
  platform::ScopedTimeSource time_{&clock_};
};

TEST_F(PpsDecoderTest, EveryMethodDecodesAFrameToTheSamePixels) {
  struct Case {
    const char* name;
    PpsPicture picture;
    PpsOptions options;
  };
  // In the options, the second value says whether an alpha plane is written, and the third picks
  // zlib or run-length planes for the mixed method. The colour picture without its alpha plane
  // must come back opaque, which Expected accounts for.
  const Case cases[] = {
      {"raw_colour", TrueColourTile(), {PPS_METHOD_RAW}},
      {"rle_colour", TrueColourTile(), {PPS_METHOD_RLE}},
      {"rle_colour_no_alpha_plane", TrueColourTile(), {PPS_METHOD_RLE, false}},
      {"rle_zalpha_colour", TrueColourTile(), {PPS_METHOD_RLE_ZALPHA}},
      {"zlib_colour", TrueColourTile(), {PPS_METHOD_ZLIB}},
      {"mixed_zlib_colour", TrueColourTile(), {PPS_METHOD_MIXED, true, true}},
      {"mixed_rle_colour", TrueColourTile(), {PPS_METHOD_MIXED, true, false}},
      {"rle_indexed", IndexedTile(false), {PPS_METHOD_RLE}},
      {"rle_indexed_alpha", IndexedTile(true), {PPS_METHOD_RLE}},
      {"rle_zalpha_indexed_alpha", IndexedTile(true), {PPS_METHOD_RLE_ZALPHA}},
      {"zlib_indexed", IndexedTile(false), {PPS_METHOD_ZLIB}},
      {"zlib_indexed_alpha", IndexedTile(true), {PPS_METHOD_ZLIB}},
      {"mixed_indexed_alpha", IndexedTile(true), {PPS_METHOD_MIXED, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = ppswriter::WritePps(c.picture, c.options);
    ImageRecord image;
    image.id = 42;
    PpsDecoder decoder;
    const UINT size = decoder.Parse(file.data(), file.size(), &image);
    ASSERT_EQ(decoder.Error(), PpsError::kNone);
    const Bytes expected = Expected(c.picture, c.options.alphaPlane);
    ASSERT_EQ(size, expected.size());
    EXPECT_EQ(image.id, 42u);  // left alone
    EXPECT_EQ(image.width, kW);
    EXPECT_EQ(image.height, kH);
    EXPECT_EQ(image.frameCount, 1);
    EXPECT_EQ(image.flags, c.picture.flags);
    EXPECT_EQ(image.colorKey, c.picture.colorKey);
    EXPECT_EQ(Bytes(image.pixels, image.pixels + image.pixelBytes), expected);
    if (c.picture.flags & IMGF_OWN_PALETTE) {
      EXPECT_EQ(image.paletteCount, 16);
      EXPECT_EQ(Bytes(image.palette, image.palette + 48), c.picture.palette);
    }
    restest::SaveRecordPng(image, std::string("pps_") + c.name);
    FreeImageRecord(&image);
  }
}

TEST_F(PpsDecoderTest, FrameValuesTrailerAndAnimation) {
  PpsPicture p = TrueColourTile(3);
  p.flags |= IMGF_FRAME_VALUES;
  p.frames[0].value = 100;
  p.frames[1].value = 250;
  p.frames[2].value = 7;
  p.trailer = 0x00120034;
  const Bytes file = ppswriter::WritePps(p, {PPS_METHOD_MIXED});
  ImageRecord image;
  PpsDecoder decoder;
  ASSERT_EQ(decoder.Parse(file.data(), file.size(), &image), 3u * kW * kH * 4);
  EXPECT_EQ(image.frameCount, 3);
  // The picture's own flags do not name the trailer, but the record must, and the word 0x00120034
  // splits into 0x12 above and 0x34 below.
  EXPECT_EQ(image.flags, p.flags | IMGF_TRAILER);
  ASSERT_NE(image.frameValues, nullptr);
  EXPECT_EQ(image.frameValues[0], 100u);
  EXPECT_EQ(image.frameValues[1], 250u);
  EXPECT_EQ(image.frameValues[2], 7u);
  EXPECT_EQ(image.trailerHigh, 0x12);
  EXPECT_EQ(image.trailerLow, 0x34);
  EXPECT_EQ(Bytes(image.pixels, image.pixels + image.pixelBytes), Expected(p, true));
  // Frame 5 of three is frame 2: rows 2 * height onward.
  EXPECT_EQ(GetImageFrameRef(image, 5).y, 2 * kH);
  restest::SaveRecordPng(image, "pps_three_frames");
  FreeImageRecord(&image);
}

TEST_F(PpsDecoderTest, GlobalPaletteNameAndKey) {
  struct Case {
    UINT flags;
    UINT key;
  };
  // Without the transparent flag no index is transparent: the key becomes 256.
  for (const Case& c : {Case{IMGF_GLOBAL_PALETTE, 256}, Case{IMGF_GLOBAL_PALETTE | IMGF_TRANSPARENT, 3},
                        Case{IMGF_GLOBAL_PALETTE | IMGF_OWN_PALETTE, 256}}) {
    PpsPicture p = IndexedTile(false);
    p.flags = c.flags;
    p.colorKey = 3;
    p.globalPalette = std::string(32, 'n');  // a name that fills its whole field
    const Bytes file = ppswriter::WritePps(p, {PPS_METHOD_RLE});
    ImageRecord image;
    PpsDecoder decoder;
    ASSERT_NE(decoder.Parse(file.data(), file.size(), &image), 0u);
    EXPECT_EQ(image.colorKey, c.key);
    // Both palette flags: the name wins and the picture does not own its palette.
    EXPECT_EQ(image.flags, c.flags & ~IMGF_OWN_PALETTE);
    // For a global palette the decoder leaves a name here instead of colours. All 32 characters
    // are used, so reading it as a C string works only if the decoder puts a terminator after
    // them.
    ASSERT_NE(image.palette, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.palette)), std::string(32, 'n'));
    // FreeImageRecord passes over a palette that the record does not own, and IMGF_OWN_PALETTE is
    // cleared here, so this block would leak without its own delete. The pointer is then cleared
    // so that nothing refers to freed memory.
    delete[] image.palette;  // the name block is the loader's to free
    image.palette = nullptr;
    FreeImageRecord(&image);
  }
}

// A packet's first byte holds the kind in its low two bits and a count n in the upper six: 0 is a
// run, 1 a literal, and 2 and 3 are their long forms, whose next byte b makes the count n + 64 *
// b. So 0x0C is a run of 3, and 0x02 0x01 a run of 64. A unit is one byte under PPS_FRAME_INDEXED
// and three otherwise.
TEST_F(PpsDecoderTest, RunLengthPackets) {
  struct Case {
    const char* name;
    Bytes in;
    WORD flags;
    std::size_t outSize;
    Bytes out;
  };
  const Bytes nine = {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30};
  Bytes longRun(64 * 3);
  for (std::size_t i = 0; i < longRun.size(); i += 3) longRun[i] = 1, longRun[i + 1] = 2, longRun[i + 2] = 3;
  Bytes longLiteralIn = {0x07, 0x01};  // kind 3, n 1, b 1: 65 units
  Bytes longLiteralOut;
  for (int i = 0; i < 65; ++i)
    longLiteralIn.push_back(static_cast<std::uint8_t>(i)),
        longLiteralOut.push_back(static_cast<std::uint8_t>(i));
  // Output and input limits act differently. A full buffer shortens a packet to the whole units
  // that fit: 8 bytes take two colour units, and two bytes stay unwritten. Missing input drops the
  // packet altogether: 0x11 announces four literal bytes, only two follow, and nothing is written.
  // A run of zero still consumes its unit, or 0x55 would be read as the next packet.
  const Case cases[] = {
      {"short run, colour unit", {0x0C, 0x10, 0x20, 0x30}, 0, 64, nine},
      {"short run, byte unit", {0x0C, 0x10}, PPS_FRAME_INDEXED, 64, {0x10, 0x10, 0x10}},
      {"run of zero writes nothing", {0x00, 0x55, 0x05, 0x66}, PPS_FRAME_INDEXED, 64, {0x66}},
      {"long run of 64", {0x02, 0x01, 1, 2, 3}, 0, 1024, longRun},
      {"short literal", {0x09, 7, 8}, PPS_FRAME_INDEXED, 64, {7, 8}},
      {"long literal of 65", longLiteralIn, PPS_FRAME_INDEXED, 1024, longLiteralOut},
      {"run cut at the buffer", {0xFC, 0x09}, PPS_FRAME_INDEXED, 5, {9, 9, 9, 9, 9}},
      {"colour run cut at whole units", {0x0C, 1, 2, 3}, 0, 8, {1, 2, 3, 1, 2, 3}},
      {"literal cut at the buffer", {0x11, 1, 2, 3, 4}, PPS_FRAME_INDEXED, 3, {1, 2, 3}},
      {"literal past the input", {0x11, 1, 2}, PPS_FRAME_INDEXED, 64, {}},
      {"long packet without its count", {0x06}, PPS_FRAME_INDEXED, 64, {}},
      {"run without its unit", {0x0C, 1, 2}, 0, 64, {}},
  };
  for (const Case& c : cases) {
    Bytes out(c.outSize, 0xEE);  // exact size: the sanitizer sees any write past it
    const std::size_t written =
        PpsDecoder::UnpackRle(c.in.data(), c.in.size(), out.data(), out.size(), c.flags);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + written), c.out) << c.name;
  }
}

TEST_F(PpsDecoderTest, ZlibPlanesStayInsideTheirBuffers) {
  // An alpha plane whose zlib stream is damaged: the alpha plane reads as zeros, the colours
  // survive, and one line says so.
  PpsPicture p = TrueColourTile();
  Bytes file = ppswriter::WritePps(p, {PPS_METHOD_ZLIB});
  const std::size_t frame = PPS_HEADER_SIZE;
  // Three bytes of the little-endian plane size are enough, as the planes of a 1536-byte frame are
  // far too short to need the fourth. The alpha plane starts right after this one.
  const std::uint32_t plane1 = file[frame + 8] | file[frame + 9] << 8 | file[frame + 10] << 16;
  file[frame + PPS_FRAME_HEADER_SIZE + plane1 + 3] ^= 0xFF;  // inside the alpha stream
  // The low four bits of a zlib stream's first byte must be 8 for deflate; with 0 there, inflating
  // stops at the header and gives no alpha at all.
  file[frame + PPS_FRAME_HEADER_SIZE + plane1] = 0x00;       // and a bad stream header
  ImageRecord image;
  PpsDecoder decoder;
  ASSERT_NE(decoder.Parse(file.data(), file.size(), &image), 0u);
  Bytes expected = Expected(p, true);
  for (std::size_t i = 3; i < expected.size(); i += 4) expected[i] = 0;
  EXPECT_EQ(Bytes(image.pixels, image.pixels + image.pixelBytes), expected);
  const std::string log = Log();
  EXPECT_NE(log.find("zlib"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  FreeImageRecord(&image);

  // A stream that inflates to more than its buffer holds fills nothing past it.
  const Bytes big = ppswriter::ZlibEncode(Bytes(100, 7));
  // Filled with 0xEE beforehand, so the zeros expected below show that the buffer is cleared on
  // failure instead of keeping old bytes or the first ten sevens.
  Bytes out(10, 0xEE);
  EXPECT_EQ(PpsDecoder::Inflate(big.data(), big.size(), out.data(), out.size()), 0u);
  EXPECT_EQ(out, Bytes(10, 0));
}

// Damaged files, each named after the field it breaks. The record stays untouched and the error
// names the field.
TEST_F(PpsDecoderTest, DamagedFilesAreRefused) {
  const Bytes good = ppswriter::WritePps(TrueColourTile(2), {PPS_METHOD_RLE});
  const Bytes goodOwn = ppswriter::WritePps(IndexedTile(false), {PPS_METHOD_RLE});
  PpsPicture trailed = TrueColourTile();
  trailed.trailer = 5;
  const Bytes goodTrailer = ppswriter::WritePps(trailed, {PPS_METHOD_RLE});
  // Both helpers take the file by value and return the changed copy, so the good files stay intact
  // for the later cases and for the closing check.
  auto u32At = [](Bytes b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
  };
  auto cut = [](Bytes b, std::size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  const std::size_t f1 = PPS_HEADER_SIZE;  // the first frame header
  struct Case {
    const char* name;
    Bytes file;
    PpsError error;
  };
  const std::uint32_t frameSize = kW * kH * 4;
  // Sizes are chosen to reach one check each. Cutting to 42 bytes leaves 10 after the 32-byte
  // header, too few for the palette or for a frame header. A frame size of 2 * 1536 = 3072 equals
  // the whole decoded size, so it passes that bound and fails only as wrong for its kind. The
  // plane size 0xFFFFFFFF would wrap if added to an offset in 32 bits.
  const Case cases[] = {
      {"header_short", Bytes(good.begin(), good.begin() + 31), PpsError::kShortHeader},
      {"magic", u32At(good, 0, 0x03535050), PpsError::kBadMagic},
      {"frame_count_zero",
       [&] {
         Bytes b = good;
         b[8] = b[9] = 0;
         return b;
       }(),
       PpsError::kNoFrames},
      {"decoded_size_zero", u32At(good, 20, 0), PpsError::kNoPixels},
      {"decoded_size_huge", u32At(good, 20, 0xFFFFFFF0u), PpsError::kDecodedSizeTooLarge},
      {"decoded_size_below_frames", u32At(good, 20, frameSize), PpsError::kDecodedSizeTooSmall},
      {"palette_past_end", cut(goodOwn, goodOwn.size() - PPS_HEADER_SIZE - 10), PpsError::kPalettePastEnd},
      {"frame_header_past_end", cut(good, good.size() - f1 - 10), PpsError::kFrameHeaderPastEnd},
      {"plane1_size_past_end", u32At(good, f1 + 8, 0x7FFFFFFF), PpsError::kPlanePastEnd},
      {"plane2_size_past_end", u32At(good, f1 + 12, 0xFFFFFFFFu), PpsError::kPlanePastEnd},
      {"file_cut_in_last_plane", cut(good, 1), PpsError::kPlanePastEnd},
      {"frame_decoded_size_huge", u32At(good, f1 + 16, 0xFFFFFFFFu), PpsError::kFrameSizeTooLarge},
      {"frame_decoded_size_double", u32At(good, f1 + 16, 2 * frameSize), PpsError::kFrameSizeNotItsKind},
      {"trailer_missing", cut(goodTrailer, 4), PpsError::kTrailerPastEnd},
      {"trailer_short", cut(goodTrailer, 1), PpsError::kTrailerPastEnd},
  };
  for (const Case& c : cases) {
    ImageRecord image;
    image.id = 9;
    image.width = 3;
    PpsDecoder decoder;
    EXPECT_EQ(decoder.Parse(c.file.data(), c.file.size(), &image), 0u) << c.name;
    EXPECT_EQ(decoder.Error(), c.error) << c.name << ": " << PpsErrorName(decoder.Error());
    EXPECT_EQ(image.id, 9u);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.pixels, nullptr);
  }
  // The good ones parse, so each damaged file fails by its own field.
  for (const Bytes* file : {&good, &goodOwn, &goodTrailer}) {
    ImageRecord image;
    PpsDecoder decoder;
    EXPECT_NE(decoder.Parse(file->data(), file->size(), &image), 0u);
    FreeImageRecord(&image);
  }
}

TEST_F(PpsDecoderTest, AFileThatCannotHoldItsFramesIsRefusedBeforeAnyFrameIsDecoded) {
  // Two zlib frames, the first one's colour plane broken, the file cut inside the second frame's
  // header: nothing is decoded (no zlib line), as nothing is made for a claim the file cannot hold.
  Bytes file = ppswriter::WritePps(TrueColourTile(2), {PPS_METHOD_ZLIB});
  // Each byte is widened before its shift, because a byte of 0x80 or more shifted left by 24 as an
  // int would reach the sign bit.
  auto u32At = [&](std::size_t at) {
    return std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8 | std::uint32_t{file[at + 2]} << 16 |
           std::uint32_t{file[at + 3]} << 24;
  };
  const std::size_t f1 = PPS_HEADER_SIZE;
  // The second frame starts after the first one's header and both its planes, so keeping ten bytes
  // from here leaves half of a 20-byte header.
  const std::size_t f2 = f1 + PPS_FRAME_HEADER_SIZE + u32At(f1 + 8) + u32At(f1 + 12);
  // Spoils the first stream's header, so that decoding frame one before checking frame two would
  // leave a line in the log.
  file[f1 + PPS_FRAME_HEADER_SIZE] ^= 0xFF;
  file.resize(f2 + 10);
  // An 89-byte file whose header claims 170 frames of 256 x 1536 (64 MiB) after a palette name.
  const Bytes claim = [] {
    const char* hex =
        "707073030200fbebaa0000010006007070730339000000040f0600000004020000000a710000d5d5d5d5d5d5d5d5d5d5"
        "d5d5d5d5d5d5d5d5d5d5d5d5d5d5d5d5d5d5d5d5d5d500000000da0000000000000000000104000000";
    Bytes b;
    for (const char* h = hex; h[0] && h[1]; h += 2)
      b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h, 2), nullptr, 16)));
    return b;
  }();
  ASSERT_EQ(claim.size(), 89u);
  const struct {
    const Bytes& bytes;
    PpsError error;
  } cases[] = {{file, PpsError::kFrameHeaderPastEnd}, {claim, PpsError::kPlanePastEnd}};
  for (const auto& c : cases) {
    ImageRecord image;
    PpsDecoder decoder;
    EXPECT_EQ(decoder.Parse(c.bytes.data(), c.bytes.size(), &image), 0u);
    EXPECT_EQ(decoder.Error(), c.error) << PpsErrorName(decoder.Error());
    EXPECT_EQ(image.pixels, nullptr);
  }
  // The message sought says that a plane failed to decompress. Its absence is what shows the
  // order, as the error code alone could be the same had frame one been decoded first.
  EXPECT_EQ(Log().find("平面解压失败"), std::string::npos) << Log();
}

TEST_F(PpsDecoderTest, APaletteLongerThan256EntriesKeeps256) {
  PpsPicture p = IndexedTile(false);
  // Grows the palette from 48 to 900 bytes. The record keeps 256 entries, yet the decoder has to
  // step over all 300 to find the first frame header, which the pixel comparison confirms.
  p.palette.resize(300 * 3, 0x44);
  const Bytes file = ppswriter::WritePps(p, {PPS_METHOD_RLE});
  ImageRecord image;
  PpsDecoder decoder;
  ASSERT_NE(decoder.Parse(file.data(), file.size(), &image), 0u);
  EXPECT_EQ(image.paletteCount, 256);
  EXPECT_EQ(Bytes(image.pixels, image.pixels + image.pixelBytes), p.frames[0].pixels);
  FreeImageRecord(&image);
}

// Files whose frames claim more pixels than their header or their planes can give, beside the
// nearest files that parse: the first is 52 bytes claiming a 64 MiB picture.
TEST_F(PpsDecoderTest, SizeClaimsTheFramesOrPlanesCannotMeetAreRefused) {
  const Bytes claim = [] {
    const char* hex =
        "707073020000000001000010001000000000000000000004000000000000000000000000000000000000000000000000"
        "00000000";
    Bytes b;
    for (const char* h = hex; h[0] && h[1]; h += 2)
      b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h, 2), nullptr, 16)));
    return b;
  }();
  ASSERT_EQ(claim.size(), 52u);
  const auto file = OneFrameFile;
  // The longest run-length packets: 16383 units of colour or index.
  const Bytes colourRun = {0xFE, 0xFF, 1, 2, 3};
  const Bytes indexRun = {0xFE, 0xFF, 9};
  const Bytes twoIndexRuns = {0xFE, 0xFF, 9, 0xFE, 0xFF, 9};
  const Bytes tenZlibBytes(10, 0x78);  // at most 10320 bytes, whatever they hold
  // 0xFE is the long-run kind with n = 63, and b is 255, so one packet gives 63 + 64 * 255 = 16383
  // units; no packet can give more.
  constexpr UINT kRun = 16383;
  const UINT own = IMGF_OWN_PALETTE;
  const WORD idx = PPS_FRAME_INDEXED;
  const WORD idxAlpha = PPS_FRAME_INDEXED | PPS_FRAME_ALPHA;
  struct Case {
    const char* name;
    Bytes bytes;
    PpsError error;
  };
  // The run and zlib limits are tested with the largest size the planes could yield and then with
  // one pixel more. Ten zlib bytes at 1032 to 1 give 10320 bytes: 3440 pixels of three colour
  // bytes, or 10320 of one alpha byte. Only the possible size is judged, so kNone does not mean
  // that the stream inflates. In the alpha cases the other plane is long enough, which leaves the
  // alpha plane as the one that falls short.
  const Case cases[] = {
      {"frame_decoded_size_zero", claim, PpsError::kFrameSizeNotItsKind},
      {"rle_no_planes_claims_64_mib", file(PPS_METHOD_RLE, 0, 4096, 4096, 64u << 20, 0, {}, {}, 64u << 20),
       PpsError::kPlanesTooShort},
      {"rle_colour_longest_run", file(PPS_METHOD_RLE, 0, kRun, 1, kRun * 4, 0, colourRun, {}, kRun * 4),
       PpsError::kNone},
      {"rle_colour_one_pixel_past_the_run",
       file(PPS_METHOD_RLE, 0, kRun + 1, 1, (kRun + 1) * 4, 0, colourRun, {}, (kRun + 1) * 4),
       PpsError::kPlanesTooShort},
      {"rle_index_longest_run", file(PPS_METHOD_RLE, own, kRun, 1, kRun, idx, indexRun, {}, kRun),
       PpsError::kNone},
      {"rle_index_one_pixel_past_the_run",
       file(PPS_METHOD_RLE, own, kRun + 1, 1, kRun + 1, idx, indexRun, {}, kRun + 1),
       PpsError::kPlanesTooShort},
      {"rle_alpha_plane_empty", file(PPS_METHOD_RLE, own | IMGF_ALPHA, 4, 1, 8, idxAlpha, indexRun, {}, 8),
       PpsError::kPlanesTooShort},
      {"rle_alpha_longest_run",
       file(PPS_METHOD_RLE, own | IMGF_ALPHA, kRun, 1, kRun * 2, idxAlpha, indexRun, indexRun, kRun * 2),
       PpsError::kNone},
      {"rle_alpha_one_pixel_past_the_run",
       file(PPS_METHOD_RLE, own | IMGF_ALPHA, kRun + 1, 1, (kRun + 1) * 2, idxAlpha, twoIndexRuns, indexRun,
            (kRun + 1) * 2),
       PpsError::kPlanesTooShort},
      {"zlib_colour_at_its_ratio", file(PPS_METHOD_ZLIB, 0, 3440, 1, 3440 * 4, 0, tenZlibBytes, {}, 3440 * 4),
       PpsError::kNone},
      {"zlib_colour_past_its_ratio",
       file(PPS_METHOD_ZLIB, 0, 3441, 1, 3441 * 4, 0, tenZlibBytes, {}, 3441 * 4), PpsError::kPlanesTooShort},
      {"zlib_alpha_at_its_ratio",
       file(PPS_METHOD_RLE_ZALPHA, 0, 10320, 1, 10320 * 4, PPS_FRAME_ALPHA, {0xFE, 0xFF, 1, 2, 3},
            tenZlibBytes, 10320 * 4),
       PpsError::kNone},
      {"zlib_alpha_past_its_ratio",
       file(PPS_METHOD_RLE_ZALPHA, 0, 10321, 1, 10321 * 4, PPS_FRAME_ALPHA, {0xFE, 0xFF, 1, 2, 3},
            tenZlibBytes, 10321 * 4),
       PpsError::kPlanesTooShort},
      {"raw_plane_one_byte_short", file(PPS_METHOD_RAW, 0, 2, 2, 16, 0, Bytes(15), {}, 16),
       PpsError::kPlanesTooShort},
      {"raw_plane_exact", file(PPS_METHOD_RAW, 0, 2, 2, 16, 0, Bytes(16), {}, 16), PpsError::kNone},
      // An indexed picture with a frame marked true colour: its size is an index frame's.
      {"frame_flags_colour_in_indexed_picture", file(PPS_METHOD_RLE, own, 2, 2, 4, 0, colourRun, {}, 4),
       PpsError::kFrameSizeNotItsKind},
      // Frames of their kind's size that leave part of the pixel buffer unfilled.
      {"decoded_size_past_the_frames", file(PPS_METHOD_RLE, own, 2, 2, 8, idx, indexRun, {}, 4),
       PpsError::kFrameSizesShort},
  };
  for (const Case& c : cases) {
    ImageRecord image;
    PpsDecoder decoder;
    const UINT size = decoder.Parse(c.bytes.data(), c.bytes.size(), &image);
    EXPECT_EQ(decoder.Error(), c.error) << c.name << ": " << PpsErrorName(decoder.Error());
    if (c.error == PpsError::kNone) {
      EXPECT_EQ(size, image.pixelBytes) << c.name;
      EXPECT_NE(image.pixels, nullptr) << c.name;
    } else {
      EXPECT_EQ(size, 0u) << c.name;
      EXPECT_EQ(image.pixels, nullptr) << c.name;
    }
    FreeImageRecord(&image);
  }
}

// Method 2 decodes nothing, and so does any method outside 1 to 6: the frames are left as
// allocated (blank), whatever their planes hold.
TEST_F(PpsDecoderTest, FramesOfNoOrAnUnknownMethodAreLeftBlank) {
  for (const PpsPicture& picture : {TrueColourTile(2), IndexedTile(true)}) {
    // Planes that decode under the run-length method, which none of these is.
    const Bytes rle = ppswriter::WritePps(picture, {PPS_METHOD_RLE});
    for (const std::uint8_t method : {std::uint8_t{0}, PPS_METHOD_NONE, std::uint8_t{7}, std::uint8_t{255}}) {
      SCOPED_TRACE(static_cast<int>(method));
      Bytes file = rle;
      // The method is the byte after the three magic letters, so the planes and sizes stay valid
      // and only the way they are read changes.
      file[3] = method;
      ImageRecord image;
      PpsDecoder decoder;
      const UINT size = decoder.Parse(file.data(), file.size(), &image);
      EXPECT_EQ(decoder.Error(), PpsError::kNone) << PpsErrorName(decoder.Error());
      ASSERT_EQ(size, Expected(picture, true).size());
      ASSERT_NE(image.pixels, nullptr);
      EXPECT_EQ(Bytes(image.pixels, image.pixels + image.pixelBytes), Bytes(size, 0));
      FreeImageRecord(&image);
    }
  }
}

// Method 1 copies the decoded frame size from plane 1 as it stands, whatever the frame flags say.
TEST_F(PpsDecoderTest, ARawFrameIsCopiedWhateverItsFlags) {
  // Sixteen distinct bytes, the size of a 2 x 2 true-colour frame. The indexed cases take 4 or 8
  // of them, so the plane may be longer than the frame and the rest is ignored.
  const Bytes plane = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const struct {
    const char* name;
    UINT flags;
    WORD frameFlags;
    UINT decoded;
  } cases[] = {
      {"indexed picture, frame flags 0", IMGF_OWN_PALETTE, 0, 4},
      {"indexed picture with alpha, frame flags 0", IMGF_OWN_PALETTE | IMGF_ALPHA, 0, 8},
      {"true colour, frame flags indexed", 0, PPS_FRAME_INDEXED, 16},
      {"true colour, frame flags indexed with alpha", IMGF_ALPHA, PPS_FRAME_INDEXED | PPS_FRAME_ALPHA, 16},
  };
  for (const auto& c : cases) {
    const Bytes file =
        OneFrameFile(PPS_METHOD_RAW, c.flags, 2, 2, c.decoded, c.frameFlags, plane, {}, c.decoded);
    ImageRecord image;
    PpsDecoder decoder;
    EXPECT_EQ(decoder.Parse(file.data(), file.size(), &image), c.decoded) << c.name;
    EXPECT_EQ(decoder.Error(), PpsError::kNone) << c.name << ": " << PpsErrorName(decoder.Error());
    if (image.pixels) {
      EXPECT_EQ(Bytes(image.pixels, image.pixels + image.pixelBytes),
                Bytes(plane.begin(), plane.begin() + c.decoded))
          << c.name;
    }
    FreeImageRecord(&image);
  }
}

// The image library's limits bound these pictures too: at each limit a picture parses, one past
// it is refused before anything is made (even when the file ends right after its header).
TEST_F(PpsDecoderTest, PicturesPastTheLibraryLimitsAreRefused) {
  // The limits outlive this test, so they are put back at the end. The checks between use EXPECT
  // only: an ASSERT would return early and leave the lowered limits to the tests that follow.
  const DibLimits saved = DibGetLimits();
  DibLimits lowered;
  lowered.maxPictureBytes = 1u << 16;    // a true-colour frame of 128 x 128
  lowered.maxKeptFrameBytes = 1u << 18;  // four such frames
  lowered.maxFrames = 8;
  DibSetLimits(lowered);
  auto solid = [](int w, int h, int frames) {
    PpsPicture p;
    p.width = static_cast<std::uint16_t>(w);
    p.height = static_cast<std::uint16_t>(h);
    for (int i = 0; i < frames; ++i) p.frames.push_back(PpsFrame{Bytes(std::size_t(w) * h * 4, 0x40), 0});
    return ppswriter::WritePps(p, {PPS_METHOD_RLE});
  };
  auto headerOnly = [](Bytes b) {
    b.resize(PPS_HEADER_SIZE);
    return b;
  };
  // The numbers keep the limits apart: 128 x 129 is 66048 bytes against 65536, five frames of
  // 65536 exceed 262144, and nine frames of 16 x 16 come to only 9216 bytes, so the count alone is
  // at fault. Header-only files must meet the limit error before the missing frames or palette are
  // noticed.
  const struct {
    const char* name;
    Bytes file;
    PpsError error;
  } cases[] = {
      {"frame_at_the_picture_limit", solid(128, 128, 1), PpsError::kNone},
      {"frame_past_the_picture_limit", solid(128, 129, 1), PpsError::kFramePastLimit},
      {"frame_count_at_the_limit", solid(16, 16, 8), PpsError::kNone},
      {"frames_past_the_kept_limit", solid(128, 128, 5), PpsError::kPixelsPastLimit},
      {"frame_count_past_the_limit", solid(16, 16, 9), PpsError::kFramesPastLimit},
      {"frames_at_the_kept_limit", solid(128, 128, 4), PpsError::kNone},
      // A 4,096 x 4,096 claim of nothing decoded: blank, and still too large.
      {"method_none_claims_64_mib",
       OneFrameFile(PPS_METHOD_NONE, 0, 4096, 4096, 64u << 20, 0, {}, {}, 64u << 20),
       PpsError::kFramePastLimit},
      {"claim_cut_after_its_header", headerOnly(solid(128, 128, 5)), PpsError::kPixelsPastLimit},
      {"palette_claim_cut_after_its_header",
       headerOnly(OneFrameFile(PPS_METHOD_RLE, IMGF_OWN_PALETTE, 2048, 1024, 2048 * 1024, PPS_FRAME_INDEXED,
                               {}, {}, 2048 * 1024)),
       PpsError::kFramePastLimit},
  };
  for (const auto& c : cases) {
    ImageRecord image;
    PpsDecoder decoder;
    const UINT size = decoder.Parse(c.file.data(), c.file.size(), &image);
    EXPECT_EQ(decoder.Error(), c.error) << c.name << ": " << PpsErrorName(decoder.Error());
    EXPECT_EQ(size != 0, c.error == PpsError::kNone) << c.name;
    EXPECT_EQ(image.pixels != nullptr, c.error == PpsError::kNone) << c.name;
    // The own-palette claim must fail before its colours are allocated, so no case may leave a
    // palette.
    EXPECT_EQ(image.palette, nullptr) << c.name;
    FreeImageRecord(&image);
  }
  DibSetLimits(saved);
}

}  // namespace
