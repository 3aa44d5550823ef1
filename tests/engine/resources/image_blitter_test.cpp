// The blitters on small pictures made here, checked pixel by pixel against the integer rules.
#include "engine/resources/image_blitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/display/display_backend.h"
#include "tests/support/test_output.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// A picture over a vector the test keeps; never passed to FreeImageRecord.
struct Picture {
  std::vector<std::uint32_t> pixels32;
  std::vector<BYTE> bytes;
  std::vector<BYTE> palette;
  ImageRecord record;

  // A true-colour picture of w x h pixels of one value.
  static Picture TrueColour(int w, int h, std::uint32_t value, UINT flags = 0) {
    Picture p;
    p.pixels32.assign(static_cast<std::size_t>(w) * h, value);
    p.Bind32(w, h, flags);
    return p;
  }
  // A true-colour picture from rows of pixels.
  static Picture FromRows(const std::vector<std::vector<std::uint32_t>>& rows, UINT flags = 0) {
    Picture p;
    for (const auto& row : rows) p.pixels32.insert(p.pixels32.end(), row.begin(), row.end());
    p.Bind32(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), flags);
    return p;
  }
  // An indexed picture from index rows with a palette of {r, g, b} entries.
  static Picture Indexed(const std::vector<std::vector<BYTE>>& rows, const std::vector<std::uint32_t>& rgb,
                         UINT key, UINT flags = IMGF_OWN_PALETTE) {
    Picture p;
    for (const auto& row : rows) p.bytes.insert(p.bytes.end(), row.begin(), row.end());
    for (std::uint32_t c : rgb) {
      p.palette.push_back(static_cast<BYTE>(c >> 16));
      p.palette.push_back(static_cast<BYTE>(c >> 8));
      p.palette.push_back(static_cast<BYTE>(c));
    }
    p.record.width = static_cast<WORD>(rows[0].size());
    p.record.height = static_cast<WORD>(rows.size());
    p.record.frameCount = 1;
    p.record.flags = flags;
    p.record.colorKey = key;
    p.record.pixels = p.bytes.data();
    p.record.pixelBytes = static_cast<UINT>(p.bytes.size());
    p.record.palette = p.palette.data();
    p.record.paletteCount = static_cast<WORD>(rgb.size());
    return p;
  }
  void Bind32(int w, int h, UINT flags) {
    record.width = static_cast<WORD>(w);
    record.height = static_cast<WORD>(h);
    record.frameCount = 1;
    record.flags = flags;
    record.colorKey = IMAGE_DEFAULT_COLOR_KEY;
    record.pixels = reinterpret_cast<BYTE*>(pixels32.data());
    record.pixelBytes = static_cast<UINT>(pixels32.size() * 4);
  }
};

// A target of w x h pixels of one value.
struct Target {
  Target(int w, int h, std::uint32_t fill = 0)
      : pixels(static_cast<std::size_t>(w) * h, fill), width(w), height(h) {}
  BlitTarget Blit() { return BlitTarget{pixels.data(), width, height}; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  int CountNot(std::uint32_t value) const {
    int n = 0;
    for (std::uint32_t p : pixels) n += p != value;
    return n;
  }
  std::vector<std::uint32_t> pixels;
  int width, height;
};

// A placement of w x h centred at (cx, cy).
EntityPlacement At(int cx, int cy, int w, int h, double angle = 0.0, UINT flags = 0) {
  EntityPlacement p;
  p.viewX = p.x = cx;
  p.viewY = p.y = cy;
  p.w = w;
  p.h = h;
  p.angle = angle;
  p.drawFlags = flags;
  return p;
}

void Draw(Target& t, EntityPlacement p, const Picture& pic, double blend = 1.0, UINT matte = BLIT_NO_MATTE) {
  ImageBlitter::Draw(t.Blit(), p, pic.record, 0, 0, pic.record.width, pic.record.height, blend, matte);
}

std::uint32_t Channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }

TEST(ImageBlitterTest, HalfAlphaOntoAClearedTargetCopiesThenMixesDividingBy256) {
  const std::uint32_t colour = 0x80C86432u;  // alpha 128, red 200, green 100, blue 50
  const Picture pic = Picture::TrueColour(10, 10, colour, IMGF_ALPHA);
  Target t(20, 20);
  Draw(t, At(10, 10, 10, 10), pic);
  EXPECT_EQ(t.At(5, 5), colour);
  EXPECT_EQ(t.At(14, 14), colour);
  EXPECT_EQ(t.At(4, 4), 0u);
  EXPECT_EQ(t.At(15, 15), 0u);
  Draw(t, At(10, 10, 10, 10), pic);
  const std::uint32_t twice = t.At(7, 7);
  for (int shift : {0, 8, 16}) {
    const std::uint32_t c = Channel(colour, shift);
    EXPECT_EQ(Channel(twice, shift), (c * 128 + c * 127) >> 8) << shift;
  }
  EXPECT_EQ(twice >> 24, 128u);
}

