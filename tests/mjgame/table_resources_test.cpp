// The table's pictures as the game loads them from the generated skins: the common package, the
// chosen style with its settings, the tile size by screen size, the bar descriptions, the release
// of a style, and every picture drawn by the engine on the felt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources/image_blitter.h"
#include "engine/resources/resource_manager.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"
#include "platform/base/clock.h"
#include "platform/base/profile.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/surface.h"
#include "tests/engine/resources/picture_fixtures.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/support/temp_dir.h"

namespace {

using restest::RecordPixel;

class TableResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    m_clock.SetLocalTime(2026, 12, 12, 20, 0, 0);
    Empty();
    // The temporary program folder's skins/ is the generated tree.
    std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, m_dir.File("skins"));
    m_host.iniPath = m_dir.File("game.ini");
    ResourceManager::SetFatalExit([this](int code) { m_exits.push_back(code); });
  }
  void TearDown() override {
    if (m_game) m_game->Cleanup();
    m_game.reset();
    Empty();
    ResourceManager::SetFatalExit(nullptr);
  }
  static void Empty() {
    ResourceManager& rm = ResourceManager::Instance();
    while (rm.RefCount() > 0) rm.ReleaseAll();
    rm.ReleaseAll();
  }
  void Ini(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, m_host.iniPath.c_str());
  }
  CQuboGame& Load() {
    m_game = std::make_unique<CQuboGame>();
    m_game->Init();
    m_game->InitScreen(nullptr, 1024, 738);
    m_game->LoadResources();
    return *m_game;
  }
  static const ImageRecord* Image(UINT id) { return ResourceManager::Instance().GetImage(id); }
  std::string Log() const { return m_dir.Read("Game20261212.log"); }

  testsupport::TempProgramDir m_dir;
  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_time{&m_clock};
  FakeGameHost m_host;
  std::unique_ptr<CQuboGame> m_game;
  std::vector<int> m_exits;
};

TEST_F(TableResourcesTest, WithoutSkinSettingsTheFirstOfThreeClassicStylesLoads) {
  CQuboGame& game = Load();
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(game.GetStyleName(i), "Classic");
  EXPECT_EQ(game.GetSkinStyle(), 0);
  EXPECT_EQ(game.GetCurrentStyle(), "Classic");
  EXPECT_EQ(game.IsMusicOn(), 0);
  EXPECT_EQ(game.IsRobotMode(), 0);
  EXPECT_EQ(game.GetAutoPlayDivider(), 2);
  EXPECT_EQ(game.GetTileImageWidth(), 54);
  EXPECT_EQ(game.GetTileImageHeight(), 77);
  const ImageRecord* large = Image(game.GetImage(TIMG_LARGE));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->width, 47 * 54);
  EXPECT_EQ(large->height, 77);
  EXPECT_EQ(ResourceManager::Instance().GetResourceDir(), "skins\\Classic\\");
  EXPECT_TRUE(m_exits.empty());
}

