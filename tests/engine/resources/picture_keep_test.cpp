#include "engine/resources/picture_keep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/resources/resource_manager.h"
#include "tests/engine/resources/picture_fixtures.h"
#include "tests/engine/resources/resource_test_support.h"
#include "tests/support/pps_writer.h"

namespace {

using restest::ResourceTest;
using Bytes = std::vector<std::uint8_t>;

// Everything a picture holds, buffers by value, so two loads can be compared whole.
struct Snapshot {
  UINT id = 0, pixelBytes = 0, colorKey = 0, flags = 0;
  WORD width = 0, height = 0, frameCount = 0, paletteCount = 0, trailerHigh = 0, trailerLow = 0;
  Bytes pixels, palette;
  std::vector<UINT> frameValues;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const ImageRecord& image) {
  Snapshot s;
  s.id = image.id, s.pixelBytes = image.pixelBytes, s.colorKey = image.colorKey, s.flags = image.flags;
  s.width = image.width, s.height = image.height, s.frameCount = image.frameCount;
  s.paletteCount = image.paletteCount, s.trailerHigh = image.trailerHigh, s.trailerLow = image.trailerLow;
  if (image.pixels) s.pixels.assign(image.pixels, image.pixels + image.pixelBytes);
  if (image.palette) s.palette.assign(image.palette, image.palette + 256 * 3);
  if (image.frameValues) s.frameValues.assign(image.frameValues, image.frameValues + image.frameCount);
  return s;
}

Bytes TruePps(int frame) {
  ppswriter::PpsPicture p;
  p.width = 8, p.height = 6;
  p.flags = IMGF_TRANSPARENT | IMGF_ALPHA;
  p.frames.push_back({restest::TilePixels(8, 6, frame), 0});
  return ppswriter::WritePps(p);
}

// Two frames over an own palette, with frame values and a trailer word.
Bytes IndexedAnimationPps() {
  ppswriter::PpsPicture p;
  p.width = 12, p.height = 8;
  p.flags = IMGF_OWN_PALETTE | IMGF_TRANSPARENT | IMGF_FRAME_VALUES;
  p.colorKey = 15;
  p.palette = restest::TilePalette();
  p.frames.push_back({restest::TileIndices(12, 8, 0), 120});
  p.frames.push_back({restest::TileIndices(12, 8, 1), 340});
  p.trailer = 0x00070009;
  return ppswriter::WritePps(p);
}

// A 24-bit BMP of w x h with a magenta pixel, so its load keys a colour.
Bytes KeyedBmp(int w, int h, std::uint8_t shade) {
  const int stride = (w * 3 + 3) / 4 * 4;
  const std::uint32_t image = static_cast<std::uint32_t>(stride * h), file = 54 + image;
  Bytes b = {'B', 'M'};
  auto put = [&b](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(file, 4), put(0, 4), put(54, 4);
  put(40, 4), put(static_cast<std::uint32_t>(w), 4), put(static_cast<std::uint32_t>(h), 4), put(1, 2),
      put(24, 2);
  put(0, 4), put(image, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (x == 1 && y == 0)
        b.insert(b.end(), {255, 0, 255});
      else
        b.insert(b.end(),
                 {static_cast<std::uint8_t>(shade + 10 * x), static_cast<std::uint8_t>(40 + 20 * y), shade});
    }
    for (int pad = w * 3; pad < stride; ++pad) b.push_back(0);
  }
  return b;
}

class PictureKeepTest : public ResourceTest {
 protected:
  // Registers the file as a picture, loaded at once; its record, or null after the fatal road.
  ResourceRecord* Register(const char* file, const char* name = "pic") {
    const UINT id = rm.RegisterResource(file, name, ".imge", true, 1);
    return id ? rm.FindById(id) : nullptr;
  }
  // What the game's teardown does: the last reference goes and every record with it.
  void EndGame() {
    rm.AddRef();
    rm.ReleaseAll();
    ASSERT_EQ(rm.GetResourceCount(), 0u);
  }
};

// Each kind of picture comes back from the keep exactly as its decode made it, with the record's
// length as the decode set it; the record owns its own copy (the sanitizer sees a double free).
TEST_F(PictureKeepTest, AKeptPictureComesBackAsItsDecodeMadeIt) {
  struct Case {
    const char* file;
    Bytes bytes;
  } cases[] = {
      {"true.pps", TruePps(0)},
      {"indexed.pps", IndexedAnimationPps()},
      {"keyed.bmp", KeyedBmp(5, 3, 90)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write(c.file, c.bytes);
    ResourceRecord* decoded = Register(c.file);
    ASSERT_NE(decoded, nullptr);
    const Snapshot fresh = Take(*decoded->image);
    const UINT length = decoded->length;
    EndGame();

    PictureKeep keep;
    ASSERT_NE(Register(c.file), nullptr);
    EndGame();
    EXPECT_EQ(keep.Hits(), 0u);
    ResourceRecord* restored = Register(c.file);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(keep.Hits(), 1u);
    EXPECT_EQ(Take(*restored->image), fresh);
    EXPECT_EQ(restored->length, length);
    EndGame();
  }
  EXPECT_TRUE(exitCodes.empty());
}

// The keep never answers for a file other than the one it decoded: any change seen on disk decodes
// again, and a file gone takes the fatal road as without a keep.
TEST_F(PictureKeepTest, AChangedFileIsDecodedAgain) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void()> change;
    bool kept;
    int shade;  // of the picture the second load shows
  } cases[] = {
      {"unchanged", [] {}, true, 90},
      {"rewritten, same size, later time",
       [this] {
         const fs::path file = dir_.File("tile.bmp");
         const auto time = fs::last_write_time(file);
         Write("tile.bmp", KeyedBmp(5, 3, 150));
         fs::last_write_time(file, time + std::chrono::seconds(1));
       },
       false, 150},
      {"rewritten, same size and time",
       [this] {
         const fs::path file = dir_.File("tile.bmp");
         const auto time = fs::last_write_time(file);
         Write("other.bmp", KeyedBmp(5, 3, 150));
         fs::last_write_time(dir_.File("other.bmp"), time);
         fs::rename(dir_.File("other.bmp"), file);  // another file under the same name
       },
       false, 150},
      {"grown",
       [this] {
         const fs::path file = dir_.File("tile.bmp");
         const auto time = fs::last_write_time(file);
         Write("tile.bmp", KeyedBmp(6, 3, 150));
         fs::last_write_time(file, time);
       },
       false, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureKeep keep;
    Write("tile.bmp", KeyedBmp(5, 3, 90));
    ASSERT_NE(Register("tile.bmp"), nullptr);
    EndGame();
    c.change();
    ResourceRecord* again = Register("tile.bmp");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(keep.Hits(), c.kept ? 1u : 0u);
    EXPECT_EQ(again->image->pixels[0], c.shade) << "the blue of the top-left pixel";
    EndGame();
    std::remove(dir_.File("tile.bmp").c_str());
  }

  PictureKeep keep;
  Write("gone.bmp", KeyedBmp(5, 3, 90));
  ASSERT_NE(Register("gone.bmp"), nullptr);
  EndGame();
  std::remove(dir_.File("gone.bmp").c_str());
  EXPECT_EQ(Register("gone.bmp"), nullptr);
  EXPECT_EQ(exitCodes, std::vector<int>{ResourceManager::kFatalExitCode});
  EXPECT_EQ(keep.Hits(), 0u);
}

// A load step changes the record's picture only: the next game's load gets the picture as decoded
// and runs its own step on it.
TEST_F(PictureKeepTest, LoadStepsWorkOnTheRecordsCopy) {
  PictureKeep keep;
  Write("tile.pps", TruePps(1));
  ResourceRecord* first = Register("tile.pps");
  ASSERT_NE(first, nullptr);
  const Snapshot decoded = Take(*first->image);
  rm.SetImageLoadStep(
      first->id, [](ImageRecord* image, UINT) { image->pixels[3] = 0; }, 0);
  EXPECT_EQ(first->image->pixels[3], 0);
  EndGame();

  ResourceRecord* second = Register("tile.pps");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(keep.Hits(), 1u);
  EXPECT_EQ(Take(*second->image), decoded);

  // A picture given back inside a game comes back through its step, from the keep as well.
  static UINT stepKey;
  rm.SetImageLoadStep(
      second->id, [](ImageRecord* image, UINT key) { image->colorKey = stepKey = key; }, 0x123456);
  rm.UnloadResource(second->id);
  ASSERT_NE(rm.GetImage(second->id), nullptr);
  EXPECT_EQ(keep.Hits(), 2u);
  EXPECT_EQ(rm.GetImage(second->id)->colorKey, 0x123456u);
  EXPECT_EQ(stepKey, 0x123456u);
  EndGame();
}

// A picture over a global palette borrows colours the last release frees: it is never kept, and
// decodes again over the palette of the next game.
TEST_F(PictureKeepTest, PicturesOverAGlobalPaletteAreNotKept) {
  const Bytes colours = restest::TilePalette();
  Write("tiles.quad", ppswriter::WriteQuad("tiles", colours));
  ppswriter::PpsPicture p;
  p.width = 12, p.height = 8;
  p.flags = IMGF_GLOBAL_PALETTE | IMGF_TRANSPARENT;
  p.colorKey = 15;
  p.globalPalette = "tiles";
  p.palette = colours;
  p.frames.push_back({restest::TileIndices(12, 8), 0});
  Write("tile.pps", ppswriter::WritePps(p));

  PictureKeep keep;
  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE(game);
    rm.RegisterResource("tiles.quad", "tiles", ".quad", false, 1);
    ASSERT_NE(rm.FindByName("tiles.quad"), nullptr);
    ResourceRecord* record = Register("tile.pps");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->image->palette, rm.FindPalette("tiles")->colours);
    EndGame();
  }
  EXPECT_EQ(keep.Count(), 0u);
  EXPECT_EQ(keep.Hits(), 0u);
  EXPECT_TRUE(exitCodes.empty());
}

// Only a held keep is consulted: once it ends, loads decode again and the manager's slot is empty.
TEST_F(PictureKeepTest, AKeepThatEndsLeavesTheManager) {
  Write("tile.pps", TruePps(0));
  {
    PictureKeep keep;
    EXPECT_EQ(rm.GetPictureKeep(), &keep);
    ASSERT_NE(Register("tile.pps"), nullptr);
    EXPECT_EQ(keep.Count(), 1u);
    EndGame();
  }
  EXPECT_EQ(rm.GetPictureKeep(), nullptr);
  ASSERT_NE(Register("tile.pps"), nullptr);
  EndGame();
}

}  // namespace