// One pixel drawn by each rule onto one target pixel: the expected word.
TEST(ImageBlitterTest, PixelRules) {
  struct Case {
    const char* name;
    std::uint32_t source;
    UINT flags;
    UINT drawFlags;
    double blend;
    UINT matte;
    std::uint32_t target, expected;
  };
  const std::uint32_t grey = 0xFF404040u;
  const Case cases[] = {
      {"keyed at full strength copies", 0xFF102030u, IMGF_TRANSPARENT, 0, 1.0, BLIT_NO_MATTE, grey,
       0xFF102030u},
      {"keyed alpha-0 pixel is the key", 0x00FF00FFu, IMGF_TRANSPARENT, 0, 1.0, BLIT_NO_MATTE, grey, grey},
      {"blend 0.5 mixes with s = 127", 0xFFC80000u, IMGF_TRANSPARENT, 0, 0.5, BLIT_NO_MATTE, grey,
       0xFF000000u | ((200 * 127 + 0x40 * 128) >> 8) << 16 | ((0x40 * 128) >> 8) << 8 | ((0x40 * 128) >> 8)},
      {"blend 0.5 with a matte mixes with the matte", 0xFFC80000u, IMGF_TRANSPARENT, 0, 0.5, 0x0000FF, grey,
       0xFF000000u | ((200 * 127 + 255 * 128) >> 8) << 16},
      {"opaque copy keeps the four bytes", 0xFF123456u, 0, 0, 1.0, BLIT_NO_MATTE, grey, 0xFF123456u},
      {"a black matte darkens a half pixel and makes it opaque", 0x80FFFFFFu, IMGF_ALPHA, 0, 1.0, 0x000000, 0,
       0xFF7F7F7Fu},
      {"alpha onto a drawn pixel keeps the larger alpha", 0x40FF0000u, IMGF_ALPHA, 0, 1.0, BLIT_NO_MATTE,
       0x80000000u, 0x803F0000u},
      {"alpha at blend 0.5 scales alpha", 0xFFFFFFFFu, IMGF_ALPHA, 0, 0.5, BLIT_NO_MATTE, 0xFF000000u,
       0xFF7D7D7Du},
      {"onto opaque mixes and keeps the target alpha", 0x80FFFFFFu, IMGF_ALPHA, DRAW_ONTO_OPAQUE, 1.0,
       BLIT_NO_MATTE, 0xFF000000u, 0xFF7F7F7Fu},
      {"onto opaque leaves a clear target pixel alone", 0x80FFFFFFu, IMGF_ALPHA, DRAW_ONTO_OPAQUE, 1.0,
       BLIT_NO_MATTE, 0x00000000u, 0x00000000u},
      {"onto opaque leaves a half target pixel alone", 0x80FFFFFFu, IMGF_ALPHA, DRAW_ONTO_OPAQUE, 1.0,
       BLIT_NO_MATTE, 0x80101010u, 0x80101010u},
      {"invert over white gives black", 0xFF00FF00u, IMGF_TRANSPARENT, DRAW_INVERT, 1.0, BLIT_NO_MATTE,
       kWhite, 0xFF000000u},
      {"invert skips invisible pixels", 0x00000000u, IMGF_TRANSPARENT, DRAW_INVERT, 1.0, BLIT_NO_MATTE,
       kWhite, kWhite},
      {"blend 0 draws nothing", 0xFF123456u, 0, 0, 0.0, BLIT_NO_MATTE, grey, grey},
      {"negative blend draws nothing", 0xFF123456u, IMGF_ALPHA, 0, -0.5, BLIT_NO_MATTE, grey, grey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture pic = Picture::TrueColour(1, 1, c.source, c.flags);
    Target t(3, 3, c.target);
    Draw(t, At(1, 1, 1, 1, 0.0, c.drawFlags), pic, c.blend, c.matte);
    // Centre (1, 1) and size 1: the corner is (1 - (1 + 1) / 2, ...) = (0, 0).
    EXPECT_EQ(t.At(0, 0), c.expected) << std::hex << t.At(0, 0);
    EXPECT_EQ(t.At(1, 1), c.target);
  }
}

TEST(ImageBlitterTest, TurnConstantsUseTheEnginesPi) {
  struct Case {
    double angle;
    int bits;
    long long c, s;
  };
  const Case cases[] = {{0, 10, 1024, 0}, {90, 10, 0, 1023}, {180, 10, -1023, 0}, {90, 16, 0, 65535}};
  for (const Case& c : cases) {
    long long cs = -1, sn = -1;
    ImageBlitter::TurnConstants(c.angle, c.bits, &cs, &sn);
    EXPECT_EQ(cs, c.c) << c.angle;
    EXPECT_EQ(sn, c.s) << c.angle;
  }
}

// A 3 x 1 picture (red, green, blue) turned in steps of 90 degrees: every pixel shows exactly
// once, inside the square of side 2r around the centre, in the turned order.
TEST(ImageBlitterTest, AThreeByOnePictureTurnedShowsEachPixelOnce) {
  const std::uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
  const Picture pic = Picture::FromRows({{red, green, blue}});
  struct Case {
    double angle;
    std::vector<std::pair<POINT, std::uint32_t>> expected;  // the only pixels drawn
  };
  // Centre (10, 10): unturned the picture covers x 8-10 of row 9 (corner 10 - 2, 10 - 1).
  const Case cases[] = {
      {0.0, {{{8, 9}, red}, {{9, 9}, green}, {{10, 9}, blue}}},
      {180.0, {{{8, 9}, blue}, {{9, 9}, green}, {{10, 9}, red}}},
      // A point right of the centre turned by 90 lies above it.
      {90.0, {{{9, 8}, blue}, {{9, 9}, green}, {{9, 10}, red}}},
      {270.0, {{{9, 8}, red}, {{9, 9}, green}, {{9, 10}, blue}}},
  };
  for (UINT flags : {0u, static_cast<UINT>(DRAW_SMOOTH)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "angle " << c.angle << " flags " << flags);
      Target t(20, 20);
      Draw(t, At(10, 10, 3, 1, c.angle, flags), pic);
      int drawn = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
          if (t.At(x, y) != 0) {
            ++drawn;
            EXPECT_GE(x, 10 - 2);  // r = trunc(sqrt(2*2 + 1*1) + 0.5) = 2
            EXPECT_LT(x, 10 + 2);
            EXPECT_GE(y, 10 - 2);
            EXPECT_LT(y, 10 + 2);
          }
      EXPECT_EQ(drawn, 3);
      for (const auto& [pt, colour] : c.expected) {
        // Turned smoothly, the smooth rule scales a full alpha by 255/256; at 0 nothing turns.
        const std::uint32_t want = flags && c.angle != 0.0 ? (colour & 0xFFFFFFu) | 0xFE000000u : colour;
        EXPECT_EQ(t.At(pt.x, pt.y), want) << pt.x << "," << pt.y;
      }
    }
  }
}