TEST_F(TableResourcesTest, SettingsAreReadAndABadIndexOrStyleNameFallsBack) {
  struct Case {
    const char* name;
    const char* defaultIndex;
    const char* style0;
    int style;
    const char* loaded;
    bool logged;
  };
  const Case cases[] = {
      {"index past the three names", "7", "Classic", 0, "Classic", false},
      {"negative index", "-1", "Classic", 0, "Classic", false},
      {"last of the three", "2", "Classic", 2, "Classic", false},
      {"name leaving the skins folder", "0", "..", 0, "Classic", true},
      {"name with a slash", "0", "Classic/../../etc", 0, "Classic", true},
      {"name with a backslash", "0", "a\\b", 0, "Classic", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ini("SKIN", "Default", c.defaultIndex);
    Ini("SKIN", "Style0", c.style0);
    Ini("GAMESET", "Music", "1");
    Ini("AI", "bn_Robot", "1");
    CQuboGame& game = Load();
    game.SetLogFlag(1);
    EXPECT_EQ(game.GetSkinStyle(), c.style);
    EXPECT_EQ(game.GetCurrentStyle(), c.loaded);
    EXPECT_EQ(game.IsMusicOn(), 1);
    EXPECT_EQ(game.IsRobotMode(), 1);
    EXPECT_NE(game.GetImage(TIMG_LARGE), 0u);
    game.Cleanup();
    m_game.reset();
    Empty();
  }
  EXPECT_TRUE(m_exits.empty());
}

TEST_F(TableResourcesTest, ABadStyleNameIsLogged) {
  Ini("SKIN", "Style0", "../x");
  m_game = std::make_unique<CQuboGame>();
  m_game->SetLogFlag(1);
  m_game->Init();
  m_game->InitScreen(nullptr, 1024, 738);
  m_game->LoadResources();
  EXPECT_NE(Log().find("皮肤名称\"../x\"无效,改用Classic"), std::string::npos) << Log();
  EXPECT_EQ(m_game->GetCurrentStyle(), "Classic");
}

// The program folder's game ini, as the build writes it, names a second style; chosen, its own
// pictures load in every style slot at Classic's sizes, and its tiles are not Classic's.
TEST_F(TableResourcesTest, TheProgramsGameIniNamesASecondStyleWithItsOwnPictures) {
  std::filesystem::copy_file(std::string(QUBO_SKINS_DIR) + "/../Qubo.ini", m_host.iniPath);
  Ini("SKIN", "Default", "0");  // the program's own runs may have chosen another
  CQuboGame& classic = Load();
  EXPECT_STREQ(classic.GetStyleName(0), "Classic");
  EXPECT_STREQ(classic.GetStyleName(1), "Rosewood");
  EXPECT_STREQ(classic.GetStyleName(2), "Classic");
  EXPECT_EQ(classic.GetCurrentStyle(), "Classic");
  std::vector<std::pair<int, int>> sizes;
  std::vector<std::uint32_t> backs;
  for (int slot = 0; slot < TIMG_STYLE_COUNT; ++slot) {
    const ImageRecord* image = Image(classic.GetImage(slot));
    ASSERT_NE(image, nullptr) << slot;
    sizes.emplace_back(image->width, image->height);
  }
  const ImageRecord* large = Image(classic.GetImage(TIMG_LARGE));
  const std::uint32_t classicBack = RecordPixel(*large, 46 * 54 + 27, 45),
                      classicFace = RecordPixel(*large, 27 * 54 + 27, 40);
  classic.Cleanup();
  m_game.reset();
  Empty();

  Ini("SKIN", "Default", "1");
  CQuboGame& rosewood = Load();
  EXPECT_EQ(rosewood.GetSkinStyle(), 1);
  EXPECT_EQ(rosewood.GetCurrentStyle(), "Rosewood");
  EXPECT_EQ(ResourceManager::Instance().GetResourceDir(), "skins\\Rosewood\\");
  for (int slot = 0; slot < TIMG_STYLE_COUNT; ++slot) {
    const ImageRecord* image = Image(rosewood.GetImage(slot));
    ASSERT_NE(image, nullptr) << slot;
    EXPECT_EQ(std::make_pair(static_cast<int>(image->width), static_cast<int>(image->height)),
              sizes[static_cast<std::size_t>(slot)])
        << slot;
  }
  large = Image(rosewood.GetImage(TIMG_LARGE));
  EXPECT_NE(RecordPixel(*large, 46 * 54 + 27, 45), classicBack) << "the back of a tile";
  EXPECT_NE(RecordPixel(*large, 27 * 54 + 27, 40), classicFace) << "the face of the east wind";
  EXPECT_TRUE(m_exits.empty());
}

TEST_F(TableResourcesTest, ASmallScreenLoadsTheSmallTileStrip) {
  m_host.smallScreen = TRUE;
  CQuboGame& game = Load();
  EXPECT_EQ(game.GetTileImageWidth(), 42);
  EXPECT_EQ(game.GetTileImageHeight(), 60);
  const ImageRecord* large = Image(game.GetImage(TIMG_LARGE));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->width, 47 * 42);
  EXPECT_EQ(large->height, 60);
  // The win sign is cut at the same size.
  const ImageRecord* win = Image(game.GetImage(TIMG_WIN));
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->width, 47 * 42);
  EXPECT_EQ(win->height, 60);
}

