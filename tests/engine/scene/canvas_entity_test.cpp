#include "engine/scene/canvas_entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "engine/scene/screen.h"
#include "platform/gdi/glyphs.h"

namespace {

constexpr COLORREF kKey = CANVAS_COLOR_KEY;

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.Init(50, 40, 1, 1, 0.0, 1, 1, 1.0);
    e.SetId(7);
  }
  std::uint32_t Pixel(int x, int y) {
    CanvasData* c = CanvasEntity::Data(e);
    return c->pixels[static_cast<std::size_t>(y) * c->width + x];
  }
  long Count(std::uint32_t p) {
    CanvasData* c = CanvasEntity::Data(e);
    return std::count(c->pixels.begin(), c->pixels.end(), p);
  }
  Entity e{ENTITY_CANVAS};
};

TEST_F(CanvasTest, SetupBuildsTheCanvasAndRefusesSizesBelowOne) {
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 5}, {5, -1}}) {
    EXPECT_FALSE(CanvasEntity::Setup(e, w, h, RGB(1, 2, 3))) << w << " x " << h;
    EXPECT_EQ(CanvasEntity::Data(e), nullptr);
    EXPECT_FALSE(e.HasKindData());
  }
  ASSERT_TRUE(CanvasEntity::Setup(e, 8, 6, RGB(0x10, 0x20, 0x30)));
  CanvasData* c = CanvasEntity::Data(e);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(e.GetKindData()->sizeWord, CANVAS_SIZE_WORD);
  EXPECT_EQ(e.GetWidth(), 8);
  EXPECT_EQ(e.GetHeight(), 6);
  EXPECT_EQ(c->byteSize, 8u * 6 * 4);
  EXPECT_EQ(Count(0xFF102030u), 48);
  EXPECT_STREQ(c->style.face, "宋体");
  EXPECT_EQ(c->style.size, 3);
  EXPECT_EQ(c->style.wrap, 1u);
  EXPECT_EQ(c->matte, kKey);
  // A second set-up replaces the first canvas (the sanitizers see the old one freed).
  ASSERT_TRUE(CanvasEntity::Setup(e, 4, 4, kKey));
  EXPECT_EQ(Count(0u), 16);
}

TEST_F(CanvasTest, FillsKeysPixelsAndBorders) {
  ASSERT_TRUE(CanvasEntity::Setup(e, 5, 4, RGB(0, 0, 255)));
  EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu);  // COLORREF blue is pixel blue
  CanvasEntity::SetFillColor(e, kKey);  // the key makes the whole canvas transparent
  EXPECT_EQ(Count(0u), 20);
  CanvasEntity::SetFillColor(e, RGB(9, 9, 9));
  CanvasEntity::SetPixel(e, 1, 1, kKey);
  EXPECT_EQ(Pixel(1, 1), 0x00FF00FFu);  // transparent, the key's colour kept
  CanvasEntity::SetPixel(e, 2, 1, RGB(255, 0, 0));
  EXPECT_EQ(Pixel(2, 1), 0xFFFF0000u);
  for (auto [x, y] : {std::pair{-1, 0}, {5, 0}, {0, -1}, {0, 4}})
    CanvasEntity::SetPixel(e, x, y, 0);  // ignored
  EXPECT_EQ(Count(0xFF000000u), 0);
  CanvasEntity::ReplaceColor(e, RGB(9, 9, 9), RGB(0, 255, 0));
  EXPECT_EQ(Count(0xFF00FF00u), 18);
  CanvasEntity::DrawBorder(e, RGB(0, 0, 0));
  EXPECT_EQ(Count(0xFF000000u), 5 + 5 + 2 + 2);
  EXPECT_EQ(Pixel(1, 1), 0x00FF00FFu);  // inside the border, untouched
}

TEST_F(CanvasTest, ResizeResamplesThePixelsAndKeepsTheEntitySize) {
  ASSERT_TRUE(CanvasEntity::Setup(e, 2, 2, RGB(0, 0, 0)));
  CanvasEntity::SetPixel(e, 1, 0, RGB(255, 0, 0));
  CanvasEntity::Resize(e, 4, 2);
  CanvasData* c = CanvasEntity::Data(e);
  EXPECT_EQ(c->width, 4);
  EXPECT_EQ(e.GetKindData()->width, 4);
  EXPECT_EQ(e.GetWidth(), 2);  // the wider canvas is drawn into the unchanged rectangle
  EXPECT_EQ(Pixel(1, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(2, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(3, 0), 0xFFFF0000u);
  for (auto [w, h] : {std::pair{0, 2}, {4, -2}, {4, 2}}) CanvasEntity::SetCanvasSize(e, w, h);  // all ignored
  EXPECT_EQ(c->width, 4);
  EXPECT_EQ(c->height, 2);
}

TEST_F(CanvasTest, TheKeyTurnsTransparentAndOtherEntitiesAreLeftAlone) {
  Entity plain(ENTITY_BASE);
  CanvasEntity::ApplyColorKeyAlpha(plain);  // no kind data: nothing happens
  CanvasEntity::Clear(plain);
  EXPECT_EQ(CanvasEntity::GetPixels(plain), nullptr);
  ASSERT_TRUE(CanvasEntity::Setup(e, 3, 1, RGB(1, 1, 1)));
  CanvasEntity::GetPixels(e)[0] = 0xFFFF00FFu;  // drawn opaque in the key colour
  CanvasEntity::ApplyColorKeyAlpha(e);
  EXPECT_EQ(Pixel(0, 0), 0x00FF00FFu);
  EXPECT_EQ(Pixel(1, 0), 0xFF010101u);
}

TEST_F(CanvasTest, TextIsWrittenWithTheStyleAndTheRendererKeepsItsFormat) {
  platform::UseGlyphRasterizer(platform::MakeFakeRasterizer());
  ASSERT_TRUE(CanvasEntity::Setup(e, 60, 20, kKey));
  CanvasEntity::SetStyleColor(e, RGB(255, 0, 0));
  CanvasData* c = CanvasEntity::Data(e);
  c->style.size = 20;
  // Without a renderer: one is made for the call.
  CanvasEntity::DrawText(e, 0, 0, "ab");
  EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u);
  EXPECT_EQ(Pixel(0, 0), 0u);
  EXPECT_EQ(Pixel(25, 1), 0u);
  // With the shared kind of renderer: its own format is put back afterwards.
  RichText shared;
  shared.CreateSurface();
  shared.SelectFont(12, 700, "黑体", 0, 0);
  CanvasEntity::SetRenderer(e, &shared, 0);
  CanvasEntity::SetFillColor(e, kKey);
  CanvasEntity::DrawText(e, 20, 0, "<c=65280>x");
  EXPECT_EQ(Pixel(21, 1), 0xFF00FF00u);
  EXPECT_EQ(shared.Format().size, 12);
  EXPECT_STREQ(shared.Format().face, "黑体");
  // Copying the renderer's format makes it the style; FitToText sizes the canvas to the text.
  CanvasEntity::SetRenderer(e, &shared, 1);
  EXPECT_EQ(c->style.size, 12);
  CanvasEntity::FitToText(e, "abc<break>de");
  EXPECT_EQ(c->width, 18);
  EXPECT_EQ(c->height, 24);
  platform::UseGlyphRasterizer(platform::MakeFreeTypeRasterizer());
}

}  // namespace