// Every drawn pixel of a turned picture stays inside the square the screen marks dirty, for any
// angle, size and position.
TEST(ImageBlitterTest, TurnedPicturesStayInsideTheirSquare) {
  for (int w : {1, 2, 5, 8}) {
    for (int h : {1, 3, 6}) {
      const Picture pic = Picture::TrueColour(w, h, 0xFF336699u);
      for (double angle = 1; angle < 360; angle += 7.5) {
        for (UINT flags : {0u, static_cast<UINT>(DRAW_SMOOTH)}) {
          Target t(30, 30);
          EntityPlacement p = At(15, 15, w, h, angle, flags);
          ImageBlitter::Draw(t.Blit(), p, pic.record, 0, 0, w, h, 1.0, BLIT_NO_MATTE);
          for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
              if (t.At(x, y) != 0) {
                ASSERT_TRUE(x >= 15 - p.radius && x < 15 + p.radius && y >= 15 - p.radius &&
                            y < 15 + p.radius)
                    << w << "x" << h << " at " << angle << " drew (" << x << "," << y << ")";
              }
        }
      }
    }
  }
}

// Nearest turning walks only the run of each row whose source lies inside the picture: every
// pixel of the square, cut by the clip and the target, still shows exactly the source pixel the
// rule gives it (the picture's pixels are all different, so a pixel lost or moved shows).
TEST(ImageBlitterTest, TurnedPicturesShowTheRulesSourceAtEveryPixel) {
  constexpr int kSide = 40;
  struct Shape {
    int w, h;
  };
  const Shape shapes[] = {{1, 1}, {2, 3}, {5, 4}, {9, 7}, {17, 5}, {4, 16}};
  const double angles[] = {0.5, 1, 7.5, 30, 45, 89.9, 90, 135, 180, 229, 270, 300.25, 359.9, -30, 725};
  const POINT centres[] = {{20, 20}, {2, 21}, {37, 3}, {20, 39}};
  const RECT clips[] = {{0, 0, kSide, kSide}, {15, 17, 24, 22}};
  for (const Shape& s : shapes) {
    Picture pic = Picture::TrueColour(s.w, s.h, 0, IMGF_ALPHA);
    for (int i = 0; i < s.w * s.h; ++i) pic.pixels32[i] = 0xFF000000u | static_cast<std::uint32_t>(i + 1);
    for (double angle : angles)
      for (const POINT& c : centres)
        for (const RECT& clip : clips) {
          Target t(kSide, kSide);
          EntityPlacement p = At(c.x, c.y, s.w, s.h, angle, DRAW_CLIP);
          p.clip = clip;
          ImageBlitter::Draw(t.Blit(), p, pic.record, 0, 0, s.w, s.h, 1.0, BLIT_NO_MATTE);
          long long cs, sn;
          ImageBlitter::TurnConstants(angle, 10, &cs, &sn);
          const int r = p.radius, hw = (s.w + 1) / 2, hh = (s.h + 1) / 2;
          int shown = 0;
          for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
              std::uint32_t want = 0;
              const int i = x - (c.x - r), j = y - (c.y - r);
              const bool inSquare = i >= 0 && i < 2 * r && j >= 0 && j < 2 * r;
              const bool inClip = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
              if (inSquare && inClip) {
                const long long ox = 2LL * (i - r) + 1 + 2 * hw - s.w, oy = 2LL * (j - r) + 1 + 2 * hh - s.h;
                const long long sx = (s.w * 1024LL + ox * cs - oy * sn) >> 11;
                const long long sy = (s.h * 1024LL + oy * cs + ox * sn) >> 11;
                if (sx >= 0 && sy >= 0 && sx < s.w && sy < s.h) want = pic.pixels32[sy * s.w + sx];
              }
              shown += want != 0;
              ASSERT_EQ(t.At(x, y), want) << s.w << "x" << s.h << " at " << angle << " centre " << c.x << ","
                                          << c.y << " clip " << clip.left << " pixel " << x << "," << y;
            }
          if (c.x == 20 && c.y == 20 && clip.right == kSide) {
            EXPECT_GT(shown, 0) << angle;
          }
        }
  }
}