TEST_F(TableResourcesTest, EveryPictureLoadsWithItsSizeAndKey) {
  CQuboGame& game = Load();
  struct Slot {
    int slot;
    int width, height;
  };
  const Slot slots[] = {
      {TIMG_WALL_BACK0, 22, 23},
      {TIMG_WALL_BACK1, 17, 26},
      {TIMG_WALL_FACE0, 47 * 22, 23},
      {TIMG_WALL_FACE1, 47 * 17, 26},
      {TIMG_BACK0, 33, 32},
      {TIMG_BACK1, 26, 36},
      {TIMG_LARGE, 47 * 54, 77},
      {TIMG_MIDDLE0, 47 * 33, 32},
      {TIMG_MIDDLE1, 47 * 26, 36},
      {TIMG_MIDDLE2, 47 * 33, 32},
      {TIMG_MIDDLE3, 47 * 26, 36},
      {TIMG_SIDE0, 19, 49},
      {TIMG_SIDE1, 26, 37},
      {TIMG_SIDE2, 19, 49},
      {TIMG_CLOCK, 65, 65},
      {TIMG_CLOCK_HAND, 8 * 56, 56},
      {TIMG_JOKER, 54, 77},
      {TIMG_OP_BUTTONS, 6 * 40, 40},
      {TIMG_OP_BAR_LEFT, 12, 48},
      {TIMG_OP_BAR_MAIN, 48, 48},
      {TIMG_OP_BAR_RIGHT, 12, 48},
      {TIMG_SYS_BAR_LEFT, 10, 38},
      {TIMG_SYS_BAR_MAIN, 36, 38},
      {TIMG_SYS_BAR_RIGHT, 10, 38},
      {TIMG_DICE1, 9 * 106, 99},
      {TIMG_DICE1 + 11, 9 * 106, 99},
      {TIMG_TABLE, 744, 710},
      {TIMG_START, 80, 30},
      {TIMG_LOOKON, 80, 30},
      {TIMG_DIGITS, 80, 17},
      {TIMG_WINDS, 4 * 59, 61},
      {TIMG_BUFF, 6 * 30, 30},
      {TIMG_BAR_ARROW, 22, 38},
      {TIMG_AUTOPLAY, 132, 44},
      {TIMG_WIN, 47 * 54, 77},
      {TIMG_NOTE, 128, 40},
      {TIMG_HAND, 162, 77},
      {TIMG_PARTICLES, 80, 20},
  };
  for (const Slot& s : slots) {
    SCOPED_TRACE(s.slot);
    const ImageRecord* image = Image(game.GetImage(s.slot));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, s.width);
    EXPECT_EQ(image->height, s.height);
  }
  // The numbered pictures of one family share their size (the dice, the faces and backs of
  // opposite seats): each is read from the file of its own number.
  const struct {
    const char* name;
    const char* file;
    int first, last;
  } families[] = {{"骰子", "dice", 1, 12},        {"正面中图", "mj_middle", 0, 3},
                  {"侧面", "mj_side", 0, 2},      {"背面", "mj_back", 0, 1},
                  {"牌墙正面", "mj_small", 0, 1}, {"牌墙背面", "mj_smallback", 0, 1}};
  for (const auto& f : families) {
    for (int i = f.first; i <= f.last; ++i) {
      const std::string name = f.name + std::to_string(i), file = f.file + std::to_string(i) + ".bmp";
      const ResourceRecord* record = ResourceManager::Instance().FindByName((name + ".imge").c_str());
      ASSERT_NE(record, nullptr) << name;
      EXPECT_TRUE(record->path.size() >= file.size() &&
                  record->path.compare(record->path.size() - file.size(), file.size(), file) == 0)
          << name << ": " << record->path;
    }
  }
  // Every slot of the table is filled; the pictures kept only by name are found by name.
  for (int slot = 0; slot < TIMG_COUNT; ++slot) EXPECT_NE(game.GetImage(slot), 0u) << slot;
  const struct {
    const char* name;
    int width, height;
  } named[] = {
      {"宝牌", 97, 83}, {"LOGO2", 149, 132}, {"STEN", 60, 46}, {"DTEN", 60, 46}, {"DTHRITY", 60, 46}};
  for (const auto& n : named) {
    const ImageRecord* image = ResourceManager::Instance().GetImageByName(n.name);
    ASSERT_NE(image, nullptr) << n.name;
    EXPECT_EQ(image->width, n.width);
    EXPECT_EQ(image->height, n.height);
  }

  // The keys: a dice corner and a digit background are clear, a resting die's centre opaque, a
  // sheet corner clear.
  // The dice are palette pictures: their key is the entry of pure blue.
  const ImageRecord* dice = Image(game.GetImage(TIMG_DICE1 + 2));
  EXPECT_EQ(RecordPixel(*dice, 0, 0), 0x000000FFu);
  EXPECT_EQ(RecordPixel(*dice, 8 * 106 + 53, 54) >> 24, 255u);
  ASSERT_TRUE(ImageIsIndexed(*dice));
  ASSERT_LT(dice->colorKey, 256u);
  const ImageRecord* digits = Image(game.GetImage(TIMG_DIGITS));
  EXPECT_EQ(RecordPixel(*digits, 0, 0) >> 24, 0u);
  int digitPixels = 0;  // the strokes of the 0
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 8; ++x) digitPixels += RecordPixel(*digits, x, y) >> 24 == 255;
  EXPECT_GT(digitPixels, 20);
  const ImageRecord* sheet = Image(game.GetImage(TIMG_MIDDLE1));
  EXPECT_EQ(RecordPixel(*sheet, 0, 0) >> 24, 0u);
  EXPECT_TRUE(m_exits.empty());
}

