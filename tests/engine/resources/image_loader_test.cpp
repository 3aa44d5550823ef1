/*
 * Builds small BMP, PNG, GIF, pps and quad files with known contents, has the resource manager
 * `rm` load them, and checks the size, flags, key, palette and pixel bytes of the records that
 * come back. Control runs from writing the file, through registering it, to a lookup by id or
 * name, which decodes whatever is not yet in memory. Fatal errors are recorded in `exitCodes` and
 * the test carries on, so those counts add up within a test and depend on the order of its steps.
 * The last test needs no files and calls GlobalPalette directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/resources/resource_manager.h"
#include "tests/engine/resources/picture_fixtures.h"
#include "tests/engine/resources/resource_test_support.h"
#include "tests/image/image_bytes.h"
#include "tests/image/png_bytes.h"
#include "tests/support/pps_writer.h"

namespace {

using restest::RecordPixel;
using restest::ResourceTest;
using Bytes = std::vector<std::uint8_t>;

// `rm`, `dir_`, `Write`, `Log` and `exitCodes` come from the base fixture. Load covers the usual
// write, register and look up sequence; tests that need the id, or registration that decodes at
// once, call `rm` themselves.
class LoadTest : public ResourceTest {
 protected:
  // Registers the file (written first) as a picture and loads it; null after the fatal road.
  ImageRecord* Load(const std::string& file, const Bytes& bytes, const char* name = "pic") {
    Write(file, bytes);
    // `rm` lives as long as the test, so a test that loads several pictures gives each its own
    // name. Passing false leaves the decoding to the GetImage call below.
    const UINT id = rm.RegisterResource(file.c_str(), name, ".imge", false, 1);
    return id ? rm.GetImage(id) : nullptr;
  }
};

// Rows of a 24-bit BMP, bottom-up and padded, from top-down BGR pixels.
Bytes BmpRows24(int w, int h, const std::vector<DibColor>& topDown) {
  Bytes rows;
  // `y` must be signed, because the loop ends when it drops below zero.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const DibColor& c = topDown[static_cast<std::size_t>(y) * w + x];
      rows.insert(rows.end(), {c.blue, c.green, c.red});
    }
    while (rows.size() % 4) rows.push_back(0);
  }
  return rows;
}

TEST_F(LoadTest, MagentaPixelsOfATrueColourBmpBecomeTransparent) {
  // Five pixels make 15 bytes, so each row carries a padding byte; a loader that overlooked it
  // would shift the later rows.
  const int w = 5, h = 3;
  std::vector<DibColor> px;
  for (int i = 0; i < w * h; ++i)
    px.push_back(i % 4 == 1 ? MakeDibColor(255, 0, 255) : MakeDibColor(20 * i, 200 - 9 * i, 60));
  imagetest::InfoHeader info;
  info.width = w, info.height = h, info.bitCount = 24;
  ImageRecord* image = Load("keyed.bmp", imagetest::BmpFile(info, {}, BmpRows24(w, h, px)).Data());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, w);
  EXPECT_EQ(image->height, h);
  EXPECT_EQ(image->frameCount, 1);
  // The mask also proves two flags absent: a keyed true-colour picture has neither per-pixel alpha
  // nor a palette of its own.
  EXPECT_EQ(image->flags & (IMGF_TRANSPARENT | IMGF_ALPHA | IMGF_OWN_PALETTE), IMGF_TRANSPARENT);
  EXPECT_EQ(image->colorKey, 0xFF00FFu);
  for (int i = 0; i < w * h; ++i) {
    // Keyed pixels keep their magenta and get alpha 0. At i = 14 the red value 280 exceeds a byte:
    // shifted it is 0x01180000, whose top bit falls into the alpha that is already 0xFF, so the
    // expected red is the low byte, 24.
    const std::uint32_t expected =
        i % 4 == 1 ? 0x00FF00FFu : 0xFF000000u | (20u * i) << 16 | (200u - 9 * i) << 8 | 60u;
    EXPECT_EQ(RecordPixel(*image, i % w, i / w), expected) << "pixel " << i;
  }
  restest::SaveRecordPng(*image, "load_keyed_bmp");

  // Without a magenta pixel nothing is transparent, and the flag goes.
  for (DibColor& c : px) c = MakeDibColor(1, 2, 3);
  image = Load("plain.bmp", imagetest::BmpFile(info, {}, BmpRows24(w, h, px)).Data(), "plain");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->flags & IMGF_TRANSPARENT, 0u);
}

// A picture given back keeps its record: the next lookup decodes it again and runs its owner's load
// step on it again, so it comes back as it was. Unknown ids and 0 are passed over.
TEST_F(LoadTest, APictureGivenBackComesBackThroughItsLoadStep) {
  const int w = 4, h = 2;
  std::vector<DibColor> px;
  for (int i = 0; i < w * h; ++i) px.push_back(MakeDibColor(30 * i, 7 * i, 250 - 20 * i));
  imagetest::InfoHeader info;
  info.width = w, info.height = h, info.bitCount = 24;
  Write("step.bmp", imagetest::BmpFile(info, {}, BmpRows24(w, h, px)).Data());
  // Passing true decodes the file during registration, so the picture is already in memory when
  // the load step is set.
  const UINT id = rm.RegisterResource("step.bmp", "step", ".imge", true, 1);
  ASSERT_NE(id, 0u);
  // Static, so that the lambda can count without capturing anything. It outlives a run of the
  // test, hence the reset when tests are repeated in one process.
  static int steps;
  steps = 0;
  // The step clears the picture's first pixel and keeps its argument as the key.
  rm.SetImageLoadStep(
      id,
      [](ImageRecord* image, UINT arg) {
        ++steps;
        // True-colour pixels take four bytes with alpha last, so byte 3 is the alpha of pixel (0,
        // 0).
        image->pixels[3] = 0;
        image->colorKey = arg;
      },
      0x123456);
  EXPECT_EQ(steps, 1) << "run at once on the loaded picture";
  const ImageRecord* first = rm.GetImage(id);
  ASSERT_NE(first, nullptr);
  // A copy, because unloading gives up the picture's pixels and `first` must not be read after
  // that.
  const std::vector<BYTE> pixels(first->pixels, first->pixels + first->pixelBytes);
  EXPECT_EQ(first->colorKey, 0x123456u);
  EXPECT_EQ(RecordPixel(*first, 0, 0) >> 24, 0u);

  // 0 and the unregistered id + 1 surround the real id, so the call has to get past a bad id to
  // reach it.
  const UINT ids[] = {0, id, id + 1};
  rm.UnloadPictures(ids, 3);
  EXPECT_FALSE(rm.IsLoaded(id));
  EXPECT_TRUE(rm.HasId(id));
  // Neither IsLoaded nor HasId brings the picture back; only the GetImage below raises the count
  // to 2.
  EXPECT_EQ(steps, 1);
  const ImageRecord* again = rm.GetImage(id);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(rm.IsLoaded(id));
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(again->colorKey, 0x123456u);
  // The saved bytes include the cleared alpha, so they match only if the step ran after the new
  // decoding.
  EXPECT_EQ(std::vector<BYTE>(again->pixels, again->pixels + again->pixelBytes), pixels);
  EXPECT_TRUE(exitCodes.empty());
}

TEST_F(LoadTest, IndexedBmpTakesItsMagentaEntryAsTheKey) {
  imagetest::InfoHeader info;
  info.width = 4, info.height = 2, info.bitCount = 8, info.colorsUsed = 3;
  const std::vector<DibColor> withKey = {MakeDibColor(0, 0, 0), MakeDibColor(255, 0, 255),
                                         MakeDibColor(9, 9, 9)};
  // Two rows of four one-byte indices, bottom row first; a width of 4 needs no padding.
  const Bytes rows = {0, 1, 2, 1, 2, 2, 0, 0};
  ImageRecord* image = Load("key.bmp", imagetest::BmpFile(info, withKey, rows).Data());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->flags & (IMGF_TRANSPARENT | IMGF_OWN_PALETTE), IMGF_TRANSPARENT | IMGF_OWN_PALETTE);
  // For an indexed picture the key is a palette index, here the position of magenta, and not a
  // colour.
  EXPECT_EQ(image->colorKey, 1u);
  EXPECT_GE(image->paletteCount, 3);
  EXPECT_EQ(Bytes(image->pixels, image->pixels + 8), (Bytes{2, 2, 0, 0, 0, 1, 2, 1}));  // top row first

  // (250, 0, 250) is close to magenta but not equal, and only an exact match makes a key.
  const std::vector<DibColor> noKey = {MakeDibColor(0, 0, 0), MakeDibColor(250, 0, 250),
                                       MakeDibColor(9, 9, 9)};
  image = Load("nokey.bmp", imagetest::BmpFile(info, noKey, rows).Data(), "nokey");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->colorKey, 0xFF00FEu);  // matches no index
  EXPECT_EQ(image->flags & IMGF_TRANSPARENT, 0u);
}

// Four colours and two rows, the second mirroring the first, so swapped rows would show.
// `transAlpha` holds one alpha per palette entry; empty means no transparency.
imagetest::PngFixture PalettePng(std::vector<std::uint8_t> transAlpha) {
  imagetest::PngFixture png;
  png.width = 4, png.height = 2;
  png.colorType = PNG_COLOR_TYPE_PALETTE;
  png.palette = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {250, 250, 250}};
  png.transAlpha = std::move(transAlpha);
  png.rows = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  return png;
}

TEST_F(LoadTest, PalettePngs) {
  // No transparency: key -1 and no transparent flag.
  ImageRecord* image = Load("plain.png", imagetest::EncodePng(PalettePng({})));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->colorKey, 0xFFFFFFFFu);
  EXPECT_EQ(image->flags & (IMGF_TRANSPARENT | IMGF_OWN_PALETTE | IMGF_ALPHA), IMGF_OWN_PALETTE);
  // Palette bytes are stored red first; the six compared here are entries 0 and 1.
  EXPECT_EQ(Bytes(image->palette, image->palette + 6), (Bytes{200, 40, 40, 40, 200, 40}));
  EXPECT_EQ(Bytes(image->pixels, image->pixels + 8), (Bytes{0, 1, 2, 3, 3, 2, 1, 0}));

  // An alpha per entry: every pixel gets its entry's alpha, a fully transparent entry draws nothing.
  image = Load("alpha.png", imagetest::EncodePng(PalettePng({0, 128, 255, 255})), "alpha");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->flags & (IMGF_OWN_PALETTE | IMGF_ALPHA), IMGF_OWN_PALETTE | IMGF_ALPHA);
  // With alpha, each pixel takes two bytes, index then alpha, so 8 pixels fill 16 bytes. Index 1
  // becomes the pair 1, 128.
  EXPECT_EQ(Bytes(image->pixels, image->pixels + 16),
            (Bytes{0, 0, 1, 128, 2, 255, 3, 255, 3, 255, 2, 255, 1, 128, 0, 0}));
  restest::SaveRecordPng(*image, "load_palette_alpha_png");
}

// Black is an ordinary colour here: without transparency in the file it must not be taken for a
// key, so both pixels stay opaque.
TEST_F(LoadTest, TrueColourPngWithoutTransparencyKeepsItsBlackPixels) {
  imagetest::PngFixture png;
  png.width = 2, png.height = 1;
  png.rows = {{0, 0, 0, 255, 255, 255}};
  ImageRecord* image = Load("black.png", imagetest::EncodePng(png));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->flags & IMGF_TRANSPARENT, 0u);
  EXPECT_EQ(RecordPixel(*image, 0, 0), 0xFF000000u);
  EXPECT_EQ(RecordPixel(*image, 1, 0), 0xFFFFFFFFu);
}

TEST_F(LoadTest, ExtensionsAreLowerCasedBeforeTheTable) {
  ImageRecord* image = Load("UPPER.PNG", imagetest::EncodePng(PalettePng({})));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 4);
  EXPECT_TRUE(exitCodes.empty());

  // An upper-case .PPS is not taken as the engine's own format, and .pps is no library format.
  ppswriter::PpsPicture p;
  p.width = 2, p.height = 2;
  // Four pixels of four bytes each, which makes the 16.
  p.frames.push_back({Bytes(16, 9), 0});
  EXPECT_EQ(Load("shout.PPS", ppswriter::WritePps(p), "shout"), nullptr);
  EXPECT_EQ(exitCodes.size(), 1u);
  // The log shows the path with its extension already in lower case, though the file was written
  // as shout.PPS.
  EXPECT_NE(Log().find("图片" + dir_.Path() + "shout.pps加载失败!"), std::string::npos) << Log();
}

// Two failures with different outcomes. A known extension with undecodable contents gives a record
// with width 0 and null pixels plus a log entry, so a non-null record does not prove there are
// pixels. An extension outside the table is fatal and gives null.
TEST_F(LoadTest, AFileTheLibraryCannotDecodeStaysAnEmptyPicture) {
  ImageRecord* image = Load("broken.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 0);
  EXPECT_EQ(image->pixels, nullptr);
  EXPECT_TRUE(exitCodes.empty());
  EXPECT_NE(Log().find("图片" + dir_.Path() + "broken.png加载失败!"), std::string::npos) << Log();

  // An extension that names no picture format ends the program.
  EXPECT_EQ(Load("photo.jpeg", Bytes{1, 2, 3}, "photo"), nullptr);
  EXPECT_EQ(exitCodes.size(), 1u);
}

// Three full-screen frames of 6 x 4 with delays 10, 20 and 30 hundredths.
std::vector<imagetest::GifFrame> ThreeFrames(bool ownTables) {
  std::vector<imagetest::GifFrame> frames;
  for (int i = 0; i < 3; ++i) {
    imagetest::GifFrame f;
    // A GIF keeps the delay in a frame's graphic control block, so the delay needs this set.
    f.control = true;
    f.delay = 10 * (i + 1);
    f.width = 6, f.height = 4;
    for (int p = 0; p < 24; ++p) f.pixels.push_back(static_cast<std::uint8_t>((p + i) % 4));
    if (ownTables)
      f.localTable = {static_cast<std::uint8_t>(80 * i), 0,   0,   0,
                      static_cast<std::uint8_t>(80 * i), 0,   0,   0,
                      static_cast<std::uint8_t>(80 * i), 255, 255, static_cast<std::uint8_t>(80 * i)};
    frames.push_back(f);
  }
  return frames;
}

TEST_F(LoadTest, AnimatedGifFramesAndDelays) {
  const Bytes table = imagetest::GifTable(4);
  ImageRecord* image = Load("anim.gif", imagetest::GifFile(6, 4, table, ThreeFrames(false)).Data());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->frameCount, 3);
  // The height is that of one frame; the pixels of all three lie one after another, 24 bytes each.
  EXPECT_EQ(image->height, 4);
  EXPECT_EQ(image->pixelBytes, 3u * 6 * 4);
  ASSERT_TRUE(image->flags & IMGF_FRAME_VALUES);
  // Delays are kept in milliseconds: 10 hundredths of a second become 100.
  EXPECT_EQ(std::vector<UINT>(image->frameValues, image->frameValues + 3),
            (std::vector<UINT>{100, 200, 300}));
  EXPECT_TRUE(image->flags & IMGF_OWN_PALETTE);
  for (int i = 0; i < 3; ++i)
    for (int p = 0; p < 24; ++p) EXPECT_EQ(image->pixels[i * 24 + p], (p + i) % 4) << i << "," << p;
  restest::SaveRecordPng(*image, "load_gif_shared_palette");
}

TEST_F(LoadTest, AnimatedGifFramesKeepTheirOwnPalettes) {
  ImageRecord* image =
      Load("own.gif", imagetest::GifFile(6, 4, imagetest::GifTable(4), ThreeFrames(true)).Data());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->frameCount, 3);
  EXPECT_EQ(std::vector<UINT>(image->frameValues, image->frameValues + 3),
            (std::vector<UINT>{100, 200, 300}));
  EXPECT_FALSE(ImageIsIndexed(*image));  // the frames' colours differ: true colour
  // Four bytes per pixel now, 288 in all, against 72 for the shared palette.
  EXPECT_EQ(image->pixelBytes, 3u * 6 * 4 * 4);
  const auto frames = ThreeFrames(true);
  for (int i = 0; i < 3; ++i)
    for (int p = 0; p < 24; ++p) {
      // Pixel 0 of frame 1 has index 1, whose colour there is (0, 80, 0), giving 0xFF005000.
      const std::uint8_t* c = &frames[i].localTable[3 * frames[i].pixels[p]];
      const std::uint32_t expected = 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
      // Rows count on through the stacked frames: pixel 7 of frame 2 is read at x = 1, y = 9.
      EXPECT_EQ(RecordPixel(*image, p % 6, i * 4 + p / 6), expected) << "frame " << i << " pixel " << p;
    }
  restest::SaveRecordPng(*image, "load_gif_own_palettes");
}

TEST_F(LoadTest, AnAreaRestoredToTheBackgroundIsTransparentInLaterFrames) {
  // No transparent index anywhere; frame 1 (the right half, disposal 2) is cleared before frame
  // 2, which paints one pixel: frame 2 shows the right half transparent, frames 0 and 1 are
  // opaque throughout.
  std::vector<imagetest::GifFrame> frames = ThreeFrames(false);
  // Disposal 2 takes effect once the frame has been shown, so frame 1 itself is still opaque.
  frames[1].disposal = 2;
  frames[1].left = 3, frames[1].width = 3;
  // The height stays 4, so a width of 3 needs exactly 12 indices.
  frames[1].pixels.assign(12, 1);
  frames[2].width = frames[2].height = 1;
  frames[2].pixels = {2};
  ImageRecord* image = Load("cleared.gif", imagetest::GifFile(6, 4, imagetest::GifTable(4), frames).Data());
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->frameCount, 3);
  ASSERT_TRUE(image->flags & IMGF_ALPHA);
  for (int f = 0; f < 3; ++f)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool cleared = f == 2 && x >= 3;
        EXPECT_EQ(RecordPixel(*image, x, f * 4 + y) >> 24, cleared ? 0u : 255u) << f << ": " << x << "," << y;
      }
  restest::SaveRecordPng(*image, "load_gif_cleared_to_background");
}

TEST_F(LoadTest, AnAnimationWithoutFrameObjectsKeepsFrameZeroOnly) {
  // No global table and a first frame smaller than the screen: the library reads the GIF as one
  // true-colour picture and keeps no frame objects.
  std::vector<imagetest::GifFrame> frames(2);
  frames[0].width = 3, frames[0].height = 2, frames[0].left = 1, frames[0].top = 1;
  frames[0].localTable = {255, 0, 0, 0, 255, 0};
  frames[0].pixels = {0, 1, 0, 1, 0, 1};
  frames[1].width = 6, frames[1].height = 4;
  frames[1].localTable = {0, 0, 255, 255, 255, 0};
  frames[1].pixels.assign(24, 1);
  ImageRecord* image = Load("tc.gif", imagetest::GifFile(6, 4, {}, frames).Data());
  ASSERT_NE(image, nullptr);
  // Both frames still count, although only one picture was decoded; the second frame's rows, 4 to
  // 7, are left transparent.
  ASSERT_EQ(image->frameCount, 2);
  EXPECT_FALSE(ImageIsIndexed(*image));
  EXPECT_TRUE(image->flags & IMGF_TRANSPARENT);
  for (int y = 4; y < 8; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(RecordPixel(*image, x, y) >> 24, 0u) << x << "," << y;
  // Opaque yellow, entry 1 of the second frame's table. That frame covers the whole screen, so the
  // library's single picture shows it even though it is stored in the place of frame 0.
  EXPECT_EQ(RecordPixel(*image, 0, 0), 0xFFFFFF00u);  // the one picture the library made
  EXPECT_NE(Log().find("其余为透明"), std::string::npos) << Log();
}

TEST_F(LoadTest, PpsWithAGlobalPalette) {
  const Bytes colours = restest::TilePalette();
  Write("tiles.quad", ppswriter::WriteQuad("tiles", colours));
  // Twelve bytes are only 4 colours, against the 16 the picture announces.
  Write("short.quad", ppswriter::WriteQuad("short", Bytes(12, 7)));
  ppswriter::PpsPicture p;
  p.width = 12, p.height = 8;
  p.flags = IMGF_GLOBAL_PALETTE | IMGF_TRANSPARENT;
  p.colorKey = 15;
  p.globalPalette = "tiles";
  p.palette = colours;  // only its size goes into the header: 16 entries
  p.frames.push_back({restest::TileIndices(12, 8), 0});
  Write("tile.pps", ppswriter::WritePps(p));

  // A palette not yet in memory fails the picture.
  EXPECT_EQ(rm.RegisterResource("tile.pps", "early", ".imge", true, 1), 0u);
  EXPECT_NE(Log().find("pps:结构加载错误,全局调色板tiles未在内存中!"), std::string::npos) << Log();
  EXPECT_EQ(exitCodes.size(), 1u);

  // The palette is looked up (and so loaded) before the picture.
  rm.RegisterResource("tiles.quad", "tiles", ".quad", false, 1);
  // The lookup name is the registered name plus the extension. Registering with false loaded
  // nothing, so this call is what puts the palette in memory.
  ASSERT_NE(rm.FindByName("tiles.quad"), nullptr);
  EXPECT_EQ(rm.GetPaletteCount(), 1u);
  const UINT id = rm.RegisterResource("tile.pps", "tile", ".imge", true, 1);
  ImageRecord* image = rm.GetImage(id);
  ASSERT_NE(image, nullptr);
  GlobalPalette* palette = rm.FindPalette("tiles");
  ASSERT_NE(palette, nullptr);
  // The same pointer, not equal contents: the picture uses the manager's palette, which therefore
  // has to outlive it.
  EXPECT_EQ(image->palette, palette->colours);  // borrowed
  EXPECT_EQ(image->colorKey, 15u);
  restest::SaveRecordPng(*image, "load_pps_global_palette");
  rm.ReleaseResource(id);  // frees the picture, not the palette (the sanitizer sees a bad free)
  EXPECT_EQ(palette->colours[0], colours[0]);

  // A palette with fewer colours than the picture's.
  rm.RegisterResource("short.quad", "short", ".quad", false, 1);
  // Called only for its loading; without it the next registration would fail because the palette
  // is absent, not because it is too short.
  rm.FindByName("short.quad");
  p.globalPalette = "short";
  Write("tile2.pps", ppswriter::WritePps(p));
  EXPECT_EQ(rm.RegisterResource("tile2.pps", "two", ".imge", true, 1), 0u);
  EXPECT_NE(Log().find("pps:结构加载错误,全局调色板short长度不匹配!"), std::string::npos) << Log();
  EXPECT_EQ(exitCodes.size(), 2u);
}

TEST_F(LoadTest, PaletteFiles) {
  Bytes many;
  // 300 colours, more than byte indices can address. The red byte is the low byte of i, so entry
  // 255 holds 255 and entry 256 would start again at 0.
  for (int i = 0; i < 300; ++i) many.insert(many.end(), {static_cast<std::uint8_t>(i), 1, 2});
  Write("many.quad", ppswriter::WriteQuad("many", many));
  rm.RegisterResource("many.quad", "m", ".quad", false, 1);
  // The resource is found by its registered name "m", the palette by the name "many" written
  // inside the file.
  ASSERT_NE(rm.FindByName("m.quad"), nullptr);
  ASSERT_NE(rm.FindPalette("many"), nullptr);
  EXPECT_EQ(rm.FindPalette("many")->count, 256u);
  EXPECT_EQ(rm.FindPalette("many")->colours[255 * 3], 255);

  // A file shorter than the colours it announces is refused like a missing one.
  Write("cut.quad", ppswriter::WriteQuad("cut", Bytes(15, 1), 10));
  rm.RegisterResource("cut.quad", "c", ".quad", false, 1);
  EXPECT_EQ(rm.FindByName("c.quad"), nullptr);
  EXPECT_EQ(exitCodes.size(), 1u);
}

TEST(GlobalPaletteTest, NearestColour) {
  struct Case {
    const char* name;
    Bytes colours;
    // Wider than a byte on purpose, so that a case can pass values above 255.
    int red, green, blue;
    UINT index;
  };
  // In the second case (128, 0, 0) is nearer by plain squared distance, 16129 against 130050, yet
  // 0 is expected, which pins down the starting bound. Of two equal entries the first wins. An
  // empty palette also answers 0, so the result is not proof of a valid entry. In the last case
  // 0x1FF, 0x100, 0x2FF reduce to 255, 0, 255.
  const Case cases[] = {
      {"red nearest the dark red", {0, 0, 0, 250, 0, 0, 255, 255, 255}, 255, 0, 0, 1},
      // Every entry is beyond the starting bound of 1000000: entry 0, as always.
      {"far from every entry", {255, 255, 255, 128, 0, 0}, 255, 0, 0, 0},
      {"exact match answers at once", {1, 1, 1, 9, 9, 9, 9, 9, 9}, 9, 9, 9, 1},
      {"empty palette", {}, 40, 50, 60, 0},
      {"channels taken as their low bytes", {0, 0, 0, 255, 0, 255}, 0x1FF, 0x100, 0x2FF, 1},
  };
  for (const Case& c : cases) {
    GlobalPalette palette;
    // Set takes a count of colours, not bytes. For the empty case that count is 0 and the data
    // pointer may be null.
    palette.Set(c.colours.data(), static_cast<UINT>(c.colours.size() / 3), "p");
    EXPECT_EQ(palette.NearestIndexRgb(c.red, c.green, c.blue), c.index) << c.name;
  }
  GlobalPalette palette;
  // Entries are read red first, as in the cases above. RGB puts red in the low byte, so the call
  // below passes 0x001E140A and must unpack it to 10, 20, 30.
  const Bytes bgr = {0, 0, 0, 10, 20, 30};
  palette.Set(bgr.data(), 2, "q");
  EXPECT_EQ(palette.NearestIndex(RGB(10, 20, 30)), 1u);
}

}  // namespace