TEST(ImageBlitterTest, SmoothSamplesOfAUniformPictureKeepItsColour) {
  // The four bilinear weights sum to 256, so a picture of one colour stays that colour at every
  // fraction; the smooth rule's alpha is (255 * 255) >> 8.
  const Picture pic = Picture::TrueColour(9, 7, 0xFF336699u, IMGF_ALPHA);
  for (double angle : {13.0, 33.3, 45.0, 71.0, 200.5}) {
    Target t(30, 30);
    Draw(t, At(15, 15, 9, 7, angle, DRAW_SMOOTH), pic);
    int drawn = 0;
    for (std::uint32_t px : t.pixels) {
      if (px == 0) continue;
      ++drawn;
      ASSERT_EQ(px, 0xFE336699u) << angle;
    }
    EXPECT_GT(drawn, 40) << angle;
  }
}

TEST(ImageBlitterTest, NearZeroAnglesPlaceUnturnedPicturesAtTheSquaresCorner) {
  const Picture keyed = Picture::TrueColour(4, 2, 0xFF00FF00u, IMGF_TRANSPARENT);
  Target t(20, 20);
  EntityPlacement p = At(10, 10, 4, 2, 0.5);
  ImageBlitter::Draw(t.Blit(), p, keyed.record, 0, 0, 4, 2, 1.0, BLIT_NO_MATTE);
  // r = trunc(sqrt(2*2 + 1*1) + 0.5) = 2: the corner is (8, 8), not the unturned (8, 9).
  EXPECT_EQ(p.radius, 2);
  EXPECT_EQ(t.At(8, 8), 0xFF00FF00u);
  EXPECT_EQ(t.At(11, 9), 0xFF00FF00u);
  EXPECT_EQ(t.At(8, 10), 0u);
  EXPECT_EQ(t.CountNot(0), 8);
  // A picture with per-pixel alpha is turned at the same angle.
  const Picture alpha = Picture::TrueColour(4, 2, 0xFF00FF00u, IMGF_ALPHA);
  Target u(20, 20);
  EntityPlacement q = At(10, 10, 4, 2, 0.5);
  ImageBlitter::Draw(u.Blit(), q, alpha.record, 0, 0, 4, 2, 1.0, BLIT_NO_MATTE);
  EXPECT_EQ(u.At(8, 9), 0xFF00FF00u);
  EXPECT_EQ(u.At(8, 8), 0u);
}

TEST(ImageBlitterTest, IndexedColourKeysAndPalettes) {
  const std::vector<std::uint32_t> rgb = {0x000000, 0xFF0000, 0x00FF00, 0xFF00FF};
  const std::vector<std::vector<BYTE>> rows = {{1, 3, 2}, {3, 200, 1}};  // 200 lies beyond the palette
  struct Case {
    const char* name;
    UINT key;
    UINT drawFlags;
    double angle;
    std::vector<std::uint32_t> row0, row1;
  };
  const std::uint32_t g = 0xFF202020u;
  const Case cases[] = {
      {"key 3 is transparent", 3, 0, 0.0, {0xFFFF0000u, g, 0xFF00FF00u}, {g, 0xFF000000u, 0xFFFF0000u}},
      {"a key of 256 or above matches no index",
       256,
       0,
       0.0,
       {0xFFFF0000u, 0xFFFF00FFu, 0xFF00FF00u},
       {0xFFFF00FFu, 0xFF000000u, 0xFFFF0000u}},
      {"turned by 180", 3, 0, 180.0, {0xFFFF0000u, 0xFF000000u, g}, {0xFF00FF00u, g, 0xFFFF0000u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture pic = Picture::Indexed(rows, rgb, c.key);
    Target t(7, 6, g);
    Draw(t, At(3, 3, 3, 2, c.angle, c.drawFlags), pic);
    // Unturned corner (3 - 2, 3 - 1) = (1, 2); turned by 180 the same cells, mirrored.
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(t.At(1 + x, 2), c.row0[x]) << x;
      EXPECT_EQ(t.At(1 + x, 3), c.row1[x]) << x;
    }
  }
}

TEST(ImageBlitterTest, AKeyedIndexedPictureTurnedSmoothlyShowsNoKeyColour) {
  const std::vector<std::uint32_t> rgb = {0xFF00FF, 0x00FF00};
  std::vector<std::vector<BYTE>> rows(8, std::vector<BYTE>(8, 0));
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) rows[y][x] = 1;
  const Picture pic = Picture::Indexed(rows, rgb, 0);
  Target t(24, 24);
  Draw(t, At(12, 12, 8, 8, 30.0, DRAW_SMOOTH), pic);
  int green = 0;
  for (std::uint32_t px : t.pixels) {
    if (px == 0) continue;
    EXPECT_EQ(px & 0x00FF00FFu, 0u) << std::hex << px;  // no red or blue from the key colour
    green += (px & 0xFF00u) != 0;
  }
  EXPECT_GT(green, 10);
}