// The same picture kept in true colour, as the loader made it of a 24-bit or 32-bit file: each
// pixel's colour from the palette, alpha 0 at the key index, the record's flags and key as given.
struct TrueColourTwin {
  std::vector<BYTE> bytes;
  ImageRecord image;
  TrueColourTwin(const ImageRecord& indexed, UINT flags, UINT key)
      : bytes(std::size_t{4} * indexed.width * indexed.height) {
    for (int y = 0; y < indexed.height; ++y)
      for (int x = 0; x < indexed.width; ++x) {
        const std::uint32_t c = RecordPixel(indexed, x, y);
        BYTE* p = bytes.data() + 4 * (static_cast<std::size_t>(y) * indexed.width + x);
        p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = c >> 24;
      }
    image.width = indexed.width;
    image.height = indexed.height;
    image.frameCount = 1;
    image.pixels = bytes.data();
    image.pixelBytes = static_cast<UINT>(bytes.size());
    image.flags = flags;
    image.colorKey = key;
  }
};

// The table's largest pictures are kept at a byte a pixel (the dice, the tile strips, the winning
// sign, the felt), and each draws exactly as the same picture kept in true colour would: frames
// placed inside the screen, cut at its edges, whole and half blended, and the felt scaled as the
// background is.
TEST_F(TableResourcesTest, PalettePicturesDrawAsTheirTrueColourTwins) {
  CQuboGame& game = Load();
  constexpr int W = 300, H = 160;
  const auto expectSame = [](const ImageRecord& indexed, const ImageRecord& twin, int sx, int sw, int sh,
                             const EntityPlacement& at, double blend, std::uint32_t under = 0xFF185C42u) {
    std::vector<std::uint32_t> drawn[2];
    for (int k = 0; k < 2; ++k) {
      drawn[k].assign(static_cast<std::size_t>(W) * H, under);  // the felt's colour by default
      EntityPlacement p = at;
      ImageBlitter::Draw(BlitTarget{drawn[k].data(), W, H}, p, k ? twin : indexed, sx, 0, sw, sh, blend,
                         BLIT_NO_MATTE);
    }
    return drawn[0] == drawn[1];
  };
  const struct {
    int slot;
    int frameWidth;
    UINT key;
  } strips[] = {{TIMG_DICE1, 106, TABLE_KEY_DICE},        {TIMG_DICE1 + 5, 106, TABLE_KEY_DICE},
                {TIMG_DICE1 + 6, 106, TABLE_KEY_DICE},    {TIMG_DICE1 + 11, 106, TABLE_KEY_DICE},
                {TIMG_LARGE, 54, TABLE_KEY_MAGENTA},      {TIMG_WIN, 54, TABLE_KEY_MAGENTA},
                {TIMG_MIDDLE0, 33, TABLE_KEY_MAGENTA},    {TIMG_MIDDLE1, 26, TABLE_KEY_MAGENTA},
                {TIMG_WALL_FACE0, 22, TABLE_KEY_MAGENTA}, {TIMG_WALL_FACE1, 17, TABLE_KEY_MAGENTA}};
  for (const auto& strip : strips) {
    SCOPED_TRACE(strip.slot);
    const ImageRecord* indexed = Image(game.GetImage(strip.slot));
    ASSERT_NE(indexed, nullptr);
    ASSERT_TRUE(ImageIsIndexed(*indexed));
    ASSERT_EQ(indexed->pixelBytes, std::size_t{indexed->width} * indexed->height);
    const TrueColourTwin twin(*indexed, IMGF_TRANSPARENT, strip.key);
    const int frames = indexed->width / strip.frameWidth, h = indexed->height;
    const struct {
      int x, y;  // the frame's centre
      double blend;
    } places[] = {{150, 80, 1.0}, {20, 10, 1.0}, {290, 150, 1.0}, {150, 80, 0.5}, {-10, 140, 0.5}};
    for (int frame = 0; frame < frames; ++frame)
      for (const auto& at : places) {
        EntityPlacement p;
        p.viewX = at.x, p.viewY = at.y, p.w = strip.frameWidth, p.h = h;
        ASSERT_TRUE(
            expectSame(*indexed, twin.image, frame * strip.frameWidth, strip.frameWidth, h, p, at.blend))
            << "frame " << frame << " at " << at.x << "," << at.y << " blend " << at.blend;
      }
  }
  // The felt was a 32-bit picture with alpha, opaque throughout; the screen draws its background
  // onto cleared pixels.
  const ImageRecord* felt = Image(game.GetImage(TIMG_TABLE));
  ASSERT_NE(felt, nullptr);
  ASSERT_TRUE(ImageIsIndexed(*felt));
  ASSERT_EQ(felt->pixelBytes, std::size_t{felt->width} * felt->height);
  const TrueColourTwin twin(*felt, IMGF_TRANSPARENT | IMGF_ALPHA, TABLE_KEY_MAGENTA);
  for (const SIZE size : {SIZE{W, H}, SIZE{1000, 900}, SIZE{744, 710}}) {
    EntityPlacement p;
    p.viewX = W / 2, p.viewY = H / 2, p.w = size.cx, p.h = size.cy;
    EXPECT_TRUE(expectSame(*felt, twin.image, 0, felt->width, felt->height, p, 1.0, 0u)) << size.cx;
  }
}