TEST(ImageBlitterTest, SourceRectanglesAreCutOnEverySide) {
  const Picture pic = Picture::TrueColour(4, 4, 0xFF112233u);
  struct Case {
    const char* name;
    int sx, sy, sw, sh;
    int drawn;
  };
  const Case cases[] = {
      {"inside", 0, 0, 4, 4, 16},
      {"wider than the picture: only the part inside", 2, 0, 4, 4, 8},
      {"negative x never reads before the picture", -2, 0, 4, 4, 8},
      {"negative y", 0, -3, 4, 4, 4},
      {"entirely outside", 4, 0, 4, 4, 0},
      {"below the last frame", 0, 4, 4, 4, 0},
      {"zero width", 0, 0, 0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target t(10, 10);
    EntityPlacement p = At(5, 5, 4, 4);
    ImageBlitter::Draw(t.Blit(), p, pic.record, c.sx, c.sy, c.sw, c.sh, 1.0, BLIT_NO_MATTE);
    EXPECT_EQ(t.CountNot(0), c.drawn);
  }
  // The part inside stays where it lies in the requested rectangle: a source x of -2 leaves the
  // first two columns empty.
  Target t(10, 10);
  EntityPlacement p = At(5, 5, 4, 4);
  ImageBlitter::Draw(t.Blit(), p, pic.record, -2, 0, 4, 4, 1.0, BLIT_NO_MATTE);
  EXPECT_EQ(t.At(3, 3), 0u);
  EXPECT_EQ(t.At(5, 3), 0xFF112233u);
}

TEST(ImageBlitterTest, SizesBelowOneAndClipsOutsideTheTargetDrawNothing) {
  const Picture pic = Picture::TrueColour(4, 4, 0xFF112233u);
  for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-3, 4}}) {
    Target t(10, 10);
    EntityPlacement p = At(5, 5, w, h);
    ImageBlitter::Draw(t.Blit(), p, pic.record, 0, 0, 4, 4, 1.0, BLIT_NO_MATTE);
    EXPECT_EQ(t.CountNot(0), 0) << w << "x" << h;
  }
  Target t(10, 10);
  EntityPlacement p = At(5, 5, 4, 4, 0.0, DRAW_CLIP);
  p.clip = RECT{20, 20, 30, 30};
  ImageBlitter::Draw(t.Blit(), p, pic.record, 0, 0, 4, 4, 1.0, BLIT_NO_MATTE);
  EXPECT_EQ(t.CountNot(0), 0);
  p.clip = RECT{4, 4, 6, 5};  // two pixels of the picture
  ImageBlitter::Draw(t.Blit(), p, pic.record, 0, 0, 4, 4, 1.0, BLIT_NO_MATTE);
  EXPECT_EQ(t.CountNot(0), 2);
  EXPECT_EQ(t.At(4, 4), 0xFF112233u);
}

TEST(ImageBlitterTest, ScalingTakesTheNearestPixelIn22Point10) {
  // Columns 0..3 coloured 0..3: scaled to 6 the step is 4 * 1024 / 6 = 682.
  const Picture pic = Picture::FromRows({{0xFF000000u, 0xFF000001u, 0xFF000002u, 0xFF000003u}});
  const std::vector<std::uint32_t> scaled =
      ImageBlitter::ScaleCopy32(pic.pixels32.data(), 4, 0, 0, 4, 1, 6, 2);
  ASSERT_EQ(scaled.size(), 12u);
  const std::uint32_t expected[] = {0, 0, 1, 1, 2, 3};  // i * 682 / 1024
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(scaled[i] & 0xFF, expected[i]) << i;
    EXPECT_EQ(scaled[6 + i], scaled[i]);
  }
  EXPECT_TRUE(ImageBlitter::ScaleCopy32(pic.pixels32.data(), 4, 0, 0, 4, 1, 0, 2).empty());
  // The dispatcher scales the same way.
  Target t(8, 3);
  EntityPlacement p = At(3, 1, 6, 1);
  ImageBlitter::Draw(t.Blit(), p, pic.record, 0, 0, 4, 1, 1.0, BLIT_NO_MATTE);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.At(i, 0) & 0xFF, expected[i]) << i;
  // The indexed scaler keeps two bytes per pixel with alpha.
  const BYTE pair[] = {1, 10, 2, 20};
  const std::vector<BYTE> idx =
      ImageBlitter::ScaleIndexed(pair, 2, 0, 0, 2, 1, 4, 1, IMGF_OWN_PALETTE | IMGF_ALPHA);
  EXPECT_EQ(idx, (std::vector<BYTE>{1, 10, 1, 10, 2, 20, 2, 20}));
}

TEST(ImageBlitterTest, ClipRectPixelAtAndBlendPixel) {
  Target t(100, 50);
  EntityPlacement p = At(10, 10, 4, 4);
  p.x = 15;  // a layer whose view moved by 5
  p.clip = RECT{-10, 5, 200, 40};
  const RECT r = ImageBlitter::ClipRect(t.Blit(), p);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 40);
  const Picture pic = Picture::TrueColour(3, 2, 0xFF010203u);
  EXPECT_EQ(ImageBlitter::PixelAt(pic.record, 2, 1), pic.record.pixels + 20);
  EXPECT_EQ(ImageBlitter::PixelAt(pic.record, 3, 0), nullptr);
  EXPECT_EQ(ImageBlitter::PixelAt(pic.record, 0, 2), nullptr);
  EXPECT_EQ(ImageBlitter::PixelAt(pic.record, -1, 0), nullptr);
  EXPECT_EQ(ImageBlitter::BlendPixel(0, 0xFF102030u, 255), 0xFE102030u);
  EXPECT_EQ(ImageBlitter::BlendPixel(0xFF000000u, 0xFFFFFFFFu, 255), 0xFFFDFDFDu);  // (255 * 254) >> 8
}

// One point at a time onto a grey target whose rows are 10 pixels apart (8 used), seen from the
// origin (100, 200) through the clip (100, 200)-(106, 205): the one pixel it leaves, if any.
TEST(ImageBlitterTest, DrawPointsSetsOrMixesEachPointInsideTheClip) {
  constexpr std::uint32_t kGrey = 0xFF404040u;
  const auto mixed = [](int colour, int a, int base) { return (colour * a + base * (255 - a)) >> 8; };
  struct Case {
    const char* what;
    int x, y;
    BYTE alpha;
    double blend;
    std::uint32_t before;  // the target pixel before the point
    bool drawn;
    int px, py;  // where it lands
    int a;       // the mixing alpha (255 with the colour set)
  };
  const Case cases[] = {
      {"opaque at full blend sets the colour", 101, 201, 255, 1.0, kGrey, true, 1, 1, 255},
      {"a blend above 1 is full strength", 101, 201, 255, 3.0, kGrey, true, 1, 1, 255},
      {"half alpha mixes", 102, 203, 128, 1.0, kGrey, true, 2, 3, 128},
      {"blend 0.5 scales alpha by 127", 102, 203, 255, 0.5, kGrey, true, 2, 3, (255 * 127) >> 8},
      {"both scale together", 102, 203, 200, 0.5, kGrey, true, 2, 3, (200 * 127) >> 8},
      {"an uncovered pixel is mixed too, and ends opaque", 103, 202, 128, 1.0, 0, true, 3, 2, 128},
      {"the clip's left and top are inside", 100, 200, 255, 1.0, kGrey, true, 0, 0, 255},
      {"its right is outside", 106, 201, 255, 1.0, kGrey, false, 0, 0, 0},
      {"its bottom is outside", 101, 205, 255, 1.0, kGrey, false, 0, 0, 0},
      {"left of it", 99, 201, 255, 1.0, kGrey, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pixels(10 * 6, kGrey);
    if (c.drawn) pixels[c.py * 10 + c.px] = c.before;
    const std::vector<std::uint32_t> start = pixels;
    const BlitTarget target{pixels.data(), 8, 6, 10};
    BlitPoint point;
    point.x = c.x;
    point.y = c.y;
    point.red = 200;
    point.green = 100;
    point.blue = 50;
    point.alpha = c.alpha;
    ImageBlitter::DrawPoints(target, 100, 200, RECT{100, 200, 106, 205}, &point, c.blend);
    int changed = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) changed += pixels[i] != start[i];
    if (!c.drawn) {
      EXPECT_EQ(changed, 0) << c.what;
      continue;
    }
    const std::uint32_t base = c.before;
    const std::uint32_t expected = 0xFF000000u | mixed(200, c.a, (base >> 16) & 0xFF) << 16 |
                                   mixed(100, c.a, (base >> 8) & 0xFF) << 8 | mixed(50, c.a, base & 0xFF);
    const std::uint32_t set = c.a == 255 && c.blend >= 1.0 ? 0xFFC86432u : expected;
    EXPECT_EQ(pixels[c.py * 10 + c.px], set) << c.what;
    EXPECT_EQ(changed, set == c.before ? 0 : 1) << c.what;
  }
}