TEST_F(TableResourcesTest, BarDescriptionsComeFromTheirThreePictures) {
  CQuboGame& game = Load();
  const auto id = [&](int slot) { return static_cast<std::int32_t>(game.GetImage(slot)); };
  const std::vector<std::int32_t> op(game.GetBarDescription(0), game.GetBarDescription(0) + 18);
  EXPECT_EQ(op, (std::vector<std::int32_t>{id(TIMG_OP_BAR_LEFT), 0, 0, 12, 48, 0, id(TIMG_OP_BAR_RIGHT), 0, 0,
                                           12, 48, 0, id(TIMG_OP_BAR_MAIN), 0, 0, 48, 48, 0}));
  const std::vector<std::int32_t> sys(game.GetBarDescription(1), game.GetBarDescription(1) + 18);
  EXPECT_EQ(sys, (std::vector<std::int32_t>{id(TIMG_SYS_BAR_LEFT), 0, 0, 10, 38, 0, id(TIMG_SYS_BAR_RIGHT), 0,
                                            0, 10, 38, 0, id(TIMG_SYS_BAR_MAIN), 0, 0, 36, 38, 0}));
  for (int bar = 0; bar < 2; ++bar) {
    const auto* arg = static_cast<const std::int32_t*>(game.GetFrameArg(bar));
    ASSERT_NE(arg, nullptr);
    EXPECT_EQ(arg[3], 1);
  }
}