// A burst of points in rings, fading outwards, walked as one list; a clip wider than the target
// lets points off its edges through, which must not be written. The picture goes to a file.
TEST(ImageBlitterTest, DrawPointsWalksTheWholeListAndStaysOnTheTarget) {
  constexpr int W = 64, H = 64;
  std::vector<std::uint32_t> pixels(W * H, 0xFF102018u);
  std::vector<BlitPoint> burst;
  for (int ring = 0; ring < 6; ++ring) {
    const int count = 12 + ring * 8;
    for (int i = 0; i < count; ++i) {
      const double t = 2 * 3.14159 * i / count;
      BlitPoint p;
      p.x = 32 + static_cast<int>(std::lround(std::cos(t) * (6 + ring * 6)));
      p.y = 32 + static_cast<int>(std::lround(std::sin(t) * (6 + ring * 6)));
      p.red = 255;
      p.green = static_cast<BYTE>(220 - ring * 30);
      p.blue = 40;
      p.alpha = static_cast<BYTE>(255 - ring * 40);
      burst.push_back(p);
    }
  }
  for (std::size_t i = 0; i + 1 < burst.size(); ++i) burst[i].next = &burst[i + 1];
  int inside = 0;
  for (const BlitPoint& p : burst) inside += p.x >= 0 && p.x < W && p.y >= 0 && p.y < H;
  ASSERT_LT(inside, static_cast<int>(burst.size())) << "some points must fall off the target";

  ImageBlitter::DrawPoints(BlitTarget{pixels.data(), W, H}, 0, 0, RECT{-100, -100, 200, 200}, burst.data(),
                           1.0);
  int lit = 0;
  for (std::uint32_t p : pixels) lit += p != 0xFF102018u;
  EXPECT_GE(lit, inside - 8) << "points that share a pixel count once";
  EXPECT_LE(lit, inside);
  EXPECT_EQ(pixels[32 * W + 38], 0xFFFFDC28u) << "the innermost ring, opaque, sets its colour";

  platform::Surface surface(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) surface.SetPixel(x, y, pixels[y * W + x]);
  EXPECT_TRUE(platform::SaveSurfacePng(surface, testsupport::TestOutputFile("draw-points-burst.png")));
}

TEST(ImageBlitterTest, IndexedPicturesWithoutAPaletteDrawNothing) {
  Picture pic = Picture::Indexed({{1, 1}}, {0x00FF00, 0xFF0000}, 256);
  pic.record.palette = nullptr;
  Target t(4, 4);
  Draw(t, At(2, 2, 2, 1), pic);
  EXPECT_EQ(t.CountNot(0), 0);
}

// The row code of the commonest draws exists plain and vectorised: every level the processor has
// gives the same pixels, odd widths and every alpha included: rows narrower than a vector group,
// rows of a few groups and a part, and rows of several 64-pixel runs and a part.
TEST(ImageBlitterTest, EveryVectorLevelGivesTheSamePixels) {
  std::uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  // Alphas scattered pixel by pixel, and in runs of 1 to 24 pixels (so whole groups of a vector
  // row are invisible, visible, or mixed).
  for (const int width : {5, 37, 150})
    for (bool runs : {false, true})
      for (UINT flags : {static_cast<UINT>(IMGF_ALPHA), static_cast<UINT>(IMGF_TRANSPARENT)}) {
        SCOPED_TRACE(testing::Message()
                     << "width " << width << (runs ? " runs" : " scattered") << " flags " << flags);
        Picture pic = Picture::TrueColour(width, 5, 0);
        std::uint32_t runAlpha = 0;
        int runLeft = 0;
        for (std::uint32_t& p : pic.pixels32) {
          const std::uint32_t r = next();
          std::uint32_t a = (r >> 29) == 0 ? 0 : (r >> 29) == 1 ? 255 : (r >> 24);
          if (runs) {
            if (runLeft-- <= 0) {
              runLeft = static_cast<int>(next() % 24);
              runAlpha = (next() >> 30) == 0 ? 0 : a;
            }
            a = runAlpha;
          }
          p = (a << 24) | (next() & 0xFFFFFF);
        }
        // The alphas at the edges of the vector tests: a group of 8 whose only visible pixel has
        // alpha 1 (the group must not be skipped), and alphas on either side of the top bit.
        const std::uint32_t edges[8] = {1, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 0, 2};
        for (int x = 0; x < 8 && width >= 24; ++x) {
          std::uint32_t& lone = pic.pixels32[static_cast<std::size_t>(width + 8 + x)];
          lone = (x == 5 ? 1u << 24 : 0u) | (lone & 0xFFFFFF);
          std::uint32_t& edge = pic.pixels32[static_cast<std::size_t>(2 * width + 16 + x)];
          edge = (edges[x] << 24) | (edge & 0xFFFFFF);
        }
        pic.record.flags = flags;
        std::vector<std::uint32_t> start(static_cast<std::size_t>(width + 3) * 8);
        for (std::uint32_t& p : start) {
          const std::uint32_t r = next();
          p = ((r >> 30) == 0 ? 0 : (r & 0xFF000000u)) | (next() & 0xFFFFFF);
        }
        std::vector<std::vector<std::uint32_t>> results;
        for (int level = 0; level <= 2; ++level) {
          const int used = ImageBlitter::SetVectorLevel(level);
          Target t(width + 3, 8);
          t.pixels = start;
          EntityPlacement p = At(width / 2 + 2, 4, width, 5);
          ImageBlitter::Draw(t.Blit(), p, pic.record, 0, 0, width, 5, 1.0, BLIT_NO_MATTE);
          if (used == level) results.push_back(t.pixels);
        }
        ImageBlitter::SetVectorLevel(2);
        ASSERT_GE(results.size(), 1u);
        for (std::size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[0]) << "level " << i;
      }
}

// A scaled picture is resampled a band of rows at a time: a drawing many bands tall, clipped and
// blended or not, gives the pixels of the same picture resampled whole beforehand and drawn
// unscaled, for every kind of pixel.
TEST(ImageBlitterTest, AScaledPictureManyScratchBandsTallDrawsAsItsWholeResample) {
  std::uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  constexpr int kW = 40, kH = 30, kNw = 700, kNh = 300;  // 2800-byte rows: a band is 23 rows
  std::vector<std::uint32_t> rgb(256);
  for (std::uint32_t& c : rgb) c = next() & 0xFFFFFF;
  struct Case {
    const char* name;
    UINT flags;
    bool indexed;
    double blend;
    UINT drawFlags;
  };
  const Case cases[] = {
      {"keyed", IMGF_TRANSPARENT, false, 1.0, 0},
      {"keyed, half blend", IMGF_TRANSPARENT, false, 0.5, 0},
      {"opaque copy", 0, false, 1.0, 0},
      {"alpha", IMGF_ALPHA, false, 1.0, 0},
      {"alpha onto opaque", IMGF_ALPHA, false, 1.0, DRAW_ONTO_OPAQUE},
      {"indexed", IMGF_OWN_PALETTE, true, 1.0, 0},
      {"indexed with alpha", IMGF_OWN_PALETTE | IMGF_ALPHA, true, 1.0, 0},
      {"indexed, inverted", IMGF_OWN_PALETTE | IMGF_TRANSPARENT, true, 1.0, DRAW_INVERT},
  };
  for (const Case& c : cases)
    for (bool clipped : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (clipped ? ", clipped" : ""));
      Picture source, whole;
      if (c.indexed) {
        const int unit = (c.flags & IMGF_ALPHA) ? 2 : 1;
        std::vector<std::vector<BYTE>> rows(kH, std::vector<BYTE>(static_cast<std::size_t>(kW) * unit));
        for (auto& row : rows)
          for (BYTE& b : row) b = static_cast<BYTE>(next() >> 24);
        source = Picture::Indexed(rows, rgb, 3, c.flags);
        source.record.width = kW;
        const std::vector<BYTE> scaled =
            ImageBlitter::ScaleIndexed(source.bytes.data(), kW, 0, 0, kW, kH, kNw, kNh, c.flags);
        std::vector<std::vector<BYTE>> scaledRows;
        for (int y = 0; y < kNh; ++y)
          scaledRows.emplace_back(scaled.begin() + static_cast<std::ptrdiff_t>(y) * kNw * unit,
                                  scaled.begin() + static_cast<std::ptrdiff_t>(y + 1) * kNw * unit);
        whole = Picture::Indexed(scaledRows, rgb, 3, c.flags);
        whole.record.width = kNw;
      } else {
        source = Picture::TrueColour(kW, kH, 0, c.flags);
        for (std::uint32_t& px : source.pixels32) {
          const std::uint32_t r = next();
          px = ((r >> 30) == 0 ? 0u : (r >> 24) << 24) | (next() & 0xFFFFFF);
        }
        whole = Picture::TrueColour(kNw, kNh, 0, c.flags);
        whole.pixels32 = ImageBlitter::ScaleCopy32(source.pixels32.data(), kW, 0, 0, kW, kH, kNw, kNh);
        whole.Bind32(kNw, kNh, c.flags);
      }
      Target banded(kNw + 20, kNh + 20), expected(kNw + 20, kNh + 20);
      for (std::size_t i = 0; i < banded.pixels.size(); ++i) banded.pixels[i] = expected.pixels[i] = next();
      EntityPlacement p = At(10 + kNw / 2, 10 + kNh / 2, kNw, kNh, 0.0, c.drawFlags);
      if (clipped) {
        p.drawFlags |= DRAW_CLIP;
        p.clip = RECT{50, 41, 600, 287};
      }
      EntityPlacement q = p;
      ImageBlitter::Draw(banded.Blit(), p, source.record, 0, 0, kW, kH, c.blend, BLIT_NO_MATTE);
      ImageBlitter::Draw(expected.Blit(), q, whole.record, 0, 0, kNw, kNh, c.blend, BLIT_NO_MATTE);
      ASSERT_EQ(banded.pixels, expected.pixels);
    }
}

}  // namespace