TEST_F(TableResourcesTest, ReleasingGivesBackTheStylePicturesOnlyAndTheyLoadAgain) {
  CQuboGame& game = Load();
  const UINT large = game.GetImage(TIMG_LARGE);
  const UINT table = game.GetImage(TIMG_TABLE);
  game.ReleaseImages();
  for (int slot = 0; slot < TIMG_STYLE_COUNT; ++slot) EXPECT_EQ(game.GetImage(slot), 0u) << slot;
  EXPECT_FALSE(ResourceManager::Instance().HasId(large));
  EXPECT_EQ(game.GetImage(TIMG_TABLE), table);
  EXPECT_NE(Image(table), nullptr);
  game.LoadTileImages("Classic");
  EXPECT_NE(Image(game.GetImage(TIMG_LARGE)), nullptr);
}

// Every picture drawn by the engine's blitter in a grid on the stretched felt: nothing of a key
// colour is left on the table. Written as a PNG to look at.
TEST_F(TableResourcesTest, EveryPictureDrawsOnTheFeltWithoutKeyColours) {
  CQuboGame& game = Load();
  const int W = 1280, H = 900;  // the felt stretched a little further than the table
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(W) * H, 0);
  const BlitTarget target{pixels.data(), W, H};
  const ImageRecord* felt = Image(game.GetImage(TIMG_TABLE));
  ASSERT_NE(felt, nullptr);
  EntityPlacement whole;
  whole.viewX = W / 2, whole.viewY = H / 2, whole.w = W, whole.h = H;
  ImageBlitter::Draw(target, whole, *felt, 0, 0, felt->width, felt->height, 1.0, BLIT_NO_MATTE);

  std::vector<UINT> ids;
  for (int slot = 0; slot < TIMG_COUNT; ++slot)
    if (slot != TIMG_TABLE) ids.push_back(game.GetImage(slot));
  for (const char* name : {"宝牌", "LOGO2", "STEN", "DTEN", "DTHRITY"})
    ids.push_back(ResourceManager::Instance().GetImageByName(name)->id);
  int x = 8, y = 8, rowHeight = 0;
  for (UINT id : ids) {
    const ImageRecord* image = Image(id);
    ASSERT_NE(image, nullptr);
    // Long strips are drawn by their first frames only, so the grid fits the screen.
    const int w = std::min<int>(image->width, 212), h = image->height;
    if (x + w > W - 8) x = 8, y += rowHeight + 4, rowHeight = 0;
    EntityPlacement at;
    at.viewX = x + w / 2, at.viewY = y + h / 2, at.w = w, at.h = h;
    ImageBlitter::Draw(target, at, *image, 0, 0, w, h, 1.0, BLIT_NO_MATTE);
    x += w + 4;
    rowHeight = std::max(rowHeight, h);
  }
  ASSERT_LT(y + rowHeight, H);
  platform::Surface surface(W, H);
  int keyPixels = 0;
  for (int j = 0; j < H; ++j)
    for (int i = 0; i < W; ++i) {
      const std::uint32_t c = pixels[static_cast<std::size_t>(j) * W + i] & 0xFFFFFF;
      keyPixels += c == 0xFF00FF || c == 0x0000FF || c == 0x00FF00;
      surface.SetPixel(i, j, 0xFF000000u | c);
    }
  EXPECT_EQ(keyPixels, 0);
  const std::string path = (std::filesystem::temp_directory_path() / "table_pictures.png").string();
  EXPECT_TRUE(platform::SaveSurfacePng(surface, path));
  std::printf("table pictures written to %s\n", path.c_str());
}

}  // namespace
